// The operations: the angle variants with their snapping, the logarithms and
// roots, NaN handling of min and max, the integer path of PowerConstant,
// the names and comparisons of the operations with data, and user
// functions with their partial derivatives.

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/expressionnode.h"
#include "modules/calculator/lepton/operation.h"
#include "modules/calculator/lepton/parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{

using Lepton::Operation;
using Lepton::Parser;

// Parses and evaluates in one go on the tree as parsed, with no variable map, so the text may hold
// only numbers, operators and functions; a variable would throw.
double Eval(const std::string& text)
{
    return Parser().parse(text).evaluate();
}

TEST(LeptonOperation, EvaluatesEdgeValuesExactly)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The expected values are compared for exact equality, so they are written as the nearest
    // double. sin_o(30) stays at 0.49999999999999994 because snapping touches only results near
    // zero, and sin(3.141592653589793) keeps 1.2e-16 because the plain sine does not snap at all.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        // Only magnitudes below 1e-12 snap to zero.
        {"sin_o(30)", 0.49999999999999994},
        {"sin_o(180)", 0.0},
        {"sin(3.141592653589793)", 1.2246467991473532e-16},
        {"cos_g(100)", 0.0},
        {"tan_o(45)", 0.9999999999999999},
        {"cot_o(90)", 0.0},
        {"cot_g(200)", inf},
        {"asin_o(1)", 90.0},
        {"acos_g(0)", 100.0},
        {"acot_o(0)", 90.0},
        {"acot_g(1)", 50.0},
        {"acot_r(0)", 1.5707963267948966},
        {"ln(2.718281828459045)", 1.0},
        {"log(2.718281828459045)", 1.0},
        {"log10(1000)", 3.0},
        {"cbrt(8)", 2.0},
        {"3@8", 2.0},
        {"min(1, 0/0)", 1.0},
        {"max(1, 0/0)", 1.0},
        {"step(0)", 1.0},
        {"step(-1e-300)", 0.0},
        {"delta(0)", 1.0},
        {"delta(1e-300)", 0.0},
        // Number texts count up to their longest numeric prefix; a text
        // without digits is 0 and a magnitude beyond the doubles infinite.
        {"2e", 2.0},
        {"2e+", 2.0},
        {"1e5.5", 1e5},
        {".", 0.0},
        {"1e400", inf},
        {"1e-400", 0.0},
    };
    for (const auto& c : cases) {
        const double value = Eval(c.text);
        EXPECT_EQ(value, c.expected) << c.text;
        // -0.0 == 0.0 holds, so the equality check alone would let a negative zero through; the
        // sign bit is looked at separately for the cases that expect 0.
        EXPECT_FALSE(std::signbit(value) && c.expected == 0.0) << c.text << " gives -0";
    }
    // A right angle in radians has no exact double, so these poles give huge finite values instead
    // of infinity. The last digits are not pinned: the quotient of the result and the rough value
    // only has to lie within 0.001 of 1.
    const struct {
        const char* text;
        double approximately;
    } large[] = {
        {"tan_o(90)", 1.633e16},
        {"cot_o(180)", -8.17e15},
    };
    for (const auto& c : large)
        EXPECT_NEAR(Eval(c.text) / c.approximately, 1.0, 1e-3) << c.text;
    // Unlike cos_g(100) and cot_o(90), which give exactly 0, this one keeps a tiny residue. Both
    // bounds are needed: not zero, yet below 1e-15.
    const double cotG100 = Eval("cot_g(100)");
    EXPECT_NE(cotG100, 0.0);
    EXPECT_LT(std::fabs(cotG100), 1e-15);
    // NaN equals nothing, so these cases cannot sit in the table above. The place of the NaN
    // matters for min and max: min(1, 0/0) gives 1, but min(0/0, 1) gives NaN, since a comparison
    // with NaN is false and the first argument then stays.
    for (const char* text :
         {"cbrt(-8)", "3@(-8)", "min(0/0, 1)", "max(0/0, 1)", "sqrt(-1)", "log(-1)", "acos(2)"})
        EXPECT_TRUE(std::isnan(Eval(text))) << text;
}

TEST(LeptonOperation, PowerConstantSquaresIntegerExponents)
{
    const Lepton::VariableMap none;
    // 1/13 has no exact double, which lets the two ways of computing the power -2 give different
    // last bits.
    const double x = 13.0;
    const Operation::PowerConstant square(2.0);
    EXPECT_EQ(square.evaluate(&x, none), x * x);
    // A negative exponent squares the reciprocal: (1/13)(1/13), which
    // differs in its last bit from pow(13, -2).
    const Operation::PowerConstant inverseSquare(-2.0);
    EXPECT_EQ(inverseSquare.evaluate(&x, none), (1.0 / x) * (1.0 / x));
    EXPECT_NE(inverseSquare.evaluate(&x, none), std::pow(x, -2.0));
    const Operation::PowerConstant half(0.5);
    // 0.5 is not an integer, so the result has to match the power function bit for bit.
    EXPECT_EQ(half.evaluate(&x, none), std::pow(x, 0.5));
    const double zero = 0.0;
    // No factor is multiplied in for exponent 0, so even base 0 gives 1.
    EXPECT_EQ(Operation::PowerConstant(0.0).evaluate(&zero, none), 1.0);
    // The most negative 32-bit exponent ends, and exponents beyond 32 bits
    // take the power function.
    const double one = 1.0;
    const double two = 2.0;
    // -2147483648 has no positive counterpart in 32 bits, so a loop that negates the exponent in
    // an int would overflow. Base 1 stays 1, and base 2 underflows to 0.
    EXPECT_EQ(Operation::PowerConstant(-2147483648.0).evaluate(&one, none), 1.0);
    EXPECT_EQ(Operation::PowerConstant(-2147483648.0).evaluate(&two, none), 0.0);
    EXPECT_EQ(Operation::PowerConstant(1e300).evaluate(&one, none), 1.0);
    // Converting a NaN to an integer is undefined in C++, so this exponent too must be kept off
    // the integer path.
    EXPECT_TRUE(std::isnan(Operation::PowerConstant(std::nan("")).evaluate(&two, none)));
}

TEST(LeptonOperation, NamesAndComparisonsOfOperationsWithData)
{
    // The name joins the constant and its operator, with the number cut to six significant digits:
    // 0.1234567 prints as 0.123457. Two operations with different constants can therefore share a
    // name, so names cannot stand in for comparison.
    EXPECT_EQ(Operation::AddConstant(2.5).getName(), "2.5+");
    EXPECT_EQ(Operation::MultiplyConstant(0.0000001).getName(), "1e-07*");
    EXPECT_EQ(Operation::PowerConstant(3).getName(), "^3");
    EXPECT_EQ(Operation::Constant(0.1234567).getName(), "0.123457");
    EXPECT_EQ(Operation::Constant(1e20).getName(), "1e+20");

    const double nan = std::nan("");
    EXPECT_TRUE(Operation::Constant(1) == Operation::Constant(1));
    EXPECT_TRUE(Operation::Constant(1) != Operation::Constant(2));
    // Constants compare by their double values, so a NaN constant differs even from itself. Code
    // that searches for an equal node must not count on finding it.
    EXPECT_TRUE(Operation::Constant(nan) != Operation::Constant(nan));
    // The same number in a different kind of operation is not equal; the kind is compared as well
    // as the data.
    EXPECT_TRUE(Operation::Constant(1) != Operation::AddConstant(1));
    EXPECT_TRUE(Operation::AddConstant(1) != Operation::MultiplyConstant(1));
    EXPECT_TRUE(Operation::PowerConstant(2) == Operation::PowerConstant(2));
    EXPECT_TRUE(Operation::Variable("x") == Operation::Variable("x"));
    EXPECT_TRUE(Operation::Variable("x") != Operation::Variable("y"));
    EXPECT_TRUE(Operation::Sin() == Operation::Sin());
    EXPECT_TRUE(Operation::Sin() != Operation::Sin_o());
}

// f(a, b) = a * b^2, with its partial derivatives.
class ProductFunction : public Lepton::UserFunction
{
  public:
    int getArgumentCount() const override { return 2; }
    double evaluate(const double* a) const override { return a[0] * a[1] * a[1]; }
    // order holds one count per argument: {1, 0} asks for the derivative by a[0], which is b^2,
    // and {0, 1} for the one by a[1], which is 2ab.
    double evaluateDerivative(const double* a, const int* order) const override
    {
        if (order[0] == 1 && order[1] == 0)
            return a[1] * a[1];
        if (order[0] == 0 && order[1] == 1)
            return 2 * a[0] * a[1];
        return 0.0;
    }
    // The function has no state, so a new object is a full copy, and it can outlive the one it was
    // cloned from.
    UserFunction* clone() const override { return new ProductFunction(); }
};

TEST(LeptonOperation, UserFunctionsEvaluateAndDifferentiate)
{
    const ProductFunction f;
    // The map holds a plain pointer to f, so f has to stay alive while the parser uses the map.
    const Lepton::UserFunctionMap functions = {{"f", &f}};
    const Lepton::ParsedExpression parsed = Parser().parse("f(x, 2*x) + 1", functions);
    const Lepton::VariableMap at = {{"x", 1.5}};
    // With x = 1.5 the arguments are 1.5 and 3, so f gives 1.5 * 9 = 13.5 and the sum is 14.5.
    EXPECT_EQ(parsed.evaluate(at), 1.5 * 3.0 * 3.0 + 1);
    // d/dx x*(2x)^2 = 12 x^2.
    EXPECT_DOUBLE_EQ(parsed.differentiate("x").evaluate(at), 12 * 1.5 * 1.5);

    const Operation::Custom base("f", f.clone());
    // Built from another Custom and an argument index, it raises that argument's derivative order
    // by one: {0, 0} becomes {1, 0}.
    const Operation::Custom byFirst(base, 0);
    EXPECT_TRUE(byFirst.isDerivative());
    EXPECT_EQ(byFirst.getDerivOrder(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(base != byFirst);
    // clone returns an owning raw pointer, so it is wrapped at once. The copy has to keep the
    // derivative order to compare equal.
    EXPECT_TRUE(byFirst == *std::unique_ptr<Operation>(byFirst.clone()));
    // Deriving byFirst by argument 1 gives the orders {1, 1}, while base gives {0, 1}; name and
    // function alone do not make two of them equal.
    EXPECT_TRUE(Operation::Custom(byFirst, 1) != Operation::Custom(base, 1));
}

TEST(LeptonOperation, NodesCheckTheArgumentCount)
{
    const Lepton::ExpressionNode x(new Operation::Variable("x"));
    // A plain try is used because the message is checked too; ADD_FAILURE covers the case where
    // nothing is thrown.
    try {
        const Lepton::ExpressionNode node(new Operation::Sin(), x, x);
        ADD_FAILURE() << "two children accepted";
    } catch (const Lepton::Exception& e) {
        EXPECT_STREQ(e.what(), "Parse error: wrong number of arguments to function: sin");
    }
    // The count must match exactly: one child is too few for a sum, and any child is too many for
    // a constant.
    EXPECT_THROW(Lepton::ExpressionNode(new Operation::Add(), x), Lepton::Exception);
    EXPECT_THROW(Lepton::ExpressionNode(new Operation::Constant(1), x), Lepton::Exception);
}

} // namespace
