// The Win32-shaped file calls: wildcards, folder searches, attributes and
// file handles with their Win32 error codes.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/sys/fileapi.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"

using namespace sys;

// Rows give the pattern first and the name second. Letters match without regard to case.
TEST(FileApi, WildcardsFollowWindows)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    };
    // "*.*" matches a name without a dot, but "*.up2" must reach the end of the name, so
    // "fw.up2.bak" fails. A question mark stands for exactly one character. In "*a*b" against
    // "xaxxb" the second star has to take in "xx" before the b fits.
    const Case cases[] = {
        {L"*", L"anything", true},
        {L"*.*", L"noext", true},
        {L"*.up2", L"fw.UP2", true},
        {L"*.up2", L"fw.up2.bak", false},
        {L"OnStartup*.bat", L"OnStartup1.bat", true},
        {L"OnStartup*.bat", L"OnStartup.cmd", false},
        {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},
        {L"*a*b", L"xaxxb", true},
        {L"", L"x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(FileApi, SearchAndAttributes)
{
    kr7test::TempDir dir;
    // Five bytes, checked as the size further down. The name is in small letters while the search
    // uses "*.UP2".
    kr7test::write_bytes(dir / "a.up2", "12345");
    kr7test::write_bytes(dir / "b.txt", "1");
    std::filesystem::create_directory(dir / "sub");

    FindFile find;
    WIN32_FIND_DATAW data;
    std::set<std::wstring> names;
    ASSERT_TRUE(find.First((dir / "*.UP2").wstring(), data));
    // First already delivers a match in data, so the body runs before Next is asked for another.
    do
        names.insert(data.cFileName);
    while (find.Next(data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(names, std::set<std::wstring>{L"a.up2"});
    // Read after the Next that failed, so that call must leave the last entry in place.
    EXPECT_EQ(data.nFileSizeLow, 5u);

    // The same object starts a new search. An existing folder without a match and a missing folder
    // give different error codes, and the attribute calls below draw the same line.
    EXPECT_FALSE(find.First((dir / "*.none").wstring(), data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(find.First((dir / "missing" / "*").wstring(), data));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_NE(GetFileAttributesW((dir / "sub").wstring()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesW((dir / "none").wstring()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW((dir / "none" / "x").wstring()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FileApi, Handles)
{
    kr7test::TempDir dir;
    const std::wstring path = (dir / "f.bin").wstring();
    // CREATE_NEW succeeds only if the file does not exist yet, which the fresh folder ensures.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    uint32_t done = 0;
    EXPECT_TRUE(WriteFile(file, "abc", 3, &done, nullptr));
    EXPECT_EQ(done, 3u);
    int64_t position = -1;
    // Position 1 leaves "bc" of "abc", so the read asking for 8 bytes gets 2.
    EXPECT_TRUE(SetFilePointerEx(file, 1, &position, FILE_BEGIN));
    EXPECT_EQ(position, 1);
    char buffer[8] = {};
    EXPECT_TRUE(ReadFile(file, buffer, 8, &done, nullptr)); // the end of the file is no error
    EXPECT_EQ(done, 2u);
    int64_t size = 0;
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, 3);
    // Five bytes before the start is no valid position; the call fails with its own error code.
    EXPECT_FALSE(SetFilePointerEx(file, -5, nullptr, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // The file ends where the handle stands.
    EXPECT_TRUE(SetFilePointerEx(file, 2, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size, 2);
    EXPECT_TRUE(CloseHandle(file));
    // After closing, the value of file must not be used again, so the failing case takes the
    // invalid handle constant.
    EXPECT_FALSE(SetEndOfFile(INVALID_HANDLE_VALUE));

    // The file made above still exists, so asking for a new one fails.
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(CreateFileW((dir / "no" / "x").wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A folder cannot be opened as a file here; the error is denied access, not a missing path.
    EXPECT_EQ(CreateFileW(dir.path().wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
