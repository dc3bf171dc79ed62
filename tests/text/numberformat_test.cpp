// FormatNumber and the number texts around it: the reference table computed
// with Python's '%.*f' (tools/fmt_reference.py), the worked examples of the
// display rules, the no-value and missing-value texts, decimals by unit and
// the phase range.

#include "core/base/textconv.h"
#include "tests/text/fmt_support.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "text/numberformat.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{

class FmtNumbers : public fmttest::FmtSettings
{
};
using fmttest::Utf8;

// Two tabs in a row give an empty field between them, but a tab at the very end adds no field,
// because getline finds nothing left to read. An empty line gives an empty vector.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// from_chars ignores the locale, so the point stays the decimal sign on any machine. The whole
// text must be used up: "1.5x" stops at the x and is reported. The failure does not end the test,
// and a text with no number at all returns 0.
double ToDouble(const std::string& text)
{
    if (text == "inf")
        return std::numeric_limits<double>::infinity();
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
    return value;
}

// Runs the formatter a reference line names; false for an unknown name.
bool Evaluate(const std::vector<std::string>& f, CString& out)
{
    // Field 0 is the formatter's name, field 1 the value and the last field the expected text;
    // whatever lies between are further arguments. A FormatNumber line therefore needs eight
    // fields, since the indexes are not checked here. A flag is on only when its field is exactly
    // "1".
    const std::string& kind = f[0];
    const double x = ToDouble(f[1]);
    if (kind == "FormatNumber") {
        FormatNumberTo(out, x, std::stoi(f[2]), f[3] == "1", f[4] == "1", f[5] == "1", f[6] == "1");
    } else if (kind == "DecimalsText") {
        out = DecimalsText(x, std::stoi(f[2]), f[3] == "1");
    } else if (kind == "FormatFixed4") {
        FormatFixed4(out, x);
    } else if (kind == "FormatFixed3") {
        FormatFixed3(out, x);
    } else if (kind == "Fixed3Text") {
        out = Fixed3Text(x);
    } else if (kind == "Fixed6Text") {
        out = Fixed6Text(x);
    } else if (kind == "FactorText") {
        FactorText(out, x);
    } else if (kind == "RoundedNumberText") {
        RoundedNumberText(out, x, std::stoi(f[2]));
    } else if (kind == "ShortNumberText") {
        ShortNumberText(out, x);
    } else {
        // The output is left untouched here; the caller turns the false into a failure that prints
        // the line, so a misspelt name cannot pass as a tested case.
        return false;
    }
    return true;
}

// Uses plain TEST, so the FmtSettings fixture takes no part. Each line of the table is run through
// Evaluate and its result compared, as UTF-8, with the last field of the line.
TEST(FmtReferenceTable, EveryNumberTextMatchesPythonPrintf)
{
    std::ifstream in(kr7test::fixture("fmt/number_texts.txt"));
    ASSERT_TRUE(in.is_open());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        // The empty check must stand first, because line[0] is then known to be a real character.
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Split(line);
        // ASSERT ends the test here, since Evaluate reads the first two fields without looking at
        // the size.
        ASSERT_GE(f.size(), 3u) << line;
        CString out;
        ASSERT_TRUE(Evaluate(f, out)) << line;
        EXPECT_EQ(Utf8(out.str()), f.back()) << line;
        ++cases;
    }
    // Without a lower bound on the count, an empty or cut-off table would pass with nothing
    // compared.
    EXPECT_GT(cases, 2000);
}

// The fields stand in the order of the FormatNumber arguments. The digits count significant
// places: 12345678 with 3 digits becomes 12.3e+06, where the exponent is a multiple of three. They
// do not shorten the whole part of a fixed number, so 1234567 is written in full. With engineering
// on, extra adds a place to small values: 0.0123 gives 0.012 without it and 0.0123 with it.
struct NumberCase {
    double value;
    int digits;
    bool trim, engineering, extra, sign;
    const wchar_t* expected;
};

// The worked examples of the display rules.
const NumberCase kNumberCases[] = {
    {0.0, 3, false, false, false, false, L"0.00"},
    {0.0, 3, true, false, false, false, L"0"},
    {0.0, 3, true, false, false, true, L"+0"},
    {1234567.0, 3, true, false, false, false, L"1234567"}, // exponent 6 is still fixed
    {12345678.0, 3, true, false, false, false, L"12.3e+06"},
    {123456789.0, 3, true, false, false, false, L"123e+06"},
    {0.0123, 3, true, true, false, false, L"0.012"},
    {0.0123, 3, true, true, true, false, L"0.0123"},
    {0.00015, 3, true, true, false, false, L"150e-06"},
    {0.00015, 3, true, false, false, false, L"0"}, // 0.000 trimmed
    {-2.5e-5, 3, true, true, false, false, L"-25e-06"},
    {2.5e-7, 3, true, true, false, false, L"250e-09"},
    {100.0, 3, true, false, false, false, L"100"}, // no decimals: nothing trimmed
    {1.5, 3, true, false, false, false, L"1.5"},
    {999.96, 3, true, false, false, false, L"1000"}, // the carry keeps the precision
    {999990000.0, 3, true, false, false, false, L"1000e+06"},
    {2.5, 3, true, false, false, true, L"+2.5"},
};

TEST_F(FmtNumbers, FormatNumberFollowsTheWorkedExamples)
{
    for (const NumberCase& c : kNumberCases) {
        const CString text = FormatNumber(c.value, c.digits, c.trim, c.engineering, c.extra, c.sign);
        EXPECT_EQ(text, c.expected) << c.value << " digits " << c.digits;
        // The text starts non-empty so that a formatter that appends, or returns early without
        // writing, would be noticed.
        CString into = L"old content";
        FormatNumberTo(into, c.value, c.digits, c.trim, c.engineering, c.extra, c.sign);
        EXPECT_EQ(into, text);
    }
}

TEST_F(FmtNumbers, ToStringWritesIntegersAndThreeDigitNumbers)
{
    CString text;
    ToString<int>(text, -17);
    EXPECT_EQ(text, L"-17");
    ToString<double>(text, 2.5);
    EXPECT_EQ(text, L"2.5");
    ToString<double>(text, 0.125);
    EXPECT_EQ(text, L"0.125");
}

TEST_F(FmtNumbers, NoValueMarkersInfinitiesAndNanShowTheNoValueText)
{
    // The float limits are listed beside the double ones because a float marker widened to double
    // is still about 3.4028e38, far below DBL_MAX, and must be recognised as well.
    const double markers[] = {DBL_MAX,
                              -DBL_MAX,
                              static_cast<double>(FLT_MAX),
                              -static_cast<double>(FLT_MAX),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    // The two calls use opposite settings for all four flags. The second asks for a sign, yet the
    // dash must stay bare and not become "+-".
    for (double x : markers) {
        EXPECT_EQ(FormatNumber(x, 3, true, true, true, false), L"-") << x;
        EXPECT_EQ(FormatNumber(x, 3, false, false, false, true), L"-") << x;
    }
    // A value just below the largest float is a number.
    EXPECT_NE(FormatNumber(3.4e38, 3, true, true, true, false), L"-");
}

TEST_F(FmtNumbers, ConstantTextsAreDistinctObjectsWithTheirCharacters)
{
    EXPECT_EQ(k7700::no_value_text(), L"-");
    EXPECT_EQ(MissingValueText(), L"???");
    EXPECT_EQ(UnknownValueText(), L"???");
    // Both texts read the same, so only their addresses tell them apart. This needs both functions
    // to return references to lasting objects.
    EXPECT_NE(&MissingValueText(), &UnknownValueText());
}

// With a precision of 4, the short form trims 1.5 while the full form keeps 1.500. The small value
// is 123.46e-06, which four digits round to 123.5e-06.
TEST_F(FmtNumbers, GraphNumbersUseThePrecisionSetting)
{
    FormatSettings s;
    s.precisionGraph = 4;
    Apply(s);
    EXPECT_EQ(GraphNumberText(1.5), L"1.5");
    EXPECT_EQ(GraphNumberFullText(1.5), L"1.500");
    EXPECT_EQ(GraphNumberText(0.00012346), L"123.5e-06");
}

TEST_F(FmtNumbers, RoundedAndShortNumbers)
{
    // RoundedNumberText keeps the given count of significant digits and fills the rest with zeros,
    // so 1234.5 with 3 digits becomes 1230.
    EXPECT_EQ(RoundedNumberText(0.0, 3), L"0");
    EXPECT_EQ(RoundedNumberText(1234.5, 3), L"1230");
    EXPECT_EQ(RoundedNumberText(0.012345, 3), L"0.0123");
    // The coarser rounding depends on size and sign: 523.4 goes to 520, but 123.4 keeps its three
    // digits and so does -523.4.
    EXPECT_EQ(ShortNumberText(523.4), L"520");
    EXPECT_EQ(ShortNumberText(123.4), L"123");
    EXPECT_EQ(ShortNumberText(0.5234), L"0.523");
    EXPECT_EQ(ShortNumberText(-523.4), L"-523");
    EXPECT_EQ(ShortNumberText(7.77), L"7.8");
    EXPECT_EQ(RoundedNumberText(std::numeric_limits<double>::infinity(), 3), L"-");
}

struct UnitCase {
    double value;
    k7700::Unit unit;
    const wchar_t* expected;
};

// The unit alone fixes the number of decimals, for instance one for mm/s, two for g and none for
// RPM. Values such as 1.25 and 1234.5 are exact in binary, so they are true ties and go to the
// even digit: 1.2 and 1234. By contrast 1.255 is stored slightly low and gives 1.25 without any
// tie. The no-value marker gives a dash whatever the unit.
TEST_F(FmtNumbers, UnitDecimalsFollowTheUnit)
{
    const UnitCase cases[] = {
        {1.234, k7700::units::mm_s, L"1.2"},
        {10.0, k7700::units::mm_s, L"10.0"}, // no trimming
        {1.234, k7700::units::gAcc, L"1.23"},
        {1.234, k7700::units::RPM, L"1"},
        {1234.5, k7700::units::CPM, L"1234"},  // "%.0f" rounds the tie to even
        {1.2345, k7700::units::ips, L"1.234"}, // 1.2345 is stored just below the tie
        {1.2345, k7700::units::mm, L"1.234"},
        {1.25, k7700::units::um, L"1.2"},
        {1.255, k7700::units::mil, L"1.25"},
        {1.25, k7700::units::in, L"1.2"},
        {1.25, k7700::units::gram, L"1.2"},
        {1.2345, k7700::units::kg, L"1.234"},
        {1.2345, k7700::units::oz, L"1.234"},
        {50.04, k7700::units::Hz, L"50.0"},
        {50.06, k7700::units::CPS, L"50.1"},
        {9.87, k7700::units::m_s2, L"9.9"},
        {-90.0, k7700::units::degree, L"-90.0"},
        {1.5, k7700::units::Pa, L"1.50"}, // any other unit: graph digits, not trimmed
        {DBL_MAX, k7700::units::mm_s, L"-"},
    };
    for (const UnitCase& c : cases)
        EXPECT_EQ(UnitDecimalsText(c.value, c.unit), c.expected) << c.value << " " << Utf8(c.unit.ToString());
}

// Range 0 runs up to and including +180, range 1 uses positive angles. One turn is added or taken
// off at most: 540 - 360 = 180 fits, while -400 + 360 = -40 stays negative in range 1. Markers
// must be caught before the shift. Positive results carry a plus sign.
TEST_F(FmtNumbers, PhasesAreMappedOnceIntoThePhaseRange)
{
    struct Case {
        int range;
        double value;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {0, -90.0, L"-90.0"},  {1, -90.0, L"+270.0"},
        {0, 270.0, L"-90.0"},  {1, 270.0, L"+270.0"},
        {0, 180.0, L"+180.0"}, {0, 540.0, L"+180.0"},
        {1, -400.0, L"-40.0"}, // one correction only
        {0, DBL_MAX, L"-"},    {1, static_cast<double>(FLT_MAX), L"-"},
    };
    for (const Case& c : cases) {
        FormatSettings s;
        s.phaseRange = c.range;
        // The formatter takes the range from the applied settings and not from an argument, so
        // this has to come before the call.
        Apply(s);
        EXPECT_EQ(FormatSignedOneDecimal(c.value), c.expected) << c.value << " range " << c.range;
    }
}

TEST_F(FmtNumbers, AnglesAndSignedLimits)
{
    // The limit of one full turn is inclusive on both sides; 360.01 already counts as no value.
    EXPECT_EQ(AngleText(360.0), L"360.0");
    EXPECT_EQ(AngleText(-360.0), L"-360.0");
    EXPECT_EQ(AngleText(360.01), L"-");
    // Only the positive side is cut off here: 3.5e38 lies above FLT_MAX and gives a dash, whereas
    // its negative is printed. The long digits are the exact value of the stored double.
    EXPECT_EQ(TwoDecimalsText(-3.5e38), L"-350000000000000001565567347835409530880.00");
    EXPECT_EQ(TwoDecimalsText(3.5e38), L"-");
    EXPECT_EQ(TwoDecimalsText(1.005), L"1.00"); // 1.005 is stored below the tie
    EXPECT_EQ(PositiveValueText(0.0, 2), L"-");
    EXPECT_EQ(PositiveValueText(2.345, 1), L"2.3");
}

TEST_F(FmtNumbers, FrequencyAndSpeedValuesFollowTheUserUnits)
{
    const float value = 12.5f;
    // The default unit is hertz with two decimals. With RPM or CPM the value is multiplied by 60
    // and loses its decimals: 12.5 * 60 = 750.
    EXPECT_EQ(FrequencyUnitValueText(&value), L"12.50");
    EXPECT_EQ(SpeedUnitValueText(nullptr), L"???");
    FormatSettings s;
    s.speedUnitId = k7700::UNIT_RPM;
    s.frequencyUnitId = k7700::UNIT_CPM;
    Apply(s);
    EXPECT_EQ(SpeedUnitValueText(&value), L"750");
    EXPECT_EQ(FrequencyUnitValueText(&value), L"750");
    // Zero counts as no speed here and shows a dash, while 1 Hz becomes 60.
    EXPECT_EQ(PositiveSpeedText(0.0f), L"-");
    EXPECT_EQ(PositiveSpeedText(1.0f), L"60");
    s.speedUnitId = k7700::UNIT_M; // not a frequency unit: hertz
    Apply(s);
    EXPECT_EQ(SpeedUnitValueText(&value), L"12.50");
}

TEST_F(FmtNumbers, PointerNumberTexts)
{
    const int32_t i = -42;
    const uint16_t u = 40000;
    const uint8_t pct = 75;
    const float f179 = 17.9f, fm79 = -7.9f, fnan = std::numeric_limits<float>::quiet_NaN(), fbig = 3e9f;
    const float three = 2.5f, six = 123.456789f, five = 0.000123456f;
    const double d5 = 98765.4321, d3 = 0.0123;

    EXPECT_EQ(IntPtrText(&i), L"-42");
    // Twice 40000 is 80000, more than a uint16_t can hold, so the doubling has to be done in a
    // wider type.
    EXPECT_EQ(DoubledUShortText(&u), L"80000");
    EXPECT_EQ(PercentPtrText(&pct), L"75%");
    // Steps of five are cut towards zero, not rounded: 17.9 gives 15 and -7.9 gives -5. Rounding
    // down would turn the second into -10. The value 3e9 is beyond the int32_t range and is shown
    // as a dash.
    EXPECT_EQ(FiveStepText(&f179), L"15");
    EXPECT_EQ(FiveStepText(&fm79), L"-5");
    EXPECT_EQ(FiveStepText(&fnan), L"-");
    EXPECT_EQ(FiveStepText(&fbig), L"-");
    EXPECT_EQ(ThreeDecimalsText(&three), L"2.5");
    EXPECT_EQ(Float6Text(&six), L"123.457");
    // Five significant digits of 123.456e-06 give 123.46e-06; the digit in the name counts digits,
    // not decimals.
    EXPECT_EQ(Float5Text(&five), L"123.46e-06");
    EXPECT_EQ(Double5Text(&d5), L"98765");
    EXPECT_EQ(Double3Text(&d3), L"0.0123");
    EXPECT_EQ(IntToText(7), L"7");

    EXPECT_EQ(IntPtrText(nullptr), L"???");
    EXPECT_EQ(DoubledUShortText(nullptr), L"???");
    EXPECT_EQ(PercentPtrText(nullptr), L"???");
    EXPECT_EQ(FiveStepText(nullptr), L"???");
    EXPECT_EQ(ThreeDecimalsText(nullptr), L"???");
    EXPECT_EQ(Float6Text(nullptr), L"???");
    EXPECT_EQ(Float5Text(nullptr), L"???");
    EXPECT_EQ(Double5Text(nullptr), L"???");
    EXPECT_EQ(Double3Text(nullptr), L"???");
}

} // namespace
