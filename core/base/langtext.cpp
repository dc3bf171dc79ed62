/*
 * Switches an entry between texts by swapping one atomic pointer, which starts at the entry's own
 * member, so no string is copied.
 */
#include "core/base/langtext.h"

LangText::LangText(const CString& builtIn, const wchar_t* note)
    : builtIn_(builtIn), current_(&builtIn_), note_(note)
{
}

bool LangText::Matches(const CString& text) const
{
    if (text == GetText())
        return true;
    return IsBound() && text == builtIn_;
}

void LangText::Bind(const CString* target)
{
    if (target != nullptr)
        current_.store(target, std::memory_order_release);
}
