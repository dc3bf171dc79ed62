// Value bars: the logarithmic scale, the needle's rise, held peak and fall
// from drawing to drawing, the status line's choice, and the needle and
// texts drawn on a face.

#include "ui/widgets/valuebar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gui/textlog.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/theme.h"

namespace
{

TEST(ValueBar, VoltsOnTheLogarithmicScale)
{
    struct Case {
        double volts;
        double level;
    };
    const Case cases[] = {
        {12e-6, -48.0}, {12.0, 48.0},  {1000.0, 50.0}, {1e-9, -50.0},
        {0.0, -50.0},   {-1.0, -50.0}, {0.012, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ValueBar::TargetLevel(c.volts), c.level, 1e-9) << c.volts;
}

TEST(ValueBar, TheNeedleRisesHoldsItsPeakAndFalls)
{
    struct Case {
        const char* name;
        double start;
        std::vector<double> targets; // one a drawing
        std::vector<double> shown;
    };
    const Case cases[] = {
        {"steady rise to 0", -50.0, std::vector<double>(7, 0.0), {-42, -34, -26, -18, -10, -2, 0}},
        {"fall from 30 to 0", 30.0, std::vector<double>(8, 0.0), {26, 22, 18, 14, 10, 6, 2, 0}},
        // A burst to 20 for one drawing: the needle keeps rising to it.
        {"held burst",
         -50.0,
         {20, -50, -50, -50, -50, -50, -50, -50, -50, -50},
         {-42, -34, -26, -18, -10, -2, 6, 14, 20, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueBar bar;
        bar.shownLevel = c.start;
        std::vector<double> shown;
        for (double target : c.targets) {
            bar.MoveNeedle(target);
            shown.push_back(bar.shownLevel);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(ValueBar, TheStatusLineNamesTheFirstThatApplies)
{
    ValueBar bar;
    EXPECT_EQ(bar.StatusText(), CString());
    bar.data.icpError = true;
    bar.data.overload = true;
    EXPECT_EQ(bar.StatusText(), CString(L"ICP error"));
    bar.data.icpError = false;
    EXPECT_EQ(bar.StatusText(), CString(L"overload"));
    bar.data.status = 0x8000; // a stream error in the record status
    EXPECT_EQ(bar.StatusText(), CString(L"Stream error"));
    // A reset record shows no status and sends the needle to the bottom.
    bar.SetData(nullptr);
    EXPECT_EQ(bar.StatusText(), CString());
    EXPECT_EQ(bar.shownLevel, ValueBar::kBottom);
    EXPECT_EQ(bar.data.unitText, CString(L"-"));
}

class ValueBarDrawing : public testing::Test
{
  protected:
    ValueBarDrawing() : env(0)
    {
        canvas.Create(300, 220);
        face.Create(200, 130);
        const RECT all{0, 0, 300, 220};
        canvas.GetDC()->FillSolidRect(&all, RGB(40, 40, 40));
        const RECT dial{0, 0, 200, 130};
        face.GetDC()->FillSolidRect(&dial, kFace);
        bar.SetPosition(POINT{50, 20});
        bar.SetTitle(0);
    }
    // Is the pixel near (x, y) (within one) in the colour?
    bool Near(double x, double y, COLORREF colour)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (canvas.GetPixel(static_cast<int>(std::lround(x)) + dx,
                                    static_cast<int>(std::lround(y)) + dy) == colour)
                    return true;
        return false;
    }
    // The point `length` along the needle at a scale level.
    POINT Along(double level, double length) const
    {
        const double a = (90.0 - level) * M_PI / 180.0;
        return POINT{static_cast<LONG>(std::lround(150 + std::cos(a) * length)),
                     static_cast<LONG>(std::lround(20 + 139 - std::sin(a) * length))};
    }

    static constexpr COLORREF kFace = RGB(240, 236, 220);
    uitest::UiEnvironment env;
    MemBitmap canvas, face;
    ValueBar bar;
};

TEST_F(ValueBarDrawing, TheNeedlePointsAtTheLevelOverTheFace)
{
    const COLORREF ink = theme().Colour(1);
    // No signal: the needle lies at the bottom of the scale.
    bar.Draw(canvas.GetDC(), &face);
    const POINT low = Along(-50.0, 90.0);
    EXPECT_TRUE(Near(low.x, low.y, ink));
    // 12 mV reaches 0, upright, after seven drawings.
    ValueBarData d;
    d.value = 0.012;
    bar.SetData(&d);
    for (int i = 0; i < 7; ++i)
        bar.Draw(canvas.GetDC(), &face);
    face.DrawAt(canvas.GetDC(), 50, 20);
    bar.Draw(canvas.GetDC(), &face);
    EXPECT_EQ(bar.shownLevel, 0.0);
    EXPECT_TRUE(Near(150, 159 - 90, ink));
    EXPECT_FALSE(Near(low.x, low.y, ink)); // the face was drawn over the old needle
    // Clipped to the face less 10 pixels: nothing of it in the bottom margin.
    EXPECT_EQ(canvas.GetPixel(150, 20 + 130 - 5), kFace);
}

// The needle rises from under "Peak Level" and the title and never crosses
// them: wherever it stands, the band of the face from the higher text down
// looks the same.
TEST_F(ValueBarDrawing, TheNeedleStaysAboveTheFacesTexts)
{
    gui::DrawnTextLog log;
    std::vector<COLORREF> first;
    for (const double level : {-50.0, -20.0, 0.0, 20.0, 50.0}) {
        SCOPED_TRACE(level);
        log.Clear();
        // Falling from four above, the needle stops at the level.
        bar.shownLevel = level + 4.0;
        bar.Draw(canvas.GetDC(), &face);
        ASSERT_EQ(bar.shownLevel, level);
        const std::vector<gui::DrawnText> texts = log.On(canvas.GetDC()->GetImage());
        ASSERT_EQ(texts.size(), 2u);
        const int top = std::min(texts[0].box.top(), texts[1].box.top());
        std::vector<COLORREF> pixels;
        for (int y = top; y < 20 + 130; ++y)
            for (int x = 50; x < 250; ++x)
                pixels.push_back(canvas.GetPixel(x, y));
        if (first.empty())
            first = pixels;
        else
            EXPECT_TRUE(pixels == first);
    }
    // The needle is still drawn beside the texts.
    const POINT tip = Along(50.0, 90.0);
    EXPECT_TRUE(Near(tip.x, tip.y, theme().Colour(1)));
}

TEST_F(ValueBarDrawing, TheStatusLineStandsUnderTheFaceInTheErrorColour)
{
    const RECT under{50, 20 + 130 + 2, 250, 220};
    auto count = [&](COLORREF colour) {
        int n = 0;
        for (int y = under.top; y < under.bottom; ++y)
            for (int x = under.left; x < under.right; ++x)
                n += canvas.GetPixel(x, y) == colour;
        return n;
    };
    bar.Draw(canvas.GetDC(), &face);
    EXPECT_EQ(count(theme().graph.textError), 0);
    ValueBarData d;
    d.icpError = true;
    bar.SetData(&d);
    bar.Draw(canvas.GetDC(), &face);
    EXPECT_GT(count(theme().graph.textError), 10);
    uitest::check_screenshot(*canvas.GetDC()->GetImage(), "value_bar");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        canvas.GetDC()->GetImage()->save(QString(folder) + "/value_bar.png");
}

} // namespace
