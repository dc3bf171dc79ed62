// The parsed expression: evaluation with variables, the not-initialized
// guard, tree comparison and text form, simplification results, renaming,
// and derivatives checked against central differences.

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/parsedexpression.h"
#include "modules/calculator/lepton/parser.h"
#include "modules/calculator/lepton/stackprogram.h"
#include "modules/calculator/lepton/workspaceprogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

namespace
{

using Lepton::ParsedExpression;
using Lepton::Parser;

ParsedExpression Parse(const std::string& text)
{
    return Parser().parse(text);
}

// Goes through the stream operator, so the tests that compare text also cover the printing of the
// tree.
std::string Text(const ParsedExpression& expression)
{
    std::ostringstream out;
    out << expression;
    return out.str();
}

// Returns the message of the Lepton exception, or an empty string if the call ends normally, so a
// missing exception shows up as a text mismatch. Exceptions of other types pass through and fail
// the test.
std::string ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Lepton::Exception& e) {
        return e.what();
    }
    return "";
}

TEST(LeptonParsedExpression, EvaluatesWithTheVariableMap)
{
    const ParsedExpression sum = Parse("x+1");
    EXPECT_EQ(sum.evaluate({{"x", 2.0}}), 3.0);
    EXPECT_EQ(ErrorOf([&] { sum.evaluate(); }), "No value specified for variable x");
    // Division by zero follows floating-point rules and gives infinity; only a missing variable is
    // an error here.
    EXPECT_TRUE(std::isinf(Parse("1/x").evaluate({{"x", 0.0}})));
}

TEST(LeptonParsedExpression, EveryCallOnAnEmptyOneThrows)
{
    // A default-constructed expression has no tree, and each call below has to notice that before
    // it touches the root.
    const ParsedExpression empty;
    const std::string message = "Illegal call to an initialized ParsedExpression";
    const std::function<void()> calls[] = {
        [&] { empty.getRootNode(); },
        [&] { empty.evaluate(); },
        [&] { empty.optimize(); },
        [&] {
            empty.optimize({{"x", 1.0}});
        },
        [&] { empty.differentiate("x"); },
        [&] { empty.renameVariables({}); },
        [&] { empty.createStackProgram(); },
        [&] { empty.createWorkspaceProgram(); },
        [&] {
            std::ostringstream out;
            out << empty;
        },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ErrorOf(call), message);
}

TEST(LeptonParsedExpression, TreeComparison)
{
    // Operands of + and * may be swapped, at inner levels too, as x+y*z against z*y+x shows.
    // Grouping still counts: x*y*z is (x*y)*z and differs from x*(y*z). The arguments of min keep
    // their order.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"x+y", "y+x", true},
        {"2*x", "x*2", true},
        {"x-y", "y-x", false},
        {"x*y*z", "x*(y*z)", false},
        {"min(a,b)", "min(b,a)", false},
        {"sin(x)", "sin(x)", true},
        {"sin(x)", "cos(x)", false},
        {"x+y*z", "z*y+x", true},
        {"1.5", "1.5", true},
    };
    for (const auto& c : cases) {
        // Both parsed expressions are temporaries that live until the end of this statement, so
        // the root nodes are still there while they are compared.
        const bool equal = Parse(c.a).getRootNode() == Parse(c.b).getRootNode();
        EXPECT_EQ(equal, c.equal) << c.a << " against " << c.b;
    }
}

TEST(LeptonParsedExpression, TextForm)
{
    // Binary operators wrap both operands in parentheses, while function arguments stand bare. The
    // printed form therefore shows the grouping: in x>2^y the > takes its operands before the ^
    // does.
    const struct {
        const char* text;
        const char* printed;
    } cases[] = {
        {"2*x+sin(y)", "((2)*(x))+(sin(y))"}, {"-x", "-(x)"}, {"min(a,b)", "min(a, b)"}, {"3@8", "(3)@(8)"},
        {"x>2^y", "((x)>(2))^(y)"},           {"0.1", "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Parse(c.text)), c.printed) << c.text;
}

TEST(LeptonParsedExpression, OptimizeFoldsAndSimplifies)
{
    // The texts pin down the normal forms: a constant moves to the front, so x-3 becomes -3+(x)
    // and x/2 becomes 0.5*(x), and signs are drawn out or merged into a constant. Several rules
    // can follow one another: in (2*x)/-y the minus of the divisor ends up in the factor, giving
    // (-2*(x))/(y). 0^0 gives 1 although 0^x gives 0, so folding constants has to win over the
    // rule for a zero base.
    const struct {
        const char* text;
        const char* optimized;
    } cases[] = {
        {"2*3+x", "6+(x)"},
        {"x*x", "square(x)"},
        {"x*square(x)", "cube(x)"},
        {"square(x)*x", "cube(x)"},
        {"x/x", "1"},
        {"x-x", "0"},
        {"x^2", "square(x)"},
        {"x^3", "cube(x)"},
        {"x^0.5", "sqrt(x)"},
        {"x^-1", "recip(x)"},
        {"x^5", "(x)^5"},
        {"x>1", "x"},
        {"0^x", "0"},
        {"0^0", "1"},
        {"1^x", "1"},
        {"x@1", "1"},
        {"-(-x)", "x"},
        {"3*(2*x)", "6*(x)"},
        {"-(3*x)", "-3*(x)"},
        {"(2*x)/4", "0.5*(x)"},
        {"x/2", "0.5*(x)"},
        {"1/x", "recip(x)"},
        {"x*recip(y)", "(x)/(y)"},
        {"x/recip(y)", "(x)*(y)"},
        {"x+(-y)", "(x)-(y)"},
        {"-x+y", "(y)-(x)"},
        {"x-(-y)", "(x)+(y)"},
        {"0-x", "-(x)"},
        {"x-3", "-3+(x)"},
        {"x+0", "x"},
        {"0*x", "0"},
        {"-x*-y", "(x)*(y)"},
        {"-x*y", "-((x)*(y))"},
        {"-x/-y", "(x)/(y)"},
        {"(2*x)/-y", "(-2*(x))/(y)"},
        {"-x*(2*y)", "(x)*(-2*(y))"},
        {"sin(2*x)-sin(x*2)", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Parse(c.text).optimize()), c.optimized) << c.text;

    // The map replaces x by its value before simplifying, and y, which has no value, stays a
    // variable.
    EXPECT_EQ(Text(Parse("x+y").optimize({{"x", 2.0}})), "2+(y)");
    // A NaN constant never compares equal; the loop still ends.
    const std::string withNan = Text(Parse("0/0+x").optimize());
    // Whether 0/0 prints with a minus sign depends on the platform, so the comparison starts at
    // the letters nan. Without them substr would throw and fail the test.
    EXPECT_EQ(withNan.substr(withNan.find("nan")), "nan+(x)");
    // The source is left as it was.
    const ParsedExpression source = Parse("x*x");
    (void)source.optimize();
    EXPECT_EQ(Text(source), "(x)*(x)");
}

TEST(LeptonParsedExpression, RenameVariables)
{
    // Both places where x occurs are renamed, and y, which is not in the map, keeps its name.
    EXPECT_EQ(Text(Parse("x+y*x").renameVariables({{"x", "t"}})), "(t)+((y)*(t))");
}

TEST(LeptonParsedExpression, DerivativesMatchCentralDifferences)
{
    // Points away from the kinks of min, max and abs.
    const struct {
        const char* text;
        double x;
        // Simplifying first turns x^3 into cube(x) and x^5 into a power with a constant exponent,
        // so the flag brings the derivatives of those rewritten operations under test, not just
        // the general power rule.
        bool optimizeFirst;
    } cases[] = {
        {"x*sin(x)", 0.7, false},
        {"x/(1+x*x)", 0.7, false},
        {"2^x", 0.7, false},
        {"x^x", 0.7, false},
        {"x^3", 0.7, true},
        {"x^5", 0.7, true},
        {"x^-2", 0.7, true},
        {"3*x+2", 0.7, true},
        {"x/3-x", 0.7, true},
        {"sqrt(x)", 0.7, false},
        {"exp(2*x)", 0.7, false},
        {"log(x)", 0.7, false},
        {"cos(x)", 0.7, false},
        {"sec(x)", 0.7, false},
        {"csc(x)", 0.7, false},
        {"tan(x)", 0.7, false},
        {"cot(x)", 0.7, false},
        {"asin(x/2)", 0.7, false},
        {"acos(x/2)", 0.7, false},
        {"atan(x)", 0.7, false},
        {"sinh(x)", 0.7, false},
        {"cosh(x)", 0.7, false},
        {"tanh(x)", 0.7, false},
        {"erf(x)", 0.7, false},
        {"erfc(x)", 0.7, false},
        {"square(x)", 0.7, false},
        {"cube(x)", 0.7, false},
        {"recip(x)", 0.7, false},
        {"min(x, 2*x-1)", 0.7, false},
        {"min(x, 2*x-1)", 1.3, false},
        {"max(x, 3-x)", 0.7, false},
        {"max(x, 3-x)", 2.0, false},
        {"abs(x-2)", 0.7, false},
        {"abs(x-2)", 2.5, false},
        {"-x*step(x)+delta(x)", 0.7, false},
        {"x*x", 0.7, false},
    };
    for (const auto& c : cases) {
        ParsedExpression f = Parse(c.text);
        if (c.optimizeFirst)
            f = f.optimize();
        const ParsedExpression derivative = f.differentiate("x");
        // The central difference has an error of about h squared, 1e-12, plus rounding of about
        // 1e-16 / h = 1e-10. Both stay well below the tolerance of 1e-6; a much smaller h would
        // let the rounding grow.
        const double h = 1e-6;
        const double numeric = (f.evaluate({{"x", c.x + h}}) - f.evaluate({{"x", c.x - h}})) / (2 * h);
        // The paired points lie on either side of a kink: min(x, 2*x-1) has slope 2 at 0.7, where
        // 0.4 is the smaller value, and slope 1 at 1.3, where 1.6 is the larger one.
        const double exact = derivative.evaluate({{"x", c.x}});
        // The tolerance is relative for slopes above 1 and absolute below, so a slope near 0 does
        // not ask for an impossible precision.
        EXPECT_NEAR(exact, numeric, 1e-6 * std::max(1.0, std::fabs(numeric))) << c.text << " at " << c.x;
    }
    // By another variable, and unsimplified.
    EXPECT_EQ(Parse("x*y").differentiate("y").evaluate({{"x", 3.0}, {"y", 5.0}}), 3.0);
    // differentiate applies the product rule and leaves the factors 1 in place; a caller who wants
    // a short form has to call optimize on the result.
    EXPECT_EQ(Text(Parse("x*x").differentiate("x")), "((x)*(1))+((x)*(1))");
}

TEST(LeptonParsedExpression, DifferentiateRefusesTheCalculatorOperations)
{
    // The refusal also has to come out of an inner node, as in 1+sin_r(x). ln is refused although
    // log, which gives the same value for e, has a derivative, so the two names are not
    // interchangeable here.
    for (const char* text :
         {"sin_o(x)", "acot_g(x)", "x>2", "2@x", "log10(x)", "ln(x)", "cbrt(x)", "1+sin_r(x)"})
        EXPECT_EQ(ErrorOf([&] { Parse(text).differentiate("x"); }), "differentiate not implemented") << text;
}

} // namespace
