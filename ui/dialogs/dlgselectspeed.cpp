/*
 * Adds a spectrum preview to the value list: the base class lays out the list first, and the graph
 * then fills the space to its right.
 */
#include "ui/dialogs/dlgselectspeed.h"

namespace
{

SpeedToStr speed_text(int digits, unsigned flags)
{
    SpeedToStr text;
    text.digits = digits;
    text.trimZeros = (flags & 1u) != 0;
    // Flags of 3 give trimmed speeds, 2 speeds with their zeros kept and 1 trimmed line
    // frequencies.
    text.isSpeed = (flags & 2u) != 0;
    return text;
}

} // namespace

DlgSelectSpeed::DlgSelectSpeed(SpeedCandidates::const_iterator begin, SpeedCandidates::const_iterator end,
                               int digits, unsigned flags, const CString& caption, k7700::DataBuffer* buffer)
    : DlgSelectValue(caption, begin, end, speed_text(digits, flags), true), buffer_(buffer)
{
    // Keeps the window at its full width while the list shrinks to its content, which leaves room
    // for the graph.
    fixedHeight = true;
}

DlgSelectSpeed::~DlgSelectSpeed()
{
    // The graph goes before the dialog's window.
    if (graph_.m_hWnd)
        graph_.DestroyWindow();
}

bool DlgSelectSpeed::OnInitDialog()
{
    const bool focus = DlgSelect::OnInitDialog();
    RECT list{}, client{};
    list_.GetWindowRect(&list);
    ScreenToClient(&list);
    GetClientRect(&client);
    // A passive preview: no cursor.
    graph_.showCursor = false;
    if (buffer_ && graph_.Create(this, buffer_)) {
        graph_.ShowAt(RECT{list.right + 3, list.top, client.right - 8, client.bottom - 8}, 0);
        graph_.Refresh();
    }
    return focus;
}
