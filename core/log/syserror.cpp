#include "core/log/syserror.h"

#include "platform/sys/cstring.h"
#include "platform/sys/winerror.h"

#include <algorithm>
#include <array>
#include <locale.h>
#include <string_view>
#include <wctype.h>

namespace
{

constexpr const wchar_t* kBearingSection = L"BearingDatabaseError";
constexpr const wchar_t* kErrorSection = L"Error";

// English defaults of the language texts used here; the language store binds
// them by section and key.
constexpr std::array<DefaultLanguageText, 20> kTexts{{
    {kBearingSection, L"E1", L"Unknown error in bearing database"},
    {kBearingSection, L"E2", L"Bearing database could not be found"},
    {kBearingSection, L"E3", L"Could not read from bearing database"},
    {kBearingSection, L"E4", L"Could not write to bearing database"},
    {kBearingSection, L"E5", L"Unvalid bearing database file"},
    {kBearingSection, L"E6", L"Uncompatible bearing database file"},
    {kBearingSection, L"E7", L"Damaged bearing database file"},
    {kBearingSection, L"E8", L"Verification error"},
    {kBearingSection, L"E9", L"Verification error (reading)"},
    {kErrorSection, L"Stream", L"Stream error"},
    {kErrorSection, L"EndOfRec", L"End of Record"},
    {kErrorSection, L"Icp", L"ICP error"},
    {kErrorSection, L"Overload", L"overload"},
    {kErrorSection, L"LoSpeed", L"Low speed"},
    {kErrorSection, L"HiSpeed", L"High speed"},
    {kErrorSection, L"UnstableLineFreq", L"Unstable line frequency"},
    {kErrorSection, L"UnstableAmplitude", L"Unstable amplitude"},
    {kErrorSection, L"UnstablePhase", L"Unstable phase"},
    {kErrorSection, L"UnstableSpeed", L"Unstable speed"},
    {kErrorSection, L"LineFreqError", L"Line frequency error"},
}};

// Until a language store exists the built-in text is the text.
std::wstring LanguageText(std::wstring_view section, std::wstring_view key)
{
    for (const auto& t : kTexts) {
        if (section == t.section && key == t.key)
            return t.text;
    }
    return std::wstring(key);
}

// Status bits that name the channels concerned.
constexpr uint32_t kIcpErrorBits = 4 | 8 | 32 | 0x4000000;
constexpr uint32_t kOverloadBits = 1 | 2 | 16 | 0x2000000;

enum class Channels { None, Icp, Overload };

struct StatusLine {
    uint32_t bits;
    const wchar_t* key;
    Channels channels;
};

// In order of importance: the first line whose bits are set gives the text.
constexpr std::array<StatusLine, 11> kStatusLines{{
    {0x8000, L"Stream", Channels::None},
    {0x10000, L"EndOfRec", Channels::None},
    {kIcpErrorBits, L"Icp", Channels::Icp},
    {kOverloadBits, L"Overload", Channels::Overload},
    {0x80, L"LoSpeed", Channels::None},
    {0x100, L"HiSpeed", Channels::None},
    {0x4000, L"UnstableLineFreq", Channels::None},
    {0x200, L"UnstableAmplitude", Channels::None},
    {0x400, L"UnstablePhase", Channels::None},
    {0x800, L"UnstableSpeed", Channels::None},
    {0x1000, L"LineFreqError", Channels::None},
}};

std::wstring ChannelList(const std::vector<uint8_t>& channels)
{
    std::wstring list;
    for (const uint8_t c : channels) {
        if (!list.empty())
            list += L", ";
        list += std::to_wstring(static_cast<int>(c) + 1);
    }
    return list;
}

void CutAtFirst(std::wstring& text, wchar_t mark)
{
    const auto pos = text.find(mark);
    if (pos != std::wstring::npos && pos >= 1)
        text.erase(pos);
}

} // namespace

std::wstring GetWinErrorText(uint32_t code)
{
    std::wstring text = sys::system_error_text(code);
    const auto last = text.find_last_not_of(L" \t\r\n\f\v");
    text.erase(last == std::wstring::npos ? 0 : last + 1);
    return text;
}

std::wstring FormatSystemMessage(uint32_t code)
{
    return GetWinErrorText(code);
}

std::wstring GetLastErrorText()
{
    return GetWinErrorText(sys::GetLastError());
}

std::wstring ReplaceNewlines(const std::wstring& source)
{
    std::wstring result;
    result.reserve(source.size());
    for (const wchar_t c : source) {
        if (c == L'\n')
            result += L' ';
        else if (c != L'\r')
            result += c;
    }
    return result;
}

void UppercasePrefix(std::wstring& text, int n)
{
    const std::size_t count = n <= 0 ? 0 : std::min(text.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < count; ++i)
        text[i] = sys::to_upper(text[i]);
}

void CutAtFirstDot(std::wstring& text)
{
    CutAtFirst(text, L'.');
}

void CutAtFirstUnderscore(std::wstring& text)
{
    CutAtFirst(text, L'_');
}

std::string NthToken(const std::string& text, const std::string& delimiters, int index)
{
    if (index < 0)
        return {};
    std::size_t pos = 0;
    for (int i = 0;; ++i) {
        const auto start = text.find_first_not_of(delimiters, pos);
        if (start == std::string::npos)
            return {};
        auto end = text.find_first_of(delimiters, start);
        if (end == std::string::npos)
            end = text.size();
        if (i == index)
            return text.substr(start, end - start);
        pos = end;
    }
}

std::span<const DefaultLanguageText> SysErrorLanguageTexts()
{
    return kTexts;
}

std::wstring BearingDbErrorText(int32_t code)
{
    const int32_t number = (code >= 0 && code <= 8) ? code + 1 : 1;
    return LanguageText(kBearingSection, L"E" + std::to_wstring(number));
}

void MeasStatus::Add(uint32_t bits, uint8_t channel)
{
    status |= bits;
    if (bits & kIcpErrorBits)
        icpChannels.push_back(channel);
    if (bits & kOverloadBits)
        overloadChannels.push_back(channel);
}

std::wstring MeasStatus::GetText() const
{
    for (const auto& line : kStatusLines) {
        if ((status & line.bits) == 0)
            continue;
        std::wstring text = LanguageText(kErrorSection, line.key);
        if (line.channels == Channels::Icp)
            text += L" " + ChannelList(icpChannels);
        else if (line.channels == Channels::Overload)
            text += L" " + ChannelList(overloadChannels);
        return text;
    }
    return {};
}
