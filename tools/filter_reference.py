#!/usr/bin/python3
"""Writes the numpy/scipy reference vectors that tests/dsp checks the filter
stages against, into tests/fixtures/dsp/chains/. The filters are the shipped
ones: the tables of dsp/decimtaps_table.cpp and the coefficient files of
assets/KR7coef (both written by tools/filter_design.py), read back here.

Inputs come from the splitmix64 stream of tools/dsp_reference.py (uniform),
which the tests reproduce; files are raw little-endian float64:

  decim_2x3.f64     x = uniform(11, 4000) at 65536 Hz, three times
                    lfilter(DecimFirTaps2) then every 2nd sample: 500 values
  decim_3_2.f64     x = uniform(12, 3000): lfilter(DecimFirTaps3), every 3rd,
                    then lfilter(DecimFirTaps2), every 2nd: 500 values
  interp_2_3.f64    x = uniform(13, 600): zeros inserted for a factor 2,
                    times 2, lfilter(DecimFirTaps2); then the same for 3 with
                    DecimFirTaps3: 3600 values
  zoom.f64          x = uniform(14, 4096) at 65536 Hz times
                    exp(-i (2 pi 6400 n / 65536 + pi / 2)); real and imaginary
                    parts each twice through lfilter(DecimFirTaps2) and every
                    2nd sample: 1024 real values, then 1024 imaginary ones
  octave_down.f64   x = uniform(15, 4096): two steps of lfilter(Taps2), every
                    2nd: 1024 values
  octave_up.f64     x = uniform(16, 512): two steps of zeros inserted,
                    lfilter(Taps2), times 2: 2048 values
  rate_6000_1000.f64 x = uniform(17, 1200): Taps3 and every 3rd, then Taps2
                    and every 2nd: 200 values
  iir_response.f64  rows of (file index, key, f, re, im): sosfreqz of the
                    block of `key` in each file at 65536 Hz, times both gains,
                    at f = key / 4, key / 2, key, 2 key, 4 key (below 32768)
  iir_<name>.f64    sosfilt of a block times its gains: see SIGNALS below

Usage: /usr/bin/python3 tools/filter_reference.py
"""

import os
import re

import numpy as np
import scipy.signal as sig

from dsp_reference import uniform, write

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FILES = ["hp.txt", "hpiso.txt", "ihp.txt", "ihpiso.txt", "iihp.txt", "lp.txt", "lpiso.txt"]
RESPONSE_KEYS = [1.0, 10.0, 112.0, 1024.0, 8192.0]

# name, file, rate, corner, scale of the output gain
# (the integrating kinds are corrected by 65536 / rate per integration)
SIGNALS = [
    ("hp_65536_10", "hp.txt", 65536, 10.0, 1.0),
    ("ihp_32768_10", "ihp.txt", 32768, 10.0, 2.0),
    ("iihp_16384_5", "iihp.txt", 16384, 5.0, 16.0),
    ("lpiso_8192_1000", "lpiso.txt", 8192, 1000.0, 1.0),
]
SIGNAL_SEED = 18
SIGNAL_LENGTH = 3000


def table(name):
    text = open(os.path.join(ROOT, "dsp", "decimtaps_table.cpp")).read()
    body = re.search(name + r"\[\w+\] = \{(.*?)\};", text, re.S).group(1)
    return np.array([float(v) for v in body.replace("\n", " ").split(",") if v.strip()])


def read_blocks(name):
    lines = [l for l in open(os.path.join(ROOT, "assets", "KR7coef", name)).read().split("\n") if l.strip()]
    blocks = []
    for i in range(0, len(lines), 9):
        key = float(lines[i])
        sos = np.array([[float(v) for v in lines[i + 1 + s].split()[:6]] for s in range(5)])
        blocks.append((key, sos, float(lines[i + 7]), float(lines[i + 8])))
    return blocks


def choose(blocks, key):
    """The block the program takes for `key`: exact, else the nearer of the two
    around it (a tie the upper), else the first or the last."""
    prev = None
    for b in blocks:
        if b[0] == key:
            return b
        if b[0] >= key:
            if prev is not None and b[0] - key > key - prev[0]:
                return prev
            return b
        prev = b
    return blocks[-1]


def decimate(x, taps, factor):
    return sig.lfilter(taps, [1.0], x)[::factor]


def interpolate(x, taps, factor):
    up = np.zeros(len(x) * factor)
    up[::factor] = x * factor
    return sig.lfilter(taps, [1.0], up)


def main():
    folder = os.path.join(ROOT, "tests", "fixtures", "dsp", "chains")
    os.makedirs(folder, exist_ok=True)
    h2, h3 = table("DecimFirTaps2"), table("DecimFirTaps3")

    y = uniform(11, 4000)
    for _ in range(3):
        y = decimate(y, h2, 2)
    write(folder, "decim_2x3.f64", y)
    write(folder, "decim_3_2.f64", decimate(decimate(uniform(12, 3000), h3, 3), h2, 2))
    write(folder, "interp_2_3.f64", interpolate(interpolate(uniform(13, 600), h2, 2), h3, 3))

    n = np.arange(4096)
    z = uniform(14, 4096) * np.exp(-1j * (2 * np.pi * 6400 / 65536 * n + np.pi / 2))
    re, im = z.real, z.imag
    for _ in range(2):
        re, im = decimate(re, h2, 2), decimate(im, h2, 2)
    write(folder, "zoom.f64", np.concatenate([re, im]))

    y = uniform(15, 4096)
    for _ in range(2):
        y = decimate(y, h2, 2)
    write(folder, "octave_down.f64", y)
    y = uniform(16, 512)
    for _ in range(2):
        y = interpolate(y, h2, 2)
    write(folder, "octave_up.f64", y)
    write(folder, "rate_6000_1000.f64", decimate(decimate(uniform(17, 1200), h3, 3), h2, 2))

    rows = []
    for index, name in enumerate(FILES):
        blocks = read_blocks(name)
        for key in RESPONSE_KEYS:
            k, sos, g1, g2 = choose(blocks, key)
            freqs = [f for f in (key / 4, key / 2, key, 2 * key, 4 * key) if f < 32768]
            _, h = sig.sosfreqz(sos, worN=freqs, fs=65536.0)
            for f, v in zip(freqs, h * g1 * g2):
                rows.append([index, key, f, v.real, v.imag])
    write(folder, "iir_response.f64", np.array(rows).ravel())

    x = uniform(SIGNAL_SEED, SIGNAL_LENGTH)
    for label, name, rate, fc, scale in SIGNALS:
        k, sos, g1, g2 = choose(read_blocks(name), np.float32(65536.0 / rate * fc))
        write(folder, "iir_%s.f64" % label, sig.sosfilt(sos, x * g1) * g2 * scale)


if __name__ == "__main__":
    main()
