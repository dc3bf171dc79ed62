/*
 * Checks the cepstrum graph on a synthetic harmonic family: the read-out at the peak, the second
 * cursor kinds, the limits of the segment width and the period marks. Each test fills the scene's
 * buffer and shows the graph, then changes the cursor, band or cursor kind while holding the
 * buffer's lock. Where output is checked, that lock is released, the scene is redrawn, and the
 * result is read from readoutText or from the coloured pixel columns. The segment test needs no
 * redraw, because it calls the graph's move methods directly and reads the band back.
 */
#include "graphs/gui/graphcepstrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/instrument/instrumentglobals.h"
#include "model/buffer/databuffer_kinds.h"
#include "processor_scene.h"
#include "ui/widgets/theme.h"

namespace
{

using Scene = graphtest::ProcessorScene<CGraphCepstrum>;

void fill_family(Scene& scene)
{
    graphtest::fill_harmonic_family(*scene.buffer);
}

using graphtest::cepstrum_type;

// The number after `key` in the read-out.
double field(const std::wstring& text, const std::wstring& key)
{
    // Takes the first match, so a key needs enough context to be unique. A missing key gives -1,
    // which fails the comparisons here, and stod stops at the first character that is not part of
    // the number.
    const size_t at = text.find(key);
    return at == std::wstring::npos ? -1.0 : std::stod(text.substr(at + key.size()));
}

// The family repeats every 0.020 s, so its peak belongs at that quefrency and its frequency is 1 /
// 0.020 = 50.
TEST(GraphCepstrum, PeakOfAHarmonicFamilyReadsItsFundamental)
{
    Scene scene(cepstrum_type());
    fill_family(scene);
    scene.Show();
    CGraphCepstrum& g = scene.graph;
    int peak = 0;
    {
        std::lock_guard guard(scene.buffer->GetLock());
        // The cast to a reference throws if the scene made another kind of buffer, so the test
        // cannot go on with wrong data.
        auto& ceps = dynamic_cast<k7700::DataBufferCeps&>(*scene.buffer);
        const k7700::ViewRange& w = scene.Window();
        // Past the first milliseconds, where the cepstrum of the level sits.
        const int from = std::max(1, static_cast<int>(0.005 / w.step));
        // The search starts at from, but begin is subtracted, so peak is a line number in the
        // whole record and can serve as the cursor.
        peak = int(std::max_element(ceps.values.begin() + from, ceps.values.begin() + w.count) -
                   ceps.values.begin());
        EXPECT_NEAR(peak * w.step, 0.020, 2 * w.step);
        scene.Window().cursor = peak;
    }
    scene.Redraw();
    scene.SavePng("cepstrum");
    const std::wstring text = g.readoutText;
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with q=.
    ASSERT_EQ(text.rfind(L"q=", 0), 0u);
    EXPECT_NEAR(field(text, L"(f="), 50.0, 3.0);
    // The quefrency axis is in ms: 20 ms at the peak.
    EXPECT_NEAR(field(text, L"q="), 20.0, 1.0);
}

TEST(GraphCepstrum, SecondCursorKindsAndTheirReadouts)
{
    Scene scene(cepstrum_type());
    fill_family(scene);
    scene.Show();
    struct Case {
        int type;
        const wchar_t* keys[3];
    };
    // The keys stand in the order the read-out must show them: the periodic cursor puts the
    // distance before the amplitude, the delta cursor after it.
    const Case cases[] = {
        {kTimeCursorPeriodic, {L"q=", L";d=", L";A="}},
        {kTimeCursorDelta, {L"q=", L";A=", L";d="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Params().timeCursorType = c.type;
            // Five lines before the end of the window there is less room to the right than the 40
            // lines of the band.
            scene.Window().cursor = scene.Window().last - 5;
            scene.Window().band = 40;
        }
        scene.Redraw();
        const std::wstring text = scene.graph.readoutText;
        // Carries the position of the previous key, so that a key found further left than its
        // predecessor fails.
        size_t last = 0;
        for (const wchar_t* key : c.keys) {
            const size_t at = text.find(key);
            ASSERT_NE(at, std::wstring::npos) << key;
            EXPECT_GE(at, last);
            last = at;
        }
        // One period of 40 lines is a frequency of 1 / (40 dx).
        EXPECT_NEAR(field(text, L"f="), 1.0 / (40 * scene.Window().step), 0.5);
    }
}

// The band may run from 1 to the highest line. Moves of 50 from next to or at a limit must stop on
// it, and the matching CanMove query must then answer false.
TEST(GraphCepstrum, SegmentWidthStaysWithinOneAndTheData)
{
    Scene scene(cepstrum_type());
    fill_family(scene);
    scene.Params().timeCursorType = kTimeCursorDelta;
    scene.Show();
    CGraphCepstrum& g = scene.graph;
    std::lock_guard guard(scene.buffer->GetLock());
    k7700::ViewRange& w = scene.Window();
    w.band = 1;
    EXPECT_FALSE(g.CanMoveSegmentLeft());
    g.MoveSegmentLeft(50);
    EXPECT_EQ(w.band, 1);
    w.band = w.highest - 1;
    g.MoveSegmentRight(50);
    EXPECT_EQ(w.band, w.highest);
    EXPECT_FALSE(g.CanMoveSegmentRight());
    // A single cursor has no segment, so the query is false although the band, now at its highest
    // value, would leave room to shrink.
    scene.Params().timeCursorType = kTimeCursorSingle;
    EXPECT_FALSE(g.CanMoveSegmentLeft());
}

// The marks of the shaft period or of the first bearing defect flag set,
// around the cursor, as in the time waveform.
TEST(GraphCepstrum, PeriodMarksOfTheSpeedAndOfTheFirstBearingFlagSet)
{
    Scene scene(cepstrum_type());
    fill_family(scene);
    // Kept as a named object so that the bearing lasts through all the redraws below.
    const graphtest::BearingOnChannel bearing(0);
    scene.Show();
    CGraphCepstrum& g = scene.graph;
    struct Case {
        const char* name;
        uint8_t speed, bpfo;
        double factor; // 0: no marks
    };
    const Case cases[] = {{"speed", 1, 0, 1.0}, {"BPFO", 0, 1, 3.5}, {"no flag", 0, 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the locked block because the expected columns are worked out from them
        // after the redraw.
        int cursor = 0;
        int period = 0;
        {
            std::lock_guard guard(scene.buffer->GetLock());
            k7700::ViewRange& w = scene.Window();
            cursor = (w.first + w.last) / 2;
            // One 24th of the window puts several marks on each side of the central cursor; the
            // lower bound of 2 keeps the marks apart in a narrow window.
            period = std::max(2, (w.last - w.first) / 24);
            w.cursor = cursor;
            scene.Params().speedPeriod = c.speed;
            scene.Params().bpfoPeriod = c.bpfo;
            // A shaft speed that puts a period of the factor at `period` lines.
            scene.buffer->fixedSpeed = 1;
            // Solves period * step = 1 / (factor * speed) for the speed. With factor 3.5, 10 lines
            // and a step of 0.001 the speed is 1 / 0.035, about 28.6, and the defect repeats at
            // 100, every 0.01 or 10 lines. The case without marks uses 1 to avoid dividing by
            // zero.
            scene.buffer->fixedSpeedValue = 1.0 / ((c.factor > 0.0 ? c.factor : 1.0) * period * w.step);
        }
        scene.Redraw();
        std::vector<int> expected;
        // The number of marks on each side of the cursor. The loop skips k = 0, the cursor itself,
        // and drops marks outside the plot.
        const int count = static_cast<int>(GlobalSettings().graphProperties.periodicLines);
        for (int k = -count; k <= count; ++k) {
            int x = 0;
            if (c.factor > 0.0 && k != 0 && g.plotWindow.X(cursor + period * k, x) &&
                x >= g.plotWindow.plotRect.left && x <= g.plotWindow.plotRect.right)
                expected.push_back(x);
        }
        std::sort(expected.begin(), expected.end());
        CRect lower = g.plotWindow.plotRect;
        lower.top = (lower.top + lower.bottom) / 2;
        // Without a flag the expected list is empty, so the mark colour must not appear in the
        // lower half at all.
        EXPECT_EQ(scene.Columns(theme().graph.faultFreqs, lower), expected);
    }
}

} // namespace
