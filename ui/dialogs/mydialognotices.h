#pragma once
// The notices editor: a multi-line text with a list of ready-made notes
// under it. In list mode the keys move through the list and append the
// current note to the text as a new line; in edit mode the keys type into
// the text and the on-screen keyboard is up. The list holds the factory
// notes of the language texts or the user's own notes from a text file on
// the data volume (or in the template folder); the user switches between
// the two when user notes exist.

#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/widgets/mydisplay.h"
#include "ui/widgets/mystaticdisplay.h"

#include <string>
#include <vector>

// The notes of a user notes file: the text split at line feeds, empty
// pieces skipped, every other piece trimmed (a piece of white space gives an
// empty note). Nothing for a file that cannot be read. `codePage` is for a
// file without a byte-order mark.
std::vector<CString> ReadUserNotes(const std::wstring& path, int codePage);

// The user notes file of the data volume for `language`: root/notes/
// notes.<language>.txt. Empty when `root` is empty or the language is no
// plain name (it must not lead out of the notes folder).
std::wstring UserNotesFileOnDisc(const std::wstring& root, const std::wstring& language);

class MyDialogNotices : public MyDialog
{
  public:
    static constexpr UINT kListId = 2;

    // With `loadUserNotes` the user notes are read now: those of the data
    // volume, else those of the template folder.
    MyDialogNotices(const CString& text, const CString& caption, const CString& subject, bool loadUserNotes);
    ~MyDialogNotices() override;

    // The text, leading and trailing white space removed.
    CString GetText();

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool InListMode() const { return listMode_; }
    // 1 the user notes, 0 the factory notes.
    int ShownList() const { return shownList_; }
    bool UserNotesAvailable() const { return userNotesAvailable_; }
    const std::vector<CString>& UserNotes() const { return userNotes_; }
    const MySelectDlg& List() const { return list_; }
    const MyDisplay& Edit() const { return edit_; }
    const MyStaticDisplay& ListTitle() const { return listTitle_; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnGotFocus() override;

  private:
    void LoadUserNotes();
    void FillList();
    void ShowWholeRows();
    void ShowListTitle();
    void EnterListMode(bool restore);
    void EnterEditMode();
    void SetListKeys();
    void SetEditKeys();
    void SwitchLists();
    void AppendNote();
    void Leave();
    BOOL SoftKeyListMode(UINT vk, MSG* msg);
    BOOL LegendListMode(UINT vk, MSG* msg);
    BOOL LegendEditMode(UINT vk, MSG* msg);

    bool userNotesAvailable_ = false;
    bool listMode_ = true;
    int rememberedRow_ = 0;
    int shownList_ = 0;
    std::vector<CString> userNotes_;
    bool startedEmpty_ = false;
    CString caption_;
    CString subject_;
    CString text_;
    CString givenText_;
    MyStaticDisplay captionLabel_;
    MyStaticDisplay subjectLabel_;
    MyStaticDisplay listTitle_;
    MyDisplay edit_;
    MySelectDlg list_;
};
