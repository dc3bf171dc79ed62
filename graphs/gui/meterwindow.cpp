/*
 * Draws level displays: a staircase meter beside an animated picture, and a grid of needle meters
 * over a shared face. In both windows Layout computes the rectangles or corners that drawing
 * relies on, so it has to run before the content is drawn. Draw paints the whole content, while
 * the oil panel's DrawMeter and DrawPicture each refresh one part in the back buffer and
 * invalidate just that part. SetLevel stores its value, which shows at the next drawing.
 */
#include "graphs/gui/meterwindow.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "text/langtexts.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/picture.h"
#include "ui/widgets/picturefilelookup.h"
#include "ui/widgets/theme.h"

namespace
{

// Indexes of the font table: 10 and 15 points.
constexpr int kFont10pt = 2;
constexpr int kFont15pt = 7;

// The meters' face: a ".bmp" picture as it is, a vector drawing at the
// dial size; null when neither loads.
std::unique_ptr<MemBitmap> load_dial(const std::wstring& pictureFolder)
{
    const std::wstring folder = (std::filesystem::path(pictureFolder) / L"stethoscope").wstring();
    PictureFileLookup lookup;
    if (!lookup.Find(folder.c_str(), L"stethoscope"))
        return nullptr;
    auto bitmap = std::make_unique<MemBitmap>();
    if (lookup.extension == 0)
        return bitmap->CreateFrom(lookup.path.c_str()) ? std::move(bitmap) : nullptr;
    Picture picture;
    if (!picture.Load(&lookup) || !bitmap->Create(CGraphValues::kDialWidth, CGraphValues::kDialHeight))
        return nullptr;
    const RECT all{0, 0, CGraphValues::kDialWidth, CGraphValues::kDialHeight};
    bitmap->GetDC()->FillSolidRect(&all, theme().Colour(30));
    picture.Draw(bitmap->GetDC(), all);
    return bitmap;
}

} // namespace

// ---------------------------------------------------------------------------
// LevelSteps

int LevelSteps::LitSteps(double level)
{
    // Written as a negated comparison so that NaN also gives 0 and does not reach the cast to int
    // below.
    if (!(level > 0.0))
        return 0;
    // A level of 2 gives floor(0.9) = 0, raised to 1 so that a small positive level still lights a
    // step; 12.5 gives 3, and 150 gives 30, cut to 20.
    const double steps = std::floor(level / 5.0 + 0.5);
    return static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(kSteps)));
}

// A meter 207 pixels wide that starts at 0 has w = 10 and r = 7: step 0 runs from 0 to 10, step 1
// starts at 11, and step 7, the first narrow one, runs from 77 to 86. The right edge is exclusive,
// as FillRect takes it.
RECT LevelSteps::StepRect(const RECT& meter, int i)
{
    const int meterWidth = meter.right - meter.left;
    const int w = meterWidth / kSteps, r = meterWidth % kSteps;
    const int h = std::max(1, (meter.bottom - meter.top) / kSteps);
    // Step j spans w pixels, one more for each of the first r steps; the
    // last pixel of every step stays free.
    const int left = meter.left + i * w + std::min(i, r);
    const int right = left + w - 1 + (i < r ? 1 : 0);
    return RECT{left, meter.bottom - (i + 1) * h, right, meter.bottom};
}

void LevelSteps::Draw(CDC& dc, const RECT& meter, int lit, bool allGreen)
{
    dc.FillRect(&meter, &theme().graph.backgroundBrush);
    for (int i = 0; i < kSteps; ++i) {
        const RECT step = StepRect(meter, i);
        CBrush* brush = i < lit ? &theme().barBrushes[allGreen ? 0 : static_cast<size_t>(i)]
                                : &theme().graph.unlitBarBrush;
        dc.FillRect(&step, brush);
    }
}

// ---------------------------------------------------------------------------
// CGraphOil

CGraphOil::CGraphOil() : pictureFolder(k7700::app_paths().bmp_dir) {}

CGraphOil::~CGraphOil() = default;

void CGraphOil::LoadPictures()
{
    const std::filesystem::path folder = std::filesystem::path(pictureFolder) / L"unguo";
    auto add = [&folder](PictureList& list, const wchar_t* colour, int frames) {
        for (int i = 1; i <= frames; ++i)
            list.Add((folder / (std::wstring(L"oiler_") + colour + std::to_wstring(i) + L".emf")).wstring());
    };
    add(greenPictures, L"green", 1);
    add(yellowPictures, L"yellow", 5);
    add(redPictures, L"red", 5);
}

void CGraphOil::Layout(int cx, int cy)
{
    // The width is 4/3 of the height inside the 3-pixel margins: with cy = 204 the height is 198
    // and the width (816 - 24) / 3 = 264. Both rectangles are set before Redraw because Draw uses
    // them.
    pictureRect = RECT{3, 3, 3 + (4 * cy - 24) / 3, cy - 3};
    meterRect = RECT{pictureRect.right + 3, 3, cx - 3, cy - 3};
    Redraw();
}

void CGraphOil::DrawMeter()
{
    LevelSteps::Draw(memDC, meterRect, LevelSteps::LitSteps(level), allGreen);
    InvalidateRect(&meterRect, FALSE);
}

void CGraphOil::PlayPicture(CDC& dc, size_t index)
{
    // Cleared even without a list, so ShowNone leaves an empty box, and no trace of the previous
    // frame stays under the next.
    dc.FillRect(&pictureRect, &theme().graph.backgroundBrush);
    if (activePictures != nullptr)
        activePictures->Play(&dc, pictureRect, index);
}

void CGraphOil::DrawPicture(size_t index)
{
    PlayPicture(memDC, index);
    InvalidateRect(&pictureRect, FALSE);
}

void CGraphOil::Draw(CDC* dc)
{
    dc->FillRect(&clientRect, &theme().graph.backgroundBrush);
    dc->FrameRgn(&region, &theme().graph.graphNotSelectedBrush, 3, 3);
    LevelSteps::Draw(*dc, meterRect, LevelSteps::LitSteps(level), allGreen);
    PlayPicture(*dc, 0);
}

// ---------------------------------------------------------------------------
// CGraphValues

CGraphValues::CGraphValues() : pictureFolder(k7700::app_paths().bmp_dir) {}

CGraphValues::~CGraphValues() = default;

std::vector<POINT> CGraphValues::PlaceMeters(unsigned n, int cx, int cy, int dw, int dh)
{
    std::vector<POINT> out;
    // With no meters the column count below would be 0, and cx would be divided by it.
    if (n == 0)
        return out;
    // Five meters give round(2.24) = 2 rows and 3 columns. In 600 x 400 pixels the cells are 200 x
    // 200, so the first 200 x 130 dial goes to (0, 35), and the fourth starts the second row at
    // (0, 235).
    const int rows = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))));
    const int columns = (static_cast<int>(n) + rows - 1) / rows;
    const int cw = cx / columns, ch = cy / rows;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns && out.size() < n; ++j)
            out.push_back(POINT{j * cw + cw / 2 - dw / 2, i * ch + ch / 2 - dh / 2});
    return out;
}

void CGraphValues::SetCount(unsigned n)
{
    // Replaces the bars, so their data and changed titles are lost; places keeps the old corners
    // until Layout runs again.
    meters.assign(n, ValueBar());
    for (unsigned i = 0; i < n; ++i)
        meters[i].SetTitle(static_cast<int>(i));
}

void CGraphValues::SetLabel(unsigned i, int channel)
{
    if (i < meters.size())
        meters[i].SetTitle(channel);
}

void CGraphValues::ClearLabel(unsigned i)
{
    if (i < meters.size())
        meters[i].ClearTitle();
}

void CGraphValues::ResetAll()
{
    for (ValueBar& m : meters)
        m.Reset();
}

void CGraphValues::Update(const ValueBarData* records, unsigned n)
{
    const unsigned count = std::min(static_cast<unsigned>(meters.size()), n);
    for (unsigned i = 0; i < count; ++i)
        meters[i].SetData(&records[i]);
}

void CGraphValues::Layout(int cx, int cy)
{
    // A face that failed to load is tried again at the next layout; until then its size counts as
    // 0 and the places are the cell centres.
    if (!dial)
        dial = load_dial(pictureFolder);
    const int dw = dial ? dial->width : 0, dh = dial ? dial->height : 0;
    places = PlaceMeters(static_cast<unsigned>(meters.size()), cx, cy, dw, dh);
    for (size_t k = 0; k < places.size(); ++k)
        meters[k].SetPosition(places[k]);
    Redraw();
}

RECT CGraphValues::MetersBox() const
{
    RECT box{};
    if (!dial || places.empty())
        return box;
    // Starts at the first corner, because growing the box from the zero rectangle would pull the
    // point (0, 0) into it.
    box = RECT{places.front().x, places.front().y, places.front().x, places.front().y};
    for (const POINT& at : places) {
        box.left = std::min<LONG>(box.left, at.x);
        box.top = std::min<LONG>(box.top, at.y);
        box.right = std::max<LONG>(box.right, at.x + dial->width);
        box.bottom = std::max<LONG>(box.bottom, at.y + dial->height);
    }
    return box;
}

void CGraphValues::Draw(CDC* dc)
{
    Theme& t = theme();
    dc->FillRect(&clientRect, t.Brush(30));
    CFont* previous = dc->SelectObject(t.normalFonts.Get(kFont10pt));
    if (showHeadphoneWarning && GlobalInstrument().HasHwModul()) {
        const int mode = dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(t.graph.textError);
        RECT top{0, 0, width, height};
        dc->DrawText(lang::Ultrasound::Warning(), &top, DT_CENTER | DT_TOP | DT_SINGLELINE);
        dc->SetBkMode(mode);
    }
    dc->SelectObject(t.boldFonts.Get(kFont10pt));
    dc->SelectObject(&t.inkPen);
    dc->SelectObject(t.Brush(1));
    // Both limits matter between SetCount and the next Layout, when the two lists can differ in
    // length.
    for (size_t k = 0; k < places.size() && k < meters.size(); ++k)
        meters[k].Draw(dc, dial.get());
    if (!message.IsEmpty()) {
        const int mode = dc->SetBkMode(TRANSPARENT);
        dc->SelectObject(t.normalFonts.Get(kFont15pt));
        dc->SetTextColor(t.graph.textWarning);
        RECT bottom{0, 0, width, height};
        dc->DrawText(message, &bottom, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
        dc->SetBkMode(mode);
    }
    dc->SelectObject(previous);
    // Leaves no theme pen or brush selected, as GDI cannot delete one that is still selected in a
    // DC.
    dc->SelectStockObject(NULL_PEN);
    dc->SelectStockObject(NULL_BRUSH);
}
