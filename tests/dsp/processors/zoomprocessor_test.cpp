#include "dsp/processors/zoomprocessor.h"

#include "dsp/anglescounting.h"
#include "recordingoutput.h"
#include "zoom_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace SignalAnalysis;
namespace ref = zoom_reference;

namespace
{

constexpr double kScale = -2.5;
constexpr double kSpacing = ref::kRate / ref::kPairs;
constexpr double kX0 = ref::kCentre - (ref::kLines / 2) * kSpacing;

CellSettings zoom_cell(int window, int averages = 1, int overlap = 0)
{
    CellSettings cell;
    cell.dataType = 4;
    cell.zoom = true;
    cell.sampleRate = ref::kRate;
    cell.valueCount = ref::kLines;
    cell.lineSpacing = kSpacing;
    cell.x0 = kX0;
    cell.zoomCentre = ref::kCentre;
    cell.window = window;
    cell.averages = averages;
    cell.overlap = overlap;
    cell.scale = kScale;
    return cell;
}

// The band of 2 cos(2π (centre + offset) t + 0.4) shifted to 0 Hz.
void band(double offset, int n, std::vector<double>& re, std::vector<double>& im)
{
    re.resize(size_t(n));
    im.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * offset * i / ref::kRate + ref::kPhase;
        re[size_t(i)] = ref::kAmplitude / 2 * std::cos(a);
        im[size_t(i)] = ref::kAmplitude / 2 * std::sin(a);
    }
}

struct ZoomCase {
    int window;
    double offset;
    const double* zoom; // numpy: the complex transform of the band
    const double* full; // numpy: the real tone at 64 times the rate
};

class AnglesCountingOn
{
  public:
    AnglesCountingOn()
    {
        set_angles_counting_source([] { return true; });
    }
    ~AnglesCountingOn() { set_angles_counting_source(nullptr); }
};

} // namespace

TEST(ZoomProcessor, TonesMatchTheReferenceAndTheFullResolutionSpectrum)
{
    const ZoomCase cases[] = {
        {0, 0.0, ref::kZoomCentreWindow0, ref::kFullCentreWindow0},
        {0, 10.0, ref::kZoomAboveWindow0, ref::kFullAboveWindow0},
        {0, -7.5, ref::kZoomBetweenWindow0, ref::kFullBetweenWindow0},
        {1, 0.0, ref::kZoomCentreWindow1, ref::kFullCentreWindow1},
        {1, -7.5, ref::kZoomBetweenWindow1, ref::kFullBetweenWindow1},
        {4, 10.0, ref::kZoomAboveWindow4, ref::kFullAboveWindow4},
        {4, -7.5, ref::kZoomBetweenWindow4, ref::kFullBetweenWindow4},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << c.window << " offset " << c.offset);
        RecordingOutput out;
        DataProcessorSpecZoom p(zoom_cell(c.window));
        ASSERT_TRUE(p.Init(&out));
        EXPECT_EQ(p.FrameLength(), ref::kPairs);
        EXPECT_EQ(out.lines, ref::kLines);
        EXPECT_EQ(out.x0, kX0);
        p.StartReading();
        std::vector<double> re, im;
        band(c.offset, ref::kPairs, re, im);
        p.ProcessPairs(re.data(), im.data(), nullptr, ref::kPairs);
        ASSERT_EQ(out.readings.size(), 1u);
        EXPECT_TRUE(out.readings[0].complete);
        const auto& s = out.readings[0].spectrum;
        ASSERT_EQ(s.size(), size_t(ref::kLines));
        double peak = 0.0;
        for (int k = 0; k < ref::kLines; ++k)
            peak = std::max(peak, c.full[k]);
        for (int k = 0; k < ref::kLines; ++k) {
            EXPECT_NEAR(s[size_t(k)], c.zoom[k], 1e-12 + 1e-9 * c.zoom[k]) << "line " << k;
            // The zoom band shows what the full-resolution spectrum shows
            // there (the windows differ only by their length).
            EXPECT_NEAR(s[size_t(k)], c.full[k], 0.01 * peak) << "line " << k;
        }
    }
}

TEST(ZoomProcessor, AWindowChangedInTheCellsSettingsCountsFromTheNextFrame)
{
    // Hanning for the first frame, rectangular from the second on, as the
    // cell's settings say by then. Before, the first window stayed.
    RecordingOutput out;
    DataProcessorSpecZoom p(zoom_cell(0));
    ASSERT_TRUE(p.Init(&out));
    std::vector<double> re, im;
    band(-7.5, ref::kPairs, re, im);
    p.StartReading();
    p.ProcessPairs(re.data(), im.data(), nullptr, ref::kPairs);
    const double hanningTotal = p.Total();
    out.windows[0] = CellWindow{1};
    p.StartReading();
    p.ProcessPairs(re.data(), im.data(), nullptr, ref::kPairs);
    ASSERT_EQ(out.readings.size(), 2u);
    const double* want[] = {ref::kZoomBetweenWindow0, ref::kZoomBetweenWindow1};
    for (size_t r = 0; r < 2; ++r) {
        const auto& s = out.readings[r].spectrum;
        ASSERT_EQ(s.size(), size_t(ref::kLines));
        for (int k = 0; k < ref::kLines; ++k)
            EXPECT_NEAR(s[size_t(k)], want[r][k], 1e-12 + 1e-9 * want[r][k])
                << "reading " << r << " line " << k;
    }
    // The total follows the new window's energy factor (1 against 1.5).
    DataProcessorSpecZoom rectangular(zoom_cell(1));
    ASSERT_TRUE(rectangular.Init(nullptr));
    rectangular.StartReading();
    rectangular.ProcessPairs(re.data(), im.data(), nullptr, ref::kPairs);
    EXPECT_NEAR(p.Total(), rectangular.Total(), 1e-12);
    EXPECT_NE(p.Total(), hanningTotal);
}

TEST(ZoomProcessor, ToneAtTheCentreShowsItsRmsAndPhaseOnTheMiddleLine)
{
    DataProcessorSpecZoom p(zoom_cell(1));
    ASSERT_TRUE(p.Init(nullptr));
    p.StartReading();
    std::vector<double> re, im;
    band(0.0, ref::kPairs, re, im);
    p.ProcessPairs(re.data(), im.data(), nullptr, ref::kPairs);
    const int middle = ref::kLines / 2;
    EXPECT_NEAR(p.Amplitude()[middle], ref::kAmplitude * 2.5 / std::sqrt(2.0), 1e-12);
    std::vector<double> phase(ref::kLines);
    phase_of_lines(p.ComplexLines(), phase.data(), ref::kLines);
    EXPECT_NEAR(phase[middle], ref::kPhase * 180.0 / M_PI, 1e-9);
    // The total of a rectangular window's lines is the tone's RMS.
    EXPECT_NEAR(p.Total(), ref::kAmplitude * 2.5 / std::sqrt(2.0), 1e-9);
}

TEST(ZoomProcessor, IntegrationDividesTheLinesAndTurnsThePhase)
{
    // Acceleration shown as velocity: each line ÷ 2πf, the phase −90°
    // (+90° under "angles counting", where the transform is conjugated).
    for (bool counting : {false, true}) {
        SCOPED_TRACE(counting);
        std::unique_ptr<AnglesCountingOn> on;
        if (counting)
            on = std::make_unique<AnglesCountingOn>();
        CellSettings cell = zoom_cell(0);
        DataProcessorSpecZoom plain(cell);
        cell.conversionOrder = 1;
        DataProcessorSpecZoom velocity(cell);
        std::vector<double> re, im;
        band(10.0, ref::kPairs, re, im);
        std::vector<double> phase0(ref::kLines), phase1(ref::kLines);
        for (auto* p : {&plain, &velocity}) {
            ASSERT_TRUE(p->Init(nullptr));
            p->StartReading();
            p->ProcessPairs(re.data(), im.data(), nullptr, ref::kPairs);
        }
        phase_of_lines(plain.ComplexLines(), phase0.data(), ref::kLines);
        phase_of_lines(velocity.ComplexLines(), phase1.data(), ref::kLines);
        for (int j : {55, 60, 61}) {
            const double f = kX0 + j * kSpacing;
            EXPECT_NEAR(velocity.Amplitude()[j], plain.Amplitude()[j] / (2 * M_PI * f),
                        1e-12 * plain.Amplitude()[j])
                << j;
            double turn = phase1[size_t(j)] - phase0[size_t(j)];
            turn = std::remainder(turn, 360.0);
            EXPECT_NEAR(turn, counting ? 90.0 : -90.0, 1e-9) << j;
        }
    }
}

TEST(ZoomProcessor, AveragesOverlappingFrames)
{
    // Linear averaging of three frames with 50 % overlap: a spectrum every
    // N/2 pairs after the first; a steady tone averages to itself.
    RecordingOutput out;
    DataProcessorSpecZoom p(zoom_cell(0, 3, 50));
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> re, im;
    band(-7.5, 2 * ref::kPairs, re, im);
    p.ProcessPairs(re.data(), im.data(), nullptr, 2 * ref::kPairs);
    ASSERT_EQ(out.readings.size(), 3u);
    EXPECT_FALSE(out.readings[1].complete);
    EXPECT_TRUE(out.readings[2].complete);
    EXPECT_EQ(out.readings[2].header.averagesDone, 3);
    for (int k = 0; k < ref::kLines; ++k)
        EXPECT_NEAR(out.readings[2].spectrum[size_t(k)], ref::kZoomBetweenWindow0[k], 1e-9) << k;
    EXPECT_TRUE(p.IsDone());
}

TEST(ZoomProcessor, AveragedFramesStoreThePhaseOfTheirLineSumAndTheEnvelopes)
{
    // Two frames of a tone 8 lines above the centre, the second a quarter
    // period later (phase + 90°) and at half the amplitude.
    const int line = ref::kLines / 2 + 8;
    std::vector<double> re1, im1, re2, im2;
    band(8.0, ref::kPairs, re1, im1);
    band(8.0, ref::kPairs, re2, im2);
    for (auto* v : {&re2, &im2}) {
        std::rotate(v->begin(), v->begin() + 4, v->end());
        for (double& x : *v)
            x *= 0.5;
    }
    const double full = ref::kAmplitude * 2.5 / std::sqrt(2.0);
    const double turned = ref::kPhase * 180.0 / M_PI + 90.0;
    // The vector sum of the two lines: 1 at the first phase, 0.5 at 90°
    // more.
    const double summed = ref::kPhase * 180.0 / M_PI + std::atan2(0.5, 1.0) * 180.0 / M_PI;
    struct Case {
        int kind; // the cell's spectrum averaging type
        int averages;
        double phase;
        double minimum; // 0: none kept
    } cases[] = {
        {0, 2, summed, 0.0},      // linear
        {1, 2, summed, full / 2}, // peak hold keeps the minimum envelope
        {0, 1, turned, 0.0},      // no averaging: the frame's own phase
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.averages);
        CellSettings cell = zoom_cell(1, c.averages);
        cell.specAveraging = c.kind;
        RecordingOutput out;
        DataProcessorSpecZoom p(cell);
        ASSERT_TRUE(p.Init(&out));
        p.StartReading();
        if (c.averages > 1)
            p.ProcessPairs(re1.data(), im1.data(), nullptr, ref::kPairs);
        p.ProcessPairs(re2.data(), im2.data(), nullptr, ref::kPairs);
        const StoredReading& last = out.readings.back();
        EXPECT_TRUE(last.complete);
        EXPECT_NEAR(last.phase[size_t(line)], c.phase, 1e-9);
        if (c.minimum > 0.0) {
            ASSERT_EQ(last.minimum.size(), size_t(ref::kLines));
            EXPECT_NEAR(last.minimum[size_t(line)], c.minimum, 1e-12);
            EXPECT_NEAR(last.spectrum[size_t(line)], full, 1e-12);
        } else {
            EXPECT_TRUE(last.minimum.empty());
        }
        EXPECT_TRUE(last.maximum.empty());
    }
}

TEST(ZoomProcessor, BackgroundBeforeTheFirstTriggerIsTakenOff)
{
    // Amplitude trigger with a background: two seconds (256 pairs) are
    // skipped, then one second and a frame (256 pairs) of the hum 8 lines
    // above the centre are kept; the event at the trigger adds a tone 16
    // lines below it. An earlier mark only restarts the history.
    CellSettings cell = zoom_cell(1);
    cell.freeRunning = false;
    cell.triggerType = 3;
    cell.background = true;
    RecordingOutput out;
    DataProcessorSpecZoom p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> hum, humIm;
    band(8.0, 512, hum, humIm);
    std::vector<uint8_t> marks(512, 0);
    marks[300] = 1; // too early: the history restarts after five seconds
    p.ProcessPairs(hum.data(), humIm.data(), marks.data(), 512);
    // The module asks every processor: it shows the status while the zoom
    // band takes its background too.
    const DataProcessor& asked = p;
    EXPECT_TRUE(asked.IsCollectingBackground());
    EXPECT_TRUE(out.readings.empty());
    std::vector<double> more, moreIm;
    band(8.0, 1000, more, moreIm);
    p.ProcessPairs(more.data(), moreIm.data(), nullptr, 1000);
    EXPECT_FALSE(p.IsCollectingBackground()); // the history is full
    EXPECT_TRUE(p.Background().empty());      // until the trigger comes
    // The event: the hum and a tone of twice its amplitude.
    std::vector<double> event, eventIm, tone, toneIm;
    band(8.0, ref::kPairs, event, eventIm);
    band(-16.0, ref::kPairs, tone, toneIm);
    for (int i = 0; i < ref::kPairs; ++i) {
        event[size_t(i)] += 2 * tone[size_t(i)];
        eventIm[size_t(i)] += 2 * toneIm[size_t(i)];
    }
    std::vector<uint8_t> eventMarks(size_t(ref::kPairs), 0);
    eventMarks[0] = 1;
    p.ProcessPairs(event.data(), eventIm.data(), eventMarks.data(), ref::kPairs);
    EXPECT_FALSE(p.IsCollectingBackground());
    ASSERT_EQ(out.readings.size(), 1u);
    const double full = ref::kAmplitude * 2.5 / std::sqrt(2.0);
    const auto& s = out.readings[0].spectrum;
    EXPECT_NEAR(s[size_t(ref::kLines / 2 + 8)], 0.0, 1e-9);
    EXPECT_NEAR(s[size_t(ref::kLines / 2 - 16)], 2 * full, 1e-9);
}

TEST(ZoomProcessor, TheBackgroundIsTheSecondBeforeTheTrigger)
{
    // The history keeps rolling until the trigger: a hum 8 lines above the
    // centre fills it first, then one 4 lines above it goes on for longer
    // than the history holds. The background is the later hum's: before,
    // the history stopped when full and took off the hum that had gone.
    CellSettings cell = zoom_cell(1);
    cell.freeRunning = false;
    cell.triggerType = 3;
    cell.background = true;
    RecordingOutput out;
    DataProcessorSpecZoom p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    std::vector<double> first, firstIm, later, laterIm;
    band(8.0, 1000, first, firstIm);
    band(4.0, 1000, later, laterIm);
    p.ProcessPairs(first.data(), firstIm.data(), nullptr, 1000);
    EXPECT_FALSE(p.IsCollectingBackground());
    p.ProcessPairs(later.data(), laterIm.data(), nullptr, 1000);
    // The event: the later hum and a tone of twice its amplitude.
    std::vector<double> event, eventIm, tone, toneIm;
    band(4.0, ref::kPairs, event, eventIm);
    band(-16.0, ref::kPairs, tone, toneIm);
    for (int i = 0; i < ref::kPairs; ++i) {
        event[size_t(i)] += 2 * tone[size_t(i)];
        eventIm[size_t(i)] += 2 * toneIm[size_t(i)];
    }
    std::vector<uint8_t> marks(size_t(ref::kPairs), 0);
    marks[0] = 1;
    p.ProcessPairs(event.data(), eventIm.data(), marks.data(), ref::kPairs);
    ASSERT_EQ(out.readings.size(), 1u);
    const double full = ref::kAmplitude * 2.5 / std::sqrt(2.0);
    const auto& s = out.readings[0].spectrum;
    EXPECT_NEAR(s[size_t(ref::kLines / 2 + 4)], 0.0, 1e-9);
    EXPECT_NEAR(s[size_t(ref::kLines / 2 + 8)], 0.0, 1e-9);
    EXPECT_NEAR(s[size_t(ref::kLines / 2 - 16)], 2 * full, 1e-9);
}

TEST(ZoomProcessor, PreTriggerPairsOpenTheTriggeredFrame)
{
    CellSettings cell = zoom_cell(1);
    cell.freeRunning = false;
    cell.triggerPosition = 25; // 32 of 128 pairs before the trigger
    RecordingOutput out;
    DataProcessorSpecZoom p(cell);
    ASSERT_TRUE(p.Init(&out));
    p.StartReading();
    const int n = 400;
    std::vector<double> re(n, 0.0), im(n, 0.0);
    std::vector<uint8_t> marks(n, 0);
    marks[5] = 1;   // before the ring is full: not a trigger
    marks[200] = 1; // the trigger
    for (int i = 168; i < 200; ++i)
        re[size_t(i)] = 1.0;
    p.ProcessPairs(re.data(), im.data(), marks.data(), n);
    ASSERT_EQ(out.readings.size(), 1u);
    // 32 ones of 128 pairs: the 0 Hz bin (the centre line) holds the mean.
    EXPECT_NEAR(out.readings[0].spectrum[ref::kLines / 2], 0.25 * 2.5 * std::sqrt(2.0), 1e-12);
    EXPECT_EQ(out.readings[0].header.triggerOffset, 32);
}

TEST(ZoomProcessor, RejectsCellsItCannotSize)
{
    CellSettings cell = zoom_cell(0);
    cell.sampleRate = 0.0;
    DataProcessorSpecZoom noRate(cell);
    EXPECT_FALSE(noRate.Init(nullptr));
    cell = zoom_cell(0);
    cell.valueCount = 1;
    DataProcessorSpecZoom noLines(cell);
    EXPECT_FALSE(noLines.Init(nullptr));
}
