// The accessors of the data-cell type record: where every field accessor
// finds its field for every type (one table over all types), the conditions
// under which a field exists, the copy forms, and the values derived from
// the parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/sensor.h"
#include "model/celltype/datacelltype.h"

using namespace k7700;

namespace
{

// A record of the type with the type's default parameters.
DataCellTypeParam record_of(int32_t type)
{
    DataCellTypeParam record;
    // The cast takes type numbers that have no named constant, so callers can pass 5, 8, 40 or 60
    // as plain integers. The data type and the parameters come from the same number, so they agree
    // until a test changes one of them.
    record.dataType = static_cast<DataType>(type);
    record.params = default_params(type);
    return record;
}

// Builds a density or min/max record around an inner type. The parameters are the inner type's
// defaults; only the data type is replaced by the outer one and the inner type noted. So
// condensed(DT_DENSITY, DT_SPEED) holds speed parameters, and its channel is found at 20 just as
// on a plain speed record.
DataCellTypeParam condensed(DataType outer, int32_t inner)
{
    DataCellTypeParam record = record_of(inner);
    record.dataType = outer;
    record.innerType = static_cast<DataType>(inner);
    return record;
}

// The record offset a pointer points at; -1 for null.
int offset_in(const DataCellTypeParam& record, const void* place)
{
    // Mapping null to -1 lets one integer comparison check both whether a field exists and where
    // it lies, since a real field cannot have a negative offset.
    if (place == nullptr)
        return -1;
    // The subtraction is done on byte pointers and is meaningful only if the pointer leads into
    // this very record. Callers therefore keep the record in a local variable and hand the same
    // object to the accessor and to this function; a pointer into a copy would give a meaningless
    // number.
    return static_cast<int>(static_cast<const uint8_t*>(place) - reinterpret_cast<const uint8_t*>(&record));
}

using Accessor = std::function<const void*(const DataCellTypeParam&)>;

// Makes one map entry: the method's name as text and a lambda that calls it. The call has no
// argument, which picks the pointer form rather than the copy form, and the result is converted to
// const void* so that accessors of different field types fit one function type.
#define ACCESSOR(Name)                                                                                       \
    {                                                                                                        \
#Name, [](const DataCellTypeParam& r) -> const void* { return r.Name(); }                            \
    }

// Gives the accessors by name, so that the tests can keep their expectations as plain data. A new
// accessor must be added here to be covered: the table test walks this map, and the conditional
// test looks its names up in it.
const std::map<std::string, Accessor>& accessors()
{
    // A function-local static is built on the first call and kept for the rest of the run, so the
    // reference handed out stays valid.
    static const std::map<std::string, Accessor> list = {
        ACCESSOR(GetChannel),
        ACCESSOR(GetChannel2),
        ACCESSOR(GetChannel3),
        ACCESSOR(GetDetectType),
        ACCESSOR(GetComponent),
        ACCESSOR(GetAvgnum),
        ACCESSOR(GetFmin),
        ACCESSOR(GetFmax),
        ACCESSOR(GetOrderFmax),
        ACCESSOR(GetLines),
        ACCESSOR(GetSamples),
        ACCESSOR(GetFs),
        ACCESSOR(GetZoktFs),
        ACCESSOR(GetZoktFmin),
        ACCESSOR(GetOverlap),
        ACCESSOR(GetFull),
        ACCESSOR(GetCenterFreq),
        ACCESSOR(GetZoktProcessorValue),
        ACCESSOR(GetFrespResult),
        ACCESSOR(GetTime),
        ACCESSOR(GetAccFmin),
        ACCESSOR(GetAccLimitsMultiplier),
        ACCESSOR(GetVelFmin),
        ACCESSOR(GetVelLimitsMultiplier),
        ACCESSOR(GetOctResolution),
        ACCESSOR(GetOctRange),
        ACCESSOR(GetOctWeighting),
        ACCESSOR(GetOrders),
        ACCESSOR(GetNumOrders),
        ACCESSOR(GetSorvuPoint),
        ACCESSOR(GetMcsaThreeChannels),
        ACCESSOR(GetMcsaCount1),
        ACCESSOR(GetMcsaCount2),
        ACCESSOR(GetMcsaValue1),
        ACCESSOR(GetMcsaValue2),
        ACCESSOR(GetDensityBands),
        ACCESSOR(GetDensityInterval),
        ACCESSOR(GetDuration),
        ACCESSOR(GetFrequency),
        ACCESSOR(GetEnvValue),
        ACCESSOR(GetEnvRange),
        ACCESSOR(GetEnvFmin),
        ACCESSOR(GetEnvFmax),
        ACCESSOR(GetResolution),
        ACCESSOR(GetSpecAvgType),
        ACCESSOR(GetSpecAvgTypeEx),
        ACCESSOR(GetStatAvgType),
        ACCESSOR(GetTriggerControl),
        ACCESSOR(GetZoomFlag),
        ACCESSOR(GetVfdFmin),
        ACCESSOR(GetVfdFmax),
        ACCESSOR(GetUnit),
        ACCESSOR(GetWindow),
        ACCESSOR(GetWindow2),
        ACCESSOR(GetOrder),
    };
    return list;
}

#undef ACCESSOR

// One row of the expected layout: an accessor finds its field at this offset on each of the listed
// types. An accessor has one row for each distinct offset, so GetFs has four rows, for 96, 84, 92
// and 136.
struct Where {
    const char* accessor;
    // Counted in bytes from the start of the whole record, not from the start of its parameters.
    int offset;
    std::vector<int> types;
};

// Every field accessor on a record of each type with its default
// parameters: where the field lies. Pairs not listed have no field. Units
// are listed at their 36-byte slot; the Unit follows the slot's size word.
// Records of 34 and 35 have inner type 0 here, so only their own fields
// show.
const std::vector<Where>& expected_places()
{
    // Two accessors may share a place: on DT_ORDERS both GetFmax and GetOrderFmax lie at 84, and
    // on the VFD types GetVfdFmin and GetFmin both lie at 20. What must not repeat is a pair of
    // accessor and type. A change to the layout of a parameter struct has to be carried over to
    // the rows of its types.
    static const std::vector<Where> table = {
        {"GetChannel", 32, {DT_WIDEBAND, DT_DEMOD_WIDEBAND}},
        {"GetChannel",
         28,
         {DT_TIME, DT_SPEC, 5, DT_ZOKT_TIME, 8, DT_DEMOD_TIME, DT_CEPSTRUM, DT_ZOKT_DEMOD_TIME, DT_ZOKT_SPEC,
          DT_ZOKT_DEMOD_SPEC, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_SORVU_POINT, DT_VFD_BEARING,
          DT_VFD_BEARING_SPEC}},
        {"GetChannel", 24, {DT_ORBIT, DT_ORDERS, DT_APS, DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetChannel",
         20,
         {DT_SPEED, DT_FRESP, DT_DC, DT_CENTER_LINE, DT_BINARY_INPUT, DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL,
          DT_EQ_SOUND_LEVEL, DT_MEROL, DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_ORDER_TIME,
          DT_ORDER_ANALYZER}},
        {"GetChannel", 36, {DT_DEMOD_SPEC}},
        {"GetChannel", 21, {DT_MCSA}},
        // Defaults: 4 and 29 not full, 32 with three channels.
        {"GetChannel2", 25, {DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetChannel2", 29, {5, 8}},
        {"GetChannel2", 21, {DT_FRESP, DT_CENTER_LINE, DT_PHASE_SHIFT, DT_FILTERED_ORBIT}},
        {"GetChannel2", 22, {DT_MCSA}},
        {"GetChannel3", 23, {DT_MCSA}},
        {"GetDetectType", 20, {DT_WIDEBAND, DT_DEMOD_WIDEBAND}},
        {"GetDetectType", 72, {DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
        {"GetComponent", 92, {DT_DEMOD_WIDEBAND}},
        {"GetAvgnum", 92, {DT_WIDEBAND}},
        {"GetAvgnum",
         80,
         {DT_TIME, DT_ORBIT, DT_FRESP, DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL,
          DT_ORDER_SPECTRUM, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
        {"GetAvgnum", 132, {DT_SPEC, DT_VFD_BEARING_SPEC}},
        {"GetAvgnum", 96, {5, DT_CEPSTRUM}},
        {"GetAvgnum", 68, {DT_SPEED, DT_DC}},
        {"GetAvgnum", 76, {DT_ORDERS}},
        {"GetAvgnum", 72, {DT_APS, DT_FILTERED_ORBIT, DT_VFD_BEARING}},
        {"GetAvgnum", 88, {DT_DEMOD_WIDEBAND, DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetAvgnum", 108, {DT_DEMOD_SPEC}},
        {"GetAvgnum", 60, {DT_CENTER_LINE}},
        {"GetAvgnum", 32, {DT_PHASE_SHIFT}},
        {"GetAvgnum", 100, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},
        {"GetFmin", 24, {DT_WIDEBAND}},
        {"GetFmin", 20, {DT_TIME, DT_SPEC, 5, DT_CEPSTRUM, DT_VFD_BEARING, DT_VFD_BEARING_SPEC}},
        {"GetFmin", 76, {DT_ORBIT}},
        {"GetFmin", 84, {DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetFmin", 104, {DT_ORDER_SPECTRUM}},
        {"GetFmax", 100, {DT_WIDEBAND}},
        {"GetFmax", 88, {DT_TIME, DT_ORBIT}},
        {"GetFmax", 24, {DT_SPEC, 5, DT_FRESP, DT_CEPSTRUM, DT_VFD_BEARING, DT_VFD_BEARING_SPEC}},
        {"GetFmax", 84, {DT_ORDERS}},
        {"GetFmax", 104, {DT_APS}},
        {"GetFmax", 96, {DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetFmax", 48, {DT_PHASE_SHIFT}},
        {"GetFmax", 80, {DT_FILTERED_ORBIT}},
        {"GetFmax", 72, {DT_ORDER_SPECTRUM}},
        {"GetFmax", 60, {DT_ORDER_TIME}},
        {"GetFmax", 36, {DT_ORDER_ANALYZER}},
        {"GetOrderFmax", 84, {DT_ORDERS}},
        {"GetOrderFmax", 104, {DT_APS}},
        {"GetOrderFmax", 48, {DT_PHASE_SHIFT}},
        {"GetOrderFmax", 80, {DT_FILTERED_ORBIT}},
        {"GetOrderFmax", 72, {DT_ORDER_SPECTRUM}},
        {"GetOrderFmax", 60, {DT_ORDER_TIME}},
        {"GetOrderFmax", 36, {DT_ORDER_ANALYZER}},
        {"GetLines", 32, {DT_SPEC, 5, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
        {"GetLines", 28, {DT_FRESP}},
        {"GetLines", 40, {DT_DEMOD_SPEC}},
        {"GetLines", 64, {DT_ORDER_SPECTRUM}},
        {"GetLines", 68, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},
        {"GetSamples", 36, {DT_WIDEBAND, DT_DEMOD_WIDEBAND}},
        {"GetSamples",
         32,
         {DT_TIME, DT_ZOKT_TIME, 8, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME, DT_ZOKT_WIDEBAND,
          DT_ZOKT_DEMOD_WIDEBAND}},
        {"GetSamples", 28, {DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetFs", 96, {DT_WIDEBAND}},
        {"GetFs", 84, {DT_TIME, DT_ORBIT}},
        {"GetFs", 92, {DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetFs", 136, {DT_SPEC, DT_VFD_BEARING_SPEC}},
        {"GetZoktFs",
         24,
         {DT_ZOKT_TIME, 8, DT_ZOKT_DEMOD_TIME, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC, DT_ZOKT_WIDEBAND,
          DT_ZOKT_DEMOD_WIDEBAND}},
        {"GetZoktFmin", 20, {DT_ZOKT_TIME, 8, DT_ZOKT_SPEC, DT_ZOKT_WIDEBAND}},
        {"GetOverlap", 37, {DT_SPEC, 5, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
        {"GetOverlap", 33, {DT_FRESP}},
        {"GetOverlap", 101, {DT_DEMOD_SPEC}},
        {"GetOverlap", 72, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},
        {"GetFull", 108, {DT_SPEC}},
        {"GetFull", 76, {DT_ORDER_SPECTRUM}},
        {"GetCenterFreq", 104, {DT_SPEC, DT_VFD_BEARING_SPEC}},
        {"GetZoktProcessorValue", 72, {DT_ZOKT_TIME}},
        {"GetFrespResult", 36, {DT_FRESP}},
        {"GetTime", 40, {DT_EQ_SOUND_LEVEL}},
        {"GetAccFmin", 36, {DT_MEROL}},
        {"GetAccLimitsMultiplier", 40, {DT_MEROL}},
        {"GetVelFmin", 28, {DT_MEROL}},
        {"GetVelLimitsMultiplier", 32, {DT_MEROL}},
        {"GetOctResolution", 24, {DT_OCTAVE_SPECTRUM}},
        {"GetOctRange", 28, {DT_OCTAVE_SPECTRUM}},
        {"GetOctWeighting", 32, {DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL}},
        {"GetOctWeighting", 28, {DT_EQ_SOUND_LEVEL}},
        {"GetOrders", 28, {DT_ORDERS}},
        {"GetOrders", 24, {DT_FILTERED_ORBIT}},
        {"GetNumOrders", 68, {DT_ORDER_SPECTRUM}},
        {"GetSorvuPoint", 16, {DT_SORVU_POINT}},
        {"GetMcsaThreeChannels", 20, {DT_MCSA}},
        {"GetMcsaCount1", 24, {DT_MCSA}},
        {"GetMcsaCount2", 26, {DT_MCSA}},
        {"GetMcsaValue1", 28, {DT_MCSA}},
        {"GetMcsaValue2", 32, {DT_MCSA}},
        {"GetDensityBands", 400, {DT_DENSITY}},
        {"GetDensityInterval", 396, {DT_DENSITY}},
        {"GetDuration", 392, {DT_DENSITY, DT_MIN_MAX}},
        {"GetFrequency", 88, {DT_APS}},
        {"GetFrequency", 24, {DT_PHASE_SHIFT}},
        {"GetFrequency", 72, {DT_ORDER_TIME}},
        {"GetFrequency", 48, {DT_ORDER_ANALYZER}},
        {"GetEnvValue", 28, {DT_DEMOD_SPEC}},
        {"GetEnvRange", 32, {DT_DEMOD_SPEC}},
        {"GetEnvFmin", 24, {DT_DEMOD_WIDEBAND}},
        {"GetEnvFmin",
         20,
         {DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME, DT_ZOKT_DEMOD_SPEC, DT_ZOKT_DEMOD_WIDEBAND}},
        {"GetEnvFmax", 28, {DT_DEMOD_WIDEBAND}},
        {"GetEnvFmax", 24, {DT_DEMOD_SPEC, DT_DEMOD_TIME}},
        {"GetResolution", 80, {DT_ORDERS, DT_APS}},
        {"GetResolution", 40, {DT_PHASE_SHIFT, DT_ORDER_ANALYZER}},
        {"GetResolution", 76, {DT_FILTERED_ORBIT}},
        {"GetResolution", 64, {DT_ORDER_TIME}},
        {"GetSpecAvgType", 72, {DT_ORDERS}},
        {"GetSpecAvgType", 68, {DT_APS, DT_FILTERED_ORBIT}},
        {"GetSpecAvgType", 104, {DT_DEMOD_SPEC}},
        {"GetSpecAvgType", 36, {DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL}},
        {"GetSpecAvgType", 32, {DT_EQ_SOUND_LEVEL}},
        {"GetSpecAvgType", 60, {DT_ORDER_SPECTRUM}},
        {"GetSpecAvgType", 80, {DT_COMPLEX_SMAX}},
        {"GetSpecAvgType", 96, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},
        {"GetSpecAvgTypeEx", 96, {DT_SPEC, DT_VFD_BEARING_SPEC}},
        {"GetStatAvgType", 88, {DT_WIDEBAND}},
        {"GetStatAvgType", 64, {DT_SPEED, DT_DC}},
        {"GetStatAvgType", 84, {DT_DEMOD_WIDEBAND}},
        {"GetStatAvgType", 80, {DT_SMAX}},
        {"GetStatAvgType", 76, {DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
        {"GetStatAvgType", 68, {DT_VFD_BEARING}},
        {"GetTriggerControl", 80, {DT_WIDEBAND}},
        {"GetTriggerControl", 76, {DT_TIME}},
        {"GetTriggerControl", 72, {DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}},
        {"GetZoomFlag", 100, {DT_SPEC, DT_VFD_BEARING_SPEC}},
        {"GetVfdFmin", 20, {DT_VFD_BEARING, DT_VFD_BEARING_SPEC}},
        {"GetVfdFmax", 24, {DT_VFD_BEARING, DT_VFD_BEARING_SPEC}},
        {"GetUnit", 44, {DT_WIDEBAND, DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL}},
        {"GetUnit", 40, {DT_TIME, DT_DEMOD_WIDEBAND}},
        {"GetUnit",
         36,
         {DT_ORBIT, DT_ZOKT_TIME, 8, DT_ORDERS, DT_DEMOD_TIME, DT_SMAX, DT_COMPLEX_SMAX, DT_ZOKT_DEMOD_TIME,
          DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
        {"GetUnit", 60, {DT_SPEC, 5, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
        {"GetUnit", 24, {DT_SPEED, DT_DC, DT_CENTER_LINE, DT_ORDER_SPECTRUM, DT_ORDER_TIME}},
        {"GetUnit", 28, {DT_APS}},
        {"GetUnit", 64, {DT_DEMOD_SPEC}},
        {"GetUnit", 32, {DT_FILTERED_ORBIT, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC, DT_VFD_BEARING}},
        {"GetUnit", 168, {DT_SORVU_POINT}},
        {"GetWindow", 40, {DT_SPEC, 5, DT_FRESP, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
        {"GetWindow", 44, {DT_DEMOD_SPEC}},
        {"GetWindow", 84, {DT_ORDER_SPECTRUM}},
        {"GetWindow", 76, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},
        {"GetWindow2", 60, {DT_FRESP}},
        // frequency 0 by default
        {"GetOrder", 76, {DT_APS}},
        {"GetOrder", 36, {DT_PHASE_SHIFT}},
    };
    return table;
}

} // namespace

// Flattens the rows into a map from accessor and type to offset, then calls each accessor on each
// type from 0 to 60. A pair without an entry is expected to give null, so the test fails for a
// field that has moved, for one that is gone, and also for one that turns up on a type where no
// row lists it.
TEST(DataCellAccessTable, EveryAccessorOverEveryType)
{
    std::map<std::pair<std::string, int>, int> expected;
    for (const Where& where : expected_places())
        for (const int type : where.types) {
            // The loop below takes its names from accessors(), so a row with a misspelled name
            // would never be looked up and would pass unnoticed. This assertion stops the test
            // instead.
            ASSERT_TRUE(accessors().count(where.accessor)) << where.accessor;
            // The rows give the slot and the accessor returns the unit inside it, four bytes
            // further on. For DT_WIDEBAND the row says 44 and the expected offset becomes 48.
            const int offset = where.offset + (std::string(where.accessor) == "GetUnit" ? 4 : 0);
            // emplace does not overwrite: for a key already present it returns false and keeps the
            // first offset. Without the check, a second row for the same pair would be dropped
            // silently, even if it named another offset.
            ASSERT_TRUE(expected.emplace(std::make_pair(where.accessor, type), offset).second)
                << where.accessor << " type " << type << " listed twice";
        }

    // The range runs past the highest named types and includes 0, so numbers without parameters of
    // their own are checked to have no fields.
    for (int type = 0; type <= 60; ++type) {
        DataCellTypeParam record = record_of(type);
        // With an undefined inner type no inner parameters answer, so these two types show just
        // the duration at 392 and, for density, the interval at 396 and the bands at 400.
        if (type == DT_DENSITY || type == DT_MIN_MAX)
            record.innerType = DT_UNDEF;
        for (const auto& [name, get] : accessors()) {
            const auto it = expected.find({name, type});
            // A pair without a row wants -1, the same value offset_in gives for a null pointer.
            const int want = it != expected.end() ? it->second : -1;
            EXPECT_EQ(offset_in(record, get(record)), want) << name << " on type " << type;
        }
    }
}

// The fields that exist only under a condition, or by the data type.
TEST(DataCellAccessTable, ConditionalFields)
{
    // Each case makes a fresh record, so a change made for one case cannot leak into the next. The
    // text is there to name the case when it fails.
    struct Case {
        const char* what;
        std::function<DataCellTypeParam()> make;
        const char* accessor;
        int offset; // -1: none
    };
    // Sets the two flags that decide which spectrum fields exist. The type is a parameter because
    // DT_VFD_BEARING_SPEC keeps its settings in the same spec parameters but exposes fewer of
    // them: with full set it has the second window at 112, yet neither a second channel nor the
    // full flag.
    const auto spec = [](bool truezoom, bool full, int type = DT_SPEC) {
        DataCellTypeParam r = record_of(type);
        r.params.spec.truezoom = truezoom;
        r.params.spec.full = full;
        return r;
    };
    // Full takes precedence over zoom. Zoom alone hides fmin and fs and leaves the zoom flag
    // readable at 100; with both flags set the zoom flag is gone and fmin is back at 20. So the
    // zoom setting counts only while the spectrum is not full.
    const std::vector<Case> cases = {
        {"4 full", [&] { return spec(false, true); }, "GetChannel2", 109},
        {"4 full", [&] { return spec(false, true); }, "GetWindow2", 112},
        {"4 full", [&] { return spec(false, true); }, "GetFs", -1},
        {"4 full", [&] { return spec(false, true); }, "GetZoomFlag", -1},
        {"4 full", [&] { return spec(false, true); }, "GetFmin", 20},
        {"4 zoomed", [&] { return spec(true, false); }, "GetFmin", -1},
        {"4 zoomed", [&] { return spec(true, false); }, "GetFs", -1},
        {"4 zoomed", [&] { return spec(true, false); }, "GetZoomFlag", 100},
        {"4 zoom and full", [&] { return spec(true, true); }, "GetFmin", 20},
        {"4 zoom and full", [&] { return spec(true, true); }, "GetZoomFlag", -1},
        {"54 full", [&] { return spec(false, true, DT_VFD_BEARING_SPEC); }, "GetChannel2", -1},
        {"54 full", [&] { return spec(false, true, DT_VFD_BEARING_SPEC); }, "GetWindow2", 112},
        {"54 full", [&] { return spec(false, true, DT_VFD_BEARING_SPEC); }, "GetFull", -1},
        {"54 zoomed", [&] { return spec(true, false, DT_VFD_BEARING_SPEC); }, "GetVfdFmin", -1},
        {"54 zoomed", [&] { return spec(true, false, DT_VFD_BEARING_SPEC); }, "GetVfdFmax", 24},
        {"29 full",
         [] {
             // The full flag itself lies at 76 and the second channel right after it at 77. By
             // default the flag is off, which is why the table has no GetChannel2 row for this
             // type.
             DataCellTypeParam r = record_of(DT_ORDER_SPECTRUM);
             r.params.orderSpectrum.full = true;
             return r;
         },
         "GetChannel2", 77},
        {"32 one channel",
         [] {
             // The second and third channel exist only while the three-channel flag is set. The
             // bytes at 22 and 23 are still in the record but are not offered as channels.
             DataCellTypeParam r = record_of(DT_MCSA);
             r.params.mcsa.threeChannels = false;
             return r;
         },
         "GetChannel2", -1},
        {"32 one channel",
         [] {
             DataCellTypeParam r = record_of(DT_MCSA);
             r.params.mcsa.threeChannels = false;
             return r;
         },
         "GetChannel3", -1},
        {"12 crest detection",
         [] {
             // The component at 92 depends on the kind of detection: the default has it, crest
             // detection does not.
             DataCellTypeParam r = record_of(DT_DEMOD_WIDEBAND);
             r.params.demodWideband.detectType = DETECT_CREST;
             return r;
         },
         "GetComponent", -1},
        {"10 fixed frequency",
         [] {
             // Order and frequency are alternatives. The order at 76 counts while the frequency is
             // 0, which means it follows the speed; a fixed 50 leaves no order to read.
             DataCellTypeParam r = record_of(DT_APS);
             r.params.aps.frequency = 50.0;
             return r;
         },
         "GetOrder", -1},
        {"24 fixed frequency",
         [] {
             // The same rule as for DT_APS, with the order at 36 in this type's own parameters.
             DataCellTypeParam r = record_of(DT_PHASE_SHIFT);
             r.params.phaseShift.frequency = 50.0;
             return r;
         },
         "GetOrder", -1},
        {"1 manual entry",
         [] {
             // A value typed in by hand was not measured, so the channel at 32 is hidden although
             // the parameters are those of a normal overall record.
             DataCellTypeParam r = record_of(DT_WIDEBAND);
             r.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
             return r;
         },
         "GetChannel", -1},
        {"1 manual entry",
         [] {
             DataCellTypeParam r = record_of(DT_WIDEBAND);
             r.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
             return r;
         },
         "GetDetectType", -1},
        {"1 manual entry",
         [] {
             // The subtype does not hide everything: the frequency limits still describe the
             // value, so fmax stays at 100.
             DataCellTypeParam r = record_of(DT_WIDEBAND);
             r.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
             return r;
         },
         "GetFmax", 100},
        {"17 manual entry",
         [] {
             DataCellTypeParam r = record_of(DT_SMAX);
             r.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
             return r;
         },
         "GetChannel2", -1},
        {"subtype 1000 on a type without manual entry",
         [] {
             // The subtype has this meaning only on types that allow manual entry. A spectrum is
             // not one of them, so the same number changes nothing and the channel stays at 28.
             DataCellTypeParam r = record_of(DT_SPEC);
             r.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
             return r;
         },
         "GetChannel", 28},
        {"Density of 6", [] { return condensed(DT_DENSITY, DT_SPEED); }, "GetChannel", 20},
        {"Density of 6", [] { return condensed(DT_DENSITY, DT_SPEED); }, "GetDuration", 392},
        {"Density of 6", [] { return condensed(DT_DENSITY, DT_SPEED); }, "GetDensityBands", 400},
        {"MinMax of 4", [] { return condensed(DT_MIN_MAX, DT_SPEC); }, "GetLines", 32},
        {"MinMax of 4", [] { return condensed(DT_MIN_MAX, DT_SPEC); }, "GetDensityInterval", -1},
        {"MinMax of 4", [] { return condensed(DT_MIN_MAX, DT_SPEC); }, "GetDuration", 392},
        {"1 with inner type 34", [] { return condensed(DT_WIDEBAND, DT_DENSITY); }, "GetDuration", -1},
    };
    // at() throws on a name that is not in the accessor map, so a misspelled case fails instead of
    // being skipped. The record is held in a local because the offset is measured against its
    // address.
    for (const Case& c : cases) {
        const DataCellTypeParam record = c.make();
        EXPECT_EQ(offset_in(record, accessors().at(c.accessor)(record)), c.offset)
            << c.what << ": " << c.accessor;
    }
}

TEST(DataCellAccessTable, ChannelByIndexFollowsTheChannelAccessors)
{
    // The default has three channels, so indexes 0 to 2 give the places 21, 22 and 23. An index
    // outside that range, negative ones included, gives null rather than a neighbouring byte.
    DataCellTypeParam record = record_of(DT_MCSA);
    EXPECT_EQ(offset_in(record, record.GetChannelByIndex(0)), 21);
    EXPECT_EQ(offset_in(record, record.GetChannelByIndex(1)), 22);
    EXPECT_EQ(offset_in(record, record.GetChannelByIndex(2)), 23);
    EXPECT_EQ(record.GetChannelByIndex(3), nullptr);
    EXPECT_EQ(record.GetChannelByIndex(-1), nullptr);
    // The index limit is the same for a record with a single channel.
    const DataCellTypeParam wideband;
    EXPECT_EQ(wideband.GetChannelByIndex(3), nullptr);
}

TEST(DataCellAccessCopy, CopyFormWritesOrLeavesTheTarget)
{
    DataCellTypeParam record = record_of(DT_SPEC);
    record.params.spec.fmax = 400.0f;
    // A value the record does not hold, so the 400 below can only have come from the copy. The
    // sample count and the unit further down are preset for the same reason.
    float fmax = -1.0f;
    EXPECT_TRUE(record.GetFmax(fmax));
    EXPECT_EQ(fmax, 400.0f);

    // A spectrum has lines but no sample count. The copy form then returns false and leaves the
    // target as it was, so a caller can set a default first and ignore the result.
    uint32_t samples = 77;
    EXPECT_FALSE(record.GetSamples(samples));
    EXPECT_EQ(samples, 77u);

    Unit unit = units::Pa;
    EXPECT_TRUE(record.GetUnit(unit));
    EXPECT_EQ(unit, units::mm_s);

    record.params.spec.window.type = SPEC_WIN_TRANSIENT;
    record.params.spec.window.length_ms = 12.5f;
    // The window is copied as a whole struct, so its type and its length arrive together.
    SpecWindowParams window;
    EXPECT_TRUE(record.GetWindow(window));
    EXPECT_EQ(window.type, SPEC_WIN_TRANSIENT);
    EXPECT_EQ(window.length_ms, 12.5f);

    // Writing through the pointer form changes the record.
    *record.GetLines() = 800;
    EXPECT_EQ(record.params.spec.lines, 800u);
}

TEST(DataCellAccessCopy, ValueFormsAnswerWithoutAField)
{
    DataCellTypeParam spec = record_of(DT_SPEC);
    // The value forms return a plain value for any record and give false or 0 where the field does
    // not exist, so callers need no null check.
    EXPECT_FALSE(spec.GetTriggerControlValue());
    EXPECT_EQ(spec.GetZoomFlagValue(), 0);
    spec.params.spec.truezoom = true;
    EXPECT_EQ(spec.GetZoomFlagValue(), 1);
    // Setting full removes the zoom flag field, so the value falls back to 0 although truezoom is
    // still true in the parameters.
    spec.params.spec.full = true;
    EXPECT_EQ(spec.GetZoomFlagValue(), 0);

    DataCellTypeParam time = record_of(DT_TIME);
    time.params.time.triggerControl = true;
    EXPECT_TRUE(time.GetTriggerControlValue());
}

// --------------------------------------------------------------- examples

TEST(DataCellAccessDerived, DefaultOverallRecord)
{
    // A record built without arguments is an overall value: its channel lies at 32, as in the
    // table's DT_WIDEBAND row. Its fmax of 1000 belongs to the 1600 range, and 1600 times 2.56
    // gives the sample rate of 4096.
    const DataCellTypeParam record;
    EXPECT_EQ(offset_in(record, record.GetChannel()), 32);
    EXPECT_EQ(*record.GetChannel(), 0);
    EXPECT_EQ(*record.GetFmax(), 1000.0f);
    EXPECT_EQ(record.GetSampleRate(), 4096);
    EXPECT_DOUBLE_EQ(record.GetRecordDuration(), 1.0);
    EXPECT_EQ(record.GetValueCount(), 1u);
    EXPECT_EQ(record.GetChannelCount(), 1u);
    EXPECT_EQ(record.GetAcChannels(), std::vector<uint8_t>{0});
}

TEST(DataCellAccessDerived, ManualEntryHasNoChannelNorDuration)
{
    // Starts from the default overall record, so the subtype alone makes the difference. Without a
    // channel there is nothing to sample, and the derived values follow: a duration of 0, no
    // channels, group -1 for none, and no averaging.
    DataCellTypeParam record;
    record.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    EXPECT_EQ(record.GetChannel(), nullptr);
    EXPECT_EQ(record.GetDetectType(), nullptr);
    EXPECT_EQ(record.GetRecordDuration(), 0.0);
    EXPECT_EQ(record.GetChannelCount(), 0u);
    EXPECT_TRUE(record.GetAcChannels().empty());
    EXPECT_EQ(record.GetFirstGroup(), -1);
    EXPECT_FALSE(record.HasAveraging());
}

TEST(DataCellAccessDerived, SpectrumSampleRateFollowsFs)
{
    // The rate is the larger of what fmax needs and the stored fs. With fmax 1600 the need is
    // 4096; an fs of 0 counts as not set, 20000 raises the rate to 20000, and 1000 is below the
    // need and has no effect.
    DataCellTypeParam record = record_of(DT_SPEC);
    record.params.spec.fmax = 1600.0f;
    EXPECT_EQ(offset_in(record, record.GetFs()), 136);
    EXPECT_EQ(*record.GetFs(), 0.0f);
    EXPECT_EQ(record.GetSampleRate(), 4096);
    record.params.spec.fs = 20000.0f;
    EXPECT_EQ(record.GetSampleRate(), 20000);
    // A lower fs does not lower the rate.
    record.params.spec.fs = 1000.0f;
    EXPECT_EQ(record.GetSampleRate(), 4096);
}

TEST(DataCellAccessDerived, SampleRateByType)
{
    struct Case {
        const char* what;
        std::function<DataCellTypeParam()> make;
        int32_t rate;
    };
    // Takes the defaults of a type and lets the case change what it is about. The change is a
    // generic lambda that works on the record by reference, so an empty one means plain defaults.
    const auto with = [](int32_t type, auto change) {
        DataCellTypeParam r = record_of(type);
        change(r);
        return r;
    };
    // For most limits here the rate is fmax times 2.56: 6400 gives 16384 and 25600 gives 65536. A
    // limit above 25600 goes to the top rate, so 30000, which would need 76800, gives 196608.
    // Order types take eight times the rate of their range, and 8 x 16384 = 131072 likewise ends
    // at 196608.
    const std::vector<Case> cases = {
        {"2 fmax 6400", [&] { return with(DT_TIME, [](auto& r) { r.params.time.fmax = 6400.0f; }); }, 16384},
        {"3 default", [&] { return with(DT_ORBIT, [](auto&) {}); }, 4096},
        {"5 fmax 6400", [&] { return with(5, [](auto&) {}); }, 16384},
        {"12 band to 25600", [&] { return with(DT_DEMOD_WIDEBAND, [](auto&) {}); }, 65536},
        {"13 band to 25600", [&] { return with(DT_DEMOD_SPEC, [](auto&) {}); }, 65536},
        {"17 fmax 30000", [&] { return with(DT_SMAX, [](auto& r) { r.params.smax.fmax = 30000.0f; }); },
         196608},
        {"9 fmax 3200: 8 x 8192", [&] { return with(DT_ORDERS, [](auto&) {}); }, 65536},
        {"9 fmax 1600: 8 x 4096",
         [&] { return with(DT_ORDERS, [](auto& r) { r.params.orda.fmax = 1600.0f; }); }, 32768},
        {"29 fmax 6400: 8 x 16384 is above 65528",
         [&] { return with(DT_ORDER_SPECTRUM, [](auto& r) { r.params.orderSpectrum.fmax = 6400.0f; }); },
         196608},
        {"19 range 6",
         [&] {
             return with(DT_OCTAVE_SPECTRUM, [](auto& r) { r.params.octave.octRange = OCT_RANGE_1_250; });
         },
         1024},
        {"19 range out of table",
         [&] {
             // A range number outside the table gives 65536 instead of reading past its end.
             // Records can carry such a number, since the field is a plain enum that any integer
             // can be cast to.
             return with(DT_OCTAVE_SPECTRUM,
                         [](auto& r) { r.params.octave.octRange = static_cast<OctRanges>(12); });
         },
         65536},
        {"25 rate 40000 rounds up",
         [&] { return with(DT_RECORD, [](auto& r) { r.params.recorder.signalSource.sampleRate = 40000; }); },
         65536},
        {"25 rate 3000 rounds up",
         [&] { return with(DT_RECORD, [](auto& r) { r.params.recorder.signalSource.sampleRate = 3000; }); },
         4096},
        {"27", [&] { return with(DT_ULTRASOUND, [](auto&) {}); }, 196608},
        {"6", [&] { return with(DT_SPEED, [](auto&) {}); }, 65536},
        {"zoomed 4: the band end",
         [&] {
             // The band is 400 Hz wide around 3000, so it ends at 3200, and 3200 times 2.56 is
             // 8192. The rate has to cover the end of the band; from the width of 400 alone it
             // would come out far too low for the signal.
             return with(DT_SPEC, [](auto& r) {
                 r.params.spec.truezoom = true;
                 r.params.spec.fmax = 400.0f;
                 r.params.spec.lines = 400;
                 r.params.spec.fcenter = 3000.0f;
             });
         },
         8192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.make().GetSampleRate(), c.rate) << c.what;
}

TEST(DataCellAccessDerived, LowestAndProcessingRates)
{
    // Start values that the call does not produce, and that differ from each other, so the zeros
    // below show that both outputs are written even for a type without such rates.
    int32_t a = -1;
    int32_t b = -2;
    record_of(DT_SPEED).GetSampleRates(a, b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);

    // Twice the high-pass of 500 is 1000, which falls in the 1600 range and gives 4096. The stored
    // fs of 1024 is lower and does not count, while 8192 is higher and takes over.
    DataCellTypeParam zokt = record_of(DT_ZOKT_TIME); // fs 1024, fmin 500
    zokt.GetSampleRates(a, b);
    EXPECT_EQ(a, 4096); // the table's rate for twice the high-pass
    EXPECT_EQ(b, 4096);
    zokt.params.zoktTime.fs = 8192.0f;
    zokt.GetSampleRates(a, b);
    EXPECT_EQ(a, 8192);

    // Here the order type's rate is that of its range alone, 3200 times 2.56 = 8192, without the
    // factor of eight that GetSampleRate applies to reach 65536.
    record_of(DT_ORDERS).GetSampleRates(a, b);
    EXPECT_EQ(a, 8192);
    record_of(DT_MCSA).GetSampleRates(a, b);
    EXPECT_EQ(a, 65536);

    // The processing rate is the stored fs itself, not the higher rate the signal is sampled at.
    // The same record gives 1024 here and 4096 from GetSampleRates.
    record_of(DT_ZOKT_TIME).GetProcessingRates(a, b);
    EXPECT_EQ(a, 1024);
    EXPECT_EQ(b, 1024);
    record_of(DT_ORDERS).GetProcessingRates(a, b);
    EXPECT_EQ(a, 0);
    // With no processing rate the period falls back to the sample rate.
    EXPECT_DOUBLE_EQ(record_of(DT_ORDERS).GetSamplingPeriod(), 1.0 / 65536);

    // A zoomed band is processed around its centre, so half its width counts: 400 / 2 = 200, and
    // 200 times 2.56 is 512. The sampling period follows this rate, not the sample rate.
    DataCellTypeParam zoomed = record_of(DT_SPEC);
    zoomed.params.spec.truezoom = true;
    zoomed.params.spec.fmax = 400.0f;
    zoomed.GetProcessingRates(a, b);
    EXPECT_EQ(a, 512); // the table's rate for 200 Hz
    EXPECT_DOUBLE_EQ(zoomed.GetSamplingPeriodMs(), 1000.0 / 512);
}

// A record read from a damaged file may hold NaN or a huge float where a
// rate is stored: the rates stay within the int range, in step with the
// stored value (a huge rate is the largest int, not a negative one), and NaN
// counts as no rate.
TEST(DataCellAccessDerived, DamagedStoredRatesConvertChecked)
{
    // NaN compares false with everything, so a plain range check does not catch it, and converting
    // a NaN or an oversized float to int is undefined in C++. Each of these values must be handled
    // before the conversion.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float stored;
        int32_t sampleRate; // spectrum with fmax 1600 and this fs
        int32_t processing; // Zokt time record with this fs
    };
    // A huge value and infinity end at the largest int for both rates. NaN is treated like an fs
    // that was not set: the spectrum falls back to the 4096 of its fmax, and the processing rate
    // is 0.
    const std::vector<Case> cases = {
        {"1e30", 1e30f, INT32_MAX, INT32_MAX},
        {"infinity", std::numeric_limits<float>::infinity(), INT32_MAX, INT32_MAX},
        {"NaN", nan, 4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataCellTypeParam spec = record_of(DT_SPEC);
        spec.params.spec.fmax = 1600.0f;
        spec.params.spec.fs = c.stored;
        EXPECT_EQ(spec.GetSampleRate(), c.sampleRate);
        // No table row lies above the largest int, and NaN is no rate: fmax
        // stays.
        spec.LimitFmax();
        EXPECT_EQ(spec.params.spec.fmax, 1600.0f);

        // The type is given by number here; its parameters are the Zokt time ones used below.
        DataCellTypeParam zokt = record_of(7);
        zokt.params.zoktTime.fs = c.stored;
        int32_t a = -1;
        int32_t b = -1;
        zokt.GetProcessingRates(a, b);
        EXPECT_EQ(a, c.processing);
        zokt.GetSampleRates(a, b);
        // Only the lower bound is checked, as the upper one depends on the stored value. The
        // high-pass of 500 alone asks for 4096, and a damaged fs must not push the rate below
        // that.
        EXPECT_GE(a, 4096);
    }
}

TEST(DataCellAccessDerived, ZoomBand)
{
    DataCellTypeParam record = record_of(DT_SPEC);
    record.params.spec.truezoom = true;
    record.params.spec.fmax = 400.0f;
    record.params.spec.lines = 400;
    // Half the band is 200, so a centre of 100 would start it at -100. The band is moved up to
    // start at 0 and keeps its width, which is why the centre reads 200 and not the stored 100.
    record.params.spec.fcenter = 100.0f;
    EXPECT_DOUBLE_EQ(record.GetZoomStart(), 0.0);
    EXPECT_DOUBLE_EQ(record.GetZoomEnd(), 400.0);
    EXPECT_DOUBLE_EQ(record.GetZoomCenter(), 200.0);

    // The same at the upper end: 89900 + 200 would pass 90000, so the band ends at 90000 and
    // starts 400 lower, at 89600.
    record.params.spec.fcenter = 89900.0f;
    EXPECT_DOUBLE_EQ(record.GetZoomEnd(), 90000.0);
    EXPECT_DOUBLE_EQ(record.GetZoomStart(), 89600.0);

    // The centre snaps to the line spacing, halves up.
    record.params.spec.lines = 200; // r = 2
    // The spacing is 400 / 200 = 2, and 1001 / 2 = 500.5 goes up to 501, so the centre is 1002.
    // Start and spectrum start are computed from the snapped centre: 1002 - 200 = 802, not 801.
    record.params.spec.fcenter = 1001.0f;
    EXPECT_DOUBLE_EQ(record.GetZoomCenter(), 1002.0);
    EXPECT_DOUBLE_EQ(record.GetZoomStart(), 1002.0 - 200.0);
    EXPECT_DOUBLE_EQ(record.GetSpectrumStart(), 802.0);

    // truezoom is still set here, but full wins: the band runs from -fmax to fmax around 0, and
    // the stored centre is ignored.
    record.params.spec.full = true;
    EXPECT_DOUBLE_EQ(record.GetZoomStart(), -400.0);
    EXPECT_DOUBLE_EQ(record.GetZoomEnd(), 400.0);
    EXPECT_DOUBLE_EQ(record.GetZoomCenter(), 0.0);

    // With neither flag the band is the ordinary one from 0 to fmax.
    record.params.spec.full = false;
    record.params.spec.truezoom = false;
    EXPECT_DOUBLE_EQ(record.GetZoomStart(), 0.0);
    EXPECT_DOUBLE_EQ(record.GetZoomEnd(), 400.0);

    // The free function gives the same centre from plain values. Its first argument tells whether
    // zoom applies; without zoom the centre is 0, and with it the band is moved into range as
    // above, 100 becoming 200.
    EXPECT_DOUBLE_EQ(zoom_center(false, 400.0f, 100.0f, 400), 0.0);
    EXPECT_DOUBLE_EQ(zoom_center(true, 400.0f, 100.0f, 400), 200.0);
}

TEST(DataCellAccessDerived, ValueCountByType)
{
    struct Case {
        const char* what;
        std::function<DataCellTypeParam()> make;
        uint32_t count;
    };
    const auto with = [](int32_t type, auto change) {
        DataCellTypeParam r = record_of(type);
        change(r);
        return r;
    };
    // A spectrum has one value more than its lines, because the line at 0 counts too: 1600 lines
    // give 1601. A full spectrum has both sides and shares the zero line, 2 x 1600 + 1 = 3201.
    const std::vector<Case> cases = {
        {"4 1600 lines", [&] { return with(DT_SPEC, [](auto& r) { r.params.spec.fmax = 25600.0f; }); }, 1601},
        {"4 1600 lines full",
         [&] {
             return with(DT_SPEC, [](auto& r) {
                 r.params.spec.fmax = 25600.0f;
                 r.params.spec.full = true;
             });
         },
         3201},
        // Above 25600 Hz the lines follow the band: 90000 / (196608 / 4096),
        // held below half the FFT length.
        {"4 high frequency", [&] { return with(DT_SPEC, [](auto& r) { r.params.spec.fmax = 90000.0f; }); },
         1876},
        {"4 high frequency, 400 lines",
         [&] {
             // 400 lines take an FFT of 400 x 2.56 = 1024, so the spacing at 196608 is 192 Hz.
             // 90000 / 192 = 468.75 leaves 468 whole steps, and the zero line makes 469, more than
             // the 400 lines asked for.
             return with(DT_SPEC, [](auto& r) {
                 r.params.spec.fmax = 90000.0f;
                 r.params.spec.lines = 400;
             });
         },
         469},
        {"4 high frequency, 25600 lines",
         [&] {
             // An FFT of 65536 gives a spacing of 3 Hz, and 90000 / 3 + 1 = 30001. That is still
             // below half the FFT length, 32768, so the limit does not come into play.
             return with(DT_SPEC, [](auto& r) {
                 r.params.spec.fmax = 90000.0f;
                 r.params.spec.lines = 25600;
             });
         },
         30001},
        {"2 4096 samples", [&] { return with(DT_TIME, [](auto&) {}); }, 4096},
        {"2 triggered", [&] { return with(DT_TIME, [](auto& r) { r.params.time.triggerControl = true; }); },
         819200},
        {"3 triggered 1 sample at fmax 25",
         [&] {
             return with(DT_ORBIT, [](auto& r) {
                 r.params.orbit.triggerControl = true;
                 r.params.orbit.samples = 1;
                 r.params.orbit.fmax = 25.0f;
             });
         },
         128},
        {"13 1600 lines", [&] { return with(DT_DEMOD_SPEC, [](auto&) {}); }, 1601},
        {"9", [&] { return with(DT_ORDERS, [](auto&) {}); }, 11},
        {"11 800 lines", [&] { return with(DT_FRESP, [](auto&) {}); }, 801},
        {"19 range 6, third octaves",
         [&] {
             // Range 6 has nine octave bands, and three thirds in each make 27 values.
             return with(DT_OCTAVE_SPECTRUM, [](auto& r) {
                 r.params.octave.octRange = OCT_RANGE_1_250;
                 r.params.octave.octResolution = OCT_RES_1_3;
             });
         },
         27},
        {"19 range 0, whole octaves", [&] { return with(DT_OCTAVE_SPECTRUM, [](auto&) {}); }, 11},
        {"19 range 0, 1/24",
         [&] {
             // The default range has eleven octave bands, so 24 parts in each make 11 x 24 = 264.
             return with(DT_OCTAVE_SPECTRUM, [](auto& r) { r.params.octave.octResolution = OCT_RES_1_24; });
         },
         264},
        {"22 1600 lines", [&] { return with(DT_CEPSTRUM, [](auto&) {}); }, 2048},
        {"29 400 lines full",
         [&] { return with(DT_ORDER_SPECTRUM, [](auto& r) { r.params.orderSpectrum.full = true; }); }, 801},
        {"55", [&] { return with(DT_ORDER_TIME, [](auto&) {}); }, 0},
        {"Density of 4", [] { return condensed(DT_DENSITY, DT_SPEC); }, 1},
        {"MinMax of 4", [] { return condensed(DT_MIN_MAX, DT_SPEC); }, 1601},
        {"6", [&] { return with(DT_SPEED, [](auto&) {}); }, 1},
    };
    // Density gives a single value whatever its inner type, while min/max keeps the inner type's
    // count: of the same spectrum, density has 1 value and min/max 1601.
    for (const Case& c : cases)
        EXPECT_EQ(c.make().GetValueCount(), c.count) << c.what;
}

TEST(DataCellAccessDerived, DurationAndStep)
{
    // The two results are checked together because they depend on each other: for a line spectrum
    // the step in Hz is the inverse of the duration in seconds, and for a time record the step is
    // the time between samples.
    struct Case {
        const char* what;
        std::function<DataCellTypeParam()> make;
        double duration;
        double deltaX;
    };
    const auto with = [](int32_t type, auto change) {
        DataCellTypeParam r = record_of(type);
        change(r);
        return r;
    };
    // 4096 samples at 4096 last 1 s. For type 5, 6400 Hz over 1600 lines is a step of 4 Hz and so
    // a duration of 0.25 s. For type 48, 1600 lines take 4096 samples, which at 1024 last 4 s with
    // a step of 0.25 Hz. A duration of 0 means that none can be given in advance, as for a
    // triggered record or one that follows the speed.
    const std::vector<Case> cases = {
        {"2 4096 samples at 4096", [&] { return with(DT_TIME, [](auto&) {}); }, 1.0, 1.0 / 4096},
        {"2 triggered", [&] { return with(DT_TIME, [](auto& r) { r.params.time.triggerControl = true; }); },
         0.0, 1.0 / 4096},
        {"4 1600 lines at 4096", [&] { return with(DT_SPEC, [](auto&) {}); }, 1.0, 1.0},
        {"4 zoomed 400 lines of 400 Hz",
         [&] {
             // The step of a zoomed spectrum comes from the band, not from the sample rate: 400 Hz
             // over 400 lines is 1 Hz, which takes 1 s to resolve.
             return with(DT_SPEC, [](auto& r) {
                 r.params.spec.truezoom = true;
                 r.params.spec.fmax = 400.0f;
                 r.params.spec.lines = 400;
             });
         },
         1.0, 1.0},
        {"5 1600 lines of 6400 Hz", [&] { return with(5, [](auto&) {}); }, 0.25, 4.0},
        {"7 4096 samples at 1024", [&] { return with(DT_ZOKT_TIME, [](auto&) {}); }, 4.0, 1.0 / 1024},
        {"13 1600 lines of 1600 Hz", [&] { return with(DT_DEMOD_SPEC, [](auto&) {}); }, 1.0, 1.0},
        {"19 range 6",
         [&] {
             // This range has nine bands and a block of 2048 samples; at its rate of 1024 the
             // block lasts 2 s.
             return with(DT_OCTAVE_SPECTRUM, [](auto& r) { r.params.octave.octRange = OCT_RANGE_1_250; });
         },
         2.0, 1.0},
        {"20", [&] { return with(DT_SOUND_LEVEL, [](auto&) {}); }, 1.0, 1.0},
        {"21 low 16 bits signed",
         [&] { return with(DT_EQ_SOUND_LEVEL, [](auto& r) { r.params.eqSoundLevel.time = 0x1FFFF; }); }, -1.0,
         1.0},
        {"29 400 lines of 25 orders", [&] { return with(DT_ORDER_SPECTRUM, [](auto&) {}); }, 0.0, 1.0 / 16},
        {"48 1600 lines at 1024", [&] { return with(DT_ZOKT_SPEC, [](auto&) {}); }, 4.0, 0.25},
        {"type 1 without a range or fs",
         [&] { return with(DT_WIDEBAND, [](auto& r) { r.params.wideband.fmax = 0.0f; }); }, 0.0, 1.0},
        {"9", [&] { return with(DT_ORDERS, [](auto&) {}); }, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const DataCellTypeParam record = c.make();
        EXPECT_DOUBLE_EQ(record.GetRecordDuration(), c.duration) << c.what;
        EXPECT_DOUBLE_EQ(record.GetDeltaX(), c.deltaX) << c.what;
    }
}

TEST(DataCellAccessDerived, DensityOfSpeed)
{
    // Channel and group come from the inner speed parameters, the duration from the density
    // extension at 392. The channel is reported as a speed channel and not as an AC one, so
    // whoever collects channels must ask for both lists.
    const DataCellTypeParam record = condensed(DT_DENSITY, DT_SPEED);
    EXPECT_EQ(offset_in(record, record.GetChannel()), 20);
    EXPECT_EQ(record.GetValueCount(), 1u);
    EXPECT_EQ(offset_in(record, record.GetDuration()), 392);
    EXPECT_EQ(record.GetSpeedChannels(), std::vector<uint8_t>{0});
    EXPECT_TRUE(record.GetAcChannels().empty());
    EXPECT_EQ(record.GetFirstGroup(), 0);
}

TEST(DataCellAccessDerived, DurationTicks)
{
    DataCellTypeParam density = condensed(DT_DENSITY, DT_WIDEBAND);
    // Ticks are 100 ns long: 3600 s times 10,000,000 is 36,000,000,000, which no longer fits in 32
    // bits.
    density.extension.density.duration = 3600;
    EXPECT_EQ(density.GetDurationTicks(), 36000000000LL);
    EXPECT_EQ(density.GetDurationValue(), 3600u);
    // An overall record has the extension's bytes too, but they mean nothing there. The outer type
    // decides, so both forms give 0 despite the stored 3600.
    DataCellTypeParam plain;
    plain.extension.density.duration = 3600;
    EXPECT_EQ(plain.GetDurationTicks(), 0);
    EXPECT_EQ(plain.GetDurationValue(), 0u);
}

TEST(DataCellAccessDerived, Channels)
{
    DataCellTypeParam recorder = record_of(DT_RECORD);
    SignalSourceSettings& source = recorder.params.recorder.signalSource;
    // Each group has four channels, so group 1 starts at channel 4. The flags are indexed within
    // the group: AC flags 0 and 2 mean channels 4 and 6, and DC flag 3 means channel 7.
    source.group = 1;
    source.acOn[0] = true;
    source.acOn[2] = true;
    source.dcOn[3] = true;
    // Recording that starts on an amplitude needs the trigger channel sampled as well, even if its
    // AC flag is off. Index 1 becomes channel 5 and is appended last, so the list is in order of
    // use and not sorted.
    recorder.params.recorder.recordSettings.startOfRecording = KR7_REC_TRIGGER_AMPLITUDE;
    recorder.params.recorder.recordSettings.triggerChannel = 1;
    EXPECT_EQ(recorder.GetAcChannels(), (std::vector<uint8_t>{4, 6, 5}));
    EXPECT_EQ(recorder.GetDcChannels(), (std::vector<uint8_t>{7}));
    EXPECT_EQ(recorder.GetUsedAcChannelIndexes(), (std::vector<uint8_t>{0, 2, 1}));
    EXPECT_EQ(recorder.GetFirstGroup(), 1);
    // The count covers the channel fields that the accessors find. A recorder has flags instead of
    // such fields, so it counts 0 although it uses several channels.
    EXPECT_EQ(recorder.GetChannelCount(), 0u);

    EXPECT_EQ(record_of(DT_ULTRASOUND).GetAcChannels(), std::vector<uint8_t>{0});

    // The group comes from the first channel: 5 / 4 = 1 in whole numbers.
    DataCellTypeParam mcsa = record_of(DT_MCSA);
    mcsa.params.mcsa.channel = 5;
    mcsa.params.mcsa.channel2 = 6;
    mcsa.params.mcsa.channel3 = 7;
    EXPECT_EQ(mcsa.GetAcChannels(), (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_EQ(mcsa.GetFirstGroup(), 1);
    // The stored numbers 6 and 7 are still in the record, but without the flag they are not
    // reported.
    mcsa.params.mcsa.threeChannels = false;
    EXPECT_EQ(mcsa.GetAcChannels(), std::vector<uint8_t>{5});

    // Both channels of a centre line are DC, so the AC list is empty. Channels 2 and 9 lie in
    // different groups and are both reported as they stand.
    DataCellTypeParam centre = record_of(DT_CENTER_LINE);
    centre.params.centerLine.channel = 2;
    centre.params.centerLine.channel2 = 9;
    EXPECT_TRUE(centre.GetAcChannels().empty());
    EXPECT_EQ(centre.GetDcChannels(), (std::vector<uint8_t>{2, 9}));
    // The set already holds a channel, which shows that the call adds to it and does not clear it.
    // Channels of several records can thus be gathered in one set.
    std::set<uint8_t> set = {1};
    centre.AddDcChannelsTo(set);
    EXPECT_EQ(set, (std::set<uint8_t>{1, 2, 9}));

    DataCellTypeParam speed = record_of(DT_SPEED);
    speed.params.speed.channel = 3;
    EXPECT_EQ(speed.GetFirstGroup(), 3); // a speed channel is not divided by 4

    EXPECT_EQ(record_of(DT_IR_TEMPERATURE).GetFirstGroup(), -1);

    struct Count {
        int32_t type;
        bool full;
        uint32_t count;
    };
    // The full flag is applied below just to the two spectrum types that have one. Types without a
    // channel field give 0, among them the unassigned numbers 40 and 60; a binary input has one
    // channel and counts 1.
    for (const Count& c : std::vector<Count>{{3, false, 2},
                                             {DT_SPEC, false, 1},
                                             {DT_SPEC, true, 2},
                                             {DT_ORDER_SPECTRUM, true, 2},
                                             {DT_MCSA, false, 3},
                                             {DT_SORVU_POINT, false, 0},
                                             {DT_IR_TEMPERATURE, false, 0},
                                             {40, false, 0},
                                             {60, false, 0},
                                             {DT_BINARY_INPUT, false, 1}}) {
        DataCellTypeParam r = record_of(c.type);
        if (c.type == DT_SPEC)
            r.params.spec.full = c.full;
        if (c.type == DT_ORDER_SPECTRUM)
            r.params.orderSpectrum.full = c.full;
        EXPECT_EQ(r.GetChannelCount(), c.count) << c.type;
    }
}

TEST(DataCellAccessDerived, ChannelUnits)
{
    DataCellTypeParam fresp = record_of(DT_FRESP);
    fresp.params.fresp.channel = 0;
    // A channel number without a sensor is left out and not filled with a placeholder. The result
    // can therefore be shorter than the number of channels, and its positions need not match the
    // channel indexes.
    fresp.params.fresp.channel2 = 5; // beyond the sensor list
    std::vector<Sensor> sensors(2);
    sensors[0].unit = units::mV;
    const std::vector<Unit> units = fresp.GetChannelUnits(sensors, {});
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0], sensors[0].GetUnit());

    // A speed channel needs no sensor: its unit is Hz even when both lists are empty.
    const std::vector<Unit> speed = record_of(DT_SPEED).GetChannelUnits({}, {});
    ASSERT_EQ(speed.size(), 1u);
    EXPECT_EQ(speed[0], units::Hz);
}

TEST(DataCellAccessDerived, FrequencyLimitsAsShown)
{
    DataCellTypeParam spec = record_of(DT_SPEC);
    EXPECT_EQ(spec.GetFminValue(), 10.0f);
    EXPECT_EQ(spec.GetFmaxValue(), 1600.0f);
    // A zoomed spectrum has no fmin field, so the shown value is 0 although 10 is still stored.
    spec.params.spec.truezoom = true;
    EXPECT_EQ(spec.GetFminValue(), 0.0f);

    // With fmax at 0 the record is limited by its fs instead, and that is what is shown as the
    // upper limit.
    DataCellTypeParam overall;
    overall.params.wideband.fmax = 0.0f;
    overall.params.wideband.fs = 8192.0f;
    EXPECT_EQ(overall.GetFmaxValue(), 8192.0f);

    EXPECT_EQ(record_of(DT_ZOKT_TIME).GetFminValue(), 500.0f);      // the Zokt high-pass
    EXPECT_EQ(record_of(DT_DEMOD_WIDEBAND).GetFminValue(), 500.0f); // the demodulation band
    EXPECT_EQ(record_of(DT_SPEED).GetFminValue(), 0.0f);

    // The upper band edge, unless it is the range of the sample rate.
    DataCellTypeParam demod = record_of(DT_DEMOD_WIDEBAND);
    EXPECT_EQ(demod.GetFmaxValue(), 65536.0f);
    demod.params.demodWideband.fmax = 20000.0f;
    EXPECT_EQ(demod.GetFmaxValue(), 20000.0f);
    EXPECT_EQ(record_of(DT_SPEED).GetFmaxValue(), 65536.0f);
}

TEST(DataCellAccessDerived, OrderStepAndResolution)
{
    DataCellTypeParam aps = record_of(DT_APS);
    // The order applies while the frequency is 0. Once a fixed frequency is set the order field no
    // longer exists, and the step falls back to 1.
    aps.params.aps.order = 2.5f;
    EXPECT_DOUBLE_EQ(aps.GetOrderStep(), 2.5);
    aps.params.aps.frequency = 50.0;
    EXPECT_DOUBLE_EQ(aps.GetOrderStep(), 1.0);

    DataCellTypeParam orda = record_of(DT_ORDERS);
    EXPECT_DOUBLE_EQ(orda.GetOrderStep(), 1.0);
    // With half orders the lines lie 0.5 apart, so the step halves. The resolution of 4 is the
    // stored setting and does not change with it.
    orda.params.orda.orders.halfOrder = 1;
    EXPECT_DOUBLE_EQ(orda.GetOrderStep(), 0.5);
    EXPECT_EQ(orda.GetOrderResolution(), 4);

    EXPECT_EQ(record_of(DT_ORDER_SPECTRUM).GetOrderResolution(), 16); // 400 lines / 25 orders
    EXPECT_EQ(record_of(DT_SPEC).GetOrderResolution(), 0);

    orda.params.orda.orderResolution = 16; // 16 x 0.5 = 8 is enough
    EXPECT_EQ(orda.GetEffectiveResolution(), 16);
}

TEST(DataCellAccessDerived, PresetsAndRanges)
{
    // The call does not fill a buffer: it points the caller at a list and tells its length, so the
    // count must be read before any element.
    const float* list = nullptr;
    int32_t count = 0;
    // A time record can do without an upper limit, so its list starts with an extra 0 entry. Order
    // types have no such entry, and their list starts at 90000. A zoomed spectrum starts at 12800
    // and has fewer choices.
    record_of(DT_TIME).GetFmaxPresets(list, count);
    ASSERT_EQ(count, 14);
    EXPECT_EQ(list[0], 0.0f);
    EXPECT_EQ(list[13], 25.0f);
    DataCellTypeParam zoomed = record_of(DT_SPEC);
    zoomed.params.spec.truezoom = true;
    zoomed.GetFmaxPresets(list, count);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(list[0], 12800.0f);
    record_of(DT_ORDERS).GetFmaxPresets(list, count);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(list[0], 90000.0f);
    record_of(DT_DEMOD_SPEC).GetFmaxPresets(list, count);
    EXPECT_EQ(count, 3);
    record_of(DT_SPEED).GetFmaxPresets(list, count);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(list[5], 1000.0f);

    record_of(DT_SPEC).GetFminPresets(1, list, count);
    EXPECT_EQ(count, 3);
    record_of(DT_ZOKT_SPEC).GetFminPresets(0, list, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], 500.0f);
    record_of(DT_ZOKT_DEMOD_SPEC).GetFminPresets(0, list, count);
    EXPECT_EQ(count, 2);
    record_of(DT_SPEC).GetFminPresets(0, list, count);
    EXPECT_EQ(count, 4);

    DataCellTypeParam overall;
    // 1000 is raised to the next range, 1600, and 1600 times 2.56 is 4096. The order rate is eight
    // times that, 32768, and an fs of 16384 is an oversampling of 16384 / 4096 = 4.
    overall.params.wideband.fmax = 1000.0f;
    EXPECT_EQ(overall.GetFmaxRange(), 1600.0f);
    EXPECT_EQ(overall.GetRangeSampleRate(), 4096);
    EXPECT_EQ(overall.GetOrderSampleRate(), 32768);
    overall.params.wideband.fs = 16384.0f;
    EXPECT_EQ(overall.GetOversampling(), 4);
    EXPECT_EQ(record_of(DT_SPEED).GetOversampling(), 1);

    EXPECT_EQ(DataCellTypeParam::DefaultRange(1), 6400.0);
    EXPECT_EQ(DataCellTypeParam::DefaultRange(0), 3200.0);
    EXPECT_EQ(DataCellTypeParam::MaxOfScaled(1.0, 2.0, 3.0, 4.0), 6.0);
    // An fs of 0 is not set and agrees with any fmax. 4096 is just the rate that 1000 needs, so
    // fmax is kept; 8192 does not match it, and the answer is 0 for no limit.
    EXPECT_EQ(DataCellTypeParam::FmaxIfConsistent(0.0f, 1000.0f), 1000.0f);
    EXPECT_EQ(DataCellTypeParam::FmaxIfConsistent(4096.0f, 1000.0f), 1000.0f);
    EXPECT_EQ(DataCellTypeParam::FmaxIfConsistent(8192.0f, 1000.0f), 0.0f);
}

TEST(DataCellAccessDerived, AdjustFsAndLimitFmax)
{
    DataCellTypeParam time = record_of(DT_TIME);
    // Without an upper limit there is nothing to check the requested fs against, so it is taken
    // over as given.
    time.params.time.fmax = 0.0f;
    time.AdjustFs(8192.0f);
    EXPECT_EQ(time.params.time.fs, 8192.0f);

    // With a limit of 1000 the range needs 4096. A stored fs below that is cleared to 0, which
    // leaves the rate to fmax; one above it, 8192, is kept.
    time.params.time.fmax = 1000.0f;
    time.params.time.fs = 2048.0f; // below the range's 4096
    time.AdjustFs(0.0f);
    EXPECT_EQ(time.params.time.fs, 0.0f);
    time.params.time.fs = 8192.0f;
    time.AdjustFs(0.0f);
    EXPECT_EQ(time.params.time.fs, 8192.0f);

    DataCellTypeParam overall; // data type 1 always clears a set fs
    overall.params.wideband.fs = 8192.0f;
    overall.AdjustFs(0.0f);
    EXPECT_EQ(overall.params.wideband.fs, 0.0f);

    // An fs of 4096 supports 4096 / 2.56 = 1600, so an fmax of 6400 is lowered to that. The call
    // only lowers: 800 is already within the limit and stays.
    time.params.time.fs = 4096.0f;
    time.params.time.fmax = 6400.0f;
    time.LimitFmax();
    EXPECT_EQ(time.params.time.fmax, 1600.0f);
    time.params.time.fmax = 800.0f;
    time.LimitFmax();
    EXPECT_EQ(time.params.time.fmax, 800.0f);
}

// ------------------------------------------------- further accessors

TEST(DataCellAccessFurther, DensityUnits)
{
    // A density record has two units. The field at 48 is the inner overall's and is what
    // GetInnerUnit gives, while the values themselves are shares of time and are shown in percent.
    // Whether the record is static follows the outer type, whether it is AC follows the inner one.
    const DataCellTypeParam record = condensed(DT_DENSITY, DT_WIDEBAND);
    EXPECT_EQ(offset_in(record, record.GetUnit()), 48);
    ASSERT_NE(record.GetInnerUnit(), nullptr);
    EXPECT_EQ(*record.GetInnerUnit(), units::mm_s);
    EXPECT_EQ(*record.GetDisplayUnit(), (Unit{UNIT_PERCENT, kNoPrefix}));
    EXPECT_FALSE(record.IsStaticType());
    EXPECT_TRUE(record.IsAcType());

    // A plain record has no inner unit, and its display unit is its own. A frequency response has
    // no unit field at all, and GetUnitOrNone turns that into None.
    const DataCellTypeParam overall;
    EXPECT_EQ(overall.GetInnerUnit(), nullptr);
    EXPECT_EQ(*overall.GetDisplayUnit(), units::mm_s);
    EXPECT_EQ(record_of(DT_FRESP).GetUnitOrNone(), units::None);
}

TEST(DataCellAccessFurther, FullZoomedSpectrum)
{
    DataCellTypeParam record = record_of(DT_SPEC);
    // With both flags set the record must act as full throughout: no zoom flag, a second window
    // and second channel, and a spectrum that starts at -fmax.
    record.params.spec.truezoom = true;
    record.params.spec.full = true;
    record.params.spec.fmax = 800.0f;
    EXPECT_EQ(record.GetZoomFlag(), nullptr);
    EXPECT_EQ(offset_in(record, record.GetWindow2()), 112);
    EXPECT_DOUBLE_EQ(record.GetSpectrumStart(), -800.0);
    EXPECT_TRUE(record.IsTwoChannel());
    EXPECT_TRUE(record.IsFullSpectrum());

    // The same parameter struct with the same flag, but this type has one channel, so the flag
    // does not make it a two-channel or a full spectrum.
    DataCellTypeParam vfd = record_of(DT_VFD_BEARING_SPEC);
    vfd.params.spec.full = true;
    EXPECT_FALSE(vfd.IsTwoChannel());
    EXPECT_FALSE(vfd.IsFullSpectrum());

    DataCellTypeParam order = record_of(DT_ORDER_SPECTRUM);
    order.params.orderSpectrum.full = true;
    EXPECT_DOUBLE_EQ(order.GetSpectrumStart(), -3200.0);
}

TEST(DataCellAccessFurther, Windows)
{
    DataCellTypeParam record = record_of(DT_SPEC);
    EXPECT_EQ(record.GetWindowType(), SPEC_WIN_HANNING);
    // The factor is the noise bandwidth of the window in lines, 1.5 for Hanning. A sum over
    // spectrum lines has to be corrected by it.
    EXPECT_DOUBLE_EQ(record.GetWindowFactor(), 1.5);
    // The length and shift exist only for windows that use them. Hanning has neither, so the
    // pointer is null until the type is changed to exponential below.
    EXPECT_EQ(record.GetWindowLength(), nullptr);
    *record.GetWindowTypeField() = SPEC_WIN_EXPONENTIAL;
    ASSERT_NE(record.GetWindowLength(), nullptr);
    EXPECT_EQ(record.GetWindowLength(), &record.params.spec.window.length_ms);
    EXPECT_EQ(record.GetWindowShift(), &record.params.spec.window.shift_ms);
    *record.GetWindowTypeField() = SPEC_WIN_FLAT_TOP;
    EXPECT_DOUBLE_EQ(record.GetWindowFactor(), 3.7693699432470793);
    // Where there is no window field the type reads as 5 and the factor as 1, so sums are left
    // unchanged. The pointer form gives null in the same case.
    EXPECT_EQ(record.GetWindow2Type(), 5); // not full
    EXPECT_EQ(record.GetWindow2TypeField(), nullptr);
    EXPECT_EQ(record_of(DT_SPEED).GetWindowType(), 5);
    EXPECT_DOUBLE_EQ(record_of(DT_SPEED).GetWindowFactor(), 1.0);
}

TEST(DataCellAccessFurther, FrequencyAndSpeed)
{
    // At frequency 0 the record follows the speed and cannot be evaluated without it. A fixed
    // frequency of 50 removes that need. A speed record uses the speed, being the speed itself,
    // but does not need it from elsewhere.
    DataCellTypeParam aps = record_of(DT_APS);
    EXPECT_TRUE(aps.NeedsSpeed());
    EXPECT_TRUE(aps.UsesSpeed());
    EXPECT_FALSE(aps.HasPositiveFrequency());
    aps.params.aps.frequency = 50.0;
    EXPECT_FALSE(aps.NeedsSpeed());
    EXPECT_TRUE(aps.HasPositiveFrequency());
    EXPECT_TRUE(record_of(DT_ORDERS).NeedsSpeed());
    EXPECT_TRUE(record_of(DT_SPEED).UsesSpeed());
    EXPECT_FALSE(record_of(DT_SPEED).NeedsSpeed());
    EXPECT_FALSE(record_of(DT_SPEC).UsesSpeed());
}

TEST(DataCellAccessFurther, TriggeredValueCount)
{
    DataCellTypeParam time = record_of(DT_TIME); // 4096 samples, rate 4096
    // Without a trigger the count is 1, as for an overall value that has no trigger field. With a
    // trigger it is 200 times the 4096 samples, 819200.
    EXPECT_EQ(time.GetTriggeredValueCount(), 1u);
    time.params.time.triggerControl = true;
    EXPECT_EQ(time.GetTriggeredValueCount(), 819200u);
    EXPECT_EQ(triggered_value_count(100, 1), 200u);
    // A second argument of zero or below gives 1 and not zero or a negative product, so the result
    // can be used as a count.
    EXPECT_EQ(triggered_value_count(100, 0), 1u);
    EXPECT_EQ(triggered_value_count(100, -3), 1u);
    EXPECT_EQ(record_of(DT_WIDEBAND).GetTriggeredValueCount(), 1u);
}

TEST(DataCellAccessFurther, OctaveRecords)
{
    DataCellTypeParam octave = record_of(DT_OCTAVE_SPECTRUM);
    octave.params.octave.octRange = OCT_RANGE_1_63;
    EXPECT_EQ(octave.GetOctaveBandCount(), 7);
    // A range outside the table counts as the full one with 11 bands.
    octave.params.octave.octRange = static_cast<OctRanges>(40);
    EXPECT_EQ(octave.GetOctaveBandCount(), 11);
    EXPECT_EQ(octave.GetAveragingLength(), 8);
    // The block length is 2 to the power of the band count plus 2: 9 bands give 2048 and 1 band
    // gives 8. A count of 0 is taken as 1.
    EXPECT_EQ(octave_block_length(9), 2048);
    EXPECT_EQ(octave_block_length(1), 8);
    EXPECT_EQ(octave_block_length(0), 8);

    EXPECT_EQ(record_of(DT_SOUND_LEVEL).GetOctaveBandCount(), 11);
    EXPECT_EQ(record_of(DT_SOUND_LEVEL).GetAveragingLength(), 64);
    DataCellTypeParam eq = record_of(DT_EQ_SOUND_LEVEL);
    // The averaging length grows by 64 for each second, so 3 s give 192, and the sample count by
    // 65536, so 3 s give 196608.
    eq.params.eqSoundLevel.time = 3;
    EXPECT_EQ(eq.GetAveragingLength(), 192);
    EXPECT_EQ(eq.GetTimeSamples(), 3 * 65536);
    EXPECT_EQ(kSoundSampleRate, 65536);
    // The range is still the 40 set above, so it is not the default. A sound level has no range
    // field and counts as default.
    EXPECT_FALSE(octave.IsDefaultOctRange());
    EXPECT_TRUE(record_of(DT_OCTAVE_SPECTRUM).IsDefaultOctRange());
    EXPECT_TRUE(eq.IsDefaultOctRange());
}

TEST(DataCellAccessFurther, OverlapAndDurations)
{
    DataCellTypeParam spec = record_of(DT_SPEC); // 1600 lines at 4096: 1 s
    // Each further average starts half a block later: the first takes 1 s and the other three 0.5
    // s each, 2.5 s in all. With the argument 3 overlap does not apply, and four whole blocks take
    // 4 s.
    spec.params.spec.overlap = 50;
    spec.params.spec.avgnum = 4;
    EXPECT_TRUE(spec.OverlapApplies(0));
    EXPECT_EQ(spec.GetEffectiveOverlap(0), 50);
    EXPECT_DOUBLE_EQ(spec.GetStepDuration(0), 0.5);
    EXPECT_DOUBLE_EQ(spec.GetTotalDuration(0), 2.5);
    EXPECT_FALSE(spec.OverlapApplies(3));
    EXPECT_DOUBLE_EQ(spec.GetTotalDuration(3), 4.0);

    // Synchronous averages each wait for their own start, so blocks cannot overlap. The stored 50
    // stays in the record, but the effective overlap is 0.
    spec.params.spec.avgtype = SPEC_AVG_EX_TIME_SYNCHRO;
    EXPECT_TRUE(spec.IsTimeSynchronous());
    EXPECT_FALSE(spec.OverlapApplies(0));
    EXPECT_EQ(spec.GetEffectiveOverlap(0), 0);

    spec.params.spec.avgnum = 0; // taken as one
    EXPECT_DOUBLE_EQ(spec.GetTotalDuration(0), 1.0);
}

TEST(DataCellAccessFurther, AveragingTypeValue)
{
    DataCellTypeParam spec = record_of(DT_SPEC);
    // The extended averaging list has one entry more than the plain one, so the numbers cannot be
    // used for each other. 0 to 2 agree, 3 has no plain counterpart and becomes 0, and 4 becomes
    // 3. A type that stores the plain kind is passed through, and one without the field gives 3.
    const std::vector<std::pair<int32_t, int32_t>> exToPlain = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 3}};
    for (const auto& [ex, plain] : exToPlain) {
        spec.params.spec.avgtype = static_cast<SpecAveragingTypesEx>(ex);
        EXPECT_EQ(spec.GetSpecAvgTypeValue(), plain) << ex;
    }
    DataCellTypeParam demod = record_of(DT_DEMOD_SPEC);
    demod.params.demodSpec.avgtype = SPEC_AVG_EXPONENTIAL;
    EXPECT_EQ(demod.GetSpecAvgTypeValue(), 2);
    EXPECT_EQ(record_of(DT_WIDEBAND).GetSpecAvgTypeValue(), 3);
}

// A predicate and the types for which it holds on default records.
TEST(DataCellAccessFurther, TypePredicates)
{
    struct Case {
        const char* name;
        std::function<bool(const DataCellTypeParam&)> test;
        // The types for which the test holds; on all others from 0 to 60 it must be false, so a
        // predicate that answers true too often fails as well.
        std::set<int> types;
    };
    // std::function accepts the member functions directly and calls them on the record. Three
    // entries are wrapped in a negating lambda because the types that fail are the shorter list;
    // for these the set names the types where the predicate is false.
    const std::vector<Case> cases = {
        {"IsManualEntryType",
         &DataCellTypeParam::IsManualEntryType,
         {DT_WIDEBAND, DT_SPEED, DT_DEMOD_WIDEBAND, DT_DC, DT_SMAX, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL,
          DT_IR_TEMPERATURE, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING}},
        {"IsManualEntryTypeExceptIr",
         &DataCellTypeParam::IsManualEntryTypeExceptIr,
         {DT_WIDEBAND, DT_SPEED, DT_DEMOD_WIDEBAND, DT_DC, DT_SMAX, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL,
          DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING}},
        {"IsStaticType",
         &DataCellTypeParam::IsStaticType,
         {DT_WIDEBAND, DT_SPEED, DT_APS, DT_DEMOD_WIDEBAND, DT_DC, DT_CENTER_LINE, DT_SMAX, DT_SOUND_LEVEL,
          DT_EQ_SOUND_LEVEL, DT_PHASE_SHIFT, DT_IR_TEMPERATURE, DT_ULTRASOUND, DT_COMPLEX_SMAX,
          DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING}},
        {"IsMinMax", &DataCellTypeParam::IsMinMax, {DT_MIN_MAX}},
        {"IsSpecialScalarType",
         &DataCellTypeParam::IsSpecialScalarType,
         {DT_SPEED, DT_DC, DT_CENTER_LINE, DT_BINARY_INPUT, DT_ULTRASOUND}},
        {"IsDemodulated",
         &DataCellTypeParam::IsDemodulated,
         {DT_DEMOD_WIDEBAND, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME, DT_ZOKT_DEMOD_SPEC,
          DT_ZOKT_DEMOD_WIDEBAND}},
        {"IsOrderType",
         &DataCellTypeParam::IsOrderType,
         {DT_ORDERS, DT_APS, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_ORDER_ANALYZER}},
        {"IsLinesSpectrum",
         &DataCellTypeParam::IsLinesSpectrum,
         {DT_SPEC, DT_DEMOD_SPEC, DT_VFD_BEARING_SPEC}},
        {"IsTimeOrOrbit", &DataCellTypeParam::IsTimeOrOrbit, {DT_TIME, DT_ORBIT, DT_FILTERED_ORBIT}},
        {"IsTwoChannel",
         &DataCellTypeParam::IsTwoChannel,
         {DT_ORBIT, DT_CENTER_LINE, DT_SMAX, DT_FILTERED_ORBIT, DT_COMPLEX_SMAX}},
        {"IsNotSpeedOrEnvelope",
         [](const DataCellTypeParam& r) { return !r.IsNotSpeedOrEnvelope(); },
         {DT_SPEED, DT_DEMOD_WIDEBAND, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME, DT_ZOKT_DEMOD_SPEC,
          DT_ZOKT_DEMOD_WIDEBAND}},
        {"not HasFminPresetExtra",
         [](const DataCellTypeParam& r) { return !r.HasFminPresetExtra(); },
         {DT_SPEC, 5, DT_ORDERS, DT_APS, DT_FRESP, DT_CEPSTRUM, DT_PHASE_SHIFT, DT_FILTERED_ORBIT,
          DT_ORDER_SPECTRUM, DT_ORDER_TIME, DT_ORDER_ANALYZER}},
        {"HasFmaxPresetExtra",
         &DataCellTypeParam::HasFmaxPresetExtra,
         {DT_WIDEBAND, DT_TIME, DT_ORBIT, DT_SPEC, DT_ZOKT_TIME, 8, DT_DEMOD_WIDEBAND, DT_DEMOD_SPEC,
          DT_DEMOD_TIME, DT_SMAX, DT_CEPSTRUM, DT_COMPLEX_SMAX, DT_ZOKT_DEMOD_TIME, DT_ZOKT_SPEC,
          DT_ZOKT_DEMOD_SPEC, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING, DT_VFD_BEARING_SPEC}},
        {"HasRange",
         &DataCellTypeParam::HasRange,
         {DT_WIDEBAND, DT_TIME, DT_ORBIT, DT_SPEC, 5, DT_ORDERS, DT_APS, DT_FRESP, DT_SMAX, DT_CEPSTRUM,
          DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_COMPLEX_SMAX, DT_VFD_BEARING,
          DT_VFD_BEARING_SPEC, DT_ORDER_TIME, DT_ORDER_ANALYZER}},
        {"IsHighFrequency", &DataCellTypeParam::IsHighFrequency, {DT_ULTRASOUND}},
        {"IsAveraged (avgnum 1 by default)", &DataCellTypeParam::IsAveraged, {DT_MIN_MAX}},
        {"IsTimeOrSynchronous", &DataCellTypeParam::IsTimeOrSynchronous, {DT_TIME, DT_ORBIT}},
        {"IsMcsaValue1Unset", &DataCellTypeParam::IsMcsaValue1Unset, {DT_MCSA}},
        {"IsKnownType", [](const DataCellTypeParam& r) { return !r.IsKnownType(); }, {0}},
        {"IsFminZero",
         &DataCellTypeParam::IsFminZero,
         {DT_ORBIT,
          DT_ORDERS,
          DT_APS,
          DT_FRESP,
          DT_SMAX,
          DT_PHASE_SHIFT,
          DT_FILTERED_ORBIT,
          DT_ORDER_SPECTRUM,
          DT_COMPLEX_SMAX,
          DT_DENSITY,
          DT_MIN_MAX,
          36,
          37,
          38,
          39,
          40,
          41,
          42,
          43,
          44,
          45,
          46,
          DT_SORVU_POINT,
          DT_ORDER_TIME,
          DT_ORDER_ANALYZER,
          58,
          59,
          60}},
        {"IsFminNonNegative",
         &DataCellTypeParam::IsFminNonNegative,
         {DT_WIDEBAND,
          DT_TIME,
          DT_ORBIT,
          DT_SPEC,
          5,
          DT_ORDERS,
          DT_APS,
          DT_FRESP,
          DT_SMAX,
          DT_OCTAVE_SPECTRUM,
          DT_SOUND_LEVEL,
          DT_EQ_SOUND_LEVEL,
          DT_CEPSTRUM,
          DT_MEROL,
          DT_PHASE_SHIFT,
          DT_FILTERED_ORBIT,
          DT_ORDER_SPECTRUM,
          DT_MCSA,
          DT_COMPLEX_SMAX,
          DT_SORVU_POINT,
          DT_VFD_BEARING_SPEC,
          DT_ORDER_TIME,
          DT_ORDER_ANALYZER}},
    };
    for (const Case& c : cases)
        for (int type = 0; type <= 60; ++type) {
            DataCellTypeParam record = record_of(type);
            // An inner type that is itself a condensing type has no parameters to pass a question
            // on to, so the outer type alone gives the answer.
            if (type == DT_DENSITY || type == DT_MIN_MAX)
                record.innerType = static_cast<DataType>(type); // no inner parameters
            EXPECT_EQ(c.test(record), c.types.count(type) == 1) << c.name << " on type " << type;
        }
}

TEST(DataCellAccessFurther, ConditionalPredicates)
{
    DataCellTypeParam overall;
    EXPECT_TRUE(overall.IsVelocityOverall());
    EXPECT_TRUE(overall.IsVelocityOverallDetection());
    EXPECT_FALSE(overall.IsNotBoundedWideband());
    // The detection variant is narrower: true peak-to-peak no longer passes it, while
    // IsVelocityOverall looks at the unit and stays true until the unit becomes an acceleration.
    overall.params.wideband.detectType = DETECT_TRUE_PP;
    EXPECT_FALSE(overall.IsVelocityOverallDetection());
    EXPECT_TRUE(overall.IsVelocityOverall());
    overall.params.wideband.detectType = DETECT_CREST;
    EXPECT_TRUE(overall.IsEnvelopeDetection());
    overall.params.wideband.unit = units::gAcc;
    EXPECT_FALSE(overall.IsVelocityOverall());
    overall.params.wideband.fmax = 0.0f;
    EXPECT_TRUE(overall.IsNotBoundedWideband());
    overall.params.wideband.fmax = 30000.0f;
    EXPECT_TRUE(overall.IsHighFrequency());
    // The limit of 30000 and the crest detection are still stored, but a manual entry is not
    // measured, so neither predicate holds any more.
    overall.subtype = KR7_SUBTYPE_MANUAL_ENTRY;
    EXPECT_FALSE(overall.IsHighFrequency());
    EXPECT_FALSE(overall.IsEnvelopeDetection());

    DataCellTypeParam time = record_of(DT_TIME);
    time.params.time.avgnum = 4;
    EXPECT_TRUE(time.IsAveraged());
    EXPECT_TRUE(time.HasAveraging());
    // A triggered record is not averaged, so four averages count for nothing once the trigger is
    // on.
    time.params.time.triggerControl = true;
    EXPECT_FALSE(time.IsAveraged());
    EXPECT_FALSE(time.HasAveraging());
    EXPECT_TRUE(condensed(DT_MIN_MAX, DT_SPEC).IsAveraged());

    DataCellTypeParam spec = record_of(DT_SPEC);
    // A negative fmin fails the check while the field exists. Zoom removes the field, and the
    // check then passes. IsFminZero still gives false, so the two predicates do not stand in for
    // each other.
    spec.params.spec.fmin = -5.0f;
    EXPECT_FALSE(spec.IsFminNonNegative());
    spec.params.spec.truezoom = true;
    EXPECT_TRUE(spec.IsFminNonNegative());
    EXPECT_FALSE(spec.IsFminZero());

    DataCellTypeParam recorder = record_of(DT_RECORD);
    recorder.params.recorder.signalSource.sampleRate = 131072;
    EXPECT_TRUE(recorder.IsHighFrequency());

    DataCellTypeParam demod = record_of(DT_DEMOD_TIME);
    demod.params.demodTime.fmax = 40000.0f;
    EXPECT_TRUE(demod.IsHighFrequency());

    // Density condenses single values such as speed and refuses a spectrum, whereas min/max
    // accepts spectra too. A record that is not a condensing type accepts no inner type.
    DataCellTypeParam density = condensed(DT_DENSITY, DT_WIDEBAND);
    EXPECT_TRUE(density.AcceptsInner(DT_SPEED));
    EXPECT_FALSE(density.AcceptsInner(DT_SPEC));
    EXPECT_TRUE(condensed(DT_MIN_MAX, DT_SPEC).AcceptsInner(DT_ORDER_SPECTRUM));
    EXPECT_FALSE(DataCellTypeParam().AcceptsInner(DT_WIDEBAND));
    EXPECT_TRUE(record_of(0).IsKnownType(true));

    DataCellTypeParam mcsa = record_of(DT_MCSA);
    mcsa.params.mcsa.mcsaValue2 = 50.0f;
    EXPECT_FALSE(mcsa.IsMcsaValue2Unset());
}

TEST(DataCellAccessFurther, SorvuSeveritiesAndVfdSpectrum)
{
    SorvuPointParams point = SorvuPointParams::Default();
    point.machine_severity.type = SEVERITY_BY_SPEED;
    point.machine_severity.multiplier = 2.0;
    point.bearing_severity.type = SEVERITY_ABSOLUTE;
    // Copied before the update, so the comparison below shows that a severity which is already
    // absolute is left alone in all its fields.
    const SeverityParams bearing = point.bearing_severity;
    // The factor 0.66 times the multiplier 2.0 gives the warning level 1.32, and danger and ref100
    // are twice that, 2.64. The type then becomes absolute, so a second update would leave the
    // result as it is and not scale it again.
    update_severities(point, 20.0, 40.0); // centre 30: factor 0.66
    EXPECT_EQ(point.machine_severity.type, static_cast<uint32_t>(SEVERITY_ABSOLUTE));
    EXPECT_NEAR(point.machine_severity.warning, 1.32, 1e-12);
    EXPECT_NEAR(point.machine_severity.danger, 2.64, 1e-12);
    EXPECT_NEAR(point.machine_severity.ref100, 2.64, 1e-12);
    EXPECT_EQ(point.bearing_severity, bearing);

    // At the 0.66 / 30 = 0.022 of the case above, a centre of 1.5 would give 0.033 and one of 150
    // would give 3.3. The expected 0.22 and 1.1 show that the factor is held within limits at both
    // ends.
    SeverityParams slow;
    slow.type = SEVERITY_BY_SPEED;
    slow.ApplySpeedRange(1.0, 2.0);
    EXPECT_DOUBLE_EQ(slow.warning, 0.22);
    SeverityParams fast;
    fast.type = SEVERITY_BY_SPEED;
    fast.ApplySpeedRange(100.0, 200.0);
    EXPECT_DOUBLE_EQ(fast.warning, 1.1);

    DataCellTypeParam vfd = record_of(DT_VFD_BEARING);
    vfd.params.vfdBearing.channel = 2;
    // Turns the bearing settings into the spectrum that is measured for them, with the channel
    // carried over. 25600 lines up to 25600 Hz are a spacing of 1 Hz, and the fs of 65536 is 25600
    // times 2.56, so one block lasts 1 s.
    const SpecParams spec = MakeVfdSpectrum(vfd.params.vfdBearing);
    EXPECT_EQ(spec.fmin, 500.0f);
    EXPECT_EQ(spec.fmax, 25600.0f);
    EXPECT_EQ(spec.channel, 2);
    EXPECT_EQ(spec.unit, units::gAcc);
    EXPECT_EQ(spec.lines, 25600u);
    EXPECT_EQ(spec.avgnum, 1u);
    EXPECT_EQ(spec.fs, 65536.0f);
    EXPECT_EQ(spec.window.type, SpecParams::Default().window.type);
}
