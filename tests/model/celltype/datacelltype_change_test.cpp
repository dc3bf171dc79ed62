// Changing the data type of a data cell: the new type's defaults with the
// shared settings taken over, the Density and MinMax wrappers, and the
// setters and conversions the take-over goes through.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/celltype/datacelltype.h"

using namespace k7700;

namespace
{

// Only the type tag and the matching default parameter block are set; the subtype, innerType and
// extension keep the values a default-constructed record gives them. Expected records built here
// therefore hold pure defaults, and a test then writes in just the fields that should have been
// taken over.
DataCellTypeParam record_of(int32_t type)
{
    DataCellTypeParam record;
    record.dataType = static_cast<DataType>(type);
    record.params = default_params(type);
    return record;
}

// Whole records byte by byte, so that a field taken over by mistake shows.
void expect_same_bytes(const DataCellTypeParam& actual, const DataCellTypeParam& expected)
{
    // Viewing the records as raw bytes also covers parts of the parameter block that the current
    // type doesn't use, which a comparison field by field would miss.
    const auto* a = reinterpret_cast<const uint8_t*>(&actual);
    const auto* e = reinterpret_cast<const uint8_t*>(&expected);
    // EXPECT rather than ASSERT lets the loop run on, so one failure lists every differing offset
    // and shows which field was touched.
    for (size_t i = 0; i < sizeof(DataCellTypeParam); ++i)
        EXPECT_EQ(a[i], e[i]) << "record offset " << i;
}

} // namespace

TEST(TypeChange, SameTypeChangesNothing)
{
    DataCellTypeParam record = record_of(DT_SPEC);
    record.params.spec.lines = 400;
    record.params.spec.avgnumLegacy = 9;
    record.params.raw[200] = 0x5A; // beyond the record
    // SetType works in place, so the state before the call has to be copied first.
    const DataCellTypeParam before = record;
    // The last argument selects what is replaced: true changes dataType, false the inner type of a
    // wrapper. The second argument picks the unit system for default units, as the orbit test
    // shows with um for 0 and mil for 1.
    record.SetType(DT_SPEC, 0, true);
    expect_same_bytes(record, before);
}

TEST(TypeChange, OverallToSpectrum)
{
    // A default-constructed record is an overall value with its default parameters, so no type has
    // to be set first.
    DataCellTypeParam record;
    record.params.wideband.channel = 3;
    record.params.wideband.fmin = 2.0f;
    record.params.wideband.fmax = 1000.0f;
    // Samples and lines are tied by the factor 2.56: 8192 / 2.56 = 3200 lines.
    record.params.wideband.samples = 8192;
    record.params.wideband.avgnum = 4;
    // The detector and statistics settings have no counterpart in the expected spectrum. The byte
    // comparison at the end proves that they leave no trace in the new block.
    record.params.wideband.detectType = DETECT_TRUE_PP;
    record.params.wideband.statAvgType = STAT_AVG_MAXIMUM;
    record.SetType(DT_SPEC, 0, true);

    DataCellTypeParam expected = record_of(DT_SPEC);
    expected.params.spec.channel = 3;
    expected.params.spec.fmin = 2.0f;
    expected.params.spec.fmax = 1600.0f; // rounded up to the range table
    expected.params.spec.lines = 3200;   // the lines of an 8192-sample block
    // The test never sets a unit, so this is the default unit of the overall value, carried into
    // the spectrum.
    expected.params.spec.unit = units::mm_s;
    expected.params.spec.avgnum = 4;
    expect_same_bytes(record, expected);
}

TEST(TypeChange, SpectrumToTimeAndDensity)
{
    DataCellTypeParam spec = record_of(DT_SPEC); // 1600 lines
    spec.params.spec.channel = 2;
    spec.params.spec.fmin = 5.0f;
    spec.params.spec.fmax = 1000.0f;
    spec.params.spec.avgnum = 6;
    spec.params.spec.unit = units::gAcc;
    spec.params.spec.fs = 8192.0f;

    // Each conversion starts from its own copy, because SetType overwrites the parameter block it
    // reads the old settings from.
    DataCellTypeParam time = spec;
    time.SetType(DT_TIME, 0, true);
    // The default 1600 lines become 1600 * 2.56 = 4096 samples.
    EXPECT_EQ(time.params.time.samples, 4096u);
    EXPECT_EQ(time.params.time.channel, 2);
    EXPECT_EQ(time.params.time.fmax, 1000.0f);
    EXPECT_EQ(time.params.time.fs, 8192.0f); // taken over whatever the type

    DataCellTypeParam density = spec;
    density.SetType(DT_DENSITY, 0, true);
    EXPECT_EQ(density.dataType, DT_DENSITY);
    // A spectrum isn't kept as the inner type of Density; it is converted to an overall value, and
    // the shared settings go through the same take-over as in a direct change of type.
    EXPECT_EQ(density.innerType, DT_WIDEBAND);
    // The parameter block is that of the inner type, so the expectation starts from the overall
    // defaults and only afterwards gets the wrapper's dataType.
    DataCellTypeParam expected = record_of(DT_WIDEBAND);
    expected.dataType = DT_DENSITY;
    expected.innerType = DT_WIDEBAND;
    expected.params.wideband.channel = 2;
    expected.params.wideband.fmin = 5.0f;
    expected.params.wideband.fmax = 1000.0f; // not rounded
    expected.params.wideband.avgnum = 6;
    expected.params.wideband.unit = units::gAcc;
    expected.params.wideband.fs = 8192.0f;
    expected.params.wideband.samples = 4096;
    // The old record had no wrapper and so no duration to hand on, which leaves the extension at
    // its defaults.
    expected.extension.density.duration = 3600;
    expected.extension.density.densityInterval = DENSITY_INTERVAL_OCTAVE;
    expected.extension.density.bandsPerInterval = 5;
    expect_same_bytes(density, expected);
}

TEST(TypeChange, DensityKeepsAnAcceptedType)
{
    DataCellTypeParam speed = record_of(DT_SPEED);
    speed.params.speed.channel = 1;
    speed.params.speed.avgnum = 7;
    // Density accepts a speed as it is, so its block must come through byte for byte, not rebuilt
    // from defaults with the shared fields copied back.
    const DataCellParams params = speed.params;
    speed.SetType(DT_DENSITY, 0, true);
    EXPECT_EQ(speed.innerType, DT_SPEED);
    EXPECT_EQ(std::memcmp(speed.params.raw, params.raw, sizeof(params.raw)), 0);
    EXPECT_EQ(speed.extension.density.duration, 3600u);

    DataCellTypeParam demod = record_of(DT_DEMOD_SPEC);
    // 400 differs from the default line count, so the check below would notice a block that had
    // been reset.
    demod.params.demodSpec.lines = 400;
    demod.SetType(DT_MIN_MAX, 0, true);
    EXPECT_EQ(demod.innerType, DT_DEMOD_SPEC);
    EXPECT_EQ(demod.params.demodSpec.lines, 400u);
}

TEST(TypeChange, DensityToMinMax)
{
    DataCellTypeParam record;
    record.params.wideband.channel = 3;
    record.params.wideband.fmin = 2.0f;
    record.params.wideband.fmax = 1000.0f;
    record.params.wideband.avgnum = 5;
    record.SetType(DT_DENSITY, 0, true);
    // All three extension fields get values other than the Density defaults (3600, octave, 5), so
    // that kept and reset fields can be told apart after each change.
    record.extension.density.duration = 60;
    record.extension.density.densityInterval = DENSITY_INTERVAL_DECADE;
    record.extension.density.bandsPerInterval = 12;

    record.SetType(DT_MIN_MAX, 0, true);
    EXPECT_EQ(record.dataType, DT_MIN_MAX);
    // Going from one wrapper to the other converts the inner type too: the overall value inside
    // Density becomes a spectrum inside MinMax.
    EXPECT_EQ(record.innerType, DT_SPEC);
    EXPECT_EQ(record.params.spec.channel, 3);
    EXPECT_EQ(record.params.spec.fmin, 2.0f);
    // The conversion to a spectrum rounds 1000 up to the next range, 1600, just as it does without
    // a wrapper.
    EXPECT_EQ(record.params.spec.fmax, 1600.0f);
    EXPECT_EQ(record.params.spec.avgnum, 5u);
    // The duration written through the density member is read through minMax here, so both
    // wrappers share that setting.
    EXPECT_EQ(record.extension.minMax.duration, 60u);
    // The Density fields behind the duration stay.
    EXPECT_EQ(record.extension.density.densityInterval, DENSITY_INTERVAL_DECADE);
    EXPECT_EQ(record.extension.density.bandsPerInterval, 12u);

    // Back to Density: the extension's defaults, the duration kept.
    record.SetType(DT_DENSITY, 0, true);
    EXPECT_EQ(record.innerType, DT_WIDEBAND);
    EXPECT_EQ(record.params.wideband.channel, 3);
    EXPECT_EQ(record.extension.density.duration, 60u);
    EXPECT_EQ(record.extension.density.densityInterval, DENSITY_INTERVAL_OCTAVE);
    EXPECT_EQ(record.extension.density.bandsPerInterval, 5u);
}

TEST(TypeChange, InnerTypeOfDensity)
{
    DataCellTypeParam record;
    record.params.wideband.channel = 2;
    record.SetType(DT_DENSITY, 0, true);
    record.extension.density.duration = 60;
    // With false the wrapper stays, and only the inner type and its parameters are replaced; the
    // duration of 60 has to survive this.
    record.SetType(DT_DC, 0, false);
    EXPECT_EQ(record.dataType, DT_DENSITY);
    EXPECT_EQ(record.innerType, DT_DC);
    // DT_DC keeps its parameters in the speed member of the block.
    EXPECT_EQ(record.params.speed.channel, 2);
    EXPECT_EQ(record.params.speed.unit, units::mm_s); // taken over from the overall value
    EXPECT_EQ(record.extension.density.duration, 60u);

    // Without Density or MinMax the inner type decides nothing.
    DataCellTypeParam plain = record_of(DT_SPEC);
    plain.params.spec.lines = 400;
    plain.SetType(DT_WIDEBAND, 0, false);
    EXPECT_EQ(plain.dataType, DT_SPEC);
    EXPECT_EQ(plain.params.spec.lines, 400u);
}

TEST(TypeChange, TypesWithoutParameters)
{
    DataCellTypeParam ir = record_of(DT_IR_TEMPERATURE);
    // A marker byte in the old block. The result must equal a fresh overall record, so nothing
    // from a type without parameters may be carried over.
    ir.params.raw[40] = 0x77;
    ir.SetType(DT_WIDEBAND, 0, true);
    expect_same_bytes(ir, DataCellTypeParam());

    DataCellTypeParam overall;
    overall.params.wideband.channel = 6;
    const DataCellParams params = overall.params;
    overall.SetType(DT_IR_TEMPERATURE, 0, true);
    EXPECT_EQ(overall.dataType, DT_IR_TEMPERATURE);
    // In the other direction there are no new defaults to write, so the old block stays untouched
    // behind the new type.
    EXPECT_EQ(std::memcmp(overall.params.raw, params.raw, sizeof(params.raw)), 0);
}

TEST(TypeChange, AveragingTypes)
{
    // Averaging types are held as plain integers because two enumerations with different numbering
    // are involved, SpecAveragingTypesEx and SpecAveragingTypes.
    struct Case {
        int32_t from;
        int32_t fromAvgtype;
        int32_t to;
        int32_t expected;
    };
    // The numberings agree for 0 to 2. The extended 3 has no plain counterpart and becomes 0,
    // while extended 4 and plain 3 stand for each other. Between two types that both use the
    // extended numbering, 3 passes unchanged.
    const std::vector<Case> cases = {
        {DT_SPEC, 3, DT_DEMOD_SPEC, 0}, {DT_SPEC, 4, DT_DEMOD_SPEC, 3},
        {DT_SPEC, 2, DT_DEMOD_SPEC, 2}, {DT_DEMOD_SPEC, 3, DT_SPEC, 4},
        {DT_DEMOD_SPEC, 1, DT_SPEC, 1}, {DT_SPEC, 3, DT_VFD_BEARING_SPEC, 3},
        {DT_SPEC, 2, DT_APS, 0},   // 10 takes over only a plain averaging type
        {DT_ORDERS, 2, DT_APS, 2}, // which 9 has
        {DT_SPEC, 2, DT_ZOKT_SPEC, 0},  {DT_OCTAVE_SPECTRUM, 1, DT_ORDER_SPECTRUM, 1},
    };
    for (const Case& c : cases) {
        DataCellTypeParam record = record_of(c.from);
        // Among the source types in the table only DT_SPEC uses the extended enumeration; the
        // others are written through the pointer to their plain field.
        if (c.from == DT_SPEC)
            record.params.spec.avgtype = static_cast<SpecAveragingTypesEx>(c.fromAvgtype);
        else
            *record.GetSpecAvgType() = static_cast<SpecAveragingTypes>(c.fromAvgtype);
        record.SetType(static_cast<DataType>(c.to), 0, true);
        // GetSpecAvgTypeEx returns null for a type without the extended field, and this tells
        // which of the two fields holds the result.
        const int32_t actual = record.GetSpecAvgTypeEx() != nullptr
                                   ? static_cast<int32_t>(*record.GetSpecAvgTypeEx())
                                   : static_cast<int32_t>(*record.GetSpecAvgType());
        EXPECT_EQ(actual, c.expected) << c.from << " (" << c.fromAvgtype << ") to " << c.to;
    }

    // Values beyond the numbering end up at the last entry, so 99 gives 3 here and 4 in the
    // opposite direction. Extended 3 doesn't survive a round trip: it becomes 0 and stays 0.
    const std::vector<std::pair<uint32_t, uint32_t>> fromEx = {{0, 0}, {1, 1}, {2, 2},
                                                               {3, 0}, {4, 3}, {99, 3}};
    for (const auto& [in, out] : fromEx)
        EXPECT_EQ(avgtype_from_ex(in), out) << in;
    const std::vector<std::pair<uint32_t, uint32_t>> toEx = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {99, 4}};
    for (const auto& [in, out] : toEx)
        EXPECT_EQ(avgtype_to_ex(in), out) << in;
    EXPECT_TRUE(is_avgtype_ex_3(3));
    EXPECT_FALSE(is_avgtype_ex_3(4));
    EXPECT_TRUE(is_above_2(3));
    EXPECT_FALSE(is_above_2(2));
}

TEST(TypeChange, OrdersAndFrequencies)
{
    DataCellTypeParam orders = record_of(DT_ORDERS);
    orders.params.orda.orderResolution = 16;
    orders.params.orda.fmax = 800.0f;
    orders.params.orda.channel = 2;
    orders.SetType(DT_APS, 0, true);
    EXPECT_EQ(orders.params.aps.apsResolution, 16u);
    EXPECT_EQ(orders.params.aps.fmax, 800.0f); // the order types' range
    EXPECT_EQ(orders.params.aps.channel, 2);

    // The order goes over only while both frequencies are 0.
    DataCellTypeParam aps = record_of(DT_APS);
    aps.params.aps.order = 3.0f;
    DataCellTypeParam shift = aps;
    shift.SetType(DT_PHASE_SHIFT, 0, true);
    EXPECT_EQ(shift.params.phaseShift.order, 3.0f);
    // With a frequency set, the order of 3 is left behind and the target keeps its default order
    // of 1.
    aps.params.aps.frequency = 50.0;
    shift = aps;
    shift.SetType(DT_PHASE_SHIFT, 0, true);
    EXPECT_EQ(shift.params.phaseShift.frequency, 50.0);
    EXPECT_EQ(shift.params.phaseShift.order, 1.0f);
}

TEST(TypeChange, FullSpectrumAndZoom)
{
    DataCellTypeParam order = record_of(DT_ORDER_SPECTRUM);
    order.params.orderSpectrum.full = true;
    order.params.orderSpectrum.channel2 = 5;
    order.SetType(DT_SPEC, 0, true);
    EXPECT_TRUE(order.params.spec.full);
    EXPECT_EQ(order.params.spec.channel2, 5);

    DataCellTypeParam zoomed = record_of(DT_SPEC);
    zoomed.params.spec.truezoom = true;
    zoomed.params.spec.fcenter = 1234.0f;
    zoomed.params.spec.overlap = 50;
    // The zoom settings are taken over, but fmax stays at the target's default, since a plain
    // spectrum doesn't supply the drive-bearing band.
    zoomed.SetType(DT_VFD_BEARING_SPEC, 0, true);
    EXPECT_TRUE(zoomed.params.spec.truezoom);
    EXPECT_EQ(zoomed.params.spec.fcenter, 1234.0f);
    EXPECT_EQ(zoomed.params.spec.overlap, 50);
    EXPECT_EQ(zoomed.params.spec.fmax, default_params(DT_VFD_BEARING_SPEC).spec.fmax);

    DataCellTypeParam vfd = record_of(DT_VFD_BEARING);
    vfd.params.vfdBearing.fmin = 100.0f;
    vfd.params.vfdBearing.fmax = 5000.0f;
    vfd.SetType(DT_VFD_BEARING_SPEC, 0, true);
    EXPECT_EQ(vfd.params.spec.fmin, 100.0f);
    EXPECT_EQ(vfd.params.spec.fmax, 5000.0f);
}

TEST(TypeChange, DefaultUnitOfTwoChannelTypes)
{
    DataCellTypeParam record = record_of(DT_SPEC);
    record.params.spec.unit = units::gAcc;
    DataCellTypeParam orbit = record;
    // The orbit ignores the old acceleration unit and takes a displacement default, chosen by the
    // second argument.
    orbit.SetType(DT_ORBIT, 0, true);
    EXPECT_EQ(orbit.params.orbit.unit, units::um);
    orbit = record;
    orbit.SetType(DT_ORBIT, 1, true);
    EXPECT_EQ(orbit.params.orbit.unit, units::mil);
    DataCellTypeParam time = record;
    time.SetType(DT_TIME, 1, true);
    EXPECT_EQ(time.params.time.unit, units::gAcc); // taken over, not defaulted
}

TEST(TypeChange, Setters)
{
    DataCellTypeParam spec = record_of(DT_SPEC);
    // Rounding goes to the next entry of the range table: 30000 gives 90000, and 13 further down
    // gives 25. Zero is stored as 0 instead of moving up to the smallest range.
    const float fmax = 30000.0f;
    EXPECT_TRUE(spec.SetFmaxRounded(&fmax));
    EXPECT_EQ(spec.params.spec.fmax, 90000.0f);
    const float zero = 0.0f;
    EXPECT_TRUE(spec.SetFmaxRounded(&zero));
    EXPECT_EQ(spec.params.spec.fmax, 0.0f);
    const float thirteen = 13.0f;
    EXPECT_TRUE(spec.SetFmaxRounded(&thirteen));
    EXPECT_EQ(spec.params.spec.fmax, 25.0f);
    EXPECT_FALSE(spec.SetFmaxRounded(nullptr));

    // A spectrum has lines but no sample count, so the setter reports false. A null pointer is
    // refused in the same way.
    const uint32_t samples = 1024;
    EXPECT_FALSE(spec.SetSamples(&samples));
    EXPECT_FALSE(spec.SetLines(nullptr));
    const uint32_t lines = 800;
    EXPECT_TRUE(spec.SetLines(&lines));
    EXPECT_EQ(spec.params.spec.lines, 800u);

    // While zoomed a spectrum has neither fmin nor, as 54, the drive fmin.
    spec.params.spec.truezoom = true;
    const float fmin = 3.0f;
    // The refused call must also leave the old value, the default of 10, in place.
    EXPECT_FALSE(spec.SetFmin(&fmin));
    EXPECT_EQ(spec.params.spec.fmin, 10.0f);

    const uint32_t duration = 120;
    EXPECT_FALSE(spec.SetDuration(&duration));
    // Setting the two type fields by hand leaves the spectrum block alone and changes only which
    // fields the setters can reach: the duration now exists, the Density bands still don't.
    DataCellTypeParam minMax = spec;
    minMax.dataType = DT_MIN_MAX;
    minMax.innerType = DT_SPEC;
    EXPECT_TRUE(minMax.SetDuration(&duration));
    EXPECT_EQ(minMax.extension.minMax.duration, 120u);
    const uint32_t bands = 10;
    EXPECT_FALSE(minMax.SetDensityBands(&bands));

    DataCellTypeParam demod = record_of(DT_DEMOD_SPEC);
    const uint32_t envValue = 0xFFFFFFFFu;
    EXPECT_TRUE(demod.SetEnvValue(&envValue));
    EXPECT_EQ(demod.params.demodSpec.envValue, 0xFFFFFFFFu);

    DataCellTypeParam manual;
    // A manually entered value refuses a channel although the overall type has that field, and the
    // stored 0 remains.
    manual.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    const uint8_t channel = 4;
    EXPECT_FALSE(manual.SetChannel(&channel));
    EXPECT_EQ(manual.params.wideband.channel, 0);
}

TEST(TypeChange, LinesAndSamplesFromTheOtherRecord)
{
    DataCellTypeParam time = record_of(DT_TIME);
    DataCellTypeParam spec = record_of(DT_SPEC);

    time.params.time.samples = 5000; // the next FFT length is 8192
    EXPECT_TRUE(spec.SetLinesFrom(time));
    EXPECT_EQ(spec.params.spec.lines, 3200u);
    // Too many samples are capped at the largest line count, 3276800, which belongs to 8388608
    // samples.
    time.params.time.samples = 100000000; // beyond every length
    EXPECT_TRUE(spec.SetLinesFrom(time));
    EXPECT_EQ(spec.params.spec.lines, 3276800u);

    spec.params.spec.lines = 1000; // rounded up to 1600: 4096 samples
    EXPECT_TRUE(time.SetSamplesFrom(spec));
    EXPECT_EQ(time.params.time.samples, 4096u);
    // This direction isn't capped: a line count above the table makes the call fail, and the
    // samples keep the 4096 from the call before.
    spec.params.spec.lines = 4000000; // above the line table
    EXPECT_FALSE(time.SetSamplesFrom(spec));
    EXPECT_EQ(time.params.time.samples, 4096u);

    EXPECT_FALSE(time.SetLinesFrom(spec));                // a time signal has no lines
    EXPECT_FALSE(spec.SetLinesFrom(record_of(DT_SPEED))); // a speed has neither
}

// A drive-bearing record takes its band only from the other drive-bearing
// type (and its lower edge only from an unzoomed one); a record of another
// type leaves the band's defaults, though its unit is taken over.
TEST(TypeChange, TheDriveBearingBandComesOnlyFromDriveBearingRecords)
{
    const auto overall = [] {
        DataCellTypeParam r = record_of(DT_WIDEBAND);
        r.params.wideband.fmin = 10.0f;
        r.params.wideband.fmax = 1600.0f;
        // mm_s differs from the drive-bearing default, gAcc, so the unit shows whether it was
        // taken over independently of the band.
        r.params.wideband.unit = units::mm_s;
        return r;
    };
    const auto bearing_spectrum = [](bool zoomed) {
        DataCellTypeParam r = record_of(DT_VFD_BEARING_SPEC);
        r.params.spec.fmin = 200.0f;
        r.params.spec.fmax = 8000.0f;
        r.params.spec.unit = units::mm_s;
        r.params.spec.truezoom = zoomed;
        return r;
    };
    // 500 and 25600 are the target's default band. The zoomed spectrum mixes both sources: its
    // lower edge falls back to 500 while its upper edge of 8000 is still taken over.
    const struct {
        const char* name;
        DataCellTypeParam old;
        float fmin, fmax;
        Unit unit;
    } cases[] = {
        {"overall value", overall(), 500.0f, 25600.0f, units::mm_s},
        {"drive-bearing spectrum", bearing_spectrum(false), 200.0f, 8000.0f, units::mm_s},
        {"zoomed drive-bearing spectrum", bearing_spectrum(true), 500.0f, 8000.0f, units::mm_s},
        {"order analysis, without a unit", record_of(DT_ORDER_ANALYZER), 500.0f, 25600.0f, units::gAcc},
    };
    for (const auto& c : cases) {
        // Adds the case name to any failure message, since the checks in the loop share the same
        // lines.
        SCOPED_TRACE(c.name);
        DataCellTypeParam r = c.old;
        r.SetType(DT_VFD_BEARING, 0, true);
        EXPECT_EQ(r.params.vfdBearing.fmin, c.fmin);
        EXPECT_EQ(r.params.vfdBearing.fmax, c.fmax);
        EXPECT_TRUE(r.params.vfdBearing.unit == c.unit);
    }
}
