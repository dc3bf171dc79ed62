// Value texts of measurement parameters and the recorder settings texts, in
// English and under a loaded language file, with hertz and with a frequency
// unit of factor 60.

#include "tests/text/fmt_support.h"
#include "text/paramtexts.h"

namespace
{

using namespace k7700;

class FmtParamTexts : public fmttest::FmtSettings
{
  protected:
    // Sets the frequency and the speed unit together, both with factor 60, so a text follows CPM
    // or RPM whichever of the two settings it reads. It must run before the text is made.
    void UseCpm()
    {
        FormatSettings s;
        s.frequencyUnitId = UNIT_CPM;
        s.speedUnitId = UNIT_RPM;
        Apply(s);
    }
};

TEST_F(FmtParamTexts, FrequencyTextsInHertz)
{
    const float zero = 0.0f;
    const float band = 12.5f;
    const double ref = 0.0;
    const double ref2 = 25.0;
    const int32_t rate = 2560;
    const float mains = 50.0f;
    struct Case {
        CString text;
        const wchar_t* expected;
    };
    // The texts are produced while this array is built, so the settings in force at this point
    // count, not those during the loop.
    const Case cases[] = {
        {FmaxValueText(&zero, false), L"by fmax"}, {FmaxValueText(&zero, true), L"0"},
        {FmaxValueText(1000.0, false), L"1000"},   {FmaxValueText(nullptr, false), L"???"},
        {FrequencyWithUnitText(&band), L"12.5Hz"}, {FrequencyWithUnitText(nullptr), L"???Hz"},
        {IntFrequencyText(&rate), L"2560"},        {RefFrequencyText(&ref), L"speed"},
        {RefFrequencyText(&ref2), L"25"},          {McaSpeedDetectText(&zero), L"detect"},
        {McaSpeedDetectText(&mains), L"50"},       {McaSpeedTachoText(&zero), L"tacho"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, CString(c.expected)) << fmttest::Utf8(c.expected);
}

// Each number is its hertz value times 60: 2560 becomes 153600, and both ends of the octave range
// move, 16-1000 to 960-60000. The unit in the brackets of the recorder name changes too.
TEST_F(FmtParamTexts, FrequencyTextsFollowTheFrequencyUnit)
{
    UseCpm();
    const float band = 12.5f;
    const int32_t rate = 2560;
    const int32_t range0 = 0;
    const float speed = 25.0f;
    EXPECT_EQ(FrequencyWithUnitText(&band), CString(L"750CPM"));
    EXPECT_EQ(IntFrequencyText(&rate), CString(L"153600"));
    EXPECT_EQ(OctaveRangeText(&range0), CString(L"960-60000"));
    EXPECT_EQ(McaSpeedTachoText(&speed), CString(L"1500"));
    EXPECT_EQ(RecParamNameText(106), CString(L"Sampling Freq [CPM]"));
}

// The function pointers let one table drive several formatters with the same signature. For
// ranges, results and triggers the last valid number stands next to the first invalid one, such as
// 7 and 8. The -1 shows that a negative index needs its own check.
TEST_F(FmtParamTexts, EnumerationTexts)
{
    struct Case {
        CString (*text)(const int32_t*);
        int32_t value;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {&OctaveRangeText, 0, L"16-1000"},  {&OctaveRangeText, 2, L"2-125"},
        {&OctaveRangeText, 7, L"1-125"},    {&OctaveRangeText, 8, L"???"},
        {&OctaveRangeText, -1, L"???"},     {&OctaveResolutionText, 2, L"1/12"},
        {&OctaveResolutionText, 4, L"???"}, {&OctaveWeightingText, 0, L"none"},
        {&OctaveWeightingText, 4, L"D"},    {&FrespResultText, 3, L"PAS"},
        {&FrespResultText, 4, L"???"},      {&RecTriggerText, 2, L"amplitude"},
        {&RecTriggerText, 3, L"???"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text(&c.value), CString(c.expected)) << c.value << " " << fmttest::Utf8(c.expected);
    EXPECT_EQ(OctaveRangeText(nullptr), CString(L"???"));
    EXPECT_EQ(RecTriggerText(nullptr), CString(L"???"));
}

TEST_F(FmtParamTexts, OrdersAndRecorderTexts)
{
    // Order 0 stands for the half order, which is why the range with the flag set starts with
    // "1/2, " before 1-10.
    EXPECT_EQ(OrderNumberText(0), CString(L"1/2"));
    EXPECT_EQ(OrderNumberText(7), CString(L"7"));
    EXPECT_EQ(OrdersRangeText(true, 10), CString(L"1/2, 1-10"));
    EXPECT_EQ(OrdersRangeText(false, 5), CString(L"1-5"));

    // Negative zero equals zero in a comparison, so it must also read as manually stopped and
    // never as "-0".
    const float stopped = -0.0f;
    const float minutes = 1.5f;
    EXPECT_EQ(RecordTimeText(&stopped), CString(L"manually stopped"));
    EXPECT_EQ(RecordTimeText(&minutes), CString(L"1.5"));
    EXPECT_EQ(RecordTimeText(nullptr), CString(L"???"));
    const std::pair<int32_t, const wchar_t*> names[] = {
        {106, L"Sampling Freq [Hz]"},
        {107, L"???"},
        {108, L"AC"},
        {110, L"Speed"},
        {111, L"???"},
        {112, L"Time [minutes]"},
        {115, L"Ampl Trig Channel"},
        {116, L"Pretrig[minutes]"},
        {117, L"???"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(RecParamNameText(code), CString(name)) << code;
}

// A translation changes the words; the formats stay ours, so placeholders in
// a translated text are never expanded.
TEST_F(FmtParamTexts, TranslatedWords)
{
    // The %s is there on purpose: the unit is joined to the finished word, so the result is
    // "Vzorkovani %s [Hz]". Used as a format string, the translation would look for an argument
    // that nobody passes.
    LoadLanguage(
        L"[MeasDlg]\r\nbyfmax=podle fmax\r\nSamplingFreq=Vzorkovani %s\r\nFrespResultTypePAS=PAS-x\r\n");
    const float zero = 0.0f;
    const int32_t pas = 3;
    EXPECT_EQ(FmaxValueText(&zero, false), CString(L"podle fmax"));
    EXPECT_EQ(FrespResultText(&pas), CString(L"PAS-x"));
    EXPECT_EQ(RecParamNameText(106), CString(L"Vzorkovani %s [Hz]"));
}

} // namespace
