// Unit texts: short texts, long names (also translated), value types, the
// decibel forms with their references, signal units and quantity names.

#include "tests/text/fmt_support.h"
#include "text/unittexts.h"

#include <cstring>

namespace
{

class FmtUnits : public fmttest::FmtSettings
{
};

k7700::Unit User(const char* utf8)
{
    k7700::Unit unit;
    unit.SetUserUtf8(utf8);
    return unit;
}

TEST_F(FmtUnits, ShortTexts)
{
    struct Case {
        k7700::Unit unit;
        const wchar_t* expected;
    };
    // The user text "1/min" comes back with a leading blank while "rev" does not; an empty user
    // text reads "-", the same as no unit.
    const Case cases[] = {
        {k7700::units::mm_s, L"mm/s"},  {k7700::units::m_s2, L"m/s\u00B2"},
        {k7700::units::um, L"\u00B5m"}, {User("1/min"), L" 1/min"},
        {User("rev"), L"rev"},          {User(""), L"-"},
        {k7700::units::None, L"-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitText(&c.unit), c.expected) << fmttest::Utf8(c.expected);
    EXPECT_EQ(UnitText(nullptr), L"???");
    const int32_t hz = k7700::UNIT_HZ, beyond = 118;
    EXPECT_EQ(UnitSymbolText(&hz), L"Hz");
    EXPECT_EQ(UnitSymbolText(&beyond), L"");
    EXPECT_EQ(UnitSymbolText(nullptr), L"???");
}

TEST_F(FmtUnits, LongNamesInTheUsersLanguage)
{
    const k7700::Unit mm_s = k7700::units::mm_s, km{k7700::UNIT_M, 3}, rev = User("rev"), none,
                      otMin{k7700::UNIT_OT_MIN, k7700::kNoPrefix}, g = k7700::units::gAcc,
                      m2{k7700::UNIT_M2, k7700::kNoPrefix}, badPrefix{k7700::UNIT_M, 13},
                      badId{200, k7700::kNoPrefix};
    EXPECT_EQ(UnitLongNameText(&mm_s), L"milimeters per second");
    EXPECT_EQ(UnitLongNameText(&km), L"kilometer");
    EXPECT_EQ(UnitLongNameText(&rev), L"rev");
    EXPECT_EQ(UnitLongNameText(&none), L"");
    EXPECT_EQ(UnitLongNameText(&otMin), L"");
    EXPECT_EQ(UnitLongNameText(&badPrefix), L"???");
    EXPECT_EQ(UnitLongNameText(&badId), L"???");
    EXPECT_EQ(UnitLongNameText(nullptr), L"???");
    EXPECT_EQ(UnitNameWithSymbolText(&g), L"g");
    EXPECT_EQ(UnitNameWithSymbolText(&km), L"kilometer [km]");
    EXPECT_EQ(UnitNameWithSymbolText(&m2), L"square meter [m\u00B2]");

    // The English names are the keys. Prefix and unit are looked up separately and joined, so
    // "kilometer" needs no entry of its own, and ^2 or ^3 in a translation becomes a superscript
    // digit. The new language stays for the rest of the test, so the English checks come first.
    LoadLanguage(L"[Common]\r\nsquare meter=metr^2\r\nmeter=metr\r\nkilo=kilo^3\r\n");
    EXPECT_EQ(UnitLongNameText(&m2), L"metr\u00B2");
    EXPECT_EQ(UnitLongNameText(&km), L"kilo\u00B3metr");
}

TEST_F(FmtUnits, ValueTypesAndTheirDefault)
{
    EXPECT_EQ(ValueTypeText(1), L"0-P");
    EXPECT_EQ(ValueTypeText(2), L"P-P");
    EXPECT_EQ(ValueTypeText(3), L"RMS");
    EXPECT_EQ(ValueTypeText(0), L"RMS"); // the default value type
    EXPECT_EQ(ValueTypeText(4), L"???");
    EXPECT_EQ(ValueTypeText(-1), L"???");
    EXPECT_EQ(ValueTypeText(nullptr), L"???");
    FormatSettings s;
    s.defaultValueType = 1;
    Apply(s);
    EXPECT_EQ(ValueTypeText(0), L"0-P");
    s.defaultValueType = 5;
    Apply(s);
    EXPECT_EQ(ValueTypeText(0), L"???");
    s.defaultValueType = 0;
    Apply(s);
    EXPECT_EQ(ValueTypeText(0), L"???");
}

// One call of UnitWithReferenceText and its text.
struct ReferenceCase {
    const k7700::Unit* unit;
    // -99 is used as the marker because 0 is a real value for both fields: the default value type
    // and a scale without decibels.
    int valueType; // -99: none given
    int scaleKind; // -99: none given
    bool noUnit, forceDb, withReference;
    const wchar_t* unitText;
    const wchar_t* expected;
};

const k7700::Unit kMmS = k7700::units::mm_s;
const k7700::Unit kMs2 = k7700::units::m_s2;

// Scale kind 2 or forceDb selects the decibel form, which drops the value type and shows the
// reference only if withReference is set and a unit is given. Outside decibels a given unitText
// replaces the unit's own symbol, as in "in/s 0-P", but with a null unit it is ignored and the
// result is empty.
const ReferenceCase kReferenceCases[] = {
    {&kMmS, 3, -99, false, false, false, nullptr, L"mm/s RMS"},
    {&kMmS, 0, -99, false, false, false, nullptr, L"mm/s RMS"}, // the default value type
    {&kMmS, -99, -99, false, false, false, nullptr, L"mm/s"},
    {&kMmS, 2, 2, false, false, true, nullptr, L"dB (mm/s / 1e-06)"}, // 1e-09 m/s over milli
    {&kMs2, 3, 2, false, false, true, nullptr, L"dB (m/s\u00B2 / 1e-06)"},
    {&kMmS, 3, 2, false, false, false, nullptr, L"dB"},
    {&kMmS, 3, 2, true, true, true, L"x", L""}, // noUnit wins
    {nullptr, -99, -99, false, true, true, nullptr, L"dB"},
    {nullptr, 3, -99, false, false, false, L"given", L""},
    {&kMmS, 1, 0, false, false, false, L"in/s", L"in/s 0-P"},
};

TEST_F(FmtUnits, UnitsWithValueTypeOrDecibelReference)
{
    for (const ReferenceCase& c : kReferenceCases) {
        const int32_t* valueType = c.valueType == -99 ? nullptr : &c.valueType;
        const int32_t* scaleKind = c.scaleKind == -99 ? nullptr : &c.scaleKind;
        EXPECT_EQ(UnitWithReferenceText(c.unit, valueType, scaleKind, c.noUnit, c.forceDb, c.withReference,
                                        c.unitText),
                  c.expected)
            << fmttest::Utf8(c.expected);
    }
    EXPECT_EQ(UnitReferenceText(&kMs2), L"m/s\u00B2 / 1e-06");
    EXPECT_EQ(UnitReferenceText(nullptr), L"");
}

TEST_F(FmtUnits, UserDecibelReferencesReplaceTheTables)
{
    // The table is keyed by the unit's text, and its entry wins over the built-in 1e-06; 5e-5 is
    // written as 50e-06.
    k7700::db_reference_table()[L"mm/s"] = 5e-5;
    EXPECT_EQ(UnitReferenceText(&kMmS), L"mm/s / 50e-06");
    // The table is shared between tests, so an entry left here would change the 1e-06 that other
    // tests expect for mm/s.
    k7700::db_reference_table().clear();
}

TEST_F(FmtUnits, UnitsWithDetectionType)
{
    const int32_t truePP = 2;
    EXPECT_EQ(UnitWithDetectTypeText(&kMmS, &truePP, nullptr), L"mm/s True P-P");
    EXPECT_EQ(UnitWithDetectTypeText(&kMmS, nullptr, nullptr), L"mm/s");
    EXPECT_EQ(UnitWithDetectTypeText(&kMmS, &truePP, L"ips"), L"ips True P-P");
    EXPECT_EQ(UnitWithDetectTypeText(nullptr, &truePP, L"ips"), L"");
}

TEST_F(FmtUnits, SignalUnitTexts)
{
    SignalUnitView amplitude;
    amplitude.unit = kMs2;
    amplitude.valueType = 3;
    EXPECT_EQ(DbUnitText(amplitude), L"m/s\u00B2 RMS");
    amplitude.scaleKind = 2;
    amplitude.dbReference = 1e-6;
    EXPECT_EQ(DbUnitText(amplitude), L"dB (m/s\u00B2 RMS / 1e-06)");

    SignalUnitView ratio;
    ratio.unit = kMs2;
    // firstUnit is the denominator and secondUnit the numerator of the ratio. The decibel form of
    // a ratio leaves out dbReference even though it is set.
    ratio.firstUnit = k7700::units::N;
    ratio.secondUnit = kMs2;
    EXPECT_EQ(DbUnitText(ratio), L"m/s\u00B2 / N");
    ratio.scaleKind = 2;
    ratio.dbReference = 1e-6;
    EXPECT_EQ(DbUnitText(ratio), L"dB (m/s\u00B2 / N)");

    SignalUnitView plain; // no unit: the plain empty text, not "-"
    EXPECT_EQ(DbUnitText(plain), L"");
}

TEST_F(FmtUnits, QuantityNames)
{
    struct Case {
        uint32_t quantity;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {0, L"-"},
        {1, L"-"},
        {2, L"Displacement / Length"},
        {3, L"Velocity"},
        {7, L"Speed"},
        {15, L""},
        {18, L"Volumetric flow"},
        {21, L"???"},
        {22, L"Unbalance"},
        {23, L"???"},
        {1000, L"???"},
    };
    for (const Case& c : cases) {
        CString out = L"old";
        QuantityNameText(out, &c.quantity);
        EXPECT_EQ(out, c.expected) << c.quantity;
    }
}

TEST_F(FmtUnits, CaptionAndUserUnitNames)
{
    EXPECT_EQ(UnitCaptionText(), L"Unit");
    k7700::Unit latin;
    latin.id = k7700::UNIT_USER;
    std::strcpy(latin.name, "\xB5rev");
    latin.codePage = 1252;
    EXPECT_EQ(UserUnitNameText(&latin), L"\u00B5rev");
    k7700::Unit utf8 = User("\xC2\xB5rev");
    utf8.codePage = 0; // 0 stands for UTF-8 here
    EXPECT_EQ(UserUnitNameText(&utf8), L"\u00B5rev");
    k7700::Unit full;
    full.id = k7700::UNIT_USER;
    // Filling the whole array leaves no terminator, so the reading must stop at the array's end,
    // after 20 characters.
    std::memset(full.name, 'a', sizeof full.name); // not terminated
    EXPECT_EQ(UserUnitNameText(&full), CString(L'a', 20));
    EXPECT_EQ(UserUnitNameText(nullptr), L"???");
}

} // namespace
