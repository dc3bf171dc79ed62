#!/usr/bin/python3
"""Writes the small binary files of tests/fixtures/project/: stored project
records laid out byte by byte from their documented block layouts, so that
the readers are tested against files that our own writers did not make.

Every block starts with its u32 size, which counts itself; numbers are
little-endian, bools one byte, wide texts a u32 byte count and UTF-16LE.
Run: /usr/bin/python3 tools/project_fixtures.py
"""

import os
import struct
import sys

DBL_MAX = sys.float_info.max
FLT_MAX = struct.unpack('<f', struct.pack('<I', 0x7F7FFFFF))[0]
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'project')


def u8(v):
    return struct.pack('<B', v)


def u32(v):
    return struct.pack('<I', v)


def i32(v):
    return struct.pack('<i', v)


def f32(v):
    return struct.pack('<f', v)


def f64(v):
    return struct.pack('<d', v)


def block(*parts):
    body = b''.join(parts)
    return u32(len(body) + 4) + body


def wide(text):
    data = text.encode('utf-16-le')
    return u32(len(data)) + data


def unit(uid, prefix, name=b'', code_page=0):
    return block(i32(uid), i32(prefix), name.ljust(20, b'\0'), i32(code_page))


def item(iid, name, parent, link_id, cell_id, link_data, kind, part, code_page, relays=None):
    kind_block = block(u32(kind), part)
    tail = u8(1) + relays if relays is not None else u8(0)
    return block(i32(iid), name.ljust(50, b'\0'), i32(parent), i32(link_id), i32(cell_id),
                 i32(link_data), kind_block, u32(code_page), tail)


def relays(entries, params):
    body = u32(len(entries))
    for relay, switches in entries:
        body += block(u32(relay), bytes(switches))
    body += block(*(f64(p) for p in params))
    return block(body)


def root_item():
    # 91 bytes: a root block holds only its size.
    return item(7, b'Pump house', 7, 0, 0, 0, 0, u32(4), 1252)


def machine_item():
    return item(3, b'Fan', 1, 11, 12, 13, 1, block(u8(1)), 65001,
                relays([(5, [1, 0, 1, 0, 0]), (9, [0, 0, 0, 0, 2])], [1.5, DBL_MAX, 0.0, -2.0]))


def bearing(source, outer, number, flags, name, reals):
    data = block(u32(number), wide(name), *(f64(r) for r in reals), u32(flags))
    return block(u8(source), u8(outer), data)


def point_settings():
    sensors = u32(4) + block() * 4          # empty blocks: the default sensors
    sensor_types = u32(4) + block() * 4     # and sensor types
    calib = u32(1) + block(f32(2.0), u32(1), f64(1.25), f64(0.75), u32(3), f64(4.0))
    meas = block(u32(2), u32(1), u32(10), f32(0.5), u8(3), u32(1), f32(25.0), f32(12.0), u32(7),
                 f32(9.0), u8(1), f32(0.25), f32(5.0), f32(100.0), u8(0))
    pairs = block(u8(1), u8(2)) + block(u8(0), u8(0)) + block(u8(3), u8(4)) + block(u8(0), u8(0))
    bearings = (bearing(0, 1, 17, 1, '6205-2RS', [9.0, 7.94, 39.04, 0.0, 0.4, 2.3, 3.6, 5.4]) +
                bearing(1, 0, 0, 0, '', [8.0, 6.0, 30.0, 15.0, 0.0, 0.0, 0.0, 0.0]) +
                bearing(2, 0, 0, 0, '', [1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0]) +
                bearing(2, 0, 0, 0, '', [1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0]))
    rest = (f64(0.125) + u32(4) + u32(4) + u8(0) + u8(2) + u32(30) + u32(15) +
            block(f64(0.05), unit(2, 4)) + u32(7) +
            u32(0) +                                     # no nested settings
            u32(1) + block(u32(30), u32(40), u8(1)))    # bump-test settings
    return block(sensors, sensor_types, calib, meas, pairs, bearings, rest)


def measplace_item():
    return item(20, b'Bearing NDE', 3, 0, 0, 0, 2, point_settings(), 0)


def value_entry(kind, time, values, status):
    return block(u8(kind), struct.pack('<Q', time), *(f64(v) for v in values), i32(status))


def definition():
    cell_type = block(i32(27), i32(0))  # ultrasound: no parameter block
    options = block()                   # empty: the default options
    save = block(u8(1), u8(0), u32(3600), u32(2), f64(1.0), f64(2.0), u32(0), u32(1), f64(0.5),
                 u8(1), u32(60), u32(8), u8(0), u32(9), u32(7200), u8(1))
    return block(u8(1), u8(3), cell_type, options, i32(-5), i32(12),
                 value_entry(3, 132000000000000000, [25.0, 4.5, DBL_MAX, 0.0], 2),
                 block(u8(1), i32(30)), i32(4), u8(1), save,
                 value_entry(3, 131000000000000000, [24.0, 4.0, 1.0, 2.0], 0),
                 u32(4),                         # no kept summary
                 u32(4),                         # no speed source
                 f64(2.5), i32(3), u8(0), i32(1), i32(2), i32(3), f64(2.0), f64(10.0), f64(50.0), i32(5))


def meas_item():
    return item(21, b'Ultrasound', 20, 0, 0, 0, 3, definition(), 1252)


def relay_def():
    return block(u32(4), i32(10), i32(-1), u8(1), i32(0), i32(2), wide('Pump'))


def speed_check():
    return block(u8(1), u8(2), f64(24.75), i32(10), f64(0.25))


def balancer_record():
    return block(u32(1), u32(2), u32(3), u32(4), u32(5), u8(1), f64(0.5), u8(0), u8(0),
                 unit(6, 4), unit(14, 4), unit(26, 4), f64(1.5), f64(2.5), u8(1), f64(3.5), u8(0),
                 struct.pack('<Q', 132500000000000000), u8(1), f64(4.5), unit(47, 4), unit(3, 4),
                 u8(2), f64(5.5), unit(112, 4), u8(7), u32(4), u32(6), u32(8))


def balancer_run():
    return block(u8(1), u8(2), u8(5), struct.pack('<Q', 132600000000000000), u32(1), u32(2), u32(3),
                 u8(4), u8(5), unit(5, 5), unit(14, 4), unit(18, 4),
                 *(f64(r) for r in [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0]),
                 block(f64(0.1), f64(0.2), unit(5, 5), u32(3)),
                 f64(8.0), f64(9.0), u8(1), u8(0), u32(3), f64(0.0), f64(90.0), f64(180.0))


FILES = {
    'root_item.bin': root_item,
    'machine_item.bin': machine_item,
    'measplace_item.bin': measplace_item,
    'meas_item.bin': meas_item,
    'relay_def.bin': relay_def,
    'speed_check.bin': speed_check,
    'balancer_record.bin': balancer_record,
    'balancer_run.bin': balancer_run,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in FILES.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(make())


if __name__ == '__main__':
    main()
