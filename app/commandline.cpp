#include "app/commandline.h"

#include <cwctype>

#include "core/log/logger.h"
#include "platform/sys/codepage.h"

namespace
{

// "%u": leading white space, an optional sign, decimal digits; false when no
// digit follows. A value beyond 32 bits is no id.
bool read_unsigned(const std::wstring& text, uint32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    const std::size_t first = i;
    uint64_t v = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - L'0');
        if (v > 0xFFFFFFFFull) {
            overflow = true;
            v = 0xFFFFFFFFull;
        }
    }
    if (i == first)
        return false;
    if (overflow)
        value = KR7CCommandLineInfo::kNoId;
    else
        value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v);
    return true;
}

} // namespace

void KR7CCommandLineInfo::Parse(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring text = sys::utf8_to_wide(argv[i] ? argv[i] : "");
        const bool flag = !text.empty() && (text[0] == L'-' || text[0] == L'/');
        if (flag)
            text.erase(0, 1);
        ParseParam(text, flag, i + 1 == argc);
    }
}

void KR7CCommandLineInfo::ParseParam(const std::wstring& param, bool flag, bool /*last*/)
{
    if (!flag)
        return;
    if (MatchOption(param, L"workdir:", workDir))
        return;
    if (MatchOption(param, L"record:", recordPath))
        return;
    if (MatchOption(param, L"proj:", projectPath))
        return;
    std::wstring idText;
    if (MatchOption(param, L"id:", idText))
        read_unsigned(idText, id);
}

bool KR7CCommandLineInfo::MatchOption(const std::wstring& argument, const std::wstring& option,
                                      std::wstring& out)
{
    if (argument.compare(0, option.size(), option) != 0 || argument.size() < option.size())
        return false;
    out = argument.substr(option.size());
    return true;
}

void KR7CCommandLineInfo::LogArgs(const std::wstring& rawCommandLine) const
{
    if (!rawCommandLine.empty())
        MainLog.LogFormat(-1, L"args = %s", rawCommandLine.c_str());
    if (!workDir.empty())
        MainLog.LogFormat(-1, L"pathWorkdir = %s", workDir.c_str());
    if (!recordPath.empty())
        MainLog.LogFormat(-1, L"pathRecord = %s", recordPath.c_str());
    if (!projectPath.empty()) {
        MainLog.LogFormat(-1, L"pathProject = %s", projectPath.c_str());
        MainLog.LogFormat(-1, L"id = %u", id);
    }
}

std::wstring RawCommandLine(int argc, const char* const* argv)
{
    std::wstring text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += L' ';
        text += sys::utf8_to_wide(argv[i] ? argv[i] : "");
    }
    return text;
}
