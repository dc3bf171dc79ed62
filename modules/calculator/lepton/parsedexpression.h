#pragma once
// The result of a parse: the owner of one expression tree, with its
// evaluation, its transformations (simplification, differentiation,
// renaming; each returns a new tree) and its flattened program forms. A
// default-constructed parsed expression is not initialized: every call but
// construction and copying throws Exception "Illegal call to an initialized
// ParsedExpression" (the message reads so).

#include "modules/calculator/lepton/expressionnode.h"
#include "modules/calculator/lepton/operation.h"

#include <iosfwd>
#include <map>
#include <string>

namespace Lepton
{

class StackProgram;
class WorkspaceProgram;

class ParsedExpression
{
  public:
    ParsedExpression() = default;
    explicit ParsedExpression(const ExpressionNode& rootNode) : root_(rootNode) {}
    explicit ParsedExpression(ExpressionNode&& rootNode) : root_(std::move(rootNode)) {}

    const ExpressionNode& getRootNode() const;

    // Errors come only from the operations: a variable missing from the
    // map throws "No value specified for variable " and its name. Infinite
    // and NaN results are returned as they are.
    double evaluate() const;
    double evaluate(const VariableMap& variables) const;

    // Constants folded, then the simplification rules applied until the
    // tree stops changing; the second form first replaces the variables of
    // the map by their values.
    ParsedExpression optimize() const;
    ParsedExpression optimize(const VariableMap& variables) const;
    // The derivative by the named variable, not simplified.
    ParsedExpression differentiate(const std::string& variableName) const;
    // Variables renamed by the map (old name to new name).
    ParsedExpression renameVariables(const std::map<std::string, std::string>& replacements) const;

    StackProgram createStackProgram() const;
    WorkspaceProgram createWorkspaceProgram() const;

  private:
    ExpressionNode root_;
};

std::ostream& operator<<(std::ostream& out, const ParsedExpression& expression);

// The tree functions behind the transformations; each returns a new tree.
ExpressionNode foldConstants(const ExpressionNode& node);
ExpressionNode substituteVariables(const ExpressionNode& node, const VariableMap& variables);
ExpressionNode simplifyOnce(const ExpressionNode& node);
ExpressionNode differentiateNode(const ExpressionNode& node, const std::string& variableName);
ExpressionNode renameNodeVariables(const ExpressionNode& node,
                                   const std::map<std::string, std::string>& replacements);
// The evaluation of one node, children first.
double evaluateNode(const ExpressionNode& node, const VariableMap& variables);

} // namespace Lepton
