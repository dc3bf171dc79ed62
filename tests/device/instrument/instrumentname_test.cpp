/*
 * Checks that the model name follows the generation number set last, with a fallback name for a
 * number such as -1.
 */
#include "device/instrument/instrumentname.h"

#include <gtest/gtest.h>

TEST(InstrumentName, ModelNameByGenerationOrUnknown)
{
    struct Case {
        int32_t generation;
        const wchar_t* name;
    } cases[] = {{0, L"KR7"}, {1, L"KR7 II"}, {2, L"KR8"}, {-1, L"Unknown Brenk Instrument"}};
    for (const Case& c : cases) {
        SetInstrumentGeneration(c.generation);
        EXPECT_EQ(InstrumentName(), c.name) << c.generation;
    }
}
