#!/usr/bin/python3
"""Balancer project files of the older format (versions 0 to 2), laid out
byte by byte from the format's description, for the conversion tests.

Writes tests/fixtures/balancer/old_two_plane.bin: version 2, a 155-byte
settings record (only the bytes the conversion reads are set, every other
byte is 0xA5), four 128-byte run records (two runs of two planes) and 72
trailing bytes of a fifth record. Run it with Debian's python3:

    /usr/bin/python3 tools/old_balancer_fixtures.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "balancer", "old_two_plane.bin")

MM_S = (5, 5)  # m/s with the prefix m
RPM = (14, 4)
GRAM = (18, 4)
OUNCE = (26, 4)
FILLER = 0xA5


def put(buf, offset, fmt, *values):
    struct.pack_into("<" + fmt, buf, offset, *values)


def settings():
    rec = bytearray([FILLER] * 155)
    put(rec, 50, "i", 2)  # rotor kind: two planes
    put(rec, 54, "i", 1)  # rotation CCW
    put(rec, 58, "i", 5)  # look out of range: becomes 0
    put(rec, 62, "iii", MM_S[0], MM_S[1], 2)  # detection code 2: peak
    put(rec, 74, "iii", RPM[0], RPM[1], 77)
    put(rec, 86, "iii", OUNCE[0], OUNCE[1], 77)
    put(rec, 98, "i", 1)  # single measurement
    put(rec, 110, "B", 4)  # averages
    put(rec, 119, "f", 49.5)  # balancing speed, Hz
    put(rec, 123, "B", 6)  # components of plane 1
    return rec


def run_record(run, plane, detection, amplitude, phase, speed, mass, angle):
    rec = bytearray([FILLER] * 128)
    put(rec, 0, "B", 0)  # error flags
    put(rec, 1, "B", 1 if run == 1 else 0)  # entered
    put(rec, 2, "Q", 132500000000000000 + run * 10000000)
    put(rec, 10, "I", 0)
    put(rec, 14, "I", 1 if run == 0 else 2)
    put(rec, 18, "B", plane)
    put(rec, 19, "B", plane)
    put(rec, 20, "iii", MM_S[0], MM_S[1], detection)
    put(rec, 32, "iii", RPM[0], RPM[1], 77)
    put(rec, 44, "iii", GRAM[0], GRAM[1], 77)
    put(rec, 56, "ddddd", amplitude, phase, speed, mass, angle)
    return rec


def main():
    data = bytearray(struct.pack("<I", 2))
    data += settings()
    data += run_record(0, 0, 0, 4.5, 30.0, 2970.0, 12.0, 45.0)
    data += run_record(0, 1, 3, 2.25, -60.0, 2970.0, 8.0, 90.0)
    data += run_record(1, 0, 2, 7.0, 10.0, 2975.0, 1.7976931348623157e308, 1.7976931348623157e308)
    data += run_record(1, 1, 1, 3.0, -100.0, 2975.0, 1.7976931348623157e308, 1.7976931348623157e308)
    data += run_record(2, 0, 0, 1.0, 0.0, 2980.0, 0.0, 0.0)[:72]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
