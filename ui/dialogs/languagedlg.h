#pragma once
// The language dialog: one row that chooses the user-interface language
// among the language files of the language folder, in a copy of the global
// settings. With its single row the choice list opens at once.

#include "device/instrument/instrumentglobals.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>
#include <string>
#include <vector>

class LanguageDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowLanguage = 12;

    // Copies the settings and lists the languages of `folder` that the
    // instrument offers in the layout in force (names with "_" never).
    void Init(const InstrumentGlobals& globals, const std::wstring& folder);

    InstrumentGlobals settings;
    std::vector<std::wstring> names;
    int32_t index = -1; // of the current language in names; -1 when not listed

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    void ApplyChoice() override;
};
