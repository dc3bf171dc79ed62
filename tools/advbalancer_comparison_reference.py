#!/usr/bin/python3
"""Whole balancing cases for the advanced balancer's comparison test, with
the least-squares correction computed independently with numpy.

For each size (points M, planes P) writes
tests/fixtures/advbalancer/reference_<M>x<P>.txt, one case a line of
numbers separated by blanks: P, M, the inputs in the order they are typed
(for run 0 and each trial run: amplitude and phase of every point; after a
trial run's points the trial mass and angle), the P correction weights as
mass and angle in [0, 360) and the M residual amplitudes. Amplitudes are
whole numbers 1..10, phases and angles whole degrees, trial masses 100.

The influence coefficient of point i and plane p is
(trial run p - initial run) / trial weight p (every trial weight removed
before the next trial run); the correction x solves A x = -initial run in
the least-squares sense (numpy.linalg.lstsq, minimum norm); the residual of
point i is |A x + initial run|_i. Cases whose trial weight changes the
vibration by less than 20 % at every point, or whose A has a condition
number above 1e6, are skipped. Run it with Debian's python3:

    /usr/bin/python3 tools/advbalancer_comparison_reference.py
"""

import os

import numpy as np

SIZES = [(2, 1), (3, 2), (4, 2), (3, 3), (5, 3), (8, 4)]
CASES_PER_SIZE = 20


def polar(amplitude, degrees):
    return amplitude * np.exp(1j * np.radians(degrees))


def make_case(rng, m, p):
    amplitudes = rng.integers(1, 11, size=(p + 1, m)).astype(float)
    phases = rng.integers(0, 360, size=(p + 1, m)).astype(float)
    trial_angles = rng.integers(0, 360, size=p).astype(float)
    runs = polar(amplitudes, phases)
    trials = polar(100.0, trial_angles)
    a = np.empty((m, p), dtype=complex)
    for plane in range(p):
        effect = np.max(np.abs(runs[plane + 1] - runs[0]) / np.abs(runs[0]))
        if effect < 0.2:
            return None
        a[:, plane] = (runs[plane + 1] - runs[0]) / trials[plane]
    if np.linalg.cond(a) > 1e6:
        return None
    b = -runs[0]
    x = np.linalg.lstsq(a, b, rcond=None)[0]
    residuals = np.abs(a @ x - b)
    inputs = []
    for run in range(p + 1):
        for point in range(m):
            inputs += [amplitudes[run, point], phases[run, point]]
        if run > 0:
            inputs += [100.0, trial_angles[run - 1]]
    weights = []
    for value in x:
        weights += [abs(value), float(np.degrees(np.angle(value)) % 360.0)]
    values = [p, m] + inputs + weights + list(residuals)
    return " ".join(repr(float(v)) if isinstance(v, float) or hasattr(v, "dtype") else str(v)
                    for v in values)


def main():
    rng = np.random.default_rng(20261215)
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.join(here, "..", "tests", "fixtures", "advbalancer")
    os.makedirs(out_dir, exist_ok=True)
    for m, p in SIZES:
        lines = []
        while len(lines) < CASES_PER_SIZE:
            line = make_case(rng, m, p)
            if line is not None:
                lines.append(line)
        with open(os.path.join(out_dir, "reference_%dx%d.txt" % (m, p)), "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
