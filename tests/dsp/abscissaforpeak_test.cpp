/*
 * Checks the straight-line mapping between an index and its abscissa, x = x0 + index × dx, in its
 * two forms: one built from the two numbers, the other reading them from a record.
 */
#include "dsp/abscissaforpeak.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace SignalAnalysis;

// The two mappings agree, and each maps an abscissa to its index and back.
TEST(AbscissaForPeak, MapsBetweenLinesAndAbscissas)
{
    struct Row {
        double x0, dx;
        int bin;
        double binAbscissa, x, index;
    };
    // With x0 10 and dx 2, bin 3 lies at 16 and abscissa 11 at index 0.5. Indexes may be
    // fractional or negative; they are not cut at 0. The values are exact in binary, so equality
    // can be tested.
    const Row rows[] = {
        {0.0, 0.5, 4, 2.0, 2.25, 4.5},
        {10.0, 2.0, 3, 16.0, 11.0, 0.5},
        {-1.0, 0.25, 0, -1.0, -2.0, -4.0},
    };
    for (const Row& r : rows) {
        AbscissaRecord record;
        record.x0 = r.x0;
        record.dx = r.dx;
        const std::shared_ptr<const AbscissaForPeak> maps[] = {
            std::make_shared<AbscissaForPeakByParams>(r.x0, r.dx),
            std::make_shared<AbscissaForPeakByAbscissa>(&record)};
        for (const auto& m : maps) {
            EXPECT_EQ(m->Step(), r.dx);
            EXPECT_EQ(m->AbscissaAtIndex(r.bin), r.binAbscissa);
            EXPECT_EQ(m->IndexOf(r.x), r.index);
            EXPECT_EQ(m->AbscissaAt(r.index), r.x);
        }
    }
}

TEST(AbscissaForPeak, ByAbscissaFollowsTheRecord)
{
    AbscissaRecord record;
    // The map keeps the pointer and reads the record at each call, so the record must outlive it.
    const AbscissaForPeakByAbscissa map(&record);
    record.x0 = 5.0;
    record.dx = 0.5;
    EXPECT_EQ(map.AbscissaAtIndex(2), 6.0);
    record.dx = 1.0;
    EXPECT_EQ(map.IndexOf(8.0), 3.0);
}

} // namespace
