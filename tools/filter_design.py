#!/usr/bin/python3
"""Designs the filters the signal chains ship with and writes them out:

  dsp/decimtaps_table.cpp   the two anti-aliasing FIR tables of the decimators
                            and interpolators
  assets/KR7coef/*.txt      the IIR coefficient files of the high-pass,
                            integrating and low-pass stages

Run: /usr/bin/python3 tools/filter_design.py   (writes into the tree), then
     clang-format -i dsp/decimtaps_table.cpp

Anti-aliasing tables (linear-phase equiripple, scipy.signal.remez, stop-band
weight 55; band edges as fractions of the FIR's own rate):

  DecimFirTaps2  87 taps  pass 0 .. 1/5.12  ripple within +-0.0007
                          stop from 1/4, at least 98 dB down
                          (decimation or interpolation by 2 keeps the band
                          fs/2.56 of the lower rate free of aliases)
  DecimFirTaps3  130 taps pass 0 .. 1/7.68  ripple within +-0.0007
                          stop from 1/6, at least 97.8 dB down (factor 3)

IIR coefficient files. Every file holds blocks keyed by the corner frequency
in Hz at the design rate 65536 Hz; a stage at another rate fs reads the block
of the key 65536 / fs x corner, so one table serves every rate. Keys: m x 2^k
for m in 1, 1.25, 1.5, 1.6, 1.75 and k = -5 .. 14 (every corner the instrument
offers, 0.1 .. 10000 Hz at the power-of-two rates, lies within 4 % of a key),
up to 28672 Hz (0.4375 of the design rate). Each block: five biquad sections
b0 b1 b2 a0 a1 a2 (sections a design does not need pass the signal: 1 0 0 1
0 0), an unused line, the input gain (1) and the output gain (the design's
overall gain). Designs are Butterworth with the corner prewarped, so the
magnitude at the key is exactly -3 dB (times the integrator's 1/(2 pi f) for
the integrating kinds), then the bilinear transform at 65536 Hz:

  hp.txt      high-pass, order 8: 48 dB per octave below the corner
  hpiso.txt   high-pass, order 4: the gentler 24 dB per octave
  ihp.txt     order-8 high-pass times 1/s (single integration): above the
              corner the gain is 1/(2 pi f) of a 65536 Hz design
  ihpiso.txt  order-4 high-pass times 1/s
  iihp.txt    order-8 high-pass times 1/s^2 (double integration)
  lp.txt      low-pass, order 10: 60 dB per octave above the corner
  lpiso.txt   low-pass, order 6

The bilinear transform maps the integrator 1/s onto 1 / (2 fs tan(w / 2)) at
w = 2 pi f / fs, short of 1 / (fs w) by (w / 2) / tan(w / 2): 2.4 % at fs / 12,
21 % at fs / 4 and 56 % at fs / 2.56. A stage runs its block at any rate, so the
shortfall lies at the same fraction of every rate: an ISO velocity at 4096 Hz
would read 2.4 % low at 350 Hz and 21 % low at 1000 Hz. Each integrating block
therefore ends with one more section (after the design's own), the same in
every block of a kind: unit gain at DC, and (tan(w / 2) / (w / 2))^n for n
integrations, so that the block integrates as 1 / (2 pi f)^n. The section is a
least-squares fit: magnitude and phase up to fs / 4 (the phase stays within
2.3 degrees there), the magnitude up to fs / 2.56 (within 0.5 % for one
integration, 0.7 % for two), never above the target from there to 0.49 fs,
and its poles within the radius 0.95.

Numbers are written in plain decimal notation (no exponents), with as many
digits as the double needs to read back exactly.
"""

import os

import numpy as np
import scipy.optimize as opt
import scipy.signal as sig

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DESIGN_FS = 65536.0
SECTIONS = 5
WEIGHT = 55

FIR_TABLES = [
    # name, taps, pass edge, stop edge
    ("DecimFirTaps2", 87, 1 / 5.12, 1 / 4),
    ("DecimFirTaps3", 130, 1 / 7.68, 1 / 6),
]

# name, kind, order, integrations
IIR_FILES = [
    ("hp.txt", "high", 8, 0),
    ("hpiso.txt", "high", 4, 0),
    ("ihp.txt", "high", 8, 1),
    ("ihpiso.txt", "high", 4, 1),
    ("iihp.txt", "high", 8, 2),
    ("lp.txt", "low", 10, 0),
    ("lpiso.txt", "low", 6, 0),
]


def keys():
    out = []
    for k in range(-5, 15):
        for m in (1.0, 1.25, 1.5, 1.6, 1.75):
            out.append(m * 2.0**k)
    return [k for k in out if k <= 28672]


def design_fir(taps, fpass, fstop):
    return sig.remez(taps, [0, fpass, fstop, 0.5], [1, 0], weight=[1, WEIGHT], fs=1)


def bilinear_shortfall(w, integrations):
    """(tan(w / 2) / (w / 2))^n: what the bilinear integrators lack at w."""
    return (np.tan(w / 2) / (w / 2)) ** integrations


_corrections = {}


def integrator_correction(integrations):
    """The section that makes up the bilinear integrators' shortfall (see the
    top of the file): b0 b1 b2 a0 a1 a2 with unit gain at DC."""
    if integrations in _corrections:
        return _corrections[integrations]
    full = np.linspace(1e-3, 2 * np.pi * 0.25, 400)  # magnitude and phase
    upper = np.linspace(2 * np.pi * 0.25, 2 * np.pi / 2.56, 200)  # magnitude
    beyond = np.linspace(2 * np.pi / 2.56, 2 * np.pi * 0.49, 100)  # not above

    def section(p):
        b, a = np.array(p[:3]), np.array([1.0, p[3], p[4]])
        return np.concatenate([b * a.sum() / b.sum(), a])

    def misfit(p):
        s = section(p)
        _, h = sig.freqz(s[:3], s[3:], worN=full)
        e = h / bilinear_shortfall(full, integrations) - 1
        _, hu = sig.freqz(s[:3], s[3:], worN=upper)
        _, hb = sig.freqz(s[:3], s[3:], worN=beyond)
        return np.concatenate([
            e.real, e.imag,
            np.abs(hu) / bilinear_shortfall(upper, integrations) - 1,
            0.1 * np.maximum(0.0, np.abs(hb) - bilinear_shortfall(beyond, integrations)),
            [1e3 * max(0.0, np.max(np.abs(np.roots(s[3:]))) - 0.95)],
        ])

    starts = ([0.85, 1.78, 0.18, 1.38, 0.42], [0.73, 2.45, 0.62, 1.9, 0.9], [1, 0, 0, 0, 0], [0.5, 1.0, 0.2, 1.0, 0.3])
    fits = [opt.least_squares(misfit, s, max_nfev=4000) for s in starts]
    best = min(fits, key=lambda f: f.cost)
    _corrections[integrations] = list(section(best.x))
    return _corrections[integrations]


def design_iir(kind, order, integrations, fc):
    """Sections (5 x 6) and the overall gain of one block."""
    wc = 2 * DESIGN_FS * np.tan(np.pi * fc / DESIGN_FS)  # prewarped corner
    z, p, k = sig.butter(order, wc, btype=kind, analog=True, output="zpk")
    z = list(z)
    for _ in range(integrations):
        z.remove(0.0)  # H(s) / s: one zero at DC less
    zd, pd, kd = sig.bilinear_zpk(np.array(z), p, k, DESIGN_FS)
    sos = sig.zpk2sos(zd, pd, 1.0)
    rows = [list(r) for r in sos]
    if integrations:
        rows.append(integrator_correction(integrations))
    assert len(rows) <= SECTIONS
    while len(rows) < SECTIONS:
        rows.append([1.0, 0.0, 0.0, 1.0, 0.0, 0.0])
    return rows, float(np.real(kd))


def plain(x):
    return np.format_float_positional(float(x), unique=True, trim="-")


def write_coef_file(path, blocks):
    """blocks: (key, five sections, output gain) in ascending key order."""
    lines = []
    for key, rows, gain in blocks:
        lines.append(plain(key))
        for r in rows:
            lines.append(" ".join(plain(v) for v in r))
        lines.append("0")
        lines.append("1")
        lines.append(plain(gain))
        lines.append("")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))


def write_iir_file(path, kind, order, integrations):
    write_coef_file(path, [(key, *design_iir(kind, order, integrations, key)) for key in keys()])


def write_fir_table(path):
    out = [
        "// Written by tools/filter_design.py: the anti-aliasing tables of the",
        "// decimators and interpolators (linear-phase equiripple low-pass designs).",
        "",
        '#include "dsp/firchains.h"',
        "",
    ]
    for name, n, fp, fs in FIR_TABLES:
        h = design_fir(n, fp, fs)
        out.append("const double %s[%d] = {" % (name, n))
        for v in h:
            out.append("    %s," % repr(float(v)))
        out.append("};")
        out.append("")
    with open(path, "w") as f:
        f.write("\n".join(out))


def main():
    write_fir_table(os.path.join(ROOT, "dsp", "decimtaps_table.cpp"))
    folder = os.path.join(ROOT, "assets", "KR7coef")
    os.makedirs(folder, exist_ok=True)
    for name, kind, order, integ in IIR_FILES:
        write_iir_file(os.path.join(folder, name), kind, order, integ)


if __name__ == "__main__":
    main()
