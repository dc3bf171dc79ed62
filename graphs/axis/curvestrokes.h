#pragma once
// The pixel geometry of curves, computed without a device context: a curve
// of values becomes strokes of pixel points through the plot's two axes,
// broken wherever a value (or its pixel) is missing; long curves are
// reduced per pixel column before anything is drawn, so the number of
// points stays bounded by the plot width while every peak and dip of a
// column stays visible. The drawing side hands the strokes to its device
// context as polylines.
//
// A value is missing when it is the no-value mark or not a finite number;
// its pixel is missing as well when the axis transforms give no value for
// it (zero or a negative value on a logarithmic or decibel axis).

#include <cstdint>
#include <vector>

class Axe;

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// Polylines one after another: stroke k is the counts[k] points that follow
// those of the strokes before it.
struct PixelStrokes {
    std::vector<PixelPoint> points;
    std::vector<int> counts;

    void Clear();
    // Starts a new stroke (an empty open stroke is reused).
    void Begin();
    // Appends to the open stroke; opens one when none is open.
    void Add(int x, int y);
    // Closes the open stroke; a stroke of a single point is dropped.
    void End();
    bool open = false;
};

// The pixel of a value on an axis through its value transforms and pixel
// mapping (its shift included), rounded and held within +-10000; false when
// the value or its pixel is missing.
bool AxisPixel(const Axe& axis, double value, int& pixel);

// Whether a curve of lines first..last counts as long for a plot of the
// given width: more than `perColumn` lines per pixel column on average.
bool IsDenseCurve(int first, int last, int plotWidth, int perColumn);

// The line curve over an index abscissa (line i at abscissa value i).
// Long curves (more than four lines per column) keep per column the top,
// the bottom and the last point: the stroke runs down the column to the
// top, then to the bottom, then to the last point, then on to the next
// column.
void BuildLineStrokes(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                      int plotWidth, PixelStrokes& out);

// An XY curve (a trend over ascending abscissa values) with the points of
// one pixel column gathered as in the long form of the line curve; a
// missing coordinate ends the stroke.
void BuildDenseXYStrokes(const Axe& abscissa, const Axe& ordinate, const double* xs, const double* ys,
                         int first, int last, PixelStrokes& out);

// The line through the highest point of each pixel column, whatever the
// density.
void BuildPeakStrokes(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                      PixelStrokes& out);

// One stick per line, or with more than four lines per column one stick per
// column up to its highest point: (x, top of the stick) pairs.
void BuildStickTops(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                    int plotWidth, std::vector<PixelPoint>& out);

// A polyline through (xs[i], ys[i]); a point at the pixel of the one before
// is left out; a missing coordinate ends the stroke.
void BuildXYStrokes(const Axe& abscissa, const Axe& ordinate, const double* xs, const double* ys, int first,
                    int last, PixelStrokes& out);

// The band between a minimum and a maximum curve as a zigzag: at each line
// from its minimum up to its maximum. With more than two lines per pixel
// column each column gets one run from its lowest minimum to its highest
// maximum. A line with either value missing ends the stroke.
void BuildMinMaxBandStrokes(const Axe& abscissa, const Axe& ordinate, const double* minValues,
                            const double* maxValues, int first, int last, int plotWidth, PixelStrokes& out);

// The outline of a filled waterfall slice: (left, bottom), one point per
// pixel column at the largest present value of the lines in it (a column
// without one at the bottom), then (right, bottom); every y held within
// [top, bottom].
void BuildSliceOutline(const Axe& abscissa, const Axe& ordinate, const double* values, int first, int last,
                       int left, int top, int right, int bottom, std::vector<PixelPoint>& out);

// The largest present value of each pixel column of lines first..last (the
// colour cells of a dense spectrogram row): pairs of the column's pixel and
// value, left to right; a column without a present value is left out.
struct ColumnValue {
    int x = 0;
    double value = 0;
};
void ReduceColumnsToMax(const Axe& abscissa, const double* values, int first, int last,
                        std::vector<ColumnValue>& out);

// ---------------------------------------------------- the spectrogram colours

// The colour index 0..255 of a value on a decibel scale whose top (white)
// is the reference and whose bottom (black) lies rangeDb below it. Zero, a
// negative value, a missing value and a reference that is not positive give
// 0. A range that is not positive leaves no scale between the ends: the
// reference and above are white, everything below black.
int SpectrogramColourIndex(double value, double reference, double rangeDb);

// The palette colour of an index (clamped into 0..255) as 0x00RRGGBB: black
// through dark blue, purple, red, orange and yellow to white, running
// smoothly between the table's rows.
uint32_t SpectrogramPaletteRgb(int index);
