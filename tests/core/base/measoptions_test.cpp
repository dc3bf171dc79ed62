// The measurement options record: its stored block against hand-built
// bytes, older versions of it, equality and the small accessors.

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/measoptions.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using recbytes::Bytes;
using recbytes::read_back;
using recbytes::written;

namespace
{

// The fields from position 4 up to the end of the eleven flags (position
// 136), as the default record stores them.
Bytes default_head()
{
    Bytes b;
    // The leading u32 fills positions 0 to 3, so the first flag falls at 4. Fields are packed
    // without padding, which puts the f64 of 1.0 at 25 and 33 and the 100.0 at 54.
    b.u32(0).u8(1).i32(3).i32(0).i32(0).i32(0).u32(0).f64(1.0).f64(1.0).u32(0).u32(0).u8(0).i32(0).f64(100.0);
    b.u8(0).u8(0).i32(0).i32(0).u8(0).i32(0).i32(0).u8(0).u8(0).f64(120.0);
    for (int i = 0; i < 6; ++i)
        b.u8(0);
    // Seven words from position 97; the last one, at 121, is the binary choice.
    for (int i = 0; i < 7; ++i)
        b.u32(0);
    for (int i = 0; i < 11; ++i)
        b.u8(1);
    return b;
}

} // namespace

TEST(OptionsBlock, DefaultRecord)
{
    Bytes b = default_head();
    EXPECT_EQ(b.data.size(), 136u);
    // The unit takes 36 bytes, from 136 to 171. Two words, two reals and four words follow, and
    // the last of these, at 208, is the count of an empty list: 212 bytes in all.
    b.unit(UNIT_NONE, 4).u32(0).u32(0).f64(1.0).f64(1.0).u32(0).u32(2).u32(0).u32(0);
    const std::vector<uint8_t> expected = b.block();
    EXPECT_EQ(expected.size(), 212u);
    EXPECT_EQ(MeasOptions().StoredSize(), 212u);
    EXPECT_EQ(written(MeasOptions()), expected);
    MeasOptions back;
    // Set away from the defaults first, so that the comparison fails if reading leaves old
    // contents in place.
    back.int5 = 8;
    back.values208 = {1};
    ASSERT_TRUE(read_back(expected, back));
    EXPECT_EQ(back, MeasOptions());
}

TEST(OptionsBlock, EveryFieldAtItsPosition)
{
    // Each field set here differs from its default, and several values echo their position, so a
    // shifted or forgotten field shows.
    MeasOptions o;
    o.flag4 = false;
    o.int9 = -9;
    o.real33 = 33.5;
    o.flag49 = true;
    o.byte63 = 0xC3;
    o.mode64 = 2;
    o.detectType = 1;
    o.real83 = 83.0;
    o.switches91[5] = true;
    o.binaryChoice = 1;
    o.flags125[10] = false;
    o.unit136 = Unit(UNIT_M_S, 5);
    o.real188 = 188.0;
    o.enum204 = 7;
    o.values208 = {10, -20, 30};
    // 212 bytes plus three list values of 4 bytes each.
    EXPECT_EQ(o.StoredSize(), 224u);

    const std::vector<uint8_t> bytes = written(o);
    ASSERT_EQ(bytes.size(), 224u);
    // Copies the bytes out because positions such as 9 and 33 are not aligned for their types. The
    // type of the expected value decides how many bytes are compared, hence the explicit casts
    // below.
    auto at = [&](size_t position, const auto& expected) {
        std::remove_cvref_t<decltype(expected)> value{};
        std::memcpy(&value, bytes.data() + position, sizeof value);
        return value == expected;
    };
    EXPECT_EQ(bytes[4], 0);
    EXPECT_TRUE(at(9, int32_t(-9)));
    EXPECT_TRUE(at(33, 33.5));
    EXPECT_EQ(bytes[49], 1);
    EXPECT_EQ(bytes[63], 0xC3);
    EXPECT_TRUE(at(64, int32_t(2)));
    EXPECT_TRUE(at(77, int32_t(1)));
    EXPECT_TRUE(at(83, 83.0));
    EXPECT_EQ(bytes[96], 1);
    EXPECT_TRUE(at(121, uint32_t(1)));
    EXPECT_EQ(bytes[135], 0);
    EXPECT_TRUE(at(136, uint32_t(36)));
    EXPECT_TRUE(at(140, int32_t(UNIT_M_S)));
    EXPECT_TRUE(at(188, 188.0));
    EXPECT_TRUE(at(204, uint32_t(7)));
    EXPECT_TRUE(at(208, uint32_t(3)));
    EXPECT_TRUE(at(216, int32_t(-20)));

    MeasOptions back;
    ASSERT_TRUE(read_back(bytes, back));
    EXPECT_EQ(back, o);
    // Equality ignores this flag, so it needs a check of its own.
    EXPECT_TRUE(back.flag49);
    EXPECT_EQ(back.values208, o.values208);
}

// A version that stopped after the eleven flags.
TEST(OptionsBlock, OlderBlockKeepsTheLaterDefaults)
{
    Bytes b = default_head();
    b.data[4] = 2;   // a flag stored as 2
    b.data[121] = 5; // an out-of-range choice
    const std::vector<uint8_t> old = b.block();
    ASSERT_EQ(old.size(), 136u);
    MeasOptions back;
    // The block ends before these fields. They are given other values so that the test sees
    // reading put the defaults back.
    back.unit136 = Unit(UNIT_G, 4);
    back.real180 = 5.0;
    back.enum200 = 0;
    back.values208 = {1, 2};
    ASSERT_TRUE(read_back(old, back));
    EXPECT_TRUE(back.flag4);
    EXPECT_EQ(back.unit136, Unit());
    EXPECT_EQ(back.real180, 1.0);
    EXPECT_EQ(back.real188, 1.0);
    EXPECT_EQ(back.enum200, 2u);
    EXPECT_TRUE(back.values208.empty());
    // Reading accepts the stored 5 as it is; validity is a separate question, and
    // NormaliseBinaryChoice turns the 5 into 0.
    EXPECT_FALSE(back.IsBinaryChoiceValid());
    back.NormaliseBinaryChoice();
    EXPECT_EQ(back.binaryChoice, 0u);
    EXPECT_TRUE(back.IsBinaryChoiceValid());
}

TEST(OptionsRecord, EqualityIgnoresOnlyFlag49)
{
    MeasOptions a, b;
    b.flag49 = true;
    EXPECT_EQ(a, b);
    // Two NaNs count as equal here, unlike with a plain ==.
    a.real54 = b.real54 = std::nan("");
    EXPECT_EQ(a, b);
    b.values208 = {0};
    EXPECT_NE(a, b);
    // Copying a again removes the previous difference, so each comparison rests on one field.
    b = a;
    b.flags125[3] = false;
    EXPECT_NE(a, b);
    b = a;
    b.byte63 = 1;
    EXPECT_NE(a, b);
    b = a;
    b.unit136 = Unit(UNIT_HZ, 4);
    EXPECT_NE(a, b);
}

TEST(OptionsRecord, Accessors)
{
    MeasOptions o;
    struct Case {
        int32_t value;
        bool mode23;
        bool mode12;
    };
    const Case cases[] = {
        {0, false, false}, {1, false, true}, {2, true, true}, {3, true, false}, {4, false, false}};
    for (const Case& c : cases) {
        // Both mode fields get the same value, so the table fixes only which values count: 2 and 3
        // for one accessor, 1 and 2 for the other.
        o.mode64 = o.mode68 = c.value;
        EXPECT_EQ(o.HasMode23(), c.mode23) << c.value;
        EXPECT_EQ(o.HasMode12(), c.mode12) << c.value;
    }
    for (bool& s : o.switches91)
        s = true;
    o.ClearFirstFiveSwitches();
    EXPECT_FALSE(o.switches91[4]);
    EXPECT_TRUE(o.switches91[5]);

    // The type in the record wins if set, then the argument, and 3 if both are 0.
    EXPECT_EQ(detect_type_or_default(o, 0), 3);
    EXPECT_EQ(detect_type_or_default(o, 2), 2);
    o.detectType = 1;
    EXPECT_EQ(detect_type_or_default(o, 2), 1);
    EXPECT_TRUE(is_zero_or_one(1));
    EXPECT_FALSE(is_zero_or_one(2));
}
