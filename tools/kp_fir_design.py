#!/usr/bin/python3
"""Designs the 87-tap low-pass of the calibration measurement and writes it as
modules/calibration/kpfir_table.cpp.

The nine middle taps and the outermost pair are fixed; the other taps are
chosen by a linear programme (minimax): pass band within +-0.01 dB up to
0.195 fs, the least stop-band level from 0.25 fs upward (at least 98 dB),
gain 0.99931 at 0 Hz. The response is checked before the table is written.

Usage: /usr/bin/python3 tools/kp_fir_design.py [output.cpp]
"""

import os
import sys

import numpy as np
from scipy import optimize, signal

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
N = 87
MID = 43
FIXED = {
    43: 0.4368083350639,
    42: 0.3115147511411,
    41: 0.06112236591354,
    40: -0.08646123513619,
    0: -7.262709252423e-06,
}
FREE = [k for k in range(MID + 1) if k not in FIXED]


def rows(f):
    """Zero-phase response = A @ free taps + c at the frequencies f (fs = 1)."""
    a = np.zeros((len(f), len(FREE)))
    for j, k in enumerate(FREE):
        a[:, j] = 2 * np.cos(2 * np.pi * f * (MID - k))
    c = np.full(len(f), FIXED[MID])
    for k, v in FIXED.items():
        if k != MID:
            c += 2 * v * np.cos(2 * np.pi * f * (MID - k))
    return a, c


def design():
    ap, cp = rows(np.linspace(0, 0.195, 400))
    ast, cst = rows(np.linspace(0.25, 0.5, 600))
    n = len(FREE)
    ripple = 0.00115 * 0.99  # 0.01 dB
    a_ub = np.vstack([
        np.hstack([ast, -np.ones((len(ast), 1))]),
        np.hstack([-ast, -np.ones((len(ast), 1))]),
        np.hstack([ap, np.zeros((len(ap), 1))]),
        np.hstack([-ap, np.zeros((len(ap), 1))]),
    ])
    b_ub = np.concatenate([-cst, cst, 1 + ripple - cp, -(1 - ripple) + cp])
    a0, c0 = rows(np.array([0.0]))
    cost = np.zeros(n + 1)
    cost[-1] = 1
    r = optimize.linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=np.hstack([a0, np.zeros((1, 1))]),
                         b_eq=0.99931 - c0, bounds=[(None, None)] * (n + 1), method="highs")
    assert r.status == 0, r.message
    h = np.zeros(N)
    for k, v in FIXED.items():
        h[k] = h[N - 1 - k] = v
    for j, k in enumerate(FREE):
        h[k] = h[N - 1 - k] = r.x[j]
    return h


def check(h):
    f, resp = signal.freqz(h, worN=1 << 16, fs=1.0)
    db = 20 * np.log10(np.abs(resp) + 1e-300)
    assert np.abs(db[f <= 0.195]).max() <= 0.01
    assert db[f >= 0.25].max() <= -98
    assert abs(f[np.argmin(np.abs(db + 3))] - 0.212) < 0.002
    assert abs(abs(resp[0]) - 0.99931) < 1e-9


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "modules/calibration/kpfir_table.cpp")
    h = design()
    check(h)
    lines = [
        "// Written by tools/kp_fir_design.py: the 87 taps of the calibration",
        "// measurement's low-pass (symmetric, pass band to 0.195 fs, -3 dB near",
        "// 0.212 fs, at least 98 dB from 0.25 fs, gain 0.99931 at 0 Hz).",
        "",
        '#include "modules/calibration/kpmeasurement.h"',
        "",
        "const double KpFirTaps[KpFirTapCount] = {",
    ]
    for k in range(0, N, 3):
        lines.append("    " + " ".join("%.16g," % v for v in h[k:k + 3]))
    lines.append("};")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
