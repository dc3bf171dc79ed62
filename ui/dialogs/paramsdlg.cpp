/*
 * Shows the parameters a set-up loads as rows and writes the user's choice or typed text back into
 * its JSON document. BuildRows numbers the rows, and ParamOf turns a row id back into its
 * parameter. FillChoices keeps the values of the open list in values_ and stores an index with
 * each value and action row, which ApplyChoice reads to find what was picked. ApplyChoice and
 * SetTextValue make their changes through run_limits_change, so a refusal ends in a message box
 * and not in an exception to the caller.
 */
#include "ui/dialogs/paramsdlg.h"

#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"

#include <exception>

namespace
{

// Runs a change of the document. A warning leaves the value stored, an
// error leaves the document as it was; each is told in one box. True when
// the change went through (also with a warning).
template <typename F> bool run_limits_change(F&& change)
{
    try {
        change();
        return true;
    } catch (const k7700::Ex::Warning& w) {
        MsgDlgOk(CString(lang::Messages::Warning()), w.Message());
        return true;
    } catch (const k7700::Ex::Error& e) {
        MsgDlgOk(CString(lang::Messages::Error()), e.Message());
    } catch (const std::exception& e) {
        MsgDlgOk(CString(k7700::Ex::to_wide(e.what()).c_str()));
    } catch (...) {
        MsgDlgOk(CString(lang::Messages::Error()));
    }
    return false;
}

} // namespace

ParamsDlg::ParamsDlg(k7700::Ex::Setup& setup, bool viewOnly) : setup_(setup)
{
    readOnly = viewOnly ? 1 : 0;
}

const k7700::Ex::Param* ParamsDlg::ParamOf(int id) const
{
    // Ids start at 1, so id 1 is params_[0]. The result belongs to params_, which BuildRows
    // replaces; fetch it again after a rebuild instead of keeping it.
    if (id < 1 || static_cast<size_t>(id) > params_.size())
        return nullptr;
    return params_[static_cast<size_t>(id - 1)].get();
}

void ParamsDlg::BuildRows()
{
    params_ = setup_.Load(readOnly != 0);
    const Json::Value& document = setup_.Document();
    for (size_t i = 0; i < params_.size(); ++i) {
        const k7700::Ex::Param& param = *params_[i];
        AddRow(param.GetLabel(), param.ToText(param.Get(document)), static_cast<int>(i + 1), nullptr, nullptr,
               0, CString(), CString(), 0, 1);
    }
}

void ParamsDlg::FillChoices(int id)
{
    const k7700::Ex::Param* param = ParamOf(id);
    if (param == nullptr)
        return;
    values_ = param->GetValues();
    // Values must come first and in order: SelectCurrentChoice takes list row i to be values_[i].
    for (uint32_t i = 0; i < values_.size(); ++i)
        Submenu()->AddRow(CString(), param->ToText(values_[i]), 0, nullptr, &i, sizeof(i), CString(),
                          CString(), 0, param->IsValid(values_[i]) ? 1 : 0);
    // The id 1 marks the typed entry for SelectCurrentChoice; value and action rows have id 0. The
    // row stores no index, since its text goes through SetTextValue.
    if ((!values_.empty() || !param->actions.empty()) && param->textEntry)
        Submenu()->AddRow(CString(), param->textEntryLabel, 1, nullptr, nullptr, 0);
    for (size_t j = 0; j < param->actions.size(); ++j) {
        const uint32_t index = static_cast<uint32_t>(values_.size() + j);
        Submenu()->AddRow(CString(), param->actions[j].label, 0, nullptr, &index, sizeof(index));
    }
}

void ParamsDlg::SelectCurrentChoice(int id)
{
    MyListBox& list = *Submenu();
    if (const k7700::Ex::Param* param = ParamOf(id)) {
        const Json::Value current = param->Get(setup_.Document());
        for (size_t i = 0; i < values_.size() && static_cast<int>(i) < list.Count(); ++i)
            if (param->Equal(values_[i], current)) {
                list.SetCurSel(static_cast<int>(i), true);
                return;
            }
    }
    // No listed value equals the current one, so it counts as typed: the typed entry is selected,
    // or the first row when there is none.
    for (int i = list.Count() - 1; i >= 0; --i)
        if (list.GetId(i) == 1) {
            list.SetCurSel(i, true);
            return;
        }
    list.SetCurSel(0, true);
}

void ParamsDlg::ApplyChoice()
{
    const k7700::Ex::Param* param = ParamOf(GetCurId());
    uint32_t index = 0;
    if (param == nullptr || Submenu() == nullptr || !Submenu()->CopyCurValue(&index, sizeof(index)))
        return;
    Json::Value& document = setup_.Document();
    bool changed = false;
    // With 3 values and 2 actions, indexes 0 to 2 are values and 3 and 4 are actions, so index 4
    // runs actions[1]. The value test must stay first, or the subtraction below would wrap around
    // for a value index.
    if (index < values_.size()) {
        changed = run_limits_change([&] { param->Set(document, values_[index]); });
    } else if (index - values_.size() < param->actions.size()) {
        const k7700::Ex::UserAction& action = param->actions[index - values_.size()];
        changed = run_limits_change([&] { action.action(document); });
    }
    // Also reached by an index past both ranges. A change that ended in a warning counts as made
    // and does not get here.
    if (!changed)
        suppressChangeMark = 1;
}

bool ParamsDlg::SetTextValue(const CString& text, int id)
{
    const k7700::Ex::Param* param = ParamOf(id);
    if (param == nullptr)
        return false;
    return run_limits_change([&] { param->SetText(setup_.Document(), text.str()); });
}
