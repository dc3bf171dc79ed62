/*
 * Supplies names, typed-in value lists and range checks for small counting parameters, plus the
 * name of an on/off one. The three cursor-line parameters take their list and limits from a common
 * base. A check either returns or throws and never adjusts the value; the limit in its message is
 * formatted by the parameter's own ValueToText. Only the hit count accepts 0.
 */
#include "model/param/paramcount.h"

#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

constexpr uint32_t kMaxLines = 1000;
constexpr uint32_t kHitsLimit = 1000;
constexpr uint32_t kMaxBands = 1000;

} // namespace

VariableList ParamDstCursorLines::GetAllowedValues() const
{
    return user_entry_only();
}

// Both ends are included: 1 and 1000 pass, 0 is reported against the bound 0 and 1001 against
// 1000.
void ParamDstCursorLines::CheckTyped(const uint32_t& value) const
{
    CString text;
    if (value == 0)
        throw Exceptions::MustBeGreater(this, ValueToText(text, 0));
    if (value > kMaxLines)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, kMaxLines));
}

CString& ParamDstHarmonicLines::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::HarmonicLines);
}

CString& ParamDstSidebandLines::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::SidebandLines);
}

CString& ParamDstPeriodicLines::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::PeriodicLines);
}

CString& ParamDstHits::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Hits);
}

VariableList ParamDstHits::GetAllowedValues() const
{
    return user_entry_only();
}

// Only the text is adjusted, not the stored count, so 0 and 1 both read "1".
CString& ParamDstHits::ValueToText(CString& out, const uint32_t& value) const
{
    return decimal_text(out, value == 0 ? 1u : value);
}

void ParamDstHits::CheckTyped(const uint32_t& value) const
{
    // The limit itself is excluded: 999 passes, 1000 throws. Zero needs no test because it counts
    // as one hit.
    if (value >= kHitsLimit) {
        CString text;
        throw Exceptions::MustBeLess(this, ValueToText(text, kHitsLimit));
    }
}

CString& ParamDstUsePeaksList::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::PeakList);
}

CString& ParamDstBandsPerInterval::GetName(CString& out) const
{
    // A null pointer gives kind 0 instead of being dereferenced.
    const int32_t kind = interval != nullptr ? static_cast<int32_t>(*interval) : 0;
    switch (kind) {
    case DENSITY_INTERVAL_OCTAVE:
        return param_word_text(out, ParamWord::BandsPerOctave);
    case DENSITY_INTERVAL_DECADE:
        return param_word_text(out, ParamWord::BandsPerDecade);
    default:
        return param_word_text(out, ParamWord::BandsPerInterval);
    }
}

VariableList ParamDstBandsPerInterval::GetAllowedValues() const
{
    return user_entry_only();
}

void ParamDstBandsPerInterval::CheckTyped(const uint32_t& value) const
{
    CString text;
    if (value == 0)
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, 1));
    if (value > kMaxBands)
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, kMaxBands));
}

} // namespace k7700
