#include "dsp/processors/spectrumprocessor.h"

#include "dsp/anglescounting.h"
#include "recordingoutput.h"
#include "spectrum_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace SignalAnalysis;
namespace ref = processor_reference;

namespace
{

constexpr double kFs = 256.0;

CellSettings spec_cell(int window, int averages = 1, int kind = 0, int overlap = 0)
{
    CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = kFs;
    cell.lines = 100;
    cell.valueCount = ref::kLines;
    cell.lineSpacing = 1.0;
    cell.window = window;
    cell.averages = averages;
    cell.specAveraging = kind;
    cell.overlap = overlap;
    cell.scale = -2.5;
    return cell;
}

std::vector<double> tone(double f, int n, double phase = 0.3)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = 0.8 + 2.0 * std::cos(2 * M_PI * f * i / kFs + phase);
    return x;
}

std::vector<double> noise(int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        x[size_t(i)] = double((i * 7919) % 1009) / 1009.0 - 0.5 + std::sin(2 * M_PI * 20.0 * double(i) / kFs);
    return x;
}

void expect_spectrum(const std::vector<double>& got, const double* want)
{
    ASSERT_EQ(got.size(), size_t(ref::kLines));
    for (int k = 0; k < ref::kLines; ++k)
        EXPECT_NEAR(got[size_t(k)], want[k], 1e-12 + 1e-9 * std::fabs(want[k])) << "line " << k;
}

struct ToneCase {
    int window;
    double frequency;
    const double* reference;
};

} // namespace

TEST(SpectrumProcessor, TonesMatchTheReferenceForEveryWindow)
{
    const ToneCase cases[] = {
        {0, 32.0, ref::kToneCentreWindow0}, {0, 32.5, ref::kToneBetweenWindow0},
        {1, 32.0, ref::kToneCentreWindow1}, {1, 32.5, ref::kToneBetweenWindow1},
        {4, 32.0, ref::kToneCentreWindow4}, {4, 32.5, ref::kToneBetweenWindow4},
        {9, 32.0, ref::kToneCentreWindow9}, {9, 32.5, ref::kToneBetweenWindow9},
    };
    for (const ToneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.window << " f " << c.frequency);
        RecordingOutput out;
        DataProcessorSpec p(spec_cell(c.window));
        ASSERT_TRUE(p.Init(&out));
        EXPECT_EQ(p.FrameLength(), ref::kFrame);
        EXPECT_EQ(out.lines, ref::kLines);
        p.StartReading();
        const auto x = tone(c.frequency, ref::kFrame);
        p.ProcessBlock(x.data(), nullptr, int(x.size()));
        ASSERT_EQ(out.readings.size(), 1u);
        EXPECT_TRUE(out.readings[0].complete);
        EXPECT_EQ(out.locks, 0);
        expect_spectrum(out.readings[0].spectrum, c.reference);
        EXPECT_TRUE(p.IsDone());
    }
}

TEST(SpectrumProcessor, ToneAtALineShowsItsRmsAndPhase)
{
    // Windows with unit mean: a line-centred sine of amplitude 2 after the
    // scale 2.5 shows its RMS 5/√2 on its line; the cosine's phase is 0.3 rad.
    for (int window : {1, 4}) {
        DataProcessorSpec p(spec_cell(window));
        ASSERT_TRUE(p.Init(nullptr));
        p.StartReading();
        const auto x = tone(40.0, ref::kFrame);
        p.ProcessBlock(x.data(), nullptr, int(x.size()));
        const double rms = 2.0 * 2.5 / std::sqrt(2.0);
        EXPECT_NEAR(p.Amplitude()[40], rms, window == 1 ? 1e-9 : 2e-2 * rms) << window;
        EXPECT_NEAR(p.Phase()[40], 0.3 * 180.0 / M_PI, window == 1 ? 1e-9 : 1e-4) << window;
    }
    // The total of the lines is the signal's RMS (the offset included).
    DataProcessorSpec p(spec_cell(1));
    ASSERT_TRUE(p.Init(nullptr));
    p.StartReading();
    const auto x = tone(40.0, ref::kFrame);
    p.ProcessBlock(x.data(), nullptr, int(x.size()));
    EXPECT_NEAR(p.Total(), 2.5 * std::sqrt(0.8 * 0.8 + 2.0), 1e-9);
}

TEST(SpectrumProcessor, ReadingsCarryTheTotalOnlyWhenItIsAskedFor)
{
    // Of the seven harmonic values a spectrum fills only the total, and
    // that only on request; the rest stay 0.
    for (bool asked : {false, true}) {
        RecordingOutput out;
        DataProcessorSpec p(spec_cell(1, 2));
        ASSERT_TRUE(p.Init(&out));
        if (asked)
            p.EnableTotal();
        p.StartReading();
        const auto x = tone(40.0, 2 * ref::kFrame);
        p.ProcessBlock(x.data(), nullptr, int(x.size()));
        ASSERT_EQ(out.readings.size(), 2u);
        for (const StoredReading& r : out.readings) {
            ASSERT_EQ(r.harmonics.size(), size_t(kHarmonicValues));
            EXPECT_NEAR(r.harmonics[0], asked ? 2.5 * std::sqrt(0.8 * 0.8 + 2.0) : 0.0, 1e-9) << asked;
            for (int i = 1; i < kHarmonicValues; ++i)
                EXPECT_EQ(r.harmonics[size_t(i)], 0.0) << i;
        }
    }
}

TEST(SpectrumProcessor, EachReadingKeepsItsFramesFirstSamplesAsItsTimeRecord)
{
    // The time view shows the frame the spectrum came from, scaled by the
    // cell's |scale|; a shorter time record takes the frame's first samples.
    for (int length : {0, 100}) {
        RecordingOutput out;
        CellSettings cell = spec_cell(1, 2);
        cell.timeRecordLength = length;
        DataProcessorSpec p(cell);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        const auto x = tone(40.0, 2 * ref::kFrame);
        p.ProcessBlock(x.data(), nullptr, int(x.size()));
        ASSERT_EQ(out.readings.size(), 2u);
        const size_t kept = length > 0 ? size_t(length) : size_t(ref::kFrame);
        for (size_t r = 0; r < 2; ++r) {
            const std::vector<double>& record = out.readings[r].record;
            ASSERT_EQ(record.size(), kept) << length;
            for (size_t i = 0; i < kept; i += 37)
                EXPECT_DOUBLE_EQ(record[i], 2.5 * x[r * size_t(ref::kFrame) + i]) << r << " " << i;
        }
    }
}

TEST(SpectrumProcessor, ACellsLevelAsksForTheTotalAndMarksReadingsThatStayBelowIt)
{
    const double total = 2.5 * std::sqrt(0.8 * 0.8 + 2.0);
    const struct {
        const char* name;
        double level;
        bool carriesTotal, below;
    } cases[] = {
        {"no level", std::numeric_limits<double>::max(), false, false},
        {"level 0 is none", 0.0, false, false},
        {"reached", total * 0.99, true, false},
        {"not reached", total * 1.01, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellSettings cell = spec_cell(1, 2);
        cell.tresholdLevel = c.level;
        RecordingOutput out;
        DataProcessorSpec p(cell);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        const auto x = tone(40.0, 2 * ref::kFrame);
        p.ProcessBlock(x.data(), nullptr, int(x.size()));
        ASSERT_EQ(out.readings.size(), 2u);
        const StoredReading& last = out.readings.back();
        ASSERT_TRUE(last.complete);
        EXPECT_NEAR(last.harmonics[0], c.carriesTotal ? total : 0.0, 1e-9);
        EXPECT_EQ((last.header.status & kStatusBelowTreshold) != 0, c.below);
        // The reading still averaging carries no verdict.
        EXPECT_EQ(out.readings.front().header.status & kStatusBelowTreshold, 0u);
    }
}

TEST(SpectrumProcessor, AnglesCountingTurnsThePhaseSignOnce)
{
    // The transform is conjugated under "angles counting"; the stored phase
    // must show that sign, not turn it back.
    for (bool counting : {false, true}) {
        set_angles_counting_source(counting ? +[] { return true; } : nullptr);
        RecordingOutput out;
        DataProcessorSpec p(spec_cell(1));
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        const auto x = tone(40.0, ref::kFrame);
        p.ProcessBlock(x.data(), nullptr, int(x.size()));
        set_angles_counting_source(nullptr);
        ASSERT_EQ(out.readings.size(), 1u);
        const double want = (counting ? -0.3 : 0.3) * 180.0 / M_PI;
        EXPECT_NEAR(out.readings[0].phase[40], want, 1e-9) << counting;
        EXPECT_NEAR(p.Phase()[40], want, 1e-9) << counting;
    }
}

TEST(SpectrumProcessor, UnknownWindowCodeSumsLikeHanning)
{
    DataProcessorSpec known(spec_cell(0)), unknown(spec_cell(9));
    ASSERT_TRUE(known.Init(nullptr));
    ASSERT_TRUE(unknown.Init(nullptr));
    EXPECT_EQ(unknown.EnergyFactor(), 1.5);
    const auto x = tone(32.5, ref::kFrame);
    for (auto* p : {&known, &unknown}) {
        p->StartReading();
        p->ProcessBlock(x.data(), nullptr, int(x.size()));
    }
    EXPECT_EQ(unknown.Total(), known.Total());
}

TEST(SpectrumProcessor, AWindowChangedInTheCellsSettingsCountsFromTheNextFrame)
{
    // The cell's settings change while the processor runs (a window chosen
    // anew, a time-gated window's shift or length moved): the next frame is
    // windowed, summed and totalled as by a processor prepared with the new
    // window. Before, the processor kept its first window to the end.
    struct Case {
        CellWindow from, to;
    } cases[] = {
        {{0}, {1}},                                // hanning to rectangular
        {{1}, {4}},                                // rectangular to flat top
        {{3, 0.0f, 400.0f}, {3, 0.0f, 40.0f}},     // exponential, shorter
        {{2, 20.0f, 400.0f}, {2, 200.0f, 400.0f}}, // transient, later
        {{3, 0.0f, 400.0f}, {0}},                  // exponential to hanning
    };
    const auto x = noise(2 * ref::kFrame);
    const double* second = x.data() + ref::kFrame;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.from.code << " to " << c.to.code);
        CellSettings cell = spec_cell(0);
        set_window(cell, c.from);
        RecordingOutput out;
        DataProcessorSpec p(cell);
        ASSERT_TRUE(p.Init(&out));
        p.EnableTotal();
        p.StartReading();
        p.ProcessBlock(x.data(), nullptr, ref::kFrame);
        out.windows[0] = c.to;
        p.StartReading();
        p.ProcessBlock(second, nullptr, ref::kFrame);
        ASSERT_EQ(out.readings.size(), 2u);
        EXPECT_EQ(out.locks, 0);

        CellSettings fresh = spec_cell(0);
        set_window(fresh, c.to);
        RecordingOutput want;
        DataProcessorSpec q(fresh);
        ASSERT_TRUE(q.Init(&want));
        q.EnableTotal();
        q.StartReading();
        q.ProcessBlock(second, nullptr, ref::kFrame);
        ASSERT_EQ(want.readings.size(), 1u);
        const std::vector<double>& got = out.readings[1].spectrum;
        const std::vector<double>& wanted = want.readings[0].spectrum;
        ASSERT_EQ(got.size(), wanted.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], wanted[k], 1e-12 + 1e-9 * wanted[k]) << "line " << k;
        EXPECT_NEAR(out.readings[1].harmonics[0], want.readings[0].harmonics[0], 1e-9);
        EXPECT_EQ(p.EnergyFactor(), q.EnergyFactor());
    }
}

TEST(SpectrumProcessor, AveragesOverlappingFramesAsTheReference)
{
    struct Case {
        int kind;
        const double* reference;
    } cases[] = {{0, ref::kNoiseLinear}, {1, ref::kNoisePeakHold}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        RecordingOutput out;
        DataProcessorSpec p(spec_cell(0, 3, c.kind, 50));
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        const auto x = noise(2 * ref::kFrame);
        // Sample by sample for the first frame, then a block: both paths.
        for (int i = 0; i < ref::kFrame; ++i)
            p.ProcessSample(x[size_t(i)], 0);
        p.ProcessBlock(x.data() + ref::kFrame, nullptr, ref::kFrame);
        // With 50 % overlap a spectrum follows every N/2 samples after the first.
        ASSERT_EQ(out.readings.size(), 3u);
        EXPECT_FALSE(out.readings[1].complete);
        EXPECT_EQ(out.readings[1].header.averagesDone, 2);
        EXPECT_TRUE(out.readings[2].complete);
        EXPECT_EQ(out.readings[2].header.averagesDone, 3);
        expect_spectrum(out.readings[2].spectrum, c.reference);
        EXPECT_TRUE(p.IsDone());
    }
}

TEST(SpectrumProcessor, FramesOverlapOnlyWithoutATriggerOfTheirOwn)
{
    // 50 % overlap over two frames of samples: three frames run free or on
    // an external or tacho trigger; with an amplitude or a manual trigger
    // (and with time-synchronous averaging) each frame is its own, two.
    struct Case {
        int triggerType;
        int kind;
        size_t frames;
    } cases[] = {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 2}, {4, 0, 2}, {5, 0, 2}, {2, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.triggerType << " " << c.kind);
        CellSettings cell = spec_cell(0, 3, c.kind, 50);
        cell.triggerType = c.triggerType;
        cell.freeRunning = c.triggerType == 0;
        RecordingOutput out;
        DataProcessorSpec p(cell);
        ASSERT_TRUE(p.Init(&out));
        EXPECT_EQ(p.GetOverlap(), c.frames == 3 ? 50 : 0);
        p.StartReading();
        const auto x = noise(2 * ref::kFrame);
        std::vector<uint8_t> marks(x.size(), 0);
        marks[0] = 1;
        for (int i = 0; i < 2 * ref::kFrame; i += ref::kFrame / 2)
            marks[size_t(i)] = 1; // a mark at every frame start of either kind
        p.ProcessBlock(x.data(), marks.data(), int(x.size()));
        EXPECT_EQ(out.readings.size(), c.frames);
    }
}

TEST(SpectrumProcessor, OverlappingFramesHoldTheirOwnSamples)
{
    // Each spectrum of a long overlapping run equals the spectrum of its
    // frame taken alone (frame k starts at k × (N − O)).
    for (int overlap : {25, 50, 75}) {
        SCOPED_TRACE(overlap);
        const int n = ref::kFrame;
        const int step = n - n * overlap / 100;
        const auto x = noise(5 * n);
        RecordingOutput out;
        DataProcessorSpec p(spec_cell(0, 1000, 0, overlap));
        CellSettings single = spec_cell(0);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        // Uneven blocks, so frames begin inside blocks.
        for (int i = 0; i < 5 * n; i += 100)
            p.ProcessBlock(x.data() + i, nullptr, std::min(100, 5 * n - i));
        ASSERT_EQ(int(out.readings.size()), (5 * n - n) / step + 1);
        std::vector<double> sum(size_t(ref::kLines), 0.0);
        for (size_t f = 0; f < out.readings.size(); ++f) {
            RecordingOutput alone;
            DataProcessorSpec q(single);
            ASSERT_TRUE(q.Init(&alone));
            q.StartReading();
            q.ProcessBlock(x.data() + f * size_t(step), nullptr, n);
            ASSERT_EQ(alone.readings.size(), 1u);
            // The running linear mean of the squared lines.
            for (int k = 0; k < ref::kLines; ++k) {
                const double a = alone.readings[0].spectrum[size_t(k)];
                sum[size_t(k)] += a * a;
                EXPECT_NEAR(out.readings[f].spectrum[size_t(k)], std::sqrt(sum[size_t(k)] / double(f + 1)),
                            1e-9 * (1.0 + a))
                    << "frame " << f << " line " << k;
            }
        }
    }
}

TEST(SpectrumProcessor, HowTheSamplesArriveChangesNoReading)
{
    // Samples taken in by blocks are windowed as they come, the samples a
    // frame carries over and those taken one by one at the frame's end:
    // every split of the same samples gives the same readings to the bit as
    // the samples given one by one.
    struct Split {
        const char* name;
        std::vector<int> blocks; // repeated to the end; 1: one sample by ProcessSample
    } splits[] = {
        {"whole frames", {ref::kFrame}},
        {"uneven blocks", {100, 37, 300}},
        {"a sample, then a block", {1, 150}},
        {"a block, then samples", {150, 1, 1, 1}},
    };
    struct Cell {
        int window, overlap;
    } cells[] = {{0, 50}, {1, 75}, {4, 25}, {0, 0}};
    const int total = 6 * ref::kFrame + 11;
    const auto x = noise(total);
    for (const Cell& c : cells) {
        const CellSettings cell = spec_cell(c.window, 1000, 0, c.overlap);
        RecordingOutput want;
        DataProcessorSpec q(cell);
        ASSERT_TRUE(q.Init(&want));
        q.StartReading();
        for (int i = 0; i < total; ++i)
            q.ProcessSample(x[size_t(i)], 0);
        ASSERT_GE(want.readings.size(), 6u);
        for (const Split& split : splits) {
            SCOPED_TRACE(testing::Message()
                         << "window " << c.window << ", overlap " << c.overlap << ", " << split.name);
            RecordingOutput out;
            DataProcessorSpec p(cell);
            ASSERT_TRUE(p.Init(&out));
            p.StartReading();
            for (int i = 0, b = 0; i < total; b = (b + 1) % int(split.blocks.size())) {
                const int n = std::min(split.blocks[size_t(b)], total - i);
                if (n == 1)
                    p.ProcessSample(x[size_t(i)], 0);
                else
                    p.ProcessBlock(x.data() + i, nullptr, n);
                i += n;
            }
            ASSERT_EQ(out.readings.size(), want.readings.size());
            for (size_t r = 0; r < want.readings.size(); ++r) {
                EXPECT_EQ(out.readings[r].spectrum, want.readings[r].spectrum) << "reading " << r;
                EXPECT_EQ(out.readings[r].phase, want.readings[r].phase) << "reading " << r;
                EXPECT_EQ(out.readings[r].record, want.readings[r].record) << "reading " << r;
            }
        }
    }
}

TEST(SpectrumProcessor, PeakHoldPublishesTheMinimumEnvelope)
{
    // Two line-centred tones, the second smaller: peak hold shows the first,
    // the minimum envelope the second; the first reading has no envelope.
    RecordingOutput out;
    DataProcessorSpec p(spec_cell(1, 2, 1));
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    auto x = tone(40.0, ref::kFrame);
    p.ProcessBlock(x.data(), nullptr, ref::kFrame);
    for (double& v : x)
        v *= 0.5;
    p.ProcessBlock(x.data(), nullptr, ref::kFrame);
    ASSERT_EQ(out.readings.size(), 2u);
    EXPECT_TRUE(out.readings[0].minimum.empty());
    const StoredReading& r = out.readings[1];
    const double rms = 2.0 * 2.5 / std::sqrt(2.0);
    EXPECT_NEAR(r.spectrum[40], rms, 1e-9);
    ASSERT_EQ(r.minimum.size(), size_t(ref::kLines));
    EXPECT_NEAR(r.minimum[40], rms / 2, 1e-9);
    EXPECT_NEAR(r.minimum[0], 0.4 * 2.5, 1e-9); // line 0: the offset × |s0|
    EXPECT_TRUE(r.maximum.empty());             // the peak hold spectrum is the maximum
}

TEST(SpectrumProcessor, ListenersSeeEverySpectrumBeforeItIsPublished)
{
    struct Listener : DataProcessorSpecListener {
        const double* lines = nullptr;
        int count = 0;
        std::vector<double> seen;
        void SetSpectrum(const double* amplitude, int n) override
        {
            lines = amplitude;
            count = n;
        }
        void OnSpectrum() override { seen.push_back(lines[20]); }
    } listener;
    RecordingOutput out;
    DataProcessorSpec p(spec_cell(0, 3, 0, 50));
    p.AddSpectrumListener(&listener);
    ASSERT_TRUE(p.Init(&out));
    EXPECT_EQ(listener.count, ref::kLines);
    p.StartReading();
    const auto x = noise(2 * ref::kFrame);
    p.ProcessBlock(x.data(), nullptr, 2 * ref::kFrame);
    ASSERT_EQ(listener.seen.size(), 3u);
    for (size_t f = 0; f < 3; ++f)
        EXPECT_EQ(listener.seen[f], out.readings[f].spectrum[20]) << f;
}

TEST(SpectrumProcessor, PreTriggerSamplesOpenTheTriggeredFrame)
{
    // 25 % pre-trigger: the frame starts with the 64 samples before the
    // mark; no trigger counts before they were collected.
    CellSettings cell = spec_cell(1);
    cell.freeRunning = false;
    cell.triggerPosition = 25;
    RecordingOutput out;
    DataProcessorSpec p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> x(600, 0.0);
    std::vector<uint8_t> marks(600, 0);
    marks[10] = 1;  // too early: the ring is not full yet
    marks[300] = 1; // the trigger
    for (int i = 0; i < 600; ++i)
        x[size_t(i)] = i >= 236 && i < 300 ? 1.0 : 0.0; // only the pre-trigger samples are 1
    p.ProcessBlock(x.data(), marks.data(), 600);
    ASSERT_EQ(out.readings.size(), 1u);
    // The frame holds 64 ones of 256: line 0 shows the mean 0.25 × |s0|.
    EXPECT_NEAR(out.readings[0].spectrum[0], 0.25 * 2.5, 1e-12);
    EXPECT_EQ(out.readings[0].header.triggerOffset, 64);
    // The offset is the share of the time record the cell keeps: 25 % of
    // 128 samples, whatever the frame.
    cell.timeRecordLength = 128;
    RecordingOutput shorter;
    DataProcessorSpec q(cell);
    ASSERT_TRUE(q.Init(&shorter));
    q.StartReading();
    q.ProcessBlock(x.data(), marks.data(), 600);
    ASSERT_EQ(shorter.readings.size(), 1u);
    EXPECT_EQ(shorter.readings[0].header.triggerOffset, 32);
}

TEST(SpectrumProcessor, TimeSynchronousAveragingCancelsUnsyncedNoise)
{
    // Each frame starts on a trigger mark (samples before it are skipped);
    // the tone is locked to the marks, the other part changes sign from one
    // frame to the next and averages out.
    CellSettings cell = spec_cell(1, 2, 3, 50);
    cell.triggerType = 2; // tacho
    RecordingOutput out;
    DataProcessorSpec p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const int n = ref::kFrame, gap = 10;
    std::vector<double> x;
    std::vector<uint8_t> marks;
    for (int frame = 0; frame < 2; ++frame) {
        x.insert(x.end(), gap, 50.0); // skipped: no mark yet
        marks.insert(marks.end(), gap, 0);
        for (int i = 0; i < n; ++i) {
            x.push_back(std::cos(2 * M_PI * 16.0 * i / kFs) +
                        (frame == 0 ? 1.0 : -1.0) * std::cos(2 * M_PI * 8.0 * i / kFs));
            marks.push_back(i == 0 ? 1 : 0);
        }
    }
    p.ProcessBlock(x.data(), marks.data(), int(x.size()));
    ASSERT_EQ(out.readings.size(), 2u);
    EXPECT_TRUE(out.readings[1].complete);
    const auto& s = out.readings[1].spectrum;
    EXPECT_NEAR(s[16], 2.5 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(s[8], 0.0, 1e-9);
}

TEST(SpectrumProcessor, TimeSynchronousReadingEndsWithoutTriggerMarks)
{
    CellSettings cell = spec_cell(1, 2, 3);
    cell.triggerType = 2;   // tacho
    cell.lowestSpeed = 2.0; // a mark is due within 128 samples
    RecordingOutput out;
    DataProcessorSpec p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const std::vector<double> x(129, 1.0);
    p.ProcessBlock(x.data(), nullptr, 128);
    EXPECT_TRUE(out.readings.empty());
    p.ProcessBlock(x.data(), nullptr, 1);
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.readings[0].header.status & kStatusNoTrigger, kStatusNoTrigger);
    EXPECT_TRUE(p.IsDone());
}

TEST(SpectrumProcessor, RejectsCellsItCannotSize)
{
    CellSettings cell = spec_cell(0);
    cell.sampleRate = 0.0;
    DataProcessorSpec noRate(cell);
    EXPECT_FALSE(noRate.Init(nullptr));
    cell = spec_cell(0);
    cell.valueCount = 1000; // more lines than the frame has
    DataProcessorSpec tooMany(cell);
    EXPECT_FALSE(tooMany.Init(nullptr));
}

TEST(SpectrumProcessor, TimeLimitedReadingAveragesUntilItsTimeIsUp)
{
    // A 3-second reading averages every frame (with envelopes) and is done
    // when the clock says so: through the frame that finds the time up, or
    // through the engine's poll between frames, which stores what the
    // reading holds.
    for (const bool byPoll : {true, false}) {
        SCOPED_TRACE(byPoll ? "poll" : "frame");
        CellSettings cell = spec_cell(1, 5);
        cell.timeLimit = 30'000'000;
        RecordingOutput out;
        DataProcessorSpec p(cell);
        int64_t now = 0;
        p.SetClock([&] { return now; });
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        auto x = tone(40.0, ref::kFrame);
        now = 10'000'000;
        p.ProcessBlock(x.data(), nullptr, ref::kFrame);
        for (double& v : x)
            v *= 0.5;
        now = 25'000'000;
        p.ProcessBlock(x.data(), nullptr, ref::kFrame);
        p.Poll();
        ASSERT_EQ(out.readings.size(), 2u);
        EXPECT_FALSE(out.readings[1].complete);
        EXPECT_EQ(out.readings[1].header.elapsedSeconds, 2);
        const double rms = 2.0 * 2.5 / std::sqrt(2.0);
        EXPECT_NEAR(out.readings[1].spectrum[40], rms * std::sqrt((1.0 + 0.25) / 2), 1e-9);
        ASSERT_EQ(out.readings[1].maximum.size(), size_t(ref::kLines));
        EXPECT_NEAR(out.readings[1].maximum[40], rms, 1e-9);
        EXPECT_NEAR(out.readings[1].minimum[40], rms / 2, 1e-9);

        now = 31'000'000;
        if (byPoll)
            p.Poll();
        else
            p.ProcessBlock(x.data(), nullptr, ref::kFrame);
        ASSERT_EQ(out.readings.size(), 3u);
        EXPECT_TRUE(out.readings[2].complete);
        EXPECT_EQ(out.readings[2].header.elapsedSeconds, 3);
        EXPECT_EQ(out.readings[2].header.averagesDone, byPoll ? 2 : 3);
        EXPECT_TRUE(p.IsDone());
        // A done reading takes no further frame.
        p.ProcessBlock(x.data(), nullptr, ref::kFrame);
        p.Poll();
        EXPECT_EQ(out.readings.size(), 3u);
    }
}

TEST(SpectrumProcessor, PollReportsTheSecondsOfALongFrame)
{
    // A 4-second frame: whole seconds while it fills; between frames the
    // last record stands for its full length; nothing before a full second.
    CellSettings cell = spec_cell(1, 3);
    cell.lines = 400;
    cell.valueCount = 401;
    cell.recordDuration = 4.0;
    cell.reportProgress = true;
    struct Progress : RecordingOutput {
        void SetProgress(int s) override { seconds.push_back(s); }
        std::vector<int> seconds;
    } out;
    DataProcessorSpec p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const auto x = tone(40.0, 4 * 256);
    const int steps[] = {128, 256, 256, 384};
    int at = 0;
    for (int n : steps) {
        p.ProcessBlock(x.data() + at, nullptr, n);
        at += n;
        p.Poll();
    }
    EXPECT_EQ(out.seconds, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(out.readings.size(), 1u);
    EXPECT_EQ(out.locks, 0);
}

TEST(SpectrumProcessor, PhaseIsTheVectorAverageOfTheFrames)
{
    // Two frames of one line-centred tone whose phase turns by 90°: one
    // average shows the last frame's phase, two show the direction of the
    // sum of both lines.
    const auto first = tone(40.0, ref::kFrame, 0.2);
    const auto second = tone(40.0, ref::kFrame, 0.2 + M_PI / 2);
    std::vector<double> both(first);
    both.insert(both.end(), second.begin(), second.end());
    double single[2] = {};
    for (int f = 0; f < 2; ++f) {
        DataProcessorSpec p(spec_cell(1));
        ASSERT_TRUE(p.Init(nullptr));
        p.StartReading();
        p.ProcessBlock(f == 0 ? first.data() : second.data(), nullptr, ref::kFrame);
        single[f] = p.Phase()[40] * M_PI / 180.0;
    }
    RecordingOutput out;
    DataProcessorSpec p(spec_cell(1, 2));
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    p.ProcessBlock(both.data(), nullptr, int(both.size()));
    ASSERT_EQ(out.readings.size(), 2u);
    const double want =
        std::atan2(std::sin(single[0]) + std::sin(single[1]), std::cos(single[0]) + std::cos(single[1]));
    EXPECT_NEAR(out.readings[0].phase[40], single[0] * 180.0 / M_PI, 1e-9);
    EXPECT_NEAR(out.readings[1].phase[40], want * 180.0 / M_PI, 1e-9);
    EXPECT_NEAR(p.Phase()[40], want * 180.0 / M_PI, 1e-9);
    // A new reading averages afresh.
    p.StartReading();
    p.ProcessBlock(second.data(), nullptr, ref::kFrame);
    EXPECT_NEAR(p.Phase()[40], single[1] * 180.0 / M_PI, 1e-9);
}

namespace
{

// An amplitude-triggered cell that keeps a background: one second is
// skipped, then one second and a frame are kept before the first trigger.
CellSettings background_cell()
{
    CellSettings cell = spec_cell(1);
    cell.freeRunning = false;
    cell.triggerType = 3;
    cell.background = true;
    return cell;
}

std::vector<double> two_tones(double a, double b, int n)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = a * std::cos(2 * M_PI * 20.0 * i / kFs) + b * std::cos(2 * M_PI * 40.0 * i / kFs);
    return x;
}

} // namespace

TEST(SpectrumProcessor, BackgroundBeforeTheFirstTriggerIsTakenOff)
{
    RecordingOutput out;
    DataProcessorSpec p(background_cell());
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    // 256 skipped + 512 kept samples of the 20 Hz hum, then the event adds
    // a 40 Hz tone; the mark comes with its first sample.
    const int before = 3 * ref::kFrame;
    std::vector<double> x = two_tones(1.0, 0.0, before);
    const auto event = two_tones(1.0, 2.0, ref::kFrame);
    x.insert(x.end(), event.begin(), event.end());
    std::vector<uint8_t> marks(x.size(), 0);
    EXPECT_TRUE(p.IsCollectingBackground());
    p.ProcessBlock(x.data(), marks.data(), before);
    marks[size_t(before)] = 1;
    p.ProcessBlock(x.data() + before, marks.data() + before, ref::kFrame);
    EXPECT_FALSE(p.IsCollectingBackground());
    ASSERT_EQ(out.readings.size(), 1u);
    const auto& s = out.readings[0].spectrum;
    EXPECT_NEAR(p.Background()[20], 2.5 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(s[20], 0.0, 1e-9);
    EXPECT_NEAR(s[40], 2.0 * 2.5 / std::sqrt(2.0), 1e-9);
}

TEST(SpectrumProcessor, TriggerBeforeTheBackgroundIsFullRestartsItsHistory)
{
    RecordingOutput out;
    DataProcessorSpec p(background_cell());
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    // Marks before the history is full are no triggers, and each makes the
    // history skip five seconds (1280 samples) before it collects its 512
    // again: after the mark at 900 it is full only at 2692.
    const int trigger = 900 + 1280 + 512 + 1;
    std::vector<double> x = two_tones(1.0, 0.0, trigger);
    const auto event = two_tones(1.0, 2.0, ref::kFrame);
    x.insert(x.end(), event.begin(), event.end());
    std::vector<uint8_t> marks(x.size(), 0);
    marks[300] = 1;
    marks[900] = 1; // would be a full history without the skip
    marks[size_t(trigger)] = 1;
    p.ProcessBlock(x.data(), marks.data(), int(x.size()));
    ASSERT_EQ(out.readings.size(), 1u);
    EXPECT_NEAR(out.readings[0].spectrum[20], 0.0, 1e-9);
    EXPECT_NEAR(out.readings[0].spectrum[40], 2.0 * 2.5 / std::sqrt(2.0), 1e-9);
}
