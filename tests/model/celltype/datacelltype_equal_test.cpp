// Relations between data-cell type records: exact equality, compatibility,
// tolerant equality and equality for deflection shapes, over tables of
// record pairs that differ in one place (NaN and signed zeros included).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/celltype/datacelltype.h"

using namespace k7700;

namespace
{

// NaN is unequal to itself under ==, so a row that puts it on both sides shows whether a relation
// gives that field special treatment. The tables expect both outcomes: two NaN wideband fmax
// values make the records unequal, two NaN phaseShift frequencies do not.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Float form for the float fields, such as wideband.fmax, so that no double is narrowed on
// assignment.
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// Builds the starting record for a type number: the tag and that type's default parameters.
// Subtype, innerType and extension stay as default construction leaves them, so a row that depends
// on one of these has to set it itself.
DataCellTypeParam record_of(int32_t type)
{
    DataCellTypeParam record;
    // The cast lets a table pass a bare number where it has no constant at hand, as the row with
    // type(5) does.
    record.dataType = static_cast<DataType>(type);
    record.params = default_params(type);
    return record;
}

// Builds a record whose outer type wraps an inner one. The parameters are the inner type's
// defaults, so rows based on of(DT_DENSITY, 1) reach them through params.wideband and those fields
// take part in the comparison.
DataCellTypeParam condensed(DataType outer, int32_t inner)
{
    DataCellTypeParam record = record_of(inner);
    // Has to follow record_of, which stored the inner type in dataType; innerType keeps that
    // number once the outer type has replaced it.
    record.dataType = outer;
    record.innerType = static_cast<DataType>(inner);
    // The tables change these three values to 60, DENSITY_INTERVAL_DECADE and 3. The starting
    // values must stay different from those, or the rows would compare identical records. They are
    // written for a MinMax outer type as well, which gives the row about ignored Density fields a
    // known 5 to set against 3.
    record.extension.density.duration = 3600;
    record.extension.density.densityInterval = DENSITY_INTERVAL_OCTAVE;
    record.extension.density.bandsPerInterval = 5;
    return record;
}

using Change = std::function<void(DataCellTypeParam&)>;

// Fills the first or second slot of a row when that side is to stay exactly as the base made it.
void nothing(DataCellTypeParam&) {}

// Two records made from one base, each changed its own way.
struct Pair {
    // Printed with each failed expectation, and the one thing that tells the rows of a table apart
    // in the output.
    std::string what;
    // A factory instead of a finished record: check calls it once for each side, so a change made
    // to one record cannot show up in the other or in a later row.
    std::function<DataCellTypeParam()> base;
    Change first;
    Change second;
    // Applies to both argument orders; a relation that gives different answers when its arguments
    // are exchanged fails the row whichever value stands here.
    bool expected;
};

// Defers record_of until check runs the row. The number is captured by value because the returned
// function outlives this call, and a reference to the parameter would dangle.
std::function<DataCellTypeParam()> type(int32_t t)
{
    return [t] { return record_of(t); };
}

// The counterpart of type() for wrapped records, with the outer type first and the inner type
// second.
std::function<DataCellTypeParam()> of(DataType outer, int32_t inner)
{
    return [outer, inner] { return condensed(outer, inner); };
}

// Writes a float at a byte offset counted from the start of the whole record, not from params. The
// row for the byte at 100 uses raw[100 - 16], so offset 40 here corresponds to raw[24]. Nothing
// checks the range: offset + 4 must not exceed the size of the record.
void put_float_bits(DataCellTypeParam& r, size_t offset, float value)
{
    // Copying the bytes keeps the sign of zero and needs no float object at that address. +0.0f is
    // stored as 0x00000000 and -0.0f as 0x80000000, so the two differ as bits although == calls
    // them equal.
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + offset, &value, 4);
}

using Relation = std::function<bool(const DataCellTypeParam&, const DataCellTypeParam&)>;

// Runs a table through one relation. For each row it builds two records from the same base,
// applies first to one and second to the other, and expects the same answer in both argument
// orders. EXPECT_EQ does not stop at a failure, so a single run reports every row that breaks,
// with the relation's name and the row's label.
void check(const std::vector<Pair>& pairs, const Relation& relation, const char* name)
{
    for (const Pair& p : pairs) {
        DataCellTypeParam a = p.base();
        DataCellTypeParam b = p.base();
        p.first(a);
        p.second(b);
        EXPECT_EQ(relation(a, b), p.expected) << name << ": " << p.what;
        // The exchanged call matters most where only one record carries a flag, as in the truezoom
        // rows: a relation that read the flag from its left side alone could pass one order and
        // fail the other.
        EXPECT_EQ(relation(b, a), p.expected) << name << " (swapped): " << p.what;
    }
}

// Gives the member call the two-argument form of Relation. As the left argument becomes the
// object, the swapped call in check also exchanges object and argument.
bool equals(const DataCellTypeParam& a, const DataCellTypeParam& b)
{
    return a.Equals(b);
}

} // namespace

// Rows expected to be true name what Equals must ignore, and rows expected to be false name what
// it must notice. Some fields count only under a flag: for DT_SPEC, fcenter needs truezoom, while
// channel2 and window2 need full. DT_ORDER_SPECTRUM has no such condition on channel2. The number
// that opens a label goes with the type constant beside it, for instance 4 with DT_SPEC.
TEST(DataCellEqual, ExactEquality)
{
    // Zeros and NaN depend on the field. A wideband fmin of +0 equals -0, but the word at offset
    // 40 of DT_EQ_SOUND_LEVEL is expected to differ by its sign bit. Two NaN values are equal in
    // phaseShift.frequency, machine_severity.danger and analyzerFactor, yet unequal in
    // wideband.fmax. Replacing one style of comparison by another breaks rows here.
    const std::vector<Pair> pairs = {
        {"defaults", type(DT_SPEC), nothing, nothing, true},
        {"4: avgnumLegacy not compared", type(DT_SPEC), nothing,
         [](auto& r) { r.params.spec.avgnumLegacy = 9; }, true},
        {"4: overlap", type(DT_SPEC), nothing, [](auto& r) { r.params.spec.overlap = 50; }, false},
        {"20: octRange not compared", type(DT_SOUND_LEVEL), nothing,
         [](auto& r) { r.params.octave.octRange = OCT_RANGE_1_63; }, true},
        {"19: octRange", type(DT_OCTAVE_SPECTRUM), nothing,
         [](auto& r) { r.params.octave.octRange = OCT_RANGE_1_63; }, false},
        {"4: fcenter while truezoom clear", type(DT_SPEC), nothing,
         [](auto& r) { r.params.spec.fcenter = 100.0f; }, true},
        {"4: fcenter while truezoom set", type(DT_SPEC), [](auto& r) { r.params.spec.truezoom = true; },
         [](auto& r) {
             // The flag is set on both sides. If it were set on one only, the flag itself would
             // make the records unequal and the row would say nothing about fcenter.
             r.params.spec.truezoom = true;
             r.params.spec.fcenter = 100.0f;
         },
         false},
        {"4: truezoom", type(DT_SPEC), nothing, [](auto& r) { r.params.spec.truezoom = true; }, false},
        {"4: channel2 while full clear", type(DT_SPEC), nothing, [](auto& r) { r.params.spec.channel2 = 3; },
         true},
        {"4: window2 while full clear", type(DT_SPEC), nothing,
         [](auto& r) { r.params.spec.window2.type = SPEC_WIN_FLAT_TOP; }, true},
        {"4: channel2 while full set", type(DT_SPEC), [](auto& r) { r.params.spec.full = true; },
         [](auto& r) {
             // Matches the full flag that the first change sets, so that channel2 is the one
             // difference left. The earlier row with full clear expects the same channel2 change
             // to go unnoticed.
             r.params.spec.full = true;
             r.params.spec.channel2 = 3;
         },
         false},
        {"4: window2 while full set", type(DT_SPEC), [](auto& r) { r.params.spec.full = true; },
         [](auto& r) {
             // Here too both records have full set, which leaves the type of window2 to decide the
             // result.
             r.params.spec.full = true;
             r.params.spec.window2.type = SPEC_WIN_FLAT_TOP;
         },
         false},
        {"4: the window's carried word", type(DT_SPEC), nothing,
         [](auto& r) { r.params.spec.window.reserved = 7; }, true},
        {"4: window length", type(DT_SPEC), nothing, [](auto& r) { r.params.spec.window.length_ms = 5.0f; },
         false},
        {"29: channel2 even while full clear", type(DT_ORDER_SPECTRUM), nothing,
         [](auto& r) { r.params.orderSpectrum.channel2 = 7; }, false},
        {"1: NaN fmax against its own copy", type(DT_WIDEBAND),
         [](auto& r) { r.params.wideband.fmax = kNaNf; }, [](auto& r) { r.params.wideband.fmax = kNaNf; },
         false},
        {"1: +0 and -0 fmin", type(DT_WIDEBAND), [](auto& r) { r.params.wideband.fmin = 0.0f; },
         [](auto& r) { r.params.wideband.fmin = -0.0f; }, true},
        {"1: fmaxLegacy not compared", type(DT_WIDEBAND), nothing,
         [](auto& r) { r.params.wideband.fmaxLegacy = 5.0f; }, true},
        {"1: removedBlock not compared", type(DT_WIDEBAND), nothing,
         [](auto& r) { r.params.wideband.removedBlock = 5; }, true},
        {"1: unit", type(DT_WIDEBAND), nothing, [](auto& r) { r.params.wideband.unit = units::ips; }, false},
        {"1: subtype", type(DT_WIDEBAND), nothing, [](auto& r) { r.subtype = KR7_SUBTYPE_MANUAL_ENTRY; },
         false},
        {"1: fs", type(DT_WIDEBAND), nothing, [](auto& r) { r.params.wideband.fs = 4096.0f; }, false},
        {"24: NaN frequencies", type(DT_PHASE_SHIFT), [](auto& r) { r.params.phaseShift.frequency = kNaN; },
         [](auto& r) { r.params.phaseShift.frequency = kNaN; }, true},
        {"24: NaN against 0", type(DT_PHASE_SHIFT), nothing,
         [](auto& r) { r.params.phaseShift.frequency = kNaN; }, false},
        {"21: time +0.0 and -0.0 by their bits", type(DT_EQ_SOUND_LEVEL),
         [](auto& r) { put_float_bits(r, 40, 0.0f); }, [](auto& r) { put_float_bits(r, 40, -0.0f); }, false},
        {"26: anything but the subtype", type(DT_IR_TEMPERATURE), nothing,
         [](auto& r) { r.params.raw[20] = 5; }, true},
        {"26: subtype", type(DT_IR_TEMPERATURE), nothing,
         [](auto& r) { r.subtype = KR7_SUBTYPE_MANUAL_ENTRY; }, false},
        {"9: orderMode not compared", type(DT_ORDERS), nothing, [](auto& r) { r.params.orda.orderMode = 1; },
         true},
        {"9: orders count", type(DT_ORDERS), nothing, [](auto& r) { r.params.orda.orders.count = 3; }, false},
        {"10: the byte at 100", type(DT_APS), nothing, [](auto& r) { r.params.raw[100 - 16] = 1; }, false},
        {"10: apsValue not compared", type(DT_APS), nothing, [](auto& r) { r.params.aps.apsValue = 1; },
         true},
        // envValue is a 32-bit word and compares as one: as floats these
        // would be +0 and -0, equal.
        {"13: envValue 0 and 0x80000000", type(DT_DEMOD_SPEC), nothing,
         [](auto& r) { r.params.demodSpec.envValue = 0x80000000u; }, false},
        {"13: envValue with a NaN's bits", type(DT_DEMOD_SPEC),
         [](auto& r) { r.params.demodSpec.envValue = 0x7FC00000u; },
         [](auto& r) { r.params.demodSpec.envValue = 0x7FC00000u; }, true},
        {"25: the leading words", type(DT_RECORD), nothing,
         [](auto& r) {
             // Both leading size words change in one row, so it fails if either of them takes part
             // in the comparison.
             r.params.recorder.signalSource.size = 9;
             r.params.recorder.recordSettings.size = 9;
         },
         true},
        {"25: an AC switch", type(DT_RECORD), nothing,
         [](auto& r) { r.params.recorder.signalSource.acOn[3] = true; }, false},
        {"25: the trigger level", type(DT_RECORD), nothing,
         [](auto& r) { r.params.recorder.recordSettings.triggerLevel = 2.0f; }, false},
        {"32: mcsaCount2", type(DT_MCSA), nothing, [](auto& r) { r.params.mcsa.mcsaCount2 = 4; }, false},
        {"52: nested fcenter while truezoom clear", type(DT_SORVU_POINT), nothing,
         [](auto& r) { r.params.sorvuPoint.acc_spec.fcenter = 1.0f; }, true},
        {"52: nested overlap", type(DT_SORVU_POINT), nothing,
         [](auto& r) { r.params.sorvuPoint.vel_spec.overlap = 10; }, false},
        {"52: NaN severities", type(DT_SORVU_POINT),
         [](auto& r) { r.params.sorvuPoint.machine_severity.danger = kNaN; },
         [](auto& r) { r.params.sorvuPoint.machine_severity.danger = kNaN; }, true},
        {"56: NaN analyzer factors", type(DT_ORDER_ANALYZER),
         [](auto& r) { r.params.orderAnalyzer.analyzerFactor = kNaN; },
         [](auto& r) { r.params.orderAnalyzer.analyzerFactor = kNaN; }, true},
        {"56: analyzerValue", type(DT_ORDER_ANALYZER), nothing,
         [](auto& r) { r.params.orderAnalyzer.analyzerValue = 2; }, false},
        {"Density: duration", of(DT_DENSITY, 1), nothing, [](auto& r) { r.extension.density.duration = 60; },
         false},
        {"Density: bands", of(DT_DENSITY, 1), nothing,
         [](auto& r) { r.extension.density.bandsPerInterval = 3; }, false},
        {"Density: inner parameters", of(DT_DENSITY, 1), nothing,
         [](auto& r) { r.params.wideband.avgnum = 3; }, false},
        {"MinMax: the Density fields are not compared", of(DT_MIN_MAX, 4), nothing,
         [](auto& r) { r.extension.density.bandsPerInterval = 3; }, true},
        {"MinMax: inner type", of(DT_MIN_MAX, 4), nothing, [](auto& r) { r.innerType = DT_VFD_BEARING_SPEC; },
         false},
        {"Density of 1 against 1", of(DT_DENSITY, 1), nothing, [](auto& r) { r.dataType = DT_WIDEBAND; },
         false},
        {"30: no fields", type(DT_IR_CAMERA), nothing, [](auto& r) { r.params.raw[40] = 1; }, true},
    };
    check(pairs, equals, "Equals");
}

// Shows which parts of a unit count: the name buffer does not, the text given to SetUser does.
TEST(DataCellEqual, UnitsCompareByIdAndPrefix)
{
    // These records are default-constructed and do not go through record_of. The later inequality
    // can hold only if a default record is compared by its wideband unit, so the test also relies
    // on the default dataType.
    DataCellTypeParam a;
    DataCellTypeParam b;
    // Writes eight bytes with the terminator, which the name buffer has to hold. Only b is
    // changed, yet the records must stay equal.
    std::strcpy(b.params.wideband.unit.name, "ignored");
    EXPECT_TRUE(a.Equals(b));
    a.params.wideband.unit.SetUser(L"mm/s");
    // The two units are now both user-defined and differ in their text alone, mm/s against in/s.
    b.params.wideband.unit.SetUser(L"in/s");
    EXPECT_FALSE(a.Equals(b));
    // Giving b the text that a already has must restore equality, although the two texts were set
    // by separate calls.
    b.params.wideband.unit.SetUser(L"mm/s");
    EXPECT_TRUE(a.Equals(b));
}

// Compatibility lets many settings differ that Equals notices, such as the wideband avgnum and
// subtype, but a different unit or detectType still separates two records. The amount of freedom
// depends on the type: for DT_RECORD or DT_IMAGE the changes tried make no difference, while for
// DT_IR_TEMPERATURE and DT_ULTRASOUND a different subtype is enough to fail. For a Density record
// the interval and the inner unit count, the duration does not.
TEST(DataCellEqual, Compatibility)
{
    const std::vector<Pair> pairs = {
        {"1: channel", type(DT_WIDEBAND), nothing, [](auto& r) { r.params.wideband.channel = 2; }, true},
        {"1: fmin", type(DT_WIDEBAND), nothing, [](auto& r) { r.params.wideband.fmin = 2.0f; }, true},
        {"1: samples", type(DT_WIDEBAND), nothing, [](auto& r) { r.params.wideband.samples = 8192; }, true},
        {"1: statAvgType", type(DT_WIDEBAND), nothing,
         [](auto& r) { r.params.wideband.statAvgType = STAT_AVG_MAXIMUM; }, true},
        {"1: avgnum", type(DT_WIDEBAND), nothing, [](auto& r) { r.params.wideband.avgnum = 8; }, true},
        {"1: subtype", type(DT_WIDEBAND), nothing, [](auto& r) { r.subtype = static_cast<KR7_Subtype>(3); },
         true},
        {"1: unit", type(DT_WIDEBAND), nothing, [](auto& r) { r.params.wideband.unit = units::gAcc; }, false},
        {"1: detectType", type(DT_WIDEBAND), nothing,
         [](auto& r) { r.params.wideband.detectType = DETECT_TRUE_PP; }, false},
        {"1: NaN fmax", type(DT_WIDEBAND), [](auto& r) { r.params.wideband.fmax = kNaNf; },
         [](auto& r) { r.params.wideband.fmax = kNaNf; }, false},
        {"1 against 2", type(DT_WIDEBAND), nothing, [](auto& r) { r = record_of(DT_TIME); }, false},
        {"Density: duration", of(DT_DENSITY, 1), nothing, [](auto& r) { r.extension.density.duration = 60; },
         true},
        {"Density: interval", of(DT_DENSITY, 1), nothing,
         [](auto& r) { r.extension.density.densityInterval = DENSITY_INTERVAL_DECADE; }, false},
        {"Density: inner unit", of(DT_DENSITY, 1), nothing,
         [](auto& r) { r.params.wideband.unit = units::gAcc; }, false},
        {"Density: inner type", of(DT_DENSITY, 1), nothing,
         [](auto& r) {
             // The inner type and its parameters change together, so the second record is a
             // well-formed Density of DT_SPEED and not wideband parameters under another tag.
             r.innerType = DT_SPEED;
             r.params = default_params(DT_SPEED);
         },
         false},
        {"MinMax: duration", of(DT_MIN_MAX, 4), nothing, [](auto& r) { r.extension.minMax.duration = 60; },
         true},
        {"4: zoomed against not", type(DT_SPEC), nothing, [](auto& r) { r.params.spec.truezoom = true; },
         false},
        {"4: both truezoom, one full", type(DT_SPEC), [](auto& r) { r.params.spec.truezoom = true; },
         [](auto& r) {
             // With truezoom equal on both sides, full is the one difference, and it must be
             // enough to make the spectra incompatible.
             r.params.spec.truezoom = true;
             r.params.spec.full = true;
         },
         false},
        {"4: both zoomed, fcenter", type(DT_SPEC), [](auto& r) { r.params.spec.truezoom = true; },
         [](auto& r) {
             // A centre of 100 matters only between zoomed spectra; the next row makes the same
             // change with truezoom clear and expects the records to stay compatible.
             r.params.spec.truezoom = true;
             r.params.spec.fcenter = 100.0f;
         },
         false},
        {"4: unzoomed, fcenter", type(DT_SPEC), nothing, [](auto& r) { r.params.spec.fcenter = 100.0f; },
         true},
        {"4: avgnum and window", type(DT_SPEC), nothing,
         [](auto& r) {
             // Two changes share this row, which therefore fails if either avgnum or the window
             // type starts to affect compatibility.
             r.params.spec.avgnum = 8;
             r.params.spec.window.type = SPEC_WIN_FLAT_TOP;
         },
         true},
        {"4: lines", type(DT_SPEC), nothing, [](auto& r) { r.params.spec.lines = 800; }, false},
        {"24: frequency 0, orders differ", type(DT_PHASE_SHIFT), nothing,
         [](auto& r) { r.params.phaseShift.order = 2.0f; }, false},
        {"24: frequency 50, orders differ", type(DT_PHASE_SHIFT),
         [](auto& r) { r.params.phaseShift.frequency = 50.0; },
         [](auto& r) {
             // A shared frequency of 50 makes the order irrelevant. The row before it has
             // frequency 0 on both sides, and there the same change of order to 2 must break
             // compatibility.
             r.params.phaseShift.frequency = 50.0;
             r.params.phaseShift.order = 2.0f;
         },
         true},
        {"24: frequency 0, avgnum differs", type(DT_PHASE_SHIFT), nothing,
         [](auto& r) { r.params.phaseShift.avgnum = 8; }, true},
        {"24: NaN frequencies, otherwise the same", type(DT_PHASE_SHIFT),
         [](auto& r) { r.params.phaseShift.frequency = kNaN; },
         [](auto& r) {
             // NaN on both sides does not rule out compatibility by itself: with nothing else but
             // the subtype changed, the pair must still match.
             r.params.phaseShift.frequency = kNaN;
             r.subtype = static_cast<KR7_Subtype>(3);
         },
         true},
        {"24: NaN frequencies, avgnum differs", type(DT_PHASE_SHIFT),
         [](auto& r) { r.params.phaseShift.frequency = kNaN; },
         [](auto& r) {
             r.params.phaseShift.frequency = kNaN;
             // The same avgnum change is harmless at frequency 0, as an earlier row expects, but
             // must fail once both frequencies are NaN. Together with the subtype row this fixes
             // how far NaN records may differ.
             r.params.phaseShift.avgnum = 8;
         },
         false},
        {"10: NaN frequencies, avgnum differs", type(DT_APS), [](auto& r) { r.params.aps.frequency = kNaN; },
         [](auto& r) {
             r.params.aps.frequency = kNaN;
             // An avgnum of 8 on its own leaves two DT_APS records compatible, as a row further
             // down expects; combined with NaN frequencies it must not.
             r.params.aps.avgnum = 8;
         },
         false},
        {"10: NaN frequencies, subtype differs", type(DT_APS), [](auto& r) { r.params.aps.frequency = kNaN; },
         [](auto& r) {
             r.params.aps.frequency = kNaN;
             // The subtype is the difference that DT_APS records with NaN frequencies are still
             // allowed to have.
             r.subtype = static_cast<KR7_Subtype>(3);
         },
         true},
        {"10: avgnum", type(DT_APS), nothing, [](auto& r) { r.params.aps.avgnum = 8; }, true},
        {"10: order", type(DT_APS), nothing, [](auto& r) { r.params.aps.order = 2.0f; }, false},
        {"55: NaN frequencies, same channel", type(DT_ORDER_TIME),
         [](auto& r) { r.params.orderTime.frequency = kNaN; },
         [](auto& r) {
             r.params.orderTime.frequency = kNaN;
             // Despite its label, this row also changes the subtype, so it shows more than that
             // identical NaN records match.
             r.subtype = static_cast<KR7_Subtype>(3);
         },
         true},
        {"55: NaN frequencies, other channel", type(DT_ORDER_TIME),
         [](auto& r) { r.params.orderTime.frequency = kNaN; },
         [](auto& r) {
             r.params.orderTime.frequency = kNaN;
             // Without NaN a different channel is accepted for DT_ORDER_TIME, which the row after
             // this one checks.
             r.params.orderTime.channel = 1;
         },
         false},
        {"55: channel", type(DT_ORDER_TIME), nothing, [](auto& r) { r.params.orderTime.channel = 1; }, true},
        {"56: NaN factors, other channel", type(DT_ORDER_ANALYZER),
         [](auto& r) { r.params.orderAnalyzer.analyzerFactor = kNaN; },
         [](auto& r) {
             r.params.orderAnalyzer.analyzerFactor = kNaN;
             // The NaN factor is on both sides, so the channel is what must make this pair
             // incompatible; the next row changes the subtype in its place and expects a match.
             r.params.orderAnalyzer.channel = 1;
         },
         false},
        {"56: NaN factors, same channel", type(DT_ORDER_ANALYZER),
         [](auto& r) { r.params.orderAnalyzer.analyzerFactor = kNaN; },
         [](auto& r) {
             r.params.orderAnalyzer.analyzerFactor = kNaN;
             r.subtype = static_cast<KR7_Subtype>(3);
         },
         true},
        {"18: anything", type(DT_BINARY_INPUT), nothing, [](auto& r) { r.params.binaryInput.channel = 5; },
         true},
        {"25: anything", type(DT_RECORD), nothing,
         [](auto& r) { r.params.recorder.signalSource.sampleRate = 1024; }, true},
        {"31: anything", type(DT_IMAGE), nothing, [](auto& r) { r.params.raw[30] = 1; }, true},
        {"32: anything", type(DT_MCSA), nothing, [](auto& r) { r.params.mcsa.mcsaValue1 = 3.0f; }, true},
        {"26: exactly equal", type(DT_IR_TEMPERATURE), nothing, [](auto& r) { r.params.raw[30] = 1; }, true},
        {"26: subtype", type(DT_IR_TEMPERATURE), nothing,
         [](auto& r) { r.subtype = static_cast<KR7_Subtype>(3); }, false},
        {"27: subtype", type(DT_ULTRASOUND), nothing,
         [](auto& r) { r.subtype = static_cast<KR7_Subtype>(3); }, false},
        {"9: orders flag", type(DT_ORDERS), nothing, [](auto& r) { r.params.orda.orders.halfOrder = 1; },
         false},
        {"9: resolution", type(DT_ORDERS), nothing, [](auto& r) { r.params.orda.orderResolution = 16; },
         true},
        {"13: envRange", type(DT_DEMOD_SPEC), nothing, [](auto& r) { r.params.demodSpec.envRange = 800.0f; },
         false},
        {"13: envValue", type(DT_DEMOD_SPEC), nothing, [](auto& r) { r.params.demodSpec.envValue = 3; },
         true},
        {"23: channel", type(DT_MEROL), nothing, [](auto& r) { r.params.merol.channel = 3; }, false},
        {"52: machine id", type(DT_SORVU_POINT), nothing, [](auto& r) { r.params.sorvuPoint.machine_id = 3; },
         false},
        {"52: thresholds", type(DT_SORVU_POINT), nothing, [](auto& r) { r.params.sorvuPoint.vel_th = 3.0f; },
         true},
    };
    // IsCompatible already takes both records as arguments, so it fits Relation without a wrapper.
    check(pairs, DataCellTypeParam::IsCompatible, "IsCompatible");
}

// EqualsEffective treats an fs of 0 as the rate that belongs to the record's range. At an fmax of
// 1600 that is 4096, so 0 matches 4096 but not 8192. Without a range, fs 0 matches only another 0
// in the rows here. The tolerance covers fs alone: a change of samples or subtype still separates
// records. It reaches the inner parameters of a Density record, but not the spectra nested in
// DT_SORVU_POINT.
TEST(DataCellEqual, TolerantEquality)
{
    // Makes a change that sets rate and range together, since what an fs of 0 means depends on
    // fmax. The tables try 1600 with 4096, a ratio of 2.56, and 30000 with 196608, a ratio of
    // 6.5536, so one fixed factor cannot satisfy both rows.
    const auto time = [](float fs, float fmax) {
        return [fs, fmax](DataCellTypeParam& r) {
            r.params.time.fs = fs;
            r.params.time.fmax = fmax;
        };
    };
    // The rows for types 4, 1 and 17 write 4096 on one side only. The fs and fmax they are
    // compared with come from default_params, so a change to those defaults can break these rows
    // without any change to the relation.
    const std::vector<Pair> pairs = {
        {"2: fs 0 stands for 4096 at 1600 Hz", type(DT_TIME), time(0.0f, 1600.0f), time(4096.0f, 1600.0f),
         true},
        {"2: fs 0 stands for 196608 at 30000 Hz", type(DT_TIME), time(0.0f, 30000.0f),
         time(196608.0f, 30000.0f), true},
        {"2: fs 0 against 4096 without a range", type(DT_TIME), time(0.0f, 0.0f), time(4096.0f, 0.0f), false},
        {"2: fs 0 against 0 without a range", type(DT_TIME), time(0.0f, 0.0f), time(0.0f, 0.0f), true},
        {"2: fs 8192 against 0 at 1600 Hz", type(DT_TIME), time(8192.0f, 1600.0f), time(0.0f, 1600.0f),
         false},
        {"2: another field", type(DT_TIME), nothing, [](auto& r) { r.params.time.samples = 1024; }, false},
        {"4: fs 0 stands for the range's", type(DT_SPEC), nothing,
         [](auto& r) { r.params.spec.fs = 4096.0f; }, true},
        {"1: fs 0 stands for the range's", type(DT_WIDEBAND), nothing,
         [](auto& r) { r.params.wideband.fs = 4096.0f; }, true},
        {"17: fs 0 stands for the range's", type(DT_SMAX), nothing,
         [](auto& r) { r.params.smax.fs = 4096.0f; }, true},
        {"1: subtype", type(DT_WIDEBAND), nothing, [](auto& r) { r.subtype = static_cast<KR7_Subtype>(3); },
         false},
        {"52: the nested spectra compare exactly", type(DT_SORVU_POINT),
         [](auto& r) { r.params.sorvuPoint.vel_spec.fs = 0.0f; },
         [](auto& r) { r.params.sorvuPoint.vel_spec.fs = 4096.0f; }, false}, // 1600 Hz
        {"5: exact", type(5), nothing, [](auto& r) { r.params.type5.overlap = 10; }, false},
        {"27: nothing more", type(DT_ULTRASOUND), nothing, [](auto& r) { r.params.raw[30] = 1; }, true},
        {"Density: duration", of(DT_DENSITY, 1), nothing, [](auto& r) { r.extension.density.duration = 60; },
         false},
        {"Density of 1: fs 0 stands for the range's", of(DT_DENSITY, 1), nothing,
         [](auto& r) { r.params.wideband.fs = 4096.0f; }, true},
    };
    check(
        pairs, [](const auto& a, const auto& b) { return a.EqualsEffective(b); }, "EqualsEffective");

    // The first case is not exactly equal.
    DataCellTypeParam a = record_of(DT_TIME);
    // Both records are plain DT_TIME defaults, so the fs set below is their one difference. Equals
    // must notice it, which keeps the tolerance confined to EqualsEffective.
    DataCellTypeParam b = record_of(DT_TIME);
    b.params.time.fs = 4096.0f;
    EXPECT_FALSE(a.Equals(b));
}

// EqualsForShapes ignores the channels of DT_ORDERS and DT_FRESP but compares how the data was
// taken, such as avgnum and the window type. It is stricter than Equals in places: avgnumLegacy
// counts for DT_FRESP, though Equals skips it for DT_SPEC. It is also not reflexive: two unchanged
// DT_SPEC or Density records must compare as false, so it cannot stand in for a general equality
// test.
TEST(DataCellEqual, ShapeEquality)
{
    const std::vector<Pair> pairs = {
        {"9: channel", type(DT_ORDERS), nothing, [](auto& r) { r.params.orda.channel = 3; }, true},
        {"9: avgnum", type(DT_ORDERS), nothing, [](auto& r) { r.params.orda.avgnum = 3; }, false},
        {"9: orders count", type(DT_ORDERS), nothing, [](auto& r) { r.params.orda.orders.count = 3; }, false},
        {"10: NaN frequencies", type(DT_APS), [](auto& r) { r.params.aps.frequency = kNaN; },
         [](auto& r) { r.params.aps.frequency = kNaN; }, true},
        {"10: order", type(DT_APS), nothing, [](auto& r) { r.params.aps.order = 2.0f; }, false},
        {"11: channels", type(DT_FRESP), nothing,
         [](auto& r) {
             // Both channels of the pair change in one row, so taking either into account would
             // fail it.
             r.params.fresp.channel = 3;
             r.params.fresp.channel2 = 2;
         },
         true},
        {"11: the window's carried word", type(DT_FRESP), nothing,
         [](auto& r) { r.params.fresp.window2.reserved = 1; }, true},
        {"11: window2 type", type(DT_FRESP), nothing,
         [](auto& r) { r.params.fresp.window2.type = SPEC_WIN_FLAT_TOP; }, false},
        {"11: avgnumLegacy", type(DT_FRESP), nothing, [](auto& r) { r.params.fresp.avgnumLegacy = 9; },
         false},
        {"11: subtype", type(DT_FRESP), nothing, [](auto& r) { r.subtype = static_cast<KR7_Subtype>(3); },
         false},
        {"4: never", type(DT_SPEC), nothing, nothing, false},
        {"Density: never", of(DT_DENSITY, 1), nothing, nothing, false},
    };
    // The lambda turns the member call into a two-argument relation, so rows expected to be false,
    // the unchanged DT_SPEC pair included, are also checked in both orders.
    check(
        pairs, [](const auto& a, const auto& b) { return a.EqualsForShapes(b); }, "EqualsForShapes");
}
