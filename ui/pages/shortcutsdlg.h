#pragma once
// The shortcut assignment dialog: one row per shortcut key (or only the one
// to assign), each choosing among the main-menu actions the calling page
// offers. An entry that holds an action the page does not offer keeps it
// and shows its name. Opened for one key it has a single row, whose list
// opens at once.

#include "ui/dialogs/modalparamdlg.h"
#include "ui/pages/screenservices.h"

#include <cstdint>
#include <vector>

class ShortcutsDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowShortcut = 1; // every shortcut row

    std::vector<int32_t> table;               // a copy of the shortcut table
    std::vector<MainMenuActionEntry> actions; // offered, in main-menu order
    int32_t index = -1;                       // the one shortcut to edit; -1 all

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
};
