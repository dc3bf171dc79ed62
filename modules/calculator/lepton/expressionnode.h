#pragma once
// One node of an expression tree: an operation and its operand subtrees.
// A node owns its operation and, through the vector, its whole subtree;
// copying a node clones the operation and copies the children, so two trees
// never share parts. Every node built with an operation has exactly as many
// children as the operation takes (the constructors check it).

#include <iosfwd>
#include <memory>
#include <vector>

namespace Lepton
{

class Operation;

class ExpressionNode
{
  public:
    // No operation and no children.
    ExpressionNode();
    // The node takes over `operation` (also when it throws) and copies or
    // moves the children. A child count other than the operation's argument
    // count throws Exception "Parse error: wrong number of arguments to
    // function: " and the operation's name.
    explicit ExpressionNode(Operation* operation);
    ExpressionNode(Operation* operation, const ExpressionNode& child);
    ExpressionNode(Operation* operation, const ExpressionNode& child1, const ExpressionNode& child2);
    ExpressionNode(Operation* operation, const std::vector<ExpressionNode>& children);
    ExpressionNode(Operation* operation, std::vector<ExpressionNode>&& children);

    ExpressionNode(const ExpressionNode& other);
    ExpressionNode(ExpressionNode&& other) noexcept;
    ExpressionNode& operator=(const ExpressionNode& other);
    ExpressionNode& operator=(ExpressionNode&& other) noexcept;
    ~ExpressionNode();

    // Null for a default-constructed node.
    const Operation* getOperationPtr() const { return operation_.get(); }
    // The operation; only for a node that has one.
    const Operation& getOperation() const { return *operation_; }
    const std::vector<ExpressionNode>& getChildren() const { return children_; }

    // Tree comparison: equal operations, and equal children in order, or
    // crosswise under a symmetric operation of two operands.
    bool operator!=(const ExpressionNode& other) const;
    bool operator==(const ExpressionNode& other) const { return !(*this != other); }

  private:
    void checkArgumentCount() const;

    std::unique_ptr<Operation> operation_;
    std::vector<ExpressionNode> children_;
};

// The text form: "(a)op(b)" for an infix operation of two operands, "(a)op"
// for one of one operand, otherwise the name followed by the children in
// parentheses, separated by ", ".
std::ostream& operator<<(std::ostream& out, const ExpressionNode& node);

} // namespace Lepton
