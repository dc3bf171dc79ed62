// The names the analyser page offers for exported files, the channel text
// of a measurement, and the stage that puts an export into its folder whole
// or not at all.

#include "modules/analyzer/measexport.h"

#include "core/base/datatype.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"

#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{

namespace efs = std::filesystem;

std::vector<std::string> entries_of(const efs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : efs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MeasExportNames, TypeTextsLoseWhatAFileNameCannotHold)
{
    sys::SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 7;
    st.wHour = 9;
    st.wMinute = 5;
    st.wSecond = 4;
    st.wMilliseconds = 42;
    sys::FILETIME time{};
    ASSERT_TRUE(sys::SystemTimeToFileTime(st, time));
    struct Case {
        std::wstring type;
        std::wstring timed;
        std::wstring indexed;
    };
    for (const Case& c : {
             Case{L"spectrum", L"spectrum_3_2024_03_07_09_05_04_042", L"spectrum_003"},
             Case{L"a/b\\c|d?e*f<g>h:i\"j", L"abcdefghij_3_2024_03_07_09_05_04_042", L"abcdefghij_003"},
             Case{L"env. spectrum", L"env. spectrum_3_2024_03_07_09_05_04_042", L"env spectrum_003"},
         }) {
        EXPECT_EQ(TimedTypeName(c.type, 3, time), c.timed);
        EXPECT_EQ(IndexedTypeName(c.type, 3), c.indexed);
    }
    EXPECT_EQ(IndexedTypeName(L"time", 1234), L"time_1234");
}

TEST(MeasExportNames, ChannelsAreThreeDigitNumbersJoinedByAnd)
{
    k7700::DataCellTypeParam one = k7700::DataCellTypeParam::Default();
    one.SetType(k7700::DT_SPEC, 0, true);
    const uint8_t fifth = 4;
    ASSERT_TRUE(one.SetChannel(&fifth));
    EXPECT_EQ(MeasChannelText(one), L"005");

    k7700::DataCellTypeParam two = k7700::DataCellTypeParam::Default();
    two.SetType(k7700::DT_FRESP, 0, true);
    uint8_t* first = two.GetChannelByIndex(0);
    uint8_t* second = two.GetChannelByIndex(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    *first = 0;
    *second = 11;
    EXPECT_EQ(MeasChannelText(two), L"001and012");
}

TEST(ExportStageTest, ACommittedStageReplacesFilesAndFoldersOfItsNames)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir.path() / "keep.txt", "keep");
    kr7test::write_bytes(dir.path() / "a.csv", "old");
    efs::create_directories(dir.path() / "run");
    kr7test::write_bytes(dir.path() / "run" / "old.csv", "old");

    ExportStage stage;
    ASSERT_EQ(stage.Open(dir.path().wstring()), 0);
    const efs::path staged(sys::wide_to_utf8(stage.Path()));
    EXPECT_EQ(staged.parent_path(), dir.path());
    kr7test::write_bytes(efs::path(sys::wide_to_utf8(stage.In(L"a.csv"))), "new");
    efs::create_directories(staged / "run");
    kr7test::write_bytes(staged / "run" / "1.csv", "one");
    // Until the commit the folder shows nothing new.
    EXPECT_EQ(kr7test::read_bytes(dir.path() / "a.csv"), "old");
    EXPECT_EQ(stage.Commit(), 0);

    EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{"a.csv", "keep.txt", "run"}));
    EXPECT_EQ(kr7test::read_bytes(dir.path() / "a.csv"), "new");
    EXPECT_EQ(entries_of(dir.path() / "run"), std::vector<std::string>{"1.csv"});
    EXPECT_FALSE(efs::exists(staged));
}

TEST(ExportStageTest, AnAbandonedOrDroppedStageLeavesTheFolderAsItWas)
{
    kr7test::TempDir dir;
    kr7test::write_bytes(dir.path() / "a.csv", "old");
    for (bool abandon : {true, false}) {
        efs::path staged;
        {
            ExportStage stage;
            ASSERT_EQ(stage.Open(dir.path().wstring()), 0);
            staged = efs::path(sys::wide_to_utf8(stage.Path()));
            kr7test::write_bytes(staged / "a.csv", "half");
            kr7test::write_bytes(staged / "b.csv", "half");
            if (abandon)
                stage.Abandon();
        }
        EXPECT_FALSE(efs::exists(staged)) << abandon;
        EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"a.csv"}) << abandon;
        EXPECT_EQ(kr7test::read_bytes(dir.path() / "a.csv"), "old") << abandon;
    }
    // A folder that does not exist takes no stage.
    ExportStage stage;
    EXPECT_NE(stage.Open((dir.path() / "missing").wstring()), 0);
}

} // namespace
