/*
 * Checks the path helpers as operations on text: wide strings go in, the returned strings are
 * compared, and no file is created. Joining comes first, then cutting at the last slash, then at
 * the last dot. The tables give one path per row with the parts expected from several functions,
 * so a row shows where they differ on the same input.
 */
#include "core/fs/pathutils.h"

#include <gtest/gtest.h>

using namespace k7700;

TEST(PathUtils, Combine)
{
    EXPECT_EQ(CombinePath(L"", L"name"), L"name");
    EXPECT_EQ(CombinePath(L"/data/", L"name"), L"/data/name");
    EXPECT_EQ(CombinePath(L"/data", L"name"), L"/data/name");
    // An empty name still gets the separator, while an empty folder above adds none.
    EXPECT_EQ(CombinePath(L"/data", L""), L"/data/");
    EXPECT_EQ(CombinePath3(L"/data", L"KR7log", L"a.log"), L"/data/KR7log/a.log");
    EXPECT_EQ(CombinePath3(L"", L"", L"a.log"), L"a.log");
}

TEST(PathUtils, NameParentAndSplit)
{
    // Head and tail joined give the path back, as the tail keeps its slash. For "/name" the head
    // is empty, yet the parent is "/".
    const struct {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* parent;
        const wchar_t* head;
        const wchar_t* tail;
    } cases[] = {
        {L"/data/KR7log/a.log", L"a.log", L"/data/KR7log", L"/data/KR7log", L"/a.log"},
        {L"/data/", L"", L"/data", L"/data", L"/"},
        {L"name", L"name", L"", L"", L"name"},
        {L"/name", L"name", L"/", L"", L"/name"},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.path));
        EXPECT_EQ(GetFileNamePart(c.path), c.name);
        EXPECT_EQ(GetParentDirectory(c.path), c.parent);
        EXPECT_EQ(SplitPath(c.path), std::make_pair(std::wstring(c.head), std::wstring(c.tail)));
    }
}

TEST(PathUtils, Extensions)
{
    // Stem and extension joined give the path back. RemoveExtension cuts at a leading dot too, so
    // ".profile" becomes empty there but stays whole as a stem.
    const struct {
        const wchar_t* path;
        const wchar_t* stem;
        const wchar_t* extension;
        const wchar_t* title;
        const wchar_t* removed;
    } cases[] = {
        {L"/d/record.tar.gz", L"/d/record.tar", L".gz", L"record.tar", L"/d/record.tar"},
        {L".profile", L".profile", L"", L".profile", L""},
        {L"..", L"..", L"", L"..", L"."},
        {L"name.", L"name", L".", L"name", L"name"},
        {L"name", L"name", L"", L"name", L"name"},
        // A dot in a folder name counts for the whole-text operations only.
        {L"/d.old/record", L"/d", L".old/record", L"record", L"/d"},
        {L"/d/.hidden", L"/d/", L".hidden", L".hidden", L"/d/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.path));
        EXPECT_EQ(SplitExtension(c.path), std::make_pair(std::wstring(c.stem), std::wstring(c.extension)));
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(RemoveExtension(c.path), c.removed);
        // The new extension follows the stem of SplitExtension: ".profile" gives ".profile.wav",
        // "/d.old/record" gives "/d.wav".
        EXPECT_EQ(ReplaceExtension(c.path, L".wav"), std::wstring(c.stem) + L".wav");
    }
}
