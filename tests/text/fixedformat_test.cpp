// Fixed-format number texts, length decimals, band texts and lists; the
// number, count and conversion texts with their settings; the text-to-number
// readers that refuse text that is no number.

#include "tests/text/fmt_support.h"
#include "text/counttexts.h"
#include "text/fixedformat.h"
#include "text/numberformat.h"

#include <cfloat>
#include <ios>
#include <vector>

namespace
{

// Formats numbers with fixed, trimmed or setting-dependent decimals, builds band and list texts
// from them, and reads numbers back from text. Tests of a setting fill a FormatSettings and call
// Apply before the formatter, so one value can have two texts: 0.00012 is 0.000 by default and
// 120e-06 once small numbers are visible. The 16-bit and float readers throw NumberTextError for
// text they refuse.
class FmtFixed : public fmttest::FmtSettings
{
};
// Adds nothing to its base; the separate name gives the settings-driven numbers, counts and
// readers a suite of their own.
class FmtCounts : public fmttest::FmtSettings
{
};

TEST_F(FmtFixed, DecimalsFactorAndTrimmedFixedTexts)
{
    EXPECT_EQ(DecimalsText(120.0, 0, true), L"120"); // not 12
    EXPECT_EQ(DecimalsText(1.25, 3, true), L"1.25");
    // The last argument removes trailing zeros, and the point with them: 1.00 becomes 1.
    EXPECT_EQ(DecimalsText(1.0, 2, true), L"1");
    EXPECT_EQ(DecimalsText(1.0, 2, false), L"1.00");
    // The sign is dropped, so a factor of -2.5 reads 2.5x.
    EXPECT_EQ(FactorText(-2.5), L"2.5x");
    EXPECT_EQ(FactorText(0.0), L"0x");
    EXPECT_EQ(FactorText(100.0), L"100x");
    EXPECT_EQ(FormatFixed4(0.5), L"0.5");
    EXPECT_EQ(FormatFixed4(2.0), L"2");
    // This is the largest float written as a double; FormatFixed4 takes it as a mark for no value.
    EXPECT_EQ(FormatFixed4(3.4028234663852886e38), L"-");
    EXPECT_EQ(FormatFixed3(-3.5e38).Left(4), L"-350"); // negative markers are numbers
    EXPECT_EQ(TwoDecimalsOrDashText(-3.5e38).Left(4), L"-350");
    EXPECT_EQ(TwoDecimalsOrDashText(DBL_MAX), L"-");
    // Above the largest float but still a number here, unlike DBL_MAX. The digits after the
    // leading ones come from the exact binary value of the double nearest to 3.5e38.
    EXPECT_EQ(TwoDecimalsOrDashText(3.5e38), L"350000000000000001565567347835409530880.00");
    EXPECT_EQ(IntValueText(-3), L"-3");
}

TEST_F(FmtFixed, StatusAndDoubleNumbersFollowTheirSettings)
{
    const double small = 0.00012;
    // Shown in exponent form under the default settings, where StatusNumberText rounds the same
    // value to 0.000.
    EXPECT_EQ(Double4Text(&small), L"120e-06");
    EXPECT_EQ(Double4Text(nullptr), L"???");
    EXPECT_EQ(StatusNumberText(small), L"0.000");
    FormatSettings s;
    s.smallNumVisible = true;
    // The precision counts significant digits, not decimals: with 2, the number 1.0 keeps a single
    // decimal.
    s.precisionStatus = 2;
    Apply(s);
    EXPECT_EQ(StatusNumberText(small), L"120e-06");
    EXPECT_EQ(StatusNumberText(1.0), L"1.0");
}

TEST_F(FmtFixed, LengthDecimalsFollowTheLengthUnit)
{
    struct Case {
        k7700::Unit unit;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {{k7700::UNIT_M, 5}, L"12"},       {{k7700::UNIT_M, 10}, L"12.3"},
        {{k7700::UNIT_M, 9}, L"12.35"},    {{k7700::UNIT_M, 4}, L"12.346"},
        {k7700::units::mil, L"12"},        {k7700::units::in, L"12.3"},
        {{k7700::UNIT_FOOT, 4}, L"12.35"}, {{k7700::UNIT_YARD, 4}, L"12.346"},
        {{k7700::UNIT_M, 6}, L"12.3"}, // micrometre: the unit decimals
        {k7700::units::gAcc, L"12.35"},
    };
    // 12.3456 reads 12, 12.3, 12.35 or 12.346 with zero to three decimals, so a wrong number of
    // decimals cannot go unnoticed.
    for (const Case& c : cases)
        EXPECT_EQ(LengthValueText(12.3456, c.unit), c.expected) << fmttest::Utf8(c.unit.ToString());
}

TEST_F(FmtFixed, BandTextsDescribeLimitsAndSamplingRate)
{
    const float zero = 0.0f, ten = 10.0f, five = 5.0f, thousand = 1000.0f;
    EXPECT_EQ(BandText(&ten, &thousand, 2560, false), L" B:10-1000Hz FS:2560Hz");
    EXPECT_EQ(BandText(&zero, &thousand, 2560, false), L" B:0-1000Hz FS:2560Hz");
    EXPECT_EQ(BandText(&five, &zero, 2560, false), L" Bmin:5Hz FS:2560Hz");
    EXPECT_EQ(BandText(&zero, nullptr, 2560, false), L" B:none FS:2560Hz");
    EXPECT_EQ(BandText(nullptr, &thousand, 2560, false), L" B:???"
                                                         L"-1000Hz FS:2560Hz");
    EXPECT_EQ(BandText(&zero, &thousand, 2560, true), L" R:0-1000Hz");
    // Range form without an upper limit: the range of the sampling rate.
    const CString range = BandText(&zero, nullptr, 2560, true);
    EXPECT_EQ(range.Left(5), L" R:0-");
    EXPECT_EQ(range.Right(2), L"Hz");
    EXPECT_EQ(BminText(&five, &ten), L"Bmin:5Hz ");
    EXPECT_EQ(BminText(nullptr, &ten), L"Bmin:10Hz ");
    EXPECT_EQ(BminText(nullptr, &zero), L"Bmin:none ");
    EXPECT_EQ(BminText(nullptr, nullptr), L"");
    EXPECT_TRUE(IsCentredZoom(2, 0));
    EXPECT_FALSE(IsCentredZoom(2, 1));
    EXPECT_FALSE(IsCentredZoom(0, 0));
}

TEST_F(FmtFixed, BandLimitsFollowTheFrequencyUnit)
{
    FormatSettings s;
    s.frequencyUnitId = k7700::UNIT_CPM;
    Apply(s);
    const float fmin = 12.5f, fmax = 100.0f;
    // 1 Hz is 60 CPM, so 12.5 Hz gives 750. The band text below converts both limits and the
    // sampling rate: 100 becomes 6000 and 256 becomes 15360.
    EXPECT_EQ(FminValueText(&fmin, false), L"750");
    // The flag decides how a zero limit reads: none without it, 0 with it.
    EXPECT_EQ(FminValueText(0.0, false), L"none");
    EXPECT_EQ(FminValueText(0.0, true), L"0");
    EXPECT_EQ(FminValueText(nullptr, true), L"???");
    EXPECT_EQ(BandText(&fmin, &fmax, 256, false), L" B:750-6000CPM FS:15360CPM");
}

TEST_F(FmtFixed, ListsAsOneText)
{
    const std::vector<CString> three = {L"a", L"b", L"c"};
    const std::vector<CString> none;
    EXPECT_EQ(TextListText(&three), L"a\nb\nc");
    EXPECT_EQ(TextListText(&none), L"");
    EXPECT_EQ(TextListText(nullptr), L"???");
    CString out = L"old";
    // Replaces the old content instead of adding to it, so an empty list leaves an empty text.
    // Here the last line also ends in a line break, whereas TextListText puts breaks between items
    // only.
    TabbedListText(out, &three);
    EXPECT_EQ(out, L"\ta\n\tb\n\tc\n");
    TabbedListText(out, &none);
    EXPECT_EQ(out, L"");
}

TEST_F(FmtCounts, GraphAndParameterNumbersFollowTheSettings)
{
    EXPECT_EQ(FormatNumberDefault(0.00012), L"0.000");
    EXPECT_EQ(FormatNumberSigned(2.5, true), L"+2.5");
    // Zero also gets a plus when signs are asked for.
    EXPECT_EQ(FormatNumberSigned(0.0, true), L"+0");
    EXPECT_EQ(FormatNumberSigned(-2.5, false), L"-2.5");
    const double d = 0.00012;
    const float f = 0.00012f;
    // Under the default settings the double is rounded to 0 while the float keeps its small value
    // in exponent form; the two functions follow different rules.
    EXPECT_EQ(FormatDoubleOrNone(&d), L"0");
    EXPECT_EQ(FormatFloatOrNone(&f), L"120e-06");
    EXPECT_EQ(FormatDoubleOrNone(nullptr), L"???");
    EXPECT_EQ(FormatFloatOrNone(nullptr), L"???");
    CString status;
    StatusNumberTrimmedText(status, 0.5);
    EXPECT_EQ(status, L"0.5");

    FormatSettings s;
    s.smallNumVisible = true;
    // Five significant digits turn 3.14159265 into 3.1416.
    s.precisionParams = 5;
    Apply(s);
    EXPECT_EQ(FormatNumberDefault(0.00012), L"120e-06");
    const double pi = 3.14159265;
    EXPECT_EQ(FormatDoubleOrNone(&pi), L"3.1416");
}

TEST_F(FmtCounts, CountsWithAWordForZero)
{
    const uint16_t zero16 = 0, seven16 = 7;
    const int32_t zero = 0;
    EXPECT_EQ(CountUndefText(0), L"undef");
    EXPECT_EQ(CountUndefText(12345), L"12345");
    EXPECT_EQ(CountUndefText(&zero), L"undef");
    EXPECT_EQ(CountUndefText(static_cast<const int32_t*>(nullptr)), L"???");
    EXPECT_EQ(UShortUndefText(&zero16), L"undef");
    EXPECT_EQ(UShortUndefText(&seven16), L"7");
    EXPECT_EQ(UShortUndefText(nullptr), L"???");
    EXPECT_EQ(SecondsText(10), L"10 s");
}

TEST_F(FmtCounts, NarrowAndCodedTexts)
{
    EXPECT_EQ(ToUtf8StdString(CString(L"m/s\u00B2")), "m/s\xC2\xB2");
    std::string out;
    EXPECT_TRUE(ToUtf8StdString(CString(L"\u00B5m"), out));
    EXPECT_EQ(out, "\xC2\xB5m");

    // Code page 0 is read as UTF-8, where the micro sign takes two bytes; in 1252 it is the single
    // byte B5. Both must give the same wide text.
    const k7700::TextWithCodePage utf8{"\xC2\xB5m", 0};
    const k7700::TextWithCodePage latin{"\xB5m", 1252};
    EXPECT_EQ(CodedTextToWide(&utf8), L"\u00B5m");
    EXPECT_EQ(CodedTextToWide(&latin), L"\u00B5m");
    CString wide;
    EXPECT_FALSE(CodedTextToWide(wide, nullptr));
    EXPECT_EQ(wide, L"???");
}

TEST_F(FmtCounts, UShortReaderAcceptsNumbersAndRefusesEverythingElse)
{
    EXPECT_EQ(TextToUShort(L"7"), 7);
    EXPECT_EQ(TextToUShort(L"  +65535"), 65535);
    EXPECT_EQ(TextToUShort(L"12abc"), 12); // reading stops after the number
    // Half of 7 is cut to 3, not rounded up.
    EXPECT_EQ(TextToHalfUShort(L"7"), 3);
    // The value -1 must be refused rather than wrap to 65535, and 65536 is the first number past
    // the range.
    const wchar_t* refused[] = {L"", L"abc", L"-1", L"65536", L"99999999999", L" ", L"+"};
    for (const wchar_t* text : refused) {
        EXPECT_THROW(TextToUShort(text), NumberTextError) << fmttest::Utf8(text);
        // The refusal can also be caught as a standard stream failure; EXPECT_THROW accepts
        // derived types.
        EXPECT_THROW(TextToHalfUShort(text), std::ios_base::failure) << fmttest::Utf8(text);
    }
}

TEST_F(FmtCounts, RefusedNumberTextExplainsItselfToLogAndDialog)
{
    try {
        TextToUShort(L"abc");
        // Reached only if the reader returned without throwing, which would otherwise let the test
        // pass unnoticed.
        FAIL() << "no exception";
    } catch (const k7700::Exceptions::Exception& e) {
        // A dialog shows the core's message for a text that is no number.
        CString message;
        EXPECT_EQ(e.GetMessage(message), L"invalid text");
        // The exception was caught by reference to its base, so its real type is still there to
        // ask for. It carries the refused text, and what() gives the longer explanation meant for
        // the log.
        const auto* error = dynamic_cast<const NumberTextError*>(&e);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Text(), L"abc");
        EXPECT_NE(std::string(error->what()).find("\"abc\" is not a whole number from 0 to 65535"),
                  std::string::npos)
            << error->what();
    }
}

TEST_F(FmtCounts, FloatReaderReadsTheLeadingNumber)
{
    EXPECT_FLOAT_EQ(TextToFloat(L"2.5"), 2.5f);
    EXPECT_FLOAT_EQ(TextToFloat(L" -1e3 V"), -1000.0f);
    EXPECT_FLOAT_EQ(TextToFloat(L".5"), 0.5f);
    EXPECT_FLOAT_EQ(TextToFloat(L"3e"), 3.0f); // an exponent without digits is not read
    EXPECT_THROW(TextToFloat(L"abc"), NumberTextError);
    EXPECT_THROW(TextToFloat(L"."), NumberTextError);
    EXPECT_THROW(TextToFloat(L"1e40"), NumberTextError); // beyond a float
    double value = 0;
    // Unlike TextToFloat, this reader accepts numbers outside its range: too large a value becomes
    // infinity.
    EXPECT_TRUE(LeadingNumber(L"1e400", value));
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
    // The value lies below the smallest double above zero, about 4.9e-324, so it is read as 0 and
    // still counts as a number.
    EXPECT_TRUE(LeadingNumber(L"0.000000000000000000000000000000000000000000000000000000000000000000000"
                              L"0000000000000000000000000000000000000000000000000000000000000000000000"
                              L"0000000000000000000000000000000000000000000000000000000000000000000000"
                              L"0000000000000000000000000000000000000000000000000000000000000000000000"
                              L"0000000000000000000000000000000000000000000000000000000000000000000001",
                              value));
    EXPECT_EQ(value, 0.0);
}

} // namespace

TEST(FmtOctaveBands, NumbersOfOctaveBands)
{
    // With 3 bands per octave, 31.6 is moved to the preferred number 31.5. With 12, 1059 is left
    // as it is and written like an ordinary short number.
    EXPECT_EQ(OctaveBandNumberText(31.6, 3), CString(L"31.5"));
    EXPECT_EQ(OctaveBandNumberText(1000.0, 1), CString(L"1000"));
    EXPECT_EQ(OctaveBandNumberText(1059.0, 12), ShortNumberText(1059.0));
    EXPECT_DOUBLE_EQ(RoundToPreferredNumber(63.0, 3), 63.0);
    // A negative frequency has no preferred number and comes back unchanged.
    EXPECT_DOUBLE_EQ(RoundToPreferredNumber(-5.0, 3), -5.0);
}
