#pragma once
// The operations of the expression trees. Every node holds one: it knows its
// name, identifier and operand count, computes its value from the values of
// its operands and builds the tree of its derivative. Operations that carry
// data (Constant, Variable, Custom and the three constant-operand forms) are
// classes of their own; the others share the template Basic, whose name,
// operand count, flags, value and derivative come from one table per
// identifier (operation.cpp).

#include "modules/calculator/lepton/expressionnode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lepton
{

// Values of the named variables, by name.
using VariableMap = std::map<std::string, double>;

// `value` as the C format "%.*g" writes it with `precision`, whatever the
// process locale ("inf", "nan" as the C library writes them).
std::string formatNumber(double value, int precision);

// A function that a client adds to the parser under a name of its own.
class UserFunction
{
  public:
    virtual ~UserFunction() = default;
    virtual int getArgumentCount() const = 0;
    virtual double evaluate(const double* arguments) const = 0;
    // `derivativeOrder` holds one count per argument.
    virtual double evaluateDerivative(const double* arguments, const int* derivativeOrder) const = 0;
    virtual UserFunction* clone() const = 0;
};

class Operation
{
  public:
    enum Id : int32_t {
        CONSTANT = 0,
        VARIABLE,
        CUSTOM,
        ADD,
        SUBTRACT,
        MULTIPLY,
        DIVIDE,
        POWER,
        PRIOR_POWER,
        ROOT,
        NEGATE,
        SQRT,
        EXP,
        LOG,
        SIN,
        COS,
        SEC,
        CSC,
        TAN,
        COT,
        ASIN,
        ACOS,
        ATAN,
        SINH,
        COSH,
        TANH,
        ERF,
        ERFC,
        STEP,
        DELTA,
        SQUARE,
        CUBE,
        RECIPROCAL,
        ADD_CONSTANT,
        MULTIPLY_CONSTANT,
        POWER_CONSTANT,
        MIN,
        MAX,
        ABS,
        SIN_R,
        COS_R,
        TAN_R,
        COT_R,
        ASIN_R,
        ACOS_R,
        ATAN_R,
        ACOT_R,
        SIN_O,
        COS_O,
        TAN_O,
        COT_O,
        ASIN_O,
        ACOS_O,
        ATAN_O,
        ACOT_O,
        SIN_G,
        COS_G,
        TAN_G,
        COT_G,
        ASIN_G,
        ACOS_G,
        ATAN_G,
        ACOT_G,
        LOG10,
        LN,
        CBRT,
        ID_COUNT
    };

    virtual ~Operation() = default;
    virtual std::string getName() const = 0;
    virtual Id getId() const = 0;
    virtual int getArgumentCount() const = 0;
    // A copy that the caller owns.
    virtual Operation* clone() const = 0;
    // `arguments` holds getArgumentCount() values, those of the children.
    virtual double evaluate(const double* arguments, const VariableMap& variables) const = 0;
    // The derivative tree from the children and their derivative trees.
    virtual ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                         const std::vector<ExpressionNode>& childDerivatives,
                                         const std::string& variableName) const = 0;
    virtual bool isInfix() const { return false; }
    virtual bool isSymmetric() const { return false; }
    virtual bool operator!=(const Operation& other) const { return other.getId() != getId(); }
    virtual bool operator==(const Operation& other) const { return !(*this != other); }

    class ValueOperation;
    class Constant;
    class Variable;
    class Custom;
    class AddConstant;
    class MultiplyConstant;
    class PowerConstant;
    template <Id ID> class Basic;

    using Add = Basic<ADD>;
    using Subtract = Basic<SUBTRACT>;
    using Multiply = Basic<MULTIPLY>;
    using Divide = Basic<DIVIDE>;
    using Power = Basic<POWER>;
    using PriorPower = Basic<PRIOR_POWER>;
    using Root = Basic<ROOT>;
    using Negate = Basic<NEGATE>;
    using Sqrt = Basic<SQRT>;
    using Exp = Basic<EXP>;
    using Log = Basic<LOG>;
    using Sin = Basic<SIN>;
    using Cos = Basic<COS>;
    using Sec = Basic<SEC>;
    using Csc = Basic<CSC>;
    using Tan = Basic<TAN>;
    using Cot = Basic<COT>;
    using Asin = Basic<ASIN>;
    using Acos = Basic<ACOS>;
    using Atan = Basic<ATAN>;
    using Sinh = Basic<SINH>;
    using Cosh = Basic<COSH>;
    using Tanh = Basic<TANH>;
    using Erf = Basic<ERF>;
    using Erfc = Basic<ERFC>;
    using Step = Basic<STEP>;
    using Delta = Basic<DELTA>;
    using Square = Basic<SQUARE>;
    using Cube = Basic<CUBE>;
    using Reciprocal = Basic<RECIPROCAL>;
    using Min = Basic<MIN>;
    using Max = Basic<MAX>;
    using Abs = Basic<ABS>;
    using Sin_r = Basic<SIN_R>;
    using Cos_r = Basic<COS_R>;
    using Tan_r = Basic<TAN_R>;
    using Cot_r = Basic<COT_R>;
    using ASin_r = Basic<ASIN_R>;
    using ACos_r = Basic<ACOS_R>;
    using ATan_r = Basic<ATAN_R>;
    using ACot_r = Basic<ACOT_R>;
    using Sin_o = Basic<SIN_O>;
    using Cos_o = Basic<COS_O>;
    using Tan_o = Basic<TAN_O>;
    using Cot_o = Basic<COT_O>;
    using ASin_o = Basic<ASIN_O>;
    using ACos_o = Basic<ACOS_O>;
    using ATan_o = Basic<ATAN_O>;
    using ACot_o = Basic<ACOT_O>;
    using Sin_g = Basic<SIN_G>;
    using Cos_g = Basic<COS_G>;
    using Tan_g = Basic<TAN_G>;
    using Cot_g = Basic<COT_G>;
    using ASin_g = Basic<ASIN_G>;
    using ACos_g = Basic<ACOS_G>;
    using ATan_g = Basic<ATAN_G>;
    using ACot_g = Basic<ACOT_G>;
    using Log10 = Basic<LOG10>;
    using Ln = Basic<LN>;
    using Cbrt = Basic<CBRT>;
};

// Owned operations in order; copying the list clones every operation.
class OperationList
{
  public:
    OperationList() = default;
    OperationList(const OperationList& other);
    OperationList& operator=(const OperationList& other);
    OperationList(OperationList&&) noexcept = default;
    OperationList& operator=(OperationList&&) noexcept = default;
    ~OperationList() = default;

    // Takes over `operation`.
    void add(Operation* operation) { items_.emplace_back(operation); }
    size_t size() const { return items_.size(); }
    const Operation& operator[](size_t index) const { return *items_[index]; }
    const Operation& at(size_t index) const { return *items_.at(index); }

  private:
    std::vector<std::unique_ptr<Operation>> items_;
};

// A new operation without data of the given identifier; null for the
// identifiers of the classes with data and for unknown ones.
Operation* createBasicOperation(Operation::Id id);

namespace detail
{
// The table behind Operation::Basic.
const char* basicName(Operation::Id id);
int basicArgumentCount(Operation::Id id);
bool basicIsInfix(Operation::Id id);
bool basicIsSymmetric(Operation::Id id);
double basicEvaluate(Operation::Id id, const double* arguments);
ExpressionNode basicDifferentiate(Operation::Id id, const std::vector<ExpressionNode>& children,
                                  const std::vector<ExpressionNode>& childDerivatives);
} // namespace detail

template <Operation::Id ID> class Operation::Basic : public Operation
{
  public:
    std::string getName() const override { return detail::basicName(ID); }
    Id getId() const override { return ID; }
    int getArgumentCount() const override { return detail::basicArgumentCount(ID); }
    Operation* clone() const override { return new Basic(); }
    double evaluate(const double* arguments, const VariableMap&) const override
    {
        return detail::basicEvaluate(ID, arguments);
    }
    ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                 const std::vector<ExpressionNode>& childDerivatives,
                                 const std::string&) const override
    {
        return detail::basicDifferentiate(ID, children, childDerivatives);
    }
    bool isInfix() const override { return detail::basicIsInfix(ID); }
    bool isSymmetric() const override { return detail::basicIsSymmetric(ID); }
};

// The base of the operations that carry one number (Constant and the
// constant-operand forms): two of them are equal when they are of the same
// kind with equal values, and a NaN value differs from everything.
class Operation::ValueOperation : public Operation
{
  public:
    explicit ValueOperation(double value) : value_(value) {}
    bool operator!=(const Operation& other) const override;
    double getValue() const { return value_; }

  protected:
    double value_;
};

class Operation::Constant : public ValueOperation
{
  public:
    explicit Constant(double value) : ValueOperation(value) {}
    std::string getName() const override;
    Id getId() const override { return CONSTANT; }
    int getArgumentCount() const override { return 0; }
    Operation* clone() const override { return new Constant(value_); }
    double evaluate(const double*, const VariableMap&) const override { return value_; }
    ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                 const std::vector<ExpressionNode>& childDerivatives,
                                 const std::string& variableName) const override;
};

class Operation::Variable : public Operation
{
  public:
    explicit Variable(std::string name) : name_(std::move(name)) {}
    std::string getName() const override { return name_; }
    Id getId() const override { return VARIABLE; }
    int getArgumentCount() const override { return 0; }
    Operation* clone() const override { return new Variable(name_); }
    // A name missing from `variables` throws Exception "No value specified
    // for variable " and the name.
    double evaluate(const double*, const VariableMap& variables) const override;
    ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                 const std::vector<ExpressionNode>& childDerivatives,
                                 const std::string& variableName) const override;
    bool operator!=(const Operation& other) const override;

  private:
    std::string name_;
};

class Operation::Custom : public Operation
{
  public:
    // Takes over `function`.
    Custom(std::string name, UserFunction* function);
    // The partial derivative of `base` by its argument `derivativeIndex`.
    Custom(const Custom& base, int derivativeIndex);
    Custom(const Custom& other);
    Custom& operator=(const Custom&) = delete;
    std::string getName() const override { return name_; }
    Id getId() const override { return CUSTOM; }
    int getArgumentCount() const override { return function_->getArgumentCount(); }
    Operation* clone() const override { return new Custom(*this); }
    double evaluate(const double* arguments, const VariableMap& variables) const override;
    ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                 const std::vector<ExpressionNode>& childDerivatives,
                                 const std::string& variableName) const override;
    bool operator!=(const Operation& other) const override;
    bool isDerivative() const { return isDerivative_; }
    const std::vector<int>& getDerivOrder() const { return derivativeOrder_; }

  private:
    std::string name_;
    std::unique_ptr<UserFunction> function_;
    bool isDerivative_ = false;
    std::vector<int> derivativeOrder_;
};

class Operation::AddConstant : public ValueOperation
{
  public:
    explicit AddConstant(double value) : ValueOperation(value) {}
    std::string getName() const override;
    Id getId() const override { return ADD_CONSTANT; }
    int getArgumentCount() const override { return 1; }
    Operation* clone() const override { return new AddConstant(value_); }
    double evaluate(const double* arguments, const VariableMap&) const override
    {
        return value_ + arguments[0];
    }
    ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                 const std::vector<ExpressionNode>& childDerivatives,
                                 const std::string& variableName) const override;
};

class Operation::MultiplyConstant : public ValueOperation
{
  public:
    explicit MultiplyConstant(double value) : ValueOperation(value) {}
    std::string getName() const override;
    Id getId() const override { return MULTIPLY_CONSTANT; }
    int getArgumentCount() const override { return 1; }
    Operation* clone() const override { return new MultiplyConstant(value_); }
    double evaluate(const double* arguments, const VariableMap&) const override
    {
        return value_ * arguments[0];
    }
    ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                 const std::vector<ExpressionNode>& childDerivatives,
                                 const std::string& variableName) const override;
};

class Operation::PowerConstant : public ValueOperation
{
  public:
    explicit PowerConstant(double value);
    std::string getName() const override;
    Id getId() const override { return POWER_CONSTANT; }
    int getArgumentCount() const override { return 1; }
    Operation* clone() const override { return new PowerConstant(value_); }
    // Integer exponents by repeated squaring, others by pow.
    double evaluate(const double* arguments, const VariableMap&) const override;
    ExpressionNode differentiate(const std::vector<ExpressionNode>& children,
                                 const std::vector<ExpressionNode>& childDerivatives,
                                 const std::string& variableName) const override;
    bool isInfix() const override { return true; }

  private:
    int32_t intValue_;
    bool isIntPower_;
};

} // namespace Lepton
