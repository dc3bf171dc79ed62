/*
 * Holds the pens, brushes, fonts, colours and measured sizes that plots share, one set for the
 * process. The set is built with default values on first use; FollowTheme then changes it in place
 * to the theme's colours and fonts, so pointers to its members still point at the current objects.
 * Replacing the axis font marks the metrics as stale, and the next GetPlotMetrics call measures
 * them again.
 */
#include "graphs/gui/plotresources.h"

#include <cstring>

#include "ui/widgets/drawutils.h"
#include "ui/widgets/theme.h"

namespace
{

// The point size of value font i in tenths: 10 points, growing by 5.
int ValueFontTenths(int i)
{
    // Font 0 gets 100 tenths, which is 10 points, and font 8 gets 500, which is 50 points.
    return 100 + 50 * i;
}

int FontHeight(CFont& font)
{
    CDC dc;
    dc.CreateScreenDC();
    CFont* old = dc.SelectObject(&font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    return tm.tmHeight;
}

// A value font needs twice its own height of window to be shown.
void MeasureValueFonts(PlotResources& r)
{
    for (int i = 0; i < 9; ++i)
        r.valueFontMinHeight[i] = 2 * FontHeight(r.valueFonts[i]);
}

// The graded fonts of text run lists are the value fonts, unless the skin
// set them.
void OfferGradedFonts(PlotResources& r)
{
    // The list keeps pointers into r, so r must outlive it, and valueFonts needs at least as many
    // entries as the list.
    auto& graded = utils::GradedFonts();
    for (size_t i = 0; i < graded.size(); ++i)
        if (graded[i] == nullptr)
            graded[i] = &r.valueFonts[i];
}

// Cleared by FollowTheme when the axis font changes and set by GetPlotMetrics after measuring.
bool metricsValid = false;

} // namespace

PlotResources& GetPlotResources()
{
    // Not deleted at exit, so it can still be used while other static objects are being destroyed.
    static PlotResources* resources = [] {
        auto* r = new PlotResources;
        r->axisPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        r->gridPen.CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
        r->majorGridPen.CreatePen(PS_SOLID, 1, RGB(110, 110, 110));
        r->cursorPen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        r->referencePen.CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
        r->markPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
        r->noValuePen.CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
        r->slicePen.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        r->sliceBrush.CreateSolidBrush(RGB(64, 64, 64));
        r->cursorBrush.CreateSolidBrush(RGB(255, 0, 0));
        r->axisFont.CreatePointFont(80, L"Arial");
        r->smallFont.CreatePointFont(70, L"Arial");
        r->titleFont.CreatePointFont(100, L"Arial");
        for (int i = 0; i < 9; ++i)
            r->valueFonts[i].CreatePointFont(ValueFontTenths(i), L"Arial");
        // The fonts must exist before they are measured. Both helpers take the set as an argument,
        // because a call to GetPlotResources from here would re-enter the initialisation of its
        // own static.
        MeasureValueFonts(*r);
        OfferGradedFonts(*r);
        r->axisTextColour = RGB(0, 0, 0);
        r->cursorLabelColour = RGB(255, 0, 0);
        r->markerColour = RGB(0, 0, 160);
        r->valueTextColour = RGB(0, 0, 0);
        r->badgeLetterColour = RGB(255, 255, 255);
        const COLORREF gradient[7] = {RGB(255, 120, 50), RGB(255, 255, 0), RGB(0, 255, 0),
                                      RGB(0, 255, 255),  RGB(0, 0, 255),   RGB(255, 0, 255),
                                      RGB(255, 255, 190)};
        for (int i = 0; i < 7; ++i)
            r->gradient[i] = gradient[i];
        return r;
    }();
    return *resources;
}

const PlotMetrics& GetPlotMetrics()
{
    // Measured again after the axis font changed.
    static PlotMetrics metrics;
    // The returned reference is to the same object each time, so measuring again also changes what
    // earlier callers hold.
    if (!metricsValid) {
        CDC dc;
        dc.CreateScreenDC();
        CFont* old = dc.SelectObject(&GetPlotResources().axisFont);
        const CSize wide = dc.GetTextExtent(L"+888888.88888");
        const CSize narrow = dc.GetTextExtent(L"+8888.8");
        dc.SelectObject(old);
        metrics.labelMargin = wide.cx + kPlotGap;
        metrics.labelHeightMargin = wide.cy + kPlotGap;
        metrics.shortLabelMargin = narrow.cx + kPlotGap;
        metrics.labelTextHeight = wide.cy;
        metrics.arrowSize = 2 * wide.cy;
        metricsValid = true;
    }
    return metrics;
}

namespace
{

void follow_pen(CPen& pen, COLORREF colour)
{
    // An unchanged colour keeps the existing handle. Otherwise the pen is rebuilt with its old
    // style and width 1; it must not be selected in a DC at that moment, as GDI cannot delete a
    // selected pen.
    LOGPEN current{};
    if (pen.GetSafeHandle() && pen.GetLogPen(&current) && current.lopnColor == colour)
        return;
    const int style = pen.GetSafeHandle() ? static_cast<int>(current.lopnStyle) : PS_SOLID;
    pen.DeleteObject();
    pen.CreatePen(style, 1, colour);
}

void follow_brush(CBrush& brush, COLORREF colour)
{
    LOGBRUSH current{};
    if (brush.GetSafeHandle() && brush.GetLogBrush(&current) && current.lbColor == colour)
        return;
    brush.DeleteObject();
    brush.CreateSolidBrush(colour);
}

} // namespace

void FollowGraphColours(const GraphColours& colours)
{
    PlotResources& r = GetPlotResources();
    follow_pen(r.axisPen, colours.axes);
    follow_pen(r.gridPen, colours.grid);
    follow_pen(r.cursorPen, colours.cursor);
    follow_pen(r.referencePen, colours.reference);
    follow_pen(r.markPen, colours.faultFreqs);
    follow_pen(r.noValuePen, colours.undefinedValue);
    follow_pen(r.slicePen, colours.cascadeCursorPen);
    follow_brush(r.cursorBrush, colours.cursor);
    follow_brush(r.sliceBrush, colours.cascadeCursor);
    r.axisTextColour = colours.axes;
    r.cursorLabelColour = colours.cursor;
    r.markerColour = colours.faultFreqs;
    r.valueTextColour = colours.general.colour;
    for (int i = 0; i < 7; ++i)
        r.gradient[i] = colours.cascade[i];
}

namespace
{

// The plot font takes the theme font's face and size; false when nothing
// changed (or the theme has not made the font).
bool follow_font(CFont& font, const CFont& themeFont)
{
    if (!themeFont.GetSafeHandle())
        return false;
    LOGFONT wanted{};
    themeFont.GetLogFont(&wanted);
    LOGFONT current{};
    // Height, weight, italic and face decide; a theme font that differs just in another field,
    // such as underline, does not replace the plot font.
    if (font.GetSafeHandle() && font.GetLogFont(&current) && current.lfHeight == wanted.lfHeight &&
        current.lfWeight == wanted.lfWeight && current.lfItalic == wanted.lfItalic &&
        std::wcsncmp(current.lfFaceName, wanted.lfFaceName, LF_FACESIZE) == 0)
        return false;
    font.DeleteObject();
    font.CreateFontIndirect(&wanted);
    return true;
}

} // namespace

void FollowTheme(const Theme& theme)
{
    FollowGraphColours(theme.graph);
    PlotResources& r = GetPlotResources();
    // The metrics are measured with the axis font alone, so changes to the title and small fonts
    // below need no new measuring.
    if (follow_font(r.axisFont, theme.fontGraph))
        metricsValid = false;
    follow_font(r.titleFont, theme.fontGraphTitle);
    follow_font(r.smallFont, theme.fontSmall);
    bool valueFontsChanged = false;
    // follow_font stands left of the || so that it runs for each of the eight fonts; the other way
    // round, the first change would skip the rest. The ninth value font is not touched here.
    for (int i = 0; i < 8; ++i)
        valueFontsChanged = follow_font(r.valueFonts[i], theme.valueFonts[i].font) || valueFontsChanged;
    if (valueFontsChanged)
        MeasureValueFonts(r);
}
