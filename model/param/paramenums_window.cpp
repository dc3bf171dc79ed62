// The spectral window and the three averaging parameters.

#include "model/param/paramenums.h"
#include "model/param/paramwindowtimes.h"
#include "model/param/paramwords.h"

namespace k7700
{

// ---------------------------------------------------------------- window

ParamDstWindow::ParamDstWindow(SpecWindowParams* record, const DisplayPrecision& subParamFormat,
                               std::function<double()> recordTimeSource)
    : ParamDstEnum<SpecWindows>(&record->type), windowRecord(record), format(subParamFormat),
      recordTime(std::move(recordTimeSource))
{
}

CString& ParamDstWindow::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::Win);
}

// Holds all five windows without condition. The choice matters beyond the text, since
// GetSubParams() depends on it.
const std::vector<SpecWindows>& ParamDstWindow::GetValues() const
{
    static const std::vector<SpecWindows> values{SPEC_WIN_HANNING, SPEC_WIN_RECTANGULAR, SPEC_WIN_TRANSIENT,
                                                 SPEC_WIN_EXPONENTIAL, SPEC_WIN_FLAT_TOP};
    return values;
}

const std::vector<const LangText*>& ParamDstWindow::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::WinHanning, ParamWord::WinRectangular, ParamWord::WinTransient,
                         ParamWord::WinExponential, ParamWord::WinFlatTop});
    return texts;
}

// Only the transient and exponential windows have a shift and a length; for the other three the
// list is empty. The current type is read at each call, so a list fetched before the window
// changed no longer fits and must be fetched again.
ParamList ParamDstWindow::GetSubParams() const
{
    if (*dst != SPEC_WIN_TRANSIENT && *dst != SPEC_WIN_EXPONENTIAL)
        return {};
    // New objects are made at each call, but they write straight into the window record, which
    // must therefore outlive them. Nothing here resets the two times when another window is
    // chosen, so they are still in the record if the user returns to a window that uses them.
    return {std::make_shared<ParamDstShift>(&windowRecord->shift_ms, format, recordTime),
            std::make_shared<ParamDstLength>(&windowRecord->length_ms, format, recordTime)};
}

// ---------------------------------------------------------------- averaging

ParamDstSpecAvg::ParamDstSpecAvg(SpecAveragingTypes* destination, bool exponentialAllowed)
    : ParamDstEnum<SpecAveragingTypes>(destination), exponential(exponentialAllowed)
{
}

CString& ParamDstSpecAvg::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::AvgType);
}

// The flag from the constructor decides whether exponential averaging is listed: three values with
// it, two without. Both lists are static, so the reference stays valid after the object is gone.
const std::vector<SpecAveragingTypes>& ParamDstSpecAvg::GetValues() const
{
    static const std::vector<SpecAveragingTypes> withExponential{SPEC_AVG_LINEAR, SPEC_AVG_PEAK_HOLD,
                                                                 SPEC_AVG_EXPONENTIAL};
    static const std::vector<SpecAveragingTypes> withoutExponential{SPEC_AVG_LINEAR, SPEC_AVG_PEAK_HOLD};
    return exponential ? withExponential : withoutExponential;
}

// Always holds all three texts, whatever the flag says, so a record that already contains
// exponential averaging still has a text.
const std::vector<const LangText*>& ParamDstSpecAvg::GetTexts() const
{
    static const std::vector<const LangText*> texts = param_word_list(
        {ParamWord::AvgTypeLinear, ParamWord::AvgTypePeakHold, ParamWord::AvgTypeExponential});
    return texts;
}

ParamDstSpecAvgEx::ParamDstSpecAvgEx(SpecAveragingTypesEx* destination, bool exponentialAllowed)
    : ParamDstEnum<SpecAveragingTypesEx>(destination), exponential(exponentialAllowed)
{
}

CString& ParamDstSpecAvgEx::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::AvgType);
}

// Time-synchronous averaging is permitted with and without the flag; only the exponential entry
// comes and goes. It stands before the last entry, so the position of the time-synchronous one
// differs between the two lists (fourth or third).
const std::vector<SpecAveragingTypesEx>& ParamDstSpecAvgEx::GetValues() const
{
    static const std::vector<SpecAveragingTypesEx> withExponential{
        SPEC_AVG_EX_LINEAR, SPEC_AVG_EX_PEAK_HOLD, SPEC_AVG_EX_EXPONENTIAL, SPEC_AVG_EX_TIME_SYNCHRO};
    static const std::vector<SpecAveragingTypesEx> withoutExponential{
        SPEC_AVG_EX_LINEAR, SPEC_AVG_EX_PEAK_HOLD, SPEC_AVG_EX_TIME_SYNCHRO};
    return exponential ? withExponential : withoutExponential;
}

// Keeps the exponential text in third place even when that type is not permitted. Dropping it to
// match the shorter value list would move the time-synchronous text.
const std::vector<const LangText*>& ParamDstSpecAvgEx::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::AvgTypeLinear, ParamWord::AvgTypePeakHold, ParamWord::AvgTypeExponential,
                         ParamWord::AvgTypeTimeSynchro});
    return texts;
}

CString& ParamDstStatAvg::GetName(CString& out) const
{
    return param_word_text(out, ParamWord::AvgType);
}

// No flag here: the four kinds are permitted for each object of this class. They share only the
// title and the word for linear with the spectrum averaging above.
const std::vector<StatAveragingTypes>& ParamDstStatAvg::GetValues() const
{
    static const std::vector<StatAveragingTypes> values{STAT_AVG_LINEAR, STAT_AVG_MAXIMUM, STAT_AVG_MINIMUM,
                                                        STAT_AVG_MEDIAN};
    return values;
}

const std::vector<const LangText*>& ParamDstStatAvg::GetTexts() const
{
    static const std::vector<const LangText*> texts =
        param_word_list({ParamWord::AvgTypeLinear, ParamWord::AvgTypeMaximum, ParamWord::AvgTypeMinimum,
                         ParamWord::AvgTypeMedian});
    return texts;
}

} // namespace k7700
