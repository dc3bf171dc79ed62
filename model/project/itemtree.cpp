#include "model/project/itemtree.h"

namespace k7700
{

int32_t find_item_index(int32_t id, const ItemLinks& links, const ItemIndexMap& index)
{
    const auto n = static_cast<int32_t>(links.size());
    if (id == -1)
        return n;
    const auto it = index.find(id);
    if (it != index.end() && it->second >= 0 && it->second < n && links[it->second].first == id)
        return it->second;
    for (int32_t i = 0; i < n; ++i) {
        if (links[i].first == id)
            return i;
    }
    return n;
}

namespace
{

// The vector index of an item's parent, or -1 for a root (an item that names
// itself as parent, or whose parent is not in the list).
std::vector<int32_t> parent_indices(const ItemLinks& links, const ItemIndexMap& index)
{
    const auto n = static_cast<int32_t>(links.size());
    std::vector<int32_t> parents(links.size(), -1);
    for (int32_t i = 0; i < n; ++i) {
        const auto [id, parentId] = links[i];
        if (parentId == id)
            continue;
        const int32_t p = find_item_index(parentId, links, index);
        if (p < n)
            parents[i] = p;
    }
    return parents;
}

// The first item is a root and every further item's parent lies on the path
// from the item before it up to its root.
bool in_tree_order(const ItemLinks& links, const std::vector<int32_t>& parents)
{
    if (links.empty() || parents[0] != -1)
        return false;
    for (size_t i = 1; i < links.size(); ++i) {
        const int32_t wanted = links[i].second;
        // A parent that is not in the list or the item itself can never be
        // met; a root is always out of place after the first item.
        if (parents[i] == -1)
            return false;
        int32_t k = static_cast<int32_t>(i) - 1;
        bool met = false;
        // Parent chains may hold cycles: never walk more steps than items.
        for (size_t steps = 0; steps <= links.size() && k >= 0; ++steps) {
            if (links[k].first == wanted) {
                met = true;
                break;
            }
            k = parents[k];
        }
        if (!met)
            return false;
    }
    return true;
}

} // namespace

int32_t tree_order(const ItemLinks& links, const ItemIndexMap& index, std::vector<int32_t>& order)
{
    order.clear();
    const std::vector<int32_t> parents = parent_indices(links, index);
    if (in_tree_order(links, parents))
        return 0;

    const auto n = static_cast<int32_t>(links.size());
    std::vector<std::vector<int32_t>> children(links.size());
    int32_t root = -1;
    for (int32_t i = 0; i < n; ++i) {
        if (parents[i] >= 0) {
            children[parents[i]].push_back(i);
        } else if (root >= 0) {
            return kTreeOrderTwoRoots;
        } else {
            root = i;
        }
    }
    if (root < 0)
        return kTreeOrderNoRoot;

    // Depth first, children in vector order: the stack holds them reversed.
    std::vector<int32_t> collected;
    collected.reserve(links.size());
    std::vector<int32_t> stack{root};
    while (!stack.empty()) {
        const int32_t i = stack.back();
        stack.pop_back();
        collected.push_back(i);
        for (auto it = children[i].rbegin(); it != children[i].rend(); ++it)
            stack.push_back(*it);
    }
    if (collected.size() != links.size())
        return kTreeOrderUnreachable;
    order = std::move(collected);
    return 0;
}

} // namespace k7700
