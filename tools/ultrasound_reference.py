#!/usr/bin/python3
"""Writes the numpy/scipy reference of the ultrasound listening path that
tests/engine checks the demodulator against, into tests/fixtures/dsp/.

Signal: fs = 196608 Hz, 32 blocks of 2048 samples (65536 in all),
  x[i] = 0.8 sin(2 pi 40000 i / fs) + 0.3 sin(2 pi 2000 i / fs)
       + 0.2 sin(2 pi 45000 i / fs + 0.5)
Band: the shipped coefficient blocks (assets/KR7coef) of the 30000 Hz
high-pass ("hp.txt", key 65536 / fs * 30000) and the 50000 Hz low-pass
("lp.txt", key 65536 / fs * 50000), each gain_in, sosfilt, gain_out, the
high-pass first. Mixed down: band[i] * sin(2 pi 35000 i / fs).

ultrasound.f64, raw little-endian float64, in this order:
  32 values   peak of each block's band (largest absolute value)
  32 values   root mean square of each block's band
  1024 values band[::64]
  1024 values mixed[::64]

Usage: /usr/bin/python3 tools/ultrasound_reference.py
"""

import os

import numpy as np
import scipy.signal as sig

from dsp_reference import write
from filter_reference import choose, read_blocks

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FS = 196608.0
N = 2048
BLOCKS = 32
STRIDE = 64


def band_filter(name, corner, x):
    key, sos, gain_in, gain_out = choose(read_blocks(name), 65536.0 / FS * corner)
    sos = sos.copy()
    # A section with b0 or a0 of 0 passes the signal, as the program builds it.
    sos[sos[:, 0] == 0.0, 0] = 1.0
    sos[sos[:, 3] == 0.0, 3] = 1.0
    return gain_out * sig.sosfilt(sos, gain_in * x)


def main():
    i = np.arange(N * BLOCKS)
    x = (0.8 * np.sin(2 * np.pi * 40000 * i / FS) + 0.3 * np.sin(2 * np.pi * 2000 * i / FS)
         + 0.2 * np.sin(2 * np.pi * 45000 * i / FS + 0.5))
    band = band_filter("lp.txt", 50000.0, band_filter("hp.txt", 30000.0, x))
    mixed = band * np.sin(2 * np.pi * 35000 * i / FS)
    blocks = band.reshape(BLOCKS, N)
    peaks = np.abs(blocks).max(axis=1)
    rms = np.sqrt((blocks ** 2).mean(axis=1))
    out = np.concatenate([peaks, rms, band[::STRIDE], mixed[::STRIDE]])
    write(os.path.join(ROOT, "tests", "fixtures", "dsp"), "ultrasound.f64", out)


if __name__ == "__main__":
    main()
