/*
 * Tests how a group of spectrum buffers agrees on one machine speed. Every test builds its buffers
 * by hand with a single line in an otherwise empty spectrum, adds them to a group and reads
 * GetSpeed. The group searches around a member's nominal speed, divides the peak found by the
 * member's order and lets the strongest peak win; without a peak it falls back to a nominal speed.
 * The result is cached until Invalidate or another Add, unless the group was made without caching.
 */
#include "engine/speeddetectiongroup.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "model/buffer/databuffer_kinds.h"

namespace
{

using namespace k7700;
using SignalAnalysis::SpeedDetectionGroup;

constexpr double kSpacing = 2.0; // Hz a line
constexpr uint32_t kLines = 64;

// A spectrum buffer with a rectangular window whose record holds one
// isolated line of `amplitude` at `peakLine` (none for a negative line).
std::unique_ptr<DataBufferSpec> spectrum(double nominal, int peakLine, double amplitude = 1.0,
                                         uint32_t status = 0, bool hasRecord = true)
{
    MeasItem item;
    item.id = 1;
    item.typeParam.SetType(DT_SPEC, 0, true);
    // The window is changed in a copy and set back as a whole.
    SpecWindowParams window = *item.typeParam.GetWindow();
    window.type = SPEC_WIN_RECTANGULAR;
    item.typeParam.SetWindow(&window);
    std::unique_ptr<DataBufferSpec> buffer(dynamic_cast<DataBufferSpec*>(DataBuffer::Create(&item, nullptr)));
    buffer->values.assign(kLines, 0.0);
    if (peakLine >= 0)
        buffer->values[static_cast<size_t>(peakLine)] = amplitude;
    // No measurement runs, so the header fields the search depends on are filled in here.
    buffer->header.valueCount = kLines;
    buffer->header.resolution = kSpacing;
    buffer->header.speed = nominal;
    buffer->header.status = status;
    buffer->hasRecord = hasRecord ? 1 : 0;
    return buffer;
}

std::unique_ptr<SpeedDetectionGroup> group_of(int32_t machine = 7)
{
    // The second argument, false, keeps caching on. With the tolerance of 2 the lines at 24 and 26
    // Hz are found around 25 Hz.
    auto group = std::make_unique<SpeedDetectionGroup>(machine, false);
    group->SetTolerance(2.0);
    return group;
}

TEST(SpeedDetectionGroup, TheStrongestPeakAroundTheNominalSpeedGivesTheSpeed)
{
    // Lines at 26 Hz (weak) and 24 Hz (strong, a second-order peak).
    auto weak = spectrum(25.0, 13, 1.0);
    auto strong = spectrum(25.0, 12, 3.0);
    auto owned = group_of();
    SpeedDetectionGroup& group = *owned;
    EXPECT_EQ(group.GetMachineId(), 7);
    EXPECT_EQ(group.GetSpeed(), 0.0); // no members
    ASSERT_TRUE(group.Add(weak.get()));
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 26.0);
    // Amplitude 3 beats 1, and the peak at 24 Hz is of order 2, so the speed is 24 / 2 = 12 Hz.
    ASSERT_TRUE(group.Add(strong.get(), 2.0));
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 12.0);
    // A peak beyond the tolerance is not searched: 30 Hz around 25 Hz.
    auto far = spectrum(25.0, 15, 9.0);
    // With amplitude 9 this member would win if its line were searched, giving 30 Hz.
    ASSERT_TRUE(group.Add(far.get()));
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 12.0);
}

TEST(SpeedDetectionGroup, MembersThatCannotBeSearchedGiveTheirNominalSpeed)
{
    struct Case {
        const char* what;
        double nominal;
        int peakLine;
        // The bits of the second case leave a member searchable, while 0x100 excludes it.
        uint32_t status;
        bool hasRecord;
        uint32_t valueCount;
        // 26 means the peak was used, 25 the nominal speed, and 0 that the nominal speed itself is
        // unusable, even though the line at 26 Hz is there.
        double expected;
    };
    const Case cases[] = {
        {"searched", 25.0, 13, 0, true, kLines, 26.0},
        {"warnings, errors and condition bits are searched", 25.0, 13, 0x4000000 | 0x20000 | 0x2, true,
         kLines, 26.0},
        {"no record", 25.0, 13, 0, false, kLines, 25.0},
        {"empty record", 25.0, 13, 0, true, 0, 25.0},
        {"another status bit", 25.0, 13, 0x100, true, kLines, 25.0},
        {"no peak in the band", 25.0, -1, 0, true, kLines, 25.0},
        {"no nominal speed", 0.0, 13, 0, true, kLines, 0.0},
        {"negative nominal speed", -5.0, 13, 0, true, kLines, 0.0},
        {"nominal speed without a value", DBL_MAX, 13, 0, true, kLines, 0.0},
    };
    for (const Case& c : cases) {
        auto member = spectrum(c.nominal, c.peakLine, 1.0, c.status, c.hasRecord);
        // Overrides the count set by the builder. The values stay in place, so the empty case
        // shows that the header's count decides.
        member->header.valueCount = c.valueCount;
        auto owned = group_of();
        SpeedDetectionGroup& group = *owned;
        group.Add(member.get());
        EXPECT_DOUBLE_EQ(group.GetSpeed(), c.expected) << c.what;
    }
}

TEST(SpeedDetectionGroup, AFoundPeakOutranksTheNominalSpeedOfAnotherMember)
{
    // Has no record, so it can offer just its nominal 30 Hz. It joins first, which must not give
    // it precedence over the weak but real peak of the other.
    auto unsearched = spectrum(30.0, 15, 1.0, 0, false);
    auto searched = spectrum(25.0, 13, 0.5);
    auto owned = group_of();
    SpeedDetectionGroup& group = *owned;
    group.Add(unsearched.get());
    group.Add(searched.get());
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 26.0);
}

TEST(SpeedDetectionGroup, TheSpeedIsKeptUntilInvalidatedOrAMemberJoins)
{
    auto member = spectrum(25.0, 13);
    auto owned = group_of();
    SpeedDetectionGroup& group = *owned;
    group.Add(member.get());
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 26.0);
    // The peak moves from 26 to 24 Hz behind the group's back. The cached 26 stays until
    // Invalidate.
    member->values.assign(kLines, 0.0);
    member->values[12] = 1.0;
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 26.0);
    group.Invalidate();
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 24.0);
    member->values[12] = 0.0;
    member->values[13] = 1.0;
    auto other = spectrum(25.0, -1);
    group.Add(other.get());
    EXPECT_DOUBLE_EQ(group.GetSpeed(), 26.0);

    // Without caching every call searches again.
    SpeedDetectionGroup uncached(1, true);
    uncached.SetTolerance(2.0);
    uncached.Add(member.get());
    EXPECT_DOUBLE_EQ(uncached.GetSpeed(), 26.0);
    member->values[13] = 0.0;
    member->values[12] = 1.0;
    EXPECT_DOUBLE_EQ(uncached.GetSpeed(), 24.0);
}

TEST(SpeedDetectionGroup, OnlySpectrumBuffersJoin)
{
    MeasItem item;
    item.typeParam.SetType(DT_WIDEBAND, 0, true);
    std::unique_ptr<DataBuffer> overall(DataBuffer::Create(&item, nullptr));
    // Makes sure the refusal below is due to the kind of buffer and not to a null pointer.
    ASSERT_TRUE(overall);
    auto owned = group_of();
    SpeedDetectionGroup& group = *owned;
    EXPECT_FALSE(group.Add(overall.get()));
    EXPECT_FALSE(group.Add(nullptr));
}

} // namespace
