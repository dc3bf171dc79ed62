// Octave-band resolution, range and weighting, and the density interval.

#include <array>

#include "model/param/paramenums.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

// Describes the octave resolution, the weighting, the frequency range and the density interval by
// their titles, values and texts. Three of them take their texts from fixed lists or a map. The
// range instead composes its text for each call from a table of spans in hertz and the frequency
// unit currently in use, so title and value follow a change of that unit. The resolution texts are
// plain fractions and need no translation.
const std::vector<const LangText*>& resolution_texts()
{
    static const std::vector<const LangText*> texts{&english_word(L"1/1"), &english_word(L"1/3"),
                                                    &english_word(L"1/12"), &english_word(L"1/24")};
    return texts;
}

// The spans by value: lower and upper frequency in whole hertz.
struct OctSpan {
    int32_t lower;
    int32_t upper;
};
// ValueToText() uses the numeric value of the range as the index, so a row's place is its meaning.
// New spans belong at the end, with a matching enumerator; the display order is set in GetValues()
// instead.
constexpr std::array<OctSpan, 9> kOctSpans{{
    {16, 16000}, // 0
    {1, 1000},   // 1
    {2, 2000},   // 2
    {4, 4000},   // 3
    {8, 8000},   // 4
    {1, 500},    // 5
    {1, 250},    // 6
    {1, 125},    // 7
    {1, 63},     // 8: 63, not 62.5 or 64
}};

} // namespace

// ---------------------------------------------------------------- resolution

CString& ParamDstOctResolution::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::OctResolution);
}

const std::vector<OctResolutions>& ParamDstOctResolution::GetValues() const
{
    static const std::vector<OctResolutions> values{OCT_RES_1_1, OCT_RES_1_3, OCT_RES_1_12, OCT_RES_1_24};
    return values;
}

const std::vector<const LangText*>& ParamDstOctResolution::GetTexts() const
{
    return resolution_texts();
}

// ---------------------------------------------------------------- weighting

CString& ParamDstOctWeighting::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::OctFrequencyWeighting);
}

const std::vector<OctWeightings>& ParamDstOctWeighting::GetValues() const
{
    static const std::vector<OctWeightings> values{OCT_WEIGHTING_NONE, OCT_WEIGHTING_A, OCT_WEIGHTING_B,
                                                   OCT_WEIGHTING_C, OCT_WEIGHTING_D};
    return values;
}

const std::vector<const LangText*>& ParamDstOctWeighting::GetTexts() const
{
    static const std::vector<const LangText*> texts{&param_word(ParamWord::OctFrequencyWeightingNone),
                                                    &english_word(L"A"), &english_word(L"B"),
                                                    &english_word(L"C"), &english_word(L"D")};
    return texts;
}

// ---------------------------------------------------------------- range

ParamDstOctRange::ParamDstOctRange(OctRanges* destination, const FreqDisplayUnit* frequencyScale)
    : ParamDstEnum2<OctRanges>(destination), scale(frequencyScale)
{
}

// The unit is read through the stored pointer at each call, so the scale must outlive this
// parameter. A null scale is permitted and is treated like one without a text.
CString& ParamDstOctRange::GetName(CString& out) const
{
    // A scale never filled from the instrument has no unit text yet; it shows
    // the unknown-unit mark of the frequency parameters.
    const CString* unit = scale != nullptr ? scale->text : nullptr;
    out = param_word(ParamWord::OctFreqRange).GetText() + L" [" +
          (unit != nullptr ? *unit : CString(L"???")) + L"]";
    return out;
}

const std::vector<OctRanges>& ParamDstOctRange::GetValues() const
{
    // By falling upper frequency.
    static const std::vector<OctRanges> values{OCT_RANGE_16_16000, OCT_RANGE_8_8000, OCT_RANGE_4_4000,
                                               OCT_RANGE_2_2000,   OCT_RANGE_1_1000, OCT_RANGE_1_500,
                                               OCT_RANGE_1_250,    OCT_RANGE_1_125,  OCT_RANGE_1_63};
    return values;
}

// Multiplies both ends of the span by the whole part of the unit factor: value 1 (1 to 1000 Hz)
// with factor 60 gives "60-60000", and a factor of 1.5 counts as 1. Without a scale the factor is
// 1 and the text is in hertz.
CString& ParamDstOctRange::ValueToText(CString& out, const OctRanges& value) const
{
    const auto index = static_cast<uint32_t>(value);
    // The cast to unsigned turns a negative value into a very large one, so this single test
    // catches both ends. Such values show the undefined word and do not throw.
    if (index >= kOctSpans.size())
        return param_word_text(out, ParamWord::Undef);
    // The factor is truncated before it multiplies (60 for CPM and RPM).
    const auto k = static_cast<int64_t>(static_cast<int32_t>(scale != nullptr ? scale->factor : 1.0));
    const OctSpan& span = kOctSpans[index];
    // The products are formed in 64 bits, because k is an int64_t; in 32 bits 16000 times a factor
    // above 134217 would overflow.
    out = std::to_wstring(span.lower * k) + L"-" + std::to_wstring(span.upper * k);
    return out;
}

// ---------------------------------------------------------------- density interval

CString& ParamDstDensityInterval::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Interval);
}

const std::vector<DensityInterval>& ParamDstDensityInterval::GetValues() const
{
    static const std::vector<DensityInterval> values{DENSITY_INTERVAL_OCTAVE, DENSITY_INTERVAL_DECADE};
    return values;
}

// A map keyed by the value, not a list, so the texts do not depend on the numbers behind the
// enumerators or on their order.
const std::map<DensityInterval, const LangText*>& ParamDstDensityInterval::GetTexts() const
{
    static const std::map<DensityInterval, const LangText*> texts{
        {DENSITY_INTERVAL_OCTAVE, &param_word(ParamWord::Octave)},
        {DENSITY_INTERVAL_DECADE, &param_word(ParamWord::Decade)}};
    return texts;
}

} // namespace k7700
