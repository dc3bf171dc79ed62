#pragma once
// Windows that show levels rather than curves: the oil-level panel (an
// animated oiler picture and a rising 20-step meter) and the grid of needle
// meters, one per channel.

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/picturelist.h"
#include "ui/widgets/valuebar.h"
#include "ui/widgets/wnddoublebuffer.h"

class MemBitmap;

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

// The oil-level panel: the oiler picture on the left (a 4 : 3 box),
// animated by the page through the green, yellow or red frames, and the
// level meter on the right.
class CGraphOil : public CWndDoubleBuffer
{
  public:
    CGraphOil();
    ~CGraphOil() override;

    // The oiler frames of the picture folder's sub-folder "unguo":
    // "oiler_green1.emf", "oiler_yellow1.emf" ... "oiler_yellow5.emf" and
    // "oiler_red1.emf" ... "oiler_red5.emf"; a file that cannot be loaded
    // is skipped.
    void LoadPictures();
    void SetLevel(double percent) { level = percent; }
    void SetAllGreen(bool on) { allGreen = on; }
    // The frames the animation plays; ShowNone: no picture.
    void ShowGreen() { activePictures = &greenPictures; }
    void ShowYellow() { activePictures = &yellowPictures; }
    void ShowRed() { activePictures = &redPictures; }
    void ShowNone() { activePictures = nullptr; }
    // Redraws only the meter into the back buffer and invalidates it.
    void DrawMeter();
    // The picture's box cleared, frame `index` of the active list played
    // into it (nothing without a list or beyond it), and invalidated.
    void DrawPicture(size_t index);

    void Layout(int cx, int cy) override;
    void Draw(CDC* dc) override;

    double level = 0.0; // per cent of the limit
    PictureList greenPictures, yellowPictures, redPictures;
    PictureList* activePictures = nullptr;
    RECT meterRect{};
    RECT pictureRect{};
    bool allGreen = false;
    // The program's picture folder; tests point it elsewhere.
    std::wstring pictureFolder;

  private:
    void PlayPicture(CDC& dc, size_t index);
};

// The grid of value bars, one per channel, over the meter face picture.
class CGraphValues : public CWndDoubleBuffer
{
  public:
    // The size the face takes when the picture is a vector drawing.
    static constexpr int kDialWidth = 200;
    static constexpr int kDialHeight = 130;

    CGraphValues();
    ~CGraphValues() override;

    // The grid of n meters: rows = round(sqrt n), columns = ceil(n / rows);
    // placing stops after the last meter. Top left corners of dials of size
    // (dw, dh) centred in cells of cx x cy / grid; none for n = 0.
    static std::vector<POINT> PlaceMeters(unsigned n, int cx, int cy, int dw, int dh);

    // n new meters titled "AC 1" ... "AC n".
    void SetCount(unsigned n);
    void SetLabel(unsigned i, int channel);
    void ClearLabel(unsigned i);
    void ResetAll();
    // Meter i takes record i, for i below both the count and n.
    void Update(const ValueBarData* records, unsigned n);

    // Loads the face picture on first use, then places the meters.
    void Layout(int cx, int cy) override;
    // The box the meters' faces take, in client coordinates, from the last
    // layout; empty without a meter or a face.
    RECT MetersBox() const;
    void Draw(CDC* dc) override;

    bool showHeadphoneWarning = false;
    CString message;
    std::vector<ValueBar> meters;
    // Top left corners of the meters, from the last layout.
    std::vector<POINT> places;
    // The meters' face: "stethoscope" in the picture folder's sub-folder
    // "stethoscope"; empty (0 x 0) when it cannot be loaded.
    std::unique_ptr<MemBitmap> dial;
    // The program's picture folder; tests point it elsewhere.
    std::wstring pictureFolder;
};
