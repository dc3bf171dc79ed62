#!/usr/bin/python3
"""Expected CSV report of a two-plane balancing job, computed with numpy
from a rotor model, for the report test.

The rotor vibrates at the two points as H (U + W): H the influence
coefficients in mm/s RMS per kg, U the unbalance and W the weights on the
planes, in kg. The job: initial run, trial run 1 with 20 g at 0 deg, trial
run 2 with 15 g at 90 deg (the first removed), one correction run that
leaves a small rest, all at 3000 RPM. Rotor 120 kg, grade 6.3 mm/s, both
correction radii 150 mm; default units (mm/s RMS, RPM, g, kg, mm, g*m).

Writes tests/fixtures/balancer/two_plane_report.csv (lines end in a line
feed; the degree sign is the byte 0xB0). Numbers have 4 significant digits
("%.4g"). Run it with Debian's python3:

    /usr/bin/python3 tools/balancer_csv_reference.py
"""

import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "balancer", "two_plane_report.csv")


def polar(m, deg):
    return m * np.exp(1j * np.deg2rad(deg))


H = np.array([[polar(900.0, -20.0), polar(300.0, 75.0)],
              [polar(250.0, 160.0), polar(1100.0, -60.0)]])
U = np.array([polar(0.018, 30.0), polar(0.011, -140.0)])
T0 = polar(0.020, 0.0)
T1 = polar(0.015, 90.0)
REST = np.array([polar(0.0004, 10.0), polar(0.0003, -20.0)])  # left after correcting
SPEED_HZ = 50.0
ROTOR_KG = 120.0
GRADE = 6.3
RADIUS_MM = 150.0
DEG = "\xb0wr"


def g(x):
    return "%.4g" % x


def ap(value, unit):
    """Amplitude;unit;phase;degree sign and direction."""
    return "%s;%s;%s;%s" % (g(abs(value)), unit, g(np.angle(value, deg=True)), DEG)


def main():
    v0 = H @ U
    v1 = H @ (U + np.array([T0, 0]))
    v2 = H @ (U + np.array([0, T1]))
    # The dynamic factors are the columns of H as the trial runs show them.
    d = np.column_stack([(v1 - v0) / T0, (v2 - v0) / T1])
    corr1 = -np.linalg.solve(d, v0)  # kg, to cancel the initial vibration
    v3 = H @ (U + corr1 + REST)
    corr2 = -np.linalg.solve(d, v3)

    def unbalance(c):
        u = float(np.sum(np.abs(c)) * RADIUS_MM)  # kg mm = g m
        q = u / ROTOR_KG * 2 * np.pi * SPEED_HZ
        return u, q

    permissible = GRADE / (2 * np.pi * SPEED_HZ) * ROTOR_KG
    lines = [
        "name;rotor",
        "date and time;2026-12-14 10:00:00",
        "planes;2",
        "operating speed;-;RPM",
        "balancing speed;%s;RPM" % g(SPEED_HZ * 60),
        "rotor mass;%s;kg" % g(ROTOR_KG),
        "correction radius",
        "plane 1;%s;mm" % g(RADIUS_MM),
        "plane 2;%s;mm" % g(RADIUS_MM),
        "quality grade;%s" % g(GRADE),
        "permissible unbalance;%s;gm" % g(permissible),
        "remove trial weight",
        "plane 1;1",
        "plane 2;1",
        "components",
        "plane 1;-",
        "plane 2;-",
    ]
    for t in range(2):
        for j in range(2):
            lines.append("df%d%d;%s" % (t + 1, j + 1, ap(d[j, t], "-")))
    runs = [v0, v1, v2, v3]
    for n, v in enumerate(runs):
        if n == 0:
            lines.append("initial run")
        elif n <= 2:
            trial = [T0, T1][n - 1] * 1000
            lines.append("trial weight %d;%s" % (n, ap(trial, "g")))
            lines.append("trial run %d" % n)
        else:
            lines.append("correction run %d" % (n - 2))
        for j in range(2):
            lines.append("point %s;%s" % ("AB"[j], ap(v[j], "mm/s RMS")))
        if n < 2:
            continue
        c = corr1 if n == 2 else corr2
        u, q = unbalance(c)
        key = "initial unbalance and quality" if n == 2 else "residual unbalance and quality"
        lines.append("%s;%s;gm;%s;%s" % (key, g(u), g(q), "in" if GRADE >= q else "out"))
        lines.append("correction weight %d" % (n - 1))
        for i in range(2):
            lines.append("plane %d;%s" % (i + 1, ap(c[i] * 1000, "g")))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(("\n".join(lines) + "\n").encode("latin-1"))


if __name__ == "__main__":
    main()
