// Sensor descriptions, sensitivity headers, angles, unit-system choices and
// the parameter check messages.

#include "core/base/sensor.h"
#include "tests/text/fmt_support.h"
#include "text/checkmessages.h"
#include "text/sensortexts.h"

#include <cfloat>
#include <cstring>

namespace
{

class FmtSensors : public fmttest::FmtSettings
{
};

// The tests take copies and change single fields. Setting the angle matters, because FLT_MAX means
// that none is set and the description then leaves it out.
k7700::Sensor Wired()
{
    k7700::Sensor s;
    s.sensitivity = 100.0f;
    s.unit = k7700::units::gAcc;
    s.icp = true;
    s.angle = 45.0f; // the mounting angle
    return s;
}

// Channel 2 is the X axis. A serial of 0 means that the number is not known, in which case
// SensorText looks at the source sensor if one is given.
k7700::Sensor Wireless(int32_t serial)
{
    k7700::Sensor s;
    s.sourceType = k7700::kSourceTypeDevice;
    s.sourceSn = serial;
    s.sourceChannel = 2;
    s.sourceSensitivity = 1.0023f;
    return s;
}

// A device source for SensorDescription, whose text for this kind begins with "wired", while
// SensorText says "wireless" for the same source type.
k7700::Sensor source_sensor(int32_t channel)
{
    k7700::Sensor s;
    s.sourceType = k7700::kSourceTypeDevice;
    s.sourceSn = 4711;
    s.sourceChannel = channel;
    return s;
}

TEST_F(FmtSensors, SensorDescriptions)
{
    k7700::Sensor wired = Wired();
    EXPECT_EQ(SensorText(wired, nullptr, false), L"100 mV / g, ICP on, 45\u00B0");
    // The brief form stops after the sensitivity, or for a wireless sensor after the axis.
    EXPECT_EQ(SensorText(wired, nullptr, true), L"100 mV / g");
    wired.angle = FLT_MAX; // not set
    wired.icp = false;
    EXPECT_EQ(SensorText(wired, nullptr, false), L"100 mV / g, ICP off");

    const k7700::Sensor known = Wireless(12345);
    EXPECT_EQ(SensorText(known, nullptr, false), L"wireless, 12345, X, 1.0023 g / g");
    EXPECT_EQ(SensorText(known, nullptr, true), L"wireless, 12345, X");
    const k7700::Sensor unknown = Wireless(0);
    EXPECT_EQ(SensorText(unknown, nullptr, true), L"wireless, undefined serial number, X");
    const k7700::Sensor source = Wireless(777);
    // The sensor has no serial of its own, so 777 is borrowed from the source; the axis still
    // comes from the sensor itself.
    EXPECT_EQ(SensorText(unknown, &source, true), L"wireless, 777, X");

    FormatSettings s;
    // Two significant digits shorten 12.345 to 12, but the sensitivity stays 100, since digits
    // before the point are not dropped.
    s.precisionParams = 2;
    Apply(s);
    wired.angle = 12.345f;
    EXPECT_EQ(SensorText(wired, nullptr, false), L"100 mV / g, ICP off, 12\u00B0");
}

// Which fields of the sensor record the description reads: a wireless
// sensor (kind 1) its serial number, axis and calibration factor and nothing
// of the wired fields; any other kind the wired fields and nothing of the
// wireless ones.
TEST_F(FmtSensors, SensorDescriptionsReadTheFieldsOfTheSensorsKind)
{
    k7700::Sensor wirelessWithWiredFields = Wireless(31);
    wirelessWithWiredFields.sensitivity = 250.0f;
    wirelessWithWiredFields.icp = true;
    wirelessWithWiredFields.angle = 30.0f;
    wirelessWithWiredFields.sourceChannel = 0;
    wirelessWithWiredFields.sourceSensitivity = 0.5f;

    k7700::Sensor wiredWithWirelessFields = Wired();
    wiredWithWirelessFields.sourceSn = 555;
    wiredWithWirelessFields.sourceChannel = 1;
    wiredWithWirelessFields.sourceSensitivity = 3.0f;

    k7700::Sensor otherKind = Wired(); // a source kind the record keeps but does not know
    otherKind.sourceType = 3;
    otherKind.sensitivity = 10.0f;
    otherKind.unit = k7700::units::mm_s;
    otherKind.icp = false;

    // A wired sensor serves as the source here, which shows that only its serial number is used
    // and its kind does not matter.
    k7700::Sensor ownWithSerial = Wired();
    ownWithSerial.sourceSn = 777;

    struct Case {
        const char* name;
        k7700::Sensor sensor;
        const k7700::Sensor* source;
        bool brief;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"wireless ignores the wired fields", wirelessWithWiredFields, nullptr, false,
         L"wireless, 31, Z, 0.5 g / g"},
        {"wired ignores the wireless fields", wiredWithWirelessFields, nullptr, false,
         L"100 mV / g, ICP on, 45\u00B0"},
        {"another kind is described as wired", otherKind, nullptr, false, L"10 mV / mm/s, ICP off, 45\u00B0"},
        {"the serial source's number", Wireless(0), &ownWithSerial, true, L"wireless, 777, X"},
        {"an own number wins over the source's", Wireless(12), &ownWithSerial, true, L"wireless, 12, X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensorText(c.sensor, c.source, c.brief), c.text) << c.name;
}

TEST(SensorRecordText, Descriptions)
{
    k7700::Sensor own;
    // A default record already describes itself as 100 mV / g. With no name,
    // SensorDescriptionWithName gives the bare description; once a name is set, the description
    // moves into brackets behind it.
    EXPECT_EQ(SensorDescription(own), L"100 mV / g");
    EXPECT_EQ(SensorDescriptionWithName(own), "100 mV / g");
    std::strncpy(own.name, "ACC", k7700::kSensorNameCapacity);
    own.sensitivity = 10.25f;
    EXPECT_EQ(SensorDescriptionWithName(own), "ACC (10.25 mV / g)");

    struct Case {
        int32_t channel;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, L"wired 4711 / Z"}, {1, L"wired 4711 / Y"}, {2, L"wired 4711 / X"}, {3, L"wired 4711 / ???"}};
    for (const Case& c : cases)
        EXPECT_EQ(SensorDescription(source_sensor(c.channel)), c.text);
    k7700::Sensor unknown;
    unknown.sourceType = 3;
    // A source type of 3 gives an empty text here, whereas SensorText describes such a sensor as
    // wired.
    EXPECT_EQ(SensorDescription(unknown), L"");

    k7700::SensorType dc;
    EXPECT_EQ(SensorDescription(dc), L"1 mV / mV");
    // The offset is added only when it is not zero, so the default record above ends after its
    // unit.
    dc.offset = -2.5f;
    EXPECT_EQ(SensorDescription(dc), L"1 mV / mV, -2.5 mV");
}

// The brief form drops only the angle and keeps the offset, since the offset belongs to the
// sensitivity. An angle of 360.5 is past the limit of one turn and is left out, just as if none
// were set.
TEST_F(FmtSensors, DcSensitivities)
{
    k7700::SensorType dc;
    dc.sensitivity = 8.0f;
    dc.offset = -0.5f;
    dc.angle = 90.0f; // the mounting angle
    dc.unit = k7700::units::mm;
    EXPECT_EQ(SensitivityText(dc, false), L"8 mV / mm, -0.5 mV, 90\u00B0");
    EXPECT_EQ(SensitivityText(dc, true), L"8 mV / mm, -0.5 mV");
    dc.angle = 360.5f;
    EXPECT_EQ(SensitivityText(dc, false), L"8 mV / mm, -0.5 mV");
}

TEST_F(FmtSensors, AxesAndHeaders)
{
    // The axes run backwards, 0 is Z, 1 is Y and 2 is X, so an index cannot be read as X, Y, Z.
    EXPECT_EQ(SensorAxisText(0), L"Z");
    EXPECT_EQ(SensorAxisText(2), L"X");
    EXPECT_EQ(SensorAxisText(3), L"???");
    EXPECT_EQ(SensorAxisText(-1), L"???");
    EXPECT_EQ(SensorAxisText(static_cast<const int32_t*>(nullptr)), L"???");

    const k7700::Unit g = k7700::units::gAcc;
    k7700::Unit empty;
    // A unit whose text is empty is not the same as a null pointer, yet both must show as "-" in
    // the header.
    empty.SetUserUtf8("");
    EXPECT_EQ(SensitivityHeaderText(L"mV", nullptr), L"Sensitivity [mV / -]");
    EXPECT_EQ(SensitivityUnitsHeaderText(&k7700::units::mV, &g), L"Sensitivity [mV / g]");
    EXPECT_EQ(MvSensitivityHeaderText(L"g"), L"Sensitivity [mV / g]");
    EXPECT_EQ(MvSensitivityUnitHeaderText(nullptr), L"Sensitivity [mV / -]");
    EXPECT_EQ(MvSensitivityUnitHeaderText(&empty), L"Sensitivity [mV / -]");
    EXPECT_EQ(DcSensitivityHeaderText(L"mm"), L"Sensitivity [mV / mm]");
    FormatSettings s;
    // Changes the input unit from mV to mA in the DC headers.
    s.dcInputInMa = true;
    Apply(s);
    EXPECT_EQ(DcSensitivityHeaderText(L"mm"), L"Sensitivity [mA / mm]");
    EXPECT_EQ(DcSensitivityUnitHeaderText(nullptr), L"Sensitivity [mA / -]");
    EXPECT_EQ(MvSensitivityHeaderText(L"g"), L"Sensitivity [mV / g]"); // only the DC headers switch
    EXPECT_EQ(SensitivityValueText(98.7654f), L"98.765");
}

TEST_F(FmtSensors, LabelsAndDisplayNamesCarryTheDirection)
{
    struct Case {
        const char* name;
        int32_t direction;
        const wchar_t* label;
        const wchar_t* display;
    };
    // The directions 0 to 4 stand for A, B, X, Y and Z; others add nothing. The display name also
    // puts "triax" before X, Y or Z, unless the name already contains it. An empty name gets no
    // letter, even with a valid direction. The bytes C5 A0 are one UTF-8 letter and must arrive as
    // one wide character.
    const Case cases[] = {
        {"Pump", 0, L"Pump A", L"Pump A"},
        {"Pump", 1, L"Pump B", L"Pump B"},
        {"Fan", 3, L"Fan Y", L"Fan triax Y"},
        {"Triax 7", 4, L"Triax 7 Z", L"Triax 7 Z"}, // already says so
        {"Fan", 5, L"Fan", L"Fan"},
        {"Fan", -1, L"Fan", L"Fan"},
        {"", 2, L"", L"undef"},
        {"\xC5\xA0koda", 2, L"\u0160koda X", L"\u0160koda triax X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k7700::Sensor s;
        std::strcpy(s.name, c.name);
        s.sensorKind = c.direction;
        EXPECT_EQ(SensorLabel(&s), c.label);
        EXPECT_EQ(SensorDisplayName(s.name, c.direction), c.display);
        // The sensor type keeps its direction in typeKind and not in sensorKind, but has to give
        // the same label.
        k7700::SensorType t;
        std::strcpy(t.name, c.name);
        t.typeKind = c.direction;
        EXPECT_EQ(SensorLabel(&t), c.label);
    }
    EXPECT_EQ(SensorLabel(static_cast<const k7700::Sensor*>(nullptr)), L"");
}

TEST_F(FmtSensors, AnglesAndRotation)
{
    EXPECT_EQ(AngleOrUndefText(360.0f), L"360");
    EXPECT_EQ(AngleOrUndefText(-12.5f), L"-12.5");
    EXPECT_EQ(AngleOrUndefText(360.5f), L"undef");
    EXPECT_EQ(AngleOrUndefText(FLT_MAX), L"undef");
    EXPECT_EQ(AngleOrUndefText(static_cast<const float*>(nullptr)), L"???");
    EXPECT_TRUE(IsAngleOutOfRange(-360.1));
    EXPECT_FALSE(IsAngleOutOfRange(360.0));
    EXPECT_EQ(PositionHeaderText(), L"Position [\u00B0]");
    // The flag true means against the rotation and gives raised letters A and R; false gives W and
    // R. The ASCII variant writes plain letters but still starts with the degree sign.
    EXPECT_EQ(RotationSuffixText(true), L"\u1D2C\u1D3F");
    EXPECT_EQ(RotationDegreeSuffixText(false), L"\u00B0\u1D42\u1D3F");
    EXPECT_EQ(RotationDegreeSuffixAsciiText(true), L"\u00B0ar");
    const bool against = true;
    EXPECT_EQ(RotationDirectionText(&against), L"against rotation (\u00B0\u1D2C\u1D3F)");
    EXPECT_EQ(RotationDirectionText(nullptr), L"???");
}

TEST_F(FmtSensors, FrequencySpeedAndUnitSystem)
{
    EXPECT_EQ(SamplingFreqHeaderText(), L"Sampling Freq [Hz]");
    FormatSettings s;
    s.speedUnitId = k7700::UNIT_RPM;
    Apply(s);
    EXPECT_EQ(SpeedUnitSuffixedText(L"Speed"), L"Speed [RPM]");
    EXPECT_EQ(SpeedFactorValueText(25.0f, -1.0f), L"1500");
    // The second argument is the value that stands for "not set". Above, 25 with the marker -1
    // gives 25 * 60 = 1500, but 25 with the marker 25 is undefined, so equality with the marker
    // decides and not the size.
    for (float v : {0.0f, -1.0f, 25.0f, FLT_MAX})
        EXPECT_EQ(SpeedFactorValueText(v, v), L"undef") << v;

    const k7700::Unit mm = k7700::units::mm, in = k7700::units::in;
    // Types 0 and 2 both select the first unit, so the value passes through unchanged; only type 1
    // selects the second.
    for (int type : {0, 2}) {
        s.unitsType = type;
        Apply(s);
        EXPECT_EQ(UnitBySystemText(mm, in), L"mm");
        EXPECT_DOUBLE_EQ(ValueBySystem(25.4, mm, in), 25.4);
    }
    s.unitsType = 1;
    Apply(s);
    EXPECT_EQ(UnitBySystemText(mm, in), L"in");
    // Compared with a tolerance because converting 25.4 mm to 1 inch may leave a rounding error.
    EXPECT_NEAR(ValueBySystem(25.4, mm, in), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(ValueBySystem(25.4, mm, k7700::units::Hz), 25.4); // no conversion: unchanged
}

// The arguments are the name, the entered value and the limit; the entered value does not appear
// in the message. A missing name or limit must clear the output, and since the same string is
// reused, a message left over from the call before would be seen.
TEST_F(FmtSensors, LimitMessages)
{
    CString out = L"old";
    MustBeLessText(out, L"Fmax", L"30000", L"25600 Hz");
    EXPECT_EQ(out, L"Fmax: must be less than 25600 Hz");
    MustBeGreaterText(out, L"Fmax", L"1", L"");
    EXPECT_EQ(out, L"");
    MustBeGreaterOrEqText(out, L"Lines", L"1", L"100");
    EXPECT_EQ(out, L"Lines: must be greater or equal to 100");
    MustBeLessOrEqText(out, L"Lines", L"1", nullptr);
    EXPECT_EQ(out, L"");
    MustBeLessOrEqText(out, L"", L"1", L"5");
    EXPECT_EQ(out, L"");
    // An empty entry is itself an invalid value, so unlike an empty limit it still gives a
    // message; only the missing name clears the text.
    InvalidValueText(out, L"Fmax", L"");
    EXPECT_EQ(out, L"Fmax: invalid value");
    InvalidValueText(out, nullptr, L"12");
    EXPECT_EQ(out, L"");
}

TEST_F(FmtSensors, UnitAndSensorMessages)
{
    // The angles are cut towards zero: 45.9 shows as 45 and -90.5 as -90.
    EXPECT_EQ(SensorPositionsErrorText(45.9f, -90.5f),
              L"Positions of sensors A = 45\u00B0 and B = -90\u00B0 do not enable orbit graph.");
    // The unit is written by its own text, so mm_s appears as mm/s.
    EXPECT_EQ(InadmissibleUnitText(L"orbit", k7700::units::mm_s), L"orbit in mm/s is not available");
    EXPECT_EQ(UnrelatedUnitsText(L"spectrum", k7700::units::mm_s, k7700::units::V, 0),
              L"spectrum in mm/s is not available for sensor unit (V-ch1)");
    FormatSettings s;
    s.moduleOffset = 2; // not part of this channel number
    Apply(s);
    // Channels count from zero inside and from one in the text, so 5 becomes ch6. Adding the
    // module offset of 2 would give ch8. Right(6) takes just the closing "V-ch6)".
    EXPECT_EQ(UnrelatedUnitsText(L"x", k7700::units::mm_s, k7700::units::V, 5).Right(6), L"V-ch6)");
}

} // namespace
