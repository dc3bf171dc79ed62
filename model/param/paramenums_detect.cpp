// The detection of a measured value, of a Zokt value, and the value type in
// which amplitudes are shown. All three are titled "Detect Type".

#include "model/param/paramenums.h"
#include "model/param/paramwords.h"

namespace k7700
{

// Supplies titles, permitted values and texts for three parameters that take their title from the
// same word. The value lists set the order of display, while the text lists follow an order of
// their own, so the two must not be paired by position. The value-type parameter alone has a
// choice to make: a flag from its constructor decides whether the undefined value counts as
// permitted. All lists are local statics, built at the first call and shared by all objects of the
// class.
CString& ParamDstDetectType::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Detect);
}

CString& ParamDstDetectType::GetKey(CString& out) const
{
    return out = L"detect";
}

const std::vector<DetectTypes>& ParamDstDetectType::GetValues() const
{
    // Offered in this order: RMS, the scaled forms, the true forms, then the
    // statistics.
    static const std::vector<DetectTypes> values{DETECT_RMS,     DETECT_SCALED_0P, DETECT_SCALED_PP,
                                                 DETECT_TRUE_0P, DETECT_TRUE_PP,   DETECT_AVG,
                                                 DETECT_CREST,   DETECT_KURTOSIS};
    return values;
}

// Kept in a different order from GetValues(): DETECT_SCALED_0P is second there, but its text is
// seventh here. Reordering the offered values must leave this list alone.
const std::vector<const LangText*>& ParamDstDetectType::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::DetectRMS, ParamWord::DetectTrue0P, ParamWord::DetectTruePP,
                         ParamWord::DetectCrest, ParamWord::DetectKurtosis, ParamWord::DetectAvg,
                         ParamWord::DetectScaled0P, ParamWord::DetectScaledPP});
    return texts;
}

CString& ParamDstDetectTypeZokt::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Detect);
}

const std::vector<ZoktDetectType>& ParamDstDetectTypeZokt::GetValues() const
{
    static const std::vector<ZoktDetectType> values{ZOKT_DETECT_RMS, ZOKT_DETECT_PEAK};
    return values;
}

const std::vector<const LangText*>& ParamDstDetectTypeZokt::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::DetectRMS, ParamWord::DetectPEAK});
    return texts;
}

ParamDstValueType::ParamDstValueType(ValueTypes* destination, bool undefAllowed)
    : ParamDstEnum<ValueTypes>(destination), undefined(undefAllowed)
{
}

CString& ParamDstValueType::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Detect);
}

// A fixed text, unlike GetName(), which goes through the word table.
CString& ParamDstValueType::GetNameEx(CString& out) const
{
    return out = L"detect";
}

// With the flag set there are four values, the undefined one first; without it three, the same as
// the offered ones. GetOfferedValues() ignores the flag.
const std::vector<ValueTypes>& ParamDstValueType::GetValues() const
{
    static const std::vector<ValueTypes> withUndef{VALUE_TYPE_UNDEF, VALUE_TYPE_RMS, VALUE_TYPE_0P,
                                                   VALUE_TYPE_PP};
    static const std::vector<ValueTypes> withoutUndef{VALUE_TYPE_RMS, VALUE_TYPE_0P, VALUE_TYPE_PP};
    return undefined ? withUndef : withoutUndef;
}

const std::vector<ValueTypes>& ParamDstValueType::GetOfferedValues() const
{
    // Undefined is never offered; it is listed only while it is current.
    static const std::vector<ValueTypes> offered{VALUE_TYPE_RMS, VALUE_TYPE_0P, VALUE_TYPE_PP};
    return offered;
}

// The undefined text keeps its place at the front whether or not that value is permitted, so the
// other texts do not shift.
const std::vector<const LangText*>& ParamDstValueType::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::Undef, ParamWord::Detect0P, ParamWord::DetectPP, ParamWord::DetectRMS});
    return texts;
}

} // namespace k7700
