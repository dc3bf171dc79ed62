// The list of basic measurements on the analyser page (side list 7): the
// measurement templates, one row each, from which "New Basic" adds a
// measurement to the open set or to the point whose measurements the item
// list shows. While the list is open F2 inserts a template, F3 deletes one
// and Right shows the current row's definition.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "core/base/instrumentlimits.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrumentglobals.h"
#include "modules/analyzer/meastemplates.h"
#include "platform/sys/codepage.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "ui/dialogs/graphdialog.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include <algorithm>

namespace
{

// Insert and Erase through this reference change the list from which the next opening fills its
// rows.
MeasTemplateList& basic_list()
{
    return GlobalMeasTemplates(k7700::GetMeasTemplatesDir());
}

bool imperial_units()
{
    return GlobalSettings().IsImperial();
}

// The template of `row`, or null for a row the list does not have.
const MeasTemplate* template_at(int row)
{
    // The result points into the vector itself, so an Insert or Erase may invalidate it; look the
    // row up again after a change.
    const std::vector<MeasTemplate>& all = basic_list().templates;
    return row >= 0 && static_cast<size_t>(row) < all.size() ? &all[static_cast<size_t>(row)] : nullptr;
}

} // namespace

bool ScreenModulAnalyser::CanAddMeasurement() const
{
    // With graphs open the view alone decides, and the item list is not consulted; without them
    // the list must be showing the measurements of a measuring point.
    if (graphWnd_)
        return !IsTrendView();
    const k7700::k7700_item* current = analyzer_.GetCurrentItem();
    return IsItemListOpen() && current != nullptr && current->data.kind == k7700::ItemKind::MeasPlace;
}

bool ScreenModulAnalyser::IsBasicListOpen() const
{
    // The page uses one dialog list for several purposes, so its control id tells whether the open
    // one is this list.
    return DialogList() != nullptr && DialogList()->GetDlgCtrlID() == kBasicList;
}

k7700::MeasDefinition ScreenModulAnalyser::BasicDefinition(const MeasTemplate& templ) const
{
    // The template supplies only the cell type; the rest of the definition comes from the page's
    // new-measurement item. Speed unit and unit system are read on each call, so a changed setting
    // takes effect at the next use.
    k7700::MeasDefinition definition = newItem_[3].data.definition;
    templ.GetTypeParam(definition.cell_type, k7700::speed_unit(), imperial_units());
    return definition;
}

void ScreenModulAnalyser::NewBasicMeasurement(int row)
{
    if (!CanAddMeasurement())
        return;
    // An empty list is not opened, which also keeps the upper bound of the clamp below from
    // becoming -1.
    if (basic_list().templates.empty())
        return;
    if (!OpenDialogList(kBasicList))
        return;
    MySelectDlg* list = DialogList();
    if (list == nullptr)
        return;
    basicTitle_ = lang::Subtypes::SelectRequiredMeasurement();
    basicOk_ = lang::Buttons::Ok();
    basicCancel_ = lang::Buttons::Cancel();
    basicInsert_ = lang::Common::Insert();
    basicDelete_ = lang::NotesDlg::Delete();
    // The list is given addresses, not texts, which is why the strings are held in members that
    // outlive this call.
    list->hint = &basicTitle_;
    list->okText = &basicOk_;
    list->escapeText = &basicCancel_;
    list->enterEnabled = 1;
    list->escapeEnabled = 1;
    list->paging = 1;
    list->rightToPage = 1;
    // Custom templates are kept in metric units: with the imperial units
    // the list is only chosen from.
    if (!imperial_units()) {
        list->f2ToPage = 1;
        list->f3ToPage = 1;
        list->f2Text = &basicInsert_;
        list->f3Text = &basicDelete_;
    }
    // Each row's id is its template's index, so the ids that come back from the list can be passed
    // straight to template_at.
    const std::vector<MeasTemplate>& all = basic_list().templates;
    for (size_t i = 0; i < all.size(); ++i)
        list->AddRowFrom(all[i].GetDisplayName(), static_cast<int>(i));
    list->SetCurSel(std::clamp(row, 0, list->Count() - 1), true);
    ShowOpenList();
    RefreshKeys();
}

void ScreenModulAnalyser::AddBasicMeasurement(int index)
{
    // The list is already closed when its result arrives here, so both the index and the place to
    // add to are checked again.
    const MeasTemplate* templ = template_at(index);
    if (templ == nullptr || !CanAddMeasurement())
        return;
    AddNewMeasurement(BasicDefinition(*templ), nullptr, templ->GetDisplayName());
}

void ScreenModulAnalyser::InsertBasicMeasurement()
{
    const int after = DialogList() != nullptr ? DialogList()->CurIndex() : -1;
    ShowStatusText(lang::Messages::InsertBasicMeasurement());
    CString name;
    // Only a taken name repeats the loop, with the typed text offered again; cancelling either
    // dialog leaves the templates unchanged.
    for (;;) {
        CTextEditDlg dialog(lang::Messages::EnterName(), name, 49, nullptr, CTextEditDlg::kText);
        if (dialog.DoModal() != IDOK)
            break;
        name = dialog.GetText();
        if (HasMeasTemplate(name)) {
            MsgDlgOk(lang::InterfaceError::ItemExists());
            continue;
        }
        k7700::MeasDefinition definition = newItem_[3].data.definition;
        if (!EditMeasDefinition(definition, nullptr, false))
            break;
        MeasTemplate templ;
        templ.name = sys::wide_to_utf8(std::wstring(name));
        // Only the cell type is kept, matching BasicDefinition, which fills in the rest anew.
        templ.definition = definition.cell_type;
        // The new template goes below the current row: row 2 gives position 3, and no current row
        // (-1) gives position 0.
        const size_t at = after < 0 ? 0 : static_cast<size_t>(after) + 1;
        basic_list().Insert(templ, at);
        SaveMeasTemplates();
        // Rows are filled only on opening, so the list is closed and opened again, with the new
        // template as its current row.
        CloseDialogList(true);
        NewBasicMeasurement(static_cast<int>(std::min(at, basic_list().templates.size() - 1)));
        break;
    }
    ShowStatusText(CString());
}

void ScreenModulAnalyser::DeleteBasicMeasurement()
{
    MySelectDlg* list = DialogList();
    if (list == nullptr || list->Count() == 0)
        return;
    const int index = list->GetCurId();
    ShowStatusText(lang::Messages::DeleteBasicMeasurement());
    CString question;
    question.Format(lang::Messages::DeleteBasicMeasurementQuestion().c_str(), list->GetCurText().GetString());
    if (template_at(index) != nullptr && MsgDlgYesNo(question) == msgbtn::Yes) {
        basic_list().Erase(static_cast<size_t>(index));
        SaveMeasTemplates();
        CloseDialogList(true);
        // The same index now names the template that followed the deleted one. After deleting the
        // last of five (index 4) the clamp selects row 3; when none remain, the list stays closed.
        NewBasicMeasurement(index);
    }
    ShowStatusText(CString());
}

void ScreenModulAnalyser::ShowBasicMeasurement()
{
    MySelectDlg* list = DialogList();
    const MeasTemplate* templ = list != nullptr ? template_at(list->GetCurId()) : nullptr;
    if (templ == nullptr)
        return;
    // The dialog works from a definition built for this call, and nothing is written back to the
    // template; the list stays open meanwhile.
    const k7700::MeasDefinition definition = BasicDefinition(*templ);
    SetupInstrument();
    ShowStatusText(templ->GetDisplayName());
    CGraphDialog dialog;
    dialog.Init(definition, &k7700::instrument_limits(), true, false, mode_.isSound, true);
    dialog.DoModal(true);
    ShowStatusText(CString());
}

bool ScreenModulAnalyser::OnDialogKeyF2()
{
    // Any other list keeps the project page's handling of the key. For this one the key counts as
    // handled even when the user cancels the insertion.
    if (!IsBasicListOpen())
        return ScreenModulProject::OnDialogKeyF2();
    InsertBasicMeasurement();
    return true;
}

bool ScreenModulAnalyser::OnDialogKeyF3()
{
    if (!IsBasicListOpen())
        return ScreenModulProject::OnDialogKeyF3();
    DeleteBasicMeasurement();
    return true;
}

bool ScreenModulAnalyser::OnDialogKeyRight()
{
    if (!IsBasicListOpen())
        return ScreenModulProject::OnDialogKeyRight();
    ShowBasicMeasurement();
    return true;
}
