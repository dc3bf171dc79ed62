/*
 * Compiles an optimized tree into steps that read and write numbered slots, reusing the slot of an
 * equal subtree. Children are compiled before their parent, so running the steps in order finds
 * every operand ready. Callers write variables into their slots and then call evaluate().
 */
#include "modules/calculator/lepton/workspaceprogram.h"

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/parsedexpression.h"

namespace Lepton
{

namespace
{

// The slot of the compiled subtree equal to `node`, or -1.
int findCompiled(const std::vector<std::pair<ExpressionNode, int>>& compiled, const ExpressionNode& node)
{
    // A linear scan with whole-tree comparisons, so compile time grows quickly with the number of
    // distinct subtrees.
    for (const auto& [tree, index] : compiled)
        if (tree == node)
            return index;
    return -1;
}

} // namespace

WorkspaceProgram::WorkspaceProgram(const ParsedExpression& expression)
{
    const ParsedExpression optimized = expression.optimize();
    Compiled compiled;
    (void)compile(optimized.getRootNode(), compiled);
}

int WorkspaceProgram::compile(const ExpressionNode& node, Compiled& compiled)
{
    const int found = findCompiled(compiled, node);
    if (found >= 0)
        return found;
    // The slots of the children come from compiling them: a subtree holding
    // a NaN constant never compares equal, not even to itself, so it could
    // not be looked up again.
    std::vector<int> indices;
    for (const ExpressionNode& child : node.getChildren())
        indices.push_back(compile(child, compiled));
    // Taken after the children have added their slots and before this node adds its own, so the
    // root gets the last slot, the one evaluate() returns.
    const int slot = static_cast<int>(workspace_.size());
    const Operation& operation = node.getOperation();
    // A variable gets a slot but no step; its value stays 0 until the caller writes it.
    if (operation.getId() == Operation::VARIABLE) {
        variableIndices_[operation.getName()] = slot;
        variableNames_.insert(operation.getName());
    } else {
        // Slots 3, 4 are stored as just 3 and read in place; slots 0, 0 or 4, 3 are stored in full
        // and copied at each evaluation.
        bool consecutive = true;
        for (size_t i = 1; i < indices.size(); ++i)
            consecutive = consecutive && indices[i] == indices[i - 1] + 1;
        // An operation without operands still needs one valid address to pass; slot 0 serves, and
        // its value is not an operand.
        if (indices.empty())
            arguments_.push_back({0});
        else if (consecutive)
            arguments_.push_back({indices[0]});
        else {
            arguments_.push_back(indices);
            if (argValues_.size() < indices.size())
                argValues_.resize(indices.size(), 0.0);
        }
        target_.push_back(slot);
        operations_.add(operation.clone());
    }
    compiled.emplace_back(node, slot);
    workspace_.push_back(0.0);
    return slot;
}

// The workspace stops growing once the constructor ends, so the reference can be kept and written
// before each evaluation. A variable that optimize() removed is unknown here.
double& WorkspaceProgram::getVariableReference(const std::string& name)
{
    const auto found = variableIndices_.find(name);
    if (found == variableIndices_.end())
        throw Exception("getVariableReference: Unknown variable '" + name + "'");
    return workspace_[static_cast<size_t>(found->second)];
}

double WorkspaceProgram::evaluate()
{
    for (size_t step = 0; step < operations_.size(); ++step) {
        const std::vector<int>& arguments = arguments_[step];
        double value = 0.0;
        // One entry means operands in place, since a list stored in full has at least two.
        if (arguments.size() == 1) {
            value = operations_[step].evaluate(&workspace_[static_cast<size_t>(arguments[0])], noVariables_);
        } else {
            for (size_t i = 0; i < arguments.size(); ++i)
                argValues_[i] = workspace_[static_cast<size_t>(arguments[i])];
            value = operations_[step].evaluate(argValues_.data(), noVariables_);
        }
        workspace_[static_cast<size_t>(target_[step])] = value;
    }
    return workspace_.back();
}

} // namespace Lepton
