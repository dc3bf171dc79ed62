/*
 * Helpers that keep no state: parameter checks and name cleaning hand the real work to shared
 * routines, while angle folding and the JSON read settle their own edge cases.
 */
#include "model/project/projectutils.h"

#include <cmath>

#include "core/base/json.h"
#include "core/base/undef.h"
#include "model/celltype/recorderlist.h"
#include "model/project/projectnames.h"

namespace k7700
{

bool CheckParams(const ParamList& params, std::vector<std::wstring>* messages)
{
    if (messages == nullptr)
        return check_param_rows(params, nullptr);
    std::vector<CString> texts;
    const bool passed = check_param_rows(params, &texts);
    // Appended after whatever the caller's list already holds; nothing is cleared first.
    for (const CString& text : texts)
        messages->push_back(text.GetString());
    return passed;
}

void MakeValidFileName(std::wstring& text)
{
    // The characters the name check refuses: the result passes it, length
    // and a trailing dot or blank aside.
    for (wchar_t& c : text) {
        if (is_forbidden_name_char(c))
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
    if (x == undef_value() || (x >= 0.0 && x < 360.0))
        return x;
    // fmod keeps the sign of x and stays below 360 in size: 725 gives 5, while -90 stays -90 and
    // becomes 270 below.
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
    return json_get(value, read) ? read : fallback;
}

} // namespace k7700
