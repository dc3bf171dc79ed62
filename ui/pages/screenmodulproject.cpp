/*
 * Runs a page that switches between a list of projects and one open project; projectName_ tells
 * which, being set only by a successful open and emptied by a close. Initialize imports from the
 * data volume, then opens the start argument or fills the list. A chosen row goes through
 * OpenProjectByName to the derived page's OpenProject, and CloseCurrentProject releases the
 * project before it exports. The menu 1 commands work on the marked rows or on the current row
 * through manager_, and rebuild the list after a change to the project folders, because its rows
 * are filled once and do not follow the disk.
 */
#include "ui/pages/screenmodulproject.h"

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "model/project/project.h"
#include "model/project/projectmanager.h"
#include "platform/gui/msgloop.h"
#include "text/datetexts.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/listbox.h"

#include <algorithm>
#include <functional>

namespace
{

// Passes the rows that the manager reports during ListProjects straight into the list dialog. It
// holds a reference to the dialog and a pointer to the root path without owning either, so both
// must outlive it; FillProjectList uses it as a local for a single call.
class ListAdapter : public k7700::IProjectList
{
  public:
    // With `folders`, a row the manager gives no sub text shows the last
    // change of the project's folder there.
    ListAdapter(MySelectDlg& list, const std::wstring* folders) : list_(list), folders_(folders) {}
    // The row's three texts are its mark, its sub text and its corner text.
    void AddRow(const std::wstring& label, const std::wstring& text1, const std::wstring& text2,
                const std::wstring& text3) override
    {
        const CString mark(text1.c_str()), corner(text3.c_str());
        CString subText(text2.c_str());
        sys::FILETIME changed{};
        // Only an empty sub text is replaced, and only when the folder's time can be read;
        // otherwise the row keeps its empty sub text.
        if (subText.IsEmpty() && folders_ != nullptr &&
            k7700::GetFileModFileTime(k7700::join_path(*folders_, label), changed))
            subText = FileTimeToText(&changed);
        // The id is raised before use, so the first row gets 1, the second 2, and a new adapter
        // starts over at 1.
        list_.AddRowFrom(CString(label.c_str()), ++id_, &mark, &subText, &corner);
    }

  private:
    MySelectDlg& list_;
    const std::wstring* folders_;
    int id_ = 0;
};

// The setting is on and the data volume takes part (a desktop without one
// neither imports, exports nor asks to).
bool use_flash()
{
    return GlobalSettings().useFlash && UseFlashDisc();
}

} // namespace

// ---- opening and closing ---------------------------------------------------------

void ScreenModulProject::Initialize()
{
    ScreenModul::Initialize();
    // The root folder has to be there before the import and the listing below turn to it.
    if (manager_ != nullptr && !k7700::exists(manager_->root))
        k7700::ensure_dir(manager_->root);
    // The import comes before the open and the listing, so that a project just brought in can
    // already be opened by the start argument and appears in the list.
    if (manager_ != nullptr && use_flash()) {
        MainLog.Log(0, L"importing from flash...");
        manager_->ImportFromFlash();
        MainLog.Log(0, L"imported");
    }
    SetFocus();
    // Called although nothing was open yet, so that a derived page starts from the same state as
    // after a close.
    OnProjectClosed();
    // An empty start argument and one that fails to open both end in the project list.
    if (!startArgument.IsEmpty() && OpenProjectByName(startArgument)) {
        ShowProject();
    } else {
        MainLog.Log(0, L"creating project list...");
        FillProjectList();
        MainLog.Log(0, L"created");
    }
    RefreshKeys();
    UpdateTitle();
}

// Wraps the page's OpenProject in a busy note and log entries; showing the project is left to the
// caller. After a failed open projectName_ keeps its former value, so the failed project is never
// released or exported by a later close.
bool ScreenModulProject::OpenProjectByName(const CString& name)
{
    MainLog.LogFormat(0, L"project \"%s\" opening...", name.GetString());
    bool opened = false;
    {
        // The inner block ends the note's life before messages are pumped and before the caller
        // shows the project.
        BusyNote note(lang::Messages::Loading());
        opened = OpenProject(name);
    }
    if (opened)
        projectName_ = name;
    MainLog.Log(0, opened ? L"project opened" : L"project not opened");
    gui::PumpMessages(false);
    return opened;
}

// With no project open this only closes dialogs, so Cleanup may call it in either state. The
// project is released first, because HasDataChanged is meant to be asked afterwards, and the name
// is emptied last, because the log, the release and the export still need it.
void ScreenModulProject::CloseCurrentProject(bool forced)
{
    CloseDialogs();
    if (!projectName_.IsEmpty()) {
        MainLog.LogFormat(0, L"project \"%s\" closing...", projectName_.GetString());
        ReleaseProject(forced);
        if (use_flash() && HasDataChanged() && manager_ != nullptr) {
            // A forced close never asks: with the export question on, forced = true exports at
            // once and forced = false shows the question.
            if (!GlobalSettings().exportQuestion || forced)
                ExportClosed(projectName_.str());
            else
                AskExportOnClose(projectName_);
        }
        MainLog.Log(0, L"project closed");
    }
    projectName_.Empty();
}

// Tests the data volume and the manager again because it is public and can be reached without the
// checks in CloseCurrentProject. Any answer but Yes exports nothing and only calls MarkOnFlash for
// the project.
void ScreenModulProject::AskExportOnClose(const CString& name)
{
    if (!use_flash() || manager_ == nullptr)
        return;
    CString question;
    question.Format(lang::Messages::LoadToQlxQuestion().c_str(), name.GetString());
    if (MsgDlgYesNo(question) == msgbtn::Yes)
        ExportClosed(name.str());
    else
        manager_->MarkOnFlash(name.str());
}

// Uses manager_ without a test, so a caller must have checked it. The data export is preferred
// where the manager has one. A manager with neither a data export nor its own export gets Export
// alone, without the MarkOnFlash call.
void ScreenModulProject::ExportClosed(const std::wstring& name)
{
    if (manager_->HasDataExport())
        manager_->ExportData({name});
    else
        manager_->Export({name});
    if (manager_->HasDataExport() || manager_->HasOwnExport())
        manager_->MarkOnFlash(name);
}

void ScreenModulProject::FillProjectList()
{
    BusyNote note(lang::Messages::Loading());
    MySelectDlg* list = OpenProjectList(kProjectList);
    if (list == nullptr)
        return;
    if (manager_ != nullptr) {
        // Passing the address of the root turns the folder times on; a null pointer leaves the sub
        // texts as the manager gives them.
        ListAdapter adapter(*list, ListsFolderTimes() ? &manager_->root : nullptr);
        manager_->ListProjects(adapter);
    }
    ShowOpenList();
}

bool ScreenModulProject::OnKeyBack()
{
    if (projectName_.IsEmpty())
        return ScreenModul::OnKeyBack();
    // The name is copied because CloseCurrentProject empties projectName_, and SelectRow needs it
    // afterwards to put the cursor back on the project just left.
    const CString closed = projectName_;
    CloseCurrentProject(false);
    FillProjectList();
    SelectRow(closed);
    return true;
}

void ScreenModulProject::OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text)
{
    if (id != kProjectList) {
        ScreenModul::OnDialog2Result(code, id, value, index, text);
        return;
    }
    if (code == 1 || code == 4) {
        // The list is closed only once the project has opened, so after a failure it stays up for
        // another choice.
        if (OpenProjectByName(text)) {
            CloseSecondDialog(true);
            ShowProject();
        }
    } else if (code == 2) {
        Leave();
    }
}

void ScreenModulProject::SelectRow(const CString& name)
{
    if (MySelectDlg* list = SecondList()) {
        const int row = list->FindByText(name);
        // A name that is no longer listed leaves the current row alone, so callers need not check
        // for it.
        if (row >= 0)
            list->SetCurSel(row, true);
    }
}

// ---- menu 1 ------------------------------------------------------------------------------

bool ScreenModulProject::ProjectListOpen() const
{
    // The second dialog can be something other than the project list, so its control ID is
    // compared as well.
    return SecondList() != nullptr && SecondList()->GetDlgCtrlID() == kProjectList;
}

std::vector<std::wstring> ScreenModulProject::MarkedNames() const
{
    std::vector<std::wstring> names;
    if (!ProjectListOpen())
        return names;
    const MySelectDlg& list = *SecondList();
    // The cell text is taken as the project's name, so the label a manager passes to AddRow must
    // be the name itself. The names come out in row order.
    for (int i = 0; i < list.Count(); ++i)
        if (list.IsChecked(i))
            names.push_back(list.Cell(i)->GetText().str());
    return names;
}

void ScreenModulProject::FillMenu1(MyListBox* list)
{
    const int rows = ProjectListOpen() ? SecondList()->Count() : 0;
    // Copy and rename work on the current row, so a mark turns them off, while delete needs only
    // that there are rows. With three rows and no mark both flags are true; with one row marked a
    // is true and b false; with an empty list both are false.
    const bool a = rows > 0;
    const bool b = a && !SecondList()->HasChecked();
    const std::vector<std::wstring> marked = MarkedNames();
    // The null test comes before the search, so the tests passed in may use manager_ freely. With
    // nothing marked the result is false and the row is off.
    const auto any = [&](const std::function<bool(const std::wstring&)>& test) {
        return manager_ != nullptr && std::any_of(marked.begin(), marked.end(), test);
    };
    if (!NewProjectPrefix().IsEmpty())
        list->AddTextRow(lang::MenuProject::New(), kNew, manager_ != nullptr);
    list->AddTextRow(lang::MenuProject::Copy(), kCopy, b);
    list->AddTextRow(lang::MenuProject::Rename(), kRename, b);
    list->AddTextRow(lang::MenuProject::Delete(), kDelete, a);
    list->AddTextRow(lang::MenuProject::ClearData(), kClearData,
                     any([this](const std::wstring& n) { return manager_->HasContent(n); }));
    if (!use_flash() || manager_ == nullptr)
        return;
    if (manager_->HasDataExport())
        list->AddTextRow(lang::MenuProject::ExportData(), kExportData,
                         any([this](const std::wstring& n) { return manager_->CanExportData(n); }));
    // The longer label is needed only where a data export stands beside this one and the two must
    // be told apart.
    if (manager_->HasExport())
        list->AddTextRow(manager_->HasDataExport() ? lang::MenuProject::ExportProject()
                                                   : lang::MenuProject::Export(),
                         kExport, any([this](const std::wstring& n) { return manager_->CanExport(n); }));
}

void ScreenModulProject::OnMenu1Item(int, int value, CString&)
{
    // The commands below use manager_ and SecondList() without testing them and rely on this
    // check; code calling them directly has to make sure of both itself.
    if (!ProjectListOpen() || manager_ == nullptr)
        return;
    switch (value) {
    case kNew:
        CreateNew();
        break;
    case kCopy:
        CopySelected();
        break;
    case kRename:
        RenameSelected();
        break;
    case kDelete:
        DeleteChecked();
        break;
    case kClearData:
        ClearChecked();
        break;
    case kExportData:
        if (use_flash())
            manager_->ExportData(MarkedNames());
        break;
    case 11:
    case kExport:
        if (use_flash())
            manager_->Export(MarkedNames());
        break;
    default:
        break;
    }
}

void ScreenModulProject::CreateNew()
{
    const CString proposal = FormatIndexedName(manager_->root, NewProjectPrefix());
    CString created;
    // AskName runs the creation through the callback and hands back the accepted name in
    // `created`. If it returns false, the list is left as it is.
    if (!AskName(
            proposal, [&](const std::wstring& n) { return manager_->CreateProject(n); }, created))
        return;
    FillProjectList();
    SelectRow(created);
}

bool ScreenModulProject::AskAboutChosen(const std::wstring& word, const std::wstring& several,
                                        const std::vector<std::wstring>& names)
{
    // With no names the && stops before the message box, so the answer is No without a question.
    return !names.empty() && MsgDlgYesNo(NamesQuestion(word, several, names)) == msgbtn::Yes;
}

void ScreenModulProject::CopySelected()
{
    CopySelected(CString(lang::Messages::EnterNewName()));
}

void ScreenModulProject::CopySelected(const CString& prompt)
{
    // The current row counts here, not the marks. Its text is copied, so the callback keeps using
    // the same source name however often a new name is entered.
    const CString current = SecondList()->GetCurText();
    if (current.IsEmpty())
        return;
    const CString proposal =
        FormatIndexedName(manager_->root, CString(k7700::copy_name(current.str()).c_str()));
    CString copied;
    if (!AskName(
            prompt, proposal, 49,
            [&](const std::wstring& n) { return manager_->CopyProject(current.str(), n); }, copied, nullptr,
            CString(lang::Messages::ErrCopyingProject())))
        return;
    if (use_flash())
        manager_->MarkOnFlash(copied.str());
    FillProjectList();
    SelectRow(copied);
}

void ScreenModulProject::RenameSelected()
{
    const CString current = SecondList()->GetCurText();
    if (current.IsEmpty())
        return;
    // The lock is tested before the name is asked, so nobody types a name for a rename that is
    // refused anyway.
    if (k7700::ProjectAnalyser::IsLocked(manager_->root, current.str())) {
        MsgDlgOk(ErrorCodeText(k7700::kProjectLocked));
        return;
    }
    CString renamed;
    // Giving up here returns before the data volume is touched, so the folder and its copy there
    // both keep the old name.
    if (!AskName(
            lang::Messages::EnterNewName(), current, 49,
            [&](const std::wstring& n) { return manager_->RenameProject(current.str(), n); }, renamed,
            nullptr, CString(lang::Messages::ErrRenamingProject())))
        return;
    // The copy on the data volume follows, or the next start would import
    // the project again under its old name.
    if (use_flash())
        RenameOnFlashDisc(manager_->flashFolder, current.str(), renamed.str());
    FillProjectList();
    SelectRow(renamed);
}

void ScreenModulProject::DeleteChecked()
{
    // Only marked rows go; without a mark nothing is deleted.
    const std::vector<std::wstring> names = MarkedNames();
    if (!AskAboutChosen(lang::Messages::Delete(), lang::Messages::DeleteItems(), names))
        return;
    // The row number is kept instead of a name, because the current row's project may be among
    // those deleted.
    const int oldIndex = SecondList()->CurIndex();
    std::vector<std::wstring> deleted;
    for (const std::wstring& name : names) {
        // The first refusal ends the loop. With A, B and C marked and B locked, A is deleted, B is
        // reported and C is not tried; `deleted` then holds only A, so only A's copy is removed
        // from the data volume.
        const int32_t error = k7700::ProjectAnalyser::IsLocked(manager_->root, name)
                                  ? k7700::kProjectLocked
                                  : manager_->DeleteProject(name);
        if (error != 0) {
            MsgDlgOk(lang::Messages::CannotDeleteItems(),
                     CString(name.c_str()) + L": " + ErrorCodeText(error));
            break;
        }
        deleted.push_back(name);
    }
    // Their copies on the data volume go too, or the next start would
    // import them again.
    if (use_flash() && !deleted.empty())
        DeletePathsWithDialog(&manager_->flashFolder, std::wstring(), deleted);
    FillProjectList();
    // The cursor stays near its old place: with 5 rows, index 4 current and 2 deleted, 3 rows
    // remain and the index becomes 2. An empty list must be skipped, since its upper bound would
    // be -1 and std::clamp needs a bound not below 0.
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(oldIndex, 0, list->Count() - 1), true);
}

void ScreenModulProject::ClearChecked()
{
    std::vector<std::wstring> names = MarkedNames();
    if (names.empty())
        return;
    if (!AskAboutChosen(lang::Messages::Clear(), lang::Messages::ClearItems(), names))
        return;
    const int oldIndex = SecondList()->CurIndex();
    {
        BusyNote note(lang::Messages::Clearing());
        for (const std::wstring& name : names) {
            const int32_t error = k7700::ProjectAnalyser::IsLocked(manager_->root, name)
                                      ? k7700::kProjectLocked
                                      : manager_->ClearProject(name);
            // A project that cannot be cleared is said; the next one is
            // cleared all the same.
            if (error != 0) {
                // The busy note comes down first, so that it does not stand beside the message
                // box.
                note.Close();
                MsgDlgOk(lang::Messages::ErrClearingProject(), ErrorCodeText(error));
                continue;
            }
            // Reached only for a project that was cleared; the `continue` above skips it for a
            // refused one.
            if (use_flash())
                manager_->MarkOnFlash(name);
        }
    }
    FillProjectList();
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(oldIndex, 0, list->Count() - 1), true);
}
