#!/usr/bin/python3
"""Designs the band-pass filters of the fractional-octave filter bank and
writes them into assets/KR7coef:

  oct1.txt, oct3.txt, oct12.txt, oct24.txt   1/1, 1/3, 1/12 and 1/24 octave

Every design is for the top octave of the bank at 65536 Hz; the bank reuses
it octave after octave on the signal halved in rate (by the DecimFirTaps2
anti-aliasing table of tools/filter_design.py), so one design serves the
same position in every octave. The top octave's bands are centred on

  16000 * 2^((i - (b - 1) / 2) / b)   for the positions i = 0 .. b - 1

(b bands per octave: base-2 mid-band frequencies, 16 kHz the reference).
Each band is a Butterworth band-pass of order 5 (tenth order, five biquad
sections) whose -3 dB points lie exactly at the band edges
centre * 2^(+-1 / (2 b)) (prewarped, then the bilinear transform), so the
response meets the class 1 limits of the fractional-octave filter standard
at the centre and at the edges with margin.

The blocks use the layout of the other coefficient files (dsp/coeffiles.h):
the key is the band centre in Hz at 65536 Hz, ascending; five sections
b0 b1 b2 a0 a1 a2; an unused line; the input gain (1) and the output gain.

Run: /usr/bin/python3 tools/octave_filter_design.py   (writes into the tree)
"""

import os

import numpy as np
import scipy.signal as sig

from filter_design import DESIGN_FS, ROOT, SECTIONS, write_coef_file

TOP_CENTRE = 16000.0
ORDER = 5


def centres(b):
    return [TOP_CENTRE * 2.0 ** ((i - (b - 1) / 2.0) / b) for i in range(b)]


def design_band(centre, b):
    lo = centre * 2.0 ** (-1.0 / (2 * b))
    hi = centre * 2.0 ** (1.0 / (2 * b))
    z, p, k = sig.butter(ORDER, [lo, hi], btype="bandpass", fs=DESIGN_FS, output="zpk")
    sos = sig.zpk2sos(z, p, 1.0)
    assert len(sos) == SECTIONS
    return [list(r) for r in sos], float(np.real(k))


def write_bank_file(path, b):
    write_coef_file(path, [(c, *design_band(c, b)) for c in centres(b)])


def main():
    folder = os.path.join(ROOT, "assets", "KR7coef")
    for b in (1, 3, 12, 24):
        write_bank_file(os.path.join(folder, "oct%d.txt" % b), b)


if __name__ == "__main__":
    main()
