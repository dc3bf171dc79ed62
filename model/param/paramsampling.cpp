/*
 * Supplies the choice lists, limits and texts for sampling rates, line and sample counts, and
 * resolutions, and keeps linked settings in step. A constructor that is given a leading parameter
 * registers a changed callback on it; the callback then sets the follower through SetTyped. The
 * sampling rate also works the other way, lowering its frequency range before a new rate is taken.
 * Lists and checks draw on the same static tables, so what is offered and what is accepted agree
 * wherever no typed value is allowed. Without a leader the links are skipped and each setting
 * stands alone.
 */
#include "model/param/paramsampling.h"

#include <algorithm>
#include <sstream>

#include "core/base/freqtables.h"
#include "core/base/numeric.h"
#include "core/base/unitconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

// CheckTyped enforces both bounds. The upper one also ends the choice list and caps FittingValue,
// so changing it moves all three together.
constexpr uint32_t kMinResolution = 4;
constexpr uint32_t kMaxResolution = 100000;

// Compares exactly, also for floats. That works because the rates in the tables are whole numbers
// a float holds without rounding; a computed rate that is slightly off would be refused.
template <class T> bool in_list(const std::vector<T>& list, T value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// 25 x 2^k (or 64 x 2^k) from the largest down, `count` entries.
std::vector<int32_t> ladder(int32_t first, int count)
{
    // ladder(25, 11) starts at 25 << 10 = 25600 and halves down to 25. Callers may rely on the
    // first entry being the largest, as the sample check does.
    std::vector<int32_t> list;
    for (int k = count - 1; k >= 0; --k)
        list.push_back(first << k);
    return list;
}

// The closing 0 is the "by fmax" choice, not a rate. CheckTyped decides when it may be used.
const std::vector<float>& fs_list()
{
    static const std::vector<float> list{196608.0f, 65536.0f, 32768.0f, 16384.0f, 8192.0f, 4096.0f, 2048.0f,
                                         1024.0f,   512.0f,   256.0f,   128.0f,   64.0f,   0.0f};
    return list;
}

// The same rates as fs_list without the 0, since a recording has no linked range to take its rate
// from.
const std::vector<int32_t>& fs_record_list()
{
    static const std::vector<int32_t> list{196608, 65536, 32768, 16384, 8192, 4096,
                                           2048,   1024,  512,   256,   128,  64};
    return list;
}

const std::vector<float>& fs_zokt_list()
{
    static const std::vector<float> list{8192.0f, 4096.0f, 2048.0f, 1024.0f, 512.0f, 256.0f, 128.0f, 64.0f};
    return list;
}

// "t = " and the duration, with three significant digits.
CString duration_info(double seconds)
{
    std::wostringstream text;
    text << L"t = ";
    duration_text(text, seconds, 3);
    return CString(text.str());
}

} // namespace

// ---------------------------------------------------------------- ParamDstFs

ParamDstFs::ParamDstFs(float* destination, const DisplayPrecision& displayPrecision,
                       const FreqDisplayUnit& displayUnit, bool free,
                       std::shared_ptr<ParamDstTemplate<float>> fmax)
    : ParamDstFreqTempl<float>(destination, displayPrecision, displayUnit), freeFs(free),
      fmaxParam(std::move(fmax))
{
    if (!fmaxParam)
        return;
    // Guarded: the range may outlive this rate.
    fmaxParam->AddChangedCallback([this](const float& f, const float& f0) { return FollowFmax(f, f0); },
                                  LifeToken());
    // Registered on the rate itself, so it needs no life token. Being a may-change callback, it
    // can still stop the new rate.
    AddMayChangeCallback([this](const float& rate, const float&) { return LowerFmaxFor(rate); });
}

// Handles a change of the range in two cases. With a rate and a range both set, a fixed rate goes
// back to 0, "by fmax", and a free one does so only if the new range needs more than it offers.
// With both at 0, the rate the old range implied is written out. In the mixed cases, a rate
// without a range or "by fmax" with a range, the stored value is still valid and stays.
bool ParamDstFs::FollowFmax(float fmax, float oldFmax)
{
    const float rate = *dst;
    if (rate != 0.0f && fmax != 0.0f) {
        // A free rate stays while it still covers the new range.
        if (!freeFs || static_cast<float>(fs_for_fmax(fmax)) > rate)
            SetTyped(0.0f);
        return true;
    }
    // oldFmax is needed here because the range itself already reads 0, and CheckTyped refuses a
    // rate of 0 without a range.
    if (rate == 0.0f && fmax == 0.0f) {
        // The range was switched off: the rate it implied becomes explicit.
        const int implied = fs_for_fmax(oldFmax);
        SetTyped(implied != 0 ? static_cast<float>(implied) : GetDefault());
    }
    return true;
}

// Makes room for an explicit rate by lowering a range that is too wide for it; a narrower range is
// left as it is. A rate of 0 or a range of 0 returns at once, which also ends the round trip when
// FollowFmax sets the rate. If normalize_fs finds no match, the range is not touched.
bool ParamDstFs::LowerFmaxFor(float rate)
{
    if (rate == 0.0f || fmaxParam->GetValue() == 0.0f)
        return true;
    const int fs = static_cast<int>(rate);
    float rowFmax = 0.0f;
    int rowFs = 0;
    if (!normalize_fs(&fs, &rowFmax, &rowFs))
        return true;
    // A refusal by the range aborts this change too.
    if (fmaxParam->GetValue() > rowFmax)
        fmaxParam->SetTyped(rowFmax);
    return true;
}

CString& ParamDstFs::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::SamplingFreq);
}

// With a linked range and no free rate, the user can edit the rate only while the range is 0.
bool ParamDstFs::IsEditable() const
{
    return freeFs || !fmaxParam || fmaxParam->GetValue() == 0.0f;
}

VariableList ParamDstFs::GetAllowedValues() const
{
    return values_list<float>(fs_list(), false);
}

// Only 0 is worded here. With translate off the word's key is used instead of its text; other
// values take the base class's frequency format.
CString& ParamDstFs::ValueToText(CString& out, const float& value) const
{
    if (value == 0.0f) {
        const LangText& word = param_word(ParamWord::ByFmax);
        out = translate ? word.GetText() : word.GetKey();
        return out;
    }
    return ParamDstFreqTempl<float>::ValueToText(out, value);
}

// Shows the rate worked out from the range in place of the stored 0. GetInfoText then carries the
// "by fmax" wording, so the user sees both the number and where it comes from.
CString& ParamDstFs::GetValueText(CString& out) const
{
    if (*dst == 0.0f && fmaxParam)
        return ValueToText(out, static_cast<float>(fs_for_fmax(fmaxParam->GetValue())));
    return ValueToText(out, *dst);
}

// Goes straight to the base class, because the ValueToText of this class would turn 0 into the "by
// fmax" word.
CString& ParamDstFs::GetValueTextEx(CString& out) const
{
    return ParamDstFreqTempl<float>::ValueToText(out, *dst);
}

CString& ParamDstFs::GetInfoText(CString& out) const
{
    out = CString();
    if (!fmaxParam)
        return out;
    if (*dst == 0.0f)
        return ValueToText(out, 0.0f);
    // Reached only with an explicit rate. A factor of 1 or less leaves the info empty; a factor of
    // 4 adds "4x" after the word.
    const int factor = oversampling_factor(*dst, fmaxParam->GetValue());
    if (factor > 1) {
        out = param_word(ParamWord::Oversampling).GetText() + L": " + CString(decimal_text(factor)) + L"x";
    }
    return out;
}

// The value must be in fs_list, and a linked range narrows this further. With the range at 0, a
// rate of 0 is refused, as there is nothing to derive it from. With a range set and no free rate,
// only 0 passes. With a free rate and a range set, or with no linked range, the whole list passes.
void ParamDstFs::CheckTyped(const float& value) const
{
    if (!in_list(fs_list(), value))
        throw Exceptions::InvalidValue(this);
    if (!fmaxParam)
        return;
    if (fmaxParam->GetValue() == 0.0f) {
        if (value == 0.0f)
            throw Exceptions::InvalidValue(this);
        return;
    }
    if (!freeFs && value != 0.0f)
        throw Exceptions::InvalidValue(this);
}

// ---------------------------------------------------------------- ParamDstFsZokt

ParamDstFsZokt::ParamDstFsZokt(float* destination, const DisplayPrecision& displayPrecision,
                               const FreqDisplayUnit& displayUnit, bool showRangeFlag)
    : ParamDstFreqTempl<float>(destination, displayPrecision, displayUnit), showRange(showRangeFlag)
{
}

CString& ParamDstFsZokt::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::ZoktSampling);
}

VariableList ParamDstFsZokt::GetAllowedValues() const
{
    return values_list<float>(fs_zokt_list(), false);
}

// Shows the frequency range the current rate covers. Number and unit both come from this
// parameter's own formatting, so they agree with the way the rate is displayed.
CString& ParamDstFsZokt::GetInfoText(CString& out) const
{
    out = CString();
    if (!showRange)
        return out;
    CString number;
    CString unitText;
    ValueToText(number, static_cast<float>(fmax_for_fs(static_cast<int>(*dst))));
    GetUnitText(unitText);
    out = param_word(ParamWord::Range).GetText() + L" = " + number + L" " + unitText;
    return out;
}

// There is no 0 in this list, so this rate is always explicit.
void ParamDstFsZokt::CheckTyped(const float& value) const
{
    if (!in_list(fs_zokt_list(), value))
        throw Exceptions::InvalidValue(this);
}

// ---------------------------------------------------------------- ParamDstFsRecord

CString& ParamDstFsRecord::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::SamplingFreq);
}

VariableList ParamDstFsRecord::GetAllowedValues() const
{
    return values_list<int32_t>(fs_record_list(), false);
}

// The same range text as for the other rates, but shown without a switch to turn it off.
CString& ParamDstFsRecord::GetInfoText(CString& out) const
{
    CString number;
    CString unitText;
    ValueToText(number, fmax_for_fs(*dst));
    GetUnitText(unitText);
    // "%s=%s%s": no blanks between the words.
    out = param_word(ParamWord::FrequencyRange).GetText() + L"=" + number + unitText;
    return out;
}

void ParamDstFsRecord::CheckTyped(const int32_t& value) const
{
    if (!in_list(fs_record_list(), value))
        throw Exceptions::InvalidValue(this);
}

// ---------------------------------------------------------------- ParamDstLines

ParamDstLines::ParamDstLines(int32_t* destination, const LinesOptions& options,
                             std::shared_ptr<ParamDstTemplate<float>> df)
    : ParamDstInt32Common(destination), listSelector(options.listSelector),
      durationSource(options.durationSource), dfParam(std::move(df))
{
}

// Selector 0 offers 25 to 25600 lines, selector 1 goes on up to 25 << 17 = 3276800. The
// constructor accepts any selector, so a bad one throws only when the list is first asked for, by
// GetAllowedValues or CheckTyped. The tables are static, so the returned reference stays valid.
const std::vector<int32_t>& ParamDstLines::List() const
{
    static const std::vector<int32_t> standard = ladder(25, 11);
    static const std::vector<int32_t> extended = ladder(25, 18);
    switch (listSelector) {
    case 0:
        return standard;
    case 1:
        return extended;
    default:
        throw Exceptions::UnknownConstrain(this);
    }
}

CString& ParamDstLines::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Lines);
}

VariableList ParamDstLines::GetAllowedValues() const
{
    return values_list<int32_t>(List(), false);
}

CString& ParamDstLines::GetInfoText(CString& out) const
{
    out = CString();
    if (!durationSource)
        return out;
    const double duration = durationSource();
    // Written as a negation so that NaN is caught along with 0 and negative durations. It also
    // protects the division below.
    if (!(duration > 0.0))
        return out;
    out = duration_info(duration);
    if (dfParam) {
        CString number;
        CString unitText;
        // The line spacing is the reciprocal of the duration: 4 seconds give 0.25. dfParam only
        // lends its format and unit here; its own value is neither read nor changed.
        dfParam->ValueToText(number, static_cast<float>(1.0 / duration));
        dfParam->GetUnitText(unitText);
        out += CString(L", df = ") + number + L" " + unitText;
    }
    return out;
}

void ParamDstLines::CheckTyped(const int32_t& value) const
{
    if (!in_list(List(), value))
        throw Exceptions::InvalidValue(this);
}

CString& ParamDstLinesOrdSpec::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Lines);
}

namespace
{

// Runs from 25 to 25600. The top is exactly four times 6400, the highest order ParamDstNumOrders
// accepts, and a quarter of the bottom, 6.25, is still above its minimum of 5. Shortening the list
// at either end would break that link.
const std::vector<int32_t>& ord_spec_lines()
{
    static const std::vector<int32_t> list = ladder(25, 11);
    return list;
}

} // namespace

VariableList ParamDstLinesOrdSpec::GetAllowedValues() const
{
    return values_list<int32_t>(ord_spec_lines(), false);
}

void ParamDstLinesOrdSpec::CheckTyped(const int32_t& value) const
{
    if (!in_list(ord_spec_lines(), value))
        throw Exceptions::InvalidValue(this);
}

// ---------------------------------------------------------------- ParamDstNumSamples

namespace
{

const std::vector<int32_t>& trigger_counts()
{
    static const std::vector<int32_t> list{16, 8, 4, 2, 1};
    return list;
}

} // namespace

ParamDstNumSamples::ParamDstNumSamples(int32_t* destination, const NumSamplesOptions& options,
                                       std::shared_ptr<ParamDstTemplate<bool>> mode)
    : ParamDstInt32Common(destination), listSelector(options.listSelector),
      durationSource(options.durationSource), userValue(options.userValue), modeParam(std::move(mode))
{
    if (!modeParam)
        return;
    // The switch already holds its new value, so GetDefault is that of the
    // new mode. Guarded: the switch may outlive this count.
    modeParam->AddChangedCallback(
        [this](const bool&, const bool&) {
            // The old count has no meaning in the new mode, so it is replaced rather than
            // converted: 4096 samples become 4 triggers, and switching back gives 4096 again.
            SetTyped(GetDefault());
            return true;
        },
        LifeToken());
}

// Selector 0 ends at 64 << 10 = 65536 samples, selector 1 at 64 << 17 = 8388608. An unknown
// selector goes unnoticed in trigger mode, where this list is not consulted.
const std::vector<int32_t>& ParamDstNumSamples::SampleList() const
{
    static const std::vector<int32_t> standard = ladder(64, 11);
    static const std::vector<int32_t> extended = ladder(64, 18);
    switch (listSelector) {
    case 0:
        return standard;
    case 1:
        return extended;
    default:
        throw Exceptions::UnknownConstrain(this);
    }
}

CString& ParamDstNumSamples::GetName(CString& out) const
{
    return param_word_text(out, IsTriggerMode() ? ParamWord::Triggers : ParamWord::Samples);
}

// The key depends on the mode, so the same object answers to "T" or "NS" as the switch stands at
// the time of the call.
CString& ParamDstNumSamples::GetKey(CString& out) const
{
    return out = IsTriggerMode() ? CString(L"T") : CString(L"NS");
}

// userValue opens only the sample list to typed numbers; the trigger list stays closed whatever it
// says.
VariableList ParamDstNumSamples::GetAllowedValues() const
{
    if (IsTriggerMode())
        return values_list<int32_t>(trigger_counts(), false);
    return values_list<int32_t>(SampleList(), userValue);
}

// A trigger count says nothing about the time taken, so the info stays empty in that mode even if
// a duration source is set.
CString& ParamDstNumSamples::GetInfoText(CString& out) const
{
    out = CString();
    if (IsTriggerMode() || !durationSource)
        return out;
    const double duration = durationSource();
    if (duration > 0.0)
        out = duration_info(duration);
    return out;
}

// Trigger mode is settled first and by range alone, so 3 passes although the list does not offer
// it. For samples, the count must be in the list unless typed values are allowed; then any whole
// number from 64 up to the limit passes, powers of two or not.
void ParamDstNumSamples::CheckTyped(const int32_t& value) const
{
    CString text;
    if (IsTriggerMode()) {
        if (value < 1)
            throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 1));
        if (value > 16)
            throw Exceptions::MustBeLessOrEq(this, ValueToText(text, 16));
        return;
    }
    const std::vector<int32_t>& list = SampleList();
    if (!userValue) {
        if (!in_list(list, value))
            throw Exceptions::InvalidValue(this);
        return;
    }
    // Typed counts may go to 32 times the largest entry: 2097152 for selector 0 and 268435456 for
    // selector 1, which still fits in 32 bits. This relies on the list starting with its largest
    // value.
    const int32_t largest = 32 * list.front();
    if (value < 64)
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 64));
    if (value > largest)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, largest));
}

// ---------------------------------------------------------------- resolutions

CString& ParamDstResolution::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Resolution);
}

// Built anew on each call, because the step can change with the linked parameter or the step
// source.
VariableList ParamDstResolution::GetAllowedValues() const
{
    const std::vector<int> multiples = allowed_multiples(Step(), static_cast<int>(kMaxResolution));
    return values_list<uint32_t>(multiples, true);
}

// The base text comes from the subclass, so a value of 8 reads as the base word followed by "/ 8".
// The limits quoted in CheckTyped's exceptions are worded the same way.
CString& ParamDstResolution::ValueToText(CString& out, const uint32_t& value) const
{
    CString base;
    GetBaseText(base);
    out = base + L" / " + CString(decimal_text(value));
    return out;
}

CString& ParamDstResolution::GetValueTextEx(CString& out) const
{
    return decimal_text(out, *dst);
}

// Resolving to 1/n of the speed takes n revolutions, so the value itself is the duration in
// revolutions.
CString& ParamDstResolution::GetInfoText(CString& out) const
{
    out = CString(L"t = ") + CString(decimal_text(*dst)) + L" " + param_word(ParamWord::Revs).GetText();
    return out;
}

void ParamDstResolution::CheckTyped(const uint32_t& value) const
{
    CString text;
    if (value < kMinResolution)
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, kMinResolution));
    if (value > kMaxResolution)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, kMaxResolution));
}

// Takes the multiplier that turns the step into a whole number. The cap matters for steps that
// need a very large one: without it the callbacks would hand SetTyped a value above the limit
// CheckTyped enforces.
uint32_t ParamDstResolution::FittingValue() const
{
    return std::min(find_integral_multiplier(Step()), kMaxResolution);
}

// A step source set from outside takes precedence over the linked parameter, in the offered list
// as well as in the value the callbacks set.
float ParamDstResolution::Step() const
{
    return stepSource_ ? static_cast<float>(stepSource_()) : GetStep();
}

ParamDstResolutionAps::ParamDstResolutionAps(uint32_t* destination,
                                             std::shared_ptr<ParamDstUFloatTempl<float>> step,
                                             std::shared_ptr<ParamDstFrequency> frequency)
    : ParamDstResolution(destination), stepParam(std::move(step)), frequencyParam(std::move(frequency))
{
    if (!stepParam)
        return;
    // The callback ignores its arguments and reads the step through FittingValue, so a step source
    // applies here too. Any resolution the user had chosen is replaced.
    stepParam->AddChangedCallback(
        [this](const float&, const float&) {
            SetTyped(FittingValue());
            return true;
        },
        LifeToken());
}

float ParamDstResolutionAps::GetStep() const
{
    return stepParam ? stepParam->GetValue() : 1.0f;
}

// The base follows the frequency of interest: with none linked, or with its value at 0, the text
// refers to the speed. The value is read when the text is built, so no callback on the frequency
// is needed.
CString& ParamDstResolutionAps::GetBaseText(CString& out) const
{
    const bool speed = !frequencyParam || frequencyParam->GetValue() == 0.0;
    return param_word_text(out, speed ? ParamWord::ResolutionSpeed : ParamWord::ResolutionFrequency);
}

ParamDstResolutionOrders::ParamDstResolutionOrders(uint32_t* destination,
                                                   std::shared_ptr<ParamDstTemplate<OrdersParam>> orders)
    : ParamDstResolution(destination), ordersParam(std::move(orders))
{
    if (!ordersParam)
        return;
    // Runs on any change of the set, also when only the count differs. Going from 1-5 to 1-10
    // leaves the step at 1 but still puts the resolution back to the fitting value.
    ordersParam->AddChangedCallback(
        [this](const OrdersParam&, const OrdersParam&) {
            SetTyped(FittingValue());
            return true;
        },
        LifeToken());
}

// Only the half order matters, not the count: the step is the spacing the orders need, and without
// a linked set it is 1.
float ParamDstResolutionOrders::GetStep() const
{
    return ordersParam && ordersParam->GetValue().halfOrder != 0 ? 0.5f : 1.0f;
}

CString& ParamDstResolutionOrders::GetBaseText(CString& out) const
{
    return param_word_text(out, ParamWord::ResolutionSpeed);
}

} // namespace k7700
