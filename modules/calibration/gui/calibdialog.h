#pragma once
// The settings dialog of the calibration page over a copy of its settings:
// the view, the sensor, the units, the channel and sampling frequency, the
// input, the lengths and count of the measurements, the filters and the
// report export. The page copies the record back after Save.

#include "modules/calibration/kpsettings.h"
#include "ui/dialogs/modalparamdlg.h"

class CalibDialog : public ModalParamDlg
{
  public:
    enum Row {
        kView = 1,
        kSensitivity,
        kSensorUnit,
        kMeasUnit,
        kChannel,
        kFsc,
        kIcp,
        kTurnOffHp,
        kMeasCnt,
        kMeasLen,
        kSettlingLen,
        kSettlingHann,
        kDcCanceler,
        kFir,
        kHighpass,
        kLowpass,
        kEnvelope,
        kExportCsv,
    };

    KpSettings settings;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    // Turning the report on asks for its file.
    void ApplyChoice() override;
    bool IsTextRow(int id) override;

  private:
    // The report's file from the file dialog; an existing file with data in
    // it is emptied when the user asks for that.
    void ChooseCsvPath();
};
