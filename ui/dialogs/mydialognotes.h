#pragma once
// The notes of a measuring item as a list of dated entries: the user adds,
// edits and deletes them, each text written in the notices editor. The
// dialog works on a copy; the caller takes the copy after a result of 1 and
// stores it when it differs from what it loaded.

#include "online/notesfile.h"
#include "platform/sys/cstring.h"
#include "platform/sys/wintime.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/widgets/mystaticdisplay.h"

#include <cstdint>

class MyDialogNotes : public MyDialog
{
  public:
    static constexpr UINT kListId = 1;
    static constexpr int kMargin = 8, kSpacing = 15, kListHeight = 150, kListStep = 30;

    // `stampLow`/`stampHigh`: the file time new notes get; zero means "now".
    MyDialogNotes(const CString& caption, const CString& subject, const k7700::NoteList& notes,
                  uint32_t stampLow, uint32_t stampHigh);
    ~MyDialogNotes() override;

    // The working copy.
    const k7700::NoteList& Notes() const { return notes_; }

    // The list's height for `space` pixels left: 150, or less rounded down
    // to a multiple of 30.
    static int ListHeight(int space);

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    const MySelectDlg& List() const { return list_; }

  protected:
    bool OnInitDialog() override;

  private:
    void RefreshRows();
    bool EditText(k7700::Note& note);
    void AddNote();
    void EditNote();
    void DeleteNote();
    void Leave();
    BOOL PanelKey(UINT vk);
    BOOL LegendKey(UINT vk);

    CString caption_;
    CString subject_;
    sys::FILETIME stamp_{};
    MyStaticDisplay captionLabel_;
    MyStaticDisplay subjectLabel_;
    MySelectDlg list_;
    k7700::NoteList notes_;
    const k7700::NoteList* callerNotes_;
    bool deleted_ = false;
    bool startedEmpty_ = false;
};
