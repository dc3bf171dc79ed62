// The names the measuring pages give new items.

#include "ui/pages/screenmodul.h"

#include "platform/sys/codepage.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

TEST(IndexedName, IsTheFirstNumberThatNamesNothingInTheFolder)
{
    struct Case {
        std::vector<std::string> present;
        const wchar_t* name;
    };
    std::vector<std::string> first99;
    for (int n = 1; n <= 99; ++n)
        first99.push_back((n < 10 ? "M0" : "M") + std::to_string(n));
    const Case cases[] = {
        {{}, L"M01"},
        {{"M01", "M02"}, L"M03"},
        {{"M01", "M03"}, L"M02"},
        {{"M1", "X01", "m01.txt"}, L"M01"},
        {first99, L"M100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.name));
        kr7test::TempDir dir;
        for (const std::string& name : c.present)
            // Folders and files alike take a name.
            if (name == "M02")
                std::filesystem::create_directory(dir / name);
            else
                kr7test::write_bytes(dir / name, "x");
        EXPECT_EQ(ScreenModul::FormatIndexedName(sys::utf8_to_wide(dir.path().string()), L"M"), c.name);
    }
}

} // namespace
