/*
 * Walks a tree of value nodes depth first and hands each node to a visitor, with a path text built
 * on the way down. One false from the visitor passes up through the recursion and stops the walk.
 */
#include "online/sorvuvaluetree.h"

namespace k7700
{

namespace
{

std::wstring joined(const std::wstring& path, const std::wstring& name)
{
    return path.empty() ? name : path + L"/" + name;
}

bool walk_below(const SorvuValueNode& node, const std::wstring& path, const SorvuValueVisitor& visit)
{
    for (const std::shared_ptr<SorvuValueNode>& child : node.GetChildren()) {
        const std::wstring childPath = joined(path, child->GetName());
        if (!visit(*child, childPath) || !walk_below(*child, childPath, visit))
            return false;
    }
    return true;
}

} // namespace

const std::vector<std::shared_ptr<SorvuValueNode>>& SorvuValueNode::GetChildren() const
{
    // Static, because the caller gets a reference that must outlive the call.
    static const std::vector<std::shared_ptr<SorvuValueNode>> none;
    return none;
}

void SorvuValueParentNode::AddChild(std::shared_ptr<SorvuValueNode> child)
{
    // walk_below dereferences each child without a check, so a null must not get in.
    if (child)
        children_.push_back(std::move(child));
}

bool SorvuValueTreeWalk(const SorvuValueNode& start, const std::wstring& path, bool includeStartName,
                        const SorvuValueVisitor& visit)
{
    const std::wstring startPath = includeStartName ? joined(path, start.GetName()) : path;
    if (!visit(start, startPath))
        return false;
    return walk_below(start, startPath, visit);
}

} // namespace k7700
