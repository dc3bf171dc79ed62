#pragma once
// The date and time display of the main dialog: the time on one line and
// the date below it, in the corner the layout type gives it; it looks at the
// clock every 5 s and repaints only when the minute or the day changes.

#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <cstdint>

// "%02d:%02d", or with the 12-hour date format "%02d:%02da.m." /
// "%02d:%02dp.m." (hour 0 shown as 12).
CString ClockTimeText(int hour, int minute);

class ClockBar : public CWndDoubleBuffer
{
  public:
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerMs = 5000;

    ClockBar() = default;
    ~ClockBar() override;

    using CWndDoubleBuffer::Create;
    // Placed by the layout type in force; `parent` is the main dialog.
    BOOL Create(CWnd* parent);
    // Both texts from the local time, painted at once.
    void Refresh();
    void Paint();

    CFont* font = nullptr;
    CBrush* backgroundBrush = nullptr;
    COLORREF textColour = 0;
    UINT textFormat = 0;
    int32_t lineHeight = 0;
    sys::SYSTEMTIME lastShown;
    CString dateText, timeText;

  protected:
    void OnTimer(UINT_PTR id) override;
};
