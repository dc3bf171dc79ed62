/*
 * Adds rows to the selection list and keeps one file time per row in times_, beside the rows the
 * base list holds. The ways of adding rows all end in AddRowFrom, which brings times_ to the
 * length of the list after each row, so RowTime can look a time up by row index.
 */
#include "ui/dialogs/myselectdlg.h"

#include <algorithm>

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

namespace
{

CString text_or_empty(const CString* text)
{
    return text != nullptr ? *text : CString();
}

} // namespace

void MySelectDlg::AddRowFrom(const CString& label, int id, const CString* mark, const CString* subText,
                             const CString* corner, const CString* labelSuffix)
{
    AddRow(label, CString(), id, nullptr, nullptr, 0, text_or_empty(mark), text_or_empty(subText), 0, 1,
           text_or_empty(corner), text_or_empty(labelSuffix));
    // Resizing to Count() instead of pushing one entry also gives a zero time to rows added before
    // through AddRow alone, so index n keeps meaning row n.
    times_.resize(static_cast<size_t>(Count()));
    times_.back() = sys::FILETIME{0, 0};
}

void MySelectDlg::AddRowFromFlagged(const CString& label, const sys::FILETIME* time, int id,
                                    const CString* mark, const CString* subText, const CString* corner,
                                    const CString* labelSuffix)
{
    rowTimes = 1;
    AddRowFrom(label, id, mark, subText, corner, labelSuffix);
    if (time)
        times_.back() = *time;
}

void MySelectDlg::AddRowsFromTexts(std::vector<std::wstring>& texts, bool sort)
{
    // The caller's own vector is reordered; texts that differ only in case keep their given order.
    if (sort)
        std::stable_sort(texts.begin(), texts.end(), [](const std::wstring& a, const std::wstring& b) {
            return CString(a).CompareNoCase(b.c_str()) < 0;
        });
    for (const std::wstring& text : texts)
        AddRowFrom(CString(text), 0);
}

sys::FILETIME MySelectDlg::RowTime(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= times_.size())
        return sys::FILETIME{0, 0};
    return times_[static_cast<size_t>(index)];
}
