// The names the analyser page offers for exported files and the channel
// text of a measurement.

#include "modules/analyzer/measexport.h"

#include "core/base/datatype.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/wintime.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

namespace
{

// Both builders are run on the same type text, because they treat a dot differently: the timed
// name keeps the one in "env. spectrum", the indexed name drops it.
TEST(MeasExportNames, TypeTextsLoseWhatAFileNameCannotHold)
{
    sys::SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 7;
    st.wHour = 9;
    st.wMinute = 5;
    st.wSecond = 4;
    // A two-digit count of milliseconds shows the padding: 42 must appear as 042 at the end of the
    // timed name.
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
    // Three digits are a minimum width, not a limit: 3 becomes 003, but 1234 keeps its four
    // digits.
    EXPECT_EQ(IndexedTypeName(L"time", 1234), L"time_1234");
}

TEST(MeasExportNames, ChannelsAreThreeDigitNumbersJoinedByAnd)
{
    k7700::DataCellTypeParam one = k7700::DataCellTypeParam::Default();
    one.SetType(k7700::DT_SPEC, 0, true);
    // Channels are stored from 0 and written from 1, so a stored 4 reads 005.
    const uint8_t fifth = 4;
    ASSERT_TRUE(one.SetChannel(&fifth));
    EXPECT_EQ(MeasChannelText(one), L"005");

    k7700::DataCellTypeParam two = k7700::DataCellTypeParam::Default();
    two.SetType(k7700::DT_FRESP, 0, true);
    // These pointers lead into the parameter itself, so writing 0 and 11 through them is what
    // makes its text 001and012.
    uint8_t* first = two.GetChannelByIndex(0);
    uint8_t* second = two.GetChannelByIndex(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    *first = 0;
    *second = 11;
    EXPECT_EQ(MeasChannelText(two), L"001and012");
}

} // namespace
