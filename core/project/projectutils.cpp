/*
 * Checks parameter lists, replaces characters that file names cannot hold, wraps angles into one
 * turn and reads unsigned numbers from JSON, without shared state.
 */
#include "core/project/projectutils.h"

#include <cmath>
#include <cwchar>

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/undef.h"

namespace k7700
{

// With a list, each failure's text is appended and checking goes on; without one, the first
// failure ends it.
bool CheckParams(const ParamList& params, std::vector<std::wstring>* messages)
{
    bool passed = true;
    for (const auto& param : params) {
        try {
            param->CheckCurrent();
        } catch (const Exceptions::Exception& failure) {
            if (messages == nullptr)
                return false;
            CString text;
            failure.GetMessage(text);
            messages->push_back(text.GetString());
            passed = false;
        }
    }
    return passed;
}

void MakeValidFileName(std::wstring& text)
{
    for (wchar_t& c : text) {
        // Control characters cannot stand in a file name either.
        if (c < 0x20 || c == 0x7F || std::wcschr(L"/\\:*?\"<>|", c) != nullptr)
            c = L'_';
    }
}

void MakeValidFileName(CString& text)
{
    std::wstring plain = text.GetString();
    MakeValidFileName(plain);
    text = CString(plain);
}

double NormaliseAngle(double x)
{
    // The undefined marker must pass through unwrapped, as fmod would turn it into an
    // ordinary-looking angle.
    if (x == undef_value() || (x >= 0.0 && x < 360.0))
        return x;
    // fmod keeps the sign of x: 725 gives 5, while -30 stays -30 and becomes 330 below.
    const double r = std::fmod(x, 360.0);
    if (r >= 360.0)
        return r - 360.0;
    if (r < 0.0)
        return r + 360.0;
    return r;
}

uint32_t ReadUnsigned(const Json::Value& value, uint32_t fallback)
{
    uint32_t read = fallback;
    // The fallback is returned explicitly, so a failed read cannot leak a changed value.
    return json_get(value, read) ? read : fallback;
}

} // namespace k7700
