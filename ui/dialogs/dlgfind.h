#pragma once
// Find dialogs: the user types the beginning of an entry and the list jumps
// to the first entry that begins with it, ignoring case; while nothing
// matches a warning stands beside the caption and Enter is refused.
// DlgFindFromSelect offers the rows of an open list, DlgFindBear the
// designations of the bearing database.

#include "model/project/measpoint.h"
#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/mydisplay.h"
#include "ui/widgets/mystaticdisplay.h"

#include <memory>

namespace k7700
{
class BearDtbReader;
class BearingDatabase;
} // namespace k7700

class DlgFind : public MyDialog
{
  public:
    static constexpr UINT kEditId = 50;

    explicit DlgFind(const CString& caption);
    ~DlgFind() override;

    // The chosen row's text after a result of 1.
    const CString& Result() const { return result_; }
    bool Found() const { return found_; }

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    const MyListBox& List() const { return list_; }
    const MyDisplay& Edit() const { return edit_; }
    const MyStaticDisplay& NotFoundLabel() const { return notFound_; }

    std::unique_ptr<BusyNote> busyNote;

  protected:
    virtual void OnPrepare() {}
    virtual void FillList() = 0;
    virtual void SelectInitial() = 0;
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnGotFocus() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void ShowFound();

    CString caption_;
    MyStaticDisplay captionLabel_;
    MyStaticDisplay notFound_;
    MyDisplay edit_;
    MyListBox list_;
    bool found_ = true;
    CString result_;
};

// The rows of another list; the caller selects the row whose text equals
// the result.
class DlgFindFromSelect : public DlgFind
{
  public:
    explicit DlgFindFromSelect(const MyCellBox* source);

  protected:
    void FillList() override;
    void SelectInitial() override;

  private:
    const MyCellBox* source_;
};

// The program's bearing database (the file the program's paths name),
// read on first use; a new reader when the paths name another file.
k7700::BearDtbReader& ProgramBearingDatabase();

// The bearing database's designations; the chosen record comes back with
// GetResult.
class DlgFindBear : public DlgFind
{
  public:
    // `reader` (not owned) reads the database on first use.
    DlgFindBear(const k7700::Bearing& bearing, k7700::BearDtbReader& reader);

    // The chosen database record (source 0), or no bearing (source 2) when
    // no record has the chosen designation; nothing when the database was
    // never read.
    void GetResult(k7700::Bearing& bearing);

  protected:
    void OnPrepare() override;
    void FillList() override;
    void SelectInitial() override;

  private:
    k7700::Bearing bearing_;
    k7700::BearDtbReader* reader_;
    const k7700::BearingDatabase* database_ = nullptr;
};
