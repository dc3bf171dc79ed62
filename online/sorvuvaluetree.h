#pragma once
// The point-value tree of the online monitoring: machines and machine parts
// (parent nodes) over Sorvu points (point nodes bound to the data buffer
// that holds the point's value set). The measurement engine builds it from
// the online script; the condition report reads it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace k7700
{

class DataBufferSorvu;

class SorvuValueNode
{
  public:
    SorvuValueNode(int32_t id, std::wstring name) : id_(id), name_(std::move(name)) {}
    virtual ~SorvuValueNode() = default;

    int32_t GetId() const { return id_; }
    const std::wstring& GetName() const { return name_; }
    // The children in their stored order; none for a point.
    virtual const std::vector<std::shared_ptr<SorvuValueNode>>& GetChildren() const;

  private:
    int32_t id_;
    std::wstring name_;
};

// A machine or a machine part.
class SorvuValueParentNode : public SorvuValueNode
{
  public:
    using SorvuValueNode::SorvuValueNode;
    // A null child is ignored.
    void AddChild(std::shared_ptr<SorvuValueNode> child);
    const std::vector<std::shared_ptr<SorvuValueNode>>& GetChildren() const override { return children_; }

  private:
    std::vector<std::shared_ptr<SorvuValueNode>> children_;
};

// A Sorvu point; its id is the point id. The buffer is not owned and
// outlives the tree; its value set is read under the buffer's lock.
class SorvuValuePointNode : public SorvuValueNode
{
  public:
    SorvuValuePointNode(int32_t id, std::wstring name, DataBufferSorvu* buffer)
        : SorvuValueNode(id, std::move(name)), buffer_(buffer)
    {
    }
    DataBufferSorvu* GetBuffer() const { return buffer_; }

  private:
    DataBufferSorvu* buffer_;
};

// Offers the node and its path text; false ends the walk.
using SorvuValueVisitor = std::function<bool(const SorvuValueNode& node, const std::wstring& path)>;

// Visits the start node and then every node below it in pre-order. The path
// text of a node is `path` followed by the names of the nodes from the start
// down to it, joined with "/"; the start node's own name is part of it only
// with includeStartName. False when the visitor ended the walk.
bool SorvuValueTreeWalk(const SorvuValueNode& start, const std::wstring& path, bool includeStartName,
                        const SorvuValueVisitor& visit);

} // namespace k7700
