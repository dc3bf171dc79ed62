// The project tree item: its stored block against files laid out by hand
// (tools/project_fixtures.py), round trips of every kind, the reading rules
// for shorter and longer blocks, equality, names, and damaged input.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/io/block.h"
#include "dsp/speedchecksettings.h"
#include "model/param/speedsource.h"
#include "model/project/balancerrecords.h"
#include "model/project/item.h"
#include "model/project/relaydef.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/record_bytes.h"

using namespace k7700;
using projecttest::fixture_bytes;
using projecttest::put_u32;
using projecttest::read_from;

namespace
{

// Fills the fixed settings and all three optional parts, namely the speed source, the nested
// settings and the bump test, so that round trips and copies have to carry each of them.
k7700_item rich_meas_place()
{
    k7700_item item;
    // The maker sets the kind and replaces the point settings with defaults, so it has to run
    // before anything is filled in.
    k7700_item::MakeDefaultMeasPlace(item);
    item.id = 12;
    item.parent = 3;
    item.SetName("Motor DE", 1252);
    MeasPointSettings& p = item.data.point;
    p.sensors[2].sensitivity = 10.2f;
    p.sensor_types[1].offset = -3.0f;
    p.calib.real_b = 0.9;
    p.meas_settings.trig_mode = 4;
    p.bearing_pairs[3][1] = 9;
    p.bearings[0].SetEntered(9, 7.9, 39, 10);
    BearingData entry;
    entry.SetName(L"NU 210");
    entry.bpfo = 4.1;
    p.bearings[1].SetFromDatabase(&entry);
    p.speed_source = SpeedSourceParam::Create(SPEED_SOURCE_VALUE);
    // The cast is unchecked. It is valid only because Create was asked for the value kind on the
    // line before.
    static_cast<SpeedSourceValueParam&>(*p.speed_source).value = 24.5;
    p.diameter = ValueWithUnit(0.2, units::m);
    MeasPointSettings second;
    second.sensors[0].sensitivity = 55.0f;
    p.nested = std::make_unique<MeasPointSettings>(second);
    p.bump_test = std::make_unique<BumpTestInRouteSettings>();
    p.bump_test->trigger_level = 7;
    return item;
}

// A spectrum measurement with relays, saving limits, a speed source and both optional value
// entries. Several tests take it as their starting point and change single fields.
k7700_item rich_meas()
{
    k7700_item item;
    k7700_item::MakeDefaultMeas(item);
    item.id = 40;
    item.parent = 12;
    MeasDefinition& d = item.data.definition;
    d.state = 3;
    d.cell_type.SetType(DT_SPEC, 0, true);
    d.options.int9 = 4;
    d.options.values208 = {1, 2, 3};
    d.condition_id = 9;
    double values[4] = {25.0, 4.5, 1.0, 2.0};
    MeasDefinition::MakeValueEntry(d.last_value, sys::u64_to_filetime(132000000000000000), values, 0);
    // The previous and the kept value are optional parts behind pointers. Setting both makes the
    // stored block contain them, which the measurement fixture does only for the previous value.
    d.SetPreviousValue(d.last_value);
    d.SetKeptValue(d.last_value);
    d.own_delay = true;
    d.delay_after_min = 30;
    d.has_save_params = true;
    // The NaN is deliberate test data. It is unequal even to itself under plain double comparison,
    // so an item would differ from its own copy if equality compared this list element by element
    // with the built-in operator.
    d.save_params.abs_limits = {1.0, std::nan("")};
    d.save_params.min_limits = {0.5};
    d.speed_source = SpeedSourceParam::Create(SPEED_SOURCE_TACHO);
    d.threshold = 2.5;
    d.maximum_speed = 60.0;
    d.repeat_count = 4;
    item.has_relays = true;
    item.relays.entries = {RelayEntry{3, {true, false, false, true, false}}};
    // DBL_MAX marks a relay parameter as missing. With only one of four missing, the parameters
    // still count as present.
    item.relays.params[2] = DBL_MAX;
    return item;
}

// The smallest machine item: no name and no relays. It is stored in 92 bytes, one more than a root
// item because of the machine flag, and the tests below patch it at fixed offsets.
k7700_item machine_item()
{
    k7700_item item;
    item.data.kind = ItemKind::Machine;
    item.data.machine_flag = 1;
    item.id = 2;
    item.parent = 1;
    return item;
}

std::vector<uint8_t> written(const k7700_item& item)
{
    return recbytes::written(item);
}

} // namespace

// ------------------------------------------------------------------ fixtures

TEST(ItemFixture, RootItemDecodesAndWritesBackByteForByte)
{
    // The 91 bytes are a block size of 4, the id of 4, the name field of 50, 16 bytes up to the
    // kind block at offset 74, 12 for that block, 4 for the code page and 1 for the relay flag.
    const std::vector<uint8_t> bytes = fixture_bytes("root_item.bin");
    ASSERT_EQ(bytes.size(), 91u);
    k7700_item item;
    bool atEnd = false;
    ASSERT_TRUE(read_from(bytes, item, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(item.id, 7);
    EXPECT_STREQ(item.name, "Pump house");
    EXPECT_EQ(item.parent, 7);
    EXPECT_EQ(item.data.kind, ItemKind::Root);
    EXPECT_EQ(item.code_page, 1252u);
    EXPECT_FALSE(item.has_relays);
    EXPECT_EQ(written(item), bytes);
}

TEST(ItemFixture, MachineItemWithRelays)
{
    std::vector<uint8_t> bytes = fixture_bytes("machine_item.bin");
    k7700_item item;
    bool atEnd = false;
    ASSERT_TRUE(read_from(bytes, item, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(item.data.kind, ItemKind::Machine);
    EXPECT_EQ(item.data.machine_flag, 1);
    EXPECT_EQ(item.link_id, 11);
    EXPECT_EQ(item.cell_id, 12);
    EXPECT_EQ(item.link_data, 13);
    EXPECT_EQ(item.code_page, 65001u);
    ASSERT_TRUE(item.has_relays);
    ASSERT_EQ(item.relays.entries.size(), 2u);
    EXPECT_EQ(item.relays.entries[0], (RelayEntry{5, {true, false, true, false, false}}));
    // A stored switch byte of 2 reads as set.
    EXPECT_EQ(item.relays.entries[1], (RelayEntry{9, {false, false, false, false, true}}));
    EXPECT_EQ(item.relays.params[0], 1.5);
    EXPECT_EQ(item.relays.params[1], DBL_MAX);
    EXPECT_EQ(item.relays.params[3], -2.0);
    // Parameter 1 is missing here but the other three are not, so the set as a whole is not
    // reported as missing.
    EXPECT_FALSE(item.relays.HasNoRelayParams());
    // Written back, only the switch byte differs: it is stored as 1 now.
    std::vector<uint8_t> expected = bytes;
    // Offset 96 holds the entry count. After its 4 bytes comes the first entry of 13, then the
    // size and id of the second, 8 bytes, and four of its switches: 96 + 4 + 13 + 8 + 4 = 125, the
    // fifth switch.
    const size_t switchByte = 96 + 4 + 13 + 8 + 4;
    ASSERT_EQ(expected[switchByte], 2);
    expected[switchByte] = 1;
    EXPECT_EQ(written(item), expected);
}

// Covers reading only; the bytes are not written back and compared here. The offsets used by the
// damage tests for this fixture refer to the name of the first bearing and to the two optional
// parts at the end.
TEST(ItemFixture, MeasPlaceItemCarriesItsPointSettings)
{
    k7700_item item;
    bool atEnd = false;
    ASSERT_TRUE(read_from(fixture_bytes("measplace_item.bin"), item, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(item.data.kind, ItemKind::MeasPlace);
    const MeasPointSettings& p = item.data.point;
    // Empty sensor blocks leave the default sensors.
    EXPECT_EQ(p.sensors[3], Sensor());
    EXPECT_EQ(p.sensor_types[0], SensorType());
    EXPECT_EQ(p.calib.factor, 2.0f);
    EXPECT_EQ(p.calib.real_a, 1.25);
    EXPECT_EQ(p.calib.real_b, 0.75);
    EXPECT_EQ(p.calib.value, 3u);
    EXPECT_EQ(p.calib.real_c, 4.0);
    EXPECT_EQ(p.meas_settings.trig_mode, 2u);
    EXPECT_EQ(p.meas_settings.threshold_channel, 3);
    EXPECT_EQ(p.meas_settings.runup_speed, 25.0f);
    EXPECT_EQ(p.meas_settings.value_b, 7u);
    EXPECT_TRUE(p.meas_settings.use_ampl_tacho);
    EXPECT_EQ(p.meas_settings.runup_max_speed, 100.0f);
    EXPECT_EQ(p.bearing_pairs[0][1], 2);
    EXPECT_EQ(p.bearing_pairs[2][0], 3);
    EXPECT_EQ(p.bearings[0].source, BEARING_DATABASE);
    EXPECT_EQ(p.bearings[0].outer_rotates, 1);
    EXPECT_EQ(p.bearings[0].data.number, 17u);
    // Eight characters stored in two bytes each, which is the length of 16 that the damage test
    // finds at offset 263.
    EXPECT_EQ(p.bearings[0].data.name, L"6205-2RS");
    EXPECT_EQ(p.bearings[0].data.pitch_diameter, 39.04);
    EXPECT_EQ(p.bearings[0].data.bpfi, 5.4);
    EXPECT_EQ(p.bearings[1].source, BEARING_ENTERED);
    EXPECT_EQ(p.bearings[1].data.contact_angle, 15.0);
    EXPECT_EQ(p.value_a, 0.125);
    EXPECT_EQ(p.settling_prolongation, 4u);
    EXPECT_EQ(p.speed_source, nullptr);
    EXPECT_FALSE(p.save_stream_speed);
    EXPECT_EQ(p.route_trig_mode, 2);
    EXPECT_EQ(p.mpx_interval, 30u);
    EXPECT_EQ(p.mpx_wait_trig_timeout, 15u);
    EXPECT_EQ(p.diameter, ValueWithUnit(0.05, units::m));
    EXPECT_EQ(p.wait_trig_timeout, 7u);
    // Each optional part is preceded by a stored number: 0 at offset 687 for the absent nested
    // settings, 1 at offset 691 for the bump test. An absent part must come back as a null
    // pointer, not as a default object.
    EXPECT_EQ(p.nested, nullptr);
    ASSERT_NE(p.bump_test, nullptr);
    EXPECT_EQ(p.bump_test->pretrigger, 30u);
    EXPECT_EQ(p.bump_test->trigger_level, 40u);
    EXPECT_TRUE(p.bump_test->neg_averaging);
}

// The fixture holds one optional value entry and leaves the other out, so both outcomes of reading
// an optional part are checked in one record.
TEST(ItemFixture, MeasItemCarriesItsDefinition)
{
    k7700_item item;
    bool atEnd = false;
    ASSERT_TRUE(read_from(fixture_bytes("meas_item.bin"), item, nullptr, &atEnd));
    EXPECT_TRUE(atEnd);
    ASSERT_EQ(item.data.kind, ItemKind::Meas);
    const MeasDefinition& d = item.data.definition;
    EXPECT_TRUE(d.active);
    EXPECT_EQ(d.state, 3);
    EXPECT_EQ(d.cell_type.dataType, DT_ULTRASOUND);
    EXPECT_EQ(d.options, MeasOptions::Default());
    EXPECT_EQ(d.value_f, -5);
    EXPECT_EQ(d.condition_id, 12);
    EXPECT_EQ(d.last_value.kind, 3);
    // The time is compared as the 64-bit count of 100 ns steps, which avoids comparing the two
    // halves of a FILETIME separately.
    EXPECT_EQ(sys::filetime_to_u64(d.last_value.time), 132000000000000000u);
    EXPECT_EQ(d.last_value.speed, 25.0);
    EXPECT_EQ(d.last_value.values[0], 4.5);
    EXPECT_EQ(d.last_value.values[1], DBL_MAX);
    EXPECT_EQ(d.last_value.status, 2);
    EXPECT_TRUE(d.own_delay);
    EXPECT_EQ(d.delay_after_min, 30);
    EXPECT_EQ(d.ctrl_button, 4);
    ASSERT_TRUE(d.has_save_params);
    EXPECT_TRUE(d.save_params.all_readings);
    EXPECT_EQ(d.save_params.save_interval, 3600u);
    // The three lists have different lengths, 2, 0 and 1, so a count applied to the wrong list
    // would shift every field behind it.
    EXPECT_EQ(d.save_params.abs_limits, (std::vector<double>{1.0, 2.0}));
    EXPECT_TRUE(d.save_params.rel_limits.empty());
    EXPECT_EQ(d.save_params.min_limits, (std::vector<double>{0.5}));
    EXPECT_TRUE(d.save_params.flag_a);
    EXPECT_EQ(d.save_params.interval_a, 60u);
    EXPECT_EQ(d.save_params.interval_b, 7200u);
    EXPECT_TRUE(d.save_params.flag_c);
    ASSERT_NE(d.previous_value, nullptr);
    EXPECT_EQ(d.previous_value->values[2], 2.0);
    EXPECT_EQ(d.kept_value, nullptr);
    EXPECT_EQ(d.speed_source, nullptr);
    EXPECT_EQ(d.threshold, 2.5);
    EXPECT_EQ(d.threshold_id, 3);
    EXPECT_FALSE(d.online_saving);
    EXPECT_EQ(d.speed_source_id, 2);
    EXPECT_EQ(d.speed_coef, 2.0);
    EXPECT_EQ(d.maximum_speed, 50.0);
    EXPECT_EQ(d.repeat_count, 5);
    EXPECT_EQ(d.speed_check, nullptr);
}

// --------------------------------------------------------------- round trips

TEST(ItemBinary, EveryKindReadsBackEqualInItsStoredSize)
{
    // The default-constructed item stands for the root kind.
    const k7700_item items[] = {k7700_item(), machine_item(), rich_meas_place(), rich_meas()};
    for (const k7700_item& item : items) {
        SCOPED_TRACE(static_cast<int>(item.data.kind));
        const std::vector<uint8_t> bytes = written(item);
        // A block begins with its own size and the reader moves on by that amount, so the
        // announced size and the bytes written have to agree exactly.
        ASSERT_EQ(bytes.size(), item.StoredSize());
        k7700_item back;
        bool atEnd = false;
        ASSERT_TRUE(read_from(bytes, back, nullptr, &atEnd));
        EXPECT_TRUE(atEnd);
        EXPECT_EQ(back, item);
        // Equality leaves some content out, such as relays that are switched off, so the bytes are
        // compared as well to catch what it would overlook.
        EXPECT_EQ(written(back), bytes);
    }
}

// The name occupies a fixed field of 50 bytes, whatever its length, so only the kind and the
// relays change the size of these items.
TEST(ItemBinary, RootAndMachineSizesDoNotDependOnTheName)
{
    k7700_item root;
    root.SetName("a name of some length", 0);
    EXPECT_EQ(written(root).size(), 91u);
    const std::vector<uint8_t> machine = written(machine_item());
    ASSERT_EQ(machine.size(), 92u);
    // The kind block: 13, 1, the part block 5 with the flag.
    recbytes::Bytes kind;
    // Block sizes include their own four bytes: the part block is 4 + 1 = 5, and the kind block is
    // 4 for its size, 4 for the kind and 5 for the part, 13 in all.
    kind.u32(13).u32(1).u32(5).u8(1);
    EXPECT_EQ(std::vector<uint8_t>(machine.begin() + 74, machine.begin() + 87), kind.data);
}

TEST(ItemBinary, ShortBlockKeepsDefaultsAndLongBlockIsSkipped)
{
    // Size 8: only the id is read, and the stream stands 8 bytes on.
    recbytes::Bytes shortBlock;
    shortBlock.u32(8).i32(55);
    std::vector<uint8_t> bytes = shortBlock.data;
    const std::vector<uint8_t> next = written(machine_item());
    bytes.insert(bytes.end(), next.begin(), next.end());
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The target starts out full of other content. Read has to reset it first, or the relays and
    // the definition would survive a block that stores only an id.
    k7700_item item = rich_meas();
    ASSERT_TRUE(item.Read(stream));
    k7700_item expected;
    expected.id = 55;
    EXPECT_EQ(item, expected);
    EXPECT_EQ(stream.Tell(), 8);
    // Reading on from offset 8 shows that the short block consumed nothing of the item behind it.
    ASSERT_TRUE(item.Read(stream));
    EXPECT_EQ(item, machine_item());

    // A block with fields of a newer build: they are skipped.
    std::vector<uint8_t> longer = written(machine_item());
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC});
    // The size is patched before the next item is appended, so the block covers 92 + 3 = 95 bytes
    // and no more. In the other order the second item would be counted as part of the first and
    // skipped.
    put_u32(longer, 0, static_cast<uint32_t>(longer.size()));
    longer.insert(longer.end(), next.begin(), next.end());
    StreamMem s2;
    s2.Attach(longer.data(), static_cast<uint32_t>(longer.size()));
    ASSERT_TRUE(item.Read(s2));
    EXPECT_EQ(item, machine_item());
    EXPECT_EQ(s2.Tell(), 95);
    ASSERT_TRUE(item.Read(s2));
    // The second item ends at 95 + 92 = 187, which is the end of the buffer.
    EXPECT_EQ(s2.Tell(), static_cast<int64_t>(longer.size()));
}

TEST(ItemBinary, BlockEndingInsideTheNameLeavesTheRestZero)
{
    k7700_item named;
    named.SetName("ABCDEFGH", 0);
    std::vector<uint8_t> bytes = written(named);
    // Size and id take 8 bytes, so a block of 11 ends after the third character. The buffer is cut
    // to the same length, which leaves nothing behind the block to read by mistake.
    put_u32(bytes, 0, 8 + 3); // the id and three name bytes
    bytes.resize(11);
    k7700_item item;
    ASSERT_TRUE(read_from(bytes, item));
    EXPECT_STREQ(item.name, "ABC");
}

TEST(ItemBinary, NameWithoutTerminatorIsCutTo49Bytes)
{
    std::vector<uint8_t> bytes = fixture_bytes("root_item.bin");
    // Overwrites the whole name field, including the byte for the terminator. The reader has to
    // force the last byte to zero, which leaves 49 characters; otherwise strlen would run on into
    // the next field.
    std::memset(bytes.data() + 8, 'n', 50);
    k7700_item item;
    ASSERT_TRUE(read_from(bytes, item));
    EXPECT_EQ(std::string(item.name), std::string(49, 'n'));
    EXPECT_EQ(item.GetName(), std::wstring(49, L'n'));
}

TEST(ItemBinary, RelaysAndKindRules)
{
    // A stored kind of 7 fails with 6.
    std::vector<uint8_t> bytes = written(machine_item());
    // The kind follows the four size bytes of the kind block at offset 74, hence offset 78.
    put_u32(bytes, 78, 7);
    k7700_item item;
    int32_t error = 0;
    EXPECT_FALSE(read_from(bytes, item, &error));
    EXPECT_EQ(error, kErrorUnknownItemKind);

    // A has_relays byte of 2 reads as set.
    k7700_item withRelays = machine_item();
    withRelays.has_relays = true;
    withRelays.relays.entries = {RelayEntry{1, {}}};
    bytes = written(withRelays);
    // Without relays this flag is the last of the 92 bytes; with them the relay block follows it.
    // The assertion confirms the offset before the byte is changed.
    ASSERT_EQ(bytes[91], 1);
    bytes[91] = 2;
    ASSERT_TRUE(read_from(bytes, item));
    EXPECT_TRUE(item.has_relays);
    EXPECT_EQ(item, withRelays);
}

TEST(ItemBinary, RelayCountBeyondTheBlockAddsDefaultEntries)
{
    // Count 3, room for one entry; the parameters are missing too.
    recbytes::Bytes relays;
    // The one stored entry has size 13, which is 4 for the size, 4 for the id and 5 switches. The
    // length of the switch string is passed explicitly because its zero bytes would otherwise end
    // it early.
    relays.u32(0).u32(3).u32(13).u32(8).raw("\1\0\1\0\1", 5);
    ItemRelays read;
    // A value left over from before must not survive: parameters that are not stored read as 0,
    // and not as the DBL_MAX that marks a missing one.
    read.params[0] = 9.0;
    ASSERT_TRUE(read_from(relays.block(), read));
    // The stored count is kept although two entries have no bytes. This leniency applies to small
    // counts only; the damage tests show that a count of 0x10000 is refused.
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[0], (RelayEntry{8, {true, false, true, false, true}}));
    EXPECT_EQ(read.entries[1], RelayEntry());
    EXPECT_EQ(read.entries[2], RelayEntry());
    EXPECT_EQ(read.params[0], 0.0);
}

// ------------------------------------------------------------ value semantics

TEST(Item, NameIsCutAt49BytesAndConvertedFromItsCodePage)
{
    k7700_item item;
    const std::string sixty(60, 'x');
    // The field holds 50 bytes with the terminator, so 49 of the 60 characters remain.
    item.SetName(sixty.c_str(), 1252);
    EXPECT_EQ(std::strlen(item.name), 49u);
    EXPECT_EQ(item.GetName(), std::wstring(49, L'x'));
    // The same letter is one byte in code page 1252 and two in UTF-8. Both must give the same wide
    // name, so the conversion has to follow the code page stored with the item.
    item.SetName("M\xFC"
                 "hle",
                 1252);
    EXPECT_EQ(item.GetName(), L"M\u00FChle");
    item.SetName("M\xC3\xBC"
                 "hle",
                 65001);
    EXPECT_EQ(item.GetName(), L"M\u00FChle");
}

TEST(Item, EqualityLooksOnlyAtWhatCounts)
{
    // There is no object at this address. The comparison and the destruction of b must not follow
    // the pointer, so the item neither compares nor owns what it refers to.
    Json::Value* someExtension = reinterpret_cast<Json::Value*>(0x10);
    k7700_item a = rich_meas();
    k7700_item b = a;
    b.extension = someExtension;
    b.data.point.value_a = 42.0; // not the part of a measurement
    EXPECT_EQ(a, b);

    // Two missing numbers count as equal here, which the built-in double comparison would deny.
    a.relays.params[1] = std::nan("");
    b.relays.params[1] = std::nan("");
    EXPECT_EQ(a, b);
    b.relays.entries.clear();
    EXPECT_NE(a, b);
    // The entries still differ after the clear above. With the flag off on both sides the relay
    // content no longer counts.
    a.has_relays = b.has_relays = false;
    EXPECT_EQ(a, b);

    // Each entry changes one field on a fresh copy, so a failure names the field that equality
    // ignores. The lambdas capture nothing, which lets them convert to plain function pointers.
    const struct {
        const char* what;
        void (*change)(k7700_item&);
    } differences[] = {
        {"id", [](k7700_item& i) { i.id++; }},
        {"name", [](k7700_item& i) { i.SetName("other", i.code_page); }},
        {"parent", [](k7700_item& i) { i.parent++; }},
        {"link_id", [](k7700_item& i) { i.link_id = 1; }},
        {"cell_id", [](k7700_item& i) { i.cell_id = 1; }},
        {"link_data", [](k7700_item& i) { i.link_data = 1; }},
        {"kind", [](k7700_item& i) { i.data.kind = ItemKind::MeasPlace; }},
        {"definition", [](k7700_item& i) { i.data.definition.repeat_count = 9; }},
        {"code_page", [](k7700_item& i) { i.code_page = 65001; }},
        {"has_relays", [](k7700_item& i) { i.has_relays = !i.has_relays; }},
    };
    for (const auto& d : differences) {
        k7700_item changed = a;
        d.change(changed);
        EXPECT_NE(changed, a) << d.what;
    }
}

// Two measurements are the same item when their cell types are equal by the
// tolerant equality: a sampling frequency of 0 stands for the one the
// frequency range implies. Their definitions themselves stay different.
TEST(Item, MeasurementsCompareTheirCellTypesWithTheSamplingFrequencyTheRangeImplies)
{
    // The first four rows have one rate of 0, which is replaced by the implied rate; the last two
    // have both rates given. Without a range there is nothing to derive, so 0 and 4096 differ.
    const struct {
        float fmax, fsA, fsB;
        bool sameItem;
    } cases[] = {
        {1600.0f, 0.0f, 4096.0f, true},     // 1600 Hz implies 4096 Hz
        {1600.0f, 0.0f, 8192.0f, false},    // ... not 8192 Hz
        {30000.0f, 0.0f, 196608.0f, true},  // above 25600 Hz: 196608 Hz
        {0.0f, 0.0f, 4096.0f, false},       // no range: 0 only equals 0
        {1600.0f, 4096.0f, 4096.0f, true},  // equal rates
        {1600.0f, 2048.0f, 4096.0f, false}, // given rates compared as they are
    };
    for (const auto& c : cases) {
        k7700_item a = rich_meas();
        a.data.definition.cell_type.SetType(DT_TIME, 0, true);
        a.data.definition.cell_type.SetFmax(&c.fmax);
        // Copied after the range and before the rates are set, so the two items can differ in
        // nothing but the sampling frequency.
        k7700_item b = a;
        a.data.definition.cell_type.SetFs(&c.fsA);
        b.data.definition.cell_type.SetFs(&c.fsB);
        SCOPED_TRACE(testing::Message() << "fmax " << c.fmax << ", fs " << c.fsA << " / " << c.fsB);
        EXPECT_EQ(a == b, c.sameItem);
        // The zero rate is on the left in the table. Comparing the other way round checks that the
        // tolerance does not depend on the side.
        EXPECT_EQ(b == a, c.sameItem);
        // The definition compares the rates as stored. In the first row the items are equal while
        // their definitions, with 0 and 4096, are not.
        EXPECT_EQ(a.data.definition == b.data.definition, c.fsA == c.fsB);
    }
}

TEST(Item, CopiesAreDeepAndMakersStartFromTheDefault)
{
    k7700_item original = rich_meas_place();
    k7700_item copy;
    // Assignment to an existing item is used on purpose, as it also has to replace the parts the
    // target already holds.
    copy = original;
    EXPECT_EQ(copy, original);
    // The nested settings and the speed source sit behind pointers. If the copy shared them, these
    // two changes would show up in the original.
    copy.data.point.nested->sensors[0].sensitivity = 1.0f;
    static_cast<SpeedSourceValueParam&>(*copy.data.point.speed_source).value = 1.0;
    EXPECT_EQ(original.data.point.nested->sensors[0].sensitivity, 55.0f);
    EXPECT_EQ(static_cast<SpeedSourceValueParam&>(*original.data.point.speed_source).value, 24.5);

    k7700_item item = rich_meas_place();
    item.id = 7;
    // The maker is applied to a filled item of another kind. It must clear the id and the name
    // too, so callers have to set those afterwards.
    k7700_item::MakeDefaultMeas(item);
    EXPECT_EQ(item.id, 0);
    EXPECT_STREQ(item.name, "");
    EXPECT_EQ(item.data.kind, ItemKind::Meas);
    EXPECT_TRUE(item.data.definition.active);
    EXPECT_TRUE(item.data.definition.cell_type.Equals(DataCellTypeParam::Default()));
    EXPECT_EQ(item.data.definition, MeasDefinition::Default());
    k7700_item::MakeDefaultMeasPlace(item);
    EXPECT_EQ(item.data.kind, ItemKind::MeasPlace);
    EXPECT_EQ(item.data.point, MeasPointSettings::Default());
}

TEST(ItemRelays, MissingParamsOnlyWhenAllFourAreMissing)
{
    ItemRelays relays;
    EXPECT_FALSE(relays.HasNoRelayParams());
    for (double& p : relays.params)
        p = DBL_MAX;
    EXPECT_TRUE(relays.HasNoRelayParams());
    // Zero is a real parameter value, so one zero among three missing marks is enough to make the
    // set count as present.
    relays.params[2] = 0.0;
    EXPECT_FALSE(relays.HasNoRelayParams());
}

// ------------------------------------------------------------- damaged input

namespace
{

// Describes one number to overwrite in a fixture and whether the reader is expected to fail
// because of it.
struct Damage {
    const char* file;
    size_t offset;   // of a stored count or length
    uint32_t stored; // what the fixture holds there
    bool refused;    // false: the records past the block read as defaults
};

// Reads damaged bytes into a fresh record and checks the result, the error code and the largest
// single allocation. The allocation bound applies to input that is accepted as well.
template <typename Record>
void expect_refused_cleanly(const std::vector<uint8_t>& bytes, const std::string& what, bool refused = true)
{
    SCOPED_TRACE(what);
    Record record;
    int32_t error = 0;
    // Reset directly before the read, so loading the fixture and building the record do not count
    // against the bound.
    kr7test::reset_allocations();
    // Starts as true, so an exception, which leaves it unchanged, cannot pass for a refusal.
    bool read = true;
    EXPECT_NO_THROW(read = read_from(bytes, record, &error));
    EXPECT_EQ(read, !refused);
    if (refused) {
        // Which of the three errors is reported depends on where the data ends, for example inside
        // a number or inside a nested block, so any of them is accepted.
        EXPECT_TRUE(error == STREAM_END_OF_DATA || error == STREAM_BLOCK_OVERRUN ||
                    error == STREAM_READ_FAILURE)
            << error;
    }
    // The smallest damaged count tried, 0x10000, would need 64 KiB even at one byte per element.
    // The strict bound therefore catches any buffer sized from a count before that count is
    // checked against the data.
    EXPECT_LT(kr7test::largest_allocation(), 64u * 1024u);
}

template <typename Record> void cut_at_every_length(const char* file)
{
    const std::vector<uint8_t> bytes = fixture_bytes(file);
    // An empty fixture would skip the loop and let the test pass without checking anything.
    ASSERT_FALSE(bytes.empty()) << file;
    // Runs from no bytes at all to one byte short of the full record. The full length is left out
    // because it is valid.
    for (size_t n = 0; n < bytes.size(); ++n)
        expect_refused_cleanly<Record>(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n),
                                       std::string(file) + " cut at " + std::to_string(n));
}

} // namespace

// A fatal assertion inside the helper ends only that call, so an unreadable fixture does not keep
// the remaining records from being checked.
TEST(ItemDamage, EveryRecordCutShortIsRefusedWithoutCrash)
{
    cut_at_every_length<k7700_item>("root_item.bin");
    cut_at_every_length<k7700_item>("machine_item.bin");
    cut_at_every_length<k7700_item>("measplace_item.bin");
    cut_at_every_length<k7700_item>("meas_item.bin");
    cut_at_every_length<RelayDef>("relay_def.bin");
    cut_at_every_length<SpeedCheckSettings>("speed_check.bin");
    cut_at_every_length<BalancerRecord>("balancer_record.bin");
    cut_at_every_length<BalancerRunEntry>("balancer_run.bin");
}

TEST(ItemDamage, CountsFarBeyondTheFileAreRefusedBeforeAllocating)
{
    // The offsets belong to the fixtures as they are laid out now. The bump-test row is the only
    // one that is accepted, because nothing is stored behind that part that would have to be read.
    const Damage items[] = {
        {"machine_item.bin", 96, 2, true},     // relay entries
        {"meas_item.bin", 185, 2, true},       // reals of the first saving list
        {"measplace_item.bin", 263, 16, true}, // bytes of a bearing name
        {"measplace_item.bin", 687, 0, true},  // nested point settings
        {"measplace_item.bin", 691, 1, false}, // bump-test settings: the last is a default
        {"relay_def.bin", 25, 8, true},        // bytes of the relay name
    };
    for (const Damage& d : items) {
        // The three values probe different mistakes: a plausible but too large count, the largest
        // positive signed number, and one that is -1 when read as signed and wraps to 3 when four
        // header bytes are added in 32 bits.
        for (uint32_t huge : {0x10000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            std::vector<uint8_t> bytes = fixture_bytes(d.file);
            uint32_t stored = 0;
            // Copied byte by byte because offsets such as 185 and 263 are not aligned for a 32-bit
            // read.
            std::memcpy(&stored, bytes.data() + d.offset, 4);
            // If a fixture is laid out anew, this stops the test instead of letting it damage some
            // unrelated field and report a meaningless result.
            ASSERT_EQ(stored, d.stored) << d.file << " @" << d.offset;
            put_u32(bytes, d.offset, huge);
            const std::string what = std::string(d.file) + " @" + std::to_string(d.offset);
            // The record type is a template argument and cannot come from the table at run time,
            // so the file name selects the call.
            if (std::string(d.file) == "relay_def.bin")
                expect_refused_cleanly<RelayDef>(bytes, what);
            else
                expect_refused_cleanly<k7700_item>(bytes, what, d.refused);
        }
    }
    std::vector<uint8_t> run = fixture_bytes("balancer_run.bin");
    // Checks the lowest byte of the count only; the patch then replaces all four.
    ASSERT_EQ(run[271], 3);
    put_u32(run, 271, 0xFFFFFFFFu);
    expect_refused_cleanly<BalancerRunEntry>(run, "run values");
}

TEST(ItemDamage, DeeplyNestedPointSettingsStopAtTheChainLimit)
{
    // Each record nests the next one, far deeper than any instrument's chain.
    MeasPointSettings chain;
    // The writer has no such limit, as the check for non-empty bytes confirms, so an overlong
    // chain can be produced with the regular code. Only reading enforces it, and it reports the
    // excess as a block overrun.
    chain.EnsureChain(MeasPointSettings::kMaxChain + 8);
    const std::vector<uint8_t> bytes = recbytes::written(chain);
    ASSERT_FALSE(bytes.empty());
    MeasPointSettings read;
    int32_t error = 0;
    EXPECT_FALSE(read_from(bytes, read, &error));
    EXPECT_EQ(error, STREAM_BLOCK_OVERRUN);

    MeasPointSettings allowed;
    // The limit itself is still allowed. Together with the refusal above this fixes the bound as
    // inclusive at the reading side.
    allowed.EnsureChain(MeasPointSettings::kMaxChain);
    ASSERT_TRUE(read_from(recbytes::written(allowed), read));
    EXPECT_EQ(read, allowed);
}
