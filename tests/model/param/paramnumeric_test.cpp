// The numeric and boolean bases: display precision, frequency display units,
// unit conversion, the wording of booleans and the integer texts.

#include "core/base/units.h"
#include "model/param/paramnumeric.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

using namespace k7700;

// Concrete classes over each base: no name, no limits.
template <class Base> class Open : public Base
{
  public:
    using Base::Base;
    using T = typename Base::ValueType;
    CString& GetName(CString& out) const override { return out = L"Open"; }
    // T{} is zero for the number types and nothing below depends on it; it is here because the
    // bases want a default.
    T GetDefault() const override { return T{}; }
    VariableList GetAllowedValues() const override { return {}; }
    // Accepts whatever it is given, so an InvalidText thrown in the tests below comes from reading
    // the text and not from a limit.
    void CheckTyped(const T&) const override {}
};

using FloatParam = Open<ParamDstFloatTempl<float>>;
using FreqFloat = Open<ParamDstFreqTempl<float>>;
using FreqDouble = Open<ParamDstFreqTempl<double>>;
using FreqInt = Open<ParamDstFreqTempl<int32_t>>;
using WithUnit = Open<ParamDstValueWithUnitTempl>;
// The boolean bases keep their own allowed values and check.
template <class Base> class Named : public Base
{
  public:
    using Base::Base;
    CString& GetName(CString& out) const override { return out = L"Named"; }
    bool GetDefault() const override { return false; }
};

using OnOff = Named<ParamDstBoolOnOff>;
using YesNo = Named<ParamDstBoolYesNo>;
using Int32 = Open<ParamDstInt32Common>;
using UInt32 = Open<ParamDstUInt32Common>;

// The text is filled into a local string and returned by value, because a reference to out would
// dangle once this function ends.
CString value_text(const Param& p)
{
    CString out;
    return p.GetValueText(out);
}

CString unit_text(const Param& p)
{
    CString out;
    return p.GetUnitText(out);
}

// The default precision, for tests where rounding is not the point: with it 1500 and 2000 appear
// in full, without an exponent.
const DisplayPrecision kThreeDigits{};

TEST(ParamNumericTest, InputTypesChooseTheEditor)
{
    float f = 0;
    double d = 0;
    int32_t i = 0;
    uint32_t u = 0;
    bool b = false;
    const CString hz(L"Hz");
    // The editor depends on the base class, not on the stored type: three floating-point bases
    // give a list, an unsigned entry and a signed one. The locals only lend their addresses.
    EXPECT_EQ(FloatParam(&f, kThreeDigits).GetInputType(), PARAM_INPUT_LIST);
    EXPECT_EQ(Open<ParamDstUFloatTempl<double>>(&d, kThreeDigits).GetInputType(), PARAM_INPUT_UNSIGNED_REAL);
    EXPECT_EQ(Open<ParamDstSFloatTempl<float>>(&f, kThreeDigits).GetInputType(), PARAM_INPUT_SIGNED_REAL);
    // Stored as an integer, yet a frequency gets the editor for real numbers, unlike the plain
    // integers that follow.
    EXPECT_EQ(FreqInt(&i, kThreeDigits, FreqDisplayUnit{1.0, &hz}).GetInputType(), PARAM_INPUT_UNSIGNED_REAL);
    EXPECT_EQ(Int32(&i).GetInputType(), PARAM_INPUT_SIGNED_INT);
    EXPECT_EQ(UInt32(&u).GetInputType(), PARAM_INPUT_UNSIGNED_INT);
    EXPECT_EQ(OnOff(&b).GetInputType(), PARAM_INPUT_LIST);
}

TEST(ParamNumericTest, FloatTextUsesThePrecisionAndRefusesNonNumbers)
{
    // 0.000123 is 123 x 10^-6: three digits, with an exponent that is a multiple of three.
    double value = 0.000123;
    Open<ParamDstFloatTempl<double>> p(&value, DisplayPrecision{3, true, true, false});
    EXPECT_EQ(value_text(p), CString(L"123e-6"));
    // The leading blank is skipped and does not make the text invalid.
    p.SetText(L" 2.5");
    EXPECT_EQ(value, 2.5);
    EXPECT_THROW(p.SetText(L"abc"), Exceptions::InvalidText);
    EXPECT_THROW(p.SetText(L""), Exceptions::InvalidText);
    // Neither refused text may touch the stored 2.5, so the text has to be read completely before
    // the value is written.
    EXPECT_EQ(value, 2.5);
}

TEST(ParamNumericTest, FrequencyInADisplayUnit)
{
    // The display unit takes the address of this string, so it is declared before the parameter
    // and outlives it.
    const CString cpm(L"CPM");
    float f = 25.0f;
    // The factor multiplies on the way out and divides on the way in: 25 x 60 = 1500 is shown, and
    // a typed 3000 is stored as 3000 / 60 = 50.
    FreqFloat perMinute(&f, kThreeDigits, FreqDisplayUnit{60.0, &cpm});
    EXPECT_EQ(value_text(perMinute), CString(L"1500"));
    EXPECT_EQ(unit_text(perMinute), cpm);
    perMinute.SetText(L"3000");
    EXPECT_FLOAT_EQ(f, 50.0f);

    double d = 25000.0;
    // A factor below one works the same way for floating-point storage: 25000 x 0.001 = 25, and
    // 12.5 / 0.001 = 12500.
    FreqDouble kilo(&d, kThreeDigits, FreqDisplayUnit{0.001, nullptr});
    EXPECT_EQ(value_text(kilo), CString(L"25"));
    EXPECT_EQ(unit_text(kilo), CString(L"???")) << "no unit text known";
    kilo.SetText(L"12.5");
    EXPECT_DOUBLE_EQ(d, 12500.0);

    int32_t i = 25;
    // With 60.7 the text would be about 1517; the truncated factor gives 25 x 60 = 1500. On the
    // way back 1530 / 60 = 25.5 loses its fraction and becomes 25.
    FreqInt whole(&i, kThreeDigits, FreqDisplayUnit{60.7, &cpm});
    EXPECT_EQ(value_text(whole), CString(L"1500")) << "the factor truncates to 60";
    whole.SetText(L"1530");
    EXPECT_EQ(i, 25) << "integer division";
}

TEST(ParamNumericTest, IntegerFrequencyWithAFactorBelowOneStaysUnscaled)
{
    int32_t i = 250;
    // As an integer the factor 0.001 truncates to 0. Multiplying by it would show 0 and dividing
    // by it would be a division by zero, so the number passes unscaled in both directions.
    FreqInt p(&i, kThreeDigits, FreqDisplayUnit{0.001, nullptr});
    EXPECT_EQ(value_text(p), CString(L"250"));
    EXPECT_NO_THROW(p.SetText(L"300"));
    EXPECT_EQ(i, 300);
}

TEST(ParamNumericTest, ValueShownInAnotherUnit)
{
    float stored = 2.0f; // m/s
    // The first unit is that of the stored number, the second the one shown: 2 m/s appears as 2000
    // mm/s, and a typed 500 goes back as 0.5.
    WithUnit mm(&stored, kThreeDigits, units::m_s, units::mm_s);
    EXPECT_EQ(value_text(mm), CString(L"2000"));
    EXPECT_EQ(unit_text(mm), units::mm_s.ToCString());
    mm.SetText(L"500");
    EXPECT_FLOAT_EQ(stored, 0.5f);

    float celsius = 100.0f;
    // Temperatures need an offset besides the factor: 100 x 9 / 5 + 32 = 212, and 32 comes back as
    // 0.
    WithUnit fahrenheit(&celsius, kThreeDigits, units::degC, units::degF);
    EXPECT_EQ(value_text(fahrenheit), CString(L"212"));
    fahrenheit.SetText(L"32");
    // An absolute tolerance, because a relative comparison against zero would forgive practically
    // no rounding error.
    EXPECT_NEAR(celsius, 0.0f, 1e-4);

    float volts = 3.0f;
    // Volts cannot be turned into hertz. The number stays as stored, while the unit text is still
    // that of the requested display unit.
    WithUnit unrelated(&volts, kThreeDigits, units::V, units::Hz);
    EXPECT_EQ(value_text(unrelated), CString(L"3")) << "no conversion: the stored number";
    EXPECT_EQ(unit_text(unrelated), units::Hz.ToCString());
}

TEST(ParamBoolTest, AllowedValuesAreTrueThenFalse)
{
    bool b = false;
    OnOff p(&b);
    const VariableList list = p.GetAllowedValues();
    // ASSERT rather than EXPECT: the test has to stop here if the list is short, since the
    // elements are indexed next.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(*variable_value<bool>(*list[0]));
    EXPECT_FALSE(*variable_value<bool>(*list[1]));
    EXPECT_TRUE(p.IsValid(*list[0]));
}

TEST(ParamBoolTest, OnOffTexts)
{
    bool b = false;
    OnOff p(&b);
    EXPECT_EQ(value_text(p), CString(L"off"));
    struct Case {
        const wchar_t* text;
        bool value;
    };
    // The parameter shows only on and off but reads three pairs of words, those of the yes/no
    // parameter included.
    for (const Case& c : {Case{L"on", true}, Case{L"off", false}, Case{L"true", true}, Case{L"false", false},
                          Case{L"yes", true}, Case{L"no", false}}) {
        SCOPED_TRACE(testing::Message() << c.text);
        // Starts from the opposite value, so a text that was accepted but not stored would be
        // noticed.
        b = !c.value;
        p.SetText(c.text);
        EXPECT_EQ(b, c.value);
    }
    b = true;
    EXPECT_EQ(value_text(p), CString(L"on"));
    EXPECT_THROW(p.SetText(L"On"), Exceptions::InvalidText) << "case-sensitive";
    EXPECT_THROW(p.SetText(L"1"), Exceptions::InvalidText);
    // Still true after both refusals: a refused text does not fall back to false.
    EXPECT_TRUE(b);
}

TEST(ParamBoolTest, YesNoTexts)
{
    bool b = true;
    YesNo p(&b);
    EXPECT_EQ(value_text(p), CString(L"yes"));
    // The texts alternate between false and true, so each one has to change the value to pass.
    p.SetText(L"false");
    EXPECT_FALSE(b);
    p.SetText(L"true");
    EXPECT_TRUE(b);
    p.SetText(L"off");
    EXPECT_FALSE(b);
    EXPECT_THROW(p.SetText(L"Yes"), Exceptions::InvalidText);
}

TEST(ParamBoolTest, SettingsTextIsTheBuiltInWord)
{
    bool b = true;
    // Both parameters point at the same bool, so what is written through one is read through the
    // other in its own words.
    OnOff onOff(&b);
    YesNo yesNo(&b);
    CString out;
    EXPECT_EQ(onOff.GetValueTextEx(out), CString(L"on"));
    EXPECT_EQ(yesNo.GetValueTextEx(out), CString(L"yes"));
    yesNo.SetTextEx2(L"no");
    EXPECT_FALSE(b);
    EXPECT_EQ(onOff.GetValueTextEx(out), CString(L"off"));
}

TEST(ParamIntegerTest, DecimalTexts)
{
    // The smallest value has no positive counterpart in 32 bits, so a conversion that first
    // negates the number would overflow here.
    int32_t i = std::numeric_limits<int32_t>::min();
    Int32 p(&i);
    EXPECT_EQ(value_text(p), CString(L"-2147483648"));
    p.SetText(L"  -17");
    EXPECT_EQ(i, -17);
    // One more than the largest int32_t, 2147483647: refused, neither wrapped nor clamped.
    EXPECT_THROW(p.SetText(L"2147483648"), Exceptions::InvalidText);
    EXPECT_THROW(p.SetText(L"x"), Exceptions::InvalidText);

    uint32_t u = 4294967295u;
    UInt32 q(&u);
    EXPECT_EQ(value_text(q), CString(L"4294967295"));
    // A minus sign is refused for an unsigned value; wrapping would turn -1 into 4294967295.
    EXPECT_THROW(q.SetText(L"-1"), Exceptions::InvalidText);
    q.SetText(L"12");
    EXPECT_EQ(u, 12u);

    EXPECT_EQ(decimal_text(int32_t{-5}), L"-5");
    EXPECT_EQ(decimal_text(uint32_t{4000000000u}), L"4000000000");
    // uint8_t is usually a character type; the text wanted is its number, not the character with
    // that code.
    EXPECT_EQ(decimal_text(uint8_t{255}), L"255");
}

} // namespace
