// Words of enumerated settings: a table of (operation, value) -> word in
// English, the rules for missing and unknown values, and a translation.

#include "tests/text/fmt_support.h"
#include "text/enumtexts.h"

#include <cfloat>
#include <utility>

namespace
{

class FmtEnumTexts : public fmttest::FmtSettings
{
};

TEST_F(FmtEnumTexts, WordsOfTheSettings)
{
    struct Case {
        // A pointer to the function under test. Its type also picks the overload that takes a
        // pointer to an int32_t, should a function have others.
        CString (*text)(const int32_t*);
        int32_t value;
        const wchar_t* expected;
    };
    // The value 3 shows that similar settings have separate word lists: it is unknown as an
    // averaging type but means median in the statistical one. 7 and 8 straddle the end of the
    // FrespViewText list, and -1 checks the lower side of WindowText.
    const Case cases[] = {
        {&AveragingTypeText, 2, L"exponential"},
        {&AveragingTypeText, 3, L"???"},
        {&StatAveragingTypeText, 3, L"median"},
        {&WindowText, 4, L"flat top"},
        {&WindowText, -1, L"???"},
        {&SamplingText, 1, L"fast"},
        {&ScaleText, 2, L"user"},
        {&GraphCursorText, 1, L"harmonic"},
        {&TimeCursorText, 1, L"periodic"},
        {&XAxisUnitText, 1, L"degrees"},
        {&ApsViewText, 5, L"trend3D_t"},
        {&OrbitOrOrdersViewText, 1, L"orders"},
        {&FrespViewText, 7, L"amplitudes"},
        {&FrespViewText, 8, L"???"},
        {&PhaseShiftViewText, 1, L"polar"},
        {&SpecViewText, 1, L"cascade"},
        {&SpecViewShortText, 1, L"time"},
        {&DisplayModeText, 1, L"trend"},
        {&TimeViewText, 1, L"circular"},
        {&RecPlaySpeedText, 1, L"real time"},
        {&RecPlayStartText, 3, L"ask"},
        {&RouteStartButtonText, 1, L"start next"},
        {&UnitsSystemText, 2, L"both"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text(&c.value), CString(c.expected)) << fmttest::Utf8(c.expected);

    EXPECT_EQ(AveragingTypeText(nullptr), CString(L"???"));
    EXPECT_EQ(SamplingText(nullptr), CString(L"???"));
    EXPECT_EQ(XAxisUnitText(nullptr), CString(L"???"));
}

TEST_F(FmtEnumTexts, RulesWithAnArgument)
{
    const int32_t three = 3;
    const int32_t four = 4;
    const int32_t zero = 0;
    // The flag decides the word for 3, while 4 stays unknown with either flag.
    EXPECT_EQ(AveragingTypeExText(&three, false), CString(L"linear"));
    EXPECT_EQ(AveragingTypeExText(&three, true), CString(L"time synchro"));
    EXPECT_EQ(AveragingTypeExText(&four, false), CString(L"???"));
    EXPECT_EQ(AveragingTypeExText(&four, true), CString(L"???"));
    // The first argument can override the value: with the same 0, 16 gives center line and 3 gives
    // orbit.
    EXPECT_EQ(OrbitViewText(16, &zero), CString(L"center line"));
    EXPECT_EQ(OrbitViewText(3, &zero), CString(L"orbit"));
}

TEST_F(FmtEnumTexts, TranslatedWords)
{
    LoadLanguage(L"[MeasDlg]\r\nWinHanning=hann %d\r\nAvgTypeLinear=linearni\r\n");
    const int32_t zero = 0;
    const int32_t three = 3;
    // The %d comes out unchanged, so a translated word is treated as plain text and not as a
    // format.
    EXPECT_EQ(WindowText(&zero), CString(L"hann %d"));
    EXPECT_EQ(AveragingTypeExText(&three, false), CString(L"linearni"));
}

TEST_F(FmtEnumTexts, SensorsBalancingAndRunup)
{
    const int32_t zero = 0;
    const int32_t thirty = 30;
    const uint8_t sliding = 2;
    EXPECT_EQ(SensorConnectionText(1), CString(L"wireless"));
    EXPECT_EQ(SensorConnectionText(nullptr), CString(L"???"));
    EXPECT_EQ(CorrectionModeText(&sliding), CString(L"sliding blocks"));
    EXPECT_EQ(CorrectionModeText(nullptr), CString(L"???"));
    // Zero stands for an automatic length; another length is shown as its number.
    EXPECT_EQ(TrendLengthText(&zero), CString(L"auto"));
    EXPECT_EQ(TrendLengthText(&thirty), CString(L"30"));

    // Zero, negative grades and DBL_MAX count as no grade and give a dash. Trailing zeros are
    // dropped, so 40.0 reads G 40.
    const std::pair<double, const wchar_t*> grades[] = {{0.0, L"-"},     {-1.0, L"-"},    {2.5, L"G 2.5"},
                                                        {40.0, L"G 40"}, {6.3, L"G 6.3"}, {0.4, L"G 0.4"},
                                                        {DBL_MAX, L"-"}};
    for (const auto& [grade, text] : grades)
        EXPECT_EQ(BalanceGradeText(&grade), CString(text)) << grade;

    // Values 3, 4 and 5 add the axis X, Y or Z. The word triax goes in front of the axis unless
    // the name already contains it in upper or lower case, so Triax 12 and TRIAX-1 get the letter
    // alone. 2 adds B and 7 adds nothing. An empty name stays empty, and SensorNameOrUndefText
    // turns it into undef.
    EXPECT_EQ(SensorNameText("Accelerometer", 4), CString(L"Accelerometer triax Y"));
    EXPECT_EQ(SensorNameText("Triax 12", 3), CString(L"Triax 12 X"));
    EXPECT_EQ(SensorNameText("TRIAX-1", 5), CString(L"TRIAX-1 Z"));
    EXPECT_EQ(SensorNameText("S1", 2), CString(L"S1 B"));
    EXPECT_EQ(SensorNameText("S1", 7), CString(L"S1"));
    EXPECT_EQ(SensorNameText("", 3), CString(L""));
    EXPECT_EQ(SensorNameOrUndefText("", 3), CString(L"undef"));
}

} // namespace
