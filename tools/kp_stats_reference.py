#!/usr/bin/python3
"""Reference figures of the calibration statistics (median, RMS, largest
deviation from the median and its percentage) on generated lists, printed as
the table of tests/modules/calibration/kpmeasurement_test.cpp.

The list of length n holds v[i] = 3 sin(0.37 i) + 0.01 i - 0.5 for i < n.

Usage: /usr/bin/python3 tools/kp_stats_reference.py
"""

import numpy as np

for n in (1, 2, 7, 100, 1001):
    i = np.arange(n)
    v = 3 * np.sin(0.37 * i) + 0.01 * i - 0.5
    median = np.median(v)
    rms = np.sqrt(np.mean(v * v))
    dev = np.max(np.abs(v - median))
    pct = 0.0 if median == 0 else abs(dev * 100 / median)
    print("        {%d, %.17g, %.17g, %.17g, %.17g}," % (n, median, rms, dev, pct))
