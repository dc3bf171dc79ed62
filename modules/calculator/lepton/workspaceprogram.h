#pragma once
// A parsed expression optimized and flattened into steps over an array of
// values (the workspace): every distinct subtree, common ones computed once,
// has one slot, and each variable is a slot that the caller writes directly
// (getVariableReference) before evaluating. The program owns its operations
// and keeps the workspace between evaluations, so one program must not be
// evaluated by two threads at once.

#include "modules/calculator/lepton/operation.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Lepton
{

class ParsedExpression;

class WorkspaceProgram
{
  public:
    // Throws Exception "Illegal call to an initialized ParsedExpression"
    // for a parsed expression without a tree.
    explicit WorkspaceProgram(const ParsedExpression& expression);

    // The workspace slot of a variable; an unknown name throws Exception
    // "getVariableReference: Unknown variable '" + name + "'".
    double& getVariableReference(const std::string& name);
    const std::set<std::string>& getVariables() const { return variableNames_; }
    // Runs every step; the value of the last slot.
    double evaluate();

    int getStepCount() const { return static_cast<int>(operations_.size()); }
    const Operation& getStepOperation(int step) const { return operations_.at(static_cast<size_t>(step)); }
    int getStepTarget(int step) const { return target_.at(static_cast<size_t>(step)); }
    const std::vector<int>& getStepArguments(int step) const
    {
        return arguments_.at(static_cast<size_t>(step));
    }

  private:
    using Compiled = std::vector<std::pair<ExpressionNode, int>>;
    // The slot of the node's value.
    int compile(const ExpressionNode& node, Compiled& compiled);

    // Per step: the operands' slots (one entry: consecutive slots from
    // there), the slot written, the operation.
    std::vector<std::vector<int>> arguments_;
    std::vector<int> target_;
    OperationList operations_;
    std::map<std::string, int> variableIndices_;
    std::set<std::string> variableNames_;
    std::vector<double> workspace_;
    // Scratch operands of steps whose operands are not consecutive.
    std::vector<double> argValues_;
    VariableMap noVariables_; // always empty
};

} // namespace Lepton
