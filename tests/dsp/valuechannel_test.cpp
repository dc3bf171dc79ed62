/*
 * Checks how a value channel turns a buffer's stored numbers into displayed values. The offset of
 * the channel is added for the current record only; with conversion on, the unit is changed first
 * and the display form (peak, decibels, phase range) is applied after it. TableBuffer supplies the
 * inputs from plain fields: a test sets fields, calls Init, then reads values. After changing a
 * field, the tests call Init again before they read.
 */
#include "dsp/valuechannel.h"

#include "core/base/undef.h"
#include "core/base/units.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

// A buffer reduced to what a value channel reads of it.
struct TableBuffer : ValueChannelBuffer {
    std::vector<double> current{1.0, -90.0, 1e-3};
    std::vector<double> reference{2.0, 3.0, 4.0};
    // A kind for which the detection matters; kind 4 below ignores it.
    int kind = 6;
    int32_t displayMode = 0;
    int32_t detection = 3; // RMS
    k7700::Unit typeUnit = k7700::units::m_s;
    k7700::Unit displayUnit = k7700::units::m_s;
    bool displayValid = true;
    // Both are exact in binary, so sums such as 1.0 + 0.5 can be compared with EXPECT_EQ.
    float t0 = 0.5f, t1 = 0.25f;
    double a = 0.0, b = 0.0;
    std::wstring demodulation;

    // The channel number is ignored, so channels 0 and 1 read the same table and differ only in
    // their offset. An empty table is reported as null, which is how a record without values looks
    // to the channel.
    const double* Values(int, bool cur) const override
    {
        const std::vector<double>& v = cur ? current : reference;
        return v.empty() ? nullptr : v.data();
    }
    int Kind(int) const override { return kind; }
    const int32_t* DisplayMode() const override { return &displayMode; }
    const int32_t* Detection() const override { return &detection; }
    const k7700::Unit* TypeUnit() const override { return &typeUnit; }
    const k7700::Unit* DisplayUnit() const override { return displayValid ? &displayUnit : nullptr; }
    void ChannelOffsets(float& o0, float& o1) const override
    {
        o0 = t0;
        o1 = t1;
    }
    void SensorAngles(double& oa, double& ob) const override
    {
        oa = a;
        ob = b;
    }
    std::wstring DemodulationName() const override { return demodulation; }
};

class ValueChannelTest : public ::testing::Test
{
  protected:
    // The phase range source is set outside the fixture, so it would otherwise stay in force for
    // later tests.
    void TearDown() override { set_phase_range_source(nullptr); }
    TableBuffer buffer;
    ValueChannel channel;
};

TEST_F(ValueChannelTest, WithoutConversionAddsOnlyTheOffsetOfTheCurrentRecord)
{
    // The other unit and the peak detection would change the result if they were applied. With the
    // last Init argument false neither is, and 1.0 + 0.5 stays 1.5.
    buffer.displayUnit = k7700::units::mm_s;
    buffer.detection = 1;
    channel.Init(buffer, 0, true, false);
    EXPECT_EQ(channel.ValueAt(0), 1.5);
    EXPECT_EQ(channel.DisplayUnit(), channel.MeasuredUnit());
    channel.Init(buffer, 1, false, false);
    EXPECT_EQ(channel.ValueAt(0), 2.0) << "the reference record has no offset";
}

TEST_F(ValueChannelTest, ConvertsUnitsThenTheDisplayForm)
{
    buffer.t0 = 0.0f;
    buffer.displayUnit = k7700::units::mm_s;
    channel.Init(buffer, 0, true, true);
    EXPECT_DOUBLE_EQ(channel.ValueAt(0), 1000.0) << "m/s shown in mm/s";

    buffer.detection = 1; // peak, from the stored RMS
    channel.Init(buffer, 0, true, true);
    EXPECT_DOUBLE_EQ(channel.ValueAt(0), 1000.0 * std::sqrt(2.0));
    // UnitValueAt stops after the unit conversion at 1000, while ValueAt goes on to the peak, 1000
    // times the square root of 2, about 1414.2.
    EXPECT_DOUBLE_EQ(channel.UnitValueAt(0), 1000.0);

    buffer.kind = 4; // a kind without detection ignores it
    channel.Init(buffer, 0, true, true);
    EXPECT_DOUBLE_EQ(channel.ValueAt(0), 1000.0);
}

TEST_F(ValueChannelTest, DecibelsAgainstTheDisplayUnitsReference)
{
    const k7700::Unit acceleration = k7700::units::m_s2;
    buffer.typeUnit = buffer.displayUnit = acceleration;
    buffer.displayMode = 2;
    ASSERT_EQ(acceleration.GetScale(), 1e-6);
    channel.Init(buffer, 0, false, true);
    // The unit's scale of 1e-6 is the reference: 20·log10(1e-3 / 1e-6) = 20·3 = 60.
    EXPECT_NEAR(channel.Convert(1e-3), 60.0, 1e-12);
    EXPECT_TRUE(k7700::is_undef(channel.Convert(0.0))) << "no level for 0";
}

TEST_F(ValueChannelTest, PhasesFollowThePhaseRangeSetting)
{
    buffer.kind = 9; // the degree, whatever the type's unit
    buffer.t1 = 0.0f;
    channel.Init(buffer, 1, true, true);
    EXPECT_EQ(channel.ValueAt(1), -90.0);
    // A source returning 1 selects the range from 0 up, so -90 is shown as -90 + 360 = 270.
    // Without a source the stored -90 is kept.
    set_phase_range_source([] { return 1; });
    channel.Init(buffer, 1, true, true);
    EXPECT_EQ(channel.ValueAt(1), 270.0);
    EXPECT_EQ(*channel.MeasuredUnit(), k7700::units::degree);
}

TEST_F(ValueChannelTest, AbsentOffsetGivesNoValue)
{
    // FLT_MAX marks an absent offset. It must not be added as a number, so the value itself
    // becomes undefined, even without conversion.
    buffer.t0 = static_cast<float>(FLT_MAX);
    channel.Init(buffer, 0, true, false);
    EXPECT_TRUE(k7700::is_undef(channel.RawValueAt(0)));
    EXPECT_TRUE(k7700::is_undef(channel.ValueAt(0)));
    buffer.current.clear(); // a record without values
    channel.Init(buffer, 0, true, false);
    EXPECT_TRUE(k7700::is_undef(channel.RawValueAt(0)));
}

TEST(ChannelOffset, ResolvesThePairIntoXAndY)
{
    const double undef = k7700::undef_value();
    struct Row {
        int c;
        float t0, t1;
        double a, b, want;
    };
    // Components 0 and 1 return t0 and t1 as they are; 2 and 3 combine them with the two sensor
    // angles into X and Y. Two angles of 0 or an absent t0 give no value. Angles of 10 and 0 are
    // too close to resolve, since sin 10° is about 0.17, and give 0.
    const Row rows[] = {
        {0, 0.5f, 0.25f, 0, 0, 0.5},   {1, 0.5f, 0.25f, 0, 0, 0.25},
        {2, 0.5f, 0.25f, 90, 0, -0.5}, {3, 0.5f, 0.25f, 90, 0, -0.25}, // X = −t0, Y = −t1
        {2, 0.5f, 0.25f, 0, 0, undef}, {2, FLT_MAX, 0.25f, 90, 0, undef},
        {2, 0.5f, 0.25f, 400, 0, 0.0}, {3, 0.5f, 0.25f, 10, 0, 0.0}, // |sin(A − B)| < 0.5
        {4, 0.5f, 0.25f, 90, 0, 0.0},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(channel_offset(r.c, r.t0, r.t1, r.a, r.b), r.want, 1e-12) << r.c << " " << r.a;
}

TEST_F(ValueChannelTest, LabelsAndUnitTexts)
{
    struct Row {
        int kind;
        const wchar_t* label;
        bool unitText;
    };
    const Row rows[] = {{0, L"", false},   {2, L"X", true},    {9, L"P", true},       {10, L"S", true},
                        {13, L"Re", true}, {17, L"dB", false}, {19, L"Crest", false}, {23, L"Amax", true}};
    for (const Row& r : rows) {
        buffer.kind = r.kind;
        channel.InitWithTexts(buffer, 0, true, true);
        EXPECT_EQ(std::wstring(channel.Label()), r.label) << r.kind;
        // Only the presence of a unit text is checked, so the wording of units may change without
        // breaking this test.
        EXPECT_EQ(!std::wstring(channel.UnitText()).empty(), r.unitText) << r.kind;
    }
    // Kind 1 takes the demodulation name as its label and falls back to Y when that name is empty.
    buffer.kind = 1;
    channel.InitWithTexts(buffer, 0, true, true);
    EXPECT_EQ(std::wstring(channel.Label()), L"Y");
    buffer.demodulation = L"Envelope";
    channel.InitWithTexts(buffer, 0, true, true);
    EXPECT_EQ(std::wstring(channel.Label()), L"Envelope");
}

} // namespace
