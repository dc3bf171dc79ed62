/*
 * Keeps the texts twice: joined into one UTF-8 string for what(), and as separate wide strings for
 * GetTexts.
 */
#include "core/base/loaderror.h"

#include "core/log/logger.h"
#include "platform/sys/codepage.h"

namespace k7700
{

namespace
{

std::vector<std::wstring> with_cause(const std::wstring& text, const LoadError& cause)
{
    // The cause's list already holds its own causes, so one copy flattens the whole chain: A
    // caused by B caused by C gives A, B, C.
    std::vector<std::wstring> texts{text};
    texts.insert(texts.end(), cause.GetTexts().begin(), cause.GetTexts().end());
    return texts;
}

std::string joined_utf8(const std::vector<std::wstring>& texts)
{
    std::wstring all;
    for (const std::wstring& text : texts) {
        if (!all.empty())
            all += L"; ";
        all += text;
    }
    return sys::wide_to_utf8(all);
}

} // namespace

LoadError::LoadError(const std::wstring& text) : std::runtime_error(sys::wide_to_utf8(text)), texts_{text}
{
    MainLog.Log(0, text);
}

LoadError::LoadError(const std::wstring& text, const LoadError& cause)
    : std::runtime_error(joined_utf8(with_cause(text, cause))), texts_(with_cause(text, cause))
{
    // Only the new headline is logged; the cause logged its own line when it was made.
    MainLog.Log(0, text);
}

LoadError::LoadError(const std::wstring& text, const std::wstring& detail, const LoadError& cause)
    : std::runtime_error(joined_utf8(with_cause(text, cause))), texts_(with_cause(text, cause))
{
    MainLog.Log(0, detail);
}

} // namespace k7700
