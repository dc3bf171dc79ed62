/*
 * Draws two live bar meters, for level and shock factor, from the last state handed in. SetState
 * only stores the numbers; Draw turns them into a text and a limited value, and DrawMeter places
 * the fill with the pixel mappings. Those mappings and the tick labels are built by SetLevelRange
 * from the bar rectangles, so it must be called again after each Layout. Until then the meters
 * have no fill.
 */
#include "graphs/gui/graphultrasoundlevel.h"

#include <algorithm>
#include <cmath>

#include "core/base/clampround.h"
#include "device/instrument/instrument.h"
#include "graphs/gui/signalwindow.h"
#include "text/langtexts.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

namespace
{

// Indexes of the font tables: 10 and 15 points.
constexpr int kFont10pt = 2;
constexpr int kFont15pt = 7;

int FontHeight(int index)
{
    return GetFontHeight(theme().normalFonts.Get(index));
}

} // namespace

UltrasoundMeterValue UltrasoundLevelValue(double level, double reference)
{
    UltrasoundMeterValue out;
    // A level of 1 with a reference of 0.001 gives 60 dB, and 0.0005 gives about -6 dB. The test
    // for a positive level avoids the logarithm of zero, and a NaN level fails it too.
    const double v = level > 0.0 ? 20.0 * std::log10(level / reference) : 0.0;
    // A negative level or reference has no decibel value: shown as none
    // rather than as "nan".
    if (!(level > 0.0) || std::isnan(v)) {
        out.text = L"-";
        return out;
    }
    out.hasValue = true;
    // The limit also catches the infinite result of a zero reference and keeps the text at three
    // digits.
    out.value = std::min(v, 999.0);
    out.text.Format(L"%.0f", out.value);
    return out;
}

UltrasoundMeterValue UltrasoundShockValue(double shockFactor)
{
    UltrasoundMeterValue out;
    // Only exactly zero and NaN count as no value. Anything else is brought into the scale: 0.4
    // and negative values show "1.0", 2500 shows "1000".
    if (shockFactor == 0.0 || std::isnan(shockFactor)) {
        out.text = L"-";
        return out;
    }
    out.hasValue = true;
    if (shockFactor >= 1000.0) {
        out.value = 1000.0;
        out.text.Format(L"%.0f", out.value);
    } else if (shockFactor <= 1.0) {
        out.value = 1.0;
        out.text.Format(L"%.1f", out.value);
    } else {
        out.value = shockFactor;
        out.text.Format(shockFactor < 9.95 ? L"%.1f" : L"%.0f", shockFactor);
    }
    return out;
}

CGraphUltrasound::CGraphUltrasound()
{
    levelCaption.SetUnit(CString(L" dB"));
    // The samples have as many digits as the largest values let through, 999 for the level and
    // 1000 for the shock factor.
    levelCaption.SetSample(CString(L"999"));
    shockCaption.SetSample(CString(L"9999"));
}

void CGraphUltrasound::SetState(const UltrasoundState& state)
{
    level = state.level;
    shockFactor = state.shockFactor;
    overload = state.overload != 0;
    icpError = state.icpError != 0;
    reference = state.reference;
    series = state.series;
}

// Zero level and shock factor make both meters show "-". The reference returns to its initial
// non-zero value, since the level is divided by it.
void CGraphUltrasound::ResetState()
{
    level = 0.0;
    shockFactor = 0.0;
    overload = false;
    icpError = false;
    reference = 0.001;
    for (std::vector<double>& s : series)
        s.clear();
}

int CGraphUltrasound::RequiredHeight() const
{
    // With font heights of 20 and 13 this is 239. Layout then puts the level bar at 59 to 99 and
    // the shock bar at 159 to 199, which leaves 40 pixels below for the tick labels.
    return 10 * FontHeight(kFont15pt) + 3 * FontHeight(kFont10pt);
}

void CGraphUltrasound::Layout(int cx, int cy)
{
    const int c = FontHeight(kFont15pt);
    const int L = 0, T = 0, R = cx, B = cy;
    const int m = (T + B) / 2;
    // The bars take the middle half of the width: for 400 pixels they run from 100 to 300.
    const int left = (L + R) / 2 - (R - L) / 4;
    const int right = left + (R - L) / 2;
    levelBar = RECT{left, m - 3 * c, right, m - c};
    levelTextRect = RECT{L, T, R, m - 3 * c};
    shockTextRect = RECT{L, m + c, R, m + 2 * c};
    shockBar = RECT{left, m + 2 * c, right, m + 4 * c};
    CWndDoubleBuffer::Layout(cx, cy);
}

void CGraphUltrasound::SetLevelRange(double minDb, double maxDb)
{
    // The labels are measured with the font DrawMeter later draws them in; another font would give
    // wrong widths.
    CFont* old = memDC.SelectObject(theme().normalFonts.Get(kFont10pt));
    DcTextMeasurer measurer(memDC);
    levelLabels.Invalidate();
    levelLabels.DrawLinear(measurer, levelBar.left, levelBar.right - 1, minDb, maxDb, kStyleDecibel);
    // The upper end maps to right - 1 because the right edge of a RECT lies just outside it.
    levelToPixel = std::make_unique<TransformLin3>(
        TransformLin3::Through(minDb, levelBar.left, maxDb, levelBar.right - 1));

    // The chain holds shockLog by pointer: the pixel mapping goes first.
    shockToPixel.reset();
    shockLog = std::make_unique<TransformLog1>(20.0, 1.0);
    // The end points are given after the logarithm, 60 for 1000 and 0 for 1. A shock factor of 10
    // becomes 20 and so lies a third of the way along the bar.
    shockToPixel = std::make_unique<TransformLin3>(
        TransformLin3::Through(20.0 * std::log10(1000.0), shockBar.right - 1, 20.0 * std::log10(1.0),
                               shockBar.left, shockLog.get()));
    shockLabels.Invalidate();
    shockLabels.DrawLog(measurer, shockBar.left, shockBar.right - 1, 1.0, 1000.0, *shockToPixel);
    memDC.SelectObject(old);
}

void CGraphUltrasound::DrawMeter(CDC& dc, const RECT& textRect, const RECT& bar, const AxeLabels& labels,
                                 CaptionLine& caption, const UltrasoundMeterValue& value,
                                 const Transform* toPixel)
{
    Theme& t = theme();
    ColourPair& channel = t.graph.signal[0];
    bool hasValue = value.hasValue;
    // An error replaces the caption and suppresses the fill, while outline and labels stay. If
    // both errors are present, the ICP error is the one shown.
    if (icpError || overload) {
        CFont* old = dc.SelectObject(t.normalFonts.Get(kFont15pt));
        const COLORREF colour = dc.SetTextColor(t.graph.textError);
        RECT r = textRect;
        dc.DrawText(icpError ? lang::Error::Icp() : lang::Error::Overload(), &r,
                    DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        dc.SetTextColor(colour);
        dc.SelectObject(old);
        hasValue = false;
    } else {
        caption.Draw(dc, bar.left, bar.top, value.text);
    }

    CPen* oldPen = dc.SelectObject(&channel.pen);
    // The empty brush makes Rectangle draw the outline only, leaving the background inside.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&bar);
    CFont* oldFont = dc.SelectObject(t.normalFonts.Get(kFont10pt));
    DrawTickLabels(dc, labels, bar.bottom);
    dc.SelectObject(oldFont);
    if (oldBrush != nullptr)
        dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);

    if (hasValue && toPixel != nullptr) {
        // A value beyond the scale fills the whole bar, and one below it gives a position left of
        // the bar and no fill. The lowest scale value still fills one column.
        const int x = std::min(ClampRound(toPixel->ApplyForward(value.value)), static_cast<int>(bar.right));
        if (x >= bar.left) {
            // Up to and with the value's pixel column.
            const RECT fill{bar.left, bar.top, std::min(x + 1, static_cast<int>(bar.right)), bar.bottom};
            dc.FillRect(&fill, &channel.brush);
        }
    }
}

void CGraphUltrasound::Draw(CDC* dc)
{
    Theme& t = theme();
    dc->FillRect(&clientRect, &t.graph.backgroundBrush);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    if (showHeadphoneWarning && GlobalInstrument().HasHwModul()) {
        CFont* old = dc->SelectObject(t.normalFonts.Get(kFont10pt));
        dc->SetTextColor(t.graph.textError);
        RECT top = clientRect;
        dc->DrawText(lang::Ultrasound::Warning(), &top, DT_CENTER | DT_TOP);
        dc->SelectObject(old);
    }
    // Set after the warning, which leaves the error colour in place. DrawMeter restores this
    // colour after an error text, so the second meter finds it unchanged.
    dc->SetTextColor(t.graph.signal[0].colour);

    // The captions are built at each drawing, so they follow the texts of the current language.
    levelCaption.SetCaption(CString(lang::Ultrasound::Level().c_str()) + CString(L": "));
    DrawMeter(*dc, levelTextRect, levelBar, levelLabels, levelCaption, UltrasoundLevelValue(level, reference),
              levelToPixel.get());
    shockCaption.SetCaption(CString(lang::Ultrasound::ShockFactor().c_str()) + CString(L": "));
    DrawMeter(*dc, shockTextRect, shockBar, shockLabels, shockCaption, UltrasoundShockValue(shockFactor),
              shockToPixel.get());
    dc->SetBkMode(bkMode);
}
