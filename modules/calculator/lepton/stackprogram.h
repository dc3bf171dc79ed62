#pragma once
// A parsed expression flattened into a postfix list of operations that runs
// on a value stack. The program owns clones of the tree's operations and is
// independent of the tree once built; every call gets its own stack.

#include "modules/calculator/lepton/operation.h"

#include <memory>
#include <vector>

namespace Lepton
{

class ParsedExpression;

class StackProgram
{
  public:
    // Throws Exception "Illegal call to an initialized ParsedExpression"
    // for a parsed expression without a tree.
    explicit StackProgram(const ParsedExpression& expression);

    double evaluate() const;
    // A variable the map lacks throws "No value specified for variable ".
    double evaluate(const VariableMap& variables) const;

    int getOperationCount() const { return static_cast<int>(operations_.size()); }
    const Operation& getOperation(int index) const { return operations_.at(static_cast<size_t>(index)); }
    int getStackSize() const { return stackSize_; }
    int getMaxArgs() const { return maxArgs_; }

  private:
    void append(const ExpressionNode& node);

    // Children from the last to the first, then the node: the first operand
    // of every operation lies at the lowest address of its values.
    OperationList operations_;
    int maxArgs_ = 0;
    int stackSize_ = 0;
};

} // namespace Lepton
