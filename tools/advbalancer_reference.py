#!/usr/bin/python3
"""Reference solutions of the advanced balancer's least-squares step,
computed with numpy.linalg.lstsq.

Writes tests/fixtures/advbalancer/lstsq_reference.txt. One case a block:
a line "case M P", then M lines of A (P complex values each, written as
real and imaginary part), one line of b (M complex values) and one line of
x, the minimum-norm least-squares solution (P complex values). Values are
written with repr(), which reads back to the same double. Run it with
Debian's python3:

    /usr/bin/python3 tools/advbalancer_reference.py
"""

import os

import numpy as np

# (points, planes): overdetermined cases, one square and one rank-deficient.
SHAPES = [(2, 1), (3, 2), (5, 3), (8, 4), (8, 8), (4, 2)]


def main():
    rng = np.random.default_rng(20261213)
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.join(here, "..", "tests", "fixtures", "advbalancer")
    os.makedirs(out_dir, exist_ok=True)
    lines = []
    for index, (m, p) in enumerate(SHAPES):
        a = rng.normal(size=(m, p)) * 100 + 1j * rng.normal(size=(m, p)) * 100
        if index == len(SHAPES) - 1:
            a[:, 1] = a[:, 0] * (0.5 - 0.25j)  # two planes acting alike
        b = rng.normal(size=m) * 5 + 1j * rng.normal(size=m) * 5
        x = np.linalg.lstsq(a, b, rcond=None)[0]
        lines.append("case %d %d" % (m, p))

        def row(values):
            return " ".join("%r %r" % (float(v.real), float(v.imag)) for v in values)

        for i in range(m):
            lines.append(row(a[i]))
        lines.append(row(b))
        lines.append(row(x))
    with open(os.path.join(out_dir, "lstsq_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
