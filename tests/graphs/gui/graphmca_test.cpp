#include "graphs/gui/graphmca.h"

#include <gtest/gtest.h>

#include "core/base/stamptext.h"
#include "text/langtexts.h"

namespace
{

CString joined(std::initializer_list<const std::wstring*> texts)
{
    CString out;
    for (const std::wstring* t : texts)
        AppendWithSeparator(out, CString(*t));
    return out;
}

TEST(McaFindings, EachGroupIsJudgedOnItsOwnInGroupOrder)
{
    using namespace lang::MCA;
    struct Case {
        std::array<uint8_t, 4> levels;
        bool valid;
        CString text;
    };
    const Case cases[] = {
        // The thresholds: 84 no finding, 85 warning, 169 warning, 170 danger.
        {{84, 85, 169, 170}, true, joined({&StatorWarning(), &EccentricityWarning(), &PowerQualityDanger()})},
        {{255, 0, 0, 90}, true, joined({&RotorDanger(), &PowerQualityWarning()})},
        {{0, 0, 0, 0}, true, CString(MotorOk())},
        {{84, 84, 84, 84}, true, CString(MotorOk())},
        {{255, 255, 255, 255}, false, CString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(McaFindingsText(c.levels, c.valid).str(), c.text.str())
            << int(c.levels[0]) << ' ' << int(c.levels[1]) << ' ' << int(c.levels[2]) << ' '
            << int(c.levels[3]);
}

} // namespace
