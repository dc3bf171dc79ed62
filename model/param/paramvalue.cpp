/*
 * Supplies the texts of the user entry and of the two time-unit entries, looked up at each call so
 * that they follow the language words.
 */
#include "model/param/paramvalue.h"

#include "model/param/paramwords.h"

namespace k7700
{

CString& Variable::GetText(CString& out) const
{
    out = param_word(ParamWord::User).GetText();
    return out;
}

CString& VariableTimeUnit::GetText(CString& out) const
{
    switch (kind_) {
    case 0:
        out = param_word(ParamWord::Minutes).GetText();
        return out;
    case 1:
        out = param_word(ParamWord::Seconds).GetText();
        return out;
    default:
        return Variable::GetText(out);
    }
}

} // namespace k7700
