#!/usr/bin/python3
"""Reference texts of the number formatters, written with Python's '%.*f'.

Writes tests/fixtures/fmt/number_texts.txt: one case a line, tab-separated:
the formatter, its arguments and the expected text. Doubles are written with
repr(), which reads back to the same double. Run it with Debian's python3:

    /usr/bin/python3 tools/fmt_reference.py

The rules mirror the display rules of the number formatters: the exponent of
the leading digit from log10, the shown exponent a multiple of three, the
decimals left for the significant digits, printing with '%.*f' (which rounds
the exact binary value, ties to even) and trimming of trailing zeros.
"""

import math
import os
from decimal import Decimal, ROUND_HALF_UP

DBL_MAX = 1.7976931348623157e308
FLT_MAX = 3.4028234663852886e38


def scale_down(x, exponent):
    """x / 10^exponent; in two steps where 10^exponent is no normal double."""
    if abs(exponent) > 300:
        half = int(exponent / 2)
        return x / math.pow(10.0, half) / math.pow(10.0, exponent - half)
    return x / math.pow(10.0, exponent)


def format_number(x, digits, trim, eng, extra, sign):
    fmt = '%+.*f' if sign else '%.*f'
    if x == 0.0:
        return fmt % (0 if trim else digits - 1, x)
    m = abs(x)
    if math.isnan(x) or m >= DBL_MAX or m == FLT_MAX:
        return '-'
    e = math.floor(math.log10(m))
    exponent = 0
    decimals = digits
    if 0 <= e <= 6:
        decimals = digits - e - 1
    elif e > 6:
        r = e % 3
        exponent, decimals = e - r, digits - 1 - r
    elif e == -1:
        decimals = digits
    elif e == -2:
        decimals = digits + 1 if extra else digits
    elif e == -3:
        decimals = digits + 2 if extra else digits
    elif not eng:
        decimals = digits
    else:
        r = int(math.fmod(e, 3))  # truncating: 0, -1 or -2
        if r == 0:
            exponent, decimals = e, digits - 1
        elif r == -1:
            exponent, decimals = e - 2, digits - 3
        else:
            exponent, decimals = e - 1, digits - 2
    decimals = max(decimals, 0)

    def trimmed(text):
        if trim and decimals > 0:
            text = text.rstrip('0')
            if text.endswith('.'):
                text = text[:-1]
        return text

    if exponent == 0:
        return trimmed(fmt % (decimals, x))
    mantissa = trimmed(fmt % (decimals, scale_down(x, exponent)))
    return '%se%+03d' % (mantissa, exponent)


def strip_zeros_and_points(text):
    return text.rstrip('0').rstrip('.')


def decimals_text(x, decimals, trim):
    if not trim:
        return '%.*f' % (decimals, x)
    return strip_zeros_and_points('%.*f' % (max(decimals, 1), x))


def format_fixed(x, decimals):
    if x >= FLT_MAX:
        return '-'
    return strip_zeros_and_points('%.*f' % (decimals, x))


def round_half_away(y):
    return int(Decimal(y).quantize(Decimal(1), rounding=ROUND_HALF_UP))


def rounded_number(x, digits):
    if x == 0.0:
        return '0'
    k = digits - math.ceil(math.log10(abs(x)))
    s = math.pow(10.0, k)
    text = ('%f' % (round_half_away(x * s) / s)).rstrip('0')
    return text[:-1] if text.endswith('.') else text


def short_number(x):
    text = rounded_number(x, 3)
    if text and text[0] >= '5':
        text = rounded_number(x, 2)
    return text


VALUES = [
    0.0, -0.0, 1.0, 1.5, 2.5, 0.5, 0.125, 0.0625, 1.005, 2.675, 9.995, 0.9995,
    45.65, 100.0, 999.5, 999.96, 9999.5, 1234567.0, 1e7, 12345678.0,
    123456789.0, 999990000.0, 1e15, 6.02214076e23, 0.1, 0.045, 0.0123,
    0.0045, 0.001, 0.000999, 0.00015, 2.5e-5, 2.5e-7, 1.2345e-10, 1e-300,
    5e-324, 3.141592653589793, -0.5, -1234.5678, -2.5e-5, -999.96,
    FLT_MAX, -FLT_MAX, DBL_MAX,
]

FLAG_SETS = [
    # trimZeros, engineeringSmall, extraSmallDigits, forceSign
    (t, e, x, False) for t in (False, True) for e in (False, True) for x in (False, True)
] + [(True, True, True, True), (False, False, False, True)]


def b(flag):
    return '1' if flag else '0'


def main():
    lines = []
    for x in VALUES:
        for digits in (1, 3, 6):
            for trim, eng, extra, sign in FLAG_SETS:
                lines.append('\t'.join(['FormatNumber', repr(x), str(digits), b(trim), b(eng),
                                        b(extra), b(sign),
                                        format_number(x, digits, trim, eng, extra, sign)]))
    finite = [v for v in VALUES if abs(v) < FLT_MAX]
    for x in finite:
        for decimals in (0, 1, 2, 3):
            for trim in (False, True):
                lines.append('\t'.join(['DecimalsText', repr(x), str(decimals), b(trim),
                                        decimals_text(x, decimals, trim)]))
    for x in VALUES:
        lines.append('\t'.join(['FormatFixed4', repr(x), format_fixed(x, 4)]))
        lines.append('\t'.join(['FormatFixed3', repr(x), format_fixed(x, 3)]))
    for x in finite:
        lines.append('\t'.join(['Fixed3Text', repr(x), '%.3f' % x]))
        lines.append('\t'.join(['Fixed6Text', repr(x), '%.6f' % x]))
        lines.append('\t'.join(['FactorText', repr(x),
                                strip_zeros_and_points('%.3f' % abs(x)) + 'x']))
    for x in finite:
        if x != 0.0 and (abs(x) < 1e-200 or abs(x) > 1e200):
            continue  # rounding to a 32-bit integer has no meaning there
        for digits in (1, 2, 3, 5):
            lines.append('\t'.join(['RoundedNumberText', repr(x), str(digits),
                                    rounded_number(x, digits)]))
        lines.append('\t'.join(['ShortNumberText', repr(x), short_number(x)]))

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, 'tests', 'fixtures', 'fmt', 'number_texts.txt')
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, 'w', encoding='ascii', newline='\n') as f:
        f.write('# Made by tools/fmt_reference.py; do not edit.\n')
        for line in lines:
            f.write(line + '\n')
    print('%d cases written to %s' % (len(lines), out))


if __name__ == '__main__':
    main()
