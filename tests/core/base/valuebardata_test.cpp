// The value record of a level meter.

#include "core/base/valuebardata.h"

#include <gtest/gtest.h>

namespace
{

TEST(ValueBarData, ResetRestoresTheStartValuesAndKeepsTheListStorage)
{
    ValueBarData d;
    d.value = 3.5;
    d.scale = -0.1;
    d.unitText = L"mm/s";
    d.icpError = d.overload = true;
    d.channel = 4;
    d.status = 0x4000004;
    d.channels = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Reset has to empty the list without releasing its memory, so the capacity is noted here and
    // compared afterwards.
    const size_t capacity = d.channels.capacity();

    // Taken before Reset, so that its nine channels can later show that the two records share no
    // list.
    ValueBarData copy = d;
    EXPECT_EQ(copy.channels, d.channels);
    EXPECT_EQ(copy.unitText, CString(L"mm/s"));

    d.Reset();
    const ValueBarData fresh;
    EXPECT_EQ(d.value, fresh.value);
    // The start scale is 1 and not 0, and the start text is a dash.
    EXPECT_EQ(d.scale, 1.0);
    EXPECT_EQ(d.unitText, CString(L"-"));
    EXPECT_FALSE(d.icpError || d.overload);
    EXPECT_EQ(d.channel, 0);
    EXPECT_EQ(d.status, 0u);
    EXPECT_TRUE(d.channels.empty());
    EXPECT_EQ(d.channels.capacity(), capacity);
    EXPECT_EQ(copy.channels.size(), 9u); // the copy is its own
}

} // namespace
