/*
 * Checks typed reads of settings from a real ini file, and that colours and integers written there
 * read back unchanged. Before each test the fixture writes a fresh skin.ini into its own temporary
 * folder, and the tests reach it by path. Most cases pass a default that differs from the stored
 * text, so a fallback shows.
 */
#include "app/inifuncs.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

namespace
{

class IniFuncsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kr7test::write_bytes(dir / "skin.ini", "[S]\n"
                                               "b1=1\nb2=ON\nb3=False\nb4=\n"
                                               "i1=12abc\ni2=x\ni3=-4\ni4=99999999999\n"
                                               "c1=255;0;-1\nc2=1;2\nc3=1;2;3\nc4=0;0;256\n"
                                               "d1=0.25\nd2=nan\ns1=\ns2=  text  \n");
        file = (dir / "skin.ini").wstring();
    }
    kr7test::TempDir dir;
    std::wstring file;
};

TEST_F(IniFuncsTest, BooleansAreWordsOnly)
{
    EXPECT_TRUE(IniReadBool(L"S", L"b1", true, file));
    // Read with both defaults, "1" returns each one back, so digits don't count as booleans.
    EXPECT_FALSE(IniReadBool(L"S", L"b1", false, file));
    EXPECT_TRUE(IniReadBool(L"S", L"b2", false, file));
    EXPECT_FALSE(IniReadBool(L"S", L"b3", true, file));
    EXPECT_TRUE(IniReadBool(L"S", L"b4", true, file));
    EXPECT_TRUE(IniReadBool(L"S", L"missing", true, file));
}

TEST_F(IniFuncsTest, NumbersAndBounds)
{
    // The bound applies to the default too: i4 overflows int32_t and gives 5, which is not below
    // 4, so 0 comes back.
    const struct {
        const wchar_t* key;
        int32_t def;
        int32_t expected;
        int32_t expectedBelow4;
    } cases[] = {
        {L"i1", 0, 12, 0}, {L"i2", 3, 3, 3},      {L"i3", 0, -4, 0},
        {L"i4", 5, 5, 0},  {L"missing", 7, 7, 0}, {L"missing", 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.expected);
        EXPECT_EQ(IniReadInt(L"S", c.key, c.def, file), c.expected);
        EXPECT_EQ(IniReadIntBelow(L"S", c.key, c.def, file, 4), c.expectedBelow4);
    }
    EXPECT_DOUBLE_EQ(IniReadDouble(L"S", L"d1", 0, file), 0.25);
    EXPECT_DOUBLE_EQ(IniReadDouble(L"S", L"d2", 1.5, file), 1.5);
}

TEST_F(IniFuncsTest, ColoursNeedThreeBytes)
{
    EXPECT_EQ(IniReadColor(L"S", L"c1", 7, file), 7u);
    EXPECT_EQ(IniReadColor(L"S", L"c2", 7, file), 7u);
    // The first component is the low byte: 1 + 2*256 + 3*65536 = 197121.
    EXPECT_EQ(IniReadColor(L"S", L"c3", 7, file), 197121u);
    EXPECT_EQ(IniReadColor(L"S", L"c4", 7, file), 7u);
    ASSERT_TRUE(IniWriteColor(L"T", L"c", 197121u, file));
    // Default 0 differs from the written value, so a lost write can't pass.
    EXPECT_EQ(IniReadColor(L"T", L"c", 0, file), 197121u);
    ASSERT_TRUE(IniWriteInt(L"T", L"i", -17, file));
    EXPECT_EQ(IniReadInt(L"T", L"i", 0, file), -17);
}

TEST_F(IniFuncsTest, EmptyStringGivesTheDefault)
{
    std::wstring out;
    IniReadString(out, L"S", L"s1", L"def", file);
    EXPECT_EQ(out, L"def");
    IniReadString(out, L"S", L"s2", L"def", file);
    EXPECT_EQ(out, L"text");
}

} // namespace
