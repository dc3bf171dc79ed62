#!/usr/bin/python3
"""Writes a project folder of the older format, from its byte layout, under
tests/fixtures/project/old/plant/ (the script converter's tests copy it).

Older script: u32 version (4), u32 sub-version (0), then 1024-byte item
records: u32 id, 50 name bytes, u32 parent, u32 kind, u32 link_id,
u32 cell_id, u32 link_data, the kind part at 74. Older data files: records
of a 131-byte header and the payload in the older flat form of the type.

The tree:
  1 root "Plant"
  2 machine "Pump"
  3 measuring place "Bearing" (four sensors, four sensor types, trigger)
  4 overall value (type 1), two records of 2.5 and 3.5 g
  5 time signal (type 2) of 4 samples, one record
  6 speed (type 6) in Hz, one record holding 1500 rpm
  7 a type 5 measurement (no current form) with a data file
  8 a second root (skipped)
  9 a record of kind 7 (no such kind)
Beside them: images/Images_00004/shot.bmp, records/Records_00004/header,
ref/Ref_00004.bin, references, notices/Notices_00003.txt, a summary "info"
(left behind, it is built afresh) and a folder
"sub" holding an older script of one root (version 3, sub-version 1).

Run with /usr/bin/python3 from the repository root.
"""
import os
import shutil
import struct

OUT = "tests/fixtures/project/old/plant"
T0 = 132223104000000000  # 2020-01-01 as FILETIME


def item(iid, name, parent, kind, part=b""):
    rec = struct.pack("<I", iid) + name.encode("ascii").ljust(50, b"\0")
    rec += struct.pack("<IIIII", parent, kind, 0, 0, 0)
    rec += part
    return rec.ljust(1024, b"\0")


def definition(dtype, avg, unit, prefix, det, params, unit_name=b""):
    d = bytearray(950)
    d[0] = 1  # active
    d[1] = 1  # state: measured
    struct.pack_into("<I", d, 2, dtype)
    d[6] = avg
    struct.pack_into("<III", d, 7, unit, prefix, det)
    for offset, fmt, value in params:
        struct.pack_into(fmt, d, offset, value)
    struct.pack_into("<I", d, 155, 0)  # subtype
    d[159:159 + len(unit_name)] = unit_name
    return bytes(d)


def place():
    p = bytearray(950)
    for i in range(4):
        struct.pack_into("<IBfII", p, 21 * i, 0, 1, 100.0 + i, 8, 4)  # g
        struct.pack_into("<IIIff", p, 158 + 48 * i, 12, 4, 0, 10.0 + i, 0.5)  # V
        p[158 + 48 * i + 20:158 + 48 * i + 23] = b"bar"
    struct.pack_into("<d", p, 84, 1.25)
    struct.pack_into("<IIIfBIff", p, 92, 2, 1, 10, 0.5, 1, 1, 10.0, 2.0)
    return bytes(p)


def header(cell, seconds, readings, speed, word49, word53, status):
    h = bytearray(131)
    t = T0 + seconds * 10_000_000
    struct.pack_into("<IQQI", h, 0, cell, t, t, 0)
    h[24] = readings
    struct.pack_into("<dII", h, 41, speed, word49, word53)
    struct.pack_into("<I", h, 61, status)
    return bytes(h)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    shutil.rmtree(OUT, ignore_errors=True)
    items = [
        item(1, "Plant", 1, 0),
        item(2, "Pump", 1, 1),
        item(3, "Bearing", 2, 2, place()),
        # overall: detection 3 (true peak-peak), fmin 10, fmax 1000, channel 1,
        # 1024 samples, 4 averages, g
        item(4, "Overall", 3, 3, definition(1, 4, 8, 4, 3, [(27, "<f", 10.0), (31, "<f", 1000.0),
                                                             (35, "<B", 1), (36, "<I", 1024)])),
        # time: fmax 500, channel 0, 4 samples, one average, m/s2
        item(5, "Wave", 3, 3, definition(2, 1, 7, 4, 0, [(31, "<f", 500.0), (36, "<I", 4)])),
        # speed: channel 0, one average, Hz
        item(6, "Speed", 3, 3, definition(6, 1, 13, 4, 0, [(35, "<B", 0)])),
        item(7, "Old kind", 3, 3, definition(5, 1, 8, 4, 0, [])),
        item(8, "Second root", 8, 0),
        item(9, "Stray", 2, 7),
    ]
    write(os.path.join(OUT, "script"), struct.pack("<II", 4, 0) + b"".join(items))

    overall = header(4, 0, 4, 25.0, 1, 0, 0) + struct.pack("<d", 2.5)
    overall += header(4, 60, 4, 25.5, 1, 0, 4) + struct.pack("<d", 3.5)
    write(os.path.join(OUT, "data", "Data_00004.bin"), overall)
    wave = header(5, 0, 1, 0.0, 0, 0, 0)
    wave += b"".join(bytes([s]) + struct.pack("<d", v) for s, v in [(0, 0.5), (2, -1.0), (0, 1.5), (0, -2.0)])
    write(os.path.join(OUT, "data", "Data_00005.bin"), wave)
    speed = header(6, 0, 1, 1500.0, 14, 4, 0) + struct.pack("<d", 1500.0)
    write(os.path.join(OUT, "data", "Data_00006.bin"), speed)
    write(os.path.join(OUT, "data", "Data_00007.bin"), b"older type 5 record")

    write(os.path.join(OUT, "images", "Images_00004", "shot.bmp"), b"BM picture bytes")
    write(os.path.join(OUT, "records", "Records_00004", "header"), b"recorder header bytes")
    write(os.path.join(OUT, "ref", "Ref_00004.bin"), b"reference bytes")
    write(os.path.join(OUT, "references"), b"project references")
    write(os.path.join(OUT, "info"), b"INFO older summary")
    write(os.path.join(OUT, "notices", "Notices_00003.txt"), b"check the coupling\r\n")
    write(os.path.join(OUT, "sub", "script"), struct.pack("<II", 3, 1) + item(1, "Sub", 1, 0))


if __name__ == "__main__":
    main()
