#!/usr/bin/python3
"""Reference values of the calculator's expressions, computed with Python's
math and scipy.special.

Writes tests/fixtures/calculator/expression_reference.txt: one case a line,
tab-separated: the mode ("plain" for the parser alone; "deg", "rad" or
"grad" for the calculator model in that angle unit), the expression in the
parser's syntax, the value as '%.10g' (the calculator's result text) and
the value with repr(), which reads back to the same double. Run it with
Debian's python3:

    /usr/bin/python3 tools/calculator_reference.py

The angle functions follow the calculator's rules: the angle factor is the
double nearest pi/180 or pi/200, the arc results are scaled by the double
nearest 180/pi or 200/pi, and results below 1e-12 in magnitude count as 0.
"""

import math
import os

import scipy.special

DEG = 0.017453292519943295
GRAD = 0.015707963267948967
TO_DEG = 57.29577951308232
TO_GRAD = 63.66197723675813
THIRD = 0.3333333333333333


def snap(r):
    return 0.0 if abs(r) < 1e-12 else r


PLAIN = [
    # operators, precedence and unary minus
    ("2+3*4", 2 + 3 * 4),
    ("7/2*3", 7 / 2 * 3),
    ("10-2-3", (10 - 2) - 3),
    ("2^3^2", (2 ** 3) ** 2),
    ("2^3>2", 2 ** (3 ** 2)),
    ("2*3>2", 2 * (3 ** 2)),
    ("-2^2", -(2 ** 2)),
    ("-2>2", -(2 ** 2)),
    ("-2*3", (-2) * 3),
    ("2*-3", 2 * -3),
    ("2--3", 2 - -3),
    ("2^-3*4", (2 ** -3) * 4),
    ("2^-3^2", 2 ** -(3 ** 2)),
    ("3@8", math.pow(8, 1 / 3)),
    ("2@9+1", math.pow(9, 1 / 2) + 1),
    ("1/3", 1 / 3),
    ("(1+2)*(3-4.5)/7", (1 + 2) * (3 - 4.5) / 7),
    ("1e-5+2.5E3", 1e-5 + 2.5e3),
    (".5*4", 0.5 * 4),
    ("2^40", 2.0 ** 40),
    ("10^10", 10.0 ** 10),
    ("0.00001", 0.00001),
    ("9999999999", 9999999999.0),
    ("1/0", math.inf),
    ("-1/0", -math.inf),
    # functions
    ("sqrt(2)", math.sqrt(2)),
    ("exp(1.5)", math.exp(1.5)),
    ("log(10)", math.log(10)),
    ("ln(10)", math.log(10)),
    ("log10(2)", math.log10(2)),
    ("sin(1)", math.sin(1)),
    ("cos(1)", math.cos(1)),
    ("tan(1)", math.tan(1)),
    ("sec(0.5)", 1 / math.cos(0.5)),
    ("csc(0.5)", 1 / math.sin(0.5)),
    ("cot(0.5)", 1 / math.tan(0.5)),
    ("asin(0.3)", math.asin(0.3)),
    ("acos(0.3)", math.acos(0.3)),
    ("atan(2)", math.atan(2)),
    ("sinh(1.2)", math.sinh(1.2)),
    ("cosh(1.2)", math.cosh(1.2)),
    ("tanh(0.7)", math.tanh(0.7)),
    ("erf(0.5)", float(scipy.special.erf(0.5))),
    ("erf(0.01)", float(scipy.special.erf(0.01))),
    ("erfc(1.5)", float(scipy.special.erfc(1.5))),
    ("erfc(5)", float(scipy.special.erfc(5))),
    ("step(-1)+step(0)", 1.0),
    ("delta(0)+delta(1e-300)", 1.0),
    ("square(1.5)", 1.5 * 1.5),
    ("cube(-2)", -8.0),
    ("recip(8)", 1 / 8),
    ("min(3,-2)", -2.0),
    ("max(3,-2)", 3.0),
    ("abs(-2.5)", 2.5),
    ("cbrt(27)", math.pow(27, THIRD)),
    ("sin_o(30)", snap(math.sin(30 * DEG))),
    ("cos_g(50)", snap(math.cos(50 * GRAD))),
    ("tan_r(1)", snap(math.tan(1))),
    ("cot_o(30)", snap(1 / math.tan(30 * DEG))),
    ("asin_g(0.5)", snap(math.asin(0.5)) * TO_GRAD),
    ("acos_o(0.5)", snap(math.acos(0.5)) * TO_DEG),
    ("atan_r(1)", snap(math.atan(1))),
    ("acot_g(2)", 100 - snap(math.atan(2)) * TO_GRAD),
    ("acot_o(-1)", 90 - snap(math.atan(-1)) * TO_DEG),
    ("acot_r(0.5)", snap(math.pi / 2 - math.atan(0.5))),
    # subexpressions: a definition may use one that follows it
    ("a*b;b=a+1;a=2", 6.0),
    ("sqrt(x*x+y*y); x=3; y=4", 5.0),
]

PI = 3.141592653589793
E = 2.718281828459045

CALCULATOR = [
    ("deg", "sin(30)", snap(math.sin(30 * DEG))),
    ("rad", "sin(30)", snap(math.sin(30))),
    ("grad", "sin(100)", snap(math.sin(100 * GRAD))),
    ("grad", "cos(50)", snap(math.cos(50 * GRAD))),
    ("deg", "tan(45)", snap(math.tan(45 * DEG))),
    ("deg", "cot(60)", snap(1 / math.tan(60 * DEG))),
    ("deg", "asin(1)", snap(math.asin(1)) * TO_DEG),
    ("grad", "acos(0)", snap(math.acos(0)) * TO_GRAD),
    ("deg", "acot(0)", 90 - snap(math.atan(0)) * TO_DEG),
    ("grad", "acot(1)", 100 - snap(math.atan(1)) * TO_GRAD),
    ("rad", "acot(0)", snap(math.pi / 2 - math.atan(0))),
    ("rad", "atan(1)*4", snap(math.atan(1)) * 4),
    ("deg", "2*$PI", 2 * PI),
    ("deg", "$EUL>(2)", math.pow(E, 2)),
    ("deg", "2>(-1)", 0.5),
    ("deg", "1.5>(3)", 1.5 ** 3),
    ("deg", "3@27", math.pow(27, 1 / 3)),
    ("deg", "10^3", 1000.0),
    ("deg", "sqrt(2)+cbrt(27)", math.sqrt(2) + math.pow(27, THIRD)),
    ("deg", "log10(1000)", math.log10(1000)),
    ("deg", "ln($EUL)", math.log(E)),
    ("deg", "exp(-1.25)", math.exp(-1.25)),
    ("deg", "-(2+3)*4", -20.0),
    ("rad", "sin($PI/6)+cos($PI/3)", snap(math.sin(PI / 6)) + snap(math.cos(PI / 3))),
]


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(top, "tests", "fixtures", "calculator", "expression_reference.txt")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rows = [("plain", e, v) for e, v in PLAIN] + CALCULATOR
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("# mode\texpression\t%.10g\trepr (tools/calculator_reference.py)\n")
        for mode, expression, value in rows:
            value = float(value)
            out.write("%s\t%s\t%s\t%r\n" % (mode, expression, "%.10g" % value, value))


if __name__ == "__main__":
    main()
