#!/usr/bin/python3
"""Writes the built-in skin pictures of assets/Bmp as simple SVG drawings.

The pictures are our own: flat shapes and short labels in one style, legible
at the sizes the two display layouts show them (launcher icon frames of
196 x 65 and 200 x 163 pixels, the module pictures in them square, of 61 and
100 pixels, key faces of about 86 x 86 pixels, fault icons of 64 x 64
pixels). Run from
the repository root: /usr/bin/python3 tools/make_skin_pictures.py
"""

import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Bmp")
FONT = "DejaVu Sans"
INK = "#ffffff"
ACCENT = "#48a9c5"
DARK = "#283c5a"

# Module base names with their pictogram, one of its own for each page: the
# icon writes the module's name beside or below the picture itself.
MODULES = [
    ("analyzer", "spectrum"), ("route", "route"), ("runup", "rise"), ("recorder", "record"),
    ("balancer", "rotor"), ("advbalancer", "shaft"), ("merol", "bearing"), ("stethoscope", "ear"),
    ("unguo", "drop"), ("octave", "bars"), ("bumptest", "impulse"), ("owx", "cube"),
    ("ultrasound", "ultrasound"), ("thermo", "thermo"), ("camera", "camera"), ("galery", "frames"),
    ("mcsa", "motor"), ("wavanimation", "mode"), ("calibration", "gauge"), ("tests", "checklist"),
]
# The square module pictures of the key-legend layouts and of the panel
# layout, as large as the icons' picture rectangles.
MODULE_PICTURE_SIZES = {"": 64, "2": 100}


def svg(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (width, height, width, height, body))


def text(x, y, size, label, colour=INK, anchor="middle", weight="bold"):
    return ('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" fill="%s" '
            'text-anchor="%s">%s</text>' % (x, y, FONT, size, weight, colour, anchor, label))


def pictogram(kind, x, y, s, colour):
    """A pictogram in the square (x, y, s)."""
    st = 'fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" stroke-linejoin="round"' % (colour, s / 14)
    fill = 'fill="%s"' % colour
    if kind == "spectrum":
        bars = [0.3, 0.8, 0.45, 0.95, 0.35, 0.6, 0.25]
        w = s / len(bars)
        return "".join('<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (x + i * w + w * 0.15, y + s * (1 - b), w * 0.7, s * b, fill)
                       for i, b in enumerate(bars))
    if kind == "bars":
        return "".join('<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (x + i * s / 5 + s * 0.03, y + s * (1 - (i + 1) / 5), s / 5 - s * 0.06, s * (i + 1) / 5, fill)
                       for i in range(5))
    m = __import__("math")
    if kind == "record":
        pts = " ".join("%g,%g" % (x + s * i / 24, y + s * .62 - s * .26 * m.sin(i * 0.78) * (1 - i / 40)) for i in range(25))
        return '<polyline points="%s" %s/><circle cx="%g" cy="%g" r="%g" fill="#e04030"/>' % (pts, st, x + s * .16, y + s * .14, s * .12)
    if kind == "shaft":
        return ('<line x1="%g" y1="%g" x2="%g" y2="%g" %s/>' % (x, y + s / 2, x + s, y + s / 2, st) +
                "".join('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (x + s * px, y + s * .1, s * .14, s * .8, s * .04, st)
                        for px in (.2, .66)) +
                '<circle cx="%g" cy="%g" r="%g" %s/><circle cx="%g" cy="%g" r="%g" %s/>' % (
                    x + s * .27, y + s * .2, s * .06, fill, x + s * .73, y + s * .8, s * .06, fill))
    if kind == "ultrasound":
        return ('<circle cx="%g" cy="%g" r="%g" %s/>' % (x + s * .14, y + s / 2, s * .08, fill) +
                "".join('<path d="M%g %g A %g %g 0 0 1 %g %g" %s/>' % (
                    x + s * .14 + r * m.cos(0.8), y + s / 2 - r * m.sin(0.8), r, r,
                    x + s * .14 + r * m.cos(0.8), y + s / 2 + r * m.sin(0.8), st) for r in (s * .3, s * .55, s * .8)))
    if kind == "mode":
        # The rest line low in the square, the mode shape's arch over it and
        # the arrow of its motion above: the whole square, as the others.
        base = y + s * .9
        pts = " ".join("%g,%g" % (x + s * i / 24, base - s * .55 * m.sin(i * m.pi / 24)) for i in range(25))
        return ('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" stroke-dasharray="%g %g"/>' % (
                    x, base, x + s, base, colour, s / 28, s / 14, s / 14) +
                '<polyline points="%s" %s/>' % (pts, st) +
                '<path d="M%g %g V%g M%g %g L%g %g L%g %g" %s/>' % (
                    x + s / 2, y + s * .28, y + s * .04, x + s * .4, y + s * .14, x + s / 2, y + s * .04, x + s * .6, y + s * .14, st))
    if kind == "gauge":
        cx, cy, r = x + s / 2, y + s * .62, s * .46
        ticks = "".join('<line x1="%g" y1="%g" x2="%g" y2="%g" %s/>' % (
            cx + r * m.cos(a), cy - r * m.sin(a), cx + r * .78 * m.cos(a), cy - r * .78 * m.sin(a), st)
            for a in [m.pi * k / 6 for k in range(7)])
        return ('<path d="M%g %g A %g %g 0 0 1 %g %g" %s/>' % (cx - r, cy, r, r, cx + r, cy, st) + ticks +
                '<line x1="%g" y1="%g" x2="%g" y2="%g" %s/><circle cx="%g" cy="%g" r="%g" %s/>' % (
                    cx, cy, cx + r * .7 * m.cos(1.0), cy - r * .7 * m.sin(1.0), st, cx, cy, s * .07, fill) +
                '<line x1="%g" y1="%g" x2="%g" y2="%g" %s/>' % (x + s * .1, y + s * .92, x + s * .9, y + s * .92, st))
    if kind == "checklist":
        body = '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (x + s * .12, y + s * .04, s * .76, s * .92, s * .06, st)
        for k in range(3):
            row = y + s * (.26 + .26 * k)
            body += '<polyline points="%g,%g %g,%g %g,%g" %s/>' % (
                x + s * .24, row, x + s * .3, row + s * .07, x + s * .42, row - s * .08, st)
            body += '<line x1="%g" y1="%g" x2="%g" y2="%g" %s/>' % (x + s * .5, row, x + s * .76, row, st)
        return body
    if kind == "wave":
        pts = " ".join("%g,%g" % (x + s * i / 24, y + s / 2 - s * 0.38 * __import__("math").sin(i * 0.78) * (1 - i / 40)) for i in range(25))
        return '<polyline points="%s" %s/>' % (pts, st)
    if kind == "rise":
        return '<polyline points="%g,%g %g,%g %g,%g %g,%g" %s/>' % (x, y + s, x + s * 0.4, y + s * 0.8, x + s * 0.7, y + s * 0.45, x + s, y, st)
    if kind == "route":
        return ('<polyline points="%g,%g %g,%g %g,%g %g,%g" %s/>' % (x + s * .1, y + s * .9, x + s * .35, y + s * .35, x + s * .65, y + s * .7, x + s * .9, y + s * .1, st) +
                "".join('<circle cx="%g" cy="%g" r="%g" %s/>' % (px, py, s * .08, fill) for px, py in
                        [(x + s * .1, y + s * .9), (x + s * .35, y + s * .35), (x + s * .65, y + s * .7), (x + s * .9, y + s * .1)]))
    if kind == "rotor":
        c = (x + s / 2, y + s / 2)
        return ('<circle cx="%g" cy="%g" r="%g" %s/>' % (c[0], c[1], s * .45, st) +
                '<circle cx="%g" cy="%g" r="%g" %s/>' % (c[0] + s * .22, c[1] - s * .18, s * .09, fill) +
                '<circle cx="%g" cy="%g" r="%g" %s/>' % (c[0], c[1], s * .06, fill))
    if kind == "bearing":
        c = (x + s / 2, y + s / 2)
        return ('<circle cx="%g" cy="%g" r="%g" %s/><circle cx="%g" cy="%g" r="%g" %s/>' % (c[0], c[1], s * .46, st, c[0], c[1], s * .22, st) +
                "".join('<circle cx="%g" cy="%g" r="%g" %s/>' % (c[0] + s * .34 * __import__("math").cos(a * 0.785), c[1] + s * .34 * __import__("math").sin(a * 0.785), s * .07, fill) for a in range(8)))
    if kind == "ear":
        return '<path d="M%g %g a %g %g 0 1 1 %g %g q 0 %g %g %g" %s/>' % (x + s * .3, y + s * .45, s * .25, s * .25, s * .45, s * .1, s * .3, -s * .2, s * .35, st)
    if kind == "drop":
        cx, r = x + s / 2, s * .3
        return '<path d="M%g %g C %g %g %g %g %g %g A %g %g 0 0 1 %g %g C %g %g %g %g %g %g Z" %s/>' % (
            cx, y + s * .04, cx + s * .06, y + s * .3, cx + r, y + s * .42, cx + r, y + s * .66, r, r,
            cx - r, y + s * .66, cx - r, y + s * .42, cx - s * .06, y + s * .3, cx, y + s * .04, fill)
    if kind == "impulse":
        return '<polyline points="%g,%g %g,%g %g,%g %g,%g %g,%g %g,%g" %s/>' % (
            x, y + s * .6, x + s * .3, y + s * .6, x + s * .38, y, x + s * .46, y + s, x + s * .54, y + s * .6, x + s, y + s * .6, st)
    if kind == "cube":
        a, b = s * .3, s * .7
        return ('<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (x, y + a, b, b, st) +
                '<polyline points="%g,%g %g,%g %g,%g %g,%g" %s/>' % (x, y + a, x + a, y, x + s, y, x + b, y + a, st) +
                '<polyline points="%g,%g %g,%g %g,%g" %s/>' % (x + s, y, x + s, y + b, x + b, y + s, st))
    if kind == "thermo":
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (x + s * .4, y, s * .2, s * .7, s * .1, st) +
                '<circle cx="%g" cy="%g" r="%g" %s/>' % (x + s / 2, y + s * .8, s * .17, fill))
    if kind == "camera":
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (x, y + s * .25, s, s * .6, s * .08, st) +
                '<circle cx="%g" cy="%g" r="%g" %s/>' % (x + s / 2, y + s * .55, s * .18, st))
    if kind == "frames":
        return ('<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (x + s * .2, y, s * .8, s * .6, st) +
                '<rect x="%g" y="%g" width="%g" height="%g" %s/>' % (x, y + s * .35, s * .8, s * .6, st))
    if kind == "motor":
        return ('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (x, y + s * .2, s * .75, s * .6, s * .08, st) +
                '<line x1="%g" y1="%g" x2="%g" y2="%g" %s/>' % (x + s * .75, y + s / 2, x + s, y + s / 2, st))
    raise ValueError(kind)


def module_picture(kind, size, selected):
    """A launcher icon's module picture: the pictogram on a clear ground, in
    a square so that it keeps its shape in the icon's square picture
    rectangle; the focused one in the accent colour."""
    margin = size * 0.1
    return svg(size, size, pictogram(kind, margin, margin, size - 2 * margin, ACCENT if selected else INK))


def key_face(width, height, body, fillc="#3a3f47", border="#d9d9d6", radius=8):
    return svg(width, height, '<rect x="2" y="2" width="%d" height="%d" rx="%d" fill="%s" stroke="%s" stroke-width="3"/>%s'
               % (width - 4, height - 4, radius, fillc, border, body))


def triangle(cx, cy, r, direction, colour=INK):
    pts = {"up": [(0, -1), (1, 0.7), (-1, 0.7)], "down": [(0, 1), (1, -0.7), (-1, -0.7)],
           "left": [(-1, 0), (0.7, -1), (0.7, 1)], "right": [(1, 0), (-0.7, -1), (-0.7, 1)]}[direction]
    return '<polygon points="%s" fill="%s"/>' % (" ".join("%g,%g" % (cx + x * r, cy + y * r) for x, y in pts), colour)


# The fault icons of the fault identification: white line drawings on a
# transparent ground, which the program recolours to one signal colour.
FAULT_ICONS = {
    "motor": '<rect x="10" y="18" width="34" height="28" rx="3" fill="none" stroke="white" stroke-width="4"/>'
             '<path d="M16 18 V12 M24 18 V12 M32 18 V12 M40 18 V12" stroke="white" stroke-width="3"/>'
             '<line x1="44" y1="32" x2="58" y2="32" stroke="white" stroke-width="5"/>'
             '<line x1="14" y1="46" x2="14" y2="54" stroke="white" stroke-width="4"/>'
             '<line x1="40" y1="46" x2="40" y2="54" stroke="white" stroke-width="4"/>'
             '<line x1="6" y1="55" x2="48" y2="55" stroke="white" stroke-width="3"/>',
    "bearing": '<circle cx="32" cy="32" r="26" fill="none" stroke="white" stroke-width="4"/>'
               '<circle cx="32" cy="32" r="12" fill="none" stroke="white" stroke-width="4"/>' +
               "".join('<circle cx="%g" cy="%g" r="4.5" fill="white"/>' % (
                   32 + 19 * __import__("math").cos(k * __import__("math").pi / 4),
                   32 + 19 * __import__("math").sin(k * __import__("math").pi / 4)) for k in range(8)),
    "iso": '<rect x="4" y="14" width="56" height="36" rx="6" fill="none" stroke="white" stroke-width="4"/>'
           '<text x="32" y="41" font-family="DejaVu Sans" font-size="20" font-weight="bold" fill="white" '
           'text-anchor="middle">ISO</text>',
    "unbalance": '<circle cx="32" cy="32" r="24" fill="none" stroke="white" stroke-width="4"/>'
                 '<circle cx="32" cy="32" r="4" fill="white"/><circle cx="44" cy="20" r="7" fill="white"/>'
                 '<path d="M54 44 A 26 26 0 0 1 44 56" fill="none" stroke="white" stroke-width="3"/>',
    "looseness": '<rect x="8" y="44" width="48" height="10" fill="white"/>'
                 '<rect x="16" y="22" width="32" height="14" fill="none" stroke="white" stroke-width="4"/>'
                 '<line x1="32" y1="8" x2="32" y2="44" stroke="white" stroke-width="4"/>'
                 '<path d="M6 30 L12 26 M6 38 L12 34 M58 30 L52 26 M58 38 L52 34" stroke="white" stroke-width="3"/>',
    "misalignment": '<rect x="4" y="18" width="26" height="12" fill="white"/>'
                    '<rect x="34" y="30" width="26" height="12" fill="white"/>'
                    '<path d="M30 12 V36 M34 24 V48" stroke="white" stroke-width="3"/>',
    "other": '<text x="32" y="50" font-family="DejaVu Sans" font-size="48" font-weight="bold" fill="white" '
             'text-anchor="middle">?</text>',
}


# The face of the stethoscope's level meters, 200 x 130: a scale arc about
# the needle's pivot 9 pixels below the face, logarithmic in volts (16 scale
# units a decade, -48 at 12 microvolts, 0 upright, 50 degrees either side),
# with the top decade in red; the lower part stays free for the meter's
# title and "Peak Level".
def dial_face():
    m = __import__("math")
    w, h = 200, 130
    px, py = w / 2, h + 9
    def at(level, r):
        a = m.radians(90 - level)
        return px + r * m.cos(a), py - r * m.sin(a)
    def arc(l0, l1, r, colour, width):
        (x0, y0), (x1, y1) = at(l0, r), at(l1, r)
        return ('<path d="M%g %g A %g %g 0 0 1 %g %g" fill="none" stroke="%s" stroke-width="%g"/>'
                % (x0, y0, r, r, x1, y1, colour, width))
    body = ['<rect x="1" y="1" width="%d" height="%d" rx="10" fill="#f3efdf" stroke="#5a5a5a" stroke-width="2"/>'
            % (w - 2, h - 2)]
    body.append(arc(-50, 50, 100, "#1e1e1e", 2))
    body.append(arc(32, 50, 95, "#d03020", 8))
    labels = ["12\u00b5", "120\u00b5", "1.2m", "12m", "120m", "1.2", "12"]
    for decade in range(7):
        base = -48 + 16 * decade
        for k in range(1, 10):
            level = base + 16 * m.log10(k)
            if level > 50:
                break
            major = k == 1
            (x0, y0), (x1, y1) = at(level, 100), at(level, 88 if major else 94)
            body.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="#1e1e1e" stroke-width="%g"/>'
                        % (x0, y0, x1, y1, 2 if major else 1))
        lx, ly = at(base, 110)
        body.append(text(lx, ly + 3, 9, labels[decade], "#1e1e1e", weight="normal"))
    body.append(text(px, 62, 11, "V", "#1e1e1e"))
    return svg(w, h, "".join(body))


# The oiler of the lubrication page, 160 x 120 (4 : 3): a glass reservoir of
# oil on a stem with a sight glass, and the drop the stem lets fall. Green:
# one drop hanging at the stem; yellow and red: five frames of a falling
# drop, the red ones with two drops, outlined in the frame's colour.
OILER_COLOURS = {"green": "#3cc04a", "yellow": "#e6c619", "red": "#e04030"}


def oiler(colour, frame):
    c = OILER_COLOURS[colour]
    body = ['<rect x="56" y="2" width="48" height="8" rx="2" fill="#9aa3ad"/>',
            '<rect x="50" y="10" width="60" height="46" rx="6" fill="none" stroke="%s" stroke-width="3"/>' % c,
            '<rect x="53" y="26" width="54" height="27" rx="4" fill="#c8a23c"/>',
            '<path d="M66 56 L94 56 L84 64 L76 64 Z" fill="#9aa3ad"/>',
            '<rect x="74" y="64" width="12" height="14" fill="none" stroke="%s" stroke-width="2"/>' % c,
            '<rect x="78" y="78" width="4" height="6" fill="#9aa3ad"/>']
    drops = [0] if colour == "green" else ([frame] if colour == "yellow" else [frame, (frame + 2.5) % 5])
    for d in drops:
        y = 86 + d * 4
        body.append('<path d="M80 %g Q 76 %g 76 %g A 4 4 0 0 0 84 %g Q 84 %g 80 %g Z" fill="#c8a23c"/>'
                    % (y, y + 5, y + 8, y + 8, y + 5, y))
    body.append('<line x1="20" y1="117" x2="140" y2="117" stroke="#7f8c99" stroke-width="3"/>')
    return svg(160, 120, "".join(body))


# The calculator's pictures lie on its light background: dark ink.
CALC_INK = "#1b2635"
CALC_ACCENT = "#1768a0"
CALC_FILL = "#8fa6bf"


def dimension(x1, y1, x2, y2, label, lx, ly, colour=None):
    """A dimension line with arrow heads at both ends and its label."""
    import math
    colour = colour or CALC_ACCENT
    a = math.atan2(y2 - y1, x2 - x1)
    heads = ""
    for (px, py, d) in ((x1, y1, a), (x2, y2, a + math.pi)):
        heads += '<polygon points="%g,%g %g,%g %g,%g" fill="%s"/>' % (
            px, py, px + 9 * math.cos(d + 0.4), py + 9 * math.sin(d + 0.4),
            px + 9 * math.cos(d - 0.4), py + 9 * math.sin(d - 0.4), colour)
    return ('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="2"/>' % (x1, y1, x2, y2, colour)
            + heads + text(lx, ly, 24, label, colour))


def calc_bearing():
    """A ball bearing: front view with its balls, and the section with the
    ball diameter, the pitch diameter and the contact angle."""
    import math
    st = 'fill="none" stroke="%s" stroke-width="3"' % CALC_INK
    cx, cy = 110, 120
    body = '<circle cx="%g" cy="%g" r="92" %s/><circle cx="%g" cy="%g" r="34" %s/>' % (cx, cy, st, cx, cy, st)
    body += '<circle cx="%g" cy="%g" r="76" fill="none" stroke="%s" stroke-width="2"/>' % (cx, cy, CALC_INK)
    body += '<circle cx="%g" cy="%g" r="50" fill="none" stroke="%s" stroke-width="2"/>' % (cx, cy, CALC_INK)
    for i in range(9):
        a = 2 * math.pi * i / 9
        body += '<circle cx="%g" cy="%g" r="12" fill="%s"/>' % (cx + 63 * math.cos(a), cy + 63 * math.sin(a), CALC_FILL)
        body += '<circle cx="%g" cy="%g" r="12" fill="none" stroke="%s" stroke-width="2"/>' % (
            cx + 63 * math.cos(a), cy + 63 * math.sin(a), CALC_INK)
    body += '<circle cx="%g" cy="%g" r="63" fill="none" stroke="%s" stroke-width="1.5" stroke-dasharray="6 4"/>' % (cx, cy, CALC_ACCENT)
    body += dimension(cx - 63, cy + 112, cx + 63, cy + 112, "Pd", cx, cy + 136)
    body += '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="1" stroke-dasharray="3 3"/>' % (cx - 63, cy, cx - 63, cy + 112, CALC_ACCENT)
    body += '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="1" stroke-dasharray="3 3"/>' % (cx + 63, cy, cx + 63, cy + 112, CALC_ACCENT)
    body += text(cx, cy + 6, 24, "Nb", CALC_ACCENT)
    # The section: outer and inner race, one ball on its contact line.
    sx, sy = 330, 120
    body += '<rect x="%g" y="%g" width="90" height="26" %s/>' % (sx - 45, sy - 70, st)
    body += '<rect x="%g" y="%g" width="90" height="26" %s/>' % (sx - 45, sy + 44, st)
    body += '<circle cx="%g" cy="%g" r="30" fill="%s" stroke="%s" stroke-width="3"/>' % (sx, sy, CALC_FILL, CALC_INK)
    body += dimension(sx - 30, sy, sx + 30, sy, "Bd", sx, sy - 8)
    a = math.radians(20)
    body += '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="2" stroke-dasharray="6 4"/>' % (
        sx - 70 * math.sin(a), sy - 70 * math.cos(a), sx + 70 * math.sin(a), sy + 70 * math.cos(a), CALC_ACCENT)
    body += '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="1" stroke-dasharray="3 3"/>' % (sx, sy - 70, sx, sy + 70, CALC_INK)
    body += text(sx + 24, sy + 70, 24, "\u03c6", CALC_ACCENT)
    return svg(420, 270, body)


def calc_belt():
    """Two sheaves with their belt: the diameters and the centre distance."""
    st = 'fill="none" stroke="%s" stroke-width="3"' % CALC_INK
    x1, x2, y = 120, 340, 130
    r1, r2 = 55, 80
    body = '<circle cx="%g" cy="%g" r="%g" %s/><circle cx="%g" cy="%g" r="%g" %s/>' % (x1, y, r1, st, x2, y, r2, st)
    body += '<circle cx="%g" cy="%g" r="6" fill="%s"/><circle cx="%g" cy="%g" r="6" fill="%s"/>' % (x1, y, CALC_INK, x2, y, CALC_INK)
    body += '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="5"/>' % (x1 - 3, y - r1 - 3, x2 - 5, y - r2 - 3, CALC_ACCENT)
    body += '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="5"/>' % (x1 - 3, y + r1 + 3, x2 - 5, y + r2 + 3, CALC_ACCENT)
    body += dimension(x1, y - r1, x1, y + r1, "", x1, y)
    body += text(x1 - r1 - 26, y + 8, 24, "D1", CALC_ACCENT)
    body += dimension(x2, y - r2, x2, y + r2, "", x2, y)
    body += text(x2 + r2 + 28, y + 8, 24, "D2", CALC_ACCENT)
    body += dimension(x1, y + r2 + 40, x2, y + r2 + 40, "C", (x1 + x2) / 2, y + r2 + 64)
    body += text(x1, y - r1 - 16, 24, "n1", CALC_INK) + text(x2, y - r2 - 16, 24, "n2", CALC_INK)
    return svg(480, 320, body)


def gear(cx, cy, teeth, r, colour):
    import math
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        rr = r + 8 if i % 4 in (1, 2) else r - 4
        pts.append("%g,%g" % (cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return ('<polygon points="%s" fill="%s" stroke="%s" stroke-width="2"/>' % (" ".join(pts), CALC_FILL, colour)
            + '<circle cx="%g" cy="%g" r="8" fill="%s"/>' % (cx, cy, colour))


def calc_gearbox():
    """A two-stage gearbox: shafts and meshing wheels with their tooth counts."""
    body = gear(80, 120, 12, 36, CALC_INK) + gear(170, 120, 24, 62, CALC_INK)
    body += gear(170, 120, 10, 28, CALC_ACCENT) + gear(250, 120, 18, 50, CALC_ACCENT)
    body += text(80, 50, 24, "z1", CALC_INK) + text(170, 40, 24, "z2", CALC_INK)
    body += text(205, 226, 24, "z3", CALC_ACCENT) + text(260, 200, 24, "z4", CALC_ACCENT)
    body += '<line x1="20" y1="120" x2="40" y2="120" stroke="%s" stroke-width="6"/>' % CALC_INK
    body += '<line x1="300" y1="120" x2="330" y2="120" stroke="%s" stroke-width="6"/>' % CALC_INK
    return svg(350, 240, body)


def write(relative, content):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    # Backgrounds of the launcher: the key-legend layouts (800 x 600 and
    # 1140 x 800) and the panel layout.
    for name, (w, h) in {"main": (800, 600), "mainf": (1140, 800), "mainf2": (1125, 800)}.items():
        body = ('<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#1c2f55"/>'
                '<stop offset="1" stop-color="#0d1830"/></linearGradient></defs>'
                '<rect width="%d" height="%d" fill="url(#g)"/>' % (w, h) +
                '<polyline points="%s" fill="none" stroke="#2d4a7a" stroke-width="3"/>' % " ".join(
                    "%g,%g" % (w * i / 60, h * 0.3 - h * 0.08 * __import__("math").sin(i * 0.5) * __import__("math").exp(-i / 40)) for i in range(61)) +
                # The panel layout's icon grid starts high on the page:
                # there the name stays in the top band, left of the clock.
                (text(w / 2, h * 0.18, h / 12, "KR7", "#48a9c5") if name != "mainf2"
                 else text(160, 44, 40, "KR7", "#48a9c5")))
        write(name + ".svg", svg(w, h, body))
    write("logo.svg", svg(240, 80, '<rect width="240" height="80" rx="12" fill="%s"/>' % DARK + text(120, 56, 44, "KR7", ACCENT)))
    for suffix, (w, h) in {"": (196, 65), "2": (200, 163)}.items():
        write("icon_sel%s.svg" % suffix, svg(w, h, '<rect x="2" y="2" width="%d" height="%d" rx="10" fill="none" stroke="%s" stroke-width="4"/>' % (w - 4, h - 4, ACCENT)))
        write("icon_nsel%s.svg" % suffix, svg(w, h, '<rect x="2" y="2" width="%d" height="%d" rx="10" fill="none" stroke="#7f8c99" stroke-width="2"/>' % (w - 4, h - 4)))
        size = MODULE_PICTURE_SIZES[suffix]
        for name, kind in MODULES:
            write("icons%s/%s.svg" % (suffix, name), module_picture(kind, size, False))
            write("icons%s/%sSel.svg" % (suffix, name), module_picture(kind, size, True))

    # Key faces of the side and bottom buttons.
    write("keys/empty-b.svg", key_face(98, 64, ""))
    write("keys/empty-l.svg", key_face(86, 86, ""))
    write("keys/empty-r.svg", key_face(86, 86, ""))
    write("keys/empty-sel-l.svg", key_face(86, 86, "", fillc="#48a9c5"))
    for name in ("up", "down", "left", "right"):
        write("keys/%s.svg" % name, key_face(86, 86, triangle(43, 43, 20, name)))
    # Enter, Escape and power off carry a text as well (the side keys centre it, the
    # bottom row sets it on the bottom margin): their marks stay above it.
    write("keys/start.svg", key_face(86, 86, '<polygon points="36,9 56,20 36,31" fill="#3cc04a"/>'))
    write("keys/stop.svg", key_face(86, 86, '<rect x="33" y="10" width="20" height="20" fill="#e04030"/>'))
    write("keys/poweroff.svg", key_face(98, 64, '<path d="M44 9 A 8 8 0 1 0 54 9" fill="none" stroke="#e04030" stroke-width="3.5" stroke-linecap="round"/>'
                                                '<line x1="49" y1="4" x2="49" y2="12" stroke="#e04030" stroke-width="3.5" stroke-linecap="round"/>'))
    # The OK and close marks of the dialog keys, in the upper corner so that
    # the key's text stays readable.
    write("keys/ok.svg", key_face(86, 86, '<polyline points="12,20 20,28 34,12" fill="none" stroke="#3cc04a" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>'))
    write("keys/close.svg", key_face(86, 86, '<path d="M13 11 L31 29 M31 11 L13 29" fill="none" stroke="#e04030" stroke-width="5" stroke-linecap="round"/>'))
    # Buttons of the soft-key panel.
    labels = {"butReturn": None, "butUp": "up", "butDown": "down", "butLeft": "left", "butRight": "right",
              "butEscape": "Esc", "butHome": "Home", "butTab": "Tab", "butBackspace": None}
    for name, what in labels.items():
        if what in ("up", "down", "left", "right"):
            body = triangle(60, 40, 18, what)
        elif name == "butReturn":
            body = '<polyline points="84,22 84,48 36,48" fill="none" stroke="white" stroke-width="6"/>' + triangle(34, 48, 12, "left")
        elif name == "butBackspace":
            body = '<polygon points="30,40 48,22 92,22 92,58 48,58" fill="none" stroke="white" stroke-width="5"/>' \
                   '<line x1="58" y1="30" x2="78" y2="50" stroke="white" stroke-width="5"/><line x1="78" y1="30" x2="58" y2="50" stroke="white" stroke-width="5"/>'
        else:
            body = text(60, 50, 26, what)
        write("keys/%s.svg" % name, key_face(120, 80, body, fillc="#282828", border="#d9d9d6", radius=6))
    # Arrows of the panel: left column (L) and bottom row (B).
    for code, direction in {"LU": "up", "LD": "down", "LL": "left", "LR": "right",
                            "BU": "up", "BD": "down", "BL": "left", "BR": "right"}.items():
        write("keys/Arrow_%s.svg" % code, svg(40, 40, triangle(20, 20, 14, direction, ACCENT)))
    for name, body in FAULT_ICONS.items():
        write("%s.svg" % name, svg(64, 64, body))
    # The PC-connection mark beside the battery gauge, drawn in the gauge's
    # ink by the program.
    write("computer.svg", svg(64, 48, '<rect x="6" y="3" width="52" height="30" fill="none" stroke="white" '
                                      'stroke-width="4"/><rect x="28" y="33" width="8" height="7" fill="white"/>'
                                      '<rect x="14" y="40" width="36" height="5" fill="white"/>'))
    write("stethoscope/stethoscope.svg", dial_face())
    # Calculator pictures (the layers load them where no bitmap of the same
    # name is).
    write("calc_bearing.svg", calc_bearing())
    write("calc_belt.svg", calc_belt())
    write("calc_gearbox.svg", calc_gearbox())
    write("unguo/oiler_green1.svg", oiler("green", 0))
    for colour in ("yellow", "red"):
        for frame in range(5):
            write("unguo/oiler_%s%d.svg" % (colour, frame + 1), oiler(colour, frame))


if __name__ == "__main__":
    main()
