// The notes of the analyser page: of a project (the project list), of an
// item of the open project (the item list) and of the open set's point.
// Each is the notes file of the item id in the project's "notices" folder.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/fs/filesystem.h"
#include "model/project/project.h"
#include "text/langtexts.h"
#include "ui/dialogs/itemnotes.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"

void ScreenModulAnalyser::ProjectNotices()
{
    if (!IsProjectListOpen())
        return;
    MySelectDlg& list = *SecondList();
    if (list.Count() == 0 || list.HasChecked() || IsChosenProjectLocked())
        return;
    const int index = list.CurIndex();
    const std::wstring name = list.GetCurText().str();
    const std::wstring folder = k7700::join_path(projects_->root, name);
    k7700::k7700_item root;
    if (!k7700::is_valid_file_name(name) || !k7700::ProjectAnalyser::ReadRootItem(folder, root))
        return;
    bool changed = false;
    const bool edited =
        EditAnalyserItemNotes(folder, static_cast<unsigned>(root.id), CString(name), &changed, 0, 0);
    RebuildProjectListAt(index);
    if (edited && changed)
        AskExportToFlash(name);
}

void ScreenModulAnalyser::ItemNotices()
{
    if (!IsItemListOpen())
        return;
    const MySelectDlg& list = *SecondList();
    if (list.Count() == 0 || list.HasChecked())
        return;
    const int32_t id = list.GetCurId();
    const CString title = analyzer_.GetSetPathText() + L"/" + list.GetCurText();
    bool changed = false;
    const bool edited = EditAnalyserItemNotes(analyzer_.GetProjectPath().str(), static_cast<unsigned>(id),
                                              title, &changed, 0, 0);
    ShowItemList();
    SelectItemRow(id);
    RefreshKeys();
    if (edited && changed)
        analyzer_.MarkProjectChanged();
}

void ScreenModulAnalyser::SetNotices()
{
    const k7700::k7700_item* point = analyzer_.GetSetPoint();
    if (point == nullptr) {
        MsgDlgOk(CString(L"No set loaded"));
        return;
    }
    bool changed = false;
    const bool edited =
        EditAnalyserItemNotes(analyzer_.GetProjectPath().str(), static_cast<unsigned>(point->id),
                              analyzer_.GetSetPathText(), &changed, 0, 0);
    if (edited && changed)
        analyzer_.MarkProjectChanged();
}
