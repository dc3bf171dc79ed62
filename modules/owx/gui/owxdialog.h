#pragma once
// The deflection-shape settings dialog: the graph settings dialog of the
// measurement, its type row offering only the kinds the module stores
// (amplitude and phase, orders or frequency response), followed by the
// module settings: the FRF reference direction, the frequency the FRF
// animation shows and the vibration scale of the 3-D view. It edits copies;
// the caller reads them back after Save.

#include "model/project/measdef.h"
#include "modules/owx/owx_project.h"
#include "ui/dialogs/graphdialog.h"

namespace owx
{

// The whole text as a floating-point number into `out`; any failure leaves
// `out` as it was. Null `out` does nothing.
void ParseDoubleText(const CString& text, double* out);

class OwxDialog : public CGraphDialog
{
  public:
    static constexpr int kRowType = 1;
    static constexpr int kRowReference = 198;
    static constexpr int kRowFrequency = 199;
    static constexpr int kRowVibrationScale = 200;

    OwxDialog() { settings = Settings::Default(); }

    // `keepTriggers` as the graph settings dialog takes it.
    void Init(const k7700::MeasDefinition& definition, const Settings& settings, bool keepTriggers);

    // The measurement definition as kept after Save.
    k7700::MeasDefinition GetDefinition() const;

    Settings settings;

  protected:
    void BuildRows() override;
    // The type row offers the three kinds the module stores.
    void AdjustChoices(int id, const k7700::Param& param, k7700::VariableList& choices) override;
    bool SetTextValue(const CString& text, int id) override;
    bool IsTextRow(int id) override;
};

} // namespace owx
