/*
 * Non-template helpers of the enumeration bases: the text lookup with its fallback for a missing
 * entry, and the conversion to and from settings numbers.
 */
#include "model/param/paramenum.h"

#include "core/base/textconv.h"
#include "model/param/paramnumeric.h"
#include "model/param/paramwords.h"

namespace k7700
{

const LangText& enum_undef_word()
{
    return param_word(ParamWord::Undef);
}

CString& enum_entry_text(CString& out, const LangText* entry, bool translate)
{
    const LangText& text = entry != nullptr ? *entry : enum_undef_word();
    out = translate ? text.GetText() : text.GetKey();
    return out;
}

// A value of -1 is written as 4294967295 and enum_settings_number turns that back into -1.
CString& enum_settings_text(CString& out, int32_t value)
{
    return decimal_text(out, static_cast<uint32_t>(value));
}

int32_t enum_settings_number(const CString& text)
{
    return static_cast<int32_t>(text_to_uint(text));
}

} // namespace k7700
