#include "dsp/coeffiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

TEST(CoefFiles, PathsFollowTheIsoFlagAndTheAssetsFolder)
{
    const char* old = std::getenv("KR7_ASSETS");
    const std::string saved = old ? old : "";
    setenv("KR7_ASSETS", "/opt/kr7/assets", 1);
    SetCoefDirectory(L"");
    EXPECT_EQ(GetCoefDirectory(), L"/opt/kr7/assets/KR7coef");
    EXPECT_EQ(GetHpCoefPath(false), L"/opt/kr7/assets/KR7coef/hp.txt");
    EXPECT_EQ(GetHpCoefPath(true), L"/opt/kr7/assets/KR7coef/hpiso.txt");
    EXPECT_EQ(GetIhpCoefPath(false), L"/opt/kr7/assets/KR7coef/ihp.txt");
    EXPECT_EQ(GetIhpCoefPath(true), L"/opt/kr7/assets/KR7coef/ihpiso.txt");
    EXPECT_EQ(GetIihpCoefPath(), L"/opt/kr7/assets/KR7coef/iihp.txt");
    EXPECT_EQ(GetLpCoefPath(true), L"/opt/kr7/assets/KR7coef/lpiso.txt");
    SetCoefDirectory(L"/data/coef");
    EXPECT_EQ(GetLpCoefPath(false), L"/data/coef/lp.txt");
    if (old)
        setenv("KR7_ASSETS", saved.c_str(), 1);
    else
        unsetenv("KR7_ASSETS");
    SetCoefDirectory(L"");
}

TEST(CoefFiles, ScanReadsNumbersAsNumbers)
{
    struct Case {
        const char* line;
        std::vector<double> numbers;
    };
    const Case cases[] = {
        {"1 -2 +3", {1, -2, 3}},
        {".5 -.25", {0.5, -0.25}},
        {"1e-3 -2.5E+2", {0.001, -250}},
        {"a=0.5; b=7", {0.5, 7}},
        {"1.5.25", {1.5, 0.25}},
        {"- + . e", {}},
        {"0.00000000005820721395958077", {5.820721395958077e-11}},
    };
    for (const Case& c : cases) {
        double out[8] = {};
        const int n = SignalAnalysis::scan_numbers(c.line, out, 8);
        EXPECT_EQ(std::vector<double>(out, out + n), c.numbers) << c.line;
    }
    double two[2] = {};
    EXPECT_EQ(SignalAnalysis::scan_numbers("1 2 3 4", two, 2), 2);
}

} // namespace
