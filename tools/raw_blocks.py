#!/usr/bin/python3
"""Writes raw board blocks from their byte layout, with the values a decoder
must find in them, as tests/fixtures/buffer/rawblocks.json, and a few seed
inputs for the raw block fuzz target (tests/fuzz/corpus/rawblock/).

Block layout: a 16-byte header ("KR7"; byte 3 bit 0: board status words;
bytes 4-5 zero; byte 6 sensor fault bits 0x80 >> channel; four 16-bit words
most significant byte first; byte 15 the XOR of bytes 0-14) before or after
the data part. The data part is `groups` groups of eight frames, one 3-byte
sample (least significant byte first) per switched-on channel in slot order,
followed by a pulse byte whose bit f is the tacho input of frame f.

Run with /usr/bin/python3 from the repository root.
"""
import json
import os
import random

COUNTS_TO_VOLTS = 0.0016450881958007813
DC_PER_COUNT = 0.7354736328125
VOLTS_PER_COUNT = 1.52587890625e-05 * 8.55
SETTLING = {32768: 2, 65536: 3, 196608: 9}


def header(status, fault_bits, words):
    h = bytearray(b"KR7")
    h.append(1 if status else 0)
    h += b"\x00\x00"
    h.append(fault_bits)
    for w in words:
        h += bytes([(w >> 8) & 0xFF, w & 0xFF])
    x = 0
    for b in h:
        x ^= b
    h.append(x)
    assert len(h) == 16
    return bytes(h)


def sample_bytes(count):
    u = count & 0xFFFFFF
    return bytes([u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF])


def data_part(order, counts, pulses, groups):
    """counts[channel] holds 8 * groups counts; pulses 8 * groups bits."""
    out = bytearray()
    for g in range(groups):
        pulse = 0
        for f in range(8):
            i = g * 8 + f
            for ch in order:
                out += sample_bytes(counts[ch][i])
            pulse |= (pulses[i] & 1) << f
        out.append(pulse)
    return bytes(out)


def overloaded(count):
    msb = (count & 0xFFFFFF) >> 16
    return 0x7E <= msb <= 0x82


def reading(word, value):
    return {"raw": word, "value": value, "error": bool(word & 0x8000), "i2c": word == 0xE12C}


def make_case(rng, name, setup, blocks):
    on = setup["on"]
    order = [s for s in setup["slots"] if on[s]]
    groups = setup["groups"]
    n = groups * 8
    settling = SETTLING.get(setup["rate"], 1)
    scale = [setup["factors"][c] * COUNTS_TO_VOLTS / setup["sens"][c] for c in range(4)]
    out_blocks = []
    for index, b in enumerate(blocks):
        counts = {}
        for ch in order:
            counts[ch] = [rng.randint(-0x7D0000, 0x7CFFFF) for _ in range(n)]
            for pos, c in b.get("set", {}).get(ch, []):
                counts[ch][pos] = c
        pulses = [rng.randint(0, 1) for _ in range(n)]
        words = b["words"]
        h = header(b.get("status", False), b.get("fault", 0), words)
        d = data_part(order, counts, pulses, groups)
        raw = h + d if setup["header_first"] else d + h
        expect = {"values": {}, "fault": [], "overload": [], "pulses": pulses}
        for ch in order:
            expect["values"][str(ch)] = [c * scale[ch] for c in counts[ch]]
        settled = index >= settling
        for c in range(4):
            bit = 0x80 >> c
            expect["fault"].append(settled and setup["icp"][c] and bool(b.get("fault", 0) & bit))
            expect["overload"].append(c in counts and any(overloaded(x) for x in counts[c]))
        if setup["board_status"] and b.get("status", False):
            expect["voltage"] = reading(words[0], words[0] * VOLTS_PER_COUNT)
            expect["temperature1"] = reading(words[1], words[1] * 0.02 - 273.15)
            expect["temperature2"] = reading(words[2], words[2] * 0.02 - 273.15)
        else:
            expect["dc"] = [None if w == 0x7FFF else (w - 0x10000 if w & 0x8000 else w) * DC_PER_COUNT
                            for w in words]
        out_blocks.append({"hex": raw.hex(), "expect": expect})
    return {"name": name, "setup": setup, "blocks": out_blocks}


def base_setup(**kw):
    s = {"rate": 32768, "on": [0, 0, 0, 0], "slots": [0, 1, 2, 3], "groups": 2, "sens": [100.0] * 4,
         "icp": [True] * 4, "factors": [1.0] * 4, "header_first": False, "board_status": False}
    s.update(kw)
    return s


def main():
    rng = random.Random(24)
    cases = []
    missing = 0x7FFF
    # One channel, header after the data; the fault bit counts after two
    # settling blocks; a full-scale sample is an overload.
    cases.append(make_case(rng, "one_channel", base_setup(on=[1, 0, 0, 0]), [
        {"words": [0x0400, missing, missing, missing], "fault": 0x80},
        {"words": [0xFC00, 0, missing, missing], "set": {0: [(3, 0x7FFFFF)]}},
        {"words": [0x0001, missing, missing, missing], "fault": 0x80, "set": {0: [(0, -0x800000)]}},
    ]))
    # Two channels in slot order 2, 0, header first; channel 3 has no ICP,
    # so its fault bit is ignored.
    cases.append(make_case(rng, "two_channels", base_setup(
        rate=65536, on=[1, 0, 1, 0], slots=[2, 0, 1, 3], icp=[True, True, False, True], sens=[100.0, 100.0, 10.0, 100.0],
        header_first=True), [
        {"words": [1, 2, 3, 4]},
        {"words": [missing, 2, 3, 4], "fault": 0xA0},
        {"words": [1, 2, 3, 4], "fault": 0xA0, "set": {2: [(5, -0x7F0000)]}},
        {"words": [1, 2, 3, 4], "fault": 0xA0, "set": {0: [(7, 0x7D0000)]}},
    ]))
    # Three channels with channel factors, a rate without settling table.
    cases.append(make_case(rng, "three_channels", base_setup(
        rate=50000, on=[1, 1, 0, 1], slots=[3, 1, 0, 2], sens=[50.0, 10.19, 100.0, 1.0],
        factors=[2.0, 1.0, 1.0, 0.5], groups=3), [
        {"words": [0x8000, 0x7FFE, 0, missing], "fault": 0x10},
        {"words": [0, 0, 0, 0], "fault": 0x40},
    ]))
    # Four channels with board status words: battery voltage and two
    # temperatures, an I2C error marker and an error bit.
    cases.append(make_case(rng, "four_channels_board_status", base_setup(
        rate=40000, on=[1, 1, 1, 1], slots=[1, 0, 3, 2], board_status=True, groups=1), [
        {"words": [30000, 0x7530, 0xE12C, 0], "status": True},
        {"words": [26000, 0x8123, 15000, 0], "status": True, "fault": 0xF0},
        {"words": [0x0400, 0x0400, 0x0400, 0x0400]},
    ]))
    os.makedirs("tests/fixtures/buffer", exist_ok=True)
    with open("tests/fixtures/buffer/rawblocks.json", "w") as f:
        json.dump({"cases": cases}, f, indent=None, separators=(",", ":"))
        f.write("\n")

    # Fuzz seeds: 8 setup bytes (channel mask, four slots as signed bytes,
    # group count, flags: bit 0 header first, bit 1 board status, bit 2
    # triple, and a signed sensitivity), then the block.
    seeds = "tests/fuzz/corpus/rawblock"
    os.makedirs(seeds, exist_ok=True)
    for i, case in enumerate(cases):
        s = case["setup"]
        mask = sum(1 << c for c in range(4) if s["on"][c])
        flags = (1 if s["header_first"] else 0) | (2 if s["board_status"] else 0)
        prefix = bytes([mask] + [x & 0xFF for x in s["slots"]] + [s["groups"], flags, 100])
        with open(os.path.join(seeds, "seed_%s" % case["name"]), "wb") as f:
            f.write(prefix + bytes.fromhex(case["blocks"][0]["hex"]))


if __name__ == "__main__":
    main()
