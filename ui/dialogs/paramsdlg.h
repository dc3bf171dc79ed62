#pragma once
// The parameter dialog over a set-up of the limits model: one row per
// parameter the set-up gives, each showing its member of the set-up's JSON
// document. A row's choice list holds the parameter's values, the typed
// entry when the parameter allows one, and its actions (commands that change
// the document, such as adding or deleting a limit value); every change
// rebuilds the rows, so what an action changed elsewhere shows at once.
//
// The dialog edits the set-up's document in place: the caller hands it a
// private copy and stores the document only after Save.

#include "modules/conditions/limitssetup.h"
#include "ui/dialogs/modalparamdlg.h"

#include <memory>
#include <vector>

#include <json/value.h>

class ParamsDlg : public ModalParamDlg
{
  public:
    // `setup` outlives the dialog. View-only: no Save row, no lists.
    ParamsDlg(k7700::Ex::Setup& setup, bool viewOnly);

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override;
    // Every row: a parameter without values and actions is typed at once.
    bool IsTextRow(int) override { return true; }
    void SelectCurrentChoice(int id) override;

  private:
    // The parameter of row `id` (from 1), or null.
    const k7700::Ex::Param* ParamOf(int id) const;

    k7700::Ex::Setup& setup_;
    std::vector<std::shared_ptr<k7700::Ex::Param>> params_;
    // The values of the open choice list; a value choice carries its index,
    // an action the number of values plus its own index.
    std::vector<Json::Value> values_;
};
