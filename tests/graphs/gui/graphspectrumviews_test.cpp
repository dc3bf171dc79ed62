#include "graphs/gui/graphspectrumviews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/view.h"
#include "model/buffer/databuffer_kinds.h"
#include "processor_scene.h"
#include "tests/support/fixtures.h"
#include "trend_scene.h"
#include "ui/widgets/theme.h"

namespace
{

using graphtest::ProcessorScene;

constexpr int kToneLine = 100;
constexpr int kRecords = 8;

// The frequency of the tone's line.
double ToneFrequency(const k7700::DataBuffer& buffer)
{
    return kToneLine * cell_settings_of(buffer.item.typeParam).lineSpacing;
}

// Eight stored spectra of a tone on line 100, one every 10 s from at(100), the
// machine slowing from 30 Hz by 2 Hz a record.
struct HistoryScene : ProcessorScene<CGraphSpectrumViews> {
    graphtest::TrendStateScope times;
    kr7test::TempDir dir;

    HistoryScene() : ProcessorScene(graphtest::spectrum_type(400, 1000.0f))
    {
        graphtest::store_tone_records(*buffer, dir.path().wstring(), kRecords, ToneFrequency(*buffer));
        graph.SetGlobalTimeRange(buftest::at(100), buftest::at(100 + 10 * kRecords));
    }
    void ShowView(int views, int axisZ = kAxisZTime)
    {
        Params().spectrumViews = views;
        Params().axisZ = axisZ;
        Show();
        Redraw();
    }
};

int argmax(const std::vector<double>& v)
{
    return static_cast<int>(std::max_element(v.begin() + 1, v.end()) - v.begin());
}

TEST(GraphSpectrumViews, HistoryTakesEveryStepthRecordAndAlwaysTheLast)
{
    struct Case {
        int d, g, setting;
        std::vector<int> expected;
    };
    auto every = [](int from, int to, int step, int last) {
        std::vector<int> v;
        for (int i = from; i <= to; i += step)
            v.push_back(i);
        v.push_back(last);
        return v;
    };
    const Case cases[] = {
        {0, 99, 32, every(0, 96, 3, 99)}, // 100 records: 0, 3, ..., 96, 99
        {0, 97, 32, every(0, 93, 3, 97)}, // 98 records: 0, 3, ..., 93, 97
        {0, 99, -5, every(0, 96, 3, 99)}, // a negative setting counts as 32
        {0, 99, 0, every(0, 96, 3, 99)},  // and so does 0
        {5, 7, 32, {5, 6, 7}},            // fewer records than spectra: all
        {4, 4, 32, {4}},                  // one record
        {0, 9, 1, {9}},                   // one spectrum: the last record
        {3, 2, 32, {}},                   // an empty range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d << ".." << c.g << " / " << c.setting);
        EXPECT_EQ(CascadeRecordIndices(c.d, c.g, c.setting), c.expected);
    }
}

TEST(GraphSpectrumViews, SpectrographShowsTheToneInEveryRow)
{
    HistoryScene scene;
    scene.ShowView(kSpectrumViewsSpectrograph);
    scene.SavePng("spectrum_views_spectrograph");
    CGraphSpectrumViews& g = scene.graph;
    ASSERT_EQ(g.history.size(), size_t(kRecords));
    std::map<COLORREF, int> index;
    for (int i = 0; i < 256; ++i)
        index.emplace(SpectrogramColour(i), i);
    const QImage image = scene.Picture();
    const CRect& plot = g.flatWindow.plotRect;
    int toneX = 0;
    ASSERT_TRUE(g.flatWindow.X(kToneLine, toneX));
    for (size_t k = 0; k < g.history.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(argmax(g.history[k].values), kToneLine);
        int y = 0;
        ASSERT_TRUE(g.flatWindow.Y(g.zValues[k], y));
        y = std::min(y + 2, static_cast<int>(plot.bottom) - 1);
        // The brightest column of the row is the tone's.
        int bestX = -1, best = -1;
        for (int x = plot.left + 1; x < plot.right; ++x) {
            const auto it = index.find(uitest::pixel_of(image, x, y));
            if (it != index.end() && it->second > best) {
                best = it->second;
                bestX = x;
            }
        }
        EXPECT_NEAR(bestX, toneX, 2);
        EXPECT_GT(best, 200);
    }
}

TEST(GraphSpectrumViews, CascadeDrawsTheStoredSpectraWithTheToneInFront)
{
    HistoryScene scene;
    scene.ShowView(kSpectrumViewsCascade);
    scene.SavePng("spectrum_views_cascade");
    CGraphSpectrumViews& g = scene.graph;
    ASSERT_EQ(g.history.size(), size_t(kRecords));
    for (const auto& entry : g.history)
        EXPECT_EQ(argmax(entry.values), kToneLine);
    // The first record lies in front: its slice shows the peak at the
    // tone's line and nothing of it at that height further left.
    const double peak = g.history.front().values[kToneLine];
    const QImage image = scene.Picture();
    const POINT atTone = g.cascadeWindow.DataToPixel3D(kToneLine, 0.7 * peak, g.zValues.front());
    const POINT left = g.cascadeWindow.DataToPixel3D(40, 0.7 * peak, g.zValues.front());
    g.cascadeWindow.ResetAxisOffsets();
    const COLORREF slice = uitest::pixel_of(image, atTone.x, atTone.y);
    EXPECT_NE(slice, theme().graph.background);
    EXPECT_NE(uitest::pixel_of(image, left.x, left.y), slice);
    // The depth profile follows the cursor through every spectrum.
    for (double v : g.cursorValues)
        EXPECT_LT(v, DBL_MAX);
}

TEST(GraphSpectrumViews, SwitchingZToSpeedResortsWithoutReadingAgain)
{
    HistoryScene scene;
    scene.ShowView(kSpectrumViewsCascade);
    ASSERT_EQ(scene.graph.history.size(), size_t(kRecords));
    EXPECT_DOUBLE_EQ(scene.graph.zValues.back(), 70.0); // seconds of the last record
    // With the file gone a new reading would find nothing.
    scene.buffer->CloseDataFile();
    scene.Params().axisZ = kAxisZSpeed;
    scene.Redraw();
    CGraphSpectrumViews& g = scene.graph;
    ASSERT_EQ(g.history.size(), size_t(kRecords));
    // Ascending speed: the last record (16 Hz) first.
    EXPECT_DOUBLE_EQ(g.zValues.front(), 16.0);
    EXPECT_DOUBLE_EQ(g.zValues.back(), 30.0);
    EXPECT_EQ(g.history.front().index, kRecords - 1);
    EXPECT_LE(g.zFirst, 16.0);
    EXPECT_GE(g.zLast, 30.0);
}

TEST(GraphSpectrumViews, DepthKeysZoomAndMoveAroundTheShownRecord)
{
    HistoryScene scene;
    scene.ShowView(kSpectrumViewsCascade, kAxisZRegular);
    CGraphSpectrumViews& g = scene.graph;
    std::lock_guard guard(scene.buffer->GetLock());
    ASSERT_TRUE(scene.buffer->LoadRecord(3));
    ASSERT_DOUBLE_EQ(g.zMin, 0.0);
    ASSERT_DOUBLE_EQ(g.zMax, 7.0);
    EXPECT_TRUE(g.HasZDirection());
    EXPECT_FALSE(g.CanZoomOutZ());
    g.ZoomInZ(); // a quarter of 7 either side of record 3
    EXPECT_DOUBLE_EQ(g.zFirst, 1.25);
    EXPECT_DOUBLE_EQ(g.zLast, 4.75);
    g.MoveZForward(); // a fifth of the width up
    EXPECT_DOUBLE_EQ(g.zFirst, 1.95);
    EXPECT_DOUBLE_EQ(g.zLast, 5.45);
    EXPECT_TRUE(g.CanMoveZBack());
    g.ZoomOutZ(); // the width either side of 3, held within 0..7
    EXPECT_DOUBLE_EQ(g.zFirst, 0.0);
    EXPECT_DOUBLE_EQ(g.zLast, 7.0);
    EXPECT_FALSE(g.CanMoveZForward());
}

// In time mode the z keys zoom and move the shown time range as the trend
// graphs do, about the shared time cursor, within the global range; the
// history is read anew for the shown range.
TEST(GraphSpectrumViews, TimeKeysZoomTheTimeRangeAboutTheSharedCursor)
{
    HistoryScene scene;
    TrendTimeState::Instance().cursor = buftest::at(130); // record 3, 30 s
    scene.ShowView(kSpectrumViewsCascade, kAxisZTime);
    CGraphSpectrumViews& g = scene.graph;
    ASSERT_DOUBLE_EQ(g.zMin, 0.0);
    ASSERT_DOUBLE_EQ(g.zMax, 80.0);
    struct Step {
        const char* key;
        void (CGraphSpectrumViews::*action)();
        double first, last;
    };
    const Step steps[] = {
        {"zoom in", &CGraphSpectrumViews::ZoomInZ, 10.0, 50.0},      // half of 80 s about 30 s
        {"forward", &CGraphSpectrumViews::MoveZForward, 18.0, 58.0}, // a fifth of 40 s on
        {"back", &CGraphSpectrumViews::MoveZBack, 10.0, 50.0},
        {"zoom out", &CGraphSpectrumViews::ZoomOutZ, 0.0, 80.0}, // 30 s - 40 s cut at the start
        {"back at the start", &CGraphSpectrumViews::MoveZBack, 0.0, 80.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            (g.*step.action)();
        }
        EXPECT_DOUBLE_EQ(g.zFirst, step.first);
        EXPECT_DOUBLE_EQ(g.zLast, step.last);
        EXPECT_DOUBLE_EQ(k7700::seconds_between(g.rangeStart, buftest::at(100)), step.first);
        EXPECT_DOUBLE_EQ(k7700::seconds_between(g.rangeEnd, buftest::at(100)), step.last);
    }
    {
        std::lock_guard guard(scene.buffer->GetLock());
        g.ZoomInZ();
    }
    scene.Redraw();
    std::vector<double> seconds;
    for (const auto& entry : g.history)
        seconds.push_back(entry.seconds);
    EXPECT_EQ(seconds, (std::vector<double>{10, 20, 30, 40, 50}));
}

// A shared time cursor outside the shown time range moves the range so that
// it lies a third of the width inside, held within the global range.
TEST(GraphSpectrumViews, TheShownTimeRangeFollowsTheSharedCursor)
{
    HistoryScene scene;
    TrendTimeState::Instance().cursor = buftest::at(130);
    scene.ShowView(kSpectrumViewsSpectrograph, kAxisZTime);
    CGraphSpectrumViews& g = scene.graph;
    {
        std::lock_guard guard(scene.buffer->GetLock());
        g.ZoomInZ();
        g.ZoomInZ(); // 20 s about 30 s
    }
    ASSERT_DOUBLE_EQ(g.zFirst, 20.0);
    ASSERT_DOUBLE_EQ(g.zLast, 40.0);
    struct Case {
        int cursorSeconds;
        double first, last;
    };
    const Case cases[] = {
        {35, 20.0, 40.0},                         // inside: nothing moves
        {50, 36.0 + 2.0 / 3.0, 56.0 + 2.0 / 3.0}, // a third of 20 s past the cursor
        {10, 10.0 - 20.0 / 3.0, 30.0 - 20.0 / 3.0},
        {78, 60.0, 80.0}, // held at the end of the global range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorSeconds);
        TrendTimeState::Instance().cursor = buftest::at(100 + c.cursorSeconds);
        scene.Redraw();
        EXPECT_NEAR(g.zFirst, c.first, 1e-6);
        EXPECT_NEAR(g.zLast, c.last, 1e-6);
    }
}

// The spectrograph's z axis over time: times of day in the live set,
// seconds from the range start with their unit while the container steps
// through stored records; over speed plain values in either.
TEST(GraphSpectrumViews, TheZAxisShowsTimesOfDayLiveAndSecondsInTheHistory)
{
    struct Case {
        int trendMode, axisZ;
        bool dates;
    };
    const Case cases[] = {
        {kTrendLive, kAxisZTime, true},
        {kTrendHistory, kAxisZTime, false},
        {kTrendLive, kAxisZSpeed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trendMode << "/" << c.axisZ);
        HistoryScene scene;
        TrendTimeState::Instance().mode = c.trendMode;
        scene.ShowView(kSpectrumViewsSpectrograph, c.axisZ);
        if (c.trendMode == kTrendHistory)
            scene.SavePng("spectrum_views_spectrograph_seconds");
        else if (c.dates)
            scene.SavePng("spectrum_views_spectrograph_dates");
        const AxeLabels& labels = scene.graph.flatWindow.ordinate.labels();
        ASSERT_GE(labels.list.size(), 2u);
        EXPECT_EQ(labels.mode == kLabelsDates, c.dates);
        // Dates: clock times (and the day); otherwise every label a number.
        int clockTimes = 0;
        for (const AxeLabel& label : labels.list) {
            const std::wstring text = label.text.str();
            clockTimes += text.find(L':') != std::wstring::npos;
            if (!c.dates) {
                EXPECT_EQ(text.find_first_not_of(L"0123456789.-"), std::wstring::npos) << text;
            }
        }
        EXPECT_EQ(clockTimes > 0, c.dates);
    }
}

// A tap on a record's slice or row moves the cursor line to the tapped line
// and picks that record's time for the container, whatever z lays the
// records out by.
TEST(GraphSpectrumViews, ATapPicksTheTappedRecordsTime)
{
    struct Case {
        int views, axisZ;
    };
    const Case cases[] = {
        {kSpectrumViewsSpectrograph, kAxisZTime},    {kSpectrumViewsSpectrograph, kAxisZSpeed},
        {kSpectrumViewsSpectrograph, kAxisZRegular}, {kSpectrumViewsCascade, kAxisZSpeed},
        {kSpectrumViewsCascade, kAxisZRegular},
    };
    constexpr int kRecord = 5; // at 150 s, 20 Hz
    constexpr int kLine = kToneLine - 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.views << "/" << c.axisZ);
        HistoryScene scene;
        TrendTimeState::Instance().dataStart = buftest::at(100); // the container's range start
        scene.ShowView(c.views, c.axisZ);
        CGraphSpectrumViews& g = scene.graph;
        const auto entry = std::find_if(g.history.begin(), g.history.end(),
                                        [](const auto& e) { return e.index == kRecord; });
        ASSERT_NE(entry, g.history.end());
        const size_t k = static_cast<size_t>(entry - g.history.begin());
        POINT tap{};
        if (c.views == kSpectrumViewsSpectrograph) {
            int x = 0, y = 0;
            ASSERT_TRUE(g.flatWindow.X(kLine, x));
            ASSERT_TRUE(g.flatWindow.Y(g.zValues[k], y));
            tap = POINT{x, y};
        } else {
            tap = g.cascadeWindow.DataToPixel3D(kToneLine, entry->values[kToneLine], g.zValues[k]);
            g.cascadeWindow.ResetAxisOffsets();
        }
        pickedTime = sys::FILETIME{};
        scene.env.main()->appMessages.clear();
        ASSERT_TRUE(g.PlaceCursorAt(tap.x, tap.y));
        EXPECT_EQ(sys::filetime_to_u64(pickedTime), sys::filetime_to_u64(buftest::at(100 + 10 * kRecord)));
        const auto& heard = scene.env.main()->appMessages;
        EXPECT_EQ(std::count(heard.begin(), heard.end(), kMsgRecordPicked), 1);
        EXPECT_EQ(scene.Window().cursor, c.views == kSpectrumViewsSpectrograph ? kLine : kToneLine);
    }
}

TEST(GraphSpectrumViews, WithoutAGlobalRangeTheAmplitudeViewIsDrawn)
{
    ProcessorScene<CGraphSpectrumViews> scene(graphtest::spectrum_type(400, 1000.0f));
    graphtest::fill_tone(*scene.buffer, 3.0, ToneFrequency(*scene.buffer), 8192);
    scene.Params().spectrumViews = kSpectrumViewsCascade;
    scene.Show();
    scene.Redraw();
    EXPECT_TRUE(scene.graph.history.empty());
    EXPECT_EQ(scene.graph.peakLine, kToneLine);
    EXPECT_FALSE(scene.graph.HasZDirection());
}

} // namespace
