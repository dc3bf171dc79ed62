#pragma once
// The dialog of an AC measuring point: the sensor on the channel (type, ICP
// supply, sensitivity, unit, name, mounting angle, the DC channel of a
// probe's gap; serial number, axis and correction of a wireless sensor),
// the ISO machine class and the rolling bearing at the point. It edits
// copies; the opener takes them back after Save.
//
// One channel shows all three; the all-channels modes show the sensor, the
// bearing or the machine rows alone, over the first channel's record and
// the row states that say which rows the channels share.

#include "core/base/sensor.h"
#include "files/sensorsfiles.h"
#include "model/project/machineclass.h"
#include "model/project/measpoint.h"
#include "ui/dialogs/modalparamdlg.h"

#include <cstdint>
#include <memory>
#include <vector>

class HelperWindow;
class SensorHelperWindow;

class AcPointDialog : public ModalParamDlg
{
  public:
    AcPointDialog();
    ~AcPointDialog() override;

    void SetupChannel(const k7700::Sensor& sensor, const k7700::Bearing& bearing,
                      const k7700::MachineClass& machine);
    void SetupAllAc(const k7700::Sensor& sensor);
    void SetupAllBearings(const k7700::Bearing& bearing);
    void SetupAllMachines(const k7700::MachineClass& machine);

    const k7700::Sensor& GetSensor() const { return sensor_; }
    const k7700::Bearing& GetBearing() const { return bearing_; }
    const k7700::MachineClass& GetMachine() const { return machine_; }
    // The sensor-angle picture beside the Position choices.
    SensorHelperWindow* AngleHelp() const { return angleHelp_.get(); }

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override;
    bool CanClose() override;
    int GetSubmenuMaxBottom(int id) override;
    int GetSubmenuWidth(int id) override;
    CString GetCurNumberText() override;
    int GetEditMode() override;
    int GetEditMaxLength(int id) override;
    bool IsTextRow(int id) override;
    void OnSubmenuOpened() override;
    void OnSubmenuClosed() override;
    void OnChoiceChanged() override;
    void SelectCurrentChoice(int id) override;
    void OnSubmenuEvent() override;

  private:
    void PrepareHelpers();
    void LoadSerials();
    void BuildSensorRows();
    void BuildMachineRows();
    void BuildBearingRows();
    void ApplyBearingChoice(int32_t value);
    void PickSensor(bool ask);
    bool IsWireless() const;

    k7700::Sensor sensor_;
    k7700::MachineClass machine_;
    k7700::Bearing bearing_;
    k7700::SensorList sensorList_;
    bool serialsLoaded_ = false;
    std::vector<uint32_t> storedSerials_;
    bool showAllChannels_ = false;
    bool showSensor_ = false;
    bool showBearing_ = false;
    bool showMachine_ = false;
    std::unique_ptr<HelperWindow> groupHelp_;
    std::unique_ptr<SensorHelperWindow> angleHelp_;
    double lengthFactor_ = 1.0; // millimetres per shown length unit
    double lengthFactorInverse_ = 1.0;
    int32_t bearingChoice_ = 2;
};
