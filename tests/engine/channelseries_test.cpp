// The value series of a buffer as the exports read them: names by series
// kind, unit texts, the record's arrays or the record trend's series, and
// the view conversion switched on and off.

#include <gtest/gtest.h>

#include "engine/channelseries.h"
#include "tests/model/buffer/databuffer_support.h"

using namespace buftest;

namespace
{

// Gives each test its own temporary folder of records and puts the process-wide phase range source
// back afterwards.
class ChannelSeriesTest : public ::testing::Test
{
  protected:
    // The source is set through a free function and would outlive the test that installs it.
    // Clearing it here also covers a test that ends early on a failed ASSERT.
    void TearDown() override { set_phase_range_source(nullptr); }

    // Amplitudes (g) and phases of two stored records, the second current.
    std::unique_ptr<DataBuffer> Aps()
    {
        // Record i holds amplitude 2 + i, phases[i] and speed 20 + i, so the current record ends
        // up as 3 g, 45 degrees and 21 Hz, and the first as 2 g, -90 degrees and 20 Hz.
        auto writer = make_buffer(type_record(DT_APS));
        EXPECT_TRUE(writer->OpenDataFileAppend(dir.path().wstring()));
        auto& aps = dynamic_cast<DataBufferAps&>(*writer);
        const double phases[2] = {-90.0, 45.0};
        for (int i = 0; i < 2; ++i) {
            std::lock_guard guard(aps.GetLock());
            aps.amplitude = 2.0 + i;
            aps.phase = phases[i];
            // Starts from the buffer's own header, so fields not set here keep its values.
            DataRecordHeader h = aps.header;
            h.time = at(i + 1);
            h.readingsDone = 1;
            h.speed = 20.0 + i;
            EXPECT_TRUE(aps.CommitRecord(h, true, false));
        }
        // The writer is destroyed before a second buffer opens the same folder, so what the tests
        // read comes from the stored files.
        writer.reset();
        auto reader = make_buffer(type_record(DT_APS));
        EXPECT_TRUE(reader->Open(dir.path().wstring(), L""));
        // The index counts from 0, so this makes the second record current.
        EXPECT_TRUE(reader->LoadRecord(1));
        // at(0) lies before both record times, at(1) and at(2), so the trend takes in both
        // records.
        reader->RebuildTrendFrom(at(0));
        return reader;
    }

    kr7test::TempDir dir;
};

} // namespace

TEST_F(ChannelSeriesTest, RecordSeriesWithNamesAndUnits)
{
    auto buffer = Aps();
    // Declared after the buffer, the guard is released before the buffer and its lock are
    // destroyed; keep this order.
    std::lock_guard guard(buffer->GetLock());
    const ChannelSeries series(*buffer, ChannelSeries::Mode::Current, true);
    ASSERT_EQ(series.Count(), 2u);
    EXPECT_EQ(series.Name(0), L"A");
    EXPECT_EQ(series.Unit(0), L"g");
    EXPECT_EQ(series.Name(1), L"P");
    EXPECT_EQ(series.ValueAt(0, 0), 3.0);
    EXPECT_EQ(series.ValueAt(1, 0), 45.0);
}

TEST_F(ChannelSeriesTest, TrendSeriesIncludeTheSpeed)
{
    auto buffer = Aps();
    std::lock_guard guard(buffer->GetLock());
    const ChannelSeries series(*buffer, ChannelSeries::Mode::Trend, false);
    std::vector<std::wstring> names;
    for (size_t s = 0; s < series.Count(); ++s)
        names.push_back(series.Name(s).GetString());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"P", L"S", L"Re", L"Im"}));
    EXPECT_EQ(series.Unit(2), L"Hz");
    EXPECT_EQ(series.ValueAt(0, 0), 2.0);
    // Series 2 is the speed and index 1 the second record: 20 + 1 = 21.
    EXPECT_EQ(series.ValueAt(2, 1), 21.0);
}

TEST_F(ChannelSeriesTest, ConversionFoldsPhasesOnlyWhenOn)
{
    auto buffer = Aps();
    // With this source a phase of -90 reads as -90 + 360 = 270, provided the series converts.
    set_phase_range_source([] { return 1; });
    std::lock_guard guard(buffer->GetLock());
    const ChannelSeries converted(*buffer, ChannelSeries::Mode::Trend, true);
    const ChannelSeries stored(*buffer, ChannelSeries::Mode::Trend, false);
    EXPECT_EQ(converted.ValueAt(1, 0), 270.0);
    EXPECT_EQ(stored.ValueAt(1, 0), -90.0);
}

TEST_F(ChannelSeriesTest, ValuesAsShownAreInTheItemsDetectionWithTheReadingsOffset)
{
    // The current amplitude, 3 g RMS stored, as the item shows it (as the
    // value files write it). Before, they held the stored RMS whatever the
    // user chose, without the reading's offset; the exports keep both.
    const struct {
        const char* name;
        int32_t detection, scaleKind;
        float offset;
        double value;
        const wchar_t* unit;
    } cases[] = {
        {"RMS", 3, 0, 0.0f, 3.0, L"g RMS"},
        {"peak", 1, 0, 0.0f, 3.0 * std::sqrt(2.0), L"g 0-P"},
        {"peak to peak", 2, 0, 0.0f, 6.0 * std::sqrt(2.0), L"g P-P"},
        {"the channel's offset", 3, 0, 0.5f, 3.5, L"g RMS"},
    };
    auto buffer = Aps();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::lock_guard guard(buffer->GetLock());
        // All three settings are written in every pass, so no case inherits a value from the one
        // before.
        buffer->item.measParams.detectType = c.detection;
        buffer->item.measParams.scaleKind = c.scaleKind;
        buffer->currentHeader->dcValue0 = c.offset;
        const ChannelSeries shown(*buffer, ChannelSeries::Mode::Current, true, ChannelSeries::Form::Shown);
        EXPECT_NEAR(shown.ValueAt(0, 0), c.value, 1e-9);
        EXPECT_EQ(shown.Unit(0), c.unit);
        // Unconverted, the stored value with the offset.
        const ChannelSeries stored(*buffer, ChannelSeries::Mode::Current, false, ChannelSeries::Form::Shown);
        // The detection has no effect here: the peak case still gives 3.0, and the offset case 3.0
        // + 0.5 = 3.5.
        EXPECT_NEAR(stored.ValueAt(0, 0), 3.0 + c.offset, 1e-9);
        // Without the Form argument neither detection nor offset shows, even with conversion on.
        const ChannelSeries exported(*buffer, ChannelSeries::Mode::Current, true);
        EXPECT_EQ(exported.ValueAt(0, 0), 3.0);
        EXPECT_EQ(exported.Unit(0), L"g");
    }
}

TEST_F(ChannelSeriesTest, ASpectrumShownInDecibelsIsExportedInDecibels)
{
    auto buffer = make_buffer(type_record(DT_SPEC));
    auto& spectrum = dynamic_cast<DataBufferSpec&>(*buffer);
    std::lock_guard guard(buffer->GetLock());
    spectrum.Allocate(4);
    spectrum.values[1] = 3.0;
    buffer->item.measParams.scaleKind = 2;
    const ChannelSeries series(*buffer, ChannelSeries::Mode::Current, true);
    ASSERT_GE(series.Count(), 1u);
    const Unit* unit = buffer->currentType->GetDisplayUnit();
    ASSERT_NE(unit, nullptr);
    // The stored value is divided by the display unit's scale before the logarithm; with a scale
    // of 1, 3.0 would give about 9.54 dB.
    EXPECT_NEAR(series.ValueAt(0, 1), 20.0 * std::log10(3.0 / unit->GetScale()), 1e-9);
    // rfind from position 0 tests for a prefix, so whatever follows "dB" in the unit text is left
    // open.
    EXPECT_EQ(std::wstring(series.Unit(0)).rfind(L"dB", 0), 0u);
}
