/*
 * Shows the local time above the date in a small double-buffered window. Create takes font,
 * alignment and rectangle from the layout type, then Refresh fills both texts and lastShown before
 * the timer starts. A timer tick compares the clock with lastShown and rebuilds only the text that
 * changed. Paint draws both texts from scratch into memDC and ends with PaintNow.
 */
#include "ui/widgets/clockbar.h"

#include "platform/gui/app.h"
#include "text/datetexts.h"
#include "text/formatsettings.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>

CString ClockTimeText(int hour, int minute)
{
    CString text;
    if (CurrentFormatSettings().dateFormat != 2) {
        text.Format(L"%02d:%02d", hour, minute);
        return text;
    }
    // Five past midnight gives 12:05a.m., five past noon 12:05p.m. and 13:05 gives 01:05p.m.
    if (hour < 12)
        text.Format(L"%02d:%02da.m.", hour == 0 ? 12 : hour, minute);
    else
        text.Format(L"%02d:%02dp.m.", hour == 12 ? 12 : hour - 12, minute);
    return text;
}

ClockBar::~ClockBar()
{
    DestroyWindow();
}

BOOL ClockBar::Create(CWnd* parent)
{
    RECT client{0, 0, 0, 0};
    if (CWnd* main = AfxGetMainWnd())
        main->GetClientRect(&client);
    else if (parent)
        parent->GetClientRect(&client);
    Theme& t = theme();
    backgroundBrush = t.Brush(16);
    textColour = t.Colour(17);
    const int mode = layout_metrics().layoutType;
    const int slotTop = std::max(t.bottomSlots[0].top, t.leftSlots[4].bottom);
    RECT rect{0, 0, 0, 0};
    if (mode == 1) {
        font = &t.fontGraphBold;
        textFormat = DT_SINGLELINE | DT_BOTTOM | DT_RIGHT;
        lineHeight = GetFontHeight(font);
        // The bottom lies one line below the middle of the free strip, which centres the two
        // bottom-aligned lines on it. With slotTop 400, client.bottom 480 and lineHeight 20 the
        // bottom is 460: date from 440 to 460, time from 420 to 440.
        rect =
            RECT{client.left, slotTop, t.leftSlots[4].right - 10, (client.bottom + slotTop) / 2 + lineHeight};
    } else if (mode == 2) {
        // In the page's status row, in the status line's normal font.
        font = &t.fontText;
        textFormat = DT_SINGLELINE | DT_BOTTOM | DT_RIGHT;
        lineHeight = GetFontHeight(font);
        rect = layout_metrics().GetClockRect();
    } else {
        font = &t.fontSmall;
        textFormat = DT_SINGLELINE | DT_BOTTOM | DT_LEFT;
        lineHeight = GetFontHeight(font);
        rect = RECT{client.left + 1, slotTop, t.bottomSlots[0].left, client.bottom - 1};
    }
    if (!CWndDoubleBuffer::Create(parent, rect, 0))
        return FALSE;
    // Sets lastShown, which OnTimer compares against, so it comes before the timer.
    Refresh();
    SetTimer(kTimerId, kTimerMs);
    return TRUE;
}

void ClockBar::Refresh()
{
    sys::GetLocalTime(lastShown);
    timeText = ClockTimeText(lastShown.wHour, lastShown.wMinute);
    dateText = DateText(lastShown.wYear, lastShown.wMonth, lastShown.wDay);
    Paint();
}

void ClockBar::Paint()
{
    if (!memDC.GetSafeHdc())
        return;
    CDC* dc = &memDC;
    CBrush* oldBrush = dc->SelectObject(backgroundBrush);
    CFont* oldFont = dc->SelectObject(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(textColour);
    dc->FillRect(&clientRect, backgroundBrush);
    RECT r = clientRect;
    dc->DrawText(dateText.str(), &r, textFormat);
    // Both texts are bottom-aligned, so raising the bottom by one line puts the time directly
    // above the date.
    r.bottom -= lineHeight;
    dc->DrawText(timeText.str(), &r, textFormat);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldFont);
    PaintNow();
}

void ClockBar::OnTimer(UINT_PTR)
{
    sys::SYSTEMTIME now;
    sys::GetLocalTime(now);
    // Keeps a date change from being lost when hour and minute are the same as before, as after
    // the date is set by hand.
    bool changed = false;
    if (now.wDay != lastShown.wDay || now.wMonth != lastShown.wMonth || now.wYear != lastShown.wYear) {
        dateText = DateText(now.wYear, now.wMonth, now.wDay);
        changed = true;
    }
    if (now.wHour != lastShown.wHour || now.wMinute != lastShown.wMinute)
        timeText = ClockTimeText(now.wHour, now.wMinute);
    else if (!changed)
        return;
    Paint();
    lastShown = now;
}
