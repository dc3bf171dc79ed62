/*
 * Works on expression trees by recursion: it evaluates them, folds constants, rewrites them by
 * algebraic rules, differentiates them and renames or substitutes their variables. Input trees are
 * read through const references, and each transformation returns a new tree. Optimization folds
 * constant subtrees once, then repeats a bottom-up rewriting pass until a pass leaves the tree
 * unchanged. The rewriting rules share one convention: a node without operation means that no rule
 * applied. The ParsedExpression members check that a tree is present before handing its root to
 * these functions.
 */
#include "modules/calculator/lepton/parsedexpression.h"

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/stackprogram.h"
#include "modules/calculator/lepton/workspaceprogram.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace Lepton
{

namespace
{

using Op = Operation;
using Node = ExpressionNode;

// Returns the same reference it is given, so the check can wrap a root inside a call without
// copying the tree. A root without operation throws instead of being dereferenced further down.
const Node& initialized(const Node& root)
{
    if (root.getOperationPtr() == nullptr)
        throw Exception("Illegal call to an initialized ParsedExpression");
    return root;
}

// The null test comes first because applyRules passes an empty node in place of a missing operand,
// and such a node has no operation to ask for an identifier.
bool is(const Node& node, Op::Id id)
{
    return node.getOperationPtr() != nullptr && node.getOperation().getId() == id;
}

// The value of a Constant node; NaN for every other node, so that a test
// such as value == 0 holds only for a constant.
double constantValue(const Node& node)
{
    if (!is(node, Op::CONSTANT))
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<const Op::Constant&>(node.getOperation()).getValue();
}

// The cast is unchecked: call it only after is(node, Op::MULTIPLY_CONSTANT) has held.
double factor(const Node& multiplyConstant)
{
    return static_cast<const Op::MultiplyConstant&>(multiplyConstant.getOperation()).getValue();
}

// The node must have at least one child. The reference points into the parent, so it lasts no
// longer than the parent does.
const Node& child(const Node& node)
{
    return node.getChildren()[0];
}

Node constant(double value)
{
    return Node(new Op::Constant(value));
}

Node unary(Operation* operation, const Node& a)
{
    return Node(operation, a);
}

Node binary(Operation* operation, const Node& a, const Node& b)
{
    return Node(operation, a, b);
}

// The value of a constant-operand operation, for the identity test.
double dataValue(const Operation& operation)
{
    const auto* withValue = dynamic_cast<const Op::ValueOperation*>(&operation);
    // Operations without a number yield 0.0, which is not NaN, so two differing Custom or Variable
    // operations never pass the NaN exception in identical().
    return withValue ? withValue->getValue() : 0.0;
}

// The same tree node for node, where a NaN constant equals a NaN constant
// of the same kind. Tree comparison calls them different, which would keep
// the simplification loop from ever ending on a tree holding one.
bool identical(const Node& a, const Node& b)
{
    const Operation& x = a.getOperation();
    const Operation& y = b.getOperation();
    if (x != y) {
        if (x.getId() != y.getId() || !std::isnan(dataValue(x)) || !std::isnan(dataValue(y)))
            return false;
    }
    if (a.getChildren().size() != b.getChildren().size())
        return false;
    for (size_t i = 0; i < a.getChildren().size(); ++i)
        if (!identical(a.getChildren()[i], b.getChildren()[i]))
            return false;
    return true;
}

// The operation is cloned because the source node is const and keeps its own; the children are
// moved in, so the caller's vector must not be used afterwards.
Node rebuilt(const Node& node, std::vector<Node>&& children)
{
    return Node(node.getOperation().clone(), std::move(children));
}

// ca and cb are the operand values as constantValue gives them, NaN for a non-constant.
// Comparisons with NaN are false, so a test like ca == 0.0 needs no separate check of the node
// kind.
Node simplifyAdd(const Node& a, const Node& b, double ca, double cb)
{
    if (ca == 0.0)
        return b;
    if (cb == 0.0)
        return a;
    // Tests the node kind and not the value, since a constant that is itself NaN can't be told
    // from a non-constant by ca. For example 3 + x becomes AddConstant(3) over x.
    if (is(a, Op::CONSTANT))
        return unary(new Op::AddConstant(ca), b);
    if (is(b, Op::CONSTANT))
        return unary(new Op::AddConstant(cb), a);
    if (is(b, Op::NEGATE))
        return binary(new Op::Subtract(), a, child(b));
    if (is(a, Op::NEGATE))
        return binary(new Op::Subtract(), b, child(a));
    return Node();
}

// A constant subtrahend turns into an addition: x - 5 becomes AddConstant(-5) over x. A nonzero
// constant on the left, as in 5 - x, matches no constant rule and stays a subtraction unless x is
// a negation.
Node simplifySubtract(const Node& a, const Node& b, double ca, double cb)
{
    if (a == b)
        return constant(0.0);
    if (ca == 0.0)
        return unary(new Op::Negate(), b);
    if (cb == 0.0)
        return a;
    if (is(b, Op::CONSTANT))
        return unary(new Op::AddConstant(-cb), a);
    if (is(b, Op::NEGATE))
        return binary(new Op::Add(), a, child(b));
    return Node();
}

// The order of the tests decides the form. Constants come before the reciprocal rules, so 2 *
// (1/x) becomes MultiplyConstant(2) over the reciprocal and not a division.
Node simplifyMultiply(const Node& a, const Node& b, double ca, double cb)
{
    if (ca == 0.0 || cb == 0.0)
        return constant(0.0);
    if (ca == 1.0)
        return b;
    if (cb == 1.0)
        return a;
    if (is(a, Op::CONSTANT)) {
        // Merges nested factors into one node: 2 * (3 * x) becomes MultiplyConstant(6) over x.
        if (is(b, Op::MULTIPLY_CONSTANT))
            return unary(new Op::MultiplyConstant(factor(b) * ca), child(b));
        return unary(new Op::MultiplyConstant(ca), b);
    }
    if (is(b, Op::CONSTANT)) {
        if (is(a, Op::MULTIPLY_CONSTANT))
            return unary(new Op::MultiplyConstant(factor(a) * cb), child(a));
        return unary(new Op::MultiplyConstant(cb), a);
    }
    if (is(a, Op::NEGATE) && is(b, Op::NEGATE))
        return binary(new Op::Multiply(), child(a), child(b));
    // The sign is absorbed by the factor, so no Negate node is left: (-x) * (3 * y) becomes x *
    // (-3 * y).
    if (is(a, Op::NEGATE) && is(b, Op::MULTIPLY_CONSTANT))
        return binary(new Op::Multiply(), child(a), unary(new Op::MultiplyConstant(-factor(b)), child(b)));
    if (is(a, Op::MULTIPLY_CONSTANT) && is(b, Op::NEGATE))
        return binary(new Op::Multiply(), unary(new Op::MultiplyConstant(-factor(a)), child(a)), child(b));
    // Moves the sign outside the product, where the rules of the parent node can cancel or absorb
    // it. The cases with two negations or a constant factor must be tested before this one, or
    // they would never be reached.
    if (is(a, Op::NEGATE))
        return unary(new Op::Negate(), binary(new Op::Multiply(), child(a), b));
    if (is(b, Op::NEGATE))
        return unary(new Op::Negate(), binary(new Op::Multiply(), a, child(b)));
    if (is(b, Op::RECIPROCAL))
        return binary(new Op::Divide(), a, child(b));
    if (is(a, Op::RECIPROCAL))
        return binary(new Op::Divide(), b, child(a));
    if (a == b)
        return unary(new Op::Square(), a);
    // Operands are simplified first, so (x * x) * x arrives here as Square(x) * x and becomes
    // Cube(x) in the same pass.
    if (is(a, Op::SQUARE) && child(a) == b)
        return unary(new Op::Cube(), b);
    if (is(b, Op::SQUARE) && child(b) == a)
        return unary(new Op::Cube(), a);
    return Node();
}

// Division by a constant becomes multiplication: x / 4 gives MultiplyConstant(0.25) over x, and (6
// * x) / 2 gives MultiplyConstant(3) over x.
Node simplifyDivide(const Node& a, const Node& b, double ca, double cb)
{
    if (a == b)
        return constant(1.0);
    if (ca == 0.0)
        return constant(0.0);
    if (ca == 1.0)
        return unary(new Op::Reciprocal(), b);
    if (cb == 1.0)
        return a;
    if (is(b, Op::CONSTANT)) {
        if (is(a, Op::MULTIPLY_CONSTANT))
            return unary(new Op::MultiplyConstant(factor(a) / cb), child(a));
        return unary(new Op::MultiplyConstant(1.0 / cb), a);
    }
    if (is(a, Op::NEGATE) && is(b, Op::NEGATE))
        return binary(new Op::Divide(), child(a), child(b));
    if (is(a, Op::MULTIPLY_CONSTANT) && is(b, Op::NEGATE))
        return binary(new Op::Divide(), unary(new Op::MultiplyConstant(-factor(a)), child(a)), child(b));
    if (is(a, Op::NEGATE))
        return unary(new Op::Negate(), binary(new Op::Divide(), child(a), b));
    if (is(b, Op::NEGATE))
        return unary(new Op::Negate(), binary(new Op::Divide(), a, child(b)));
    if (is(b, Op::RECIPROCAL))
        return binary(new Op::Multiply(), a, child(b));
    return Node();
}

// Power and PriorPower: the base is tested before the exponent.
Node simplifyPower(const Node& a, const Node& b, double ca, double cb)
{
    if (ca == 0.0)
        return constant(0.0);
    if (ca == 1.0)
        return constant(1.0);
    if (cb == 0.0)
        return constant(1.0);
    if (cb == 1.0)
        return a;
    if (cb == -1.0)
        return unary(new Op::Reciprocal(), a);
    if (cb == 2.0)
        return unary(new Op::Square(), a);
    if (cb == 3.0)
        return unary(new Op::Cube(), a);
    if (cb == 0.5)
        return unary(new Op::Sqrt(), a);
    // Reached by constant exponents without a form of their own above, such as 4 or -2. A variable
    // exponent has cb NaN, fails each test and leaves the power as it is.
    if (is(b, Op::CONSTANT))
        return unary(new Op::PowerConstant(cb), a);
    return Node();
}

// The sign goes into the operand where it can: -(3 * x) becomes -3 * x, and a double negation
// returns the inner operand.
Node simplifyNegate(const Node& a, double ca)
{
    if (is(a, Op::MULTIPLY_CONSTANT))
        return unary(new Op::MultiplyConstant(-factor(a)), child(a));
    if (is(a, Op::CONSTANT))
        return constant(-ca);
    if (is(a, Op::NEGATE))
        return child(a);
    return Node();
}

// k is the number held by the operation itself and a its single operand, so 2 * (-x) becomes
// MultiplyConstant(-2) over x.
Node simplifyMultiplyConstant(double k, const Node& a, double ca)
{
    if (is(a, Op::MULTIPLY_CONSTANT))
        return unary(new Op::MultiplyConstant(factor(a) * k), child(a));
    if (is(a, Op::CONSTANT))
        return constant(ca * k);
    if (is(a, Op::NEGATE))
        return unary(new Op::MultiplyConstant(-k), child(a));
    return Node();
}

// The first rule of the node's operation that applies; a node without
// operation when none does.
Node applyRules(const Op& operation, const std::vector<Node>& children)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Stands in for absent operands. Being a const Node like the vector's elements, it lets a and
    // b bind as references without copying a subtree.
    const Node none;
    const Node& a = children.empty() ? none : children[0];
    const Node& b = children.size() < 2 ? none : children[1];
    const double ca = children.empty() ? nan : constantValue(a);
    const double cb = children.size() < 2 ? nan : constantValue(b);
    switch (operation.getId()) {
    case Op::ADD:
        return simplifyAdd(a, b, ca, cb);
    case Op::SUBTRACT:
        return simplifySubtract(a, b, ca, cb);
    case Op::MULTIPLY:
        return simplifyMultiply(a, b, ca, cb);
    case Op::DIVIDE:
        return simplifyDivide(a, b, ca, cb);
    case Op::POWER:
    case Op::PRIOR_POWER:
        return simplifyPower(a, b, ca, cb);
    case Op::ROOT:
        // b is the radicand.
        if (cb == 0.0)
            return constant(0.0);
        if (cb == 1.0)
            return constant(1.0);
        return Node();
    case Op::NEGATE:
        return simplifyNegate(a, ca);
    case Op::MULTIPLY_CONSTANT:
        return simplifyMultiplyConstant(static_cast<const Op::MultiplyConstant&>(operation).getValue(), a,
                                        ca);
    // Operations without a case keep their form here, but simplifyOnce has already simplified
    // their operands.
    default:
        return Node();
    }
}

} // namespace

// Evaluates every operand before the operation, so a variable without a value throws even where
// the result would not depend on it.
double evaluateNode(const ExpressionNode& node, const VariableMap& variables)
{
    const std::vector<Node>& children = node.getChildren();
    // Most operations take one or two operands: those stay on the stack.
    double local[2] = {0.0, 0.0};
    std::vector<double> more;
    double* arguments = local;
    if (children.size() > 2) {
        more.resize(children.size());
        arguments = more.data();
    }
    for (size_t i = 0; i < children.size(); ++i)
        arguments[i] = evaluateNode(children[i], variables);
    return node.getOperation().evaluate(arguments, variables);
}

// Works from the leaves up, so (2 + 3) * x becomes 5 * x. A custom function without arguments
// counts as constant too and is replaced by the value it returns here.
ExpressionNode foldConstants(const ExpressionNode& node)
{
    std::vector<Node> children;
    children.reserve(node.getChildren().size());
    bool allConstant = true;
    for (const Node& c : node.getChildren()) {
        children.push_back(foldConstants(c));
        allConstant = allConstant && is(children.back(), Op::CONSTANT);
    }
    Node result = rebuilt(node, std::move(children));
    // A variable has no children, which leaves allConstant true; without the explicit test it
    // would be evaluated against the empty map below and throw.
    if (is(result, Op::VARIABLE) || !allConstant)
        return result;
    return constant(evaluateNode(result, VariableMap()));
}

// Variables missing from the map stay in the tree, so a partial substitution is allowed. Nothing
// is computed here; folding is left to optimize().
ExpressionNode substituteVariables(const ExpressionNode& node, const VariableMap& variables)
{
    if (is(node, Op::VARIABLE)) {
        const auto found = variables.find(node.getOperation().getName());
        return found == variables.end() ? node : constant(found->second);
    }
    std::vector<Node> children;
    children.reserve(node.getChildren().size());
    for (const Node& c : node.getChildren())
        children.push_back(substituteVariables(c, variables));
    return rebuilt(node, std::move(children));
}

// A rule's result is not simplified again within the pass. For example (-x) * x first becomes -(x
// * x), and the next pass turns the product into Square(x).
ExpressionNode simplifyOnce(const ExpressionNode& node)
{
    std::vector<Node> children;
    children.reserve(node.getChildren().size());
    for (const Node& c : node.getChildren())
        children.push_back(simplifyOnce(c));
    // applyRules only reads the children, so they are still intact for the rebuild when no rule
    // fits.
    Node simplified = applyRules(node.getOperation(), children);
    if (simplified.getOperationPtr() != nullptr)
        return simplified;
    return rebuilt(node, std::move(children));
}

// Differentiates the operands first, then lets the operation combine them with their derivatives,
// as the chain rule requires. The result is not simplified here.
ExpressionNode differentiateNode(const ExpressionNode& node, const std::string& variableName)
{
    std::vector<Node> derivatives;
    derivatives.reserve(node.getChildren().size());
    for (const Node& c : node.getChildren())
        derivatives.push_back(differentiateNode(c, variableName));
    return node.getOperation().differentiate(node.getChildren(), derivatives, variableName);
}

// Each variable is looked up once and its new name is not looked up again, so the map {x to y, y
// to x} swaps the two names.
ExpressionNode renameNodeVariables(const ExpressionNode& node,
                                   const std::map<std::string, std::string>& replacements)
{
    if (is(node, Op::VARIABLE)) {
        const auto found = replacements.find(node.getOperation().getName());
        return found == replacements.end() ? node : Node(new Op::Variable(found->second));
    }
    std::vector<Node> children;
    children.reserve(node.getChildren().size());
    for (const Node& c : node.getChildren())
        children.push_back(renameNodeVariables(c, replacements));
    return rebuilt(node, std::move(children));
}

const ExpressionNode& ParsedExpression::getRootNode() const
{
    return initialized(root_);
}

// With no values given, an expression that still holds a variable throws.
double ParsedExpression::evaluate() const
{
    return evaluate(VariableMap());
}

double ParsedExpression::evaluate(const VariableMap& variables) const
{
    return evaluateNode(initialized(root_), variables);
}

ParsedExpression ParsedExpression::optimize() const
{
    // Folding runs once, before the loop. Constants that appear later, such as the 0 from x - x,
    // are handled by the rewriting rules alone.
    Node tree = foldConstants(initialized(root_));
    for (;;) {
        Node next = simplifyOnce(tree);
        // The plain comparison never holds for a tree with a NaN constant; identical() ends the
        // loop in that case.
        if (next == tree || identical(next, tree))
            break;
        tree = std::move(next);
    }
    return ParsedExpression(std::move(tree));
}

// Substituting first lets folding compute whatever has become constant: x * y + 2 with x = 3 and y
// = 4 ends as the constant 14.
ParsedExpression ParsedExpression::optimize(const VariableMap& variables) const
{
    return ParsedExpression(substituteVariables(initialized(root_), variables)).optimize();
}

ParsedExpression ParsedExpression::differentiate(const std::string& variableName) const
{
    return ParsedExpression(differentiateNode(initialized(root_), variableName));
}

ParsedExpression
ParsedExpression::renameVariables(const std::map<std::string, std::string>& replacements) const
{
    return ParsedExpression(renameNodeVariables(initialized(root_), replacements));
}

StackProgram ParsedExpression::createStackProgram() const
{
    return StackProgram(*this);
}

WorkspaceProgram ParsedExpression::createWorkspaceProgram() const
{
    return WorkspaceProgram(*this);
}

// An expression without a tree throws from getRootNode() before anything is written to the stream.
std::ostream& operator<<(std::ostream& out, const ParsedExpression& expression)
{
    return out << expression.getRootNode();
}

} // namespace Lepton
