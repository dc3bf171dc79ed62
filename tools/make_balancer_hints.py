#!/usr/bin/python3
"""Writes the balancer's hint animations into assets/Bmp/balancer.

Each hint is a short loop of 24-bit BMP frames showing the rotor from the
side, the point being measured and what the user does next at the machine:
the initial run (the sensor reads, nothing is added), a trial run (the
trial weight goes onto the plane of the run) or a correction run (the
correction weights go onto every plane). A rotor with a known sense of
rotation ("movie") shows a mark travelling around the disc; without one
("anim") the added weight blinks. The folders follow the program's hint
folder names: <kind>/<side>/plane<n>/<run>/<movie|anim>/<w>x<h>/NN.bmp.

Run from the repository root: /usr/bin/python3 tools/make_balancer_hints.py
"""

import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Bmp", "balancer")
W, H = 64, 48
FRAMES = 4

BACK = (255, 255, 255)
INK = (40, 60, 90)
ROTOR = (150, 165, 185)
SENSOR = (0, 110, 200)
TRIAL = (224, 138, 0)
WEIGHT = (200, 30, 30)

# Rotor kinds: folder, the sides with their own pictures, and the discs as
# (x of the disc centre on a 64 pixel wide picture, plane index).
KINDS = [
    ("01", ("left", "right"), [(50, 0)]),            # one disc, overhung
    ("02", ("left", "right"), [(32, 0)]),            # one disc between the bearings
    ("03", ("left",), [(24, 0), (40, 1)]),           # two discs between the bearings
    ("04", ("left",), [(10, 0), (54, 1)]),           # two discs, both overhung
    ("05", ("left", "right"), [(18, 0), (46, 1)]),   # two discs, wide apart
]
BEARINGS = {"01": (12, 36), "02": (10, 54), "03": (10, 54), "04": (20, 44), "05": (8, 56)}


class Picture:
    def __init__(self):
        self.px = [[BACK] * W for _ in range(H)]

    def dot(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def triangle_down(self, cx, tip, size, c):
        # The tip at the bottom, pointing at the disc.
        for i in range(size):
            self.rect(cx - i, tip - i, cx + i, tip - i, c)

    def mirrored(self):
        p = Picture()
        p.px = [list(reversed(row)) for row in self.px]
        return p

    def bmp(self):
        row = W * 3
        pad = (4 - row % 4) % 4
        data = b"".join(bytes(v for (r, g, b) in self.px[y] for v in (b, g, r)) + b"\0" * pad
                        for y in range(H - 1, -1, -1))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return header + info + data


def frame(kind, plane, run, movie, k):
    name, _, discs = KINDS[kind]
    p = Picture()
    shaft_y = 30
    p.rect(2, shaft_y - 1, W - 3, shaft_y + 1, INK)
    for bx in BEARINGS[name]:
        p.rect(bx - 3, shaft_y + 2, bx + 3, shaft_y + 10, INK)
        p.rect(bx - 5, shaft_y + 11, bx + 5, shaft_y + 12, INK)
    for (x, _) in discs:
        p.rect(x - 2, shaft_y - 14, x + 2, shaft_y + 14, ROTOR)
    # The sensor on the bearing of the point's plane.
    bearings = BEARINGS[name]
    plane_x = next(x for (x, pl) in discs if pl == plane)
    bx = min(bearings, key=lambda b: abs(b - plane_x))
    # In the initial run only the sensor reads: it blinks.
    reading = run == "init" and k % 2 == 1
    p.rect(bx - 2, shaft_y + 13, bx + 2, shaft_y + 17, (150, 200, 240) if reading else SENSOR)
    # What goes onto the rotor.
    targets = []
    if run.startswith("trial"):
        targets = [(next(x for (x, pl) in discs if pl == int(run[-1]) - 1), TRIAL)]
    elif run == "correction":
        targets = [(x, WEIGHT) for (x, _) in discs]
    for (x, colour) in targets:
        if movie:
            # The weight comes down onto the disc's rim.
            p.triangle_down(x, 4 + k * 3, 4, colour)
        elif k % 2 == 0:
            p.triangle_down(x, 14, 4, colour)
    if movie:
        # A mark travelling around the first disc shows the turning.
        x = discs[0][0]
        ys = [shaft_y - 12, shaft_y - 4, shaft_y + 4, shaft_y + 12]
        p.disc(x, ys[k % len(ys)], 2, INK)
    return p


def main():
    count = 0
    for kind, (name, sides, discs) in enumerate(KINDS):
        planes = sorted({pl for (_, pl) in discs})
        runs = ["init", "correction"] + ["trial/plane%d" % (pl + 1) for pl in planes]
        for side in sides:
            for plane in planes:
                for run in runs:
                    for movie in (True, False):
                        folder = os.path.join(ROOT, name, side, "plane%d" % (plane + 1), *run.split("/"),
                                              "movie" if movie else "anim", "%dx%d" % (W, H))
                        os.makedirs(folder, exist_ok=True)
                        for k in range(FRAMES):
                            picture = frame(kind, plane, run.replace("/", ""), movie, k)
                            if side == "right":
                                picture = picture.mirrored()
                            with open(os.path.join(folder, "%02d.bmp" % k), "wb") as out:
                                out.write(picture.bmp())
                            count += 1
    print("%d frames written" % count)


if __name__ == "__main__":
    main()
