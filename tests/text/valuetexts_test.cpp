// Enumerated values as words: settings and measurement values, balancing
// texts, settings-dialog values and trigger, run-up, tacho and speed texts.

#include "tests/text/fmt_support.h"
#include "text/balancingtexts.h"
#include "text/numberformat.h"
#include "text/settingstexts.h"
#include "text/triggertexts.h"
#include "text/valuetexts.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

class FmtValues : public fmttest::FmtSettings
{
};

// One enumeration: its texts for the values from 0 on, and the first value
// without a text.
struct Enumeration {
    const char* name;
    std::function<CString(const int32_t*)> text;
    std::vector<const wchar_t*> texts;
};

TEST_F(FmtValues, EnumerationsByTable)
{
    // The length of each list is part of the check: DetectType has eight texts, so 0 to 7 must
    // match and 8 must be unknown. A new enumerator therefore needs its text added here. Repeated
    // or "undef" texts, as for RotorImage, hold a place so that later values keep their position.
    // The lambdas give the functions one common signature, const int32_t* to CString.
    const std::vector<Enumeration> enumerations = {
        {"DetectType",
         [](const int32_t* v) { return DetectTypeText(v); },
         {L"RMS", L"True 0-P", L"True P-P", L"Crest", L"Kurtosis", L"AVG", L"Scaled 0-P", L"Scaled P-P"}},
        {"AmplitudeFrequency",
         [](const int32_t* v) { return AmplitudeFrequencyText(v); },
         {L"amplitude", L"frequency"}},
        {"PeakRms", [](const int32_t* v) { return PeakRmsText(v); }, {L"RMS", L"PEAK"}},
        {"NoOnly", [](const int32_t* v) { return NoOnlyText(v); }, {L"no"}},
        {"TimeUnit", [](const int32_t* v) { return TimeUnitText(v); }, {L"days", L"hours", L"minutes"}},
        {"TrendTimeAxis", [](const int32_t* v) { return TrendTimeAxisText(v); }, {L"relative", L"real time"}},
        {"AxisZ", [](const int32_t* v) { return AxisZText(v); }, {L"time", L"speed", L"regular"}},
        {"OrderZ", [](const int32_t* v) { return OrderZText(v); }, {L"first in front", L"last in front"}},
        {"CursorType", [](const int32_t* v) { return CursorTypeText(v); }, {L"linear", L"maxs"}},
        {"ColorSpectrum",
         [](const int32_t* v) { return ColorSpectrumText(v); },
         {L"colored", L"black and white"}},
        {"LookSide", [](const int32_t* v) { return LookSideText(v); }, {L"right", L"left"}},
        {"RotationSense", [](const int32_t* v) { return RotationSenseText(v); }, {L"CW", L"CCW", L"undef"}},
        {"RotorImage",
         [](const int32_t* v) { return RotorImageText(v); },
         {L"intermediate rotor", L"overhung rotor", L"intermediate rotor", L"2 outside rotors", L"undef",
          L"undef", L"overhung rotor"}},
        {"MeasMode", [](const int32_t* v) { return MeasModeText(v); }, {L"online meter", L"single"}},
        {"TrigEdge", [](const int32_t* v) { return TrigEdgeText(v); }, {L"rising", L"falling"}},
        {"InterfaceStyle",
         [](const int32_t* v) { return InterfaceStyleText(v); },
         {L"Old (KR7 I)", L"Old (KR7 II)", L"New (KR8)"}},
        {"SpectrumScale",
         [](const int32_t* v) { return SpectrumScaleText(v); },
         {L"amplitude spectrum", L"power spectrum", L"amplitude spectral density", L"power spectral density",
          L"energy spectral density"}},
        {"GraphLines", [](const int32_t* v) { return GraphLinesText(v); }, {L"continuous", L"discrete"}},
        {"GraphLines3",
         [](const int32_t* v) { return GraphLinesText3(v); },
         {L"continuous", L"discrete", L"both"}},
        {"AxisScale", [](const int32_t* v) { return AxisScaleText(v); }, {L"lin", L"log", L"dB"}},
        {"PhaseRange",
         [](const int32_t* v) { return PhaseRangeText(v); },
         {L"-180\u00B0;180\u00B0", L"0\u00B0;360\u00B0"}},
        {"TriggerSource",
         [](const int32_t* v) { return TriggerSourceText(v); },
         {L"freerun", L"external", L"manual", L"amplitude", L"tacho", L"manual sequential"}},
        {"AnalyzerTriggerMode",
         [](const int32_t* v) { return AnalyzerTriggerModeText(v); },
         {L"single", L"retrig"}},
        {"RunupMode",
         [](const int32_t* v) { return RunupModeText(v); },
         {L"asap", L"manual", L"speed", L"time", L"time or speed", L"asap all"}},
    };
    for (const Enumeration& e : enumerations) {
        for (size_t i = 0; i < e.texts.size(); ++i) {
            const int32_t value = static_cast<int32_t>(i);
            EXPECT_EQ(e.text(&value), e.texts[i]) << e.name << " " << i;
        }
        const int32_t beyond = static_cast<int32_t>(e.texts.size()), negative = -1;
        EXPECT_EQ(e.text(&beyond), UnknownValueText()) << e.name;
        EXPECT_EQ(e.text(&negative), UnknownValueText()) << e.name;
        EXPECT_EQ(e.text(nullptr), MissingValueText()) << e.name;
    }
}

TEST_F(FmtValues, TwoStateAndSmallNumberValues)
{
    const bool yes = true, no = false;
    EXPECT_EQ(BoolText(&yes), L"yes");
    EXPECT_EQ(BoolText(&no), L"no");
    EXPECT_EQ(OnOffText(&yes), L"on");
    EXPECT_EQ(OnOffText(nullptr), L"???");
    // For OffOrCountText 1 means off just as 0 does; counting starts at 2. 4000000000 is above the
    // largest int32_t, 2147483647, and shows that the value stays unsigned.
    const uint8_t one = 1, two = 2, max8 = 255;
    const uint32_t zero32 = 0, big = 4000000000u;
    EXPECT_EQ(OffOrCountText(&one), L"off");
    EXPECT_EQ(OffOrCountText(&two), L"2");
    EXPECT_EQ(OffOrCountText(&max8), L"255");
    EXPECT_EQ(OffOrCountText(&zero32), L"off");
    EXPECT_EQ(OffOrCountText(&big), L"4000000000");
    const int32_t octave = 2, decade = 10, three = 3;
    EXPECT_EQ(BandBaseText(&octave), L"octave");
    EXPECT_EQ(BandBaseText(&decade), L"decade");
    EXPECT_EQ(BandBaseText(&three), L"3");
    const uint8_t n3 = 3;
    // The argument here is a code, 3 for 32, while QuantityFractionText below takes the divisor 32
    // itself.
    EXPECT_EQ(QuantityDivisorText(&n3, true), L"speed / 32");
    EXPECT_EQ(QuantityDivisorText(&n3, false), L"frequency / 32");
    LoadLanguage(L"[MeasDlg]\r\nFrequency=FREKVENCE\r\n");
    EXPECT_EQ(QuantityDivisorText(&n3, false), L"frekvence / 32");
    const uint32_t divisor = 32;
    // The flag has the opposite sense here: true gives frequency in QuantityFractionText and false
    // gives speed in QuantityFractionTextOf, while true gives speed in QuantityDivisorText.
    EXPECT_EQ(QuantityFractionText(&divisor, true), L"frekvence / 32");
    EXPECT_EQ(QuantityFractionTextOf(L"n", false), L"speed / n");
}

TEST_F(FmtValues, MeasurementRunUpAndBearingValues)
{
    const int32_t minusOne = -1, eleven = 11, twelve = 12;
    EXPECT_EQ(BufferErrorText(&minusOne), L"Unknown Error");
    EXPECT_EQ(BufferErrorText(&eleven), L"Unsupported sensor type");
    EXPECT_EQ(BufferErrorText(&twelve), L"Unknown Error");
    EXPECT_EQ(BufferErrorText(nullptr), L"???");
    const uint32_t zero = 0, five = 5;
    // Zero is an undefined length but a valid count.
    EXPECT_EQ(LengthText(&zero), L"undef");
    EXPECT_EQ(LengthText(&five), L"5");
    EXPECT_EQ(CountText(&zero), L"0");
    EXPECT_EQ(LengthText(nullptr), L"???");

    const int32_t scheme = 2, black = 0;
    // Scheme 2 takes the caller's name, even an empty one; for 0 the name is ignored.
    EXPECT_EQ(ColorSchemeText(&scheme, L""), L"");
    EXPECT_EQ(ColorSchemeText(&scheme, L"mine"), L"mine");
    EXPECT_EQ(ColorSchemeText(&black, L"mine"), L"black");
    EXPECT_EQ(ButtonTextColorText(0), L"black");
    EXPECT_EQ(ButtonTextColorText(0xFFFFFF), L"white");
    EXPECT_EQ(ButtonTextColorText(0x808080), L"???");

    const uint8_t outer = 1, seven = 7, user = 1;
    EXPECT_EQ(RotatingRaceText(&outer), L"outer");
    EXPECT_EQ(RotatingRaceText(&seven), L"inner");
    EXPECT_EQ(BearingTypeText(&user), L"user");
    const int32_t database = 0, undef = 2;
    EXPECT_EQ(BearingNameText(&database, L"6204"), L"6204");
    EXPECT_EQ(BearingNameText(&undef, L"6204"), L"undef");
    EXPECT_EQ(BearingNameText(nullptr, L"6204"), L"???");

    // Type 0 uses the custom name, read as UTF-8, and it may be empty; types 1 and 15 ignore it,
    // and 16 is past the end.
    EXPECT_EQ(TypeOrCustomNameText(0, ""), L"");
    EXPECT_EQ(TypeOrCustomNameText(0, "P\xC5\x99\xC3\xADklad"), L"P\u0159\u00EDklad");
    EXPECT_EQ(TypeOrCustomNameText(1, "x"), L"SPEED");
    EXPECT_EQ(TypeOrCustomNameText(15, "x"), L"OVERALL SPECTRUM");
    EXPECT_EQ(TypeOrCustomNameText(16, "x"), L"???");
}

TEST_F(FmtValues, BalancingErrorsRunsAndWeights)
{
    const std::vector<CString> three = {L"Undefined values", L"Unacceptable speed change",
                                        L"Amplitude error"};
    EXPECT_EQ(BalancerErrorListText(0x83), three);
    EXPECT_TRUE(BalancerErrorListText(0).empty());
    const std::vector<CString> all = BalancerErrorListText(-1);
    // -1 sets every bit. The list order is not the bit order: the text for 0x4 stands at index 3,
    // after "Speed error". The bits without a text share the single last entry, "Unknown Error".
    // The assertion stops the test before the indexing below would run past a shorter list.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[2], L"Speed error");
    EXPECT_EQ(all[3], L"Trial weight is not defined");
    EXPECT_EQ(all[7], L"The effect of trial weight is low.");
    EXPECT_EQ(all[8], L"Unknown Error");

    // The index counts from 0: points become A and B, planes 1 and 2. With the flag false the text
    // stays bare.
    EXPECT_EQ(PointErrorText(L"text", true, 1), L"Point B: text");
    EXPECT_EQ(PlaneErrorText(L"text", true, 0), L"Plane 1: text");
    EXPECT_EQ(PointErrorText(L"text", false, 1), L"text");
    EXPECT_EQ(PlaneErrorText(L"text", false, 0), L"text");
    EXPECT_EQ(BalancerErrorBitText(0x4, true, 1), L"Plane 2: Trial weight is not defined");
    EXPECT_EQ(BalancerErrorBitText(0x40, true, 0), L"Point A: The phase is unstable or undefined.");
    EXPECT_EQ(BalancerErrorBitText(0x80, false, 0), L"Amplitude error");
    EXPECT_EQ(BalancerErrorBitText(0x100, true, 0), L"???");

    // Run 0 is the initial run, then come as many trial runs as the second argument says, then the
    // corrections. With 2, run 4 is correction 4 - 2 = 2; with 1, run 2 is correction 2 - 1 = 1,
    // and the sole trial run has no number.
    EXPECT_EQ(RunNameText(1, 1), L"Trial Run");
    EXPECT_EQ(RunNameText(2, 1), L"Correction Run 1");
    EXPECT_EQ(RunNameText(0, 5), L"Initial Run");
    EXPECT_EQ(RunNameText(2, 2), L"Trial Run 2");
    EXPECT_EQ(RunNameText(4, 2), L"Correction Run 2");
    // With 3 as the second argument, 3 is the first value that names a correction weight; 2 is
    // still too early.
    EXPECT_EQ(CorrectionWeightName(2, 3), L"???");
    EXPECT_EQ(CorrectionWeightName(3, 3), L"Correction Weight 1");

    // Zero means "as plane 1" to ComponentsText but "not used" to ComponentCountText; for
    // ComponentsText that second text belongs to 2.
    const uint8_t c0 = 0, c2 = 2, c4 = 4;
    EXPECT_EQ(ComponentsText(&c2), L"not used");
    EXPECT_EQ(ComponentsText(&c0), L"as plane 1");
    EXPECT_EQ(ComponentsText(&c4), L"4");
    EXPECT_EQ(ComponentCountText(&c0), L"not used");
    EXPECT_EQ(ComponentsText(nullptr), L"???");
    EXPECT_EQ(OneOrTwoText(2), L"2");
    EXPECT_EQ(OneOrTwoText(3), L"???");

    EXPECT_EQ(PositiveOrDashText(0.0), L"-");
    EXPECT_EQ(PositiveOrDashText(-5.0), L"-");
    // 1e-310 is positive but below the smallest normal double, about 2.2e-308, and is treated like
    // zero.
    EXPECT_EQ(PositiveOrDashText(1e-310), L"-");
    EXPECT_EQ(PositiveOrDashText(1500.0), L"1500");
    EXPECT_EQ(OperatingSpeedText(0.0), L"same as balancing speed");
    EXPECT_EQ(OperatingSpeedText(2.5), L"2.5");
    // The small percentage keeps two decimals and the larger one loses them; HalfDecimalText drops
    // the decimal of a whole number.
    EXPECT_EQ(PercentValueText(0.5), L"0.50");
    EXPECT_EQ(PercentValueText(12.4), L"12");
    EXPECT_EQ(HalfDecimalText(3.0f), L"3");
    EXPECT_EQ(HalfDecimalText(3.5f), L"3.5");
    EXPECT_EQ(NormSymbolText(1), L"L\u221E");
    EXPECT_EQ(NormNameText(1), L"Linf");
    EXPECT_EQ(NormNameText(2), L"L?");
}

TEST_F(FmtValues, SettingsDialogValues)
{
    EXPECT_EQ(IsoFilteringOrderText(nullptr), L"???");
    const uint8_t g0 = 0, g5 = 5;
    EXPECT_EQ(IsoGroupText(&g0), L"undef");
    EXPECT_EQ(IsoGroupText(&g5), L"???");
    // In these values the low digit 1 or 2 gives the group and the 0x40 bit goes with Flexible. A
    // low digit without a group, 0 or 7, makes the whole class "not used".
    const uint8_t c42 = 0x42, c07 = 0x07, c00 = 0x00, c01 = 0x01;
    EXPECT_EQ(IsoClassText(&c42), L"Group2, Flexible");
    EXPECT_EQ(IsoClassText(&c01), L"Group1, Rigid");
    EXPECT_EQ(IsoClassText(&c07), L"not used");
    EXPECT_EQ(IsoClassText(&c00), L"not used");
    const uint8_t view2 = 2, zero = 0, one = 1;
    EXPECT_EQ(CursorComponentText(1, &view2), L"coherence");
    EXPECT_EQ(CursorComponentText(0, &zero), L"amplitude");
    EXPECT_EQ(CursorComponentText(1, &one), L"imag");
    EXPECT_EQ(CursorNameText(1, &one), L"B");
    EXPECT_EQ(CursorNameText(0, &zero), L"X");
    EXPECT_EQ(ScaleModeText(&one), L"user");
    EXPECT_EQ(DisplayTurnOffText(0), L"never");
    EXPECT_EQ(DisplayTurnOffText(5), L"5");

    const CString mmS = L"mm/s";
    // Number and unit are joined without a blank. A zero value or a missing unit gives an empty
    // text instead of a partial one.
    EXPECT_EQ(OverText(2.5, &mmS), L"over 2.5mm/s");
    EXPECT_EQ(OverText(0.0, &mmS), L"");
    EXPECT_EQ(OverText(2.5, nullptr), L"");

    const int32_t fmt0 = 0, fmt1 = 1, fmt4 = 4, fmt7 = 7;
    EXPECT_EQ(FrfFormatText(&fmt0, k7700::units::N, k7700::units::m_s2), L"default");
    // The units are passed in the reverse of the shown order: N comes first but stands under m/s².
    // With None as the first unit the bracket is dropped, and format 0 shows no units at all.
    EXPECT_EQ(FrfFormatText(&fmt1, k7700::units::N, k7700::units::m_s2), L"accelerance [m/s\u00B2 / N]");
    EXPECT_EQ(FrfFormatText(&fmt4, k7700::units::None, k7700::units::N), L"dynamic mass");
    EXPECT_EQ(FrfFormatText(&fmt7, k7700::units::N, k7700::units::m_s2), L"???");

    EXPECT_EQ(NoticesMarkText(true), L"(N)");
    EXPECT_EQ(NoticesMarkText(false), L"");
    const k7700::Unit noUnit, mm = k7700::units::mm;
    EXPECT_EQ(UnitOrSameText(&noUnit), L"same as meas");
    EXPECT_EQ(UnitOrSameText(&mm), L"mm");
    EXPECT_EQ(LabelWithUnitText(L"Gap", &mm), L"Gap [mm]");
    EXPECT_EQ(LabelWithUnitText(L"Gap", nullptr), L"Gap [-]");
    EXPECT_EQ(OffsetLabel(), L"Offset [mV]");
    FormatSettings s;
    s.dcInputInMa = true;
    Apply(s);
    EXPECT_EQ(OffsetLabel(), L"Offset [mA]");
    EXPECT_EQ(PretrigLabel(), L"Pretrig[%]");

    // The same letter is stored as C4 8D in UTF-8 and as E8 in code page 1250, so both names must
    // read the same. OpcItemText reads the item name with its own code page and the second name as
    // UTF-8.
    const k7700::TextWithCodePage utf8{"Motor \xC4\x8D.1", 0}, latin{"Motor \xE8.1", 1250};
    EXPECT_EQ(ItemNameText(&utf8), L"Motor \u010D.1");
    EXPECT_EQ(ItemNameText(&latin), L"Motor \u010D.1");
    EXPECT_EQ(ItemNameText(nullptr), L"???");
    EXPECT_EQ(OpcItemText(utf8, "ns=2;s=M\xC4\x8D"), L"name: Motor \u010D.1, opcname: ns=2;s=M\u010D");
}

TEST_F(FmtValues, TriggerAndRunUpTexts)
{
    const int32_t amplitude = 3, nine = 9, single = 0, manual = 5, sync = 6, eight = 8;
    EXPECT_EQ(TriggerText(&amplitude, &single), L"amplitude, single");
    EXPECT_EQ(TriggerText(&amplitude, &sync), L"amplitude, synchronized");
    EXPECT_EQ(TriggerText(&amplitude, &manual), L"amplitude, manual");
    // Source and mode are resolved apart, so an unknown or missing one leaves the other half
    // readable.
    EXPECT_EQ(TriggerText(&amplitude, &eight), L"amplitude, ???");
    EXPECT_EQ(TriggerText(&amplitude, nullptr), L"amplitude, ???");
    EXPECT_EQ(TriggerText(&nine, &single), L"???, single");
    EXPECT_EQ(TriggerText(nullptr, &single), L"???, single");
    // 5 is "manual" as a trigger mode but "asap all" as a run-up mode, so the two numberings must
    // not be mixed.
    EXPECT_EQ(RunupModeText(&manual), L"asap all");
    // A word without an entry, here "synchronized", keeps its English text beside translated ones.
    LoadLanguage(L"[TrigDlg]\r\nTrigmodeSingle=jednou\r\nTriggerAmplitude=amplituda\r\n");
    EXPECT_EQ(TriggerText(&amplitude, &sync), L"amplituda, synchronized");
    EXPECT_EQ(TriggerText(&amplitude, &single), L"amplituda, jednou");
}

TEST_F(FmtValues, SpeedStepsCaptionsAndLineFrequency)
{
    const float tenHz = 10.0f, step = 2.5f;
    EXPECT_EQ(RunupSpeedStepText(&step), L"2.50");
    EXPECT_EQ(RunupSpeedCaption(), L"Speed Change[Hz]");
    EXPECT_EQ(RunupTimeStepText(&step), L"2.5");
    EXPECT_EQ(RunupTimeStepText(nullptr), L"???");
    FormatSettings s;
    s.speedUnitId = k7700::UNIT_RPM;
    Apply(s);
    // Speeds are passed in Hz: 10 Hz times 60 is 600 RPM.
    EXPECT_EQ(RunupSpeedStepText(&tenHz), L"600");
    EXPECT_EQ(RunupSpeedCaption(), L"Speed Change[RPM]");
    EXPECT_EQ(FormatInUserUnitB(1.0, 3, true), L"60");
    // The way back divides by 60, 1500 / 60 = 25; the blank and the unit text around the number
    // are skipped, and text without a number or a null pointer gives 0. FrequencyFromText keeps
    // 12.5 even with RPM set.
    EXPECT_DOUBLE_EQ(SpeedFromText(L" 1500 RPM"), 25.0);
    EXPECT_DOUBLE_EQ(SpeedFromText(L"RPM"), 0.0);
    EXPECT_DOUBLE_EQ(SpeedFromText(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(FrequencyFromText(L"12.5"), 12.5);

    // The lambda lets the unit be const although its text is set after construction. An empty user
    // text is shown as "-", just like no unit.
    const k7700::Unit empty = [] {
        k7700::Unit u;
        u.SetUserUtf8("");
        return u;
    }();
    const k7700::Unit volt = k7700::units::V;
    EXPECT_EQ(AmplTrigLevelUnitCaption(nullptr), L"Ampl Trig Level [-]");
    EXPECT_EQ(AmplTrigLevelUnitCaption(&empty), L"Ampl Trig Level [-]");
    EXPECT_EQ(AmplTrigLevelUnitCaption(&volt), L"Ampl Trig Level [V]");

    const double fifty = 50.0, zero = 0.0, odd = 49.9876;
    // The first argument is a factor: 60 times 50 gives 3000. 49.9876 is rounded to three
    // decimals, whole results show none, and zero counts as undefined.
    EXPECT_EQ(LineFrequencyText(1.0, &fifty), L"50");
    EXPECT_EQ(LineFrequencyText(1.0, &zero), L"undef");
    EXPECT_EQ(LineFrequencyText(1.0, &odd), L"49.988");
    EXPECT_EQ(LineFrequencyText(60.0, &fifty), L"3000");
    EXPECT_EQ(LineFrequencyText(1.0, nullptr), L"???");
    EXPECT_EQ(LineFrequencyCaption(L"Hz"), L"Power/Line Frequency[Hz]");
}

TEST_F(FmtValues, TachoSettingsSummary)
{
    TachoSettingsFacts tacho;
    tacho.thresholdLevel = 2.5f;
    tacho.triggerEdge = 0;
    tacho.minSpeed = 1.0;
    tacho.pulsesPerRevolution = 1;
    EXPECT_EQ(TachoSettingsText(tacho), L"th: 2.5, edge: rising, min speed: 1, ppr: 1");
    tacho.triggerEdge = 3;
    tacho.minSpeed = 0.00015;
    tacho.pulsesPerRevolution = 60;
    EXPECT_EQ(TachoSettingsText(tacho), L"th: 2.5, edge: ???, min speed: 0, ppr: 60");
}

} // namespace
