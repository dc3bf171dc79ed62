#include "modules/analyzer/measexport.h"

#include <cstdio>
#include <cwchar>

#include "model/celltype/datacelltype.h"

namespace
{

std::wstring without(const std::wstring& text, const wchar_t* removed)
{
    std::wstring out;
    for (wchar_t c : text)
        if (std::wcschr(removed, c) == nullptr)
            out += c;
    return out;
}

constexpr const wchar_t* kNameRemoved = L"/\\|?*<>:\"";
constexpr const wchar_t* kBaseRemoved = L"/\\|?*<>:\".";

} // namespace

std::wstring TimedTypeName(const std::wstring& typeText, int number, const sys::FILETIME& time)
{
    sys::SYSTEMTIME st{};
    sys::FileTimeToSystemTime(time, st);
    wchar_t stamp[64];
    std::swprintf(stamp, 64, L"%04d_%02d_%02d_%02d_%02d_%02d_%03d", int{st.wYear}, int{st.wMonth},
                  int{st.wDay}, int{st.wHour}, int{st.wMinute}, int{st.wSecond}, int{st.wMilliseconds});
    return without(typeText, kNameRemoved) + L"_" + std::to_wstring(number) + L"_" + stamp;
}

std::wstring IndexedTypeName(const std::wstring& typeText, int number)
{
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%03d", number);
    return without(typeText, kBaseRemoved) + L"_" + digits;
}

std::wstring MeasChannelText(const k7700::DataCellTypeParam& type)
{
    std::wstring text;
    // One channel, or the first two of a record over two (a frequency
    // response's reference and response, an orbit's pair).
    const int count = type.GetChannelCount() >= 2 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        uint8_t channel = 0;
        if (!type.GetChannelByIndex(i, channel))
            break;
        wchar_t digits[16];
        std::swprintf(digits, 16, L"%03d", int{channel} + 1);
        text += (i > 0 ? L"and" : L"") + std::wstring(digits);
    }
    return text;
}
