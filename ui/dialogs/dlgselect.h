#pragma once
// Selection dialogs: a caption over a list of values, the chosen row's
// index as the result. DlgSelect lays out and runs the list; a subclass
// fills it. DlgSelectValue fills it from a range of values through a
// formatter, optionally with a last "Manual Entry" row that lets the caller
// ask for a typed value instead.

#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/widgets/mystaticdisplay.h"

#include <memory>
#include <utility>

class DlgSelect : public MyDialog
{
  public:
    explicit DlgSelect(const CString& caption);
    ~DlgSelect() override;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    const MySelectDlg& List() const { return list_; }

    // Three quarters of the page's height instead of the list's own.
    bool fixedHeight = false;
    // On entry the row made current first; after OK the chosen row. An
    // empty list chooses nothing: OK is refused and the index stays.
    int selectedIndex = 0;
    // Shown while the list is filled; closed when it is full.
    std::unique_ptr<BusyNote> busyNote;

  protected:
    // First in the initialisation, before anything is laid out.
    virtual void OnPrepare() {}
    virtual void FillList() = 0;
    bool OnInitDialog() override;
    void OnOK() override {}
    // Ends with 1 after the OK step; nothing for an empty list.
    void Choose();

    CString caption_;
    MyStaticDisplay captionLabel_;
    MySelectDlg list_;
};

// The text of the "Manual Entry" row.
CString ManualEntryRowText();

// `Iterator` walks the values; `Formatter` is called with one value and
// gives its row text.
template <typename Iterator, typename Formatter> class DlgSelectValue : public DlgSelect
{
  public:
    DlgSelectValue(const CString& caption, Iterator begin, Iterator end, Formatter formatter,
                   bool manualEntry = false)
        : DlgSelect(caption), begin_(begin), end_(end), formatter_(std::move(formatter)),
          manualEntry_(manualEntry)
    {
    }

    // The index of the "Manual Entry" row: the number of values.
    int ManualEntryIndex() const { return static_cast<int>(std::distance(begin_, end_)); }

  protected:
    void FillList() override
    {
        int id = 0;
        for (Iterator it = begin_; it != end_; ++it)
            list_.AddRowFrom(CString(formatter_(*it)), id++);
        if (manualEntry_)
            list_.AddRowFrom(ManualEntryRowText(), id);
    }
    void OnOK() override
    {
        if (list_.CurIndex() >= 0)
            selectedIndex = list_.CurIndex();
    }

  private:
    Iterator begin_, end_;
    Formatter formatter_;
    bool manualEntry_;
};

// Row texts of candidate speeds (in the user's speed unit) or line
// frequencies (in the user's frequency unit).
struct SpeedToStr {
    int digits = 3;
    bool trimZeros = true;
    bool isSpeed = true;
    CString operator()(const double& value) const;
};
