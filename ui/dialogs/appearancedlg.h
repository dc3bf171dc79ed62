#pragma once
// The appearance dialog: the colour scheme (black, white or a custom scheme
// file of the colour-scheme folder), the button text colour of the
// key-legend layouts and the right-hand buttons of the panel layouts, in a
// copy of the global settings. It also writes the scheme in use to the
// data volume for editing elsewhere, and deletes custom scheme files.

#include "device/instrument/instrumentglobals.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>
#include <string>
#include <vector>

class CAppearanceDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowColorScheme = 21;
    static constexpr int kRowRightButtons = 23;
    static constexpr int kRowButtonTextColor = 24;
    static constexpr int32_t kCustomScheme = 2;
    static constexpr int32_t kCreateScheme = 3;

    // Copies the settings, takes the layout in force and lists the schemes
    // of `schemeFolder`.
    void Init(const InstrumentGlobals& globals, int32_t layoutMode, bool rightButtons,
              const std::wstring& schemeFolder);

    InstrumentGlobals settings;
    int32_t layoutMode = 0;
    uint8_t rightButtons = 0;
    std::vector<std::wstring> schemes;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    void ApplyChoice() override;
    void SelectCurrentChoice(int id) override;
    // "Del" is offered on a custom scheme only.
    void OnChoiceChanged() override;
    void OnSubmenuClosed() override { SetDeleteKey(false); }
    void OnSubmenuEvent() override;

  private:
    std::wstring schemeFolder_;
};
