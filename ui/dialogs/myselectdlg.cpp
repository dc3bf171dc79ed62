#include "ui/dialogs/myselectdlg.h"

MySelectDlg::MySelectDlg()
    : toggleAction(this, &MySelectDlg::Toggle), sortAction(this, &MySelectDlg::SwitchSort)
{
    notifyMessage = WM_SELECT_NOTIFY;
    clickActsAsEnter = 0;
    clickActsAsRight = 1;
}

MySelectDlg::~MySelectDlg()
{
    storedCallback = nullptr;
}

void MySelectDlg::AddRowFrom(const CString& label, int id, const CString& valueText)
{
    AddRow(label, valueText, id, nullptr, nullptr, 0);
    times_.resize(static_cast<size_t>(Count()));
    times_.back() = sys::FILETIME{0, 0};
}

void MySelectDlg::AddRowFromFlagged(const CString& label, const sys::FILETIME* time, int id)
{
    rowTimes = 1;
    AddRowFrom(label, id);
    if (time)
        times_.back() = *time;
}

sys::FILETIME MySelectDlg::RowTime(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= times_.size())
        return sys::FILETIME{0, 0};
    return times_[static_cast<size_t>(index)];
}
