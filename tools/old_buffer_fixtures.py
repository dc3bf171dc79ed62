#!/usr/bin/python3
"""Writes records of the older buffer format from their byte layout, one file
per layout under tests/fixtures/buffer/old/, and oldbuffers.json naming for
each file its data type (and inner type), its value count and the fields a
reader must find in it (byte offset -> double, byte offset -> byte).

Layouts (packed, little-endian; n = value count):
  value types   8, 16 or 24 bytes of doubles
  binary        1 byte state
  orders        11 x (amplitude, phase)
  filtered orbit 11 x (amplitude A, phase A, amplitude B, phase B)
  time          n x (status byte, double)
  orbit         n x (status, x), then n x (status, y)
  spectrum      n doubles
  freq. response n x (real, imaginary, coherence)
  octave        3 leading doubles, then n doubles

Run with /usr/bin/python3 from the repository root.
"""
import json
import os
import struct

OUT = "tests/fixtures/buffer/old"


def d(v):
    return struct.pack("<d", v)


def case(name, dtype, inner, count, payload, doubles, bytes_=None):
    with open(os.path.join(OUT, name + ".bin"), "wb") as f:
        f.write(payload)
    return {
        "file": name + ".bin",
        "type": dtype,
        "inner": inner,
        "count": count,
        "size": len(payload),
        "doubles": {str(k): v for k, v in doubles.items()},
        "bytes": {str(k): v for k, v in (bytes_ or {}).items()},
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    cases = []
    cases.append(case("static", 1, 0, 1, d(4.25), {0: 4.25}))
    cases.append(case("ultrasound", 27, 0, 1, d(1.5) + d(-2.5), {0: 1.5, 8: -2.5}))
    cases.append(case("aps", 10, 0, 1, d(2.0) + d(90.0), {0: 2.0, 8: 90.0}))
    cases.append(case("phaseshift", 24, 0, 1, d(1.0) + d(45.0) + d(3.0), {0: 1.0, 8: 45.0, 16: 3.0}))
    cases.append(case("binary", 18, 0, 1, b"\x01", {}, {0: 1}))
    orda = b"".join(d(k + 1.0) + d(10.0 * k) for k in range(11))
    cases.append(case("orders", 9, 0, 11, orda, {0: 1.0, 8: 0.0, 160: 11.0, 168: 100.0}))
    forbit = b"".join(d(k) + d(k + 0.5) + d(-k) + d(-k - 0.5) for k in range(11))
    cases.append(case("forbit", 28, 0, 11, forbit, {32: 1.0, 40: 1.5, 48: -1.0, 56: -1.5, 344: -10.5}))
    time = b"".join(bytes([s]) + d(v) for s, v in [(0, 0.5), (2, -1.25), (0, 3.0)])
    cases.append(case("time", 2, 0, 3, time, {1: 0.5, 10: -1.25, 19: 3.0}, {0: 0, 9: 2, 18: 0}))
    orbit = b"".join(bytes([s]) + d(v) for s, v in [(1, 0.1), (0, 0.2)])
    orbit += b"".join(bytes([s]) + d(v) for s, v in [(1, -0.1), (0, -0.2)])
    cases.append(case("orbit", 3, 0, 2, orbit, {1: 0.1, 10: 0.2, 19: -0.1, 28: -0.2}, {0: 1, 18: 1}))
    spec = b"".join(d(0.25 * i) for i in range(5))
    cases.append(case("spectrum", 4, 0, 5, spec, {0: 0.0, 32: 1.0}))
    cases.append(case("minmax_spectrum", 35, 4, 5, spec, {8: 0.25}))
    fresp = b"".join(d(i) + d(-i) + d(0.9) for i in range(2))
    cases.append(case("fresp", 11, 0, 2, fresp, {24: 1.0, 32: -1.0, 40: 0.9}))
    octave = d(7.0) + d(8.0) + d(9.0) + b"".join(d(60.0 + i) for i in range(4))
    cases.append(case("octave", 19, 0, 4, octave, {16: 9.0, 24: 60.0, 48: 63.0}))
    with open(os.path.join(OUT, "oldbuffers.json"), "w") as f:
        json.dump(cases, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
