/*
 * Names the shift and length rows of a window and checks the values typed into them. The record
 * time arrives in seconds through a callback that is asked at each check, so the bounds follow its
 * current answer, while the values themselves are in milliseconds.
 */
#include "model/param/paramwindowtimes.h"

#include "model/param/paramcommon.h"
#include "model/param/paramwords.h"

namespace k7700
{

namespace
{

CString& name_in_ms(CString& out, ParamWord word)
{
    out = param_word(word).GetText() + L" [ms]";
    return out;
}

} // namespace

ParamDstShift::ParamDstShift(float* destination, const DisplayPrecision& displayPrecision,
                             RecordTimeSource recordTimeSource)
    : ParamDstSFloatTempl<float>(destination, displayPrecision), recordTime(std::move(recordTimeSource))
{
}

CString& ParamDstShift::GetName(CString& out) const
{
    return name_in_ms(out, ParamWord::WinShift);
}

VariableList ParamDstShift::GetAllowedValues() const
{
    return user_entry_only();
}

void ParamDstShift::CheckTyped(const float& value) const
{
    // Without a callback no bound is known, so any value passes this check.
    if (!recordTime)
        return;
    // Seconds to milliseconds: a record of 0.5 s gives 500, and both -500 and 500 are themselves
    // refused.
    const auto limit = static_cast<float>(recordTime() * 1000.0);
    CString text;
    // Written as "not greater"/"not less" so that NaN fails.
    if (!(value > -limit))
        throw Exceptions::MustBeGreater(this, ValueToText(text, -limit));
    if (!(value < limit))
        throw Exceptions::MustBeLess(this, ValueToText(text, limit));
}

ParamDstLength::ParamDstLength(float* destination, const DisplayPrecision& displayPrecision,
                               RecordTimeSource recordTimeSource)
    : ParamDstUFloatTempl<float>(destination, displayPrecision), recordTime(std::move(recordTimeSource))
{
}

CString& ParamDstLength::GetName(CString& out) const
{
    return name_in_ms(out, ParamWord::WinLength);
}

VariableList ParamDstLength::GetAllowedValues() const
{
    return user_entry_only();
}

float ParamDstLength::GetDefault() const
{
    // The factor 100 is 1000 ms per second divided by ten: a record of 0.5 s gives 50 ms.
    return recordTime ? static_cast<float>(recordTime() * 100.0) : 10.0f;
}

void ParamDstLength::CheckTyped(const float& value) const
{
    if (!recordTime)
        return;
    const auto limit = static_cast<float>(recordTime() * 1000.0);
    CString text;
    // As for the shift, the negated tests make NaN fail.
    if (!(value > 0.0f))
        throw Exceptions::MustBeGreater(this, ValueToText(text, 0.0f));
    if (!(value < limit))
        throw Exceptions::MustBeLess(this, ValueToText(text, limit));
}

} // namespace k7700
