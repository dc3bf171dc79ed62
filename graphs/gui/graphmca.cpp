#include "graphs/gui/graphmca.h"

#include "core/base/stamptext.h"
#include "text/langtexts.h"

namespace
{

constexpr uint8_t kWarningAbove = 84;
constexpr uint8_t kDangerAbove = 169;

struct GroupTexts {
    const std::wstring& (*warning)();
    const std::wstring& (*danger)();
};

const GroupTexts kGroups[4] = {
    {lang::MCA::RotorWarning, lang::MCA::RotorDanger},
    {lang::MCA::StatorWarning, lang::MCA::StatorDanger},
    {lang::MCA::EccentricityWarning, lang::MCA::EccentricityDanger},
    {lang::MCA::PowerQualityWarning, lang::MCA::PowerQualityDanger},
};

} // namespace

CString McaFindingsText(const std::array<uint8_t, 4>& levels, bool valid)
{
    CString text;
    if (!valid)
        return text;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] > kDangerAbove)
            AppendWithSeparator(text, CString(kGroups[i].danger()));
        else if (levels[i] > kWarningAbove)
            AppendWithSeparator(text, CString(kGroups[i].warning()));
    }
    if (text.IsEmpty())
        text = CString(lang::MCA::MotorOk());
    return text;
}
