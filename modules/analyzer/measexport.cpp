#include "modules/analyzer/measexport.h"

#include <cstdio>
#include <cwchar>

#include "model/celltype/datacelltype.h"
#include "text/datetexts.h"

// The type text loses the characters no file name may hold; the numbered name
// also loses its full stops.
std::wstring TimedTypeName(const std::wstring& typeText, int number, const sys::FILETIME& time)
{
    CString name;
    TypeTimeFileName(CString(typeText), number, time, name);
    return name.str();
}

std::wstring IndexedTypeName(const std::wstring& typeText, int number)
{
    return TypeFileName(CString(typeText), number).str();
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
