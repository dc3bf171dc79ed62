// Tree order of a project's item list and the lookup of an item by id.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/project/itemtree.h"

using namespace k7700;

namespace
{

// Runs ItemTreeOrder over small hand-built item lists and compares the resulting id order, return
// code and id-to-index map with a table of cases, then checks find_item_index against good and
// wrong map entries. Project owns the items, and both the sorter and the lookup work on its
// pointer vector and its map, so a successful sort has to change those two together.
struct FakeItem {
    int32_t id;
    int32_t parent;
    int32_t GetId() const { return id; }
    int32_t GetParentId() const { return parent; }
};

struct Project {
    // Pointers are taken only once storage has its final size. Growing storage afterwards would
    // leave items dangling, and a copied Project would still point into the storage of the one it
    // was copied from.
    explicit Project(std::vector<FakeItem> list) : storage(std::move(list))
    {
        for (FakeItem& item : storage)
            items.push_back(&item);
        for (size_t i = 0; i < items.size(); ++i)
            index[items[i]->id] = static_cast<int32_t>(i);
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const FakeItem* item : items)
            ids.push_back(item->id);
        return ids;
    }

    std::vector<FakeItem> storage;
    std::vector<FakeItem*> items;
    ItemIndexMap index;
};

struct SortCase {
    const char* name;
    std::vector<FakeItem> items;
    int32_t code;
    std::vector<int32_t> order; // ids after the sort
};

class ItemTreeSort : public testing::TestWithParam<SortCase>
{
};

TEST_P(ItemTreeSort, OrdersDepthFirstOrReportsWhyNot)
{
    const SortCase& c = GetParam();
    Project p(c.items);
    // Copied before the sort, because a refused sort must leave the map as it was; the order
    // column of those cases is the input order for the same reason.
    const ItemIndexMap before = p.index;
    ItemTreeOrder<FakeItem> sorter(p.items, p.index);
    EXPECT_EQ(sorter.Sort(), c.code);
    EXPECT_EQ(p.Ids(), c.order);
    if (c.code != 0) {
        EXPECT_EQ(p.index, before);
        return;
    }
    // In subtrees_gathered, id 5 moves from index 2 to index 4, and its map entry has to follow.
    for (size_t i = 0; i < p.items.size(); ++i)
        EXPECT_EQ(p.index.at(p.items[i]->id), static_cast<int32_t>(i));
}

// An item is a root when it names itself or an id that is not in the list. Siblings keep their
// input order: in subtrees_gathered, 2 comes before 5, so 3 and 4 below 2 precede 5 and its child
// 6.
INSTANTIATE_TEST_SUITE_P(
    ItemTree, ItemTreeSort,
    testing::Values(
        // root 1, machine 2, place 3, measurement 4, second machine 5.
        SortCase{"already_in_order", {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 1}}, 0, {1, 2, 3, 4, 5}},
        SortCase{
            "measurement_before_its_place", {{1, 1}, {2, 1}, {4, 3}, {3, 2}, {5, 1}}, 0, {1, 2, 3, 4, 5}},
        SortCase{
            "subtrees_gathered", {{1, 1}, {2, 1}, {5, 1}, {3, 2}, {6, 5}, {4, 3}}, 0, {1, 2, 3, 4, 5, 6}},
        SortCase{"root_not_first", {{2, 1}, {1, 1}, {3, 2}}, 0, {1, 2, 3}},
        SortCase{"parent_missing_makes_a_root", {{7, 99}, {8, 7}}, 0, {7, 8}},
        SortCase{"two_roots", {{1, 1}, {2, 1}, {9, 9}}, kTreeOrderTwoRoots, {1, 2, 9}},
        SortCase{"empty", {}, kTreeOrderNoRoot, {}},
        SortCase{"all_in_a_cycle", {{1, 2}, {2, 1}}, kTreeOrderNoRoot, {1, 2}},
        // 3 and 4 name each other: neither is reachable from the root.
        SortCase{"cycle_unreachable", {{1, 1}, {2, 1}, {3, 4}, {4, 3}}, kTreeOrderUnreachable, {1, 2, 3, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItemTreeFind, UsesTheMapAndFallsBackToASearch)
{
    Project p({{1, 1}, {2, 1}, {3, 2}});
    EXPECT_EQ(find_item_index(3, p.items, p.index), 2);
    // An id that is not found gives the item count, 3 here, and not a negative number.
    EXPECT_EQ(find_item_index(-1, p.items, p.index), 3);
    EXPECT_EQ(find_item_index(42, p.items, p.index), 3);
    // A stale entry: index 0 holds another item; the search still finds it.
    p.index[3] = 0;
    EXPECT_EQ(find_item_index(3, p.items, p.index), 2);
    // An entry outside the vector.
    p.index[2] = 17;
    // 17 lies past the three pointers, so the index has to be range-checked before it is used as a
    // subscript.
    EXPECT_EQ(find_item_index(2, p.items, p.index), 1);
}

} // namespace
