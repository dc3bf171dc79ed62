#pragma once
// The rotor of a balancing project: operating speed, rotor mass, the
// correction radius of each plane and the balance quality grade, each shown
// and typed in the unit the project shows it in; beside the grade the
// permissible unbalance that follows from them. It edits a copy of the
// project's record; the page applies it after Save.

#include <optional>

#include "files/unitconverter.h"
#include "model/project/balancerrecords.h"
#include "ui/dialogs/modalparamdlg.h"

namespace k7700
{
class ProjectBalancer;
}

class BalRotorDialog : public ModalParamDlg
{
  public:
    static constexpr int kRowMass = 145, kRowRadius1 = 146, kRowRadius2 = 147, kRowOperatingSpeed = 148,
                         kRowQualityGrade = 149;

    // Copies the project's record and builds the conversions from the stored
    // units (kg, mm, Hz) to the shown ones; throws utils::UtilsError when a
    // shown unit cannot be converted. The project must outlive the dialog.
    void Init(const k7700::ProjectBalancer& project);

    k7700::BalancerRecord record;

  protected:
    void BuildRows() override;
    void FillChoices(int id) override;
    bool SetTextValue(const CString& text, int id) override;
    void ApplyChoice() override { StoreChoiceValue(); }
    CString GetCurNumberText() override;

  private:
    // The stored field and conversion of a typed row, or null.
    double* Field(int id, const UnitConverter** conversion);

    const k7700::ProjectBalancer* project_ = nullptr;
    std::optional<UnitConverter> mass_, radius_, speed_;
};
