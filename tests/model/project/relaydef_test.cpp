// Relay definition record: the hand-laid file, sizes, short blocks, equality.

#include <gtest/gtest.h>

#include <vector>

#include "model/project/relaydef.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using projecttest::read_from;

TEST(RelayDef, HandLaidFileDecodes)
{
    const std::vector<uint8_t> bytes = projecttest::fixture_bytes("relay_def.bin");
    // The fixed part takes 29 bytes and the four characters of "Pump" two bytes each: 29 + 8 = 37.
    ASSERT_EQ(bytes.size(), 37u);
    RelayDef def;
    bool atEnd = false;
    ASSERT_TRUE(read_from(bytes, def, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(def.relay, 4u);
    EXPECT_EQ(def.start_delay, 10);
    EXPECT_EQ(def.value_d, -1);
    EXPECT_TRUE(def.flag);
    EXPECT_EQ(def.value_e, 0);
    EXPECT_EQ(def.active_state, 2);
    EXPECT_EQ(def.name, L"Pump");
    EXPECT_EQ(recbytes::written(def), bytes);
}

TEST(RelayDef, DefaultBytesAndShortBlock)
{
    recbytes::Bytes expected;
    // The leading size counts itself: seven four-byte fields and the one-byte flag make 29. The
    // last field is the length of the empty name.
    expected.u32(29).u32(0).i32(0).i32(0).u8(0).i32(1).i32(1).u32(0);
    EXPECT_EQ(recbytes::written(RelayDef()), expected.data);

    RelayDef named;
    named.name = L"Fan!";
    EXPECT_EQ(named.GetStoredSize(), 37u);

    // Cut after the flag: the later fields keep their defaults.
    recbytes::Bytes cut;
    // The flag byte is 2, so reading it as true shows that values other than 1 also count as set.
    cut.u32(0).u32(3).i32(5).i32(6).u8(2);
    RelayDef read;
    ASSERT_TRUE(read_from(cut.block(), read));
    EXPECT_EQ(read.relay, 3u);
    EXPECT_TRUE(read.flag);
    EXPECT_EQ(read.value_e, 1);
    EXPECT_EQ(read.active_state, 1);
    EXPECT_TRUE(read.name.empty());
}

TEST(RelayDef, NamesMustMatchExactly)
{
    RelayDef a;
    RelayDef b;
    a.name = L"Relay1";
    b.name = L"Relay2";
    EXPECT_NE(a, b);
    // "Relay1" is the beginning of this name, so a comparison over the shorter length alone would
    // wrongly find them equal.
    b.name = L"Relay1x";
    EXPECT_NE(a, b);
    b.name = L"Relay1";
    EXPECT_EQ(a, b);
    // The default is 1, so this single field is enough to make the records differ.
    b.active_state = 0;
    EXPECT_NE(a, b);
}
