#pragma once
// The pens, brushes, fonts and colours the plot drawing routines use when
// the caller passes none: the axis, grid and major grid pens, the cursor,
// reference and mark pens, the axis, title, small and value fonts. Made on
// first use with built-in defaults and kept for the program's life; the
// graphs make them follow the theme (FollowTheme). Drawing happens on the
// user-interface thread only.

#include "platform/gui/gdi.h"

struct PlotResources {
    CPen axisPen;
    CPen gridPen;
    CPen majorGridPen;
    CPen cursorPen;
    CPen referencePen;
    CPen markPen;
    CPen noValuePen;
    CPen slicePen;
    CBrush sliceBrush;
    CBrush cursorBrush;
    CFont axisFont;
    CFont smallFont;
    CFont titleFont;
    // The value fonts of the large value display, smallest first; index 8
    // is reached only through size offsets. Fonts 4 and up need a window
    // at least valueFontMinHeight high.
    CFont valueFonts[9];
    int valueFontMinHeight[9] = {};
    COLORREF axisTextColour = 0;
    COLORREF cursorLabelColour = 0;
    COLORREF markerColour = 0;
    COLORREF valueTextColour = 0;
    COLORREF badgeLetterColour = 0;
    // The waterfall slice colours, from the top of a slice down.
    COLORREF gradient[7] = {};
};

PlotResources& GetPlotResources();

struct GraphColours;
struct Theme;
// The graph colour scheme of the theme takes the place of the built-in
// plot colours: axes, grid, cursor, reference, marks and the no-value pen,
// the cursor brush, the waterfall's profile pen and brush (the cascade
// cursor colours), the text colours and the waterfall gradient.
// Rebuilds only what changed.
void FollowGraphColours(const GraphColours& colours);
// The graph colours as above, and the theme's graph, title, small and value
// fonts in place of the built-in ones (each only when the theme has made
// it). The graph base calls it whenever it takes its colours from the
// theme.
void FollowTheme(const Theme& theme);

// The gap between an axis line and its texts, in pixels.
constexpr int kPlotGap = 5;

// The widths and heights the plot layout reserves for axis labels, measured
// in the axis font: the label margin (width of "+888888.88888" plus the
// gap), the label height margin (its height plus the gap) and the short
// label margin (width of "+8888.8" plus the gap). The marks drawn over a
// plot are sized from the label text height, so they grow with the fonts
// of the layout: the arrow size is the length of an orbit's direction
// arrow, twice that height, so its head stands clear of the one-height
// key-phasor stroke that starts at the same point.
struct PlotMetrics {
    int labelMargin = 0;
    int labelHeightMargin = 0;
    int shortLabelMargin = 0;
    int labelTextHeight = 0;
    int arrowSize = 0;
};
const PlotMetrics& GetPlotMetrics();
