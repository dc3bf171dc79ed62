/*
 * Gives the expression operations their names, argument counts, values and derivatives. Operations
 * without data of their own are described by one row each in a table indexed by identifier, and
 * the detail functions look them up there; those holding a constant, a name or a user function
 * have methods of their own. The table's functions work on plain doubles and report domain errors
 * as NaN or infinity, while a missing variable or derivative throws. Differentiation builds new
 * trees out of copies of the operands and does not simplify them.
 */
#include "modules/calculator/lepton/operation.h"

#include "modules/calculator/lepton/exception.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

namespace Lepton
{

// The classic locale keeps the decimal point a dot whatever global locale is set. Precision counts
// significant digits, so 1234567 with precision 6 gives 1.23457e+06.
std::string formatNumber(double value, int precision)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    out << value;
    return out.str();
}

namespace
{

using Op = Operation;
using Children = std::vector<ExpressionNode>;

ExpressionNode unary(Operation* operation, const ExpressionNode& child)
{
    return ExpressionNode(operation, child);
}

ExpressionNode binary(Operation* operation, const ExpressionNode& first, const ExpressionNode& second)
{
    return ExpressionNode(operation, first, second);
}

ExpressionNode constant_node(double value)
{
    return ExpressionNode(new Op::Constant(value));
}

ExpressionNode times(const ExpressionNode& a, const ExpressionNode& b)
{
    return binary(new Op::Multiply(), a, b);
}

[[noreturn]] void notDifferentiable()
{
    throw Exception("differentiate not implemented");
}

// ------------------------------------------------------- angle variants

// Angle factors of radians, degrees and grads (the doubles nearest 1,
// pi/180 and pi/200), and their inverses for the arc functions.
constexpr double kAngleFactor[3] = {1.0, 0.017453292519943295, 0.015707963267948967};
constexpr double kArcFactor[3] = {1.0, 57.29577951308232, 63.66197723675813};
constexpr double kHalfPi = 1.5707963267948966;

// Results below 1e-12 in magnitude are taken as an exact zero, so that
// sin_o(180) and cos_g(100) give 0.
double snap(double r)
{
    // A NaN fails the comparison and passes through. The limit is absolute, so sin_r(1e-13) also
    // gives 0, and a tiny negative result becomes a positive zero.
    return std::fabs(r) < 1e-12 ? 0.0 : r;
}

// The eight functions in the three units, in identifier order from SIN_R:
// sin, cos, tan, cot, asin, acos, atan, acot for radians, then degrees,
// then grads.
double angleValue(Op::Id id, double x)
{
    // COS_O lies 9 past SIN_R, which gives unit 1 (degrees) and function 1 (cosine). Changing the
    // order of these 24 identifiers breaks the split.
    const int unit = (id - Op::SIN_R) / 8;
    const int function = (id - Op::SIN_R) % 8;
    const double k = kAngleFactor[unit];
    const double s = kArcFactor[unit];
    switch (function) {
    case 0:
        return snap(std::sin(x * k));
    case 1:
        return snap(std::cos(x * k));
    case 2:
        // Only results near zero are snapped: tan_o(180) gives 0, while tan_o(90) stays a large
        // finite number because the scaled argument is not exactly pi/2.
        return snap(std::tan(x * k));
    // In radians and degrees the reciprocal is snapped, so cot_o(90) gives 0. In grads snap turns
    // the tiny tangent at 200 into +0.0 whatever its sign, so the infinity is positive.
    case 3:
        // The grad cotangent snaps the tangent first, so cot_g(200) is
        // infinite while cot_o(180) is large but finite.
        return unit == 2 ? 1.0 / snap(std::tan(x * k)) : snap(1.0 / std::tan(x * k));
    case 4:
        return snap(std::asin(x)) * s;
    case 5:
        return snap(std::acos(x)) * s;
    case 6:
        return snap(std::atan(x)) * s;
    // acot is taken as a quarter turn minus atan, so it runs from 0 to a half turn and negative
    // arguments land above the quarter: acot_o(-1) is 90 + 45 = 135. In degrees and grads only the
    // atan part is snapped.
    default:
        if (unit == 0)
            return snap(kHalfPi - std::atan(x));
        return (unit == 1 ? 90.0 : 100.0) - snap(std::atan(x)) * s;
    }
}

// Binds the identifier at compile time, because a table cell holds a plain function pointer that
// receives only the arguments.
template <Op::Id ID> double angleEvaluate(const double* a)
{
    return angleValue(ID, a[0]);
}

// ------------------------------------------------------------ the table

using Evaluator = double (*)(const double*);

// What the operations of one identifier share. Evaluation does not check the array it gets, so the
// caller must supply as many doubles as the arguments field says.
struct BasicRow {
    Op::Id id;
    const char* name;
    int arguments;
    bool infix;
    // Lets ExpressionNode's comparison accept the operands in swapped order.
    bool symmetric;
    Evaluator evaluate;
};

// Stands in for rows whose value depends on data the table does not hold, so a call by identifier
// alone yields NaN instead of a wrong number.
double noValue(const double*)
{
    return std::numeric_limits<double>::quiet_NaN();
}

// One row per identifier, in identifier order; the rows of the classes with
// data only hold their place.
constexpr BasicRow kRows[] = {
    {Op::CONSTANT, "", 0, false, false, noValue},
    {Op::VARIABLE, "", 0, false, false, noValue},
    {Op::CUSTOM, "", 0, false, false, noValue},
    {Op::ADD, "+", 2, true, true, [](const double* a) { return a[0] + a[1]; }},
    {Op::SUBTRACT, "-", 2, true, false, [](const double* a) { return a[0] - a[1]; }},
    {Op::MULTIPLY, "*", 2, true, true, [](const double* a) { return a[0] * a[1]; }},
    {Op::DIVIDE, "/", 2, true, false, [](const double* a) { return a[0] / a[1]; }},
    {Op::POWER, "^", 2, true, false, [](const double* a) { return std::pow(a[0], a[1]); }},
    {Op::PRIOR_POWER, ">", 2, true, false, [](const double* a) { return std::pow(a[0], a[1]); }},
    {Op::ROOT, "@", 2, true, false, [](const double* a) { return std::pow(a[1], 1.0 / a[0]); }},
    {Op::NEGATE, "-", 1, false, false, [](const double* a) { return -a[0]; }},
    {Op::SQRT, "sqrt", 1, false, false, [](const double* a) { return std::sqrt(a[0]); }},
    {Op::EXP, "exp", 1, false, false, [](const double* a) { return std::exp(a[0]); }},
    {Op::LOG, "log", 1, false, false, [](const double* a) { return std::log(a[0]); }},
    {Op::SIN, "sin", 1, false, false, [](const double* a) { return std::sin(a[0]); }},
    {Op::COS, "cos", 1, false, false, [](const double* a) { return std::cos(a[0]); }},
    {Op::SEC, "sec", 1, false, false, [](const double* a) { return 1.0 / std::cos(a[0]); }},
    {Op::CSC, "csc", 1, false, false, [](const double* a) { return 1.0 / std::sin(a[0]); }},
    {Op::TAN, "tan", 1, false, false, [](const double* a) { return std::tan(a[0]); }},
    {Op::COT, "cot", 1, false, false, [](const double* a) { return 1.0 / std::tan(a[0]); }},
    {Op::ASIN, "asin", 1, false, false, [](const double* a) { return std::asin(a[0]); }},
    {Op::ACOS, "acos", 1, false, false, [](const double* a) { return std::acos(a[0]); }},
    {Op::ATAN, "atan", 1, false, false, [](const double* a) { return std::atan(a[0]); }},
    {Op::SINH, "sinh", 1, false, false, [](const double* a) { return std::sinh(a[0]); }},
    {Op::COSH, "cosh", 1, false, false, [](const double* a) { return std::cosh(a[0]); }},
    {Op::TANH, "tanh", 1, false, false, [](const double* a) { return std::tanh(a[0]); }},
    {Op::ERF, "erf", 1, false, false, [](const double* a) { return std::erf(a[0]); }},
    {Op::ERFC, "erfc", 1, false, false, [](const double* a) { return std::erfc(a[0]); }},
    {Op::STEP, "step", 1, false, false, [](const double* a) { return a[0] >= 0.0 ? 1.0 : 0.0; }},
    {Op::DELTA, "delta", 1, false, false, [](const double* a) { return a[0] == 0.0 ? 1.0 : 0.0; }},
    {Op::SQUARE, "square", 1, false, false, [](const double* a) { return a[0] * a[0]; }},
    {Op::CUBE, "cube", 1, false, false, [](const double* a) { return (a[0] * a[0]) * a[0]; }},
    {Op::RECIPROCAL, "recip", 1, false, false, [](const double* a) { return 1.0 / a[0]; }},
    {Op::ADD_CONSTANT, "", 1, false, false, noValue},
    {Op::MULTIPLY_CONSTANT, "", 1, false, false, noValue},
    {Op::POWER_CONSTANT, "", 1, true, false, noValue},
    // A NaN in either operand gives the first one.
    {Op::MIN, "min", 2, false, false, [](const double* a) { return a[0] > a[1] ? a[1] : a[0]; }},
    {Op::MAX, "max", 2, false, false, [](const double* a) { return a[1] > a[0] ? a[1] : a[0]; }},
    {Op::ABS, "abs", 1, false, false, [](const double* a) { return std::fabs(a[0]); }},
    {Op::SIN_R, "sin_r", 1, false, false, angleEvaluate<Op::SIN_R>},
    {Op::COS_R, "cos_r", 1, false, false, angleEvaluate<Op::COS_R>},
    {Op::TAN_R, "tan_r", 1, false, false, angleEvaluate<Op::TAN_R>},
    {Op::COT_R, "cot_r", 1, false, false, angleEvaluate<Op::COT_R>},
    {Op::ASIN_R, "asin_r", 1, false, false, angleEvaluate<Op::ASIN_R>},
    {Op::ACOS_R, "acos_r", 1, false, false, angleEvaluate<Op::ACOS_R>},
    {Op::ATAN_R, "atan_r", 1, false, false, angleEvaluate<Op::ATAN_R>},
    {Op::ACOT_R, "acot_r", 1, false, false, angleEvaluate<Op::ACOT_R>},
    {Op::SIN_O, "sin_o", 1, false, false, angleEvaluate<Op::SIN_O>},
    {Op::COS_O, "cos_o", 1, false, false, angleEvaluate<Op::COS_O>},
    {Op::TAN_O, "tan_o", 1, false, false, angleEvaluate<Op::TAN_O>},
    {Op::COT_O, "cot_o", 1, false, false, angleEvaluate<Op::COT_O>},
    {Op::ASIN_O, "asin_o", 1, false, false, angleEvaluate<Op::ASIN_O>},
    {Op::ACOS_O, "acos_o", 1, false, false, angleEvaluate<Op::ACOS_O>},
    {Op::ATAN_O, "atan_o", 1, false, false, angleEvaluate<Op::ATAN_O>},
    {Op::ACOT_O, "acot_o", 1, false, false, angleEvaluate<Op::ACOT_O>},
    {Op::SIN_G, "sin_g", 1, false, false, angleEvaluate<Op::SIN_G>},
    {Op::COS_G, "cos_g", 1, false, false, angleEvaluate<Op::COS_G>},
    {Op::TAN_G, "tan_g", 1, false, false, angleEvaluate<Op::TAN_G>},
    {Op::COT_G, "cot_g", 1, false, false, angleEvaluate<Op::COT_G>},
    {Op::ASIN_G, "asin_g", 1, false, false, angleEvaluate<Op::ASIN_G>},
    {Op::ACOS_G, "acos_g", 1, false, false, angleEvaluate<Op::ACOS_G>},
    {Op::ATAN_G, "atan_g", 1, false, false, angleEvaluate<Op::ATAN_G>},
    {Op::ACOT_G, "acot_g", 1, false, false, angleEvaluate<Op::ACOT_G>},
    {Op::LOG10, "log10", 1, false, false, [](const double* a) { return std::log10(a[0]); }},
    {Op::LN, "ln", 1, false, false, [](const double* a) { return std::log(a[0]); }},
    // The double nearest 1/3: a negative operand gives NaN.
    {Op::CBRT, "cbrt", 1, false, false, [](const double* a) { return std::pow(a[0], 0.3333333333333333); }},
};

// Counts along the rows at compile time, since row_of indexes by identifier and a swapped row
// would give one operation the name and value of another. The final comparison also catches a
// missing last row, which the loop alone would let pass.
constexpr bool rowsInIdOrder()
{
    int i = 0;
    for (const BasicRow& row : kRows)
        if (row.id != i++)
            return false;
    return i == Op::ID_COUNT;
}
static_assert(rowsInIdOrder(), "one row per operation identifier, in identifier order");

const BasicRow& row_of(Op::Id id)
{
    return kRows[id];
}

// These classes need a constructor argument and cannot be made from an identifier alone. They are
// the ones with noValue rows, so a new one belongs in both places.
bool hasData(Op::Id id)
{
    return id == Op::CONSTANT || id == Op::VARIABLE || id == Op::CUSTOM || id == Op::ADD_CONSTANT ||
           id == Op::MULTIPLY_CONSTANT || id == Op::POWER_CONSTANT;
}

template <Op::Id ID> Operation* makeBasic()
{
    return new Op::Basic<ID>();
}

// Expands 0 to ID_COUNT - 1 into one factory each, so the array index is the identifier.
template <int... I> constexpr auto makeFactories(std::integer_sequence<int, I...>)
{
    return std::array<Operation* (*)(), sizeof...(I)>{makeBasic<static_cast<Op::Id>(I)>...};
}

} // namespace

OperationList::OperationList(const OperationList& other)
{
    items_.reserve(other.items_.size());
    for (const auto& operation : other.items_)
        items_.emplace_back(operation->clone());
}

OperationList& OperationList::operator=(const OperationList& other)
{
    if (this != &other) {
        // Cloning happens in the copy; if it throws, this list keeps its old contents.
        OperationList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The caller owns the result. An identifier that is out of range or needs data gives nullptr, and
// the tests run before the array is indexed.
Operation* createBasicOperation(Operation::Id id)
{
    static const auto factories = makeFactories(std::make_integer_sequence<int, Op::ID_COUNT>());
    if (id < 0 || id >= Op::ID_COUNT || hasData(id))
        return nullptr;
    return factories[id]();
}

namespace detail
{

const char* basicName(Operation::Id id)
{
    return row_of(id).name;
}

int basicArgumentCount(Operation::Id id)
{
    return row_of(id).arguments;
}

bool basicIsInfix(Operation::Id id)
{
    return row_of(id).infix;
}

// Min and Max are entered as not symmetric, so min(x, y) and min(y, x) compare as different trees.
bool basicIsSymmetric(Operation::Id id)
{
    return row_of(id).symmetric;
}

// Root takes its degree first: arguments {3, 8} give pow(8, 1/3), about 2. Division by zero and
// operands outside a function's domain come back as infinity or NaN rather than as an exception.
double basicEvaluate(Operation::Id id, const double* arguments)
{
    return row_of(id).evaluate(arguments);
}

// Applies the chain rule with the identifier choosing the case. c and d run in parallel and need
// an entry for each operand. The result is not simplified: sin(x) by x gives cos(x) times a
// constant 1.
ExpressionNode basicDifferentiate(Operation::Id id, const Children& c, const Children& d)
{
    // c: the children x, y; d: their derivatives x', y'.
    switch (id) {
    case Op::ADD:
        return binary(new Op::Add(), d[0], d[1]);
    case Op::SUBTRACT:
        return binary(new Op::Subtract(), d[0], d[1]);
    case Op::MULTIPLY:
        return binary(new Op::Add(), times(c[0], d[1]), times(c[1], d[0]));
    case Op::DIVIDE:
        return binary(new Op::Divide(), binary(new Op::Subtract(), times(c[1], d[0]), times(c[0], d[1])),
                      unary(new Op::Square(), c[1]));
    // Both base and exponent may vary: y*x^(y-1)*x' + log(x)*x^y*y'. With x = 2, y = 3, x' = 1 and
    // y' = 0 this is 3*4 + 0 = 12.
    case Op::POWER: {
        const ExpressionNode power = binary(new Op::Power(), c[0], c[1]);
        const ExpressionNode lower = binary(new Op::Power(), c[0], unary(new Op::AddConstant(-1.0), c[1]));
        return binary(new Op::Add(), times(times(c[1], lower), d[0]),
                      times(times(unary(new Op::Log(), c[0]), power), d[1]));
    }
    case Op::NEGATE:
        return unary(new Op::Negate(), d[0]);
    case Op::SQRT:
        return times(
            unary(new Op::MultiplyConstant(0.5), unary(new Op::Reciprocal(), unary(new Op::Sqrt(), c[0]))),
            d[0]);
    case Op::EXP:
        return times(unary(new Op::Exp(), c[0]), d[0]);
    case Op::LOG:
        return times(unary(new Op::Reciprocal(), c[0]), d[0]);
    case Op::SIN:
        return times(unary(new Op::Cos(), c[0]), d[0]);
    case Op::COS:
        return times(unary(new Op::Negate(), unary(new Op::Sin(), c[0])), d[0]);
    case Op::SEC:
        return times(times(unary(new Op::Sec(), c[0]), unary(new Op::Tan(), c[0])), d[0]);
    case Op::CSC:
        return times(unary(new Op::Negate(), times(unary(new Op::Csc(), c[0]), unary(new Op::Cot(), c[0]))),
                     d[0]);
    case Op::TAN:
        return times(unary(new Op::Square(), unary(new Op::Sec(), c[0])), d[0]);
    case Op::COT:
        return times(unary(new Op::Negate(), unary(new Op::Square(), unary(new Op::Csc(), c[0]))), d[0]);
    // 1/sqrt(1 - x^2) serves both, as the two derivatives differ only in sign; at x = 0.6 it is
    // 1/0.8 = 1.25.
    case Op::ASIN:
    case Op::ACOS: {
        const ExpressionNode root =
            unary(new Op::Reciprocal(), unary(new Op::Sqrt(), binary(new Op::Subtract(), constant_node(1.0),
                                                                     unary(new Op::Square(), c[0]))));
        return times(id == Op::ASIN ? root : unary(new Op::Negate(), root), d[0]);
    }
    case Op::ATAN:
        return times(
            unary(new Op::Reciprocal(), unary(new Op::AddConstant(1.0), unary(new Op::Square(), c[0]))),
            d[0]);
    case Op::SINH:
        return times(unary(new Op::Cosh(), c[0]), d[0]);
    case Op::COSH:
        return times(unary(new Op::Sinh(), c[0]), d[0]);
    case Op::TANH:
        return times(binary(new Op::Subtract(), constant_node(1.0),
                            unary(new Op::Square(), unary(new Op::Tanh(), c[0]))),
                     d[0]);
    case Op::ERF:
    case Op::ERFC: {
        // The derivatives of erf and erfc differ only in sign because erfc is 1 - erf. The factor,
        // about 1.128 in magnitude, is computed once here and stored as a constant node.
        const double factor = (id == Op::ERF ? 2.0 : -2.0) / std::sqrt(M_PI);
        return times(times(constant_node(factor),
                           unary(new Op::Exp(), unary(new Op::Negate(), unary(new Op::Square(), c[0])))),
                     d[0]);
    }
    // The jump at 0 is ignored, and the operand's derivative is dropped. Min, Max and Abs build
    // their derivatives on Step, so differentiating them a second time gets a zero from here.
    case Op::STEP:
    case Op::DELTA:
        return constant_node(0.0);
    case Op::SQUARE:
        return times(unary(new Op::MultiplyConstant(2.0), c[0]), d[0]);
    case Op::CUBE:
        return times(unary(new Op::MultiplyConstant(3.0), unary(new Op::Square(), c[0])), d[0]);
    case Op::RECIPROCAL:
        return times(unary(new Op::Negate(), unary(new Op::Reciprocal(), unary(new Op::Square(), c[0]))),
                     d[0]);
    // s is 1 or 0 and s - 1 is 0 or -1, so subtracting the second product adds the other
    // derivative. For x = 2 and y = 5, s is 0: Min gives 0 - x'*(-1) = x' and Max gives y'. When x
    // equals y, Min takes y' and Max takes x'.
    case Op::MIN:
    case Op::MAX: {
        // s = step(x - y) picks the first operand's derivative where x >= y.
        const ExpressionNode s = unary(new Op::Step(), binary(new Op::Subtract(), c[0], c[1]));
        const ExpressionNode sMinusOne = unary(new Op::AddConstant(-1.0), s);
        if (id == Op::MIN)
            return binary(new Op::Subtract(), times(d[1], s), times(d[0], sMinusOne));
        return binary(new Op::Subtract(), times(d[0], s), times(d[1], sMinusOne));
    }
    // 2*step(x) - 1 is the sign of x: -1 at x = -3 and 1 at x = 4. At x = 0 it is 1, because Step
    // gives 1 there.
    case Op::ABS:
        return times(unary(new Op::AddConstant(-1.0),
                           unary(new Op::MultiplyConstant(2.0), unary(new Op::Step(), c[0]))),
                     d[0]);
    default:
        // PriorPower, Root, the angle variants, Log10, Ln and Cbrt.
        notDifferentiable();
    }
}

} // namespace detail

// ------------------------------------------------------ ValueOperation

bool Operation::ValueOperation::operator!=(const Operation& other) const
{
    // Each identifier belongs to one class, and these all hold a value.
    if (other.getId() != getId())
        return true;
    // The matching identifier makes the cast valid. A NaN value makes an operation unequal even to
    // its own clone.
    return !(static_cast<const ValueOperation&>(other).value_ == value_);
}

// ------------------------------------------------------------ Constant

std::string Operation::Constant::getName() const
{
    // Six significant digits are for display; comparison uses value_, so two constants can share a
    // name and still differ.
    return formatNumber(value_, 6);
}

ExpressionNode Operation::Constant::differentiate(const Children&, const Children&, const std::string&) const
{
    return constant_node(0.0);
}

// ------------------------------------------------------------ Variable

double Operation::Variable::evaluate(const double*, const VariableMap& variables) const
{
    const auto found = variables.find(name_);
    if (found == variables.end())
        throw Exception("No value specified for variable " + name_);
    return found->second;
}

ExpressionNode Operation::Variable::differentiate(const Children&, const Children&,
                                                  const std::string& variableName) const
{
    // Other variables count as constants, so y by x gives 0.
    return constant_node(variableName == name_ ? 1.0 : 0.0);
}

bool Operation::Variable::operator!=(const Operation& other) const
{
    const auto* variable = dynamic_cast<const Variable*>(&other);
    return variable == nullptr || variable->name_ != name_;
}

// -------------------------------------------------------------- Custom

Operation::Custom::Custom(std::string name, UserFunction* function)
    : name_(std::move(name)), function_(function),
      derivativeOrder_(static_cast<size_t>(std::max(0, function_->getArgumentCount())), 0)
{
}

Operation::Custom::Custom(const Custom& base, int derivativeIndex)
    : name_(base.name_), function_(base.function_->clone()), isDerivative_(true),
      derivativeOrder_(base.derivativeOrder_)
{
    // One counter per argument: from {0, 0}, differentiating by the second argument gives {0, 1},
    // and then by the first {1, 1}. at() throws std::out_of_range for an index the function does
    // not have.
    ++derivativeOrder_.at(static_cast<size_t>(derivativeIndex));
}

Operation::Custom::Custom(const Custom& other)
    : Operation(), name_(other.name_), function_(other.function_->clone()),
      isDerivative_(other.isDerivative_), derivativeOrder_(other.derivativeOrder_)
{
}

double Operation::Custom::evaluate(const double* arguments, const VariableMap&) const
{
    if (isDerivative_)
        return function_->evaluateDerivative(arguments, derivativeOrder_.data());
    return function_->evaluate(arguments);
}

ExpressionNode Operation::Custom::differentiate(const Children& children, const Children& childDerivatives,
                                                const std::string&) const
{
    // Without operands the loop would leave sum as a node with no operation, so zero is returned
    // explicitly.
    if (children.empty())
        return constant_node(0.0);
    ExpressionNode sum;
    for (size_t i = 0; i < children.size(); ++i) {
        // Chain rule over all arguments: f(u, v) gives f{1,0}(u, v)*u' + f{0,1}(u, v)*v'. Every
        // term holds its own copy of the operands, so the tree grows with the square of their
        // number.
        ExpressionNode term =
            times(ExpressionNode(new Custom(*this, static_cast<int>(i)), children), childDerivatives[i]);
        sum = i == 0 ? std::move(term) : binary(new Op::Add(), sum, term);
    }
    return sum;
}

bool Operation::Custom::operator!=(const Operation& other) const
{
    const auto* custom = dynamic_cast<const Custom*>(&other);
    // The function objects are not compared: two functions of the same name and derivative orders
    // count as equal.
    return custom == nullptr || custom->name_ != name_ || custom->isDerivative_ != isDerivative_ ||
           custom->derivativeOrder_ != derivativeOrder_;
}

// --------------------------------------------------------- AddConstant

std::string Operation::AddConstant::getName() const
{
    // The sign follows the number because the operand is printed after the name: 2+(x).
    return formatNumber(value_, 6) + "+";
}

ExpressionNode Operation::AddConstant::differentiate(const Children&, const Children& childDerivatives,
                                                     const std::string&) const
{
    return childDerivatives[0];
}

// ---------------------------------------------------- MultiplyConstant

std::string Operation::MultiplyConstant::getName() const
{
    return formatNumber(value_, 6) + "*";
}

ExpressionNode Operation::MultiplyConstant::differentiate(const Children&, const Children& childDerivatives,
                                                          const std::string&) const
{
    return unary(new MultiplyConstant(value_), childDerivatives[0]);
}

// ------------------------------------------------------- PowerConstant

Operation::PowerConstant::PowerConstant(double value)
    : ValueOperation(value), intValue_(0), isIntPower_(false)
{
    // Values outside the 32-bit range (and NaN) have no integer form; the
    // range test keeps the conversion defined.
    if (value > -2147483649.0 && value < 2147483648.0) {
        // The conversion cuts off the fraction and the comparison then rejects it: 2.5 becomes 2
        // and differs. intValue_ keeps the 2, so it has a meaning only with isIntPower_ set.
        intValue_ = static_cast<int32_t>(value);
        isIntPower_ = static_cast<double>(intValue_) == value;
    }
}

std::string Operation::PowerConstant::getName() const
{
    return "^" + formatNumber(value_, 6);
}

double Operation::PowerConstant::evaluate(const double* arguments, const VariableMap&) const
{
    if (!isIntPower_)
        return std::pow(arguments[0], value_);
    // Repeated squaring, one step per bit of the exponent. For 3^5 the bits are 101: result
    // becomes 3, base goes to 9 and 81, and the last bit gives 3*81 = 243. Exponent 0 skips the
    // loop and gives 1 for every operand, also 0 and NaN.
    double result = 1.0;
    // A negative exponent works on the reciprocal: 2^-3 becomes 0.5^3 = 0.125, and an operand of
    // +0 gives infinity.
    double base = intValue_ < 0 ? 1.0 / arguments[0] : arguments[0];
    // The magnitude as unsigned, so that -2147483648 has one as well.
    uint32_t bits = intValue_ < 0 ? 0u - static_cast<uint32_t>(intValue_) : static_cast<uint32_t>(intValue_);
    for (; bits != 0; bits >>= 1) {
        if (bits & 1u)
            result *= base;
        // The squaring after the top bit is not used, so an overflow there does not reach the
        // result.
        base *= base;
    }
    return result;
}

ExpressionNode Operation::PowerConstant::differentiate(const Children& children,
                                                       const Children& childDerivatives,
                                                       const std::string&) const
{
    // The lowered exponent goes through the constructor, which tests again for an integer. With a
    // value of 1 the power is 0 and evaluates to 1, leaving just x'.
    return times(unary(new MultiplyConstant(value_), unary(new PowerConstant(value_ - 1.0), children[0])),
                 childDerivatives[0]);
}

} // namespace Lepton
