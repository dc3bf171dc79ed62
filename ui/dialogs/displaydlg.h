#pragma once
// The display dialog: the display brightness (through the brightness
// dialog), the touchscreen switch of the panel layouts and the time after
// which the display turns off. Brightness and turn-off time belong to the
// power scheme; the dialog edits a copy of the global settings, whose
// turn-off field takes the scheme's time when the dialog opens.

#include "device/instrument/instrumentglobals.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>

class SystemPowerManagement;

class DisplayDlg : public ModalParamDlg
{
  public:
    static constexpr int kRowTouchscreen = 30;
    static constexpr int kRowTurnOff = 34;
    static constexpr int kRowBrightness = 35;
    static constexpr uint32_t kMaxTurnOffMinutes = 600;

    // Copies the settings; with a loaded power scheme (may be null) reads
    // the brightness and the turn-off time from it.
    void Init(const InstrumentGlobals& globals, SystemPowerManagement* power);

    InstrumentGlobals settings;
    int32_t brightness = 100; // percent
    int32_t turnOffFound = 0; // minutes, as the scheme had it at opening
    bool powerLoaded = false;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    bool IsTextRow(int id) override { return id == kRowTurnOff; }
    bool HasChoices(int id) override;
};
