/*
 * Walks real temporary folders with a directory iterator and checks which entries a pattern
 * delivers and what size, kind and path the current entry reports. Open both starts the walk and
 * moves to the first entry, so a loop tests IsValid before reading and calls Next afterwards.
 */
#include "device/findfileiterator.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{

// The set makes the comparison independent of the order in which entries arrive. It also hides an
// entry that is delivered twice.
std::set<std::wstring> walk(const std::wstring& dir, const std::wstring& pattern)
{
    std::set<std::wstring> names;
    FindFileIterator it;
    for (it.Open(dir, pattern); it.IsValid(); it.Next())
        names.insert(it.GetName());
    return names;
}

TEST(FindFileIteratorTest, EveryRealEntryIsDelivered)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "a.txt", "12345");
    kr7test::write_bytes(dir / "b.txt", "");
    kr7test::write_bytes(dir / "c.log", "");
    std::filesystem::create_directory(dir / "sub");

    EXPECT_EQ(walk(dir.path().wstring(), L"*"),
              (std::set<std::wstring>{L"a.txt", L"b.txt", L"c.log", L"sub"}));
    // A pattern that "." and ".." do not match loses no entry either.
    EXPECT_EQ(walk(dir.path().wstring(), L"*.txt"), (std::set<std::wstring>{L"a.txt", L"b.txt"}));

    FindFileIterator it;
    for (it.Open(dir.path().wstring(), L"*"); it.IsValid(); it.Next()) {
        if (it.GetName() == L"a.txt") {
            EXPECT_EQ(it.GetSize(), 5u);
            EXPECT_FALSE(it.IsDirectory());
            EXPECT_EQ(it.GetPath(), (dir / "a.txt").wstring());
        }
        if (it.GetName() == L"sub") {
            EXPECT_TRUE(it.IsDirectory());
        }
    }
}

TEST(FindFileIteratorTest, NothingToWalk)
{
    kr7test::TempDir dir;
    EXPECT_TRUE(walk(dir.path().wstring(), L"*").empty());
    // A folder that does not exist ends like an empty one: the iterator is invalid right after
    // Open, so the loop body never runs.
    EXPECT_TRUE(walk((dir / "missing").wstring(), L"*").empty());
    kr7test::write_bytes(dir / "a.txt", "");
    EXPECT_TRUE(walk(dir.path().wstring(), L"*.bin").empty());
}

} // namespace
