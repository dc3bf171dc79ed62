/*
 * Draws a level meter and moves its needle one step per drawing. SetData stores the latest record
 * without touching the needle; Draw turns it into volts, TargetLevel maps these to the scale,
 * MoveNeedle steps shownLevel towards the result, and the needle's angle follows from that. The
 * needle's speed therefore depends on how often Draw is called, and an extra repaint advances it
 * too.
 */
#include "ui/widgets/valuebar.h"

#include <algorithm>
#include <cmath>

#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/theme.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;
// The needle's rise and fall per drawing, in scale units.
constexpr double kRise = 8.0;
// Crossing the whole scale of 100 units takes 13 drawings upwards and 25 downwards.
constexpr double kFall = 4.0;

} // namespace

ValueBar::ValueBar()
{
    Reset();
}

void ValueBar::Reset()
{
    // The title and the position survive a reset.
    shownLevel = kBottom;
    peakLevel = kBottom;
    data.Reset();
}

void ValueBar::SetTitle(int index)
{
    title.Format(L"%s %d", lang::MenuSensors::Ac().c_str(), index + 1);
}

void ValueBar::ClearTitle()
{
    title.Empty();
}

void ValueBar::SetData(const ValueBarData* d)
{
    if (d == nullptr) {
        Reset();
        return;
    }
    data = *d;
}

double ValueBar::TargetLevel(double volts)
{
    // The negated test also sends NaN to the bottom; the logarithm needs a positive argument.
    if (!(volts > 0.0))
        return kBottom;
    // For example 1.2 V is 100000 times 12 microvolts: 16 x 5 - 48 = 32. The top of 50 is reached
    // at about 16 V.
    const double level = 16.0 * std::log10(volts * 1000000.0 / 12.0) - 48.0;
    return std::clamp(level, kBottom, kTop);
}

// peakLevel remembers a short burst until the needle has reached it. From -50, a target of -30
// followed by -50 twice shows -42, -34 and -30; only the next drawing starts to fall, to -34.
void ValueBar::MoveNeedle(double target)
{
    if (peakLevel < target)
        peakLevel = target;
    if (peakLevel > shownLevel) {
        shownLevel += kRise;
        if (shownLevel >= peakLevel) {
            shownLevel = peakLevel;
            peakLevel = kBottom;
        }
    } else {
        // The target is not above shownLevel here, so the step down stops at the target. A steady
        // level holds: at 10 with target 10 the needle drops to 6 and is put back to 10 within the
        // call.
        peakLevel = target;
        shownLevel -= kFall;
        if (target >= shownLevel) {
            shownLevel = target;
            peakLevel = kBottom;
        }
    }
}

CString ValueBar::StatusText() const
{
    if (data.status != 0)
        return MeasStatusText(data.status, &data.channels);
    if (data.icpError)
        return CString(lang::Error::Icp().c_str());
    if (data.overload)
        return CString(lang::Error::Overload().c_str());
    return CString();
}

void ValueBar::Draw(CDC* dc, MemBitmap* face)
{
    Theme& t = theme();
    const int x = position.x, y = position.y;
    const int w = face != nullptr ? face->width : 0;
    const int h = face != nullptr ? face->height : 0;
    const int cx = x + w / 2;
    dc->SetTextColor(t.Colour(1));
    // The scale's sign is dropped, as TargetLevel would send a negative voltage to the bottom.
    const double volts = data.value * std::fabs(data.scale);
    if (face != nullptr)
        face->DrawAt(dc, x, y);

    CRgn clip;
    clip.CreateRectRgn(x + 10, y + 10, x + w - 10, y + h - 10);
    dc->SelectClipRgn(&clip);
    const UINT align = dc->SetTextAlign(TA_BOTTOM | TA_CENTER);
    const int mode = dc->SetBkMode(TRANSPARENT);
    // The needle rises from under the two texts (bottom-centred on their
    // reference points): it shows only above the higher one, so that it
    // never crosses them, whatever its angle.
    int captionTop = y + h - 10;
    // The extent is measured in the font selected at the time of the call, so select the font
    // first.
    const auto drawText = [&](int bottom, const std::wstring& text) {
        dc->TextOut(cx, bottom, text);
        captionTop = std::min<int>(captionTop, bottom - dc->GetTextExtent(text).cy - 1);
    };
    CFont* font = dc->SelectObject(&t.fontGraph);
    drawText(y + h - 15, lang::Stethoscope::PeakLevel());
    dc->SelectObject(&t.fontTextBold);
    if (!title.IsEmpty())
        drawText(y + h - 15 - t.graphTextHeight, title.str());
    dc->SelectObject(font);
    dc->SetBkMode(mode);
    dc->SetTextAlign(align);
    CRgn needleClip;
    needleClip.CreateRectRgn(x + 10, y + 10, x + w - 10, captionTop);
    dc->SelectClipRgn(&needleClip);

    MoveNeedle(TargetLevel(volts));
    // Upright at level 0; the ends of the scale 50 degrees either side.
    const double angle = (90.0 - shownLevel) * kPi / 180.0;
    // The pivot lies 9 pixels below the face, so clipping hides the needle's foot. With h = 100
    // the length is 100 and the upright tip reaches y + 9, just past the clip's top edge at y +
    // 10.
    const int pivotY = y + h + 9;
    const int length = h * 9 / 10 + 10;
    CPen* pen = dc->SelectObject(&t.inkPen);
    dc->MoveTo(cx, pivotY);
    // Level -50 gives 140 degrees, to the left, and +50 gives 40 degrees, to the right. The sine
    // is subtracted because y grows downwards.
    dc->LineTo(cx + static_cast<int>(std::floor(std::cos(angle) * length)),
               pivotY - static_cast<int>(std::floor(std::sin(angle) * length)));
    dc->SelectObject(pen);
    // The status line lies below the face, outside the clip region.
    dc->SelectClipRgn(nullptr);

    const CString status = StatusText();
    if (status.IsEmpty())
        return;
    const UINT statusAlign = dc->SetTextAlign(TA_TOP | TA_CENTER);
    const int statusMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF colour = dc->SetTextColor(t.graph.textError);
    CFont* statusFont = dc->SelectObject(&t.fontGraphBold);
    dc->TextOut(cx, y + h + 5, status.str());
    dc->SelectObject(statusFont);
    dc->SetTextColor(colour);
    dc->SetBkMode(statusMode);
    dc->SetTextAlign(statusAlign);
}
