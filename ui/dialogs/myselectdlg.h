#pragma once
// The selection list of a page's pop-up lists and of the selection dialogs:
// a row list that notifies its owner with WM_SELECT_NOTIFY and carries the
// key settings that tell the owning page what its keys do while the list is
// open. The owner sets them after creating the list and before showing it.

#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"
#include "ui/widgets/listbox.h"

#include <cstdint>
#include <functional>
#include <vector>

class MySelectDlg : public MyListBox
{
  public:
    MySelectDlg();
    ~MySelectDlg() override;

    // One row with an empty value and the four row texts (each may be
    // null): its mark, its sub text, its corner text and the suffix of its
    // label.
    void AddRowFrom(const CString& label, int id, const CString* mark = nullptr,
                    const CString* subText = nullptr, const CString* corner = nullptr,
                    const CString* labelSuffix = nullptr);
    // The same, remembering that the list shows row times; the time is kept
    // with the row.
    void AddRowFromFlagged(const CString& label, const sys::FILETIME* time, int id,
                           const CString* mark = nullptr, const CString* subText = nullptr,
                           const CString* corner = nullptr, const CString* labelSuffix = nullptr);
    // One row per text, labelled with it (id 0); with `sort` the texts
    // themselves are first sorted, case aside, in ascending order.
    void AddRowsFromTexts(std::vector<std::wstring>& texts, bool sort);
    // The file time of a row; zero without one.
    sys::FILETIME RowTime(int index) const;

    // Flips the second display state ("Multi" on or off).
    void Toggle() { toggleState ^= 1; }
    // Flips the sort state.
    void SwitchSort() { sortState ^= 1; }

    // ---- key settings (texts are the caller's, never owned)
    const CString* hint = nullptr;
    int32_t leftEnabled = 0, rightEnabled = 0, enterEnabled = 0, escapeEnabled = 0;
    int32_t paging = 0, find = 0, open = 0, rightToPage = 0;
    int32_t softKey1ToPage = 0, softKey3ToPage = 0;
    int32_t f2ToPage = 0, f3ToPage = 0;
    int32_t menuKey = 0;
    int32_t hintInWindow = 1;
    int32_t extraKey = 0, extraEnabled = 1;
    const CString* extraText = nullptr;
    Ftion* extraHandler = nullptr;
    const CString *okText = nullptr, *escapeText = nullptr, *f2Text = nullptr, *f3Text = nullptr,
                  *softKey1Text = nullptr, *softKey3Text = nullptr, *menuText = nullptr;
    // A second display state that F3 switches, and a sort switch.
    uint8_t toggle = 0, toggleState = 0, sort = 0, sortState = 0;
    // Set once a row with a time was added: the page shows the current
    // row's time in its key strip.
    uint8_t rowTimes = 0;
    std::function<void()> storedCallback;

    FtionVoid<MySelectDlg> toggleAction, sortAction;

  private:
    std::vector<sys::FILETIME> times_;
};
