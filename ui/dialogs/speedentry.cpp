#include "ui/dialogs/speedentry.h"

#include "core/base/datatype.h"
#include "device/instrument/instrumentglobals.h"
#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include <cmath>
#include <cwchar>

namespace
{

constexpr double kMaxHz = 50000.0;
constexpr double kMaxMetresPerSecond = 1000.0;

bool is_frequency(const k7700::Unit& unit)
{
    return k7700::units_convertible(&unit, &k7700::units::Hz, false, false);
}

bool is_velocity(const k7700::Unit& unit)
{
    return k7700::units_convertible(&unit, &k7700::units::m_s, false, false);
}

int32_t type_of(const k7700::DataBuffer* buffer)
{
    return buffer->currentType != nullptr ? static_cast<int32_t>(buffer->currentType->dataType) : -1;
}

} // namespace

SpeedEntryKind SpeedEntryKindOf(bool isSpeed, bool linear)
{
    if (!isSpeed)
        return {lang::Common::LineFrequency(), lang::SpeedDetection::EnterLineFreq(), FrequencyUnit()};
    if (linear)
        return {lang::Common::LinearSpeed(), lang::MenuAnalyzer::EnterLinearSpeed(),
                GlobalSettings().GetSurfaceSpeedUnit()};
    return {lang::Common::Speed(), lang::MenuAnalyzer::EnterSpeed(), SpeedUnit()};
}

bool CheckTypedSpeed(const CString& text, const k7700::Unit& unit, const CString& title, double& value,
                     CString& refusal)
{
    const double typed = std::wcstod(text.GetString(), nullptr);
    if (!std::isfinite(typed)) {
        // "nan" and "inf" read as numbers; neither is a speed.
        refusal.Format(L"%s: %s", title.GetString(), text.GetString());
        return false;
    }
    const double candidate = std::fabs(typed);
    double limit = 0.0;
    k7700::Unit limitUnit;
    double converted = 0.0;
    if (is_frequency(unit)) {
        converted = k7700::convert_value(candidate, &unit, &k7700::units::Hz);
        limit = kMaxHz;
        limitUnit = k7700::units::Hz;
    } else if (is_velocity(unit)) {
        converted = k7700::convert_value(candidate, &unit, &k7700::units::m_s);
        limit = kMaxMetresPerSecond;
        limitUnit = k7700::units::m_s;
    } else {
        value = candidate;
        return true;
    }
    if (converted > limit) {
        const double limitInUnit = k7700::convert_value(limit, &limitUnit, &unit);
        refusal.Format(L"%s: %s %s", title.GetString(), lang::Messages::MustBeLessOrEq().c_str(),
                       (ShortNumberText(limitInUnit) + L" " + UnitText(&unit)).GetString());
        return false;
    }
    value = candidate;
    return true;
}

bool EnterSpeedValue(bool isSpeed, bool linear, k7700::ValueWithUnit* out, bool withWarning)
{
    const SpeedEntryKind kind = SpeedEntryKindOf(isSpeed, linear);
    CString prompt;
    prompt.Format(L"%s [%s]", kind.prompt.GetString(), UnitText(&kind.unit).GetString());
    const CString hint =
        isSpeed && withWarning ? CString(lang::SpeedDetection::EnterSpeedWarning()) : CString();
    for (;;) {
        CTextEditDlg dialog(prompt, CString(), 20, nullptr, CTextEditDlg::kNumber, hint);
        if (dialog.DoModal() != 1)
            return false;
        double value = 0.0;
        CString refusal;
        if (CheckTypedSpeed(dialog.GetText(), kind.unit, kind.title, value, refusal)) {
            out->Set(value, kind.unit);
            return true;
        }
        MsgDlgOk(lang::Messages::Error(), refusal);
    }
}

// ---- SpeedDetection -----------------------------------------------------------------

bool SpeedDetection::Prepare(const std::vector<k7700::DataBuffer*>& buffers, bool pageNeedsSpeed,
                             bool enterByHand, bool linear, const k7700::ValueWithUnit& currentSpeed,
                             const SpeedSetting& setting)
{
    linear_ = linear;
    speed_ = currentSpeed;
    speedMeasured_ = 0;
    line_.Reset();
    lineMeasured_ = 0;
    speedNeeded_ = false;
    lineNeeded_ = false;

    bool motorCurrent = false, merol = false;
    for (const k7700::DataBuffer* buffer : buffers) {
        motorCurrent = motorCurrent || type_of(buffer) == k7700::DT_MCSA;
        merol = merol || type_of(buffer) == k7700::DT_MEROL;
    }
    if (motorCurrent) {
        // Both values of a motor-current analysis are measured before it;
        // that measurement is not offered.
        speedNeeded_ = lineNeeded_ = true;
        MsgDlgOk(lang::SpeedDetection::SpeedAndLineFreqCouldNotBeDetected(),
                 lang::SpeedDetection::ImproperSensor());
        return false;
    }
    const bool rightKind = currentSpeed.HasUnit() && (linear ? is_velocity(currentSpeed.GetUnit())
                                                             : is_frequency(currentSpeed.GetUnit()));
    if (rightKind)
        return true;
    if (setting.value > 0.0 && !(pageNeedsSpeed && setting.acquireAlways))
        return true;
    if (!pageNeedsSpeed && !merol)
        return true;
    speedNeeded_ = true;
    if (!enterByHand) {
        MsgDlgOk(lang::SpeedDetection::SpeedCouldNotBeDetected(), lang::SpeedDetection::ImproperSensor());
        return false;
    }
    if (!EnterSpeedValue(true, linear, &speed_, true))
        speed_.Set(0.0, linear ? k7700::units::m_s : k7700::units::Hz);
    return true;
}

void SpeedDetection::TakeResults(k7700::ValueWithUnit* speedOut, uint8_t* speedSet,
                                 k7700::ValueWithUnit* lineOut, uint8_t* lineSet) const
{
    if (speedOut != nullptr)
        *speedOut = speed_;
    if (speedSet != nullptr)
        *speedSet = speedMeasured_;
    if (lineOut != nullptr)
        *lineOut = line_;
    if (lineSet != nullptr)
        *lineSet = lineMeasured_;
}
