#pragma once
// Order of a project's item list. A project keeps its items (root, machines,
// measuring places, measurements) in one vector with a map from item id to
// vector index. `find_item_index` looks an item up by id; `ItemTreeOrder`
// puts the vector into tree order after loading, so that every item follows
// its parent and the items of a subtree stand together (depth first).
//
// The item type is the project's; it needs only `GetId()` and
// `GetParentId()` (the root names itself as its parent). The order itself is
// computed over plain (id, parent id) pairs, so it does not depend on it.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace k7700
{

// The project's map from item id to vector index.
using ItemIndexMap = std::map<int32_t, int32_t>;

// Result codes of a sort.
constexpr int32_t kTreeOrderTwoRoots = 9;
constexpr int32_t kTreeOrderNoRoot = 16;
constexpr int32_t kTreeOrderUnreachable = 30;

// (id, parent id) of each item, in vector order.
using ItemLinks = std::vector<std::pair<int32_t, int32_t>>;

// The index of the item with `id`: the map's index when it lies inside the
// list and names that item, else the first index holding the id, else the
// item count. Id -1 gives the item count.
int32_t find_item_index(int32_t id, const ItemLinks& links, const ItemIndexMap& index);

// Computes the tree order of the items. Returns 0 and leaves `order` empty
// when the list is already in tree order; 0 with `order` holding the old
// indices in their new order; or 9, 16 or 30 (order empty).
int32_t tree_order(const ItemLinks& links, const ItemIndexMap& index, std::vector<int32_t>& order);

template <typename Item>
concept TreeItem = requires(const Item& item)
{
    {
        item.GetId()
        } -> std::convertible_to<int32_t>;
    {
        item.GetParentId()
        } -> std::convertible_to<int32_t>;
};

template <TreeItem Item> ItemLinks item_links(const std::vector<Item*>& items)
{
    ItemLinks links;
    links.reserve(items.size());
    for (const Item* item : items)
        links.emplace_back(item->GetId(), item->GetParentId());
    return links;
}

template <TreeItem Item>
int32_t find_item_index(int32_t id, const std::vector<Item*>& items, const ItemIndexMap& index)
{
    if (id == -1)
        return static_cast<int32_t>(items.size());
    const auto it = index.find(id);
    if (it != index.end() && it->second >= 0 && static_cast<size_t>(it->second) < items.size() &&
        items[it->second]->GetId() == id)
        return it->second;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->GetId() == id)
            return static_cast<int32_t>(i);
    }
    return static_cast<int32_t>(items.size());
}

// One sorting run over a project's item vector and index map.
template <TreeItem Item> class ItemTreeOrder
{
  public:
    ItemTreeOrder(std::vector<Item*>& items, ItemIndexMap& index) : items_(&items), index_(&index) {}

    // 0 on success (also when nothing had to move); 9 more than one root,
    // 16 no items or no root, 30 items not reachable from the root. On an
    // error the vector and the map are unchanged.
    int32_t Sort()
    {
        std::vector<int32_t> order;
        const int32_t code = tree_order(item_links(*items_), *index_, order);
        if (code != 0 || order.empty())
            return code;
        std::vector<Item*> sorted;
        sorted.reserve(order.size());
        for (int32_t from : order)
            sorted.push_back((*items_)[from]);
        *items_ = std::move(sorted);
        index_->clear();
        for (size_t i = 0; i < items_->size(); ++i)
            (*index_)[(*items_)[i]->GetId()] = static_cast<int32_t>(i);
        return 0;
    }

  private:
    std::vector<Item*>* items_;
    ItemIndexMap* index_;
};

} // namespace k7700
