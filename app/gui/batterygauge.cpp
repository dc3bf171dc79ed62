/*
 * Paints the charge state of a battery model that it holds by reference, so the model must outlive
 * the gauge. Draw fills the background and then shows the raw status texts, nothing, or the symbol
 * with its label. The blink timer runs on this window, but its ticks go to the model, whose blink
 * phase Draw reads.
 */
#include "app/gui/batterygauge.h"

#include "device/instrument/instrumentglobals.h"
#include "device/links/batterychecker.h"
#include "platform/gui/wnddc.h"
#include "ui/pages/screen.h"
#include "ui/widgets/theme.h"

#include <algorithm>

BatteryGauge::~BatteryGauge()
{
    if (m_hWnd)
        DestroyWindow();
}

void BatteryGauge::Draw(CDC* dc)
{
    Theme& t = theme();
    const RECT all{0, 0, width, height};
    dc->FillSolidRect(&all, t.Colour(16));
    // Tested before the battery's presence, so the raw status appears without a battery too.
    if (GlobalSettings().batteryShowStatus) {
        // The status display: the machine's raw power status instead of the
        // symbol, the life times on the bottom line, the raw values above.
        CFont* oldFont = dc->SelectObject(&t.fontSmall);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(t.Colour(17));
        const int line = dc->GetTextExtent(L"0").cy;
        RECT bottom{0, 0, width, height};
        dc->DrawText(battery_.StatusLifeText().c_str(), &bottom, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
        // A gauge lower than two lines keeps the upper line whole at its top.
        RECT above{0, 0, width, std::max(height - line, line)};
        // With a height of 22 and a line of 14 this rectangle ends at 14 instead of 8.
        dc->DrawText(battery_.StatusRawText().c_str(), &above, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
        dc->SelectObject(oldFont);
        return;
    }
    if (!battery_.IsPresent()) {
        // No battery: the instrument runs on mains only; nothing to show.
        return;
    }
    const COLORREF ink = t.Colour(17);
    // The 30 hold the tip and the label: at width 64 the body ends at 34, the tip at 37, and the
    // text starts at 38.
    const int bodyRight = width - 30;
    const RECT body{1, 3, bodyRight, height - 3};
    CPen pen(PS_SOLID, 1, ink);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = static_cast<CBrush*>(dc->SelectStockObject(NULL_BRUSH));
    dc->Rectangle(&body);
    const RECT tip{bodyRight, height / 2 - 3, bodyRight + 3, height / 2 + 3};
    dc->FillSolidRect(&tip, ink);
    // The old objects go back before the local pen is destroyed, as a pen must not be deleted
    // while selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);

    static const COLORREF kBands[3] = {RGB(0, 170, 0), RGB(230, 180, 0), RGB(220, 0, 0)};
    // Only the bar blinks; outline and percentage stay.
    if (!battery_.IsWarning() || battery_.IsBlinkOn()) {
        const int inner = body.right - body.left - 4;
        const RECT bar{body.left + 2, body.top + 2, body.left + 2 + battery_.ChargeBarWidth(inner),
                       body.bottom - 2};
        // The band is used directly as an index and must be 0 to 2.
        dc->FillSolidRect(&bar, kBands[battery_.LevelBand()]);
    }
    CFont* oldFont = dc->SelectObject(&t.fontSmall);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(ink);
    RECT text{bodyRight + 4, 0, width, height};
    const CString label = battery_.IsPlugged() ? CString(L"~") + battery_.PercentText().c_str()
                                               : CString(battery_.PercentText().c_str());
    dc->DrawText(label, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc->SelectObject(oldFont);
}

void BatteryGauge::OnTimer(UINT_PTR id)
{
    if (id == BatteryChecker::kBlinkTimer) {
        battery_.OnTimer();
        return;
    }
    CWndDoubleBuffer::OnTimer(id);
}

void BatteryGauge::OnLButtonDblClk(UINT, CPoint)
{
    // Posted, so this handler returns before the picture is handled.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_SAVE_PICTURE, 0, 0);
}
