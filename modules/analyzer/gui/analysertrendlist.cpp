// The trend list of the analyser page (side list 4): the time-stamped trend
// parts that continuous saving left in the open project's folder, one row
// per part named by its time. Choosing a part shows its records in the trend
// view of the open set; menu 1 deletes the chosen parts or copies them to
// the data disc.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/fs/filesystem.h"
#include "device/instrument/instrumentglobals.h"
#include "files/datadisc.h"
#include "graphs/gui/graphcontainer.h"
#include "model/project/project.h"
#include "text/datetexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/widgets/cellbox.h"
#include "ui/widgets/listbox.h"

#include <algorithm>

bool ScreenModulAnalyser::IsTrendListOpen() const
{
    return DialogList() != nullptr && DialogList()->GetDlgCtrlID() == kTrendList;
}

// Each row carries the index i that GetTrendName takes, which is not always its row number: with
// names 0, 1 and 2 where name 1 does not read as a time range, row 1 carries the value 2. Code
// that gets something back from the list therefore goes through the value and GetTrendName, never
// through the row.
void ScreenModulAnalyser::ShowTrendList(int row)
{
    if (!IsProjectOpen() || !OpenDialogList(kTrendList))
        return;
    MySelectDlg* list = DialogList();
    if (list == nullptr)
        return;
    // The list is given the addresses of these texts, so they are members: locals would be gone
    // when this method returns, while the list is still open.
    trendTitle_ = lang::Analyzer::TrendList();
    trendOk_ = lang::Buttons::Ok();
    trendCancel_ = lang::Buttons::Cancel();
    trendMenu_ = lang::Menu::Trend();
    list->SetMultiSelect(true);
    list->hint = &trendTitle_;
    list->okText = &trendOk_;
    list->escapeText = &trendCancel_;
    list->menuText = &trendMenu_;
    list->menuKey = 1;
    list->enterEnabled = 1;
    list->escapeEnabled = 1;
    list->paging = 1;
    const CString open = analyzer_.GetReferenceProjectName();
    int openRow = -1;
    for (size_t i = 0;; ++i) {
        const CString name = analyzer_.GetTrendName(i);
        if (name.IsEmpty())
            break;
        // A folder that merely begins with a time stamp but does not read
        // as one is left out.
        CString text;
        if (!TimeStampRangeText(text, name))
            continue;
        // Count() is read before the row is added, so it is the index this row is about to get.
        if (!open.IsEmpty() && name == open)
            openRow = list->Count();
        list->AddRowFrom(text, static_cast<int>(i));
    }
    // A row asked for by the caller wins over the part that is open, and is cut to the last row:
    // after the last of five rows was deleted, row 4 becomes min(4, 3) = 3. A negative row selects
    // the open part, if it is listed.
    if (row >= 0 && list->Count() > 0)
        list->SetCurSel(std::min(row, list->Count() - 1), true);
    else if (openRow >= 0)
        list->SetCurSel(openRow, true);
    ShowOpenList();
    RefreshKeys();
}

// The result holds trend indexes, so it is good only until the trend list is read again. A closed
// or empty list gives an empty vector, which the callers take as nothing to do.
std::vector<int> ScreenModulAnalyser::ChosenTrends() const
{
    std::vector<int> values;
    int first = -1;
    if (IsTrendListOpen() && DialogList()->Count() > 0)
        DialogList()->GetCheckedIds(values, first);
    return values;
}

// Must be called with the list open, as DialogList() is used here without a test. An empty list
// still shows the entries, but disabled.
void ScreenModulAnalyser::AddTrendListEntries(MyListBox* menu)
{
    const bool rows = DialogList()->Count() > 0;
    menu->AddTextRow(lang::Buttons::Delete(), kTrendDelete, rows);
    // Without the data disc there is nowhere to export to.
    if (GlobalSettings().useFlash && UseFlashDisc())
        menu->AddTextRow(lang::MenuProject::Export(), kTrendExport, rows);
}

bool ScreenModulAnalyser::OnTrendListEntry(int value)
{
    if (value == kTrendDelete)
        DeleteTrends();
    else if (value == kTrendExport)
        ExportTrendsToFlash();
    else
        return false;
    return true;
}

void ScreenModulAnalyser::DeleteTrends()
{
    const std::vector<int> values = ChosenTrends();
    if (values.empty())
        return;
    const int oldIndex = DialogList()->CurIndex();
    CString question;
    question.Format(lang::Messages::DeleteItems().c_str(), static_cast<int>(values.size()));
    if (MsgDlgYesNo(question) != msgbtn::Yes)
        return;
    // All names are fetched before the first delete: the values are positions in the trend list
    // and may stand for other parts once it changes.
    std::vector<CString> names;
    for (int value : values)
        names.push_back(analyzer_.GetTrendName(static_cast<size_t>(value)));
    for (const CString& name : names) {
        if (name.IsEmpty())
            continue;
        // The part on screen goes back to the actual view first.
        if (analyzer_.IsReferenceProject(name.GetString()) && graphWnd_)
            CreateGraphWnd();
        // Errors are collected afresh for each part, so a part that cannot be deleted gets its own
        // message and the loop goes on with the next.
        std::vector<CString> errors;
        if (!analyzer_.DeleteTrendSubproject(name.GetString(), &errors))
            MsgDlgOkJoined(lang::Messages::Error(), errors);
    }
    // The open rows hold indexes into the old trend list, so the list is closed before the names
    // are read again and then built anew. The max turns a missing selection of -1 into row 0,
    // since a negative row would mean the open part.
    CloseDialogList(true);
    analyzer_.ReadTrendList();
    ShowTrendList(std::max(oldIndex, 0));
}

void ScreenModulAnalyser::ExportTrendsToFlash()
{
    const k7700::ProjectAnalyser* project = analyzer_.GetProject();
    if (project == nullptr || GetFlashDiscDir(mode_.folder).empty())
        return;
    const std::wstring target = k7700::join_path(mode_.folder, project->Name());
    // ChosenTrends returns its own vector, so unticking rows inside the loop does not disturb the
    // iteration.
    for (int value : ChosenTrends()) {
        const CString name = analyzer_.GetTrendName(static_cast<size_t>(value));
        if (name.IsEmpty())
            continue;
        if (!CopyDirToFlashDisc(target, project->Folder(), {name.str()}))
            break;
        // After a stop the rows still ticked are those not copied.
        if (MySelectDlg* list = IsTrendListOpen() ? DialogList() : nullptr) {
            // The row is searched by its value, because row numbers and trend indexes differ as
            // soon as a name was left out.
            for (int row = 0; row < list->Count(); ++row)
                if (list->GetId(row) == value)
                    list->SetChecked(row, false);
        }
    }
    RefreshKeys();
}

bool ScreenModulAnalyser::OpenTrendPart(const CString& name)
{
    bool opened = false;
    {
        // The inner block ends the life of the busy note before the error box below can open.
        BusyNote busy(lang::Messages::Loading());
        opened = analyzer_.OpenTrendReference(name.GetString());
    }
    if (!opened) {
        // A name that does not read as a time range is shown as it stands, so the message always
        // says which part failed.
        CString text;
        if (!TimeStampRangeText(text, name))
            text = name;
        CString detail;
        detail.Format(L"%s (%s)", lang::Messages::CannotOpen().c_str(), text.GetString());
        MsgDlgOk(lang::Messages::Error(), detail);
    }
    return opened;
}

void ScreenModulAnalyser::OnTrendListResult(WPARAM code, int value)
{
    CloseDialogList(true);
    if (code == listcode::Chosen || code == listcode::RightEdge) {
        // The value is still an index into the trend list here, although the dialog is closed.
        // ClearTrendList must stay at the end, or the name could no longer be looked up.
        const CString name = analyzer_.GetTrendName(static_cast<size_t>(value));
        if (!name.IsEmpty() && graphWnd_) {
            if (OpenTrendPart(name))
                ShowReferenceTrend();
            else
                RebuildGraphWnd();
        }
    }
    analyzer_.ClearTrendList();
    RefreshKeys();
    UpdateTitle();
}
