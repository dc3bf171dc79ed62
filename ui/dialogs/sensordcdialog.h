#pragma once
// The dialog of a DC input's sensor: sensitivity and offset (in mV, or mA
// when the DC inputs measure current), unit, name and mounting angle. It
// edits a copy; the opener takes it back after Save. Over all DC channels
// at once it leaves out the mounting angle.

#include "core/base/sensor.h"
#include "files/sensorsfiles.h"
#include "ui/dialogs/modalparamdlg.h"

#include <memory>

class SensorHelperWindow;

class CSensorDCDialog : public ModalParamDlg
{
  public:
    CSensorDCDialog();
    ~CSensorDCDialog() override;
    // Builds the angle picture too, unless view only.
    void Setup(const k7700::SensorType& sensor, bool allChannels, bool viewOnly);
    const k7700::SensorType& GetSensor() const { return sensor_; }
    // The angle picture beside the Position choices; null in view-only use.
    SensorHelperWindow* AngleHelp() const { return angleHelp_.get(); }

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override;
    CString GetCurNumberText() override;
    int GetEditMode() override;
    int GetEditMaxLength(int id) override;
    bool IsTextRow(int id) override;
    void SelectCurrentChoice(int id) override;
    int GetSubmenuMaxBottom(int id) override;
    int GetSubmenuWidth(int id) override;
    void OnSubmenuOpened() override;
    void OnSubmenuClosed() override;

  private:
    k7700::SensorEntry CurrentEntry() const;
    void PickSensorType(bool ask);

    std::unique_ptr<SensorHelperWindow> angleHelp_;
    bool showAllChannels_ = false;
    k7700::SensorType sensor_;
    k7700::SensorList sensorList_;
};
