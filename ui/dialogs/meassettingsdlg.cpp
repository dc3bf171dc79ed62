/*
 * Builds the rows of the trigger settings dialog and turns choices and typed text back into
 * values. Setup must come first: it copies the record and keeps pointers to the limits and the
 * module settings, which must outlive the dialog. The rows carry the addresses of fields in this
 * object, so a taken choice is written straight into the copy, while typed text goes through
 * SetTextValue, which checks or corrects it. The base class then rebuilds the rows, so rows that
 * depend on the trigger source or the run-up mode follow each change. Result hands the edited copy
 * back.
 */
#include "ui/dialogs/meassettingsdlg.h"

#include "core/base/instrumentlimits.h"
#include "device/instrument/modulsettings.h"
#include "text/channelnames.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "text/numberformat.h"
#include "text/sensortexts.h"
#include "text/settingstexts.h"
#include "text/triggertexts.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{

using Text = const std::wstring& (*)();

// Pairs a stored value with the function that yields its text. Holding the function rather than
// the string means the text is fetched at the moment a row or choice is built.
struct Named {
    int32_t value;
    Text text;
};

constexpr Named kAnalyzerModes[] = {{1, &lang::TrigDlg::TrigmodeRetrig}, {0, &lang::TrigDlg::TrigmodeSingle}};
constexpr Named kRunupModes[] = {
    {k7700::RUNUP_ASAP, &lang::TrigDlg::RunupModeAsap},
    {k7700::RUNUP_MANUAL, &lang::TrigDlg::RunupModeManual},
    {k7700::RUNUP_SPEED, &lang::TrigDlg::RunupModeSpeed},
    {k7700::RUNUP_TIME, &lang::TrigDlg::RunupModeTime},
    {k7700::RUNUP_TIME_OR_SPEED, &lang::TrigDlg::RunupModeTimeOrSpeed},
    {k7700::RUNUP_ASAP_ALL, &lang::TrigDlg::RunupModeAsapAll},
};
// In the order of the choice list.
constexpr Named kSources[] = {
    {k7700::TRIGGER_FREE_RUN, &lang::TrigDlg::TriggerFreerun},
    {k7700::TRIGGER_EXTERNAL, &lang::TrigDlg::TriggerExternal},
    {k7700::TRIGGER_MANUAL, &lang::TrigDlg::TriggerManual},
    {k7700::TRIGGER_MANUAL_SEQUENTIAL, &lang::TrigDlg::TriggerManualSequential},
    {k7700::TRIGGER_AMPLITUDE, &lang::TrigDlg::TriggerAmplitude},
    {k7700::TRIGGER_TACHO, &lang::TrigDlg::TriggerTacho},
};
// Percent values offered beside free entry. They are 32 bits wide because the row edits
// pretrigger_, not the byte in the record.
constexpr int32_t kPretriggerChoices[] = {100, 50, 25, 10, 0, -10, -25, -50, -100};

template <size_t N> CString name_of(const Named (&table)[N], int32_t value)
{
    for (const Named& n : table)
        if (n.value == value)
            return CString(n.text());
    return CString(L"???");
}

CString yes_no(uint8_t flag)
{
    return CString(flag ? lang::Common::yes() : lang::Common::no());
}

CString integer_text(int32_t value)
{
    CString s;
    s.Format(L"%d", value);
    return s;
}

int precision()
{
    return CurrentFormatSettings().precisionParams;
}

// The number at the start of the text; 0 without one.
double typed_number(const CString& text)
{
    return std::wcstod(text.str().c_str(), nullptr);
}

} // namespace

// The pretrigger is widened into its own 32-bit field because its row is declared four bytes wide;
// writing four bytes over the record's single byte would run into the fields after it.
void CMeasSettingsDialog::Setup(const MeasTriggerSettings& settings, const k7700::InstrumentLimits& limits,
                                const ModulSettings& modul, uint32_t modulCount, uint32_t acPerModul)
{
    settings_ = settings;
    pretrigger_ = settings.trigger.pretrigger;
    limits_ = &limits;
    modul_ = &modul;
    modulCount_ = modulCount;
    acPerModul_ = acPerModul;
}

// The pretrigger is clamped before it is narrowed back to a byte. If the limits let 200 through
// SetTextValue, the result is 100; a plain cast would turn 200 into -56.
MeasTriggerSettings CMeasSettingsDialog::Result() const
{
    MeasTriggerSettings result = settings_;
    result.trigger.pretrigger = static_cast<int8_t>(std::clamp(pretrigger_, -100, 100));
    return result;
}

// Without module settings, or without a sensor on the trigger channel, the caption is asked for
// with no unit. The channel comes from the edited copy, so choosing another channel changes the
// caption at the next rebuild.
CString CMeasSettingsDialog::TriggerLevelLabel() const
{
    const k7700::Sensor* sensor = modul_ ? modul_->GetSensor(settings_.trigger.channel) : nullptr;
    if (!sensor)
        return AmplTrigLevelUnitCaption(nullptr);
    const k7700::Unit unit = sensor->GetUnit();
    return AmplTrigLevelUnitCaption(&unit);
}

// Appends the trigger channel's unit in brackets, or "[-]" when no sensor can be found.
CString CMeasSettingsDialog::UnitLabel(const std::wstring& text) const
{
    CString label;
    const k7700::Sensor* sensor = modul_ ? modul_->GetSensor(settings_.trigger.channel) : nullptr;
    if (sensor) {
        const k7700::Unit unit = sensor->GetUnit();
        label.Format(L"%s [%s]", text.c_str(), UnitText(&unit).GetString());
    } else {
        label.Format(L"%s [-]", text.c_str());
    }
    return label;
}

// Runs again after each change, so row states are worked out here from the current record. Each
// row receives the address and byte size of its field; the size must match the field, because
// choices are compared and stored as raw bytes.
void CMeasSettingsDialog::BuildRows()
{
    k7700::TriggerParam& t = settings_.trigger;
    const bool single = modulCount_ <= 1;
    // The amplitude trigger needs a single module. With more, the record itself is changed to free
    // run, since FillChoices would not offer the amplitude source and the rows below `single` are
    // left out.
    if (!single && t.source == k7700::TRIGGER_AMPLITUDE)
        t.source = k7700::TRIGGER_FREE_RUN;
    // Speeds are stored in Hz and shown multiplied by this factor; SetTextValue divides by it.
    // With a factor of 60, a stored 10 shows as 600, and a typed 600 is stored as 10 again.
    const double speedFactor = SpeedUnitFactor();
    auto speed_text = [speedFactor](float hz) {
        return FormatNumber(hz * speedFactor, 3, true, true, true, false);
    };

    AddRow(AnalyzerTriggerModeCaption(), AnalyzerTriggerModeText(&t.startOnTrigger), kRowAnalyzerMode,
           &t.startOnTrigger, &t.startOnTrigger, 4);
    AddRow(RunupTriggerModeCaption(), RunupModeText(&t.runupStart), kRowRunupMode, &t.runupStart,
           &t.runupStart, 4);
    CString label = RunupSpeedCaption();
    // The combined mode uses both steps, so it enables the speed row and the time row together.
    // Other modes leave the row of an unused step disabled.
    const bool bySpeed = t.runupStart == k7700::RUNUP_SPEED || t.runupStart == k7700::RUNUP_TIME_OR_SPEED;
    const bool byTime = t.runupStart == k7700::RUNUP_TIME || t.runupStart == k7700::RUNUP_TIME_OR_SPEED;
    AddRow(label, RunupSpeedStepText(&t.speedChange), kRowSpeedChange, &t.speedChange, &t.speedChange, 4,
           CString(), CString(), 0, bySpeed);
    AddRow(RunupTimeCaption(), FormatNumber(t.timeChange, precision(), true, true, true, false),
           kRowTimeChange, &t.timeChange, &t.timeChange, 4, CString(), CString(), 0, byTime);
    label = SpeedUnitSuffixedText(CString(lang::TrigDlg::RunupMinimumSpeed()));
    // Zero stands for no lower limit. Typing 0 therefore has the same effect as picking the
    // undefined choice.
    AddRow(label, t.runupMinSpeed == 0 ? CString(lang::MeasDlg::undef()) : speed_text(t.runupMinSpeed),
           kRowMinSpeed, &t.runupMinSpeed, &t.runupMinSpeed, 4);
    label = SpeedUnitSuffixedText(CString(lang::TrigDlg::RunupMaximumSpeed()));
    // FLT_MAX stands for no upper limit. The exact comparison works because the undefined choice
    // stores that same constant.
    AddRow(label, t.runupMaxSpeed == FLT_MAX ? CString(lang::MeasDlg::undef()) : speed_text(t.runupMaxSpeed),
           kRowMaxSpeed, &t.runupMaxSpeed, &t.runupMaxSpeed, 4);
    AddRow(TriggerSourceCaption(), name_of(kSources, t.source), kRowTriggerSource, &t.source, &t.source, 4);

    if (single) {
        const bool amplitude = t.source == k7700::TRIGGER_AMPLITUDE;
        // Channel and level serve the amplitude trigger and the amplitude tacho alike, so either
        // one enables them. Hysteresis below belongs to the tacho alone, negative averaging to the
        // amplitude trigger alone.
        const bool levelInUse = amplitude || t.levelTacho != 0;
        AddRow(CString(lang::TrigDlg::UseAmplTacho()), yes_no(t.levelTacho), kRowUseAmplTacho, &t.levelTacho,
               &t.levelTacho, 1);
        AddRow(AmplTrigChannelCaption(), ChannelNumberText(&t.channel, 1), kRowChannel, &t.channel,
               &t.channel, 1, CString(), CString(), 0, levelInUse);
        AddRow(TriggerLevelLabel(), FormatNumber(t.level, precision(), true, true, true, false), kRowLevel,
               &t.level, &t.level, 4, CString(), CString(), 0, levelInUse);
        AddRow(UnitLabel(lang::TrigDlg::AmplTachoHysteresis()),
               FormatNumber(t.hysteresis, precision(), true, true, true, false), kRowHysteresis,
               &t.hysteresis, &t.hysteresis, 4, CString(), CString(), 0, t.levelTacho != 0);
        AddRow(CString(lang::TrigDlg::NegativeAveraging()), yes_no(settings_.negativeAveraging),
               kRowNegativeAveraging, &settings_.negativeAveraging, &settings_.negativeAveraging, 1,
               CString(), CString(), 0, amplitude);
    }
    // Free run has no trigger event to measure back from, so the row is disabled there, though the
    // value is kept.
    AddRow(PretrigLabel(), integer_text(pretrigger_), kRowPretrigger, &pretrigger_, &pretrigger_, 4,
           CString(), CString(), 0, t.source != k7700::TRIGGER_FREE_RUN);
}

// The type given to AddChoice must be as wide as the row's field in BuildRows. Rows not handled
// here leave the list empty, which makes the base class open the text editor for those that
// IsTextRow names.
void CMeasSettingsDialog::FillChoices(int id)
{
    switch (id) {
    case kRowAnalyzerMode:
        for (const Named& n : kAnalyzerModes)
            AddChoice<int32_t>(CString(n.text()), n.value);
        break;
    case kRowRunupMode:
        for (const Named& n : kRunupModes)
            AddChoice<int32_t>(CString(n.text()), n.value);
        break;
    case kRowMinSpeed:
        AddChoice<float>(CString(lang::MeasDlg::undef()), 0.0f);
        AddUserChoice();
        break;
    case kRowMaxSpeed:
        AddChoice<float>(CString(lang::MeasDlg::undef()), FLT_MAX);
        AddUserChoice();
        break;
    case kRowTriggerSource:
        for (const Named& n : kSources)
            if (n.value != k7700::TRIGGER_AMPLITUDE || modulCount_ <= 1)
                AddChoice<int32_t>(CString(n.text()), n.value);
        break;
    case kRowPretrigger:
        for (int32_t p : kPretriggerChoices)
            AddChoice<int32_t>(integer_text(p), p);
        AddUserChoice();
        break;
    case kRowChannel:
        // A channel is stored in one byte. The bound of 256 keeps the cast from wrapping: with 300
        // channels, 0 to 255 are offered and none appears twice.
        for (uint32_t c = 0; c < acPerModul_ && c < 256; ++c) {
            const auto channel = static_cast<uint8_t>(c);
            AddChoice<uint8_t>(ChannelNumberText(&channel, 1), channel);
        }
        break;
    case kRowUseAmplTacho:
    case kRowNegativeAveraging:
        AddChoice<uint8_t>(CString(lang::Common::yes()), 1);
        AddChoice<uint8_t>(CString(lang::Common::no()), 0);
        break;
    default:
        break;
    }
}

// False means the value was refused after a message and the record is unchanged; the base class
// then does not mark the row as edited. Text without a leading number counts as 0.
bool CMeasSettingsDialog::SetTextValue(const CString& text, int id)
{
    k7700::TriggerParam& t = settings_.trigger;
    const double number = typed_number(text);
    // The limits' pretrigger range and smallest run-up steps.
    const int32_t minPretrigger = limits_ ? limits_->unnamedInt1 : -100;
    // The fallbacks apply only when Setup has not supplied limits.
    const int32_t maxPretrigger = limits_ ? limits_->unnamedInt2 : 100;
    const float minSpeedStep = limits_ ? limits_->unnamedFloat1 : 0.01f;
    const float minTimeStep = limits_ ? limits_->unnamedFloat2 : 0.1f;
    const double speedFactor = SpeedUnitFactor();
    switch (id) {
    case kRowPretrigger: {
        // Parsed as an integer, so "12.7" becomes 12. A number too large for the type saturates
        // and fails the range checks instead of wrapping.
        const long value = std::wcstol(text.str().c_str(), nullptr, 10);
        if (value < minPretrigger) {
            MsgDlgMustBeGreaterOrEq(lang::TrigDlg::Pretrig().c_str(), text, integer_text(minPretrigger));
            return false;
        }
        if (value > maxPretrigger) {
            MsgDlgMustBeLessOrEq(lang::TrigDlg::Pretrig().c_str(), text, integer_text(maxPretrigger));
            return false;
        }
        pretrigger_ = static_cast<int32_t>(value);
        return true;
    }
    case kRowLevel:
        t.level = static_cast<float>(number);
        return true;
    case kRowSpeedChange:
        // Steps are corrected, not refused: the sign is dropped and a value that is too small is
        // raised. With a factor of 1 and a minimum of 0.01, a typed -0.005 becomes 0.005 and then
        // 0.01.
        t.speedChange = std::max(static_cast<float>(std::fabs(number) / speedFactor), minSpeedStep);
        return true;
    case kRowTimeChange:
        t.timeChange = std::max(static_cast<float>(std::fabs(number)), minTimeStep);
        return true;
    case kRowMinSpeed:
    case kRowMaxSpeed: {
        // The check is made in double precision after conversion to Hz, before narrowing, because
        // a value above FLT_MAX cannot be held in the float field.
        const double hz = number / speedFactor;
        const CString label = GetCurTextTrimmed();
        if (hz > FLT_MAX) {
            MsgDlgMustBeLessOrEq(label, text,
                                 FormatNumber(FLT_MAX * speedFactor, 3, true, true, true, false));
            return false;
        }
        if (hz < 0) {
            MsgDlgMustBeGreaterOrEq(label, text, L"0");
            return false;
        }
        (id == kRowMinSpeed ? t.runupMinSpeed : t.runupMaxSpeed) = static_cast<float>(hz);
        return true;
    }
    case kRowHysteresis: {
        const auto value = static_cast<float>(number);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(value > 0)) {
            MsgDlgMustBeGreater(lang::TrigDlg::AmplTachoHysteresis().c_str(), text, L"0");
            return false;
        }
        t.hysteresis = value;
        return true;
    }
    default:
        return true;
    }
}
