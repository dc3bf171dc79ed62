// The user's order of list entries kept in a file while it differs from the
// sorted order.

#include <gtest/gtest.h>

#include <filesystem>

#include "files/itemorderfile.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace
{

std::vector<CString> List(std::initializer_list<const wchar_t*> texts)
{
    return std::vector<CString>(texts.begin(), texts.end());
}

class ItemOrder : public ::testing::Test
{
  protected:
    fs::path File() const { return dir / "order" / "list.txt"; }
    kr7test::TempDir dir;
};

} // namespace

TEST_F(ItemOrder, UserOrderIsKeptAndNewEntriesFollowIt)
{
    ItemOrderFile first;
    first.Merge(List({L"b", L"a", L"c"}), File().wstring());
    EXPECT_EQ(first.Save(List({L"c", L"a", L"b"})), 0);
    EXPECT_EQ(kr7test::read_bytes(File()), "c\r\na\r\nb\r\n");

    ItemOrderFile second;
    // "a" is gone; "d" is new and goes to the end; the stored order stays.
    EXPECT_EQ(second.Merge(List({L"b", L"d", L"c"}), File().wstring()), List({L"c", L"b", L"d"}));
    EXPECT_TRUE(fs::exists(File()));
}

TEST_F(ItemOrder, SortedOrderNeedsNoFile)
{
    ItemOrderFile order;
    EXPECT_EQ(order.Merge(List({L"b", L"A", L"c"}), File().wstring()), List({L"A", L"b", L"c"}));
    EXPECT_EQ(order.Save(List({L"A", L"b", L"c"})), 0);
    EXPECT_FALSE(fs::exists(File()));

    // A stored list whose kept entries are sorted is dropped with its file.
    order.Merge(List({L"a", L"b"}), File().wstring());
    EXPECT_EQ(order.Save(List({L"b", L"a"})), 0);
    ASSERT_TRUE(fs::exists(File()));
    ItemOrderFile again;
    EXPECT_EQ(again.Merge(List({L"a", L"c"}), File().wstring()), List({L"a", L"c"}));
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(ItemOrder, ClearDeletesTheFileAndSavesNothingMore)
{
    ItemOrderFile order;
    order.Merge(List({L"a", L"b"}), File().wstring());
    ASSERT_EQ(order.Save(List({L"b", L"a"})), 0);
    order.Clear();
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(order.Save(List({L"b", L"a"})), 0); // already saved
    EXPECT_FALSE(fs::exists(File()));
}
