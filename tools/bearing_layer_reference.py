#!/usr/bin/python3
"""Reference values of the bearing calculator from the textbook closed forms
of the defect frequencies (r = Bd / Pd cos(angle)): BPFO = Nb/2 (1 - r),
BPFI = Nb/2 (1 + r), BSF = Pd / (2 Bd) (1 - r^2), FTF = (1 - r)/2 with the
inner race rotating and (1 + r)/2 with the outer race rotating, each times
the shaft frequency; BSF2 is twice BSF.

Writes tests/fixtures/calculator/bearing_layer_reference.txt: one case a
line, tab-separated: speed (RPM), Nb, Bd, Pd, angle (degrees), race (0
inner, 1 outer), then BPFO, BPFI, BSF, BSF2 and FTF in Hz with repr().

    /usr/bin/python3 tools/bearing_layer_reference.py
"""

import math
import os

CASES = [
    ("1500", "9", "7.94", "39.04", "0", 0),
    ("1500", "9", "7.94", "39.04", "0", 1),
    ("2975", "12", "12.7", "71.5", "15", 0),
    ("600", "16", "9.525", "60", "40", 1),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "tests", "fixtures", "calculator", "bearing_layer_reference.txt")
    with open(out, "w", encoding="utf-8") as f:
        f.write("# RPM\tNb\tBd\tPd\tangle\trace\tBPFO\tBPFI\tBSF\tBSF2\tFTF (Hz)\n")
        for rpm, nb, bd, pd, ca, race in CASES:
            shaft = float(rpm) / 60.0
            r = float(bd) / float(pd) * math.cos(math.radians(float(ca)))
            bpfo = float(nb) / 2 * (1 - r) * shaft
            bpfi = float(nb) / 2 * (1 + r) * shaft
            bsf = float(pd) / (2 * float(bd)) * (1 - r * r) * shaft
            ftf = ((1 + r) if race else (1 - r)) / 2 * shaft
            values = [repr(v) for v in (bpfo, bpfi, bsf, 2 * bsf, ftf)]
            f.write("\t".join([rpm, nb, bd, pd, ca, str(race)] + values) + "\n")


if __name__ == "__main__":
    main()
