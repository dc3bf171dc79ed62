#!/usr/bin/python3
"""Writes the lock-in reference that tests/dsp/processors checks the
amplitude-and-phase processor against, into tests/fixtures/dsp/.

The signal: a shaft at a constant 16 Hz sampled at 8192 Hz (512 samples a
revolution, a tacho mark on the first sample of each), carrying its first
order (0.8 at 30 degrees) and second order (0.3 at -50 degrees) plus noise
0.05 * uniform(seed 27) (the splitmix64 stream of tools/dsp_reference.py,
which tests/dsp/reference.h reproduces):

  x[i] = 0.8 cos(th + 30 deg) + 0.3 cos(2 th - 50 deg) + 0.05 u[i],
  th = 2 pi 16 i / 8192

The order analyzer takes blocks of 8 revolutions with one neighbour on
each side, so block b covers revolutions 10 b + 1 ... 10 b + 8. For each
block the lock-in value of the first order is
  z_b = sqrt(2) / M * sum(x[i] exp(-j th_i))   (M samples, RMS scale);
a reading averages 4 blocks: amplitude sqrt(mean |z_b|^2), phase of
sum z_b in degrees.

  aps_lockin.f64   for readings 0, 1, 2: amplitude, phase (6 doubles)

Usage: /usr/bin/python3 tools/order_reference.py [output folder]
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dsp_reference import ROOT, uniform, write  # noqa: E402

FS = 8192
PER_REV = 512
REVS = 8
AVERAGES = 4
READINGS = 3


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'tests', 'fixtures', 'dsp')
    blocks = AVERAGES * READINGS
    n = (10 * blocks + 2) * PER_REV
    i = np.arange(n)
    th = 2 * np.pi * i / PER_REV
    x = 0.8 * np.cos(th + np.radians(30)) + 0.3 * np.cos(2 * th - np.radians(50)) + 0.05 * uniform(27, n)
    out = []
    for r in range(READINGS):
        zs = []
        for b in range(r * AVERAGES, (r + 1) * AVERAGES):
            s = slice((10 * b + 1) * PER_REV, (10 * b + 1 + REVS) * PER_REV)
            m = s.stop - s.start
            zs.append(np.sqrt(2) / m * np.sum(x[s] * np.exp(-1j * th[s])))
        zs = np.array(zs)
        out += [np.sqrt(np.mean(np.abs(zs) ** 2)), np.degrees(np.angle(np.sum(zs)))]
    write(folder, 'aps_lockin.f64', np.array(out))


if __name__ == '__main__':
    main()
