// The field catalogue of the data-cell parameter records: one table per
// record, its fields in declared order, which is also the stored order.
// Offsets come from the structures of model/celltype/datacellparams.h; the stored
// sizes below are checked against the widths of the fields at compile time.

#include <array>
#include <cstddef>

#include "core/base/datatype.h"
#include "model/celltype/datacellparams.h"
#include "model/celltype/datacelltype_catalog.h"

namespace k7700::cell
{

namespace
{

// The stored width is derived from the kind, so a table row cannot state a wrong one. The
// initialisers follow the member order of FieldSpec; a field has no unit, legacy rule or overrides
// until one of the helpers below adds them.
constexpr FieldSpec make(const char* name, uint16_t at, FieldKind kind, double value = 0.0)
{
    return FieldSpec{name, at,      kind, stored_width(kind), value, Unit(), 0, LegacyRule::None, 0,
                     0,    nullptr, 0};
}

// The helpers take a field by value and return the changed copy. That lets them wrap one another
// inside a constant expression, as the macros below do.
constexpr FieldSpec bounded(FieldSpec field, uint32_t bound)
{
    field.bound = bound;
    return field;
}

// The links are record offsets of the partner fields. Since AT adds 16, a real link is never 0,
// which leaves 0 free to mean that there is no partner; link2 relies on this for rules with a
// single partner.
constexpr FieldSpec rule(FieldSpec field, LegacyRule legacy, uint16_t link, uint16_t link2 = 0)
{
    field.legacy = legacy;
    field.link = link;
    field.link2 = link2;
    return field;
}

// The field starts at the unitSize member, the start of the unit's block in the record, and
// carries its default unit here instead of in the numeric value.
constexpr FieldSpec unit_field(uint16_t at, Unit unit)
{
    FieldSpec field = make("unit", at, FieldKind::Unit);
    field.unit = unit;
    return field;
}

template <size_t N>
constexpr FieldSpec spec_field(const char* name, uint16_t at, const FieldSpec (&overrides)[N])
{
    // Only a pointer to the overrides is kept, so the array must have static storage, as the
    // tables at namespace scope do. The count comes from the array type and cannot drift from its
    // length, but it is narrowed to a byte.
    FieldSpec field = make(name, at, FieldKind::Spec);
    field.overrides = overrides;
    field.overrideCount = static_cast<uint8_t>(N);
    return field;
}

// The record offset of a member of a parameter record.
#define AT(Record, member) static_cast<uint16_t>(16 + offsetof(Record, member))

// The member's own name becomes the field name through #m. Renaming a member in the structure
// therefore also changes the name in the catalogue.
#define BYTE(R, m, v) make(#m, AT(R, m), FieldKind::Byte, v)
#define FLAG(R, m, v) make(#m, AT(R, m), FieldKind::Flag, v)
#define HALF(R, m, v) make(#m, AT(R, m), FieldKind::Half, v)
#define WORD(R, m, v) make(#m, AT(R, m), FieldKind::Word, v)
#define ENUM(R, m, v) make(#m, AT(R, m), FieldKind::Enum, v)
// The last argument is the bound attached to the enum, as in octRange with default 0 and bound 9.
#define ENUM_BELOW(R, m, v, n) bounded(make(#m, AT(R, m), FieldKind::Enum, v), n)
#define FLOAT(R, m, v) make(#m, AT(R, m), FieldKind::Float, v)
#define DOUBLE(R, m, v) make(#m, AT(R, m), FieldKind::Double, v)
#define UNIT(R, u) unit_field(AT(R, unitSize), u)
// Compound fields such as windows, order lists and severities have no default in the table; their
// numeric value stays at 0.0.
#define WINDOW(R, m) make(#m, AT(R, m), FieldKind::Window)
#define ORDERS(R, m) make(#m, AT(R, m), FieldKind::Orders)
#define SEVERITY(R, m) make(#m, AT(R, m), FieldKind::Severity)
// The block has no other use in the tables, but its row must stay: its stored width is part of the
// record size, and the fields after it depend on its place.
#define REMOVED(R) make("removedBlock", AT(R, removedBlock), FieldKind::RemovedBlock)

// The old upper frequency is tied to both fmax and fs, so it can be used only for a record that
// has all three members; anything else fails to compile.
#define FMAX_LEGACY(R) rule(FLOAT(R, fmaxLegacy, 0.0), LegacyRule::FmaxLegacy, AT(R, fmax), AT(R, fs))
// The old one-byte count points to the new word, and AVGNUM points back. The default is an
// argument because it varies: 4 for FrespParams, 0 for PhaseShiftParams and 1 in the other tables
// that use it.
#define AVGNUM_LEGACY(R, v) rule(BYTE(R, avgnumLegacy, v), LegacyRule::AvgnumLegacy, AT(R, avgnum))
// This needs the legacy byte in the same record. Tables without one, such as kZoktSpec, list
// avgnum as a plain WORD.
#define AVGNUM(R) rule(WORD(R, avgnum, 1), LegacyRule::Avgnum, AT(R, avgnumLegacy))
#define APS_RESOLUTION_LEGACY(R, v)                                                                          \
    rule(BYTE(R, apsResolutionLegacy, v), LegacyRule::ApsResolutionLegacy, AT(R, apsResolution))
// The resolution follows the same pattern as the averaging count: a legacy byte and a word, each
// linked to the other. The word defaults to 4 in both records that use it, the byte to 255 or 0.
#define APS_RESOLUTION(R)                                                                                    \
    rule(WORD(R, apsResolution, 4), LegacyRule::ApsResolution, AT(R, apsResolutionLegacy))
#define APS_VALUE(R) rule(WORD(R, apsValue, 0), LegacyRule::ApsValue, AT(R, fmax))

// clang-format off
// ------------------------------------------------ vibration, time, spectrum

constexpr FieldSpec kWideband[] = {
    ENUM(WidebandParams, detectType, 0),
    FLOAT(WidebandParams, fmin, 10.0),
    FMAX_LEGACY(WidebandParams),
    BYTE(WidebandParams, channel, 0),
    WORD(WidebandParams, samples, 4096),
    AVGNUM_LEGACY(WidebandParams, 1),
    UNIT(WidebandParams, units::mm_s),
    FLAG(WidebandParams, triggerControl, 0),
    REMOVED(WidebandParams),
    ENUM(WidebandParams, statAvgType, 0),
    AVGNUM(WidebandParams),
    FLOAT(WidebandParams, fs, 0.0),
    FLOAT(WidebandParams, fmax, 1000.0),
};

// The rows follow the stored order, so they may not be sorted or grouped. The current fmax stands
// at the end, while the legacy one keeps its place near the start.
constexpr FieldSpec kTime[] = {
    FLOAT(TimeParams, fmin, 10.0),
    FMAX_LEGACY(TimeParams),
    BYTE(TimeParams, channel, 0),
    WORD(TimeParams, samples, 4096),
    AVGNUM_LEGACY(TimeParams, 1),
    UNIT(TimeParams, units::mm_s),
    FLAG(TimeParams, triggerControl, 0),
    AVGNUM(TimeParams),
    FLOAT(TimeParams, fs, 0.0),
    FLOAT(TimeParams, fmax, 1000.0),
};

// Here fmin comes after the trigger flag and not at the head as in kTime, so the two tables cannot
// be merged despite their similar fields.
constexpr FieldSpec kOrbit[] = {
    FMAX_LEGACY(OrbitParams),
    BYTE(OrbitParams, channel, 0),
    BYTE(OrbitParams, channel2, 1),
    WORD(OrbitParams, samples, 4096),
    AVGNUM_LEGACY(OrbitParams, 1),
    UNIT(OrbitParams, units::um),
    FLAG(OrbitParams, triggerControl, 0),
    FLOAT(OrbitParams, fmin, 0.0),
    AVGNUM(OrbitParams),
    FLOAT(OrbitParams, fs, 0.0),
    FLOAT(OrbitParams, fmax, 1000.0),
};

// Two types use this table, the spectrum and the drive-bearing spectrum, so a change to a default
// here reaches both. The second channel and window are stored in every case, also when full is
// off.
constexpr FieldSpec kSpec[] = {
    FLOAT(SpecParams, fmin, 10.0),
    FLOAT(SpecParams, fmax, 1600.0),
    BYTE(SpecParams, channel, 0),
    WORD(SpecParams, lines, 1600),
    AVGNUM_LEGACY(SpecParams, 1),
    BYTE(SpecParams, overlap, 0),
    WINDOW(SpecParams, window),
    UNIT(SpecParams, units::mm_s),
    ENUM(SpecParams, avgtype, 0),
    FLAG(SpecParams, truezoom, 0),
    FLOAT(SpecParams, fcenter, 6400.0),
    FLAG(SpecParams, full, 0),
    BYTE(SpecParams, channel2, 1),
    WINDOW(SpecParams, window2),
    AVGNUM(SpecParams),
    FLOAT(SpecParams, fs, 0.0),
};

// Compared with kSpec, the second channel directly follows the first and there is no averaging
// type or zoom.
constexpr FieldSpec kType5[] = {
    FLOAT(Type5Params, fmin, 10.0),
    FLOAT(Type5Params, fmax, 6400.0),
    BYTE(Type5Params, channel, 0),
    BYTE(Type5Params, channel2, 1),
    WORD(Type5Params, lines, 1600),
    AVGNUM_LEGACY(Type5Params, 1),
    BYTE(Type5Params, overlap, 0),
    WINDOW(Type5Params, window),
    UNIT(Type5Params, units::gAcc),
    AVGNUM(Type5Params),
};

// The limits check reads this record through Type8Params. The fields up to the unit must therefore
// keep the same places as in that structure; processorValue may follow because nothing there
// overlaps it.
constexpr FieldSpec kZoktTime[] = {
    FLOAT(ZoktTimeParams, fmin, 500.0),
    FLOAT(ZoktTimeParams, fs, 1024.0),
    BYTE(ZoktTimeParams, channel, 0),
    WORD(ZoktTimeParams, samples, 4096),
    UNIT(ZoktTimeParams, units::gAcc),
    WORD(ZoktTimeParams, processorValue, 0),
};

// The second channel is a single byte after the first, ahead of the samples word. The two records
// differ by 4 bytes in memory, 60 against 56, which is the processorValue word that only the other
// one has.
constexpr FieldSpec kType8[] = {
    FLOAT(Type8Params, fmin, 500.0),
    FLOAT(Type8Params, fs, 1024.0),
    BYTE(Type8Params, channel, 0),
    BYTE(Type8Params, channel2, 1),
    WORD(Type8Params, samples, 4096),
    UNIT(Type8Params, units::gAcc),
};

// The frequency response stores no unit and no lower frequency, and both of its windows have a
// place in the record.
constexpr FieldSpec kFresp[] = {
    BYTE(FrespParams, channel, 0),
    BYTE(FrespParams, channel2, 1),
    FLOAT(FrespParams, fmax, 800.0),
    WORD(FrespParams, lines, 800),
    AVGNUM_LEGACY(FrespParams, 4),
    BYTE(FrespParams, overlap, 0),
    ENUM(FrespParams, frespResult, 0),
    WINDOW(FrespParams, window),
    WINDOW(FrespParams, window2),
    AVGNUM(FrespParams),
};

// The component was placed after avgnum, at the end of the stored order, not beside the detection
// type it is read with.
constexpr FieldSpec kDemodWideband[] = {
    ENUM(DemodWidebandParams, detectType, 0),
    FLOAT(DemodWidebandParams, fmin, 500.0),
    FLOAT(DemodWidebandParams, fmax, 25600.0),
    BYTE(DemodWidebandParams, channel, 0),
    WORD(DemodWidebandParams, samples, 4096),
    UNIT(DemodWidebandParams, units::gAcc),
    AVGNUM_LEGACY(DemodWidebandParams, 1),
    REMOVED(DemodWidebandParams),
    ENUM(DemodWidebandParams, statAvgType, 0),
    AVGNUM(DemodWidebandParams),
    ENUM(DemodWidebandParams, component, 0),
};

// The envelope value is listed as a word, but the limits check reads its bits as a float. A
// default of 0 works for both views, because a float with all bits clear is 0.0; another default
// would have to be given as the float's bit pattern.
constexpr FieldSpec kDemodSpec[] = {
    FLOAT(DemodSpecParams, fmin, 500.0),
    FLOAT(DemodSpecParams, fmax, 25600.0),
    WORD(DemodSpecParams, envValue, 0),
    FLOAT(DemodSpecParams, envRange, 1600.0),
    BYTE(DemodSpecParams, channel, 0),
    WORD(DemodSpecParams, lines, 1600),
    WINDOW(DemodSpecParams, window),
    UNIT(DemodSpecParams, units::gAcc),
    AVGNUM_LEGACY(DemodSpecParams, 1),
    BYTE(DemodSpecParams, overlap, 0),
    ENUM(DemodSpecParams, avgtype, 0),
    AVGNUM(DemodSpecParams),
};

// There is no averaging count in this record, in either the old or the new form.
constexpr FieldSpec kDemodTime[] = {
    FLOAT(DemodTimeParams, fmin, 500.0),
    FLOAT(DemodTimeParams, fmax, 25600.0),
    BYTE(DemodTimeParams, channel, 0),
    WORD(DemodTimeParams, samples, 4096),
    UNIT(DemodTimeParams, units::gAcc),
};

constexpr FieldSpec kZoktDemodTime[] = {
    FLOAT(ZoktDemodTimeParams, fmin, 500.0),
    FLOAT(ZoktDemodTimeParams, fs, 1024.0),
    BYTE(ZoktDemodTimeParams, channel, 0),
    WORD(ZoktDemodTimeParams, samples, 4096),
    UNIT(ZoktDemodTimeParams, units::gAcc),
};

// The averaging type is a plain word here, where the other tables with an avgtype or statAvgType
// use an enum. The table serves both DT_SMAX and DT_COMPLEX_SMAX.
constexpr FieldSpec kSmax[] = {
    FMAX_LEGACY(SmaxParams),
    BYTE(SmaxParams, channel, 0),
    BYTE(SmaxParams, channel2, 1),
    WORD(SmaxParams, samples, 4096),
    AVGNUM_LEGACY(SmaxParams, 1),
    UNIT(SmaxParams, units::um),
    FLAG(SmaxParams, triggerControl, 0),
    REMOVED(SmaxParams),
    WORD(SmaxParams, avgType, 0),
    FLOAT(SmaxParams, fmin, 0.0),
    AVGNUM(SmaxParams),
    FLOAT(SmaxParams, fs, 0.0),
    FLOAT(SmaxParams, fmax, 1000.0),
};

constexpr FieldSpec kCepstrum[] = {
    FLOAT(CepstrumParams, fmin, 10.0),
    FLOAT(CepstrumParams, fmax, 1600.0),
    BYTE(CepstrumParams, channel, 0),
    WORD(CepstrumParams, lines, 1600),
    AVGNUM_LEGACY(CepstrumParams, 1),
    BYTE(CepstrumParams, overlap, 0),
    WINDOW(CepstrumParams, window),
    UNIT(CepstrumParams, units::mm_s),
    AVGNUM(CepstrumParams),
};

// Shared by the plain and the demodulated spectrum of this family, so both types start from the
// same defaults.
constexpr FieldSpec kZoktSpec[] = {
    FLOAT(ZoktSpecParams, fmin, 500.0),
    FLOAT(ZoktSpecParams, fs, 1024.0),
    BYTE(ZoktSpecParams, channel, 0),
    UNIT(ZoktSpecParams, units::gAcc),
    WORD(ZoktSpecParams, lines, 1600),
    BYTE(ZoktSpecParams, overlap, 0),
    WINDOW(ZoktSpecParams, window),
    ENUM(ZoktSpecParams, avgtype, 0),
    WORD(ZoktSpecParams, avgnum, 1),
};

// The detection type stands near the end here, while in kWideband it comes first. Again two types
// share the one table.
constexpr FieldSpec kZoktWideband[] = {
    FLOAT(ZoktWidebandParams, fmin, 500.0),
    FLOAT(ZoktWidebandParams, fs, 1024.0),
    BYTE(ZoktWidebandParams, channel, 0),
    WORD(ZoktWidebandParams, samples, 4096),
    UNIT(ZoktWidebandParams, units::gAcc),
    ENUM(ZoktWidebandParams, detectType, 0),
    ENUM(ZoktWidebandParams, statAvgType, 0),
    WORD(ZoktWidebandParams, avgnum, 1),
};

// The default band of 500 to 25600 is checked against the limits of an overall value, although the
// record is its own.
constexpr FieldSpec kVfdBearing[] = {
    FLOAT(VfdBearingParams, fmin, 500.0),
    FLOAT(VfdBearingParams, fmax, 25600.0),
    BYTE(VfdBearingParams, channel, 0),
    UNIT(VfdBearingParams, units::gAcc),
    ENUM(VfdBearingParams, statAvgType, 0),
    WORD(VfdBearingParams, avgnum, 1),
};

// ------------------------------------ speed, DC, orders, octaves, special

constexpr FieldSpec kSpeed[] = {
    BYTE(SpeedParams, channel, 0),
    AVGNUM_LEGACY(SpeedParams, 1),
    UNIT(SpeedParams, units::RPM),
    REMOVED(SpeedParams),
    ENUM(SpeedParams, statAvgType, 0),
    AVGNUM(SpeedParams),
};

// Row for row the same as kSpeed apart from the default unit. The limits check depends on this,
// since it reads a DC record through the speed structure; a field added to one must be added to
// the other.
constexpr FieldSpec kDc[] = {
    BYTE(DcParams, channel, 0),
    AVGNUM_LEGACY(DcParams, 1),
    UNIT(DcParams, units::mV),
    REMOVED(DcParams),
    ENUM(DcParams, statAvgType, 0),
    AVGNUM(DcParams),
};

// Neither frequencies nor samples are stored, only the channel pair, the unit and the averaging
// count.
constexpr FieldSpec kCenterLine[] = {
    BYTE(CenterLineParams, channel, 0),
    BYTE(CenterLineParams, channel2, 1),
    AVGNUM_LEGACY(CenterLineParams, 1),
    UNIT(CenterLineParams, units::um),
    AVGNUM(CenterLineParams),
};

constexpr FieldSpec kBinaryInput[] = {
    BYTE(BinaryInputParams, channel, 0),
};

// The resolution is a plain word with no legacy byte, unlike the one in kAps.
constexpr FieldSpec kOrda[] = {
    WORD(OrdaParams, orderMode, 3),
    BYTE(OrdaParams, channel, 0),
    AVGNUM_LEGACY(OrdaParams, 1),
    ORDERS(OrdaParams, orders),
    UNIT(OrdaParams, units::gAcc),
    ENUM(OrdaParams, avgtype, 0),
    AVGNUM(OrdaParams),
    WORD(OrdaParams, orderResolution, 4),
    FLOAT(OrdaParams, fmax, 3200.0),
};

// The frequency is a double between 4-byte fields and may lie off its natural alignment, so code
// that takes its address has to copy it, as the limits check does.
constexpr FieldSpec kAps[] = {
    WORD(ApsParams, orderMode, 3),
    BYTE(ApsParams, channel, 0),
    AVGNUM_LEGACY(ApsParams, 1),
    UNIT(ApsParams, units::gAcc),
    APS_RESOLUTION_LEGACY(ApsParams, 255),
    ENUM(ApsParams, avgtype, 0),
    AVGNUM(ApsParams),
    FLOAT(ApsParams, order, 1.0),
    APS_RESOLUTION(ApsParams),
    DOUBLE(ApsParams, frequency, 0.0),
    APS_VALUE(ApsParams),
    FLOAT(ApsParams, fmax, 3200.0),
};

// The legacy bytes default to 0 here and not to 1 and 255 as in kAps, although the linked words
// have the same defaults in both.
constexpr FieldSpec kPhaseShift[] = {
    BYTE(PhaseShiftParams, channel, 0),
    BYTE(PhaseShiftParams, channel2, 1),
    AVGNUM_LEGACY(PhaseShiftParams, 0),
    APS_RESOLUTION_LEGACY(PhaseShiftParams, 0),
    DOUBLE(PhaseShiftParams, frequency, 0.0),
    AVGNUM(PhaseShiftParams),
    FLOAT(PhaseShiftParams, order, 1.0),
    APS_RESOLUTION(PhaseShiftParams),
    APS_VALUE(PhaseShiftParams),
    FLOAT(PhaseShiftParams, fmax, 3200.0),
};

constexpr FieldSpec kFilteredOrbit[] = {
    BYTE(FilteredOrbitParams, channel, 0),
    BYTE(FilteredOrbitParams, channel2, 1),
    AVGNUM_LEGACY(FilteredOrbitParams, 1),
    ORDERS(FilteredOrbitParams, orders),
    UNIT(FilteredOrbitParams, units::gAcc),
    ENUM(FilteredOrbitParams, avgtype, 0),
    AVGNUM(FilteredOrbitParams),
    WORD(FilteredOrbitParams, orderResolution, 4),
    FLOAT(FilteredOrbitParams, fmax, 3200.0),
};

// The last row is kept in memory but takes no stored bytes: the rows before it already make up the
// stored size of 84. It still takes part in the layout check, so its offset must follow the
// window.
constexpr FieldSpec kOrderSpectrum[] = {
    BYTE(OrderSpectrumParams, channel, 0),
    AVGNUM_LEGACY(OrderSpectrumParams, 1),
    UNIT(OrderSpectrumParams, units::gAcc),
    ENUM(OrderSpectrumParams, avgtype, 0),
    WORD(OrderSpectrumParams, lines, 400),
    FLOAT(OrderSpectrumParams, numOrders, 25.0),
    FLOAT(OrderSpectrumParams, fmax, 3200.0),
    FLAG(OrderSpectrumParams, full, 0),
    BYTE(OrderSpectrumParams, channel2, 1),
    AVGNUM(OrderSpectrumParams),
    WINDOW(OrderSpectrumParams, window),
    make("fmin", AT(OrderSpectrumParams, fmin), FieldKind::MemoryOnly, 0.0),
};

// The resolution has a default of 0 and no legacy partner, so no conversion rule applies to it.
constexpr FieldSpec kOrderTime[] = {
    BYTE(OrderTimeParams, channel, 0),
    UNIT(OrderTimeParams, units::gAcc),
    FLOAT(OrderTimeParams, fmax, 3200.0),
    WORD(OrderTimeParams, apsResolution, 0),
    DOUBLE(OrderTimeParams, frequency, 0.0),
};

// No unit is stored, and the limits check of this type accordingly tests none.
constexpr FieldSpec kOrderAnalyzer[] = {
    BYTE(OrderAnalyzerParams, channel, 0),
    DOUBLE(OrderAnalyzerParams, analyzerFactor, 1.0),
    WORD(OrderAnalyzerParams, analyzerValue, 0),
    FLOAT(OrderAnalyzerParams, fmax, 3200.0),
    WORD(OrderAnalyzerParams, apsResolution, 0),
    DOUBLE(OrderAnalyzerParams, frequency, 0.0),
};

// Each enum has its own bound. The table is shared with the sound level, so a change of a bound
// affects both types.
constexpr FieldSpec kOctave[] = {
    BYTE(OctaveSpectrumParams, channel, 0),
    ENUM_BELOW(OctaveSpectrumParams, octResolution, 0, 4),
    ENUM_BELOW(OctaveSpectrumParams, octRange, 0, 9),
    ENUM_BELOW(OctaveSpectrumParams, octWeighting, 0, 5),
    ENUM_BELOW(OctaveSpectrumParams, avgtype, 0, 3),
    AVGNUM_LEGACY(OctaveSpectrumParams, 1),
    UNIT(OctaveSpectrumParams, units::Pa),
    AVGNUM(OctaveSpectrumParams),
};

// The time word stands before the unit and takes up the room that octRange has in kOctave. This
// keeps the unit at the same place in both records, which the limits check relies on.
constexpr FieldSpec kEqSoundLevel[] = {
    BYTE(EqSoundLevelParams, channel, 0),
    ENUM_BELOW(EqSoundLevelParams, octResolution, 0, 4),
    ENUM_BELOW(EqSoundLevelParams, octWeighting, 0, 5),
    ENUM_BELOW(EqSoundLevelParams, avgtype, 0, 3),
    AVGNUM_LEGACY(EqSoundLevelParams, 1),
    WORD(EqSoundLevelParams, time, 1),
    UNIT(EqSoundLevelParams, units::Pa),
    AVGNUM(EqSoundLevelParams),
};

// Velocity and acceleration each have a lower frequency and a multiplier for the limits, and both
// multipliers start at 1.0, which leaves the limits unscaled.
constexpr FieldSpec kMerol[] = {
    BYTE(MerolParams, channel, 0),
    WORD(MerolParams, merolMode, 5),
    FLOAT(MerolParams, velFmin, 10.0),
    FLOAT(MerolParams, velLimitsMultiplier, 1.0),
    FLOAT(MerolParams, accFmin, 500.0),
    FLOAT(MerolParams, accLimitsMultiplier, 1.0),
    WORD(MerolParams, merolValue, 0),
};

// The recorder has two compound fields and no plain ones. Their contents are described by their
// field kinds, not by this table.
constexpr FieldSpec kRecorder[] = {
    make("signalSource", AT(RecorderParams, signalSource), FieldKind::SignalSource),
    make("recordSettings", AT(RecorderParams, recordSettings), FieldKind::RecordSettings),
};

// The three-channel flag is on by default and matches the default channels 0, 1 and 2.
constexpr FieldSpec kMcsa[] = {
    FLAG(McsaParams, threeChannels, 1),
    BYTE(McsaParams, channel, 0),
    BYTE(McsaParams, channel2, 1),
    BYTE(McsaParams, channel3, 2),
    HALF(McsaParams, mcsaCount1, 1),
    HALF(McsaParams, mcsaCount2, 0),
    FLOAT(McsaParams, mcsaValue1, -1.0),
    FLOAT(McsaParams, mcsaValue2, -1.0),
};

// The two spectra of the Sorvu point: velocity and acceleration.
constexpr FieldSpec kSorvuVelocity[] = {
    FLOAT(SpecParams, fmin, 10.0),
    FLOAT(SpecParams, fmax, 1600.0),
    WORD(SpecParams, lines, 1600),
    UNIT(SpecParams, units::mm_s),
};

// The offsets are those of fields within SpecParams, not within the Sorvu-point record. Only four
// fields are listed, the same four as for the velocity, with a higher band and 6400 lines.
constexpr FieldSpec kSorvuAcceleration[] = {
    FLOAT(SpecParams, fmin, 500.0),
    FLOAT(SpecParams, fmax, 25600.0),
    WORD(SpecParams, lines, 6400),
    UNIT(SpecParams, units::gAcc),
};

// The two nested spectra are one field each and carry their own default lists. They must be
// declared after those lists, which they point to.
constexpr FieldSpec kSorvuPoint[] = {
    WORD(SorvuPointParams, machine_id, 0),
    WORD(SorvuPointParams, machine_part_id, 0),
    BYTE(SorvuPointParams, channel, 0),
    ENUM(SorvuPointParams, direction, 0),
    WORD(SorvuPointParams, bearing_type, 0),
    WORD(SorvuPointParams, machine_type, 0),
    SEVERITY(SorvuPointParams, machine_severity),
    SEVERITY(SorvuPointParams, bearing_severity),
    spec_field("vel_spec", AT(SorvuPointParams, vel_spec), kSorvuVelocity),
    spec_field("acc_spec", AT(SorvuPointParams, acc_spec), kSorvuAcceleration),
    WORD(SorvuPointParams, diagnostic_type, 0),
    FLOAT(SorvuPointParams, vel_th, 0.0),
    FLOAT(SorvuPointParams, acc_th, 0.0),
};

// clang-format on
#undef AT
#undef BYTE
#undef FLAG
#undef HALF
#undef WORD
#undef ENUM
#undef ENUM_BELOW
#undef FLOAT
#undef DOUBLE
#undef UNIT
#undef WINDOW
#undef ORDERS
#undef SEVERITY
#undef REMOVED
#undef FMAX_LEGACY
#undef AVGNUM_LEGACY
#undef AVGNUM
#undef APS_RESOLUTION_LEGACY
#undef APS_RESOLUTION
#undef APS_VALUE

// ----------------------------------------------------------------- records

template <size_t N>
constexpr RecordSpec record(const char* name, uint32_t memorySize, uint32_t storedSize, uint32_t sizeWord,
                            const FieldSpec (&fields)[N])
{
    // The field count is taken from the array type, so adding a row to a table needs no change
    // here, but the stored size in the record's line must grow by the row's width.
    return RecordSpec{name, memorySize, storedSize, sizeWord, fields, static_cast<uint32_t>(N)};
}

// clang-format off
// name, size in memory, stored size (size word included), leading word.
constexpr RecordSpec kWidebandRecord = record("WidebandParams", 88, 79, 88, kWideband);
// The stored size is the size word 4, three one-byte fields, the unit of 36 and six 4-byte fields:
// 4 + 3 + 36 + 24 = 67. The memory size is larger because of the padding after the one-byte
// fields.
constexpr RecordSpec kTimeRecord = record("TimeParams", 76, 67, 76, kTime);
// One byte more than the time record for the second channel, but the same size in memory, where
// that byte falls into padding.
constexpr RecordSpec kOrbitRecord = record("OrbitParams", 76, 68, 76, kOrbit);
constexpr RecordSpec kSpecRecord = record("SpecParams", 124, 114, 124, kSpec);
constexpr RecordSpec kType5Record = record("Type5Params", 84, 80, 84, kType5);
constexpr RecordSpec kZoktTimeRecord = record("ZoktTimeParams", 60, 57, 60, kZoktTime);
constexpr RecordSpec kType8Record = record("Type8Params", 56, 54, 56, kType8);
constexpr RecordSpec kFrespRecord = record("FrespParams", 68, 64, 68, kFresp);
constexpr RecordSpec kDemodWidebandRecord = record("DemodWidebandParams", 80, 74, 80, kDemodWideband);
constexpr RecordSpec kDemodSpecRecord = record("DemodSpecParams", 96, 91, 96, kDemodSpec);
constexpr RecordSpec kDemodTimeRecord = record("DemodTimeParams", 56, 53, 56, kDemodTime);
// The rows add up to 53 as for the demodulated time signal, yet the structure is 60 bytes and not
// 56. The layout check allows room after the last field.
constexpr RecordSpec kZoktDemodTimeRecord = record("ZoktDemodTimeParams", 60, 53, 60, kZoktDemodTime);
constexpr RecordSpec kSmaxRecord = record("SmaxParams", 84, 76, 84, kSmax);
constexpr RecordSpec kCepstrumRecord = record("CepstrumParams", 84, 79, 84, kCepstrum);
constexpr RecordSpec kZoktSpecRecord = record("ZoktSpecParams", 88, 82, 88, kZoktSpec);
constexpr RecordSpec kZoktWidebandRecord = record("ZoktWidebandParams", 68, 65, 68, kZoktWideband);
constexpr RecordSpec kVfdBearingRecord = record("VfdBearingParams", 60, 57, 60, kVfdBearing);
constexpr RecordSpec kSpeedRecord = record("SpeedParams", 56, 54, 56, kSpeed);
constexpr RecordSpec kDcRecord = record("DcParams", 56, 54, 56, kDc);
constexpr RecordSpec kCenterLineRecord = record("CenterLineParams", 48, 47, 48, kCenterLine);
// The smallest record with a field: the size word and one channel byte make 5 stored bytes, padded
// to 8 in memory.
constexpr RecordSpec kBinaryInputRecord = record("BinaryInputParams", 8, 5, 8, kBinaryInput);
constexpr RecordSpec kOrdaRecord = record("OrdaParams", 72, 68, 72, kOrda);
constexpr RecordSpec kApsRecord = record("ApsParams", 96, 79, 96, kAps);
constexpr RecordSpec kPhaseShiftRecord = record("PhaseShiftParams", 40, 36, 40, kPhaseShift);
constexpr RecordSpec kFilteredOrbitRecord = record("FilteredOrbitParams", 68, 65, 68, kFilteredOrbit);
constexpr RecordSpec kOrderSpectrumRecord = record("OrderSpectrumParams", 92, 84, 92, kOrderSpectrum);
constexpr RecordSpec kOrderTimeRecord = record("OrderTimeParams", 64, 57, 64, kOrderTime);
constexpr RecordSpec kOrderAnalyzerRecord = record("OrderAnalyzerParams", 40, 33, 40, kOrderAnalyzer);
constexpr RecordSpec kOctaveRecord = record("OctaveSpectrumParams", 68, 62, 68, kOctave);
constexpr RecordSpec kEqSoundLevelRecord = record("EqSoundLevelParams", 68, 62, 68, kEqSoundLevel);
constexpr RecordSpec kMerolRecord = record("MerolParams", 32, 29, 32, kMerol);
// The leading word is 0 here and not the size in memory, as it also is for the empty record and
// the Sorvu point.
constexpr RecordSpec kRecorderRecord = record("RecorderParams", 76, 67, 0, kRecorder);
// Written out because record() needs an array and an array cannot be empty. The block still exists
// in storage, as 4 bytes holding the leading word alone.
constexpr RecordSpec kEmptyRecord = RecordSpec{"IRCameraParams", 4, 4, 0, nullptr, 0};
// Stored and memory size agree, since the flag, three bytes and two halves fill 8 bytes without
// padding.
constexpr RecordSpec kMcsaRecord = record("McsaParams", 20, 20, 20, kMcsa);
constexpr RecordSpec kSorvuPointRecord = record("SorvuPointParams", 368, 345, 0, kSorvuPoint);
// DT_IR_TEMPERATURE and DT_ULTRASOUND: no parameters and no stored block.
constexpr RecordSpec kNoParamsRecord = RecordSpec{"none", 0, 0, 0, nullptr, 0};

// The record of each effective type. Types not listed have none: 0, 36 to
// 46, and DT_DENSITY and DT_MIN_MAX, which use their inner type's record.
struct TypeRecord {
    int32_t type;
    // Points to one of the constants above; several types may share a record, so its address does
    // not identify a type.
    const RecordSpec* record;
};

// The rows may stand in any order because they are placed by type number. If a type were listed
// twice, the later row would win without a message.
constexpr TypeRecord kTypeRecords[] = {
    {DT_WIDEBAND, &kWidebandRecord},
    {DT_TIME, &kTimeRecord},
    {DT_ORBIT, &kOrbitRecord},
    {DT_SPEC, &kSpecRecord},
    {5, &kType5Record},
    {DT_SPEED, &kSpeedRecord},
    {DT_ZOKT_TIME, &kZoktTimeRecord},
    {8, &kType8Record},
    {DT_ORDERS, &kOrdaRecord},
    {DT_APS, &kApsRecord},
    {DT_FRESP, &kFrespRecord},
    {DT_DEMOD_WIDEBAND, &kDemodWidebandRecord},
    {DT_DEMOD_SPEC, &kDemodSpecRecord},
    {DT_DEMOD_TIME, &kDemodTimeRecord},
    {DT_DC, &kDcRecord},
    {DT_CENTER_LINE, &kCenterLineRecord},
    {DT_SMAX, &kSmaxRecord},
    {DT_BINARY_INPUT, &kBinaryInputRecord},
    {DT_OCTAVE_SPECTRUM, &kOctaveRecord},
    {DT_SOUND_LEVEL, &kOctaveRecord},
    {DT_EQ_SOUND_LEVEL, &kEqSoundLevelRecord},
    {DT_CEPSTRUM, &kCepstrumRecord},
    {DT_MEROL, &kMerolRecord},
    {DT_PHASE_SHIFT, &kPhaseShiftRecord},
    {DT_RECORD, &kRecorderRecord},
    {DT_IR_TEMPERATURE, &kNoParamsRecord},
    {DT_ULTRASOUND, &kNoParamsRecord},
    {DT_FILTERED_ORBIT, &kFilteredOrbitRecord},
    {DT_ORDER_SPECTRUM, &kOrderSpectrumRecord},
    {DT_IR_CAMERA, &kEmptyRecord},
    {DT_IMAGE, &kEmptyRecord},
    {DT_MCSA, &kMcsaRecord},
    {DT_COMPLEX_SMAX, &kSmaxRecord},
    {DT_ZOKT_DEMOD_TIME, &kZoktDemodTimeRecord},
    {DT_ZOKT_SPEC, &kZoktSpecRecord},
    {DT_ZOKT_DEMOD_SPEC, &kZoktSpecRecord},
    {DT_ZOKT_WIDEBAND, &kZoktWidebandRecord},
    {DT_ZOKT_DEMOD_WIDEBAND, &kZoktWidebandRecord},
    {DT_SORVU_POINT, &kSorvuPointRecord},
    {DT_VFD_BEARING, &kVfdBearingRecord},
    {DT_VFD_BEARING_SPEC, &kSpecRecord},
    {DT_ORDER_TIME, &kOrderTimeRecord},
    {DT_ORDER_ANALYZER, &kOrderAnalyzerRecord},
};

constexpr std::array<const RecordSpec*, kDataTypeCount> records_by_type()
{
    // The empty braces set every entry to null, so a type without a row yields null rather than an
    // undefined pointer.
    std::array<const RecordSpec*, kDataTypeCount> byType{};
    // The table is built at compile time, where an index outside the array is an error. A type
    // number of kDataTypeCount or more therefore stops the build.
    for (const TypeRecord& row : kTypeRecords)
        byType[row.type] = row.record;
    return byType;
}

// By effective type, 0 to 56.
constexpr std::array<const RecordSpec*, kDataTypeCount> kRecordByType = records_by_type();

// clang-format on
// The catalogue agrees with itself: the stored size is the size word plus
// the fields' widths, the fields follow each other in memory without
// overlapping and fit the record, and each rule's linked fields exist.
constexpr bool fields_consistent(const RecordSpec& spec)
{
    // The size word counts only for records that have a stored block; the record without
    // parameters starts and must end at 0.
    uint32_t stored = spec.storedSize == 0 ? 0 : 4;
    // The first free offset is 20: 16 for the base that AT adds and 4 for the size word. For the
    // binary input the channel byte may start there, and the record must end by 16 + 8 = 24.
    uint32_t next = 16 + (spec.memorySize >= 4 ? 4 : 0); // after the size word
    for (uint32_t i = 0; i < spec.fieldCount; ++i) {
        const FieldSpec& field = spec.fields[i];
        // An offset beyond the expected one is fine, as padding leaves gaps. One before it means
        // that two fields overlap or that rows are out of declared order.
        if (field.width != stored_width(field.kind) || field.offset < next)
            return false;
        // The position advances by the width in memory, while the sum advances by the stored
        // width; the two can differ, as for a field kept in memory only.
        next = field.offset + memory_width(field.kind);
        stored += field.width;
        // Only a missing first link is caught. Whether the link points to the right field is not
        // tested here.
        if (field.legacy != LegacyRule::None && field.link == 0)
            return false;
    }
    // The stored size must match exactly, but the fields may end before the structure does, which
    // leaves room for tail padding.
    return stored == spec.storedSize && next <= 16 + spec.memorySize;
}

constexpr bool catalogue_consistent()
{
    // The walk goes by type, so a record that no type refers to is not checked. Shared records are
    // checked once per type, with the same result.
    for (const RecordSpec* spec : kRecordByType) {
        if (spec != nullptr && !fields_consistent(*spec))
            return false;
    }
    return true;
}

// A wrong size or a misplaced row stops the build here. The message does not say which record is
// at fault, so start with the one changed last.
static_assert(catalogue_consistent(), "a record's fields do not add up to its stored size or layout");
// The memory sizes are typed in by hand, so each is compared with its structure. A member added to
// a structure without a change to its line above fails here, provided it alters the size. A new
// record needs its own line in this list.
static_assert(
    kWidebandRecord.memorySize == sizeof(WidebandParams) && kTimeRecord.memorySize == sizeof(TimeParams) &&
        kOrbitRecord.memorySize == sizeof(OrbitParams) && kSpecRecord.memorySize == sizeof(SpecParams) &&
        kType5Record.memorySize == sizeof(Type5Params) &&
        kZoktTimeRecord.memorySize == sizeof(ZoktTimeParams) &&
        kType8Record.memorySize == sizeof(Type8Params) && kFrespRecord.memorySize == sizeof(FrespParams) &&
        kDemodWidebandRecord.memorySize == sizeof(DemodWidebandParams) &&
        kDemodSpecRecord.memorySize == sizeof(DemodSpecParams) &&
        kDemodTimeRecord.memorySize == sizeof(DemodTimeParams) &&
        kZoktDemodTimeRecord.memorySize == sizeof(ZoktDemodTimeParams) &&
        kSmaxRecord.memorySize == sizeof(SmaxParams) &&
        kCepstrumRecord.memorySize == sizeof(CepstrumParams) &&
        kZoktSpecRecord.memorySize == sizeof(ZoktSpecParams) &&
        kZoktWidebandRecord.memorySize == sizeof(ZoktWidebandParams) &&
        kVfdBearingRecord.memorySize == sizeof(VfdBearingParams) &&
        kSpeedRecord.memorySize == sizeof(SpeedParams) && kDcRecord.memorySize == sizeof(DcParams) &&
        kCenterLineRecord.memorySize == sizeof(CenterLineParams) &&
        kBinaryInputRecord.memorySize == sizeof(BinaryInputParams) &&
        kOrdaRecord.memorySize == sizeof(OrdaParams) && kApsRecord.memorySize == sizeof(ApsParams) &&
        kPhaseShiftRecord.memorySize == sizeof(PhaseShiftParams) &&
        kFilteredOrbitRecord.memorySize == sizeof(FilteredOrbitParams) &&
        kOrderSpectrumRecord.memorySize == sizeof(OrderSpectrumParams) &&
        kOrderTimeRecord.memorySize == sizeof(OrderTimeParams) &&
        kOrderAnalyzerRecord.memorySize == sizeof(OrderAnalyzerParams) &&
        kOctaveRecord.memorySize == sizeof(OctaveSpectrumParams) &&
        kEqSoundLevelRecord.memorySize == sizeof(EqSoundLevelParams) &&
        kMerolRecord.memorySize == sizeof(MerolParams) &&
        kRecorderRecord.memorySize == sizeof(RecorderParams) &&
        kEmptyRecord.memorySize == sizeof(IRCameraParams) && kMcsaRecord.memorySize == sizeof(McsaParams) &&
        kSorvuPointRecord.memorySize == sizeof(SorvuPointParams),
    "the catalogue's sizes in memory are those of the structures");

} // namespace

// Callers must be ready for null: it is returned for numbers out of range and for types without a
// record, such as DT_DENSITY, whose parameters are found under the inner type. A non-null result
// points to constant data that lives as long as the program and is not to be freed.
const RecordSpec* record_spec(int32_t type)
{
    // The range is tested before indexing because the number is an ordinary integer and may be
    // negative.
    if (type < 0 || type >= kDataTypeCount)
        return nullptr;
    return kRecordByType[type];
}

} // namespace k7700::cell
