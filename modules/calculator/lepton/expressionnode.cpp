/*
 * Builds, copies, compares and prints expression tree nodes. A constructor first puts the
 * operation into its owning pointer, then fills the children and last compares their number with
 * what the operation expects. Copying, comparing and printing recurse through the children, so
 * their cost and stack depth follow the tree.
 */
#include "modules/calculator/lepton/expressionnode.h"

#include "modules/calculator/lepton/exception.h"
#include "modules/calculator/lepton/operation.h"

#include <ostream>
#include <utility>

namespace Lepton
{

ExpressionNode::ExpressionNode() = default;

ExpressionNode::ExpressionNode(Operation* operation) : operation_(operation)
{
    // If the check throws, operation_ is already built and deletes the operation, so the caller
    // has nothing to free.
    checkArgumentCount();
}

ExpressionNode::ExpressionNode(Operation* operation, const ExpressionNode& child) : operation_(operation)
{
    children_.push_back(child);
    checkArgumentCount();
}

ExpressionNode::ExpressionNode(Operation* operation, const ExpressionNode& child1,
                               const ExpressionNode& child2)
    : operation_(operation)
{
    children_.reserve(2);
    children_.push_back(child1);
    children_.push_back(child2);
    checkArgumentCount();
}

ExpressionNode::ExpressionNode(Operation* operation, const std::vector<ExpressionNode>& children)
    : operation_(operation)
{
    children_ = children;
    checkArgumentCount();
}

ExpressionNode::ExpressionNode(Operation* operation, std::vector<ExpressionNode>&& children)
    : operation_(operation)
{
    children_ = std::move(children);
    checkArgumentCount();
}

ExpressionNode::ExpressionNode(const ExpressionNode& other)
    : operation_(other.operation_ ? other.operation_->clone() : nullptr), children_(other.children_)
{
}

ExpressionNode::ExpressionNode(ExpressionNode&& other) noexcept = default;

ExpressionNode& ExpressionNode::operator=(const ExpressionNode& other)
{
    if (this != &other) {
        // The copy is complete before anything here is replaced, so a throwing clone leaves this
        // node as it was, and a node can be assigned one of its own descendants.
        ExpressionNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ExpressionNode& ExpressionNode::operator=(ExpressionNode&& other) noexcept = default;

ExpressionNode::~ExpressionNode() = default;

void ExpressionNode::checkArgumentCount() const
{
    // Needs a non-null operation. A negative argument count turns into a huge size_t and so does
    // not match.
    if (static_cast<size_t>(operation_->getArgumentCount()) != children_.size())
        throw Exception("Parse error: wrong number of arguments to function: " + operation_->getName());
}

bool ExpressionNode::operator!=(const ExpressionNode& other) const
{
    // Two empty nodes are equal, and an empty one differs from a node with an operation.
    if (!operation_ || !other.operation_)
        return operation_ || other.operation_;
    if (*operation_ != *other.operation_ || children_.size() != other.children_.size())
        return true;
    // x+y equals y+x, but regrouping is not seen: (x+y)+z and x+(y+z) differ.
    if (operation_->isSymmetric() && children_.size() == 2) {
        const ExpressionNode& a1 = children_[0];
        const ExpressionNode& a2 = children_[1];
        const ExpressionNode& b1 = other.children_[0];
        const ExpressionNode& b2 = other.children_[1];
        return !((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1));
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i] != other.children_[i])
            return true;
    return false;
}

std::ostream& operator<<(std::ostream& out, const ExpressionNode& node)
{
    const Operation* operation = node.getOperationPtr();
    if (operation == nullptr)
        return out;
    const std::vector<ExpressionNode>& children = node.getChildren();
    if (operation->isInfix() && children.size() == 2)
        return out << '(' << children[0] << ')' << operation->getName() << '(' << children[1] << ')';
    // A constant power's name holds the exponent, so x under the name "^2" prints as (x)^2.
    if (operation->isInfix() && children.size() == 1)
        return out << '(' << children[0] << ')' << operation->getName();
    out << operation->getName();
    if (!children.empty()) {
        out << '(';
        for (size_t i = 0; i < children.size(); ++i)
            out << (i == 0 ? "" : ", ") << children[i];
        out << ')';
    }
    return out;
}

} // namespace Lepton
