/*
 * Supplies the names, display text, settings text and limits for how results are averaged, working
 * on the value behind dst. The count of averages gives up its row while its trigger parameter is
 * both offered and on. The overlap draws its choices and its limits from one shared list, so the
 * two stay in step. What the user reads can differ from what is stored, while the settings text of
 * the count and of the overlap is the stored number.
 */
#include "model/param/paramaveraging.h"

#include <array>
#include <sstream>

#include "core/base/textconv.h"
#include "core/base/unitconv.h"
#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

constexpr uint32_t kAveragesLimit = 10000000;

// Must stay in ascending order, because ParamDstOverlap::CheckTyped takes front() and back() as
// the lowest and highest overlap.
const std::vector<uint8_t>& overlaps()
{
    static const std::vector<uint8_t> list{0, 25, 50, 75};
    return list;
}

} // namespace

// ---------------------------------------------------------------- number of averages

ParamDstNumAvg::ParamDstNumAvg(uint32_t* destination, const NumAvgOptions& options,
                               std::shared_ptr<ParamDstTrigControl> triggerParam)
    : ParamDstUInt32Common(destination), totalTime(options.totalTime), alwaysNumeric(options.alwaysNumeric),
      trigger(std::move(triggerParam))
{
}

bool ParamDstNumAvg::IsVisible() const
{
    return !(trigger && trigger->IsOffered() && trigger->GetValue());
}

CString& ParamDstNumAvg::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Avg);
}

CString& ParamDstNumAvg::GetInfoText(CString& out) const
{
    out = CString();
    if (!totalTime)
        return out;
    const double seconds = totalTime();
    // Written as a negation so that a NaN is turned away along with zero and negative times. The
    // text was cleared above, so the caller then gets an empty one.
    if (!(seconds > 0.0))
        return out;
    std::wostringstream text;
    text << L"total t = ";
    duration_text(text, seconds, 3);
    out = CString(text.str());
    return out;
}

VariableList ParamDstNumAvg::GetAllowedValues() const
{
    static const std::array<uint32_t, 6> values{1, 2, 4, 8, 16, 32};
    return values_list<uint32_t>(values, true);
}

CString& ParamDstNumAvg::ValueToText(CString& out, const uint32_t& value) const
{
    // With alwaysNumeric a stored 0 reads "1", the same as a stored 1; the stored value is left as
    // it is.
    if (alwaysNumeric || value > 1)
        return decimal_text(out, value == 0 ? 1u : value);
    return param_word_text(out, ParamWord::Off);
}

CString& ParamDstNumAvg::GetValueTextEx(CString& out) const
{
    // Bypasses ValueToText, so a count that reads as off is still written as a number, and 0 stays
    // 0.
    return decimal_text(out, *dst);
}

void ParamDstNumAvg::CheckTyped(const uint32_t& value) const
{
    if (value >= kAveragesLimit) {
        CString text;
        throw Exceptions::MustBeLess(this, ValueToText(text, kAveragesLimit));
    }
}

// ---------------------------------------------------------------- negative averaging

CString& ParamDstNegAveraging::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::NegativeAveraging);
}

// ---------------------------------------------------------------- overlap

CString& ParamDstOverlap::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Overlap);
}

VariableList ParamDstOverlap::GetAllowedValues() const
{
    return values_list<uint8_t>(overlaps(), false);
}

CString& ParamDstOverlap::ValueToText(CString& out, const uint8_t& value) const
{
    // A stored 50 on a parameter that is not editable reads "0%" here, while GetValueTextEx still
    // gives 50.
    out = CString(decimal_text(editable ? value : uint8_t{0})) + L"%";
    return out;
}

uint8_t ParamDstOverlap::TextToValue(const CString& text) const
{
    return convert_text_or_invalid(this, [&] { return text_to_byte(text); });
}

void ParamDstOverlap::CheckTyped(const uint8_t& value) const
{
    CString text;
    if (value < overlaps().front())
        throw Exceptions::MustBeGreaterOrEq(this, ValueToText(text, overlaps().front()));
    if (value > overlaps().back())
        throw Exceptions::MustBeLessOrEq(this, ValueToText(text, overlaps().back()));
}

CString& ParamDstOverlap::GetValueTextEx(CString& out) const
{
    return decimal_text(out, *dst);
}

} // namespace k7700
