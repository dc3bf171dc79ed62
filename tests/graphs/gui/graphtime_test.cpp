#include "graphs/gui/graphtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <vector>

#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/plotresources.h"
#include "model/buffer/databuffer_kinds.h"
#include "platform/gui/textlog.h"
#include "processor_scene.h"
#include "ui/widgets/theme.h"

namespace
{

using Scene = graphtest::ProcessorScene<CGraphTime>;

constexpr int kSamples = 2048;

void fill_runup(Scene& scene, std::vector<uint8_t>& marks)
{
    marks = graphtest::fill_runup(*scene.buffer, kSamples);
}

TEST(GraphTime, AnglesMakeOneTurnFromPulseToPulse)
{
    std::vector<uint8_t> marks(1000, 0);
    marks[100] = marks[350] = marks[600] = 1;
    const std::vector<double> a = WaveformAngles(marks.data(), 1000, 0.0, 0.001);
    const double step = 2.0 * M_PI / 250.0;
    struct Case {
        int sample;
        double angle;
    };
    const Case cases[] = {
        {0, M_PI / 2},
        {100, M_PI / 2 - 100 * step},
        {350, M_PI / 2 - 350 * step},
        {600, M_PI / 2 - 600 * step},
        {999, M_PI / 2 - 999 * step},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(a[size_t(c.sample)], c.angle, 1e-9) << c.sample;
    // Without pulses: one turn per revolution at the speed, or one for the
    // whole record without speed.
    EXPECT_NEAR(WaveformAngles(nullptr, 100, 10.0, 0.001)[1], M_PI / 2 - 2 * M_PI * 0.01, 1e-12);
    EXPECT_NEAR(WaveformAngles(nullptr, 100, 0.0, 0.001)[50], M_PI / 2 - M_PI, 1e-12);
}

TEST(GraphTime, RunUpIsDrawnWithItsPulsesAndTotals)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    scene.Show();
    scene.SavePng("time_runup");
    CGraphTime& g = scene.graph;
    std::lock_guard guard(scene.buffer->GetLock());
    ASSERT_EQ(scene.Window().count, kSamples);
    EXPECT_NEAR(g.totRms, 1.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(g.tot0P, 1.5, 0.01);
    const std::wstring text = g.readoutText;
    EXPECT_EQ(text.rfind(L"t=", 0), 0u);
    EXPECT_NE(text.find(L"totRMS="), std::wstring::npos);
    // A tick in the pulse colour at the top of the plot over each pulse.
    const QImage image = scene.Picture();
    const COLORREF tacho = theme().graph.tacho;
    int seen = 0, pulses = 0;
    for (int i = 0; i < kSamples; ++i) {
        if (marks[size_t(i)] != 1)
            continue;
        ++pulses;
        int x = 0;
        ASSERT_TRUE(g.linearWindow.X(i, x));
        for (int dx = -1; dx <= 1; ++dx)
            if (uitest::pixel_of(image, x + dx, g.linearWindow.plotRect.top + 1) == tacho) {
                ++seen;
                break;
            }
    }
    EXPECT_GT(pulses, 10);
    EXPECT_EQ(seen, pulses);
}

// The read-out on the plot's top line: no grid line runs through its
// glyphs, the grid goes on outside them, and the pulse marks under it stay.
TEST(GraphTime, TheReadoutStandsClearOfTheGridAndKeepsThePulseMarks)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    gui::DrawnTextLog texts;
    scene.Show();
    scene.SavePng("time_readout_grid");
    CGraphTime& g = scene.graph;
    const QImage image = scene.Picture();
    QRect box;
    for (const gui::DrawnText& t : texts.OfWindow(&g))
        if (t.text.rfind(L"t=", 0) == 0)
            box = t.box;
    ASSERT_FALSE(box.isNull());
    ASSERT_EQ(box.top(), g.linearWindow.plotRect.top);
    std::vector<COLORREF> gridColours;
    for (CPen* pen : {&GetPlotResources().gridPen, &GetPlotResources().majorGridPen}) {
        LOGPEN lp{};
        pen->GetLogPen(&lp);
        gridColours.push_back(lp.lopnColor);
    }
    const auto onGrid = [&](int x, int y) {
        const COLORREF c = uitest::pixel_of(image, x, y);
        return std::find(gridColours.begin(), gridColours.end(), c) != gridColours.end();
    };
    int crossing = 0;
    for (const AxeLabel& label : g.linearWindow.abscissa.labels().list) {
        const int x = label.position;
        if (x <= box.left() || x >= box.right())
            continue;
        ++crossing;
        SCOPED_TRACE(x);
        for (int y = box.top(); y <= box.bottom(); ++y)
            EXPECT_FALSE(onGrid(x, y)) << y;
        EXPECT_TRUE(onGrid(x, box.bottom() + 2));
    }
    EXPECT_GE(crossing, 2);
    int seen = 0, pulses = 0;
    for (int i = 0; i < kSamples; ++i) {
        int x = 0;
        if (marks[size_t(i)] != 1 || !g.linearWindow.X(i, x) || x <= box.left() || x >= box.right())
            continue;
        ++pulses;
        for (int dx = -1; dx <= 1; ++dx)
            if (uitest::pixel_of(image, x + dx, g.linearWindow.plotRect.top + 1) == theme().graph.tacho) {
                ++seen;
                break;
            }
    }
    EXPECT_GT(pulses, 2);
    EXPECT_EQ(seen, pulses);
}

TEST(GraphTime, TheWaveformOfAGapProbeIsShownAboutItsGap)
{
    // The record's DC value of its channel (a probe's gap of 500) becomes
    // the offset of the values; the totals still describe the waveform
    // about it. A record whose module had no DC value shows the values as
    // they are.
    const struct {
        float dc;
        double offset;
    } cases[] = {{500.0f, 500.0}, {FLT_MAX, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Scene scene(buftest::time_type(kSamples));
        std::vector<uint8_t> marks;
        fill_runup(scene, marks);
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.buffer->header.dcValue0 = c.dc;
        }
        scene.Show();
        CGraphTime& g = scene.graph;
        EXPECT_EQ(g.offset, c.offset);
        EXPECT_NEAR(g.tot0P, 1.5, 0.01);
        const double middle = (g.linearWindow.ordinate.windowMin() + g.linearWindow.ordinate.windowMax()) / 2;
        EXPECT_NEAR(CGraph::AxisValue(g.linearWindow.ordinate, middle), middle + c.offset, 1e-9);
    }
}

// Showing the whole record, the time axis (in ms for records up to 5 s)
// runs from 0 to the record's end; an end between nice values is rounded up
// to the next one, an end on one stays there.
TEST(GraphTime, TheTimeAxisEndsWhereTheRecordEnds)
{
    const struct {
        double seconds;
        double axisEnd; // ms
    } cases[] = {{1.0, 1000.0}, {0.5, 500.0}, {2.0, 2000.0}, {1.25, 1500.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        k7700::DataCellTypeParam type = buftest::time_type(kSamples);
        const int rate = type.GetSampleRate();
        const auto samples = static_cast<uint32_t>(std::lround(c.seconds * rate));
        type.params.time.samples = samples;
        ASSERT_DOUBLE_EQ(type.GetRecordDuration(), c.seconds);
        Scene scene(type);
        graphtest::fill_tone(*scene.buffer, 1.0, 50.0, samples);
        scene.Show();
        CGraphTime& g = scene.graph;
        std::lock_guard guard(scene.buffer->GetLock());
        ASSERT_EQ(scene.Window().count, int(samples));
        EXPECT_EQ(g.xAxisText, CString(L"ms"));
        const Axe& x = g.linearWindow.abscissa;
        EXPECT_NEAR(x.fullMin(), 0.0, 1e-9);
        EXPECT_NEAR(x.fullMax(), c.axisEnd, 1e-6 * c.axisEnd);
        EXPECT_NEAR(x.windowMax(), c.axisEnd, 1e-6 * c.axisEnd);
        // The record's end (one sample past its last) at the pixel of its
        // time on the axis: the plot's right end when the two agree.
        int end = 0;
        ASSERT_TRUE(g.linearWindow.X(samples, end));
        const int right =
            g.linearWindow.plotRect.left +
            int(std::lround((g.linearWindow.plotRect.Width() - 1) * c.seconds * 1000.0 / c.axisEnd));
        EXPECT_NEAR(end, right, 2);
    }
}

TEST(GraphTime, PeriodicAndDeltaCursorsWriteTheirReadouts)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    scene.Show();
    const struct {
        int type;
        const wchar_t* totals;
    } cases[] = {{kTimeCursorPeriodic, L"; totRMS="}, {kTimeCursorDelta, L"; RMS="}};
    for (const auto& c : cases) {
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Params().timeCursorType = c.type;
            scene.Window().cursor = 500;
            scene.Window().band = 100;
        }
        scene.Redraw();
        const std::wstring text = scene.graph.readoutText;
        EXPECT_NE(text.find(L"; d="), std::wstring::npos) << c.type;
        EXPECT_NE(text.find(c.totals), std::wstring::npos) << c.type;
    }
    // The segment keys: never below 1, never past the data.
    std::lock_guard guard(scene.buffer->GetLock());
    k7700::ViewRange& w = scene.Window();
    w.band = 1;
    EXPECT_FALSE(scene.graph.CanMoveSegmentLeft());
    w.band = 10;
    scene.graph.MoveSegmentRight(10000);
    EXPECT_EQ(w.cursor + w.band, w.highest);
}

TEST(GraphTime, PeriodMarksOfTheSpeedAndOfTheFirstBearingFlagSet)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    const graphtest::BearingOnChannel bearing(0);
    scene.Show();
    CGraphTime& g = scene.graph;
    struct Case {
        const char* name;
        uint8_t speed, ftf, bsf2, bpfo, bpfi;
        double factor; // 0: no marks
    };
    const Case cases[] = {
        {"speed", 1, 0, 0, 0, 0, 1.0},         {"FTF before BPFI", 0, 1, 0, 0, 1, 0.4},
        {"twice the BSF", 0, 0, 1, 0, 0, 4.6}, {"BPFO", 0, 0, 0, 1, 0, 3.5},
        {"BPFI", 0, 0, 0, 0, 1, 5.5},          {"no flag", 0, 0, 0, 0, 0, 0.0},
    };
    constexpr int kCursor = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double step = 0.0;
        {
            std::lock_guard guard(scene.buffer->GetLock());
            k7700::MeasParams& p = scene.Params();
            p.speedPeriod = c.speed;
            p.ftfPeriod = c.ftf;
            p.bsf2Period = c.bsf2;
            p.bpfoPeriod = c.bpfo;
            p.bpfiPeriod = c.bpfi;
            step = scene.Window().step;
            // A shaft speed that puts a period of the factor at 230 lines.
            scene.buffer->fixedSpeed = 1;
            scene.buffer->fixedSpeedValue = 1.0 / ((c.factor > 0.0 ? c.factor : 1.0) * 230.0 * step);
            scene.Window().cursor = kCursor;
        }
        scene.Redraw();
        std::vector<int> expected;
        const int count = static_cast<int>(GlobalSettings().graphProperties.periodicLines);
        for (int k = -count; k <= count; ++k) {
            int x = 0;
            const int line = kCursor + 230 * k;
            if (c.factor > 0.0 && k != 0 && line >= 0 && line < kSamples && g.linearWindow.X(line, x))
                expected.push_back(x);
        }
        std::sort(expected.begin(), expected.end());
        // Below the pulse ticks that hang from the top of the plot.
        CRect lower = g.linearWindow.plotRect;
        lower.top = (lower.top + lower.bottom) / 2;
        EXPECT_EQ(scene.Columns(theme().graph.faultFreqs, lower), expected);
    }
}

// The numbers drawn under the plot, left to right: centre column and value.
std::vector<std::pair<int, int>> DegreeLabelsDrawn(const gui::DrawnTextLog& texts, Scene& scene)
{
    CGraphTime& g = scene.graph;
    scene.Picture(); // the window's picture is put together
    std::vector<std::pair<int, int>> labels;
    for (const gui::DrawnText& t : texts.OfWindow(&g)) {
        const bool number = !t.text.empty() && std::all_of(t.text.begin(), t.text.end(), [](wchar_t c) {
            return c == L'-' || std::isdigit(static_cast<int>(c));
        });
        if (number && t.box.top() >= g.linearWindow.plotRect.bottom)
            labels.emplace_back(t.box.center().x(), std::stoi(t.text));
    }
    std::sort(labels.begin(), labels.end());
    return labels;
}

TEST(GraphTime, DegreeAxisLabelsDifferFromTheirNeighbours)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    scene.Params().timeAxisDegrees = 1;
    gui::DrawnTextLog texts;
    scene.Show();
    scene.SavePng("time_degrees");
    CGraphTime& g = scene.graph;
    std::vector<int> pulses;
    for (int i = 0; i < kSamples; ++i)
        if (marks[size_t(i)] == 1)
            pulses.push_back(i);
    ASSERT_GT(pulses.size(), 10u);
    const std::wstring unit = g.DegreesUnitText().str();
    const auto drawn = [&](const std::wstring& text) {
        const std::vector<gui::DrawnText> all = texts.OfWindow(&g);
        return std::any_of(all.begin(), all.end(), [&](const gui::DrawnText& t) { return t.text == text; });
    };
    {
        SCOPED_TRACE("the whole run-up: its turns too narrow for angles within them");
        const std::vector<std::pair<int, int>> labels = DegreeLabelsDrawn(texts, scene);
        ASSERT_GE(labels.size(), 4u);
        // Each label the angle turned since the first pulse, under its pulse;
        // the same multiple of a turn between neighbours.
        const int every = (labels[1].second - labels[0].second) / 360;
        ASSERT_GE(every, 1);
        for (size_t k = 0; k < labels.size(); ++k) {
            EXPECT_EQ(labels[k].second, labels[0].second + int(k) * every * 360) << k;
            const size_t turn = size_t(labels[k].second / 360);
            ASSERT_LT(turn, pulses.size());
            int x = 0;
            ASSERT_TRUE(g.linearWindow.X(pulses[turn], x));
            EXPECT_NEAR(labels[k].first, x, 2) << labels[k].second;
        }
        EXPECT_TRUE(drawn(unit));
    }
    {
        SCOPED_TRACE("two turns near the end, wide enough for angles within them");
        const size_t n = pulses.size();
        {
            std::lock_guard guard(scene.buffer->GetLock());
            scene.Window().first = pulses[n - 3] - 5;
            scene.Window().last = pulses[n - 1] + 5;
        }
        texts.Clear();
        g.RedrawLocked();
        scene.SavePng("time_degrees_zoomed");
        const std::vector<std::pair<int, int>> labels = DegreeLabelsDrawn(texts, scene);
        for (size_t k = n - 3; k < n; ++k) {
            int x = 0;
            ASSERT_TRUE(g.linearWindow.X(pulses[k], x));
            EXPECT_TRUE(std::any_of(
                labels.begin(), labels.end(),
                [&](const std::pair<int, int>& l) { return l.second == 0 && std::abs(l.first - x) <= 2; }))
                << "no 0 under the pulse at " << pulses[k];
        }
        // Between the pulses the angles rise by one step to a turn.
        int between = 0;
        for (size_t k = 1; k < labels.size(); ++k) {
            const int a = labels[k - 1].second, b = labels[k].second;
            EXPECT_TRUE(b > a || b == 0) << a << " then " << b;
            EXPECT_NE(a, b);
            EXPECT_TRUE(b >= 0 && b < 360 && b % 45 == 0) << b;
            between += b != 0 ? 1 : 0;
        }
        EXPECT_GE(between, 2);
        EXPECT_TRUE(drawn(unit));
    }
    // The read-out gives the cursor's angle within its revolution: half way
    // between two pulses reads 180.
    std::lock_guard guard(scene.buffer->GetLock());
    int a = -1, b = -1;
    for (int i = 800; i < kSamples && b < 0; ++i)
        if (marks[size_t(i)] == 1)
            (a < 0 ? a : b) = i;
    ASSERT_GT(b, a);
    scene.Window().cursor = (a + b) / 2;
    g.DrawAll();
    const std::wstring text = g.readoutText;
    ASSERT_EQ(text.rfind(L"t=", 0), 0u);
    EXPECT_NEAR(std::stod(text.substr(2)), 360.0 * ((a + b) / 2 - a) / (b - a), 1e-3);
}

TEST(GraphTime, CircularViewWindsTheRunUpRoundTheCircle)
{
    Scene scene(buftest::time_type(kSamples));
    std::vector<uint8_t> marks;
    fill_runup(scene, marks);
    scene.Params().timeView = kTimeViewCircular;
    gui::DrawnTextLog texts;
    scene.Show();
    scene.SavePng("time_circular");
    CGraphTime& g = scene.graph;
    // Its scale: values left of the circle at the heights of the rings'
    // radii (one text height apart at least), and the unit.
    const POINT centre = g.circularWindow.centre;
    std::vector<int> scaleRows;
    bool unit = false;
    // The texts on the graph's window, each once (a composed picture of the
    // screen holds copies).
    scene.Picture();
    for (const gui::DrawnText& text : texts.OfWindow(&g)) {
        const QRect& box = text.box;
        unit = unit || text.text == g.yUnitText.str();
        if (box.right() < centre.x - g.circularWindow.outerRadius &&
            box.center().y() >= centre.y - g.circularWindow.outerRadius - box.height() &&
            box.center().y() <= centre.y - g.circularWindow.innerRadius + box.height() &&
            std::isdigit(static_cast<int>(text.text.back())))
            scaleRows.push_back(box.center().y());
    }
    EXPECT_TRUE(unit);
    ASSERT_GE(scaleRows.size(), 2u);
    std::sort(scaleRows.begin(), scaleRows.end());
    for (size_t i = 1; i < scaleRows.size(); ++i)
        EXPECT_GE(scaleRows[i] - scaleRows[i - 1], GetPlotMetrics().labelTextHeight);
    EXPECT_FALSE(g.CanZoomInY());
    EXPECT_FALSE(g.CanMoveUp());
    // The curve reaches all four sides of the circle around its centre.
    const graphtest::Box box = scene.Find(g.channelColours.at(0));
    ASSERT_FALSE(box.Empty());
    const POINT c = g.circularWindow.centre;
    EXPECT_LT(box.left, c.x - g.circularWindow.innerRadius);
    EXPECT_GT(box.right, c.x + g.circularWindow.innerRadius);
    EXPECT_LT(box.top, c.y - g.circularWindow.innerRadius);
    EXPECT_GT(box.bottom, c.y + g.circularWindow.innerRadius);
    // The tacho pulses are strokes in from the outer ring, one text height
    // long, at their angles: none of their pixels lies inside that band.
    const QImage picture = scene.Picture();
    const int outer = g.circularWindow.outerRadius;
    const int inner = outer - GetPlotMetrics().labelTextHeight;
    int pulsePixels = 0;
    for (int y = 0; y < Scene::kHeight; ++y)
        for (int x = 0; x < Scene::kWidth; ++x)
            if (uitest::pixel_of(picture, x, y) == theme().graph.tacho) {
                ++pulsePixels;
                const double r = std::hypot(x - c.x, y - c.y);
                EXPECT_GE(r, inner - 1.5) << x << "," << y;
                EXPECT_LE(r, outer + 1.5) << x << "," << y;
            }
    EXPECT_GT(pulsePixels, 0);
}

} // namespace
