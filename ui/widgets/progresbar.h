#pragma once
// The small double-buffered window that shows a filled bar with a centred
// text: the progress of a long file process, a background job or a
// notification, and the count-down of a running measurement. It is drawn and
// copied to the screen at once whenever its position or text is set, so a
// caller that keeps the user-interface thread busy still sees each step.

#include "platform/sys/cstring.h"
#include "ui/widgets/wnddoublebuffer.h"

class ProgresBar : public CWndDoubleBuffer
{
  public:
    ProgresBar();
    ~ProgresBar() override;

    using CWndDoubleBuffer::Create;
    // A null font, or one whose "8" is taller than the bar, is replaced by
    // the largest theme font whose "8" fits the bar. `fill` and the font
    // must outlive the bar.
    BOOL Create(CWnd* parent, int left, int top, int right, int bottom, CBrush* fill, CFont* font);
    // The text, and the filled width: percent of the client width (not
    // clamped; callers pass 0 to 100).
    void SetPos(int percent, const CString& text);
    // Paints the bar and copies it to the screen.
    void Draw();
    void Layout(int cx, int cy) override;

    // The filled part: left 1, top 1, right 1 + the filled width.
    RECT barRect{0, 0, 0, 0};
    CFont* font = nullptr;
    CPen framePen;
    CBrush backgroundBrush;
    CBrush* fillBrush = nullptr;
    CString text;
};
