/*
 * Builds comma-separated number lists and makes one-line copies of texts through ReplaceNewlines.
 */
#include "text/textutils.h"

#include "core/log/syserror.h"

void AppendToCommaList(std::wstring& list, int value)
{
    if (!list.empty())
        list += L',';
    list += std::to_wstring(value);
}

std::wstring ReplaceNewlinesCopy(const std::wstring& text)
{
    return ReplaceNewlines(text);
}
