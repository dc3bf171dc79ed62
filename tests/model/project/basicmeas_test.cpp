// Basic measurement records compare name bytes, then definitions; never ids.

#include <gtest/gtest.h>

#include "model/project/basicmeas.h"

using namespace k7700;

TEST(BasicMeasurement, Equality)
{
    BasicMeasurement a;
    BasicMeasurement b;
    EXPECT_EQ(a, b);
    b.id = 12;
    EXPECT_EQ(a, b);
    a.name = "Pump";
    b.name = "pump";
    EXPECT_NE(a, b);
    b.name = "Pump";
    b.definition.SetType(DT_SPEC, 0, true);
    EXPECT_NE(a, b);
    a.name = "M\xC3\xBChle"; // UTF-8: the letter takes two bytes
    EXPECT_EQ(a.name.size(), 6u);
    b = a;
    EXPECT_EQ(a, b);
}
