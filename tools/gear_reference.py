#!/usr/bin/python3
"""Reference values of the gearbox calculator from the textbook relations of
a gear pair: the gear-mesh frequency is the tooth count of the driving gear
times its speed, the driven gear turns at that frequency divided by its own
tooth count, and a stage's driven speed drives the next stage.

Writes tests/fixtures/calculator/gear_reference.txt: one case a line,
tab-separated: the input speed in RPM, then per stage "z1/z2" (empty for a
stage left blank), then per stage the gear-mesh frequency in Hz and the
output speed in RPM with repr() ("-" where the stage shows nothing).

    /usr/bin/python3 tools/gear_reference.py
"""

import os

CASES = [
    (1500.0, [(20, 40), (10, 30), None, None]),
    (25.0, [(7, 3), (11, 13), (17, 19), (5, 2)]),
    (3000.0, [(12, 12), None, (30, 10), None]),
    (990.0, [(1, 1000), (1000, 1), (33, 34), (60, 61)]),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "tests", "fixtures", "calculator", "gear_reference.txt")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# speed RPM\tstages z1/z2\tmesh Hz and output RPM per stage\n")
        for speed, stages in CASES:
            fields = [repr(speed)]
            fields += ["" if s is None else f"{s[0]}/{s[1]}" for s in stages]
            n = speed
            for s in stages:
                if s is None or n is None:
                    n = None
                    fields += ["-", "-"]
                    continue
                z1, z2 = s
                mesh_rpm = z1 * n
                n = mesh_rpm / z2
                fields += [repr(mesh_rpm / 60.0), repr(n)]
            f.write("\t".join(fields) + "\n")


if __name__ == "__main__":
    main()
