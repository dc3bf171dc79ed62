/*
 * Turns what a parameter action throws into plain values that a table of test cases can compare
 * and print. outcome_of runs the action and sorts the exception into a Refusal; refusal_of,
 * set_nan and expect_nan_refused build on it. The other helpers copy a parameter's texts into
 * strings and unpack its list of allowed values. The functions are inline or templates, so several
 * test sources can include the header, and none keeps state between calls.
 */
#pragma once
// Helpers of the linked-parameter tests: which refusal an action raised (so
// that tables of cases can name it), and the texts of a parameter.

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/exceptions.h"
#include "model/param/param.h"
#include "model/param/paramnumeric.h"

namespace param2test
{

// None means that nothing was thrown, and Other stands for whatever outcome_of does not name. A
// new entry also needs a case in refusal_name and a branch in outcome_of.
enum class Refusal {
    None,
    InvalidValue,
    InvalidText,
    UnknownConstrain,
    MustBeGreater,
    MustBeGreaterOrEq,
    MustBeLess,
    MustBeLessOrEq,
    ChannelsNotDifferent,
    ChannelsNotOnSameBoard,
    Warning,
    Other,
};

inline const char* refusal_name(Refusal r)
{
    // There is no default label, so a compiler can warn when an entry has no case. The question
    // mark below is left for a value that is no entry at all.
    switch (r) {
    case Refusal::None:
        return "none";
    case Refusal::InvalidValue:
        return "InvalidValue";
    case Refusal::InvalidText:
        return "InvalidText";
    case Refusal::UnknownConstrain:
        return "UnknownConstrain";
    case Refusal::MustBeGreater:
        return "MustBeGreater";
    case Refusal::MustBeGreaterOrEq:
        return "MustBeGreaterOrEq";
    case Refusal::MustBeLess:
        return "MustBeLess";
    case Refusal::MustBeLessOrEq:
        return "MustBeLessOrEq";
    case Refusal::ChannelsNotDifferent:
        return "ChannelsNotDifferent";
    case Refusal::ChannelsNotOnSameBoard:
        return "ChannelsNotOnSameBoard";
    case Refusal::Warning:
        return "Warning";
    case Refusal::Other:
        return "other";
    }
    return "?";
}

// Stands in the namespace of Refusal, where gtest finds it by argument lookup, so a failed
// comparison prints the name instead of a number.
inline std::ostream& operator<<(std::ostream& out, Refusal r)
{
    return out << refusal_name(r);
}

// What an action threw, with the parameter it carried and the limit text of
// a limit refusal.
struct Outcome {
    Refusal refusal = Refusal::None;
    // Not owned, and null when nothing was thrown or when the branch taken does not set it.
    const k7700::Param* param = nullptr;
    std::wstring limit;
};

// The first matching handler wins, so the named exceptions come before the catch-all. Whatever the
// action throws ends here as a value, even the error from calling an empty function.
inline Outcome outcome_of(const std::function<void()>& action)
{
    namespace E = k7700::Exceptions;
    Outcome out;
    try {
        action();
    } catch (const E::LimitExcess& e) {
        out.param = e.GetParam();
        // Copied out, because the exception is gone once its handler ends.
        out.limit = e.GetLimitText().str();
        // A cast of a pointer gives null on a mismatch instead of throwing, so the types can be
        // tried in turn. What matches none of the three counts as MustBeLessOrEq.
        if (dynamic_cast<const E::MustBeGreater*>(&e) != nullptr)
            out.refusal = Refusal::MustBeGreater;
        else if (dynamic_cast<const E::MustBeGreaterOrEq*>(&e) != nullptr)
            out.refusal = Refusal::MustBeGreaterOrEq;
        else if (dynamic_cast<const E::MustBeLess*>(&e) != nullptr)
            out.refusal = Refusal::MustBeLess;
        else
            out.refusal = Refusal::MustBeLessOrEq;
    } catch (const E::InvalidValue& e) {
        // Assigns the whole outcome at once, with an empty limit text.
        out = {Refusal::InvalidValue, e.GetParam(), {}};
    } catch (const E::InvalidText& e) {
        out = {Refusal::InvalidText, e.GetParam(), {}};
    } catch (const E::UnknownConstrain& e) {
        out = {Refusal::UnknownConstrain, e.GetParam(), {}};
    } catch (const E::ChannelsNotDifferent&) {
        out.refusal = Refusal::ChannelsNotDifferent;
    } catch (const E::ChannelsNotOnSameBoard&) {
        out.refusal = Refusal::ChannelsNotOnSameBoard;
    } catch (const E::Text&) {
        out.refusal = Refusal::Warning;
    } catch (...) {
        out.refusal = Refusal::Other;
    }
    return out;
}

inline Refusal refusal_of(const std::function<void()>& action)
{
    return outcome_of(action).refusal;
}

// Sets NaN through SetTyped: the refusal it raised, and whether the stored
// value is still a number (a refused value is never stored).
template <class T> std::pair<Refusal, bool> set_nan(k7700::ParamDstTemplate<T>& p)
{
    // T has to be a floating type; for an integer quiet_NaN would give 0, and the test would set
    // an ordinary value.
    const Refusal refusal = refusal_of([&] { p.SetTyped(std::numeric_limits<T>::quiet_NaN()); });
    return {refusal, !std::isnan(p.GetValue())};
}

// One row of a table of parameters that must refuse NaN.
struct NanRow {
    const char* param;
    // Runs one set_nan on a parameter of any floating type. The function hides that type, so rows
    // for float and double fit into one table.
    std::function<std::pair<Refusal, bool>()> setNan;
    Refusal refusal;
};

inline void expect_nan_refused(const std::vector<NanRow>& rows)
{
    for (const NanRow& row : rows) {
        // Adds the row's name to each failure below, which would otherwise show only the shared
        // line.
        SCOPED_TRACE(row.param);
        const auto [refusal, kept] = row.setNan();
        EXPECT_EQ(refusal, row.refusal);
        EXPECT_TRUE(kept) << "the stored value stays a number";
    }
}

inline std::wstring name_of(const k7700::Param& p)
{
    CString out;
    // The getter returns a reference to the local buffer, so the text is copied before the buffer
    // goes. The helpers below do the same.
    return p.GetName(out).str();
}

inline std::wstring value_text(const k7700::Param& p)
{
    CString out;
    return p.GetValueText(out).str();
}

inline std::wstring info_text(const k7700::Param& p)
{
    CString out;
    return p.GetInfoText(out).str();
}

inline std::wstring settings_text(const k7700::Param& p)
{
    CString out;
    return p.GetValueTextEx(out).str();
}

// Reads GetNameEx; the text of GetKey comes from key_of.
inline std::wstring settings_key(const k7700::Param& p)
{
    CString out;
    return p.GetNameEx(out).str();
}

inline std::wstring key_of(const k7700::Param& p)
{
    CString out;
    return p.GetKey(out).str();
}

// The values of an allowed-value list as T; a user entry is written as
// `userMark`.
template <class T> std::vector<T> list_values(const k7700::VariableList& list, T userMark)
{
    std::vector<T> values;
    for (const auto& entry : list) {
        // Asked first, since an entry can count as a user entry and still be of a special kind,
        // such as a time unit.
        if (entry->IsUser()) {
            values.push_back(userMark);
            continue;
        }
        const T* value = k7700::variable_value<T>(*entry);
        // An entry of another type gives T{}, so the result keeps the length and order of the
        // list. User, 0 and 50 with the mark -1 give -1, 0, 50.
        values.push_back(value != nullptr ? *value : T{});
    }
    return values;
}

inline const k7700::DisplayPrecision kPrecision{};

} // namespace param2test
