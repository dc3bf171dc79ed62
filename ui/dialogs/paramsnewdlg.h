#pragma once
// A parameter dialog whose rows come from a list of parameters over a
// private copy of a settings record: one row per visible parameter (its
// sub-parameters indented below it), choices from the parameter's allowed
// values, typed values parsed by the parameter. Every change goes through
// the parameter, so linked parameters follow, and the rows are built anew
// from a fresh list after it. The caller copies the record back after Save.
//
// A subclass only says where the list comes from (CollectParams).

#include "model/param/param.h"
#include "platform/sys/cstring.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>
#include <map>
#include <memory>

class ParamsNewDlg : public ModalParamDlg
{
  public:
    // The choice highlighted in the open choice list; null without one.
    std::shared_ptr<k7700::Variable> GetSelectedChoice() const;

  protected:
    // The parameters of the record copy, in display order.
    virtual void CollectParams(k7700::ParamList& out) = 0;

    // The choices offered for the row `id` of `param`; a subclass may narrow
    // or reorder them.
    virtual void AdjustChoices(int /*id*/, const k7700::Param& /*param*/, k7700::VariableList& /*choices*/) {}

    // Registers `param` under `id` and adds its row when it is visible.
    void AddParamRow(int id, const std::shared_ptr<k7700::Param>& param, bool subRow);
    // The row's name and value text, as the parameter gives them; a
    // subclass may take them from its own row texts instead.
    virtual void RowTexts(const k7700::Param& param, CString& name, CString& value);

    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override;
    CString GetCurTextTrimmed() override;
    int GetEditMode() override;
    bool IsTextRow(int id) override;
    void SelectCurrentChoice(int id) override;

    // The parameter registered under `id`; null for none.
    std::shared_ptr<k7700::Param> ParamOf(int id) const;

  private:
    std::map<int32_t, std::shared_ptr<k7700::Param>> params_;
    k7700::VariableList choices_;
};

// The dialog over a copy of a record whose ToParamList() gives its
// parameters. The caller sets `record` before it runs and reads it after
// Save.
template <class T> class ParamsNewDlgTemplate : public ParamsNewDlg
{
  public:
    T record{};

  protected:
    void CollectParams(k7700::ParamList& out) override { out = record.ToParamList(); }
};
