/*
 * Runs the analyser page, on which the user picks a project, walks down its tree of items and
 * shows or measures a measuring point as a set. The mode chosen from the module type in Initialize
 * decides which menus, folders and questions apply. Project list and item list take turns in one
 * second-list slot and are told apart by control id; keys, menus and title are derived from
 * whichever list, graph window or subscreen is open, so they are refreshed after a change of view.
 * Edits of the tree go through the analyzer object, are written by SaveTree and end in a newly
 * built list. When a project closes, the engine stops first, then the set's windows go, then the
 * project.
 */
#include "modules/analyzer/gui/screenmodulanalyser.h"
#include "graphs/gui/historytimestate.h"

#include "core/base/undef.h"
#include "core/base/unitconv.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "engine/measengine.h"
#include "files/datadisc.h"
#include "files/gui/processorsdlg.h"
#include "files/runupglobals.h"
#include "files/utilserror.h"
#include "graphs/axis/trendtime.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/historytimestate.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "model/project/scriptconverter.h"
#include "modules/analyzer/analyzerexport.h"
#include "modules/analyzer/analyzerset.h"
#include "modules/analyzer/bumptestsettings.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "modules/analyzer/gui/routegalery.h"
#include "modules/analyzer/gui/routepreview.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"
#include "text/datetexts.h"
#include "text/errortexts.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/textutils.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/listbox.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>
#include <functional>
#include <set>

using k7700::ItemKind;
using k7700::k7700_item;

namespace
{

// The key that opens the newest trend of a shown set ('H').
constexpr UINT kLatestTrendKey = 72;

// The setting is tested first, so UseFlashDisc is not asked at all while the user has the disc
// switched off.
bool use_flash()
{
    return GlobalSettings().useFlash && UseFlashDisc();
}

// Turns the item's kind into the level number that the menus and lists compare. With a current
// item of level 0 the list holds machines, with 1 measuring points, with 2 measurements; no item
// gives -1, which matches none of these tests.
int level_of(const k7700_item* item)
{
    return item == nullptr ? -1 : static_cast<int>(item->data.kind);
}

} // namespace

ScreenModulAnalyser::ScreenModulAnalyser(int32_t modulType) : modulType_(modulType)
{
    // The page's first start shows the sensors it uses again.
    GlobalInstrument().ClearSensorOverrides();
}

ScreenModulAnalyser::~ScreenModulAnalyser()
{
    // The next page shows the sensors it uses again.
    GlobalInstrument().ClearSensorOverrides();
    FinishTest();
    // The engine measures into the set's buffers: it goes first, then the
    // graphs that show them.
    if (engine_) {
        engine_->StopAll();
        EndEngine();
    }
    DeleteSubscreen();
    DeleteGraphWnd();
    routePreview_.reset();
    galery_.reset();
    busy_.reset();
    // Cuts the analyzer's way back to ShowBusy, CloseBusy and Ask before the page is taken apart.
    analyzer_.SetUi(nullptr);
    // The project list saves the order it shows through `sort_` when its
    // window goes: it goes while `sort_` is still here (the page base would
    // destroy it after this page's members).
    if (MySelectDlg* list = SecondList(); list != nullptr && list->m_hWnd)
        list->DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

// ---- opening -------------------------------------------------------------------------

void ScreenModulAnalyser::Initialize()
{
    // The templates of new items, by type.
    CString title, prompt;
    // The mode comes first because the trend axis, the project store and the templates are all
    // made from it.
    mode_ = analyzer_mode(modulType_);
    ApplyTrendAxis();
    dataDir_ = k7700::app_paths().data_dir;
    projects_ = std::make_unique<AnalyzerProjects>(mode_, dataDir_);
    // One template for each of the four item types; the titles and prompts are by-products here
    // and are overwritten on each pass.
    for (int type = 0; type < 4; ++type)
        projects_->PrepareNewItem(type, false, newItem_[static_cast<size_t>(type)], title, prompt);
    // The store keeps the address of the page's own disc object, so it must not use the disc after
    // that member is gone.
    projects_->flashDisc = &disc_;
    SetManager(projects_.get());
    analyzer_.SetUi(this);
    // The base's start comes last, so that mode, store and analyzer are ready for whatever it
    // calls on this page.
    ScreenModulProject::Initialize();
}

void ScreenModulAnalyser::ApplyTrendAxis() const
{
    // The run-up's trends count elapsed time unless "trend axe" asks for
    // real time; the other modes always show date and time.
    TrendTimeState::Instance().elapsedAxis = mode_.isRunup && GlobalRunupSettings().trendAxe == 0;
}

bool ScreenModulAnalyser::IsProjectOpen()
{
    return analyzer_.GetProject() != nullptr;
}

bool ScreenModulAnalyser::OpenProject(const CString& name)
{
    // A damaged script is set aside (as "script.damaged", or the next free
    // "script.damaged1", ... beside copies kept before) while the project
    // loads from its previous version, or, without a whole one, from the
    // items that could be read; the user learns of either, with the name of
    // the copy kept.
    int error = 0;
    std::vector<CString> errors;
    const bool opened = analyzer_.OpenProject(projects_->root.c_str(), name.GetString(), &error, &errors);
    using ScriptLoad = k7700::ProjectAnalyser::ScriptLoad;
    // After a failed opening the project is null, the load counts as Whole and the kept name is
    // empty, so the message branches need no further null tests.
    const k7700::ProjectAnalyser* project = opened ? analyzer_.GetProject() : nullptr;
    const ScriptLoad load = project != nullptr ? project->LastLoad() : ScriptLoad::Whole;
    const CString damaged(project != nullptr ? project->KeptDamaged() : std::wstring());
    // An old format is not reported as an error: the user is offered the conversion instead. The
    // result is false even after a conversion, because the converted project is then only selected
    // in the new list and not opened.
    if (!opened && error == k7700::kProjectOldVersion) {
        ConvertOldProject(name);
        return false;
    }
    // At most one message appears. A failure shows the collected errors, or the text of the error
    // code when none were collected; after a successful opening, errors come before the notice
    // about the previous version, and that before the one about lost items.
    if (!opened) {
        CString title;
        title.Format(L"%s (%s)", lang::Messages::CannotOpen().c_str(), name.GetString());
        MsgDlgOkJoined(title, errors.empty() ? std::vector<CString>{CString(ErrorCodeText(error))} : errors);
    } else if (!errors.empty())
        MsgDlgOkJoined(lang::Messages::Error(), errors);
    else if (load == ScriptLoad::FromBackup)
        MsgDlgOk(lang::Messages::LoadingBackup(), damaged);
    else if (load == ScriptLoad::ItemsLost)
        MsgDlgOk(lang::InterfaceError::CorruptedData(), damaged);
    return opened;
}

void ScreenModulAnalyser::ConvertOldProject(const CString& name)
{
    if (MsgDlgYesNo(lang::Messages::Convert()) != msgbtn::Yes)
        return;
    {
        // The converter reports to the dialog through its address, so the dialog is declared first
        // and destroyed last. The block ends both before the list is built again.
        GuiLongProcessDlg dialog(false);
        k7700::ScriptConverter converter(projects_->root, name.str(), &dialog);
        dialog.SetProcess(lang::Messages::Converting(), &converter);
        dialog.DoModal();
    }
    // The list is rebuilt whatever became of the conversion, so it shows what is on the disc now.
    BuildProjectList();
    SelectProject(name);
}

void ScreenModulAnalyser::ShowProject()
{
    // A single-set project opens its point here.
    sensorsChecked_ = false;
    if (analyzer_.IsTopLevelNotAPoint())
        ShowItemList();
    else
        ShowSet();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAnalyser::ReleaseProject(bool)
{
    if (!IsProjectOpen())
        return;
    // The name is copied out first, since the log line, the question and the mark below still need
    // it after the project is closed.
    const std::wstring name = analyzer_.GetProjectName().str();
    MainLog.LogFormat(0, L"ScreenModulAnalyser::CloseProject begin (%s)", name.c_str());
    analyzer_.CloseProject();
    // The changed flag is kept by the analyzer and not by the project, which no longer exists at
    // this point.
    if (use_flash() && analyzer_.IsProjectChanged()) {
        // exportQuestion_ carries the wish given to CloseProject, which sets it just around the
        // closing. At other times it is false and the changed project is marked without a
        // question.
        if (exportQuestion_)
            AskExportToFlash(name);
        else
            MarkOnFlash(name);
    }
    MainLog.LogFormat(0, L"ScreenModulAnalyser::CloseProject end (%s)", name.c_str());
}

// ---- leaving and closing ---------------------------------------------------------------

bool ScreenModulAnalyser::CanLeave()
{
    // This does more than ask: on true the project is already closed, which BuildProjectList
    // relies on. On false the project stays open, but a running measurement has been ended all the
    // same.
    return CloseProject(GlobalSettings().exportQuestion, true, false);
}

int ScreenModulAnalyser::MeasEndMessageTop() const
{
    return subscreen_ ? subscreen_->MessageTop() : 0;
}

void ScreenModulAnalyser::Cleanup(int code)
{
    // Leaving while measuring: the measurement ends here; what it measured
    // stays in the set for the save question.
    if (engine_) {
        engine_->StopAll(true);
        EndEngine();
    }
    // The export question is left out and the save question offers no cancel. A code other than 0
    // skips the save question too.
    CloseProject(false, false, code != 0);
}

// Ends the view of the open set, after the save question where one is due. A run-up is not asked,
// nor is a page without an open set. False means the user did not agree, and graphs and subscreen
// are then untouched; callers must stop what they were doing.
bool ScreenModulAnalyser::CloseSetView(bool withCancel, bool ask)
{
    if (ask && !mode_.isRunup && analyzer_.GetActualSet() != nullptr && !QuerySaveSet(withCancel))
        return false;
    DeleteGraphWnd();
    DeleteSubscreen();
    return true;
}

// Closes in a fixed order: engine, set view with its question, dialogs, project. `withCancel`
// reaches the save question, `skipSaveQuestion` drops it. The engine is stopped before the
// question, so that the measured data no longer changes while the user decides. False is returned
// only when the question is not agreed to, and then the project is still open.
bool ScreenModulAnalyser::CloseProject(bool exportQuestion, bool withCancel, bool skipSaveQuestion)
{
    if (engine_) {
        engine_->StopAll(true);
        EndEngine();
    }
    if (!CloseSetView(withCancel, !skipSaveQuestion))
        return false;
    CloseDialogs();
    // The wish is parked in a member because the closing reaches ReleaseProject through the base,
    // whose signature has no place for it. It is reset afterwards so that another closing does not
    // inherit it.
    exportQuestion_ = exportQuestion;
    CloseCurrentProject(false);
    exportQuestion_ = false;
    return true;
}

void ScreenModulAnalyser::CloseProjectToList()
{
    if (!IsProjectOpen())
        return;
    // The name must be taken before the closing; afterwards it serves to put the list's cursor
    // back on the project just left.
    const CString name = analyzer_.GetProjectName();
    if (!CloseProject(GlobalSettings().exportQuestion, true, false))
        return;
    BuildProjectList();
    SelectProject(name);
}

CString ScreenModulAnalyser::GetName()
{
    return IsProjectOpen() ? analyzer_.GetProjectName() : CString();
}

bool ScreenModulAnalyser::HasCurrentData()
{
    const k7700_item* current = analyzer_.GetCurrentItem();
    const k7700_item* point = analyzer_.GetSetPoint();
    // A set's measurements are the children of its point, so one child is enough; a point without
    // any counts as having no data.
    return current != nullptr && point != nullptr && analyzer_.GetNextChild(point->id) != nullptr;
}

// ---- the project list --------------------------------------------------------------

bool ScreenModulAnalyser::IsProjectListOpen() const
{
    // Both lists live in the same slot, so the control id given to OpenSecondList is what tells
    // them apart. A true result also guarantees that SecondList is not null, which many callers
    // build on.
    return SecondList() != nullptr && SecondList()->GetDlgCtrlID() == kProjectList;
}

std::wstring ScreenModulAnalyser::GetOrderFilePath() const
{
    // A mode whose order file name is empty keeps no order file, and the empty path says so to
    // Merge.
    if (*mode_.orderFile == 0)
        return std::wstring();
    return k7700::join_path3(dataDir_, L"Sort", mode_.orderFile);
}

void ScreenModulAnalyser::BuildProjectList()
{
    // An open project has to be closed before the list can take its place. If the user cancels,
    // the page stays as it is, and callers that go on to select a row must cope with the old view.
    if (IsProjectOpen() && !CanLeave())
        return;
    BusyNote note(lang::Messages::Loading());
    OpenSecondList(kProjectList);
    MySelectDlg* list = SecondList();
    if (list == nullptr)
        return;
    listTitle_ = mode_.listTitle;
    okText_ = lang::Buttons::Ok();
    escapeText_ = lang::Menu::MainScreen();
    menuText_ = lang::Menu::Set();
    list->SetMultiSelect(true);
    // The list receives the addresses of these texts and not copies. They are therefore members of
    // the page, and since the item list uses the same ones, each builder has to set them all anew.
    list->hint = &listTitle_;
    list->okText = &okText_;
    list->escapeText = &escapeText_;
    list->menuText = &menuText_;
    list->menuKey = 1;
    list->paging = 1;
    list->find = 1;
    list->enterEnabled = 1;
    list->escapeEnabled = 1;
    noticesText_ = lang::MenuProject::Notices();
    list->extraKey = 1;
    list->extraText = &noticesText_;
    list->extraHandler = &projectNoticesKey_;
    list->SetOrderSink(&sort_);

    std::vector<CString> present;
    for (const std::wstring& name : projects_->ListNames())
        present.emplace_back(name);
    // The folder is read afresh and the names found are merged with the order kept for this
    // module, so projects that came or went since then are taken into account.
    const std::vector<CString> ordered = sort_.Merge(present, GetOrderFilePath());
    int index = 0;
    for (const CString& name : ordered) {
        const AnalyzerProjectRow row = projects_->ReadRow(name.str());
        list->AddRowFromFlagged(name, &row.time, index);
        // `index` rises in step with the rows added, so the mark and the info go to the row just
        // appended.
        list->SetRowMarkAndValue(index, CString(row.mark), CString(row.info));
        ++index;
    }
    ShowOpenList();
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulAnalyser::SelectProject(const CString& name)
{
    SelectRow(name);
}

void ScreenModulAnalyser::RebuildProjectListAt(int index)
{
    BuildProjectList();
    // After a deletion the old index may lie past the end: with 5 rows, deleting the one at index
    // 4 leaves 4 rows and selects index 3. An empty list is left out, because clamp needs an upper
    // bound that is not below the lower one.
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(index, 0, list->Count() - 1), true);
}

// Ticked rows win over the cursor: with A and C ticked and the cursor on B the result is A and C.
// Without ticks it is the current row, and an empty list gives no names, which callers treat as
// nothing to do.
std::vector<std::wstring> ScreenModulAnalyser::ChosenProjects() const
{
    std::vector<std::wstring> names = MarkedNames();
    if (names.empty() && IsProjectListOpen() && !SecondList()->GetCurText().IsEmpty())
        names.push_back(SecondList()->GetCurText().str());
    return names;
}

// One locked project among the chosen ones blocks the whole action. With nothing chosen the answer
// is false, so callers still have to test for an empty choice themselves.
bool ScreenModulAnalyser::IsChosenProjectLocked() const
{
    const std::vector<std::wstring> names = ChosenProjects();
    return std::any_of(names.begin(), names.end(),
                       [this](const std::wstring& n) { return projects_->IsLocked(n); });
}

// `level` is the kind of the new project's root: the menu passes 2 for a single set, 1 for one
// level above it and 0 for two. The project is created inside the name dialog's callback, so a
// name that cannot be used can be asked again.
void ScreenModulAnalyser::NewProject(int level, bool bump)
{
    k7700_item templ;
    CString title, prompt;
    if (!projects_->PrepareNewItem(level, bump, templ, title, prompt))
        return;
    const CString proposal = FormatIndexedName(projects_->root, bump ? title : mode_.moduleTitle);
    // A bump test's point asks its settings once its name has passed, and
    // gets its measurements before the project is first saved.
    k7700::BumpTestSettings settings(GlobalSettings().unitsType);
    int32_t fillError = k7700::kProjectOk;
    AnalyzerProjects::EditRoot edit;
    AnalyzerProjects::FillProject fill;
    // For an ordinary project both functions stay empty. For a bump test they capture `settings`
    // and `fillError` by reference, so these must be declared before AskName runs and outlive it;
    // `edit` fills the settings that `fill` later turns into measurements.
    if (bump) {
        edit = [&](k7700_item& root) { return EditNewBumpTestSettings(root, settings); };
        fill = [&](k7700::ProjectAnalyser& project, const k7700_item& root) {
            fillError = k7700::AddBumpTestItems(project, root.id, settings, GlobalSettings().unitsType);
        };
    }
    // The same flag goes to CreateLevel and to AskName, which allows a stop during creation to be
    // told from a refused name.
    bool stopped = false;
    CString created;
    if (!AskName(
            prompt, proposal, 100,
            [&](const std::wstring& n) {
                return projects_->CreateLevel(n, level, bump, edit, fill, &stopped);
            },
            created, &stopped))
        return;
    MarkOnFlash(created.str());
    BuildProjectList();
    SelectProject(created);
    // Reported last, when the project is already in the list: the project exists even though its
    // measurements could not be added.
    if (fillError != k7700::kProjectOk)
        MsgDlgOkJoined(lang::Messages::CannotAddItem(), {CString(utils::InterfaceErrorText(fillError))});
}

void ScreenModulAnalyser::DeleteProjects()
{
    if (!IsProjectListOpen() || IsChosenProjectLocked())
        return;
    // Position and names are read before anything is deleted, since the list is replaced
    // afterwards.
    const int oldIndex = SecondList()->CurIndex();
    const std::vector<std::wstring> names = ChosenProjects();
    if (!AskAboutChosen(lang::Messages::Delete(), lang::Messages::DeleteItems(), names))
        return;
    // A null pointer stands for no disc, so only the local folders are handed over for deletion
    // then.
    const std::wstring* discFolder = use_flash() ? &projects_->flashFolder : nullptr;
    DeletePathsWithDialog(discFolder, projects_->root, names);
    RebuildProjectListAt(oldIndex);
}

void ScreenModulAnalyser::ClearProjects()
{
    const std::vector<std::wstring> names = ChosenProjects();
    if (names.empty() || IsChosenProjectLocked())
        return;
    if (!AskAboutChosen(lang::Messages::Clear(), lang::Messages::ClearItems(), names))
        return;
    const CString first(names.front());
    {
        // The inner block ends the note before BuildProjectList puts up its own.
        BusyNote note(lang::Messages::Clearing());
        for (const std::wstring& name : names) {
            // Stops at the first failure: the projects cleared before it stay cleared and marked,
            // the later ones are untouched. The note is closed first so that it does not stand
            // beside the message.
            const int32_t error = projects_->ClearProject(name);
            if (error != 0) {
                note.Close();
                MsgDlgOk(lang::Messages::CannotClearItem(), ErrorCodeText(error));
                break;
            }
            MarkOnFlash(name);
        }
    }
    BuildProjectList();
    SelectProject(first);
}

void ScreenModulAnalyser::ClearProjectChecks()
{
    const std::vector<std::wstring> names = ChosenProjects();
    if (names.empty() || IsChosenProjectLocked())
        return;
    for (const std::wstring& name : names) {
        // Works like ClearProjects but without a question beforehand; here too the first failure
        // ends the loop, and what was done before it remains.
        const int32_t error = k7700::ProjectAnalyser::ClearProjectChecks(projects_->root, name);
        if (error != 0) {
            MsgDlgOk(lang::Messages::CannotClearItem(), ErrorCodeText(error));
            break;
        }
        MarkOnFlash(name);
    }
    BuildProjectList();
    SelectProject(CString(names.front()));
}

void ScreenModulAnalyser::CopyProject()
{
    MySelectDlg* list = SecondList();
    // IsProjectListOpen comes first because `list` may be null; the tests after it use the
    // pointer. Ticks rule the action out, as a copy is made of one project.
    if (!IsProjectListOpen() || list->Count() == 0 || list->HasChecked())
        return;
    bool bump = false;
    const int level = projects_->RootLevel(list->GetCurText().str(), &bump);
    k7700_item templ;
    CString title, prompt;
    // Only the prompt is wanted from the template. If the root's type has none, the general prompt
    // takes its place.
    if (!projects_->PrepareNewItem(level, bump, templ, title, prompt))
        prompt = lang::Messages::EnterNewName();
    CopySelected(prompt);
}

void ScreenModulAnalyser::RenameProject()
{
    MySelectDlg* list = SecondList();
    if (!IsProjectListOpen() || list->Count() == 0 || list->HasChecked() || IsChosenProjectLocked())
        return;
    const CString current = list->GetCurText();
    // The prompt of the root's type; a bump-test set keeps its own words.
    bool bump = false;
    const int level = projects_->RootLevel(current.str(), &bump);
    k7700_item templ;
    CString title, prompt;
    if (!projects_->PrepareNewItem(level, bump, templ, title, prompt))
        prompt = lang::Messages::EnterNewName();
    CString name = current;
    // Asks until the renaming works, offering the text typed last. Cancel or an unchanged name
    // ends it without touching anything, the list included.
    for (;;) {
        CTextEditDlg dialog(prompt, name, 49, &ExcludedNameCharacters(), false);
        if (dialog.DoModal() != 1)
            return;
        name = dialog.GetText();
        if (name == current)
            return;
        const int32_t error = projects_->RenameProject(current.str(), name.str());
        if (error == 0)
            break;
        MsgDlgOk(ErrorCodeText(error));
    }
    // The disc's copy follows, so that the exchange finds it under the new
    // name.
    if (const std::wstring disc = use_flash() ? GetFlashDiscPath() : std::wstring(); !disc.empty()) {
        const std::wstring folder = k7700::join_path(disc, projects_->flashFolder);
        // A project that was not copied to the disc has no folder there, and nothing is moved.
        const std::wstring old = k7700::join_path(folder, current.str());
        if (k7700::exists(old))
            k7700::move_file(nullptr, old, k7700::join_path(folder, name.str()));
    }
    BuildProjectList();
    SelectProject(name);
}

void ScreenModulAnalyser::LockProjects(bool lock)
{
    const std::vector<std::wstring> names = ChosenProjects();
    if (names.empty())
        return;
    // The user confirms by typing the number the prompt shows.
    CString prompt;
    prompt.Format(lang::Common::Enter().c_str(), kLockConfirmation);
    CString typed;
    CTextEditDlg dialog(prompt, typed, 3, nullptr, CTextEditDlg::kNumber);
    // Cancel and a wrong number are treated alike: nothing changes and no message appears.
    if (dialog.DoModal() != 1 || dialog.GetText() != CString(kLockConfirmation))
        return;
    for (const std::wstring& name : names) {
        // The first failure ends the loop and is shown with the project's name; projects handled
        // before it keep their new state.
        const int32_t error = projects_->SetLocked(name, lock);
        if (error != 0) {
            MsgDlgOk(CString(name) + L": " + ErrorCodeText(error));
            break;
        }
    }
    BuildProjectList();
    SelectProject(CString(names.front()));
}

void ScreenModulAnalyser::CopyToModule(int32_t targetModul)
{
    const std::vector<std::wstring> names = ChosenProjects();
    if (names.empty() || IsChosenProjectLocked())
        return;
    // The target module's folder lies beside this module's in the same data folder and is created
    // on first use, so copying works even if that module has not stored anything yet.
    const AnalyzerMode target = analyzer_mode(targetModul);
    const std::wstring source = projects_->root;
    const std::wstring targetDir = k7700::join_path(dataDir_, target.folder);
    if (!k7700::is_dir(targetDir))
        k7700::create_dirs(targetDir);
    AnalyzerCopier copier;
    // The copier holds the addresses of these locals. That works because DoModal returns only when
    // the dialog is over, while they are still in scope.
    copier.Init(&names, &source, &targetDir);
    ProcessorsDlg dialog(target.isRunup ? CString(lang::MenuAnalyzer::ExportToRunup())
                                        : CString(lang::MenuAnalyzer::ExportToAnalyzer()),
                         &copier);
    dialog.DoModal();
}

void ScreenModulAnalyser::ExportSetsToRunup()
{
    // The rows are sets only when the current item is of level 1; in other lists, and outside the
    // analyser mode, the entry does nothing.
    if (!mode_.isAnalyzer || !IsItemListOpen() || level_of(analyzer_.GetCurrentItem()) != 1 ||
        analyzer_.GetProject() == nullptr)
        return;
    const std::vector<int32_t> ids = ChosenItems();
    if (ids.empty())
        return;
    const std::wstring targetDir = k7700::join_path(dataDir_, analyzer_mode(3).folder);
    if (!k7700::is_dir(targetDir))
        k7700::create_dirs(targetDir);
    SetCopier copier;
    // As in CopyToModule, the ids and the target folder are passed by address, and the open
    // project as a pointer, so the project must stay open while the dialog runs.
    copier.Init(&ids, analyzer_.GetProject(), &targetDir);
    ProcessorsDlg dialog(CString(lang::MenuAnalyzer::ExportToRunup()), &copier);
    dialog.DoModal();
}

void ScreenModulAnalyser::SortAlphabetically()
{
    // The cursor's project is noted before the list goes, because its row will be at another place
    // afterwards.
    const CString current = IsProjectListOpen() ? SecondList()->GetCurText() : CString();
    sort_.Clear();
    // The list's sink stores the order it shows when it goes: without it
    // the list about to be replaced would write the old order back.
    if (MySelectDlg* list = SecondList())
        list->SetOrderSink(nullptr);
    BuildProjectList();
    SelectProject(current);
}

// ---- the data disc ---------------------------------------------------------------------

void ScreenModulAnalyser::MarkOnFlash(const std::wstring& name)
{
    if (use_flash())
        projects_->MarkOnFlash(name);
    // The row is refreshed whether or not the disc is in use.
    UpdateDiscMark(name);
}

void ScreenModulAnalyser::UpdateDiscMark(const std::wstring& name)
{
    // Only the route's project list shows these marks, so callers may call this in other modes and
    // views, where it returns at once.
    if (!mode_.isRoute || !IsProjectListOpen())
        return;
    MySelectDlg* list = SecondList();
    const int row = list->FindByText(CString(name));
    // A name can be absent from the list, for instance that of a new project, which NewProject
    // marks before it rebuilds the list.
    if (row < 0)
        return;
    AnalyzerProjectRow read = projects_->ReadRow(name);
    list->SetRowMarkAndValue(row, CString(read.mark), CString(read.info));
    list->FitToContent(true);
}

void ScreenModulAnalyser::AskExportToFlash(const std::wstring& name)
{
    if (!use_flash())
        return;
    CString question;
    question.Format(lang::Messages::LoadToQlxQuestion().c_str(), name.c_str());
    // A project that is not exported is marked instead, so the difference between the two copies
    // stays visible.
    if (MsgDlgYesNo(question) != msgbtn::Yes) {
        MarkOnFlash(name);
        return;
    }
    projects_->Export({name});
    UpdateDiscMark(name);
}

void ScreenModulAnalyser::ExportProjectsToFlash()
{
    if (!use_flash() || IsChosenProjectLocked())
        return;
    const std::vector<std::wstring> names = ChosenProjects();
    if (names.empty())
        return;
    const std::wstring folder = projects_->root;
    // A failed or cancelled copy leaves the disc as it was: no mark changes.
    if (!CopyDirToFlashDisc(mode_.folder, folder, names))
        return;
    for (const std::wstring& name : names)
        UpdateDiscMark(name);
}

// ---- menu 1 ----------------------------------------------------------------------------

void ScreenModulAnalyser::FillMenu1(MyListBox* menu)
{
    // The tests run from the trend list over the project list and the set view to the item list,
    // and the first that applies decides the menu. OnMenu1Item repeats the same order, so an entry
    // is carried out in the view that offered it; a new view needs its place in both.
    if (IsTrendListOpen()) {
        AddTrendListEntries(menu);
        return;
    }
    if (IsProjectListOpen()) {
        const MySelectDlg& list = *SecondList();
        const bool rows = list.Count() > 0;
        // Entries that work on a single project need noTicks; those that take several are given
        // the ticked ones through ChosenProjects.
        const bool noTicks = !list.HasChecked();
        const bool locked = rows && IsChosenProjectLocked();
        const std::vector<std::wstring> chosen = ChosenProjects();
        // The entries that clear data are enabled if at least one of the chosen projects has
        // content.
        const bool hasData = std::any_of(chosen.begin(), chosen.end(),
                                         [this](const std::wstring& n) { return projects_->HasContent(n); });
        if (mode_.isAnalyzer) {
            menu->AddTextRow(lang::MenuAnalyzer::NewSet(), kNewSet, true);
            menu->AddTextRow(lang::MenuAnalyzer::NewLevel1(), kNewLevel1, true);
            menu->AddTextRow(lang::MenuAnalyzer::NewLevel2(), kNewLevel2, true);
            menu->AddTextRow(lang::MenuProject::NewBumpTest(), kNewBumpTestProject, true);
        } else {
            menu->AddTextRow(lang::MenuProject::New(), kNew, true);
        }
        menu->AddTextRow(lang::MenuProject::Copy(), kProjectCopy, rows && noTicks);
        menu->AddTextRow(lang::MenuProject::Rename(), kProjectRename, rows && noTicks && !locked);
        menu->AddTextRow(lang::MenuProject::Delete(), kProjectDelete, rows && !locked);
        menu->AddTextRow(lang::MenuProject::ClearData(), kProjectClearData, hasData && !locked);
        if (mode_.isRoute)
            menu->AddTextRow(lang::MenuAnalyzer::ClearChecks(), kClearChecks, hasData && !locked);
        menu->AddTextRow(lang::MenuProject::Notices(), kProjectNotices, rows && noTicks && !locked);
        if (use_flash())
            menu->AddTextRow(lang::MenuProject::Export(), kProjectExport, rows && !locked);
        if (mode_.isAnalyzer)
            menu->AddTextRow(lang::MenuAnalyzer::ExportToRunup(), kExportToRunup, rows && !locked);
        else if (mode_.isRunup)
            menu->AddTextRow(lang::MenuAnalyzer::ExportToAnalyzer(), kExportToAnalyzer, rows && !locked);
        // A locked choice can be unlocked on any instrument, while Lock is offered only where
        // IsOemBrand holds.
        if (locked)
            menu->AddTextRow(lang::MenuAnalyzer::Unlock(), kUnlock, noTicks);
        else if (GlobalInstrument().IsOemBrand())
            menu->AddTextRow(lang::MenuAnalyzer::Lock(), kLock, noTicks);
        // Compares neighbouring rows without regard to case: alpha, Beta, gamma counts as sorted,
        // Beta, alpha does not. Lists of no or one row count as sorted, and the entry is then left
        // out.
        bool sorted = true;
        for (int i = 1; i < list.Count(); ++i)
            sorted = sorted && list.Cell(i - 1)->GetText().CompareNoCase(list.Cell(i)->GetText()) <= 0;
        if (!sorted)
            menu->AddTextRow(lang::MenuProject::SortAlphabetically(), kSortAlphabetically, true);
        return;
    }
    if (IsSetView() && OpenList() == nullptr) {
        // The menu stays empty during a measurement, so nothing can change the set that is being
        // filled.
        if (IsMeasuring())
            return;
        // The two flags differ in the argument given to SetHasStoredData: the first enables the
        // way to the trend, the second the entries that clear. Trend parts of the project are
        // enough for both.
        const bool trendData = analyzer_.HasTrendSubprojects() || analyzer_.SetHasStoredData(false);
        const bool storedData = analyzer_.HasTrendSubprojects() || analyzer_.SetHasStoredData(true);
        const AnalyzerSet* set = analyzer_.GetActualSet();
        // A set opened on a single measurement does not offer to clear the whole set.
        const bool wholeSet = set != nullptr && !set->IsSingleCell();
        if (IsTrendView()) {
            menu->AddTextRow(lang::MenuProject::Notices(), kSetNotices, true);
            if (wholeSet)
                menu->AddTextRow(lang::MenuProject::ClearData(), kClearSetData, storedData);
            menu->AddTextRow(lang::MenuProject::ClearLastData(), kClearLastData, storedData);
            menu->AddTextRow(CString(ReplaceNewlinesCopy(lang::Buttons::ViewActual())), kViewActual, true);
            if (mode_.isRunup)
                menu->AddTextRow(CString(ReplaceNewlinesCopy(lang::Buttons::ViewTrend())), kViewTrend, true);
            return;
        }
        if (!mode_.isRunup)
            menu->AddTextRow(lang::MenuAnalyzer::SaveData(), kSaveData, analyzer_.IsModified());
        menu->AddTextRow(lang::MenuProject::Notices(), kSetNotices, true);
        if (wholeSet)
            menu->AddTextRow(lang::MenuProject::ClearData(), kClearSetData, storedData);
        AddSpeedEntries(menu);
        menu->AddTextRow(CString(ReplaceNewlinesCopy(lang::Buttons::ViewTrend())), kViewTrend, trendData);
        const k7700_item* point = analyzer_.GetSetPoint();
        // The kind is tested before data.point is read, as that part belongs to measuring points.
        // Only a point that carries bump test settings gets these two entries.
        if (point != nullptr && point->data.kind == ItemKind::MeasPlace && point->data.point.bump_test) {
            menu->AddTextRow(lang::BumpTest::BumpTestSettings(), kBumpTestSettings, true);
            menu->AddTextRow(lang::BumpTest::NewTest(), kNewBumpTestRun, true);
        }
        return;
    }
    if (IsItemListOpen()) {
        const MySelectDlg& list = *SecondList();
        const bool rows = list.Count() > 0;
        const bool noTicks = !list.HasChecked();
        const int level = level_of(analyzer_.GetCurrentItem());
        const std::vector<int32_t> chosen = ChosenItems();
        const bool hasData = std::any_of(chosen.begin(), chosen.end(), [this](int32_t id) {
            return analyzer_.ItemHasStoredData(id, true);
        });
        // What can be created follows from the level: measurements below a point, a point or a
        // bump test below level 1, a level 1 item below the root.
        if (level == 2) {
            menu->AddTextRow(lang::MenuMeas::NewBasic(), kNewBasic, true);
            menu->AddTextRow(lang::MenuMeas::NewAdvanced(), kNewAdvanced, true);
        }
        if (level == 0 || level == 1)
            menu->AddTextRow(lang::MenuProject::New(), kNewItem, true);
        if (level == 1)
            menu->AddTextRow(lang::MenuProject::NewBumpTest(), kNewBumpTest, true);
        menu->AddTextRow(lang::MenuProject::Copy(), kItemCopy, rows && noTicks);
        if (level == 2) {
            menu->AddTextRow(lang::MenuMeas::Info(), kItemInfo, rows);
            menu->AddTextRow(lang::MenuMeas::Edit(), kItemEdit, rows);
        }
        menu->AddTextRow(lang::MenuProject::Rename(), kItemRename, rows && noTicks);
        menu->AddTextRow(lang::MenuProject::Delete(), kItemDelete, rows);
        menu->AddTextRow(lang::MenuProject::ClearData(), kItemClearData, hasData);
        if (level == 0 || level == 1)
            menu->AddTextRow(lang::MenuProject::Notices(), kItemNotices, rows && noTicks);
        if (level == 1 || level == 2) {
            AddSpeedEntries(menu);
            // A run-up keeps its records in the project's trend parts.
            const bool stored = rows && noTicks &&
                                (mode_.isRunup ? analyzer_.HasTrendSubprojects()
                                               : analyzer_.ItemHasStoredData(list.GetCurId(), false));
            menu->AddTextRow(CString(ReplaceNewlinesCopy(lang::Buttons::ViewTrend())), kViewTrend, stored);
            menu->AddTextRow(CString(ReplaceNewlinesCopy(lang::Buttons::ViewActual())), kViewActual,
                             rows && noTicks);
        }
        if (mode_.isAnalyzer && level == 1)
            menu->AddTextRow(lang::MenuAnalyzer::ExportToRunup(), kExportSetsToRunup, rows);
    }
}

void ScreenModulAnalyser::OnMenu1Item(int, int value, CString&)
{
    // Keep the order of these view tests equal to FillMenu1's: some values, such as kViewActual,
    // appear in two menus and do different things there.
    if (IsTrendListOpen()) {
        OnTrendListEntry(value);
        return;
    }
    if (IsProjectListOpen()) {
        switch (value) {
        case kNew:
            // The plain New entry is offered outside the analyser mode: a route starts with a root
            // for machines, a run-up with a single set.
            NewProject(mode_.isRoute ? 0 : 2, false);
            break;
        case kNewSet:
            NewProject(2, false);
            break;
        case kNewLevel1:
            NewProject(1, false);
            break;
        case kNewLevel2:
            NewProject(0, false);
            break;
        case kNewBumpTestProject:
            // The mode is tested again here, so the value has no effect in a mode whose menu does
            // not offer it.
            if (mode_.isAnalyzer)
                NewProject(2, true);
            break;
        case kProjectCopy:
            CopyProject();
            break;
        case kProjectRename:
            RenameProject();
            break;
        case kProjectDelete:
            DeleteProjects();
            break;
        case kProjectClearData:
            ClearProjects();
            break;
        case kClearChecks:
            if (mode_.isRoute)
                ClearProjectChecks();
            break;
        case kProjectExport:
            ExportProjectsToFlash();
            break;
        case kExportToRunup:
            // Module 3 is the run-up and module 1, used below, the analyser.
            if (mode_.isAnalyzer)
                CopyToModule(3);
            break;
        case kExportToAnalyzer:
            if (mode_.isRunup)
                CopyToModule(1);
            break;
        case kLock:
            LockProjects(true);
            break;
        case kUnlock:
            LockProjects(false);
            break;
        case kSortAlphabetically:
            SortAlphabetically();
            break;
        case kProjectNotices:
            ProjectNotices();
            break;
        default:
            break;
        }
        return;
    }
    // A measurement may have begun since the menu was filled, so the state is tested again before
    // anything touches the set.
    if (IsSetView() && OpenList() == nullptr && !IsMeasuring()) {
        switch (value) {
        case kSaveData:
            SaveData();
            break;
        case kViewTrend:
            ViewTrend();
            break;
        case kViewActual:
            ShowSet();
            break;
        case kSetNotices:
            SetNotices();
            break;
        case kClearSetData:
            ClearOpenSetData();
            break;
        case kClearLastData:
            if (IsTrendView())
                ClearLastData();
            break;
        case kEnterSpeed:
            EnterRunningSpeed();
            break;
        case kCancelSpeed:
            CancelRunningSpeed();
            break;
        case kBumpTestSettings:
            EditBumpTestInRouteSettings();
            break;
        case kNewBumpTestRun:
            // Trigger setting again, the peak of the last one forgotten.
            if (auto* bump = dynamic_cast<BumpTestSubscreen*>(subscreen_.get())) {
                // Going back to trigger setting changes who owns the keys and what the title says,
                // so both are refreshed. With another subscreen or none the cast gives null and
                // the entry does nothing.
                bump->Restart();
                RefreshKeys();
                UpdateTitle();
            }
            break;
        default:
            break;
        }
        return;
    }
    if (IsItemListOpen()) {
        switch (value) {
        case kNewItem:
            NewItem(false);
            break;
        case kNewBumpTest:
            if (level_of(analyzer_.GetCurrentItem()) == 1)
                NewItem(true);
            break;
        case kNewBasic:
            NewBasicMeasurement(0);
            break;
        case kNewAdvanced:
            NewAdvancedMeasurement();
            break;
        case kItemCopy:
            CopyItem();
            break;
        case kItemRename:
            RenameItem();
            break;
        case kItemDelete:
            DeleteItems();
            break;
        case kItemClearData:
            ClearItemData();
            break;
        case kItemNotices:
            ItemNotices();
            break;
        case kViewTrend:
            ViewTrend();
            break;
        case kItemInfo:
            ShowMeasurementInfo();
            break;
        case kItemEdit:
            EditMeasurement();
            break;
        case kViewActual:
            // In the list there is no open set to show yet, so the chosen row is opened first,
            // unlike the same entry in the set view.
            OpenCurrentRow();
            break;
        case kExportSetsToRunup:
            ExportSetsToRunup();
            break;
        case kEnterSpeed:
            EnterRunningSpeed();
            break;
        case kCancelSpeed:
            CancelRunningSpeed();
            break;
        default:
            break;
        }
    }
}

void ScreenModulAnalyser::OpenCurrentRow()
{
    const MySelectDlg* list = SecondList();
    if (list == nullptr || list->Count() == 0 || list->HasChecked())
        return;
    // On level 0 the row is a machine, which cannot be shown as a set, so nothing happens there.
    const int32_t id = list->GetCurId();
    const int level = level_of(analyzer_.GetCurrentItem());
    // The point, or the measurement of the point, opens as its set.
    if (level == 1)
        OpenPoint(id);
    else if (level == 2)
        OpenPointCell(id);
}

// ---- the item list -------------------------------------------------------------------

bool ScreenModulAnalyser::IsItemListOpen() const
{
    return SecondList() != nullptr && SecondList()->GetDlgCtrlID() == kItemList;
}

void ScreenModulAnalyser::AddItemRow(MySelectDlg& list, const k7700_item& child, int level)
{
    CString info;
    if (level == 1) {
        // The point's channels: each input of its measurements once.
        std::vector<k7700_item*> measurements;
        // The set drops repeated inputs: measurements on input 1, on input 1 and on inputs 1 and 2
        // give two channels and the text 2ch. A bump test's name goes before it, separated by a
        // comma.
        analyzer_.GetChildren(measurements, child.id);
        std::set<uint8_t> channels;
        for (const k7700_item* m : measurements)
            m->data.definition.cell_type.AddAcChannelsTo(channels);
        if (child.data.point.bump_test)
            info = lang::Moduls::BumpTest().c_str();
        CString count;
        count.Format(L"%dch", static_cast<int>(channels.size()));
        info += info.IsEmpty() ? count : CString(L", ") + count;
    }
    // The measured state is a matter of the route; elsewhere the mark stays empty.
    const CString mark =
        mode_.isRoute ? CString(measured_state_mark(analyzer_.GetMeasuredState(child.id))) : CString();
    // A child with notes shows the notes mark after its name.
    const bool notes = k7700::exists(k7700::project_notices_file(analyzer_.GetProjectPath().str(), child.id));
    list.AddRow(CString(child.GetName()), info, child.id, nullptr, nullptr, 0, mark, CString(), 0, 1,
                CString(), notes ? CString(L" ") + kNotesMark : CString());
}

// Replaces the set view by the list of the current item's children. False means that the user
// refused to leave the set. True does not promise a list: it is also returned when there is no
// current item, when the current one is a measurement, which has no list of its own, or when no
// list could be opened.
bool ScreenModulAnalyser::ShowItemList()
{
    if (!CloseSetView(true, true))
        return false;
    CloseDialogs();
    const k7700_item* current = analyzer_.GetCurrentItem();
    if (current == nullptr || current->data.kind == ItemKind::Meas)
        return true;
    const int level = level_of(current);
    OpenSecondList(kItemList);
    MySelectDlg* list = SecondList();
    if (list == nullptr)
        return true;
    const bool route = mode_.isRoute;
    switch (level) {
    case 0:
        listTitle_ = route ? lang::Analyzer::MachineList() : lang::Analyzer::Level1List();
        break;
    case 1:
        listTitle_ = route ? lang::Analyzer::PointList() : lang::Analyzer::SetList();
        break;
    default:
        listTitle_ = lang::Analyzer::MeasList();
        break;
    }
    // Below its root a route measures a point as it is opened, hence the other label on the same
    // key.
    okText_ = route && level > 0 ? lang::Buttons::Start() : lang::Buttons::Ok();
    // The label matches GoUp: at the root level there is no parent to return to, and the key
    // closes the project.
    escapeText_ = analyzer_.IsAtRootLevel() ? lang::Menu::CloseProject() : lang::Buttons::Back();
    menuText_ = lang::Menu::Set();
    list->SetMultiSelect(true);
    list->hint = &listTitle_;
    // The title line keeps the path of the open item beside the list title.
    list->hintInWindow = 0;
    list->okText = &okText_;
    list->escapeText = &escapeText_;
    list->menuText = &menuText_;
    list->menuKey = 1;
    list->paging = 1;
    list->find = 1;
    list->enterEnabled = 1;
    list->escapeEnabled = 1;
    noticesText_ = lang::MenuProject::Notices();
    list->extraKey = 1;
    list->extraText = &noticesText_;
    list->extraHandler = &itemNoticesKey_;
    // Below the root the third key shows the chosen row's trend.
    if (level > 0) {
        viewTrendText_ = lang::Buttons::ViewTrend();
        // This flag hands the third key to the page; OnSoftKey3 tests it, so the key has no effect
        // in the list of the root.
        list->softKey3ToPage = 1;
        list->softKey3Text = &viewTrendText_;
    }
    // The pointers belong to the tree and are used only while the rows are made; the rows keep the
    // ids.
    std::vector<k7700_item*> children;
    analyzer_.GetCurrentChildren(children);
    for (const k7700_item* child : children)
        AddItemRow(*list, *child, level);
    ShowOpenList();
    RefreshKeys();
    UpdateTitle();
    return true;
}

void ScreenModulAnalyser::SelectItemRow(int32_t id)
{
    if (IsItemListOpen())
        SecondList()->SelectById(id);
}

std::vector<std::wstring> ScreenModulAnalyser::ChosenItemNames() const
{
    std::vector<std::wstring> names;
    // Ids that no longer lead to an item are skipped, so the result can be shorter than
    // ChosenItems and must not be paired with it by index.
    for (int32_t id : ChosenItems())
        if (const k7700_item* item = analyzer_.GetChild(id))
            names.push_back(item->GetName());
    return names;
}

std::vector<int32_t> ScreenModulAnalyser::ChosenItems() const
{
    std::vector<int32_t> ids;
    if (!IsItemListOpen())
        return ids;
    int first = -1;
    SecondList()->GetCheckedIds(ids, first);
    return ids;
}

void ScreenModulAnalyser::GoUp()
{
    if (!IsProjectOpen())
        return;
    // A project whose top is itself a point has no list above it, so going up closes it just as it
    // does at the root level.
    if (analyzer_.IsAtRootLevel() || !analyzer_.IsTopLevelNotAPoint()) {
        CloseProjectToList();
        return;
    }
    const k7700_item* current = analyzer_.GetCurrentItem();
    // The id is kept before the move to the parent, so that the parent's list can put its cursor
    // on the item just left.
    const int32_t left = current != nullptr ? current->id : 0;
    if (!CloseSetView(true, true))
        return;
    // The set belongs to the point being left and is closed before the current item changes.
    analyzer_.CloseSet();
    analyzer_.GoToParent();
    ShowItemList();
    SelectItemRow(left);
}

// True only if the current item really changed; an id that cannot be entered gives false. By then
// the set view has been closed and the sensor check reset, so a caller that gets false is not back
// in its old view.
bool ScreenModulAnalyser::EnterLevel(int32_t id)
{
    if (!IsProjectOpen() || !CloseSetView(true, true))
        return false;
    sensorsChecked_ = false;
    const k7700_item* before = analyzer_.GetCurrentItem();
    const k7700_item* after = analyzer_.EnterChild(id);
    return after != nullptr && after != before;
}

// Handles the item list's keys; results of other lists go to the base. Code 1 goes down a level or
// opens the row and measures it, code 4 opens the row for viewing only, code 2 goes up. `value` is
// the id of the row.
void ScreenModulAnalyser::OnDialog2Result(WPARAM code, LPARAM id, int value, int index, CString& text)
{
    if (id != kItemList) {
        ScreenModulProject::OnDialog2Result(code, id, value, index, text);
        return;
    }
    // A route point measured without graphs keeps the list on the page:
    // its back key stops the measurement, the other keys wait for its end.
    if (IsMeasuring()) {
        if (code == 2)
            StopMeas();
        return;
    }
    if (code == 1) {
        const k7700_item* current = analyzer_.GetCurrentItem();
        const int level = level_of(current);
        // A machine is merely entered and its points listed; measuring starts one level further
        // down.
        if (level == 0) {
            if (EnterLevel(value))
                ShowItemList();
        } else if ((level == 1 && OpenPoint(value, false)) || (level == 2 && OpenPointCell(value, false))) {
            OpenRoutePoint(true);
        }
    } else if (code == 4) {
        // On level 0 this code finds nothing to show and is ignored.
        const int level = level_of(analyzer_.GetCurrentItem());
        if (level == 1)
            OpenPoint(value);
        else if (level == 2)
            OpenPointCell(value);
    } else if (code == 2) {
        GoUp();
    }
}

bool ScreenModulAnalyser::OnKeyBack()
{
    // Unlike Escape, this key leaves the whole project at once from any level. It counts as used
    // even if the user cancels the closing.
    if (IsProjectOpen()) {
        CloseProjectToList();
        return true;
    }
    return ScreenModul::OnKeyBack();
}

bool ScreenModulAnalyser::OnKeyEnter()
{
    // An open notice of the measurement takes Enter: it closes.
    if (IsRemoteConnected())
        return true;
    if (!IsProjectOpen())
        return false;
    // During a measurement Enter is taken in any case, so that it cannot start a second one, but
    // it acts only on a module that waits for its trigger.
    if (IsMeasuring()) {
        // A module that waits for the user's trigger takes it from Enter.
        if (WaitsForManualTrigger())
            Engine()->PressControl();
        return true;
    }
    // A measurement needs the actual view, so from the list or the trend view the set is shown
    // first.
    if (!subscreen_ && (!graphWnd_ || IsTrendView()))
        ShowSet();
    // The flag is set just around StartMeas, which lets a start the user asked for be told from
    // one the page makes by itself.
    startAsked_ = true;
    StartMeas(false);
    startAsked_ = false;
    return true;
}

// Takes back one step, the innermost first: a running measurement, the trigger setting, the trend
// view, then the level in the tree. Without a project the key is left to others.
bool ScreenModulAnalyser::OnKeyEscape()
{
    if (IsMeasuring()) {
        StopMeas();
        return true;
    }
    if (!IsProjectOpen())
        return false;
    // Escape in trigger setting goes on to the hits.
    if (subscreen_ && subscreen_->OnKeyEscape()) {
        RefreshKeys();
        UpdateTitle();
        return true;
    }
    if (IsTrendView()) {
        ShowSet();
        return true;
    }
    GoUp();
    return true;
}

bool ScreenModulAnalyser::OnSoftKey1()
{
    if (!IsItemListOpen())
        return false;
    CString text = SecondList()->GetCurText();
    // Passes the key on as code 1, so it does the same as confirming the current row.
    OnDialog2Result(1, kItemList, SecondList()->GetCurId(), SecondList()->CurIndex(), text);
    return true;
}

// ---- items -------------------------------------------------------------------------------

bool ScreenModulAnalyser::SaveTree(const CString& heading)
{
    k7700::ProjectAnalyser* project = analyzer_.GetProject();
    if (project == nullptr)
        return false;
    // The project is marked as changed before the attempt to write, so the mark stands even if
    // saving fails.
    analyzer_.MarkProjectChanged();
    const int32_t code = project->Save();
    if (code == 0)
        return true;
    // The heading names the action that could not be completed, so each caller passes its own.
    // Without an open project the result is false with no message.
    MsgDlgOk(heading, ErrorCodeText(code));
    return false;
}

// Common loop for new and copied items: ask for a name, check it, let `add` put the item into the
// tree, save, show the list. `add` returns null on failure and gives its reasons in `errors`; it
// may be called several times, once per accepted name. `cancelled` tells a user's refusal inside
// `add` from an error: the first ends the loop silently, the second shows the reasons and asks
// again.
void ScreenModulAnalyser::AddNamedItem(
    const CString& prompt, const CString& proposal,
    const std::function<k7700_item*(const CString&, std::vector<CString>&)>& add, const bool* cancelled)
{
    CString name = proposal;
    k7700_item* item = nullptr;
    for (;;) {
        CTextEditDlg dialog(prompt, name, static_cast<int>(k7700::kItemNameBytes), &ExcludedNameCharacters(),
                            false);
        if (dialog.DoModal() != 1)
            return;
        name = dialog.GetText();
        // Names are stored as UTF-8, where one character can take several bytes, so the check is
        // made for that encoding and not for the text as typed.
        const int32_t check = k7700::check_item_name(name.str(), sys::CP_UTF8);
        if (check != 0) {
            MsgDlgOk(ErrorCodeText(check));
            continue;
        }
        std::vector<CString> errors;
        item = add(name, errors);
        if (item != nullptr)
            break;
        if (cancelled != nullptr && *cancelled)
            return;
        MsgDlgOkJoined(lang::Messages::CannotAddItem(), errors);
    }
    // The id is used from here on, because the pointer may not survive the deletion or later
    // changes of the tree.
    const int32_t id = item->id;
    // What cannot be written is taken back, so that the list shows what the
    // disc holds.
    if (!SaveTree(lang::Messages::CannotAddItem()))
        analyzer_.DeleteItem(id, nullptr);
    ShowItemList();
    SelectItemRow(id);
}

void ScreenModulAnalyser::NewItem(bool bump)
{
    const int level = level_of(analyzer_.GetCurrentItem());
    if (level < 0 || level > 1)
        return;
    k7700_item templ;
    CString title, prompt;
    // The new item is one level below the current one: a machine under the root, a point under
    // level 1. Measurements have their own entries and do not pass here.
    if (!projects_->PrepareNewItem(level + 1, bump, templ, title, prompt))
        return;
    const std::vector<int32_t> chosen = ChosenItems();
    // 0 stands for no row to insert behind, as in an empty list; otherwise the new item is placed
    // by the current row.
    const int32_t after = chosen.empty() ? 0 : SecondList()->GetCurId();
    // Kept outside the callback, so that settings already entered are offered again when another
    // name has to be tried.
    k7700::BumpTestSettings settings(GlobalSettings().unitsType);
    bool cancelled = false;
    AddNamedItem(
        prompt, analyzer_.MakeUniqueChildName(title),
        [&](const CString& name, std::vector<CString>& errors) -> k7700_item* {
            // The callback may run once for each name tried, so the name is set on the template
            // anew each time.
            templ.SetName(sys::wide_to_utf8(name.str()).c_str(), sys::CP_UTF8);
            if (bump && !EditNewBumpTestSettings(templ, settings)) {
                cancelled = true;
                return nullptr;
            }
            k7700_item* item = analyzer_.InsertItemCopy(templ, after, &errors);
            if (item == nullptr || !bump)
                return item;
            // The measurements under the point may move the tree's items.
            const int32_t id = item->id;
            AddPointBumpTestItems(*item, settings);
            return analyzer_.GetChild(id);
        },
        &cancelled);
}

void ScreenModulAnalyser::RenameItem()
{
    if (!IsItemListOpen() || SecondList()->Count() == 0 || SecondList()->HasChecked())
        return;
    const int32_t id = SecondList()->GetCurId();
    const k7700_item* item = analyzer_.GetChild(id);
    if (item == nullptr)
        return;
    // Items of the PC database program keep the names it knows them by.
    if (item->cell_id != 0 || item->link_id != 0) {
        // Unlike IsLinkedItem this test does not look at the mode: an item with one of these ids
        // keeps its name in all modes.
        MsgDlgOk(lang::Messages::CannotRenameItem(), lang::Messages::CannotRenameQlxItems());
        return;
    }
    // Copied, because the item's own name changes below while the old one is still needed for the
    // comparison and for taking the change back.
    const CString oldName(item->GetName().c_str());
    k7700_item templ;
    CString title, prompt;
    if (!projects_->PrepareNewItem(level_of(item), false, templ, title, prompt))
        prompt = lang::Messages::EnterNewName();
    CString name = oldName;
    for (;;) {
        CTextEditDlg dialog(prompt, name, static_cast<int>(k7700::kItemNameBytes), &ExcludedNameCharacters(),
                            false);
        if (dialog.DoModal() != 1)
            return;
        name = dialog.GetText();
        if (name == oldName)
            return;
        const int32_t check = k7700::check_item_name(name.str(), sys::CP_UTF8);
        if (check != 0) {
            MsgDlgOk(lang::Messages::CannotRenameItem(), ErrorCodeText(check));
            continue;
        }
        std::vector<CString> errors;
        if (analyzer_.RenameChild(id, name, &errors))
            break;
        MsgDlgOkJoined(lang::Messages::CannotRenameItem(), errors);
    }
    // If the tree cannot be written, the old name is restored, so that memory and disc agree;
    // errors of this second renaming are not collected.
    if (!SaveTree(lang::Messages::CannotRenameItem()))
        analyzer_.RenameChild(id, oldName, nullptr);
    ShowItemList();
    SelectItemRow(id);
}

bool ScreenModulAnalyser::IsLinkedItem(const k7700_item& item) const
{
    // The route's items that the PC database program made carry its ids;
    // in the other modes no item counts as linked.
    return mode_.isRoute && (item.cell_id != 0 || item.link_id != 0);
}

void ScreenModulAnalyser::DeleteItems()
{
    // The linked items stay: only the others are asked about and deleted.
    std::vector<int32_t> ids;
    std::vector<std::wstring> names;
    size_t linked = 0;
    for (int32_t id : ChosenItems()) {
        const k7700_item* item = analyzer_.GetChild(id);
        if (item == nullptr)
            continue;
        // Splits the choice: of five items with two linked ones, three go on to the question and
        // two are merely counted for the remark.
        if (IsLinkedItem(*item)) {
            ++linked;
            continue;
        }
        ids.push_back(id);
        names.push_back(item->GetName());
    }
    // If only linked items were chosen, the reason is given in the singular or plural and nothing
    // is asked. If nothing was chosen there is no message.
    if (ids.empty()) {
        if (linked == 1)
            MsgDlgOk(lang::Messages::CannotDeleteItem(), lang::Messages::CannotDeleteQlxItems());
        else if (linked > 1)
            MsgDlgOk(lang::Messages::CannotDeleteItems(), lang::Messages::CannotDeleteQlxItems());
        return;
    }
    CString question;
    // A single item is asked about by name. As soon as linked ones were left out, the count is
    // used even for one item, followed by the remark about them.
    if (linked == 0 && ids.size() == 1)
        question = NamesQuestion(lang::Messages::Delete(), lang::Messages::DeleteItems(), names);
    else
        question.Format(lang::Messages::DeleteItems().c_str(), static_cast<int>(ids.size()));
    if (linked > 0)
        question += L"\n" + CString(lang::Messages::CannotDeleteQlxItems());
    if (MsgDlgYesNo(question) != msgbtn::Yes)
        return;
    const int oldIndex = SecondList()->CurIndex();
    std::vector<CString> errors;
    // Ends at the first item that cannot be deleted. The tree is saved below in any case, since
    // the items before it are already gone.
    for (int32_t id : ids)
        if (!analyzer_.DeleteItem(id, &errors))
            break;
    if (!errors.empty())
        MsgDlgOkJoined(lang::Messages::CannotDeleteItem(), errors);
    SaveTree(lang::Messages::CannotDeleteItem());
    ShowItemList();
    if (MySelectDlg* list = SecondList(); list != nullptr && list->Count() > 0)
        list->SetCurSel(std::clamp(oldIndex, 0, list->Count() - 1), true);
}

void ScreenModulAnalyser::CopyItem()
{
    if (!IsItemListOpen() || SecondList()->Count() == 0 || SecondList()->HasChecked())
        return;
    const k7700_item* source = analyzer_.GetChild(SecondList()->GetCurId());
    if (source == nullptr)
        return;
    // The prompt of the copied item's level; the name proposed is the
    // source's with "_copy" and the first free number.
    const bool bump =
        source->data.kind == k7700::ItemKind::MeasPlace && source->data.point.bump_test != nullptr;
    k7700_item templ;
    CString title, prompt;
    if (!projects_->PrepareNewItem(level_of(source), bump, templ, title, prompt))
        return;
    // Id, kind and definition are taken now, as `source` points into the tree and adding the copy
    // may move its items.
    const int32_t sourceId = source->id;
    const bool measurement = source->data.kind == k7700::ItemKind::Meas;
    // A measurement's copy takes the definition the user confirms, asked
    // once after its name.
    k7700::MeasDefinition definition =
        measurement ? source->data.definition : k7700::MeasDefinition::Default();
    // A measurement starts as not yet edited, so its definition is asked at the first accepted
    // name. If CopyItem then refuses, the next name uses the confirmed definition without asking
    // again. Other items count as edited from the start and pass a null definition.
    bool edited = !measurement, cancelled = false;
    AddNamedItem(
        prompt, analyzer_.MakeUniqueChildName(CString(k7700::copy_name(source->GetName()))),
        [&](const CString& name, std::vector<CString>& errors) -> k7700_item* {
            if (!edited && !EditMeasDefinition(definition, nullptr, false)) {
                cancelled = true;
                return nullptr;
            }
            edited = true;
            return analyzer_.CopyItem(sourceId, name, measurement ? &definition : nullptr, &errors);
        },
        &cancelled);
}

void ScreenModulAnalyser::ClearItemData()
{
    const std::vector<int32_t> ids = ChosenItems();
    if (ids.empty())
        return;
    if (!AskAboutChosen(lang::Messages::Clear(), lang::Messages::ClearItems(), ChosenItemNames()))
        return;
    std::vector<CString> errors;
    // The first failure ends the clearing. The tree is saved all the same, because items before it
    // have already lost their data.
    for (int32_t id : ids)
        if (!analyzer_.DeleteItemData(id, &errors))
            break;
    if (!errors.empty())
        MsgDlgOkJoined(lang::Messages::CannotClearItem(), errors);
    SaveTree(lang::Messages::CannotClearItem());
    ShowItemList();
}

// ---- keys and title ------------------------------------------------------------------

void ScreenModulAnalyser::BuildKeyStrip()
{
    // Static, because the keys get the addresses of these texts and read them after this function
    // has returned. They are assigned on each call so that a change of language takes effect.
    static CString set, meas, bump, menu;
    set = lang::Menu::Set();
    meas = lang::Menu::Meas();
    bump = lang::Menu::BumpTestSettings();
    menu = lang::MenuGlobals::MENU();
    // While measuring, the menu keys are off. F8 is left alone if a list is open, since the list
    // then uses that key itself.
    if (IsMeasuring()) {
        for (int k : {softkey::kF9, softkey::kF10, softkey::kF11})
            SoftKeys::DisableKey(k);
        if (!OpenList())
            SoftKeys::DisableKey(softkey::kF8);
        return;
    }
    if (!OpenList())
        SoftKeys::SetKeyTextRef(softkey::kF8, &set, graphWnd_ != nullptr, nullptr, &menuKey1);
    // F9 does not depend on the view. The choice for F10 below may read OpenList()->extraKey
    // without a null test of its own: the branch before it has already taken the case of neither a
    // menu nor a list.
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(7), IsShortcutUsable(7), nullptr,
                         shortcutKeys[7].get());
    // While the bump test sets its trigger the key opens its settings.
    if (!MenuList() && !OpenList() && subscreen_ && subscreen_->OwnsKeys())
        SoftKeys::SetKeyTextRef(softkey::kF10, &bump, true, nullptr, &menuKey3);
    else if (!MenuList() && !OpenList())
        SoftKeys::SetKeyTextRef(softkey::kF10, &meas, graphWnd_ != nullptr, nullptr, &menuKey3);
    else if (MenuList() || !OpenList()->extraKey)
        // An open list's extra key ("Notices") keeps its place.
        SoftKeys::DisableKey(softkey::kF10);
    SoftKeys::SetKeyTextRef(softkey::kF11, &menu, true, nullptr, &menuKey4);
}

void ScreenModulAnalyser::UpdateListNoticesKey()
{
    MySelectDlg* list = SecondList();
    if (list == nullptr || !list->extraKey)
        return;
    // Notes belong to one row, so there must be a row and no ticks. A locked project's notes
    // cannot be opened from the project list; in the item list the lock is not looked at.
    const bool chosen = list->Count() > 0 && !list->HasChecked();
    list->extraEnabled = chosen && !(IsProjectListOpen() && IsChosenProjectLocked()) ? 1 : 0;
}

bool ScreenModulAnalyser::OnSoftKey3()
{
    // The flag is set by ShowItemList below the root only, so the key is not taken where it shows
    // no trend.
    if (!IsItemListOpen() || !SecondList()->softKey3ToPage)
        return false;
    ViewTrend();
    return true;
}

// Sets the soft keys for the present view. The tests go by priority: an open list, then a notice
// of the engine, then a subscreen that owns the keys, then the graphs, and last a page with none
// of these. Each that applies ends the function, so later ones cannot overwrite its keys.
void ScreenModulAnalyser::FillKeys()
{
    UpdateListNoticesKey();
    if (SetOpenListKeys()) {
        BuildKeyStrip();
        return;
    }
    if (SetEngineNoteKeys())
        return;
    // While the set is shown in its actual view and has trend data (stored
    // records of the set, or trend parts of the project: the folder is
    // read only when the set has none), code 72 opens the newest trend.
    const bool setShown = subscreen_ || (graphWnd_ && !IsTrendView());
    SoftKeys::MapKey(kLatestTrendKey,
                     setShown && (analyzer_.SetHasStoredData(false) || analyzer_.HasTrendSubprojects()),
                     &trendUpdateKey_);
    if (subscreen_ && subscreen_->OwnsKeys()) {
        // The old view's keys are cleared first, because the subscreen sets only the ones it uses,
        // and the test of key 0 below must see just those.
        SoftKeys::ClearKeys();
        subscreen_->FillKeys();
        // START and STOP where the set view's graph keys have them, unless
        // the record preview took that key.
        if (!SoftKeys::IsKeyEnabledAt(0)) {
            const bool idle = !IsMeasuring();
            SoftKeys::SetKeyText(0, idle ? lang::Buttons::Start() : lang::Buttons::Stop(), true, nullptr,
                                 idle ? &enterKey : &escapeKey);
        }
        return;
    }
    if (graphWnd_) {
        // The order matters: the graph keys come first, the page's strip goes over them, and Enter
        // and Escape are set last so that their labels follow the state of the measurement.
        SetGraphWndKeys(graphWnd_.get(), GetKeyContext(), false);
        BuildKeyStrip();
        const bool idle = !IsMeasuring();
        // Idle, Enter starts if there is something to measure. During a measurement it becomes the
        // trigger and is enabled only while a module waits for it.
        SoftKeys::SetKeyText(softkey::kEnter, idle ? lang::Buttons::Start() : lang::Buttons::Trigger(),
                             idle ? CanStartFromGraphs() : WaitsForManualTrigger(), nullptr, &enterKey);
        SoftKeys::SetKeyText(softkey::kEscape, idle ? GraphEscapeText() : CString(lang::Buttons::Stop()),
                             true, nullptr, &escapeKey);
        // The graph keys' START follows Enter.
        if (idle && SoftKeys::GetHandlerAt(0) == &enterKey)
            SoftKeys::SetKeyText(0, lang::Buttons::Start(), CanStartFromGraphs(), nullptr, &enterKey);
        return;
    }
    // No list, graphs or subscreen: the numbered keys are switched off. Enter and Escape stay
    // connected without a label, so a measurement run without graphs can still be triggered and
    // stopped.
    BuildKeyStrip();
    for (int k : {0, 1, 2, 3, 4, 5, 11, 12, 13, 14})
        SoftKeys::DisableKey(k);
    SoftKeys::SetKeyText(softkey::kEnter, CString(), WaitsForManualTrigger(), nullptr, &enterKey);
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey);
}

bool ScreenModulAnalyser::CanStartFromGraphs() const
{
    if (!graphWnd_ || IsTrendView())
        return false;
    // A set without measurements keeps START outside the route: it says
    // that there is nothing to measure rather than doing nothing. A route
    // point is measured as it is opened, and an empty one waits without
    // START for its measurements.
    return graphWnd_->PeekSelectedGraph() != nullptr || (!mode_.isRoute && graphWnd_->graphs.empty());
}

CString ScreenModulAnalyser::GraphEscapeText() const
{
    // Escape leaves the trend view for the actual one, else goes up a
    // level, or closes a project without machines.
    if (IsTrendView())
        return CString(lang::Buttons::ViewActual());
    return CString(analyzer_.IsTopLevelNotAPoint() ? lang::Buttons::Back() : lang::Menu::MainScreen());
}

bool ScreenModulAnalyser::WaitsForManualTrigger()
{
    // Without an engine there is nothing to wait for, so this may be called at any time.
    return Engine() != nullptr && Engine()->HasTriggeredModul();
}

void ScreenModulAnalyser::FillKeysOld()
{
    // Fills the key legend for the same views that FillKeys serves with soft keys, using the same
    // tests for start, trigger and escape. A change of what a key does has to be made in both.
    KeyLegend& legend = NormalKeyLegend();
    if (subscreen_ && subscreen_->OwnsKeys()) {
        subscreen_->FillKeysOld();
        // The menus and the way back stay the page's while the trigger is
        // set; F7 opens the bump test's settings.
        if (IsMeasuring()) {
            for (int k = KeyLegend::kF6Key; k <= 9; ++k)
                legend.SetKeyText(k, nullptr, CString(), 0, 0);
            return;
        }
        legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::Menu::Sensors(), 1, 0);
        legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::Menu::BumpTestSettings(), 1, 0);
        legend.SetKeyText(8, nullptr, lang::Menu::Global(), 1, 0);
        legend.SetKeyText(9, nullptr, lang::Menu::CloseProject(), 1, 0);
        // An open menu takes the keys.
        SetOpenListKeysOld();
        return;
    }
    if (IsMeasuring()) {
        // Stop is the one label that is certain during a measurement. Enter is the trigger, or
        // closes an open notice, or is off; the menu keys are off until the end.
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, lang::Buttons::Stop(), 1, 0);
        // START is no key of a running measurement; a module waiting for the
        // user's trigger takes it there.
        // An open notice of the measurement closes on Enter.
        const MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
        if (WaitsForManualTrigger())
            legend.SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Trigger(), 1, 0);
        else
            legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(),
                              gui != nullptr && gui->HasNotifyWnd() ? 1 : 0, 0);
        for (int k = 5; k <= 9; ++k)
            legend.SetKeyText(k, nullptr, CString(), 0, 0);
        return;
    }
    MySelectDlg* list = OpenList();
    // A list without a menu text gives an empty label, and its F5 is enabled only if it asks for
    // the menu key.
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, list && list->menuText ? *list->menuText : CString(),
                      list != nullptr && list->menuKey == 1, 0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, lang::Menu::Sensors(), 1, 0);
    legend.SetKeyText(KeyLegend::kF7Key, nullptr, lang::Menu::Meas(), graphWnd_ != nullptr && list == nullptr,
                      0);
    legend.SetKeyText(8, nullptr, lang::Menu::Global(), 1, 0);
    legend.SetKeyText(9, nullptr, IsProjectOpen() ? lang::Menu::CloseProject() : lang::Menu::MainScreen(), 1,
                      0);
    // An open list writes its own keys over those set so far and ends the function; the graph or
    // empty page labels below would otherwise replace them.
    if (SetOpenListKeysOld())
        return;
    if (graphWnd_) {
        legend.SetKeyText(KeyLegend::kF5Key, nullptr, lang::Menu::Set(), 1, 0);
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Start(), CanStartFromGraphs() ? 1 : 0,
                          0);
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, GraphEscapeText(), 1, 0);
        graphWnd_->UpdateKeyLegend();
        return;
    }
    for (int k : {0, 1, 2, 3, 4, 10, 11, 12, 13, 14})
        legend.SetKeyText(k, nullptr, CString(), 0, 0);
}

void ScreenModulAnalyser::UpdateTitle()
{
    // Preview and pictures follow the view even during a measurement, so they come before the
    // return. The title lines are left alone then.
    UpdateRoutePreview();
    UpdateGalery();
    if (IsMeasuring())
        return;
    ShowListHint();
    CString left;
    if (IsProjectOpen()) {
        // The path of the current item, or just the project's name if its top is a point and there
        // is no path to show.
        const k7700_item* current = analyzer_.GetCurrentItem();
        left = analyzer_.IsTopLevelNotAPoint() && current != nullptr ? analyzer_.GetItemPathText(current)
                                                                     : analyzer_.GetProjectName();
    }
    if (subscreen_)
        if (const CString title = subscreen_->GetTitle(); !title.IsEmpty())
            left = title;
    // The left and the right part share the first line; the right one is used only while a test is
    // set up.
    KeyStrip1().SetText(left, 0, CMyStatusBar::kLeft);
    if (test_)
        KeyStrip1().SetText(TestDelayText(), 0, CMyStatusBar::kRight);
    // The set view has no list hint under the title: the actual view names
    // itself and the point's speeds, the trend view the time of its
    // cursor; the item list shows the point's speeds.
    if (IsSetView() && OpenList() == nullptr) {
        // The bump test names itself and its channels.
        CString view = subscreen_ ? subscreen_->GetStatusText() : CString();
        // What the subscreen says comes first, then the cursor's time in the trend view, else the
        // word for the actual view, followed by a semicolon and the speeds if there are any.
        if (view.IsEmpty() && IsTrendView()) {
            view = TrendPositionText();
        } else if (view.IsEmpty()) {
            view = lang::Analyzer::Actual();
            if (const CString point = PointSpeedText(); !point.IsEmpty())
                view += L"; " + point;
        }
        KeyStrip1().SetText(view, 1, CMyStatusBar::kLeft);
    } else if (IsItemListOpen() && !graphWnd_) {
        // Without speeds the list's title stays where its hint put it.
        if (const CString point = PointSpeedText(); !point.IsEmpty())
            KeyStrip1().SetText(point, 1, CMyStatusBar::kLeft);
    }
}

CString ScreenModulAnalyser::TrendPositionText()
{
    const HistoryTicks ticks = HistoryTicks::Load();
    CString when(lang::Error::NoData());
    // A start after the end means that no records were loaded, and the text for no data stays in
    // place of a time.
    if (ticks.dataStart <= ticks.dataEnd) {
        sys::FILETIME local{};
        sys::SYSTEMTIME st{};
        // The cursor is a file time in UTC; it is turned into local time before it is split into
        // date and time for display.
        sys::FileTimeToLocalFileTime(sys::u64_to_filetime(ticks.cursor), local);
        sys::FileTimeToSystemTime(local, st);
        when = DateTimeText(&st);
    }
    CString text;
    text.Format(L"%s - %s", lang::Analyzer::TrendHistory().c_str(), when.GetString());
    return text;
}

// Puts together up to three parts: linear speed (LS), diameter (D) and running speed. A part that
// is needed but unknown reads as undefined, though not each gap is named. With a speed in use, a
// linear one possible, nothing entered and no set point, the text is just the undefined LS; with a
// set point but no diameter it is just the undefined running speed.
CString ScreenModulAnalyser::PointSpeedText()
{
    const Analyzer::SpeedInfo& info = analyzer_.GetSpeedInfo();
    CString text;
    // The separator goes before a part only if something is there already, so the text does not
    // begin with one.
    const auto add = [&text](const wchar_t* separator, const CString& part) {
        if (!text.IsEmpty())
            text += separator;
        text += part;
    };
    CString part;
    const k7700::ValueWithUnit& entered = info.GetEnteredSpeed();
    Analyzer::SpeedInfo::SpeedHz running;
    info.GetSpeedHz(running);
    const bool known = info.HasSetPoint();
    bool linearShown = false;
    // Only an entered speed of this unit kind counts as linear. It is shown in the user's surface
    // speed unit if it can be converted, else in the unit it was entered in.
    if (entered.HasUnit() && k7700::is_defined(entered.GetValue()) && entered.GetUnit().IsKind3()) {
        const k7700::Unit unit = GlobalSettings().GetSurfaceSpeedUnit();
        const k7700::ValueWithUnit linear = k7700::units_convertible(&entered.GetUnit(), &unit, false, false)
                                                ? entered.ConvertTo(unit)
                                                : entered;
        part.Format(L"LS: %s", linear.ToText(3, true, false, false).GetString());
        add(L"; ", part);
        // Remembered for the diameter below: its absence is mentioned only beside a linear speed
        // that is shown with a value.
        linearShown = true;
    } else if (info.IsSpeedUsed() && info.IsLinearSpeedPossible() && !(running.speed > 0.0) &&
               (!known || info.HasDiameter())) {
        part.Format(L"LS: %s", lang::MeasDlg::undef().c_str());
        add(L", ", part);
    }
    const k7700::ValueWithUnit diameter = info.GetDiameter();
    if (diameter.HasUnit() && k7700::is_defined(diameter.GetValue())) {
        part.Format(L"D: %s", diameter.ToText(3, true, false, false).GetString());
        add(L"; ", part);
    } else if (known && info.IsLinearSpeedPossible() && linearShown) {
        part.Format(L"D: %s", lang::MeasDlg::undef().c_str());
        add(L"; ", part);
    }
    // The speed is kept in Hz and multiplied for display; with a factor of 60, 25 Hz would read
    // 1500. A speed of 0 or an undefined number fails this comparison and goes to the other
    // branch.
    if (running.speed > 0.0) {
        part.Format(L"%s: %s %s", lang::Common::Speed().c_str(),
                    FormatNumber(running.speed * SpeedUnitFactor(), 3, true, false, false, false).GetString(),
                    SpeedUnitLabel().c_str());
        if (running.fromPoint)
            part += CString(L" (") + lang::MeasDlg::DataTypeMerol().c_str() + L")";
        add(L"; ", part);
    } else if (info.IsSpeedUsed() && (known || !info.IsLinearSpeedPossible())) {
        part.Format(L"%s: %s", lang::Common::Speed().c_str(), lang::MeasDlg::undef().c_str());
        add(L"; ", part);
    }
    return text;
}

// ---- AnalyzerUi --------------------------------------------------------------------------

void ScreenModulAnalyser::ShowBusy(const std::wstring& text)
{
    // A second call replaces the note: the new one is made before the old one is destroyed.
    busy_ = std::make_unique<BusyNote>(CString(text));
}

void ScreenModulAnalyser::CloseBusy()
{
    busy_.reset();
}

// Shows the analyzer's question as a message box and translates the button into the analyzer's own
// answer codes. Only the cancel bit of `buttons` is looked at; it decides between three buttons
// and two.
uint32_t ScreenModulAnalyser::Ask(const std::wstring& text, uint32_t buttons)
{
    if ((buttons & kAnswerCancel) != 0) {
        const uint32_t answer = MsgDlgYesNoCancel(CString(text));
        // Whatever is neither Yes nor the F4 button counts as cancel, so a box closed in another
        // way does not pass for No.
        lastAnswer_ = answer == msgbtn::Yes       ? kAnswerYes
                      : answer == msgbtn::F4Label ? kAnswerNo
                                                  : kAnswerCancel;
        return lastAnswer_;
    }
    // With two buttons there is no cancel to report, and anything but Yes is taken as No. The
    // answer is also kept in lastAnswer_.
    lastAnswer_ = MsgDlgYesNo(CString(text)) == msgbtn::Yes ? kAnswerYes : kAnswerNo;
    return lastAnswer_;
}
