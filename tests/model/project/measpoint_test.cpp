// Measuring-point settings: stored size and counts, equality rules, bearings,
// the optional records, and the chain of records of points with more than
// four channels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/project/measpoint.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using projecttest::put_u32;
using projecttest::read_from;

namespace
{

// Checks MeasPointSettings and the records inside it by writing them to bytes, patching sizes,
// counts and flags there, and reading them back. One record covers four channels, and further
// channels live in records linked one behind the other through nested, so SetChain, GetLink,
// GetSensor and EnsureChain are tested as views of one chain. four_sensor_sizes sums the parts
// that report their own size, and tagged marks a record by the sensitivity of its first sensor, so
// that a test can tell which record it got. Bearings have their own tests for names, identity and
// defect factors.
uint32_t four_sensor_sizes(const MeasPointSettings& p)
{
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size += p.sensors[i].StoredSize() + p.sensor_types[i].StoredSize();
    return size;
}

MeasPointSettings tagged(float sensitivity)
{
    MeasPointSettings p;
    p.sensors[0].sensitivity = sensitivity;
    return p;
}

} // namespace

TEST(MeasPointSettings, PlainRecordSizeAndCountsAsWritten)
{
    MeasPointSettings p;
    p.sensor_count = 2;
    p.calib_count = 7;
    const std::vector<uint8_t> bytes = recbytes::written(p);
    // The sensors and sensor types are asked for their size; the other terms are fixed for a
    // record without nested settings or a bump test. Setting the two counts does not alter the
    // length.
    ASSERT_EQ(bytes.size(), 129u + four_sensor_sizes(p) + 40 + 4 * 86 + 4 + 48);
    EXPECT_EQ(bytes.size(), p.StoredSize());
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 4, 4);
    // The count right behind the block size is written as 4 whatever sensor_count holds, because
    // four sensors are stored in any case. So 2 and 7 go in, and 4 and 1 come back.
    EXPECT_EQ(count, 4u);
    MeasPointSettings back;
    ASSERT_TRUE(read_from(bytes, back));
    EXPECT_EQ(back.sensor_count, 4u);
    EXPECT_EQ(back.calib_count, 1u);
    EXPECT_EQ(back, p); // the counts are not compared
}

TEST(MeasPointSettings, EqualityIgnoresOnlyTheUncomparedFields)
{
    MeasPointSettings a;
    MeasPointSettings b;
    // value_b, value_c and sensor_count take no part in the comparison, so a change in one of them
    // goes unnoticed by code that compares settings.
    b.meas_settings.value_b = 9;
    b.meas_settings.value_c = 2.0f;
    b.sensor_count = 1;
    EXPECT_EQ(a, b);
    // value_a is compared with NaN equal to NaN; an exact comparison would report a difference
    // here.
    a.value_a = std::nan("");
    b.value_a = std::nan("");
    EXPECT_EQ(a, b);

    // Each row changes one field of a default record. Several use a later array element, such as
    // sensors[3] or bearings[2], so a comparison that stopped at the first element would fail. A
    // field newly added to the comparison belongs here too.
    const struct {
        const char* what;
        void (*change)(MeasPointSettings&);
    } differences[] = {
        {"sensor", [](MeasPointSettings& p) { p.sensors[3].sensitivity = 1.0f; }},
        {"sensor type", [](MeasPointSettings& p) { p.sensor_types[2].offset = 1.0f; }},
        {"calib", [](MeasPointSettings& p) { p.calib.real_c = 2.0; }},
        {"trig", [](MeasPointSettings& p) { p.meas_settings.pretrig = 1; }},
        {"neg averaging", [](MeasPointSettings& p) { p.meas_settings.neg_averaging = true; }},
        {"pair", [](MeasPointSettings& p) { p.bearing_pairs[1][1] = 1; }},
        {"bearing", [](MeasPointSettings& p) { p.bearings[2].outer_rotates = 1; }},
        {"settling", [](MeasPointSettings& p) { p.settling_prolongation = 1; }},
        {"speed source",
         [](MeasPointSettings& p) { p.speed_source = SpeedSourceParam::Create(SPEED_SOURCE_TACHO); }},
        {"save speed", [](MeasPointSettings& p) { p.save_stream_speed = false; }},
        {"route", [](MeasPointSettings& p) { p.route_trig_mode = 1; }},
        {"mpx", [](MeasPointSettings& p) { p.mpx_interval = 1; }},
        {"mpx wait", [](MeasPointSettings& p) { p.mpx_wait_trig_timeout = 1; }},
        {"diameter", [](MeasPointSettings& p) { p.diameter = ValueWithUnit(1.0, units::mm); }},
        {"wait", [](MeasPointSettings& p) { p.wait_trig_timeout = 1; }},
        {"nested", [](MeasPointSettings& p) { p.nested = std::make_unique<MeasPointSettings>(); }},
        {"bump test",
         [](MeasPointSettings& p) { p.bump_test = std::make_unique<BumpTestInRouteSettings>(); }},
    };
    for (const auto& d : differences) {
        MeasPointSettings changed;
        d.change(changed);
        EXPECT_NE(changed, MeasPointSettings()) << d.what;
    }
}

TEST(MeasPointSettings, BearingNamesAndSameBearing)
{
    BearingData data;
    data.SetName(std::wstring(70, L'b'));
    EXPECT_EQ(data.name.size(), 63u);
    // Characters are stored as two bytes each, so the longest name gives 80 + 126 = 206 bytes.
    EXPECT_EQ(data.StoredSize(), 80u + 2 * 63);
    // A stored name longer than the limit is cut on reading too.
    recbytes::Bytes longName;
    // The leading zero holds the place of the block size, which block() fills in. The 5 is the
    // bearing's number.
    longName.u32(0).u32(5);
    const std::u16string seventy(70, u'n');
    // The length in front of the name counts bytes, not characters: 70 characters of two bytes
    // make 140.
    longName.u32(140).raw(seventy.data(), 140);
    for (int i = 0; i < 8; ++i)
        longName.f64(1.0);
    longName.u32(1);
    BearingData read;
    ASSERT_TRUE(read_from(longName.block(), read));
    // The reader keeps 63 characters but has to step over the full 140 bytes. If it stopped after
    // the 126 it keeps, the reals and the flags behind the name would be read from the wrong
    // place.
    EXPECT_EQ(read.name, std::wstring(63, L'n'));
    EXPECT_EQ(read.number, 5u);
    EXPECT_EQ(read.flags, 1u);

    Bearing a;
    Bearing b;
    BearingData entry;
    entry.SetName(L"6205");
    a.SetFromDatabase(&entry);
    entry.balls = 12.0;
    b.SetFromDatabase(&entry);
    // For database bearings the identity decides, not the geometry: the same entry with another
    // ball count is still the same bearing, though the two are no longer equal.
    EXPECT_TRUE(a.SameBearing(b));
    EXPECT_NE(a, b);
    Bearing typed1;
    Bearing typed2;
    typed1.SetEntered(9, 8, 40, 0);
    typed2.SetEntered(7, 6, 30, 15);
    // Two entered bearings count as the same whatever their geometry, and an entered one never
    // matches the database one.
    EXPECT_TRUE(typed1.SameBearing(typed2));
    EXPECT_FALSE(typed1.SameBearing(a));
    BearingData nameless;
    // An entry without a name selects nothing: the bearing falls back to its default state and
    // loses the 6205 set before.
    a.SetFromDatabase(&nameless);
    EXPECT_EQ(a, Bearing());
}

// Rows made by tools/bearing_reference.py from the closed forms.
struct BearingFactorCase {
    double balls, ballDiameter, pitchDiameter, contactAngle;
    uint8_t outerRotates;
    double bpfi, bpfo, bsf, ftf;
};

TEST(Bearing, DefectFactorsFollowTheGeometry)
{
    // The contact angle is in degrees. With 8 balls, 10 over 50 and 90 degrees the cosine is 0, so
    // BPFI and BPFO are both 8 / 2 = 4, BSF is 50 / (2 * 10) = 2.5 and FTF is 0.5. The first two
    // rows differ only in the rotating ring, which changes FTF from 0.398 to 0.602 (the two add up
    // to 1) and leaves the other factors alone.
    const BearingFactorCase cases[] = {
        {9, 7.94, 39.04, 0, 0, 5.41521516393443, 3.58478483606557, 2.35674771338316, 0.398309426229508},
        {9, 7.94, 39.04, 0, 1, 5.41521516393443, 3.58478483606557, 2.35674771338316, 0.601690573770492},
        {12, 12.7, 71.5, 15, 0, 7.02942025123394, 4.97057974876606, 2.73209866269027, 0.414214979063838},
        {16, 9.525, 60, 40, 1, 8.9728764427611, 7.0271235572389, 3.10302713716144, 0.560804777672569},
        {8, 10, 50, 90, 0, 4, 4, 2.5, 0.5},
        {1, 1, 1, 0, 0, 1, 0, 0, 0},
    };
    for (const BearingFactorCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "Nb " << c.balls << " Ca " << c.contactAngle << " outer " << int(c.outerRotates));
        Bearing b;
        b.source = BEARING_DATABASE;
        b.outer_rotates = c.outerRotates;
        b.data.balls = c.balls;
        b.data.ball_diameter = c.ballDiameter;
        b.data.pitch_diameter = c.pitchDiameter;
        b.data.contact_angle = c.contactAngle;
        // The expected numbers carry about 15 digits, so the comparison allows for rounding in the
        // last ones.
        EXPECT_NEAR(b.GetBpfi(), c.bpfi, 1e-12);
        EXPECT_NEAR(b.GetBpfo(), c.bpfo, 1e-12);
        EXPECT_NEAR(b.GetBsf(), c.bsf, 1e-12);
        EXPECT_NEAR(b.GetFtf(), c.ftf, 1e-12);
    }
}

TEST(Bearing, GivenFactorsAndDefinedKind)
{
    Bearing b;
    b.source = BEARING_DATABASE;
    b.data.balls = 9;
    b.data.ball_diameter = 7.94;
    b.data.pitch_diameter = 39.04;
    b.data.flags = BearingData::kUseGivenFactors;
    b.data.bpfo = 3.5;
    // The given factors win, zeros included, whatever the geometry.
    EXPECT_EQ(b.GetBpfi(), 0.0);
    EXPECT_EQ(b.GetBpfo(), 3.5);
    EXPECT_EQ(b.GetBsf(), 0.0);
    EXPECT_EQ(b.GetFtf(), 0.0);
    // The kind depends on the source and the geometry; the zero factors do not make the bearing
    // undefined.
    EXPECT_EQ(b.GetDefinedKind(), BEARING_DATABASE);

    Bearing zero;
    zero.source = BEARING_ENTERED;
    zero.data.balls = zero.data.ball_diameter = zero.data.pitch_diameter = 0.0;
    // An entered bearing whose geometry is all zero counts as none, and a single nonzero field,
    // here the contact angle, is enough to define it.
    EXPECT_EQ(zero.GetDefinedKind(), BEARING_NONE);
    zero.data.contact_angle = 10.0;
    EXPECT_EQ(zero.GetDefinedKind(), BEARING_ENTERED);

    Bearing noBall;
    noBall.data.ball_diameter = 0.0;
    // The ball diameter is the divisor in BSF. Zero is not caught, so code that uses the factor
    // has to expect infinity.
    EXPECT_TRUE(std::isinf(noBall.GetBsf()));
}

TEST(MeasPointSettings, NestedCountKeepsOnlyTheLastRecord)
{
    // Count 2 with two nested blocks: the second one counts.
    MeasPointSettings outer;
    outer.nested = std::make_unique<MeasPointSettings>(tagged(11.0f));
    std::vector<uint8_t> bytes = recbytes::written(outer);
    // The two tagged records differ only in a float, so this one is as long as the block already
    // nested in outer. Its size can therefore be used to find where that block begins.
    const std::vector<uint8_t> second = recbytes::written(tagged(22.0f));
    // The nested count sits before the nested block and the bump count (4).
    const size_t nestedBlock = bytes.size() - 4 - second.size();
    put_u32(bytes, nestedBlock - 4, 2);
    // The second block goes directly behind the first and before the bump count, which must remain
    // the last four bytes.
    bytes.insert(bytes.begin() + nestedBlock + second.size(), second.begin(), second.end());
    // The outer size has to grow with the insertion; otherwise the end of the added block would
    // lie outside the record.
    put_u32(bytes, 0, static_cast<uint32_t>(bytes.size()));
    MeasPointSettings read;
    ASSERT_TRUE(read_from(bytes, read));
    ASSERT_NE(read.nested, nullptr);
    EXPECT_EQ(read.nested->sensors[0].sensitivity, 22.0f);
    // The second record replaces the first one and is not linked behind it, so a count of 2 does
    // not make a chain of two.
    EXPECT_EQ(read.nested->nested, nullptr);
}

TEST(MeasPointSettings, ChainAddressesChannelsFourToARecord)
{
    MeasPointSettings p;
    // The first list element becomes p itself and the others hang behind it, so link 1 is the
    // record tagged 2.0.
    p.SetChain({tagged(1.0f), tagged(2.0f), tagged(3.0f)});
    EXPECT_EQ(p.sensors[0].sensitivity, 1.0f);
    ASSERT_NE(p.GetLink(2), nullptr);
    EXPECT_EQ(p.GetLink(2)->sensors[0].sensitivity, 3.0f);
    EXPECT_EQ(p.GetLink(3), nullptr);
    // The channel divided by 4 selects the link and the remainder the sensor: 5 gives link 1,
    // sensor 1, and 11 gives link 2, sensor 3. Channel 12 would need a fourth record, so it gives
    // null, as does a negative channel.
    EXPECT_EQ(p.GetSensor(5), &p.GetLink(1)->sensors[1]);
    EXPECT_EQ(p.GetSensorType(11), &p.GetLink(2)->sensor_types[3]);
    EXPECT_EQ(p.GetSensor(12), nullptr);
    EXPECT_EQ(p.GetSensor(-1), nullptr);

    const std::vector<MeasPointSettings> list = p.ToList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], tagged(2.0f));

    // Shortening drops the records beyond the count. Two records cover channels 0 to 7, so channel
    // 9 is gone, and pointers obtained earlier into the dropped record must not be used.
    p.EnsureChain(2);
    EXPECT_EQ(p.GetLink(2), nullptr);
    EXPECT_EQ(p.GetSensor(9), nullptr);
    p.EnsureChain(4);
    ASSERT_NE(p.GetLink(3), nullptr);
    // Lengthening fills the chain with default records and does not bring back the settings that
    // were cut off.
    EXPECT_EQ(*p.GetLink(3), MeasPointSettings());
    // The head is the object itself and cannot be removed, so a count of 0 only drops what is
    // linked behind it.
    p.EnsureChain(0);
    EXPECT_EQ(p.nested, nullptr);

    MeasPointSettings unchanged = tagged(5.0f);
    // An empty list changes nothing; it does not reset the record to defaults.
    unchanged.SetChain({});
    EXPECT_EQ(unchanged, tagged(5.0f));
}

TEST(MeasPointSettings, MeasSettingsBlockRules)
{
    // A block of 55 with a bool byte of 2: read as set; a byte field raw.
    PointMeasSettings s;
    s.threshold_channel = 200;
    std::vector<uint8_t> bytes = recbytes::written(s);
    ASSERT_EQ(bytes.size(), 55u);
    bytes[41] = 2; // use_ampl_tacho
    PointMeasSettings read;
    ASSERT_TRUE(read_from(bytes, read));
    EXPECT_TRUE(read.use_ampl_tacho);
    EXPECT_EQ(read.threshold_channel, 200);
    // A shorter block keeps the defaults of the missing fields.
    bytes.resize(20);
    // The size word must match the shortened buffer, because the reader takes the end of the block
    // from it.
    put_u32(bytes, 0, 20);
    ASSERT_TRUE(read_from(bytes, read));
    // The previous read left this flag set in the same object. It is false now only because
    // reading puts back the default for a field the block no longer contains.
    EXPECT_FALSE(read.use_ampl_tacho);
    EXPECT_EQ(read.runup_max_speed, PointMeasSettings().runup_max_speed);
}

TEST(BumpTestInRouteSettings, StoredFormAndOlderShorterBlocks)
{
    BumpTestInRouteSettings record;
    record.pretrigger = 10;
    record.trigger_level = 60;
    record.neg_averaging = true;
    // The block has 13 bytes: size, pretrigger and trigger level of 4 bytes each, then one byte
    // for the flag.
    EXPECT_EQ(recbytes::written(record), recbytes::Bytes().u32(0).u32(10).u32(60).u8(1).block());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        BumpTestInRouteSettings expected;
    };
    BumpTestInRouteSettings withoutFlag;
    withoutFlag.pretrigger = 30;
    withoutFlag.trigger_level = 40;
    BumpTestInRouteSettings flagTwo = withoutFlag;
    flagTwo.neg_averaging = true;
    // A missing flag reads as false, and a byte other than 0 or 1 reads as true.
    const Case cases[] = {
        {"12-byte block without the flag", recbytes::Bytes().u32(0).u32(30).u32(40).block(), withoutFlag},
        {"a flag byte of 2", recbytes::Bytes().u32(0).u32(30).u32(40).u8(2).block(), flagTwo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BumpTestInRouteSettings back;
        back.neg_averaging = true; // a read starts from the defaults
        ASSERT_TRUE(read_from(c.bytes, back));
        EXPECT_EQ(back, c.expected);
        EXPECT_EQ(back.neg_averaging, c.expected.neg_averaging);
    }
}

namespace
{

TEST(Bearing, ADatabaseEntryIsStoredAsKindZeroATypedGeometryAsKindOne)
{
    BearingData entry;
    entry.SetName(L"6205");
    Bearing fromDatabase, typed;
    fromDatabase.SetFromDatabase(&entry);
    typed.SetEntered(9, 8, 40, 0);
    // The stored column holds plain numbers, not the in-memory constants: existing files contain
    // these bytes, so they have to stay as they are even if the constants are renumbered.
    const struct {
        const char* name;
        const Bearing& bearing;
        uint8_t source;
        uint8_t stored;
    } cases[] = {{"database", fromDatabase, BEARING_DATABASE, 0}, {"typed", typed, BEARING_ENTERED, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bearing.source, c.source);
        // The kind follows the block's 32-bit size.
        const std::vector<uint8_t> bytes = recbytes::written(c.bearing);
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(bytes[4], c.stored);
    }
}

} // namespace
