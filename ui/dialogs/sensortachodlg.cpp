/*
 * Shows the fields of tacho_ as rows, offers preset values for them and turns typed text into
 * field values. BuildRows hands the base dialog pointers into tacho_ itself, so a picked choice is
 * stored there by StoreChoiceValue, while typed text goes through SetTextValue. A text that is
 * refused leaves its field as it was. The minimum speed is kept in Hz: it is multiplied by
 * speed_unit_factor for display and divided by it when typed, and both directions must use the
 * same factor.
 */
#include "ui/dialogs/sensortachodlg.h"

#include "core/base/exceptions.h"
#include "core/base/instrumentlimits.h"
#include "core/base/textconv.h"
#include "device/instrument/settingcodes.h"
#include "text/formatsettings.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/settingstexts.h"
#include "text/triggertexts.h"
#include "ui/dialogs/msgdlg.h"

#include <cmath>
#include <cstdlib>

namespace
{

int precision()
{
    return CurrentFormatSettings().precisionParams;
}

CString engineering(double value, int digits)
{
    return FormatNumber(value, digits, true, true, true, false);
}

CString min_speed_label()
{
    CString label;
    label.Format(L"%s [%s]", lang::TachoSensorDlg::MinSpeed().c_str(), k7700::speed_unit_label().c_str());
    return label;
}

// The lowest minimum speed, in Hz.
constexpr float kLowestMinSpeed = 0.01f;

} // namespace

void CSensorTachoDlg::BuildRows()
{
    k7700::SensorTacho& t = tacho_;
    // The last argument of each AddRow is the byte size of the field behind the pointers, 4 or 8.
    // FillChoices passes the same size with its values, so a field that changes type needs both
    // places changed.
    AddRow(TachoLevelCaption(), FormatRowValue(CODE_TRIG_LEVEL, engineering(t.trigThreshold, precision())),
           CODE_TRIG_LEVEL, &t.trigThreshold, &t.trigThreshold, 4);
    AddRow(TrigEdgeLabel(), FormatRowValue(CODE_TRIG_EDGE, TrigEdgeText(&t.trigEdge)), CODE_TRIG_EDGE,
           &t.trigEdge, &t.trigEdge, 4);
    AddRow(PulsesPerRotationLabel(), FormatRowValue(CODE_PPR, engineering(t.ppr, 5)), CODE_PPR, &t.ppr,
           &t.ppr, 8);
    AddRow(lang::TachoSensorDlg::SpeedMul(),
           FormatRowValue(CODE_SPEED_COEF, FormatNumber(t.speedCoef, precision(), true, false, false, false)),
           CODE_SPEED_COEF, &t.speedCoef, &t.speedCoef, 8);
    AddRow(
        min_speed_label(),
        FormatRowValue(CODE_MIN_SPEED, engineering(t.minSpeedHz * k7700::speed_unit_factor(), precision())),
        CODE_MIN_SPEED, &t.minSpeedHz, &t.minSpeedHz, 8);
}

void CSensorTachoDlg::FillChoices(int id)
{
    MyListBox& list = *Submenu();
    const CString user = lang::MeasDlg::user();
    switch (id) {
    case CODE_TRIG_EDGE:
        // The values are int32_t to agree with the size 4 given here and in the Edge row.
        for (int32_t v : {0, 1})
            list.AddRow(CString(), TrigEdgeText(&v), 0, nullptr, &v, 4);
        break;
    case CODE_PPR: {
        const double one = 1.0;
        list.AddRow(CString(), engineering(one, 5), 0, nullptr, &one, 8);
        // The "user" row has id 1 and carries no value, because its number is still to be typed.
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    }
    case CODE_MIN_SPEED: {
        // Only the text is scaled; the value handed over stays in Hz. With a factor of 60 the row
        // reads 30 and stores 0.5.
        const double half = 0.5;
        list.AddRow(CString(), engineering(half * k7700::speed_unit_factor(), precision()), 0, nullptr, &half,
                    8);
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    }
    case CODE_SPEED_COEF: {
        const double one = 1.0;
        list.AddRow(CString(), FormatNumber(one, precision(), true, false, false, false), 0, nullptr, &one,
                    8);
        list.AddRow(CString(), user, 1, nullptr, nullptr, 0);
        break;
    }
    default:
        break; // the trigger level is typed at once
    }
}

bool CSensorTachoDlg::IsTextRow(int id)
{
    return id == CODE_TRIG_LEVEL;
}

// Answers false after a message box when the text is refused. An id without a case is accepted and
// stores nothing.
bool CSensorTachoDlg::SetTextValue(const CString& text, int id)
{
    switch (id) {
    case CODE_TRIG_LEVEL: {
        // wcstod reads the leading number and ignores the rest, so "2.5x" gives 2.5. Text without
        // a number gives 0, which the check for a positive level refuses.
        const double typed = std::wcstod(text.GetString(), nullptr);
        // "nan", "inf" and numbers beyond the double range are no level.
        if (!std::isfinite(typed)) {
            MsgDlgInvalidValue(lang::TachoSensorDlg::TrigLevel().c_str(), text.GetString());
            return false;
        }
        const float level = static_cast<float>(typed);
        // Tested after narrowing to float, so a number such as 1e-60, which becomes 0 as a float,
        // is refused as well.
        if (level <= 0.0f) {
            MsgDlgMustBeGreater(lang::TachoSensorDlg::TrigLevel().c_str(), text.GetString(), L"0");
            return false;
        }
        // The largest level the instrument's tacho inputs take, in volts.
        const float highest = k7700::instrument_limits().maxTachoEntry;
        if (level > highest) {
            // The one value that is corrected instead of refused.
            MsgDlgMustBeLess(lang::TachoSensorDlg::TrigLevel().c_str(), text.GetString(),
                             engineering(highest, precision()).GetString());
            tacho_.trigThreshold = highest;
            return true;
        }
        tacho_.trigThreshold = level;
        return true;
    }
    case CODE_PPR: {
        // Whole pulses only: "-3" is taken as 3 and "2.7" as 2, while "0.5" is cut to 0 and
        // refused.
        const long pulses = std::labs(std::wcstol(text.GetString(), nullptr, 10));
        if (pulses == 0) {
            MsgDlgMustBeGreater(lang::TachoSensorDlg::TachoPulsesPerRotation().c_str(), text.GetString(),
                                L"0");
            return false;
        }
        tacho_.ppr = static_cast<double>(pulses);
        return true;
    }
    case CODE_MIN_SPEED: {
        const double hz = std::wcstod(text.GetString(), nullptr) / k7700::speed_unit_factor();
        if (!std::isfinite(hz)) {
            MsgDlgInvalidValue(lang::TachoSensorDlg::MinSpeed().c_str(), text.GetString());
            return false;
        }
        // The float limit widens to slightly less than 0.01, so a typed 0.01 passes when the
        // factor is 1. Negative speeds are refused here too.
        if (hz < static_cast<double>(kLowestMinSpeed)) {
            MsgDlgMustBeGreaterOrEq(
                lang::TachoSensorDlg::MinSpeed().c_str(), text.GetString(),
                engineering(kLowestMinSpeed * k7700::speed_unit_factor(), precision()).GetString());
            return false;
        }
        tacho_.minSpeedHz = hz;
        return true;
    }
    case CODE_SPEED_COEF: {
        double value = 0.0;
        // This conversion reports unreadable text by an exception, whose message is shown, where
        // wcstod in the other rows would give 0.
        try {
            value = k7700::text_to_double(text.str());
        } catch (const k7700::Exceptions::Exception& error) {
            CString message;
            error.GetMessage(message);
            MsgDlgOk(lang::Messages::Error(), message);
            return false;
        }
        // The negated comparison also refuses NaN, which a plain "value <= 0.0" would let through.
        // Infinity is caught by the upper limit below.
        if (!(value > 0.0)) {
            MsgDlgMustBeGreater(lang::TachoSensorDlg::SpeedMul().c_str(), text.GetString(),
                                engineering(0.0, precision()).GetString());
            return false;
        }
        if (value > kMaxSpeedMultiplier) {
            MsgDlgInvalidValue(lang::TachoSensorDlg::SpeedMul().c_str(), text.GetString());
            return false;
        }
        tacho_.speedCoef = value;
        return true;
    }
    default:
        return true;
    }
}
