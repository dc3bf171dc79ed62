#include "online/onlineregulator.h"

#include "core/log/logger.h"
#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace k7700;

// 2024-01-01 00:00:00 in 100-ns units.
constexpr uint64_t kBase = sys::FakeClock::kDefaultUtcTicks;
constexpr uint64_t kSecond = 10'000'000;

// Records what the regulator hands to its cell.
class Link : public OnlineRegulatorLink
{
  public:
    void PushRecord(const std::vector<uint8_t>& record) override
    {
        uint32_t second = 0;
        std::memcpy(&second, record.data(), 4);
        pushed.push_back(second);
    }
    void AllocTrendMarks() override { ++allocs; }
    void MarkTrendSaved(const sys::FILETIME&) override { ++marks; }
    void SetTrendText(const std::string& text) override { trendText = text; }

    std::vector<uint32_t> pushed; // the second of each pushed reading
    int allocs = 0;
    int marks = 0;
    std::string trendText;
};

struct Step {
    int second;
    double value;
    uint32_t status;
    uint32_t averages;
    char code;                   // the reading's save code
    std::vector<uint32_t> saved; // seconds of the readings pushed by this step
};

RegulatorInput MakeInput(int second, double value, uint32_t status = 0, uint32_t averages = 1)
{
    RegulatorInput input;
    input.time = sys::u64_to_filetime(kBase + uint64_t(second) * kSecond);
    input.status = status;
    input.averages = averages;
    input.values = {value};
    // The record stands for the reading: its second in the first 4 bytes.
    input.buildRecord = [second](std::vector<uint8_t>& record) {
        record.assign(4, 0);
        std::memcpy(record.data(), &second, 4);
        return true;
    };
    return input;
}

class RegulatorTest : public ::testing::Test
{
  protected:
    RegulatorTest()
    {
        definition_.itemId = 7;
        definition_.valueUnits = {units::mm_s};
        script_.checkChanges = true;
        script_.saveInterval = 3600;
        script_.abs = {10.0};
        script_.rel = {0.05};
        script_.min = {0.0};
    }

    OnlineRegulator& Make(bool fromScript = true)
    {
        regulator_ = std::make_unique<OnlineRegulator>(definition_, fromScript ? &script_ : nullptr, config_,
                                                       link_, nullptr, nullptr, dir_.path().wstring());
        return *regulator_;
    }

    void Run(const std::vector<Step>& steps)
    {
        for (const Step& s : steps) {
            const size_t before = link_.pushed.size();
            regulator_->Check(MakeInput(s.second, s.value, s.status, s.averages));
            EXPECT_EQ(regulator_->SaveCode(), s.code) << "at second " << s.second;
            const std::vector<uint32_t> saved(link_.pushed.begin() + long(before), link_.pushed.end());
            EXPECT_EQ(saved, s.saved) << "at second " << s.second;
        }
    }

    kr7test::TempDir dir_;
    RegulatorDefinition definition_;
    RegulatorScriptParams script_;
    OnlineQueueCfg config_;
    Link link_;
    std::unique_ptr<OnlineRegulator> regulator_;
};

TEST_F(RegulatorTest, FirstReadingStartsAndReadingsWithoutAveragesAreNotKept)
{
    Make();
    Run({{0, 100, 0, 0, 'S', {0}}});

    Make();
    Run({{0, 100, 0, 1, 'S', {0}},
         {10, 100, 0, 1, 'X', {}},
         {20, 500, 0, 0, 'X', {}},
         // Had the reading without averages been kept, no L would be saved here.
         {30, 500, 0, 1, 'C', {10, 30}}});
    EXPECT_EQ(regulator_->Counters().checked, 4u);
    EXPECT_EQ(regulator_->Counters().start, 1u);
    EXPECT_EQ(link_.trendText, "  3/4");
    EXPECT_EQ(link_.allocs, 2);
    EXPECT_EQ(link_.marks, 4);
}

TEST_F(RegulatorTest, StatusRules)
{
    Make();
    Run({{0, 100, 0, 1, 'S', {0}},
         {10, 100, 0x40000, 1, 'X', {}},  // blocked: not even kept
         {20, 100, 0x200000, 1, 'X', {}}, // speed condition
         {30, 100, 0x1, 1, 'X', {}},      // a warning is no status to save
         {40, 100, 0x80000, 1, 'H', {40}},
         {50, 100, 0x80000, 1, 'X', {}},
         {60, 300, 0x80000, 1, 'X', {}}, // while the status stands, no change is saved
         {70, 100, 0x20000, 1, 'S', {70}},
         {80, 100, 0, 1, 'X', {}}});
}

TEST_F(RegulatorTest, ChangesAgainstTheLastSavedReading)
{
    Make();
    // 100 -> 120: the unsaved reading before the change is saved with L.
    Run({{0, 100, 0, 1, 'S', {0}}, {10, 100, 0, 1, 'X', {}}, {20, 120, 0, 1, 'C', {10, 20}}});
    // A slow drift is saved when it adds up, alone when the step before it is small.
    Run({{30, 124, 0, 1, 'X', {}}, {40, 128, 0, 1, 'X', {}}, {50, 132, 0, 1, 'C', {50}}});
    // A clock set back saves with T.
    Run({{45, 132, 0, 1, 'T', {45}}});
    EXPECT_EQ(regulator_->Counters().significantChange, 3u);
    EXPECT_EQ(regulator_->Counters().systemTimeChange, 1u);
}

TEST_F(RegulatorTest, MinIntervalHoldsBackChangesButNotIntervalSaves)
{
    script_.minInterval = 300;
    script_.saveInterval = 200;
    Make();
    Run({{0, 100, 0, 1, 'S', {0}},
         {100, 150, 0, 1, 'X', {}},
         {200, 150, 0, 1, 'I', {200}},
         {300, 200, 0, 1, 'X', {}},
         {500, 200, 0, 1, 'C', {500}}});
}

TEST_F(RegulatorTest, StaticValueCrossingItsMinWithDelay)
{
    definition_.isStatic = true;
    script_.min = {5.0};
    script_.hasDelayAfterMin = true;
    script_.delayAfterMin = 60;
    Make();
    Run({{0, 1, 0, 1, 'S', {0}},
         {10, 1, 0, 1, 'X', {}},
         {20, 10, 0, 1, 'X', {}}, // of interest, but within the delay
         {60, 10, 0, 1, 'X', {}},
         {70, 10, 0, 1, 'F', {60, 70}}, // 60 s after the last reading below: N, then F
         {80, 10, 0, 1, 'X', {}},
         {90, 1, 0, 1, 'M', {80, 90}}}); // dropping below: L, then M
    EXPECT_EQ(regulator_->Counters().significantChange, 4u);
}

TEST_F(RegulatorTest, RequestsAndTheAllReadingsMode)
{
    sys::FakeClock clock;
    sys::set_clock(&clock);
    Make();
    Run({{0, 100, 0, 1, 'S', {0}}, {10, 100, 0, 1, 'X', {}}});
    regulator_->OneReading();
    Run({{20, 100, 0, 1, 'R', {20}}, {30, 100, 0, 1, 'X', {}}});

    sys::SYSTEMTIME local;
    sys::GetLocalTime(local);
    sys::FILETIME now;
    sys::SystemTimeToFileTime(local, now);
    regulator_->AllReadings(true, sys::u64_to_filetime(sys::filetime_to_u64(now) + 60 * kSecond));
    Run({{40, 100, 0, 1, 'R', {40}}, {50, 100, 0, 1, 'A', {50}}, {60, 100, 0, 0, 'A', {60}}});
    clock.advance(61000);
    Run({{70, 100, 0, 1, 'X', {}}});
    EXPECT_FALSE(regulator_->IsAllReadings());
    EXPECT_EQ(regulator_->Counters().allReadings, 2u);
    EXPECT_EQ(regulator_->Counters().oneReading, 2u);
    sys::set_clock(nullptr);
}

TEST_F(RegulatorTest, SummaryRowsAfterEachIntervalOnceMoreThanOneReadingWasChecked)
{
    script_.summaryInterval = 100;
    Logger summary;
    summary.Open((dir_ / "summary.log").wstring(), 100000, 1);
    regulator_ = std::make_unique<OnlineRegulator>(definition_, &script_, config_, link_, nullptr, &summary,
                                                   dir_.path().wstring());
    for (int second : {0, 50, 100, 150, 250})
        regulator_->Check(MakeInput(second, second == 150 ? 300 : 100));
    const std::filesystem::path written(summary.CurrentPath());
    summary.Close();

    const std::string text = kr7test::read_bytes(written);
    EXPECT_EQ(text.rfind("date/time;checked;saved;start;system time change;head status change;"
                         "significant change;last;time interval;all readings;one reading\r\n",
                         0),
              0u)
        << text;
    // Rows at 100 s (three readings checked since the start) and at 250 s (L and
    // C at 150 s, C at 250 s).
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        line.erase(line.find_last_not_of('\r') + 1);
        rows.push_back(line.substr(line.find(';') + 1)); // after the time stamp
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"3;1;1;0;0;0;0;0;0;0;", "2;3;0;0;0;3;0;0;0;0;"}));
}

TEST_F(RegulatorTest, ThresholdsFromTheConfigurationAndTheItemsFile)
{
    definition_.valueUnits = {units::mm_s, units::um, units::degC};
    Make(false);
    EXPECT_EQ(regulator_->AbsThresholds(), (std::vector<double>{0.3, 10.0, 0.0}));
    EXPECT_EQ(regulator_->MinThresholds(), (std::vector<double>{0.5, 5.0, 0.0}));
    EXPECT_EQ(regulator_->RelThresholds(), (std::vector<double>{0.05, 0.05, 0.05}));

    std::filesystem::create_directory(dir_ / "regulator");
    const double rel = 0.25;
    kr7test::write_bytes(dir_ / "regulator" / "00007", std::string(reinterpret_cast<const char*>(&rel), 8));
    kr7test::write_bytes(dir_ / "regulator" / "00008", "short");
    Make(false);
    EXPECT_EQ(regulator_->RelThresholds(), (std::vector<double>{0.25, 0.25, 0.25}));
    definition_.itemId = 8;
    Make(false);
    EXPECT_EQ(regulator_->RelThresholds(), (std::vector<double>{0.05, 0.05, 0.05}));

    // Script lists are padded with their last entry; empty ones come from the texts.
    script_.abs = {1.0, 2.0};
    script_.rel.clear();
    script_.min = {3.0};
    Make(true);
    EXPECT_EQ(regulator_->AbsThresholds(), (std::vector<double>{1.0, 2.0, 2.0}));
    EXPECT_EQ(regulator_->RelThresholds(), (std::vector<double>{0.05, 0.05, 0.05}));
    EXPECT_EQ(regulator_->MinThresholds(), (std::vector<double>{3.0, 3.0, 3.0}));
}

TEST_F(RegulatorTest, SpectrumSnapshotRegionsAndPeaks)
{
    definition_.lineSpacing = 2.0;
    Make();
    // 1000 lines at 2 Hz: fine lines 0..5 (0 to 10 Hz), bands of 4 Hz up to
    // 1600 Hz, then the octaves up to 3200 Hz and beyond the last line.
    std::vector<double> lines(1000, 0.1);
    lines[3] = 2.0;  // a fine peak
    lines[99] = 2.5; // band 50 holds the lines 99 and 100
    lines[100] = 3.0;
    const SpectrumSnapshot s = regulator_->BuildSpectrumSnapshot(lines, 1.0, false);
    EXPECT_EQ(s.fineCount, 6u);
    EXPECT_EQ(s.bandEnd, 6u + 401);
    EXPECT_EQ(s.entries.size(), s.bandEnd + 1u); // one octave band: 1600 up to the last line
    EXPECT_TRUE(s.peaks[3]);
    EXPECT_FALSE(s.peaks[2]);
    const size_t band = s.fineCount + 50;
    EXPECT_TRUE(s.peaks[band]);
    EXPECT_FALSE(s.peaks[band + 1]);
    EXPECT_NEAR(s.entries[band], std::sqrt(3.0 * 3.0 + 2.5 * 2.5), 1e-12); // ENBW 1

    // A line spacing above 10 Hz leaves one fine line, and bands start at line 0.
    definition_.lineSpacing = 12.5;
    Make();
    const SpectrumSnapshot wide = regulator_->BuildSpectrumSnapshot(std::vector<double>(10, 1.0), 0.5, true);
    EXPECT_EQ(wide.fineCount, 1u);
    EXPECT_EQ(wide.entries[1], 1.0); // band 0 holds line 0 again
}

TEST_F(RegulatorTest, SpectrumChangesAreCountedByBand)
{
    definition_.lineSpacing = 2.0;
    Make();
    std::vector<double> lines(1000, 0.1);
    lines[100] = 3.0;
    const SpectrumSnapshot saved = regulator_->BuildSpectrumSnapshot(lines, 1.0, false);
    lines[100] = 6.0;
    const SpectrumSnapshot grown = regulator_->BuildSpectrumSnapshot(lines, 1.0, false);
    uint32_t index = 0;
    EXPECT_TRUE(regulator_->CompareSpectra(saved, grown, 1.0, 0.5, &index));
    EXPECT_EQ(index, saved.fineCount + 50);
    EXPECT_EQ(regulator_->Counters().bands[0], 1u);
    EXPECT_FALSE(regulator_->CompareSpectra(saved, grown, 5.0, 0.5)); // below abs

    // A peak where the saved spectrum had none counts as a new peak.
    lines[100] = 3.0;
    lines[900] = 4.0; // in the octave band above 1600 Hz
    const SpectrumSnapshot withNewPeak = regulator_->BuildSpectrumSnapshot(lines, 1.0, false);
    EXPECT_TRUE(regulator_->CompareSpectra(saved, withNewPeak, 1.0, 0.5, &index));
    EXPECT_EQ(index, saved.bandEnd);
    EXPECT_EQ(regulator_->Counters().newPeaks, 1u);
    EXPECT_EQ(regulator_->Counters().bands[0], 1u);
}

TEST(SavedRecord, LayoutAndDataLengthCountEveryByteOnce)
{
    char identifier[kSavedIdentifierSize] = "001_cell";
    uint8_t header[kSavedHeaderSize] = {};
    const uint32_t status = 0x20001;
    std::memcpy(header + 61, &status, 4);
    header[12] = 0x5A;

    const std::vector<double> values = {1.5, -2.0, 3.25};
    const std::vector<uint8_t> flags = {1, 2, 3};
    SavedReadingData data;
    data.m = 3;
    data.valueArrays = {&values};
    data.byteArrays = {&flags};
    data.records = {std::vector<uint8_t>(79, 0x79), std::vector<uint8_t>(56, 0x56)};
    data.extra = {0xE1, 0xE2};

    std::vector<uint8_t> record;
    ASSERT_TRUE(BuildSavedRecord(identifier, header, data, record));
    const uint32_t dataLength = 3 * 4 + 3 + 79 + 56 + 2;
    ASSERT_EQ(record.size(), 271u + dataLength);
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, record.data() + at, 4);
        return v;
    };
    EXPECT_EQ(u32(0), record.size() - 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data() + 4)), "001_cell");
    EXPECT_EQ(u32(132), 131u);
    EXPECT_EQ(record[136 + 12], 0x5A);
    EXPECT_EQ(u32(193), dataLength);
    EXPECT_EQ(u32(197), 0x1u); // bit 17 cleared
    EXPECT_EQ(u32(267), dataLength);
    float first = 0;
    std::memcpy(&first, record.data() + 271 + 4, 4);
    EXPECT_EQ(first, -2.0f);
    EXPECT_EQ(record[271 + 12 + 2], 3);
    EXPECT_EQ(record[271 + 15], 0x79);
    EXPECT_EQ(record[271 + 15 + 79], 0x56);
    EXPECT_EQ(record.back(), 0xE2);
}

} // namespace
