#pragma once
// Windows that show levels rather than curves: the oil-level panel (an
// animated oiler picture and a rising 20-step meter) and the grid of needle
// meters, one per channel.

#include <memory>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"
#include "ui/wnddoublebuffer.h"

// The 20-step staircase meter: step i is a column on the meter's bottom
// edge, i + 1 step heights high; the steps share the width, the first
// (width mod 20) one pixel wider, with one free pixel between steps.
struct LevelSteps {
    static constexpr int kSteps = 20;
    // Lit steps for a level in per cent of the limit: 0 at or below 0,
    // else level / 5 rounded half up, within 1 to 20.
    static int LitSteps(double level);
    // The filled rectangle of step i in the meter rectangle.
    static RECT StepRect(const RECT& meter, int i);
    // Fills the meter: lit steps with the level brushes (all the first,
    // green, one with allGreen), the others with the unlit brush.
    static void Draw(CDC& dc, const RECT& meter, int lit, bool allGreen);
};

// The oil-level panel: the oiler picture's place on the left (a 4 : 3 box)
// and the level meter on the right.
class CGraphOil : public CWndDoubleBuffer
{
  public:
    void SetLevel(double percent) { level = percent; }
    void SetAllGreen(bool on) { allGreen = on; }
    // Redraws only the meter into the back buffer and invalidates it.
    void DrawMeter();

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    double level = 0.0; // per cent of the limit
    RECT meterRect{};
    RECT pictureRect{};
    bool allGreen = false;
};

// One needle meter of the grid: what the page last gave it.
struct NeedleMeter {
    CString label;
    double value = 0.0;
    double scale = 0.0; // full scale; 0 or less: no value
    CString unit;
    bool hasValue = false;
};

// The channel values the page hands to the grid.
struct MeterRecord {
    double value = 0.0;
    double scale = 0.0;
    CString unit;
    bool valid = false;
};

class CGraphValues : public CWndDoubleBuffer
{
  public:
    // The grid of n meters: rows = round(sqrt n), columns = ceil(n / rows);
    // placing stops after the last meter. Top left corners of dials of size
    // (dw, dh) centred in cells of cx x cy / grid; none for n = 0.
    static std::vector<POINT> PlaceMeters(unsigned n, int cx, int cy, int dw, int dh);

    void SetCount(unsigned n);
    void SetLabel(unsigned i, int channel);
    void ClearLabel(unsigned i);
    void ResetAll();
    void Update(const MeterRecord* records, unsigned n);

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    bool showHeadphoneWarning = false;
    CString message;
    std::vector<NeedleMeter> meters;
    // Top left corners of the meters, from the last layout.
    std::vector<POINT> places;
    // Size of one meter's dial.
    SIZE dialSize{0, 0};
};
