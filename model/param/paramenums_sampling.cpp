// Standard or fast sampling, the start of a recording, and whether a cell's
// value is entered by hand.

#include "core/base/textconv.h"
#include "model/param/paramenums.h"
#include "model/param/paramwords.h"

namespace k7700
{

// ---------------------------------------------------------------- sampling

ParamDstSampling::ParamDstSampling(Sampling* destination, bool fastAllowed)
    : ParamDstEnum<Sampling>(destination), fast(fastAllowed)
{
}

CString& ParamDstSampling::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Sampling);
}

// Lists fast sampling even when this object does not permit it; the refusal happens in
// CheckTyped().
const std::vector<Sampling>& ParamDstSampling::GetValues() const
{
    static const std::vector<Sampling> values{SAMPLING_STANDARD, SAMPLING_FAST};
    return values;
}

const std::vector<const LangText*>& ParamDstSampling::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::SamplingStandard, ParamWord::SamplingFast});
    return texts;
}

void ParamDstSampling::CheckTyped(const Sampling& value) const
{
    // Must be tested here, because the value list contains SAMPLING_FAST regardless of the flag.
    // Other values go on to the check of the base class.
    if (value == SAMPLING_FAST && !fast)
        throw Exceptions::InvalidValue(this);
    ParamDstEnum<Sampling>::CheckTyped(value);
}

// ---------------------------------------------------------------- start of recording

CString& ParamDstStartOfRec::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::RecTrigger);
}

const std::vector<KR7_RecorderTrigger>& ParamDstStartOfRec::GetValues() const
{
    static const std::vector<KR7_RecorderTrigger> values{KR7_REC_TRIGGER_FREERUN, KR7_REC_TRIGGER_EXTERNAL,
                                                         KR7_REC_TRIGGER_AMPLITUDE};
    return values;
}

const std::vector<const LangText*>& ParamDstStartOfRec::GetTexts() const
{
    static const std::vector<const LangText*> texts = param_word_list(
        {ParamWord::RecTriggerFreerun, ParamWord::RecTriggerExternal, ParamWord::RecTriggerAmplitude});
    return texts;
}

// ---------------------------------------------------------------- manual entry

namespace
{

// The only two subtypes this parameter accepts. CheckTyped() names them again on its own, so a
// change here must be made there too.
const std::vector<KR7_Subtype>& manual_entry_values()
{
    static const std::vector<KR7_Subtype> values{KR7_SUBTYPE_MANUAL_ENTRY, KR7_SUBTYPE_MEASURED};
    return values;
}

} // namespace

ParamDstManualEntry::ParamDstManualEntry(KR7_Subtype* destination, Callback changedCallback)
    : ParamDstTemplate<KR7_Subtype>(destination)
{
    AddChangedCallback(std::move(changedCallback));
}

CString& ParamDstManualEntry::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::ManualEntry);
}

// Builds the list itself, since this class derives from ParamDstTemplate and not from the enum
// base used by the sampling parameter.
VariableList ParamDstManualEntry::GetAllowedValues() const
{
    const std::vector<KR7_Subtype>& values = manual_entry_values();
    return make_variables<KR7_Subtype>(values.begin(), values.end(), false);
}

// A yes/no view of the subtype: anything other than manual entry reads as No, including subtypes
// that CheckTyped() would refuse.
CString& ParamDstManualEntry::ValueToText(CString& out, const KR7_Subtype& value) const
{
    return param_word_text(out, value == KR7_SUBTYPE_MANUAL_ENTRY ? ParamWord::Yes : ParamWord::No);
}

// The displayed Yes or No cannot be read back; any text is refused. Text input goes through
// SetTextEx2(), which expects a number.
KR7_Subtype ParamDstManualEntry::TextToValue(const CString&) const
{
    throw Exceptions::InvalidText(this);
}

void ParamDstManualEntry::CheckTyped(const KR7_Subtype& value) const
{
    // KR7_Subtype values can arrive here from a plain cast of a number in SetTextEx2(), so the
    // test names the two accepted ones and throws for the rest.
    if (value != KR7_SUBTYPE_MANUAL_ENTRY && value != KR7_SUBTYPE_MEASURED)
        throw Exceptions::InvalidValue(this);
}

// Writes the number of the subtype, the form SetTextEx2() reads, so the pair carries a value
// through text without depending on the language.
CString& ParamDstManualEntry::GetValueTextEx(CString& out) const
{
    return decimal_text(out, static_cast<int32_t>(*dst));
}

void ParamDstManualEntry::SetTextEx2(const CString& text)
{
    // The stored subtype's number; the check refuses every other subtype.
    SetTyped(static_cast<KR7_Subtype>(cstring_to_int(text)));
}

} // namespace k7700
