/*
 * Flattens a tree into a list of operations and runs it on a stack of doubles. The constructor
 * also replays the list without values to find the stack size that evaluate() allocates, so both
 * must treat argument counts alike.
 */
#include "modules/calculator/lepton/stackprogram.h"

#include "modules/calculator/lepton/parsedexpression.h"

#include <algorithm>

namespace Lepton
{

StackProgram::StackProgram(const ParsedExpression& expression)
{
    append(expression.getRootNode());
    int depth = 0;
    for (size_t i = 0; i < operations_.size(); ++i) {
        const int count = operations_[i].getArgumentCount();
        // Each operation takes count values and leaves one. For 2*x+1 the order is 1, x, 2, *, +
        // with depths 1, 2, 3, 2, 1, so stackSize_ is 3.
        depth += 1 - count;
        stackSize_ = std::max(stackSize_, depth);
        maxArgs_ = std::max(maxArgs_, count);
    }
}

void StackProgram::append(const ExpressionNode& node)
{
    const std::vector<ExpressionNode>& children = node.getChildren();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        append(*child);
    operations_.add(node.getOperation().clone());
}

double StackProgram::evaluate() const
{
    return evaluate(VariableMap());
}

double StackProgram::evaluate(const VariableMap& variables) const
{
    // The stack grows downwards from stackSize; the top is at stack[p].
    std::vector<double> stack(static_cast<size_t>(stackSize_) + 1, 0.0);
    size_t p = static_cast<size_t>(stackSize_);
    for (size_t i = 0; i < operations_.size(); ++i) {
        const Operation& operation = operations_[i];
        const int count = operation.getArgumentCount();
        const double value = operation.evaluate(&stack[p], variables);
        // A leaf moves the top down by one; a binary operation moves it up by one, onto its second
        // operand's place.
        p = p + static_cast<size_t>(count) - 1;
        stack[p] = value;
    }
    return stack[static_cast<size_t>(stackSize_) - 1];
}

} // namespace Lepton
