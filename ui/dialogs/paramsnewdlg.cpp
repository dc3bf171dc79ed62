/*
 * Lists record parameters with their sub-parameters and applies chosen or typed values to them.
 * BuildRows fills params_ and the rows from CollectParams, and the other methods find their
 * parameter by row id through ParamOf. FillChoices must run before IsTextRow, GetSelectedChoice
 * and SelectCurrentChoice, because these work on the choices_ it leaves for one row. Each choice
 * row stores its index into choices_. Changes go through run_change, which tells a refusal to the
 * user and returns false.
 */
#include "ui/dialogs/paramsnewdlg.h"

#include "core/base/exceptions.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"

#include <cstring>
#include <exception>

namespace
{

// A parameter's refusal: "Error" with its message, or "Warning" with a
// ready text.
void show_refusal(const k7700::Exceptions::Exception& e)
{
    CString message;
    e.GetMessage(message);
    // Kind 0 is shown as a warning, every other kind as an error.
    MsgDlgOk(e.GetKind() != 0 ? CString(lang::Messages::Error()) : CString(lang::Messages::Warning()),
             message);
}

// Runs a change of the record copy; a refused value leaves it as it was and
// is told. True when the change went through.
template <typename F> bool run_change(F&& change)
{
    try {
        change();
        return true;
    } catch (const k7700::Exceptions::Exception& e) {
        // A refusal shown as a warning also ends in false: unlike in ParamsDlg, the change does
        // not count as made.
        show_refusal(e);
    } catch (const std::exception& e) {
        MsgDlgOk(CString(sys::utf8_to_wide(e.what()).c_str()));
    } catch (...) {
        MsgDlgOk(CString(lang::Messages::Error()));
    }
    return false;
}

} // namespace

std::shared_ptr<k7700::Param> ParamsNewDlg::ParamOf(int id) const
{
    const auto found = params_.find(id);
    return found == params_.end() ? nullptr : found->second;
}

std::shared_ptr<k7700::Variable> ParamsNewDlg::GetSelectedChoice() const
{
    uint32_t index = 0;
    if (!Submenu() || !Submenu()->CopyCurValue(&index, sizeof(index)) || index >= choices_.size())
        return nullptr;
    return choices_[index];
}

void ParamsNewDlg::AddParamRow(int id, const std::shared_ptr<k7700::Param>& param, bool subRow)
{
    // Entered before the visibility test, so a hidden parameter keeps its id and can still be
    // found by it. The map also keeps the parameter alive after the local list in BuildRows is
    // gone.
    params_[id] = param;
    if (!param->IsVisible())
        return;
    CString name, value, info;
    RowTexts(*param, name, value);
    if (subRow)
        name = CString(L"  ") + name;
    AddRow(name, value, id, nullptr, nullptr, 0, CString(), param->GetInfoText(info), 0,
           param->IsEditable() ? 1 : 0);
}

// With the unit bar, the name Pressure becomes Pressure [bar]. A name that already holds an
// opening bracket is left alone, and an empty unit adds nothing.
void ParamsNewDlg::RowTexts(const k7700::Param& param, CString& name, CString& value)
{
    CString unit;
    param.GetName(name);
    // The unit belongs to the row's name, in brackets after the text: a
    // descriptor whose name does not carry it yet gets it here.
    if (!param.GetUnitText(unit).IsEmpty() && name.Find(L'[') < 0)
        name = name + CString(L" [") + unit + CString(L"]");
    param.GetValueText(value);
}

void ParamsNewDlg::BuildRows()
{
    params_.clear();
    try {
        k7700::ParamList list;
        CollectParams(list);
        // Sub-parameters and hidden ones use up ids too: a parameter with two sub-parameters takes
        // 1 to 3 and the next one gets 4, even if 2 has no row. Row ids can therefore have gaps
        // and are no row positions.
        int id = 1;
        for (const std::shared_ptr<k7700::Param>& param : list) {
            AddParamRow(id++, param, false);
            for (const std::shared_ptr<k7700::Param>& sub : param->GetSubParams())
                AddParamRow(id++, sub, true);
        }
    } catch (const k7700::Exceptions::Exception& e) {
        // The rows so far stay; the Save row follows as usual.
        show_refusal(e);
    }
}

void ParamsNewDlg::FillChoices(int id)
{
    const std::shared_ptr<k7700::Param> param = ParamOf(id);
    // Cleared before anything can fail, so an unknown id or a refusal by GetAllowedValues does not
    // leave the choices of another row behind.
    choices_.clear();
    if (!param)
        return;
    try {
        choices_ = param->GetAllowedValues();
        AdjustChoices(id, *param, choices_);
    } catch (const k7700::Exceptions::Exception& e) {
        show_refusal(e);
        return;
    }
    if (IsTextRow(id))
        return; // typed at once
    // The index is stored as a uint32_t and has to be read back with that size. Id 1 marks a user
    // entry, which SelectCurrentChoice looks for when no choice matches.
    for (uint32_t i = 0; i < choices_.size(); ++i) {
        const k7700::Variable& v = *choices_[i];
        CString text;
        param->GetValueTextOf(text, v);
        Submenu()->AddRow(CString(), text, v.IsUser() ? 1 : 0, nullptr, &i, sizeof(i), CString(), CString(),
                          0, param->IsValid(v) ? 1 : 0);
    }
}

// The id is ignored: the answer holds for the row FillChoices last ran for. No choices at all
// gives false, and the size test keeps front() off an empty vector.
bool ParamsNewDlg::IsTextRow(int)
{
    // Filled for the row just before: a single user entry is no list.
    return choices_.size() == 1 && choices_.front()->IsUser();
}

void ParamsNewDlg::SelectCurrentChoice(int id)
{
    MyListBox& list = *Submenu();
    if (const std::shared_ptr<k7700::Param> param = ParamOf(id)) {
        for (int i = 0; i < list.Count(); ++i) {
            uint32_t index = 0;
            const uint8_t* bytes = list.GetRowBytes(i);
            if (!bytes || list.Row(i)->stored.size() < sizeof(index))
                continue;
            // Copied out because the row's bytes need not be aligned for a uint32_t; rows with
            // fewer bytes were skipped above.
            std::memcpy(&index, bytes, sizeof(index));
            if (index < choices_.size() && param->EqualsEx(*choices_[index])) {
                list.SetCurSel(i, true);
                return;
            }
        }
    }
    // A typed value: the last user entry, else the first entry.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list.GetId(i) == 1) {
            list.SetCurSel(i, true);
            return;
        }
    list.SetCurSel(0, true);
}

void ParamsNewDlg::ApplyChoice()
{
    // Both are shared pointers of their own, so parameter and choice stay alive through Set even
    // if params_ or choices_ is refilled meanwhile.
    const std::shared_ptr<k7700::Param> param = ParamOf(GetCurId());
    const std::shared_ptr<k7700::Variable> choice = GetSelectedChoice();
    if (!param || !choice)
        return;
    if (!run_change([&] { param->Set(*choice); }))
        suppressChangeMark = 1;
}

bool ParamsNewDlg::SetTextValue(const CString& text, int id)
{
    const std::shared_ptr<k7700::Param> param = ParamOf(id);
    if (!param)
        return false;
    // The selected entry goes along with the text, so the parameter knows which user entry was
    // typed into. Without a list or a usable index the choice is null and the plain SetText is
    // used.
    const std::shared_ptr<k7700::Variable> choice = GetSelectedChoice();
    return run_change([&] {
        if (choice)
            param->SetTextEx(text, *choice);
        else
            param->SetText(text);
    });
}

CString ParamsNewDlg::GetCurTextTrimmed()
{
    const std::shared_ptr<k7700::Param> param = ParamOf(GetCurId());
    const std::shared_ptr<k7700::Variable> choice = GetSelectedChoice();
    // The title comes from the parameter only when a choice is selected too; otherwise the base
    // dialog's text stands.
    if (!param || !choice)
        return ModalParamDlg::GetCurTextTrimmed();
    CString title;
    return param->GetTitle(title, *choice);
}

int ParamsNewDlg::GetEditMode()
{
    const std::shared_ptr<k7700::Param> param = ParamOf(GetCurId());
    // A current row without a parameter gets the same mode as the default case below.
    if (!param)
        return 1;
    switch (param->GetInputType()) {
    case k7700::PARAM_INPUT_LIST:
        return 0;
    case k7700::PARAM_INPUT_DURATION:
        return 2;
    default:
        return 1;
    }
}
