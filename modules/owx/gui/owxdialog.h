#pragma once
// The deflection-shape settings dialog: the kind of measurement the module
// stores (amplitude and phase, orders or frequency response) and the module
// settings: the FRF reference direction, the frequency the FRF animation
// shows and the vibration scale of the 3-D view. It edits copies; the
// caller reads them back after Save.

#include "model/project/measdef.h"
#include "modules/owx/owx_project.h"
#include "ui/dialogs/modalparamdlg.h"

namespace owx
{

// The whole text as a floating-point number into `out`; any failure leaves
// `out` as it was. Null `out` does nothing.
void ParseDoubleText(const CString& text, double* out);

class OwxDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowType = 1;
    static constexpr int kRowReference = 198;
    static constexpr int kRowFrequency = 199;
    static constexpr int kRowVibrationScale = 200;

    OwxDialog() { settings = Settings::Default(); }

    void Init(const k7700::MeasDefinition& definition, const Settings& settings, bool flag);

    k7700::MeasDefinition definition;
    Settings settings;
    bool flag = false;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    // A new kind of measurement takes that kind's default parameters.
    void ApplyChoice() override;
    bool SetTextValue(const CString& text, int id) override;
    bool IsTextRow(int id) override;
};

} // namespace owx
