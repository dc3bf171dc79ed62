#include "graphs/gui/meterwindow.h"

#include <algorithm>
#include <cmath>

#include "text/langtexts.h"
#include "ui/theme.h"

namespace
{

// Indexes of the font table: 10 and 15 points.
constexpr int kFont10pt = 2;
constexpr int kFont15pt = 7;

} // namespace

// ---------------------------------------------------------------------------
// LevelSteps

int LevelSteps::LitSteps(double level)
{
    if (!(level > 0.0))
        return 0;
    const double steps = std::floor(level / 5.0 + 0.5);
    return static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(kSteps)));
}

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

void CGraphOil::Layout(int cx, int cy)
{
    pictureRect = RECT{3, 3, 3 + (4 * cy - 24) / 3, cy - 3};
    meterRect = RECT{pictureRect.right + 3, 3, cx - 3, cy - 3};
    Redraw();
}

void CGraphOil::DrawMeter()
{
    LevelSteps::Draw(memDC, meterRect, LevelSteps::LitSteps(level), allGreen);
    InvalidateRect(&meterRect, FALSE);
}

void CGraphOil::Draw(CDC* dc)
{
    dc->FillRect(&clientRect, &theme().graph.backgroundBrush);
    dc->FrameRgn(&region, &theme().graph.graphNotSelectedBrush, 3, 3);
    LevelSteps::Draw(*dc, meterRect, LevelSteps::LitSteps(level), allGreen);
    dc->FillRect(&pictureRect, &theme().graph.backgroundBrush);
}

// ---------------------------------------------------------------------------
// CGraphValues

std::vector<POINT> CGraphValues::PlaceMeters(unsigned n, int cx, int cy, int dw, int dh)
{
    std::vector<POINT> out;
    if (n == 0)
        return out;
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
    meters.assign(n, NeedleMeter());
    for (unsigned i = 0; i < n; ++i)
        SetLabel(i, static_cast<int>(i));
}

void CGraphValues::SetLabel(unsigned i, int channel)
{
    if (i >= meters.size())
        return;
    meters[i].label.Format(L"%s %d", lang::MenuSensors::Ac().c_str(), channel + 1);
}

void CGraphValues::ClearLabel(unsigned i)
{
    if (i < meters.size())
        meters[i].label.Empty();
}

void CGraphValues::ResetAll()
{
    for (NeedleMeter& m : meters)
        m.hasValue = false;
}

void CGraphValues::Update(const MeterRecord* records, unsigned n)
{
    const unsigned count = std::min(static_cast<unsigned>(meters.size()), n);
    for (unsigned i = 0; i < count; ++i) {
        NeedleMeter& m = meters[i];
        m.value = records[i].value;
        m.scale = records[i].scale;
        m.unit = records[i].unit;
        m.hasValue = records[i].valid && records[i].scale > 0.0;
    }
}

void CGraphValues::Layout(int cx, int cy)
{
    // The dial of a meter: a square filling most of its cell.
    const unsigned n = static_cast<unsigned>(meters.size());
    if (n > 0) {
        const int rows = std::max(1, static_cast<int>(std::lround(std::sqrt(static_cast<double>(n)))));
        const int columns = (static_cast<int>(n) + rows - 1) / rows;
        const int side = std::max(0, std::min(cx / columns, cy / rows) - 16);
        dialSize = SIZE{side, side};
    } else {
        dialSize = SIZE{0, 0};
    }
    places = PlaceMeters(n, cx, cy, dialSize.cx, dialSize.cy);
    Redraw();
}

void CGraphValues::Draw(CDC* dc)
{
    Theme& t = theme();
    dc->FillRect(&clientRect, t.Brush(30));
    dc->SetBkMode(TRANSPARENT);
    CFont* previous = dc->SelectObject(t.normalFonts.Get(kFont10pt));
    if (showHeadphoneWarning) {
        dc->SetTextColor(t.graph.textError);
        RECT top{0, 0, width, height};
        dc->DrawText(lang::Ultrasound::Warning(), &top, DT_CENTER | DT_TOP | DT_SINGLELINE);
    }
    dc->SelectObject(t.boldFonts.Get(kFont10pt));
    dc->SelectObject(&t.needlePen);
    dc->SetTextColor(t.Colour(29)); // the needle colour, on the dial
    const int side = dialSize.cx;
    for (size_t k = 0; k < places.size() && k < meters.size(); ++k) {
        const NeedleMeter& m = meters[k];
        const POINT p = places[k];
        RECT dial{p.x, p.y, p.x + side, p.y + side};
        dc->SelectObject(t.Brush(31));
        dc->Ellipse(&dial);
        RECT labelRect{p.x, p.y + side / 2 + 4, p.x + side, p.y + side};
        dc->DrawText(m.label, &labelRect, DT_CENTER | DT_TOP | DT_SINGLELINE);
        // The needle sweeps 90 degrees either side of upright over the scale.
        const double share = m.hasValue ? std::clamp(m.value / m.scale, 0.0, 1.0) : 0.0;
        const double angle = M_PI * (1.0 - share);
        const int cx = p.x + side / 2, cy = p.y + side / 2;
        const double r = side * 0.42;
        dc->MoveTo(cx, cy);
        dc->LineTo(cx + static_cast<int>(std::lround(r * std::cos(angle))),
                   cy - static_cast<int>(std::lround(r * std::sin(angle))));
    }
    if (!message.IsEmpty()) {
        dc->SelectObject(t.normalFonts.Get(kFont15pt));
        dc->SetTextColor(t.graph.textWarning);
        RECT bottom{0, 0, width, height};
        dc->DrawText(message, &bottom, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    }
    dc->SelectObject(previous);
    dc->SelectStockObject(NULL_PEN);
    dc->SelectStockObject(NULL_BRUSH);
}
