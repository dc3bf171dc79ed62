/*
 * Names, converts, displays and limits the settings for when and how long a measurement runs.
 * TextToValue turns typed text into the stored unit, CheckTyped refuses values out of range, and
 * ValueToText produces the display text, in most classes also for the limit quoted in an error.
 * The durations in minutes share one base that reads the unit in use from a field outside the
 * object, so their name, shown number and parsing change with that field. The record length also
 * asks the recording medium after a change and may cut the value.
 */
#include "model/param/paramtrigger.h"

#include <array>
#include <limits>
#include <string>

#include "core/base/filetimes.h"
#include "core/base/recordsource.h"
#include "core/base/textconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

// 100-ns units in a minute.
constexpr int64_t kTicksPerMinute = 600000000;

// At least two digits, filled with '0'.
std::wstring two_digits(int64_t value)
{
    // Only short text is padded: 7 becomes "07", while 123 keeps all its digits.
    std::wstring text = std::to_wstring(value);
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), L'0');
    return text;
}

} // namespace

// ---------------------------------------------------------------- trigger

CString& ParamDstTrigControl::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::TriggerControled);
}

void ParamDstTrigControl::CheckTyped(const bool& value) const
{
    if (value && !offered)
        throw Exceptions::InvalidValue(this);
}

ParamDstTrigLevel::ParamDstTrigLevel(float* destination, const DisplayPrecision& displayPrecision,
                                     const Unit& levelUnit)
    : ParamDstUFloatTempl<float>(destination, displayPrecision), unit(levelUnit)
{
}

CString& ParamDstTrigLevel::GetName(CString& out) const
{
    out = param_word(ParamWord::TresholdLevel).GetText() + L" [" + unit.ToCString() + L"]";
    return out;
}

VariableList ParamDstTrigLevel::GetAllowedValues() const
{
    return user_entry_only();
}

void ParamDstTrigLevel::CheckTyped(const float& value) const
{
    // A NaN level compares with nothing: the trigger would never fire.
    if (value == 0.0f || value != value)
        throw Exceptions::InvalidValue(this);
}

CString& ParamDstTreshold::GetName(CString& out) const
{
    out = text_with_unit(param_word(ParamWord::Threshold).GetText(), unitText);
    return out;
}

float ParamDstTreshold::GetDefault() const
{
    return std::numeric_limits<float>::infinity();
}

VariableList ParamDstTreshold::GetAllowedValues() const
{
    static const std::array<float, 1> values{0.0f};
    return values_list<float>(values, true);
}

// ---------------------------------------------------------------- durations in minutes

ParamDstDuration::ParamDstDuration(float* destination, const DisplayPrecision& displayPrecision,
                                   int32_t* timeUnitField)
    : ParamDstUFloatTempl<float>(destination, displayPrecision), timeUnit(timeUnitField)
{
}

CString& ParamDstDuration::NameWithUnit(CString& out, const CString& unitText) const
{
    CString base;
    GetBaseName(base);
    out = base + L" [" + unitText + L"]";
    return out;
}

CString& ParamDstDuration::GetName(CString& out) const
{
    CString unitText;
    VariableTimeUnit(UnitKind()).GetText(unitText);
    return NameWithUnit(out, unitText);
}

CString& ParamDstDuration::GetTitle(CString& out, const Variable& choice) const
{
    // An entry that stands for a time unit is titled with its own unit, not the one in use, so the
    // minutes and seconds entries can be told apart.
    const auto* unitChoice = dynamic_cast<const VariableTimeUnit*>(&choice);
    if (unitChoice == nullptr)
        return GetName(out);
    CString unitText;
    unitChoice->GetText(unitText);
    return NameWithUnit(out, unitText);
}

void ParamDstDuration::SetTextEx(const CString& text, const Variable& choice)
{
    // The unit is stored before the text is set, because TextToValue reads it through UnitKind. In
    // the other order, 90 typed with the seconds entry could still be converted with the previous
    // unit, as 90 minutes instead of 1.5.
    const auto* unitChoice = dynamic_cast<const VariableTimeUnit*>(&choice);
    if (unitChoice != nullptr && timeUnit != nullptr)
        *timeUnit = unitChoice->GetKind();
    SetText(text);
}

bool ParamDstDuration::EqualsEx(const Variable& choice) const
{
    // A unit entry matches when it is the unit in use, whatever the duration; other entries
    // compare by value.
    const auto* unitChoice = dynamic_cast<const VariableTimeUnit*>(&choice);
    if (unitChoice != nullptr)
        return unitChoice->GetKind() == UnitKind();
    return Equals(choice);
}

VariableList ParamDstDuration::GetAllowedValues() const
{
    VariableList list;
    list.push_back(std::make_shared<VariableTemplate<float>>(GetDefault()));
    list.push_back(std::make_shared<VariableTimeUnit>(0));
    list.push_back(std::make_shared<VariableTimeUnit>(1));
    return list;
}

CString& ParamDstDuration::ValueToText(CString& out, const float& minutes) const
{
    // The stored minutes are converted for display only: 1.5 is shown as 90 when the unit is
    // seconds.
    const float shown = VariableTimeUnit(UnitKind()).FromMinutes(minutes);
    return format_with_precision(out, static_cast<double>(shown), precision);
}

float ParamDstDuration::TextToValue(const CString& text) const
{
    const float typed = ParamDstUFloatTempl<float>::TextToValue(text);
    return VariableTimeUnit(UnitKind()).ToMinutes(typed);
}

void ParamDstDuration::CheckTyped(const float& value) const
{
    if (!(value >= 0.0f)) { // NaN fails too
        CString text;
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 0.0f));
    }
}

ParamDstRecordLength::ParamDstRecordLength(float* destination, int32_t* timeUnitField,
                                           const DisplayPrecision& displayPrecision,
                                           const RecordLengthOptions& options)
    : ParamDstDuration(destination, displayPrecision, timeUnitField), available(options.available)
{
    // The callback takes the length from *dst, not from its arguments, and holds a bare pointer to
    // this object, so it must not run after the object is gone.
    AddChangedCallback([this](const float&, const float&) { return ShortenToAvailable(); });
}

CString& ParamDstRecordLength::GetBaseName(CString& out) const
{
    return param_word_text(out, ParamWord::RecordLength);
}

CString& ParamDstRecordLength::GetName(CString& out) const
{
    // A length of 0 is shown as words, so the name leaves out the unit.
    if (*dst == 0.0f)
        return GetBaseName(out);
    return ParamDstDuration::GetName(out);
}

CString& ParamDstRecordLength::ValueToText(CString& out, const float& minutes) const
{
    if (minutes == 0.0f)
        return param_word_text(out, ParamWord::RequiredTimeManuallyStopped);
    return ParamDstDuration::ValueToText(out, minutes);
}

CString& ParamDstRecordLength::GetValueTextEx(CString& out) const
{
    // The qualified call bypasses this class's own ValueToText, which would return words instead
    // of a number for 0.
    return ParamDstDuration::ValueToText(out, *dst);
}

CString& ParamDstRecordLength::GetInfoText(CString& out) const
{
    out = CString();
    if (!available)
        return out;
    int64_t freeBytes = 0;
    int64_t time = 0;
    available(freeBytes, time);
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    split_hms(time, hours, minutes, seconds);
    const std::wstring text = std::to_wstring(freeBytes / 1000000) + L" MB / " + two_digits(hours) + L":" +
                              two_digits(minutes) + L":" + two_digits(seconds);
    out = english_word(L"Available space").GetText() + L": " + CString(text);
    return out;
}

bool ParamDstRecordLength::ShortenToAvailable()
{
    if (!available)
        return true;
    int64_t freeBytes = 0;
    int64_t time = 0;
    available(freeBytes, time);
    // Whole minutes, so the shortened length never exceeds the medium.
    const auto minutes = static_cast<float>(time / kTicksPerMinute);
    // *dst is in minutes whichever unit is shown, so it compares directly. If the medium has
    // 950000000 units left, which is 95 seconds, the division gives 1, and a length of 1.5 minutes
    // is cut to 1.
    if (*dst <= minutes)
        return true;
    // The shortened length is set before the throw, so the exception reports a change already
    // made, not a refused value.
    SetTyped(minutes);
    throw Exceptions::Text(english_word(L"Required length shortened!").GetText(), 0);
}

ParamDstPretrig::ParamDstPretrig(float* destination, const DisplayPrecision& displayPrecision,
                                 int32_t* timeUnitField,
                                 std::shared_ptr<ParamDstTemplate<KR7_RecorderTrigger>> start)
    : ParamDstDuration(destination, displayPrecision, timeUnitField), trigger(std::move(start))
{
}

CString& ParamDstPretrig::GetBaseName(CString& out) const
{
    return param_word_text(out, ParamWord::Pretrig);
}

bool ParamDstPretrig::IsVisible() const
{
    return !trigger || trigger->GetValue() != KR7_REC_TRIGGER_FREERUN;
}

void ParamDstPretrig::CheckTyped(const float& value) const
{
    // The limits apply to minutes, whatever unit was typed: 700 seconds arrive as about 11.67
    // minutes and are refused, with the limit quoted in seconds. The negated first comparison also
    // catches NaN, which a plain test for less than 0 would let through.
    CString text;
    if (!(value >= 0.0f))
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 0.0f));
    if (value > kMaxRecordPretrigger)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, kMaxRecordPretrigger));
}

CString& ParamDstRequiredTime::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::RequiredTime);
}

VariableList ParamDstRequiredTime::GetAllowedValues() const
{
    static const std::array<float, 2> minutes{0.0f, 10.0f};
    return make_variables<float>(minutes.begin(), minutes.end(), true);
}

CString& ParamDstRequiredTime::ValueToText(CString& out, const float& minutes) const
{
    if (minutes == 0.0f)
        return param_word_text(out, ParamWord::RequiredTimeManuallyStopped);
    return format_with_precision(out, static_cast<double>(minutes), precision);
}

void ParamDstRequiredTime::CheckTyped(const float& value) const
{
    if (!(value >= 0.0f)) { // NaN fails too
        CString text;
        // Formatted directly, because ValueToText turns 0 into the words for a manual stop, which
        // would not read as a limit.
        throw Exceptions::MustBeGreaterOrEq(this, format_with_precision(text, 0.0, precision));
    }
}

// The null unit field makes UnitKind return 0, so the inherited conversions work in minutes
// throughout.
ParamDstPretrigMinutes::ParamDstPretrigMinutes(float* destination, const DisplayPrecision& displayPrecision,
                                               std::shared_ptr<ParamDstTemplate<KR7_RecorderTrigger>> start)
    : ParamDstPretrig(destination, displayPrecision, nullptr, std::move(start))
{
}

CString& ParamDstPretrigMinutes::GetName(CString& out) const
{
    return GetBaseName(out);
}

VariableList ParamDstPretrigMinutes::GetAllowedValues() const
{
    // The unit entries of the base list are left out, since there is no field in which SetTextEx
    // could keep a chosen unit.
    static const std::array<float, 1> minutes{0.0f};
    return make_variables<float>(minutes.begin(), minutes.end(), true);
}

// ---------------------------------------------------------------- durations in seconds

CString& ParamDstDurationSeconds::GetName(CString& out) const
{
    const CString h = param_word(ParamWord::HourShortcut).GetText();
    const CString m = param_word(ParamWord::MinuteShortcut).GetText();
    CString units = h + h + L":" + m + m;
    // The name must use the same test as ValueToText, so that it matches the format shown: 5400
    // gives hh:mm, 5405 gives hh:mm:ss.
    if (*dst % 60 != 0) {
        const CString s = param_word(ParamWord::SecondShortcut).GetText();
        units += CString(L":") + s + s;
    }
    out = param_word(ParamWord::Duration).GetText() + L" [" + units + L"]";
    return out;
}

VariableList ParamDstDurationSeconds::GetAllowedValues() const
{
    static const std::array<uint32_t, 3> values{3600, 10800, 21600};
    return values_list<uint32_t>(values, true);
}

CString& ParamDstDurationSeconds::ValueToText(CString& out, const uint32_t& seconds) const
{
    // Hours do not wrap at a day: 90061 seconds give "25:01:01".
    std::wstring text = two_digits(seconds / 3600) + L":" + two_digits(seconds / 60 % 60);
    if (seconds % 60 != 0)
        text += L":" + two_digits(seconds % 60);
    return out = CString(text);
}

uint32_t ParamDstDurationSeconds::TextToValue(const CString& text) const
{
    // Parts are weighted from the left, so the first one is hours: "1:30" gives 3600 + 30 * 60 =
    // 5400, and "2" alone gives 7200. Parts are not held below 60, so "0:90" also gives 5400.
    static constexpr int64_t kWeights[] = {3600, 60, 1};
    const std::wstring whole = text.str();
    int64_t total = 0;
    std::size_t start = 0;
    for (const int64_t weight : kWeights) {
        if (start > whole.size())
            break; // missing parts count 0
        const std::size_t colon = whole.find(L':', start);
        const std::wstring part =
            whole.substr(start, colon == std::wstring::npos ? std::wstring::npos : colon - start);
        const int32_t number = convert_text_or_invalid(this, [&] { return cstring_to_int(CString(part)); });
        // The weight is 64 bits wide, so the product with a 32-bit number cannot overflow before
        // the range test below.
        total += weight * number;
        start = colon == std::wstring::npos ? whole.size() + 1 : colon + 1;
    }
    // A sum outside the stored range would wrap into another duration.
    if (total < 0 || total > std::numeric_limits<uint32_t>::max())
        throw Exceptions::InvalidText(this);
    return static_cast<uint32_t>(total);
}

void ParamDstDurationSeconds::CheckTyped(const uint32_t& value) const
{
    CString text;
    // Both limits are themselves accepted. 3600000 seconds are 1000 hours, so the messages quote
    // "1000:00" and "00:00:10".
    if (value > 3600000)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, 3600000));
    if (value < 10)
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 10));
}

CString& ParamDstTime::GetName(CString& out) const
{
    out = text_with_unit(param_word(ParamWord::EqLevelTime).GetText(),
                         param_word(ParamWord::Seconds).GetText());
    return out;
}

VariableList ParamDstTime::GetAllowedValues() const
{
    return user_entry_only();
}

void ParamDstTime::CheckTyped(const int32_t& value) const
{
    // 1 and 100000 pass, while 0 and 100001 are refused with the limit they crossed.
    CString text;
    if (value < 1)
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 1));
    if (value > 100000)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, 100000));
}

} // namespace k7700
