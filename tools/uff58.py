#!/usr/bin/python3
"""Universal File Format dataset 58 (function at nodal degree of freedom), ASCII form.

Written from the format's published description, independently of the C++ writer:

  read FILE...     parses every dataset 58 of each file by its fixed columns, checks
                   every field's layout, and prints the records and values as JSON.
  fixtures DIR     writes the expected files of tests/files/uffwriter_test.cpp
                   (time.uff, spectrum.uff, frf.uff) from the same inputs the test uses.

Records (Fortran formats):
  1-5  80A1                         ID lines
  6    2(I5,I10),2(1X,10A1,I10,I4)  function identification
  7    3I10,3E13.5                  data characteristics
  8-11 I10,3I5,2(1X,20A1)           abscissa, ordinate numerator, denominator, z axis
  12   6E13.5 (real) or 6E13.5 as 3 (re, im) pairs (complex), single precision
Lines end in CR LF; a dataset starts with "    -1" and "    58" and ends with "    -1".
"""

import json
import re
import sys

E13 = re.compile(r"^ *-?\d\.\d{5}E[+-]\d{2,3}$")


def fields(line, layout):
    out, at = [], 0
    for kind, width in layout:
        text = line[at:at + width]
        if len(text) != width:
            raise ValueError("short line %r" % line)
        if kind == "X":
            if text != " ":
                raise ValueError("no blank at %d in %r" % (at, line))
        elif kind == "I":
            if not re.match(r"^ *-?\d+$", text):
                raise ValueError("bad I%d %r" % (width, text))
            out.append(int(text))
        elif kind == "E":
            if not E13.match(text):
                raise ValueError("bad E13.5 %r" % text)
            out.append(float(text))
        else:
            out.append(text.rstrip())
        at += width
    if at != len(line):
        raise ValueError("line longer than its layout: %r" % line)
    return out


R6 = [("I", 5), ("I", 10), ("I", 5), ("I", 10), ("X", 1), ("A", 10), ("I", 10), ("I", 4),
      ("X", 1), ("A", 10), ("I", 10), ("I", 4)]
R7 = [("I", 10)] * 3 + [("E", 13)] * 3
R8 = [("I", 10), ("I", 5), ("I", 5), ("I", 5), ("X", 1), ("A", 20), ("X", 1), ("A", 20)]


def read(data):
    if b"\r\n" not in data or data.replace(b"\r\n", b"").find(b"\n") >= 0:
        raise ValueError("lines must end in CR LF")
    lines = data.decode("ascii").split("\r\n")
    if lines[-1] != "":
        raise ValueError("no line end after the last line")
    lines = lines[:-1]
    sets, i = [], 0
    while i < len(lines):
        if lines[i] != "    -1" or lines[i + 1] != "    58":
            raise ValueError("no dataset 58 at line %d" % i)
        for n in range(2, 7):
            if len(lines[i + n]) > 80:
                raise ValueError("ID line longer than 80")
        d = {"ids": [lines[i + n].rstrip() for n in range(2, 7)],
             "function": fields(lines[i + 7], R6),
             "characteristics": fields(lines[i + 8], R7),
             "axes": [fields(lines[i + n], R8) for n in range(9, 13)]}
        ordinate, count = d["characteristics"][0], d["characteristics"][1]
        total = count * (2 if ordinate == 5 else 1)
        values, j = [], i + 13
        while len(values) < total:
            here = min(6, total - len(values))
            values += fields(lines[j], [("E", 13)] * here)
            j += 1
        if lines[j] != "    -1":
            raise ValueError("dataset not closed at line %d" % j)
        d["values"] = values
        sets.append(d)
        i = j + 1
    return sets


def e13(v):
    return "%13.5E" % v


def line(*parts):
    return "".join(parts)


def axis(kind, label, units):
    return "%10d%5d%5d%5d %-20s %-20s" % (kind, 0, 0, 0, label[:20], units[:20])


def dataset(title, function, ordinate, count, start, step, axes, values):
    out = ["    -1", "    58", "%-80s" % title[:80], "%-80s" % "NONE", "24-Mar-05 14:07:09",
           "%-80s" % "NONE", "%-80s" % "NONE",
           "%5d%10d%5d%10d %-10s%10d%4d %-10s%10d%4d" % (function, 0, 0, 0, "NONE", 0, 0, "NONE", 0, 0),
           "%10d%10d%10d" % (ordinate, count, 1) + e13(start) + e13(step) + e13(0.0)]
    out += [axis(*a) for a in axes]
    for k in range(0, len(values), 6):
        out.append("".join(e13(v) for v in values[k:k + 6]))
    out.append("    -1")
    return ("\r\n".join(out) + "\r\n").encode("ascii")


NONE_AXIS = (0, "NONE", "NONE")


def fixtures(folder):
    time = [0.0, 1.5, -2.25e-3, 123456.7, -9.87654e-12, 3.0, 4.0]
    spec = [0.001 * i * i + 1e-7 for i in range(12)]
    re_, im_ = [1.0, 0.5, -0.25, 2e-5], [0.0, -0.5, 0.75, -3e5]
    pairs = [v for p in zip(re_, im_) for v in p]
    files = {
        "time.uff": dataset("TIME WAVEFORM ch:3 B:2.5-1000Hz", 1, 2, 7, 0.0, TIME_STEP,
                            [(17, "Time", "Seconds"), (12, "Y", "g"), NONE_AXIS, NONE_AXIS], time),
        "spectrum.uff": dataset("SPECTRUM ch:1 B:10-800Hz", 12, 2, 12, 10.0, SPEC_STEP,
                                [(18, "Frequency", "Hz"), (11, "Amplitude", "mm/s RMS"), NONE_AXIS, NONE_AXIS],
                                spec),
        "frf.uff": dataset("FRF ch:1,4 B:400Hz", 4, 5, 4, 0.0, FRF_STEP,
                           [(18, "Frequency", "Hz"), (12, "Out", "m/s^2"), (13, "In", "N"), NONE_AXIS], pairs),
    }
    for name, data in files.items():
        read(data)  # the reader accepts what is written
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)


# Abscissa steps of the test's type records: 1 / sampling frequency, frequency range / lines.
TIME_STEP = 1.0 / 4096  # the default sampling frequency of a time record
SPEC_STEP = 800.0 / 1600
FRF_STEP = 400.0 / 1600


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "read":
        print(json.dumps({f: read(open(f, "rb").read()) for f in sys.argv[2:]}, indent=1))
    elif len(sys.argv) == 3 and sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    else:
        sys.exit(__doc__)
