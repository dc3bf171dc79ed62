// The plot's pens, fonts and colours follow the theme where the theme has
// made them.

#include "graphs/gui/plotresources.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

#include "ui/widgets/theme.h"

namespace
{

LOGFONT LogFontOf(const CFont& font)
{
    LOGFONT lf{};
    font.GetLogFont(&lf);
    return lf;
}

// The plot resources as they are, put back at the end of the test by
// following a theme made of them.
class PlotResourcesScope
{
  public:
    PlotResourcesScope() : saved_(std::make_unique<Theme>())
    {
        PlotResources& r = GetPlotResources();
        Copy(r.axisFont, saved_->fontGraph);
        Copy(r.titleFont, saved_->fontGraphTitle);
        Copy(r.smallFont, saved_->fontSmall);
        for (int i = 0; i < 8; ++i)
            Copy(r.valueFonts[i], saved_->valueFonts[i].font);
        GraphColours& g = saved_->graph;
        g.axes = Colour(r.axisPen);
        g.grid = Colour(r.gridPen);
        g.cursor = Colour(r.cursorPen);
        g.reference = Colour(r.referencePen);
        g.faultFreqs = Colour(r.markPen);
        g.undefinedValue = Colour(r.noValuePen);
        g.cascadeCursorPen = Colour(r.slicePen);
        LOGBRUSH lb{};
        r.sliceBrush.GetLogBrush(&lb);
        g.cascadeCursor = lb.lbColor;
        g.general.colour = r.valueTextColour;
        for (int i = 0; i < 7; ++i)
            g.cascade[i] = r.gradient[i];
    }
    ~PlotResourcesScope() { FollowTheme(*saved_); }

  private:
    static void Copy(const CFont& from, CFont& to)
    {
        const LOGFONT lf = LogFontOf(from);
        to.CreateFontIndirect(&lf);
    }
    static COLORREF Colour(CPen& pen)
    {
        LOGPEN lp{};
        pen.GetLogPen(&lp);
        return lp.lopnColor;
    }
    std::unique_ptr<Theme> saved_;
};

TEST(PlotResources, FollowTheThemesFontsAndCascadeColoursAndMeasureTheMarginsAgain)
{
    PlotResourcesScope scope;
    const int marginBefore = GetPlotMetrics().labelMargin;
    auto t = std::make_unique<Theme>();
    t->fontGraph.CreatePointFont(160, L"DejaVu Sans");
    t->fontGraphTitle.CreatePointFont(200, L"DejaVu Sans");
    for (int i = 0; i < 7; ++i)
        t->graph.cascade[i] = RGB(10 * i, 20, 30);
    t->graph.cascadeCursor = RGB(0, 200, 0);
    // fontSmall and the value fonts are not made: the plot keeps its own.
    const LOGFONT smallBefore = LogFontOf(GetPlotResources().smallFont);
    FollowTheme(*t);

    PlotResources& r = GetPlotResources();
    const LOGFONT axis = LogFontOf(r.axisFont);
    EXPECT_EQ(axis.lfHeight, LogFontOf(t->fontGraph).lfHeight);
    EXPECT_EQ(std::wcscmp(axis.lfFaceName, L"DejaVu Sans"), 0);
    EXPECT_EQ(LogFontOf(r.titleFont).lfHeight, LogFontOf(t->fontGraphTitle).lfHeight);
    EXPECT_EQ(LogFontOf(r.smallFont).lfHeight, smallBefore.lfHeight);
    EXPECT_TRUE(r.valueFonts[3].GetSafeHandle());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(r.gradient[i], RGB(10 * i, 20, 30)) << i;
    LOGBRUSH lb{};
    r.sliceBrush.GetLogBrush(&lb);
    EXPECT_EQ(lb.lbColor, RGB(0, 200, 0));
    // The label margins follow the larger axis font.
    EXPECT_GT(GetPlotMetrics().labelMargin, marginBefore);
}

} // namespace
