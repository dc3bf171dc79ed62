// The accessors of the data-cell type record: where each parameter lives for
// every effective type (as data: the table below), and the predicates and
// values derived from the parameters.

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/base/freqtables.h"
#include "core/base/instrumentlimits.h"
#include "core/base/sensor.h"
#include "core/io/packed.h"
#include "model/celltype/datacelltype.h"

namespace k7700
{

namespace
{

// ------------------------------------------------------------ field table

enum Field : int32_t {
    // The values number the rows of the slot table from 0 upward without gaps, so a new field goes
    // before F_COUNT. It then needs its rows in kRows and, if it tests the data type, is hidden
    // for manual entries or has a lead, a case in info_of.
    F_CHANNEL,
    F_CHANNEL2,
    F_CHANNEL3,
    F_DETECT_TYPE,
    F_COMPONENT,
    F_AVGNUM,
    F_FMIN,
    F_FMAX,
    F_ORDER_FMAX,
    F_LINES,
    F_SAMPLES,
    F_FS,
    F_ZOKT_FS,
    F_ZOKT_FMIN,
    F_OVERLAP,
    F_FULL,
    F_CENTER_FREQ,
    F_ZOKT_PROCESSOR_VALUE,
    F_FRESP_RESULT,
    F_TIME,
    F_ACC_FMIN,
    F_ACC_LIMITS_MULTIPLIER,
    F_VEL_FMIN,
    F_VEL_LIMITS_MULTIPLIER,
    F_OCT_RESOLUTION,
    F_OCT_RANGE,
    F_OCT_WEIGHTING,
    F_ORDERS,
    F_NUM_ORDERS,
    F_SORVU_POINT,
    F_MCSA_THREE_CHANNELS,
    F_MCSA_COUNT1,
    F_MCSA_COUNT2,
    F_MCSA_VALUE1,
    F_MCSA_VALUE2,
    F_DENSITY_BANDS,
    F_DENSITY_INTERVAL,
    F_DURATION,
    F_FREQUENCY,
    F_ENV_VALUE,
    F_ENV_RANGE,
    F_ENV_FMIN,
    F_ENV_FMAX,
    F_RESOLUTION,
    F_SPEC_AVG_TYPE,
    F_SPEC_AVG_TYPE_EX,
    F_STAT_AVG_TYPE,
    F_TRIGGER_CONTROL,
    F_ZOOM_FLAG,
    F_VFD_FMIN,
    F_VFD_FMAX,
    F_UNIT,
    F_WINDOW,
    F_WINDOW2,
    F_ORDER,
    // Being last, it equals the number of fields. It sizes the first dimension of SlotTable and is
    // the upper bound FieldPlace checks an index against.
    F_COUNT
};

// A condition on the record under which a field exists.
enum class When : uint8_t {
    Always,
    Full,             // `full` set (4, 54: +108; 29: +76)
    ThreeChannels,    // `threeChannels` set (32: +20)
    DetectRms,        // `detectType` 0 (12: +20)
    NotZoomed,        // 4, 54: not (truezoom set and full clear)
    NotZoomedNorFull, // 4, 54: neither zoomed nor full
    FullClear,        // 4, 54: `full` clear
    FrequencyZero,    // 10: `frequency` (+88) 0; 24: (+24) 0
};

// One row: the field lies at `offset` of the record for each listed type.
struct Row {
    // A field may have several rows, one per offset or condition. Two rows that name the same
    // field and type would collide in slot_table, where the later one wins.
    Field field;
    // Counted in bytes from the start of the record, not from the start of its parameter union. 0
    // cannot be used, since Slot reads it as "no such field"; the smallest offset in the table is
    // 16.
    uint16_t offset;
    When when;
    // Aggregate initialisation fills the unused tail with zeros, which is what ends the list, so
    // type 0 cannot be listed. The longest row, F_CHANNEL at 28, uses 15 of the 16 places; a
    // longer list has to be split into a second row.
    std::array<int8_t, 16> types; // ends at the first 0
};

// Offsets are those of the 408-byte record. A unit row names the 36-byte
// unit slot (its size word); the Unit itself follows the size word.
// clang-format off
constexpr Row kRows[] = {
    {F_CHANNEL, 32, When::Always, {DT_WIDEBAND, DT_DEMOD_WIDEBAND}},
    {F_CHANNEL, 28, When::Always, {DT_TIME, DT_SPEC, 5, DT_ZOKT_TIME, 8, DT_DEMOD_TIME, DT_CEPSTRUM,
                                   DT_ZOKT_DEMOD_TIME, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC, DT_ZOKT_WIDEBAND,
                                   DT_ZOKT_DEMOD_WIDEBAND, DT_SORVU_POINT, DT_VFD_BEARING,
                                   DT_VFD_BEARING_SPEC}},
    {F_CHANNEL, 24, When::Always, {DT_ORBIT, DT_ORDERS, DT_APS, DT_SMAX, DT_COMPLEX_SMAX}},
    {F_CHANNEL, 20, When::Always, {DT_SPEED, DT_FRESP, DT_DC, DT_CENTER_LINE, DT_BINARY_INPUT,
                                   DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_MEROL,
                                   DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_ORDER_TIME,
                                   DT_ORDER_ANALYZER}},
    {F_CHANNEL, 36, When::Always, {DT_DEMOD_SPEC}},
    {F_CHANNEL, 21, When::Always, {DT_MCSA}},

    {F_CHANNEL2, 25, When::Always, {DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}},
    {F_CHANNEL2, 29, When::Always, {5, 8}},
    {F_CHANNEL2, 21, When::Always, {DT_FRESP, DT_CENTER_LINE, DT_PHASE_SHIFT, DT_FILTERED_ORBIT}},
    {F_CHANNEL2, 109, When::Full, {DT_SPEC}},
    {F_CHANNEL2, 77, When::Full, {DT_ORDER_SPECTRUM}},
    {F_CHANNEL2, 22, When::ThreeChannels, {DT_MCSA}},

    {F_CHANNEL3, 23, When::ThreeChannels, {DT_MCSA}},

    {F_DETECT_TYPE, 20, When::Always, {DT_WIDEBAND, DT_DEMOD_WIDEBAND}},
    {F_DETECT_TYPE, 72, When::Always, {DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},

    {F_COMPONENT, 92, When::DetectRms, {DT_DEMOD_WIDEBAND}},

    {F_AVGNUM, 92, When::Always, {DT_WIDEBAND}},
    {F_AVGNUM, 80, When::Always, {DT_TIME, DT_ORBIT, DT_FRESP, DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL,
                                  DT_EQ_SOUND_LEVEL, DT_ORDER_SPECTRUM, DT_ZOKT_WIDEBAND,
                                  DT_ZOKT_DEMOD_WIDEBAND}},
    {F_AVGNUM, 132, When::Always, {DT_SPEC, DT_VFD_BEARING_SPEC}},
    {F_AVGNUM, 96, When::Always, {5, DT_CEPSTRUM}},
    {F_AVGNUM, 68, When::Always, {DT_SPEED, DT_DC}},
    {F_AVGNUM, 76, When::Always, {DT_ORDERS}},
    {F_AVGNUM, 72, When::Always, {DT_APS, DT_FILTERED_ORBIT, DT_VFD_BEARING}},
    {F_AVGNUM, 88, When::Always, {DT_DEMOD_WIDEBAND, DT_SMAX, DT_COMPLEX_SMAX}},
    {F_AVGNUM, 108, When::Always, {DT_DEMOD_SPEC}},
    {F_AVGNUM, 60, When::Always, {DT_CENTER_LINE}},
    {F_AVGNUM, 32, When::Always, {DT_PHASE_SHIFT}},
    {F_AVGNUM, 100, When::Always, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},

    {F_FMIN, 24, When::Always, {DT_WIDEBAND}},
    {F_FMIN, 20, When::Always, {DT_TIME, 5, DT_CEPSTRUM, DT_VFD_BEARING}},
    {F_FMIN, 76, When::Always, {DT_ORBIT}},
    {F_FMIN, 20, When::NotZoomed, {DT_SPEC, DT_VFD_BEARING_SPEC}},
    {F_FMIN, 84, When::Always, {DT_SMAX, DT_COMPLEX_SMAX}},
    {F_FMIN, 104, When::Always, {DT_ORDER_SPECTRUM}},

    {F_FMAX, 100, When::Always, {DT_WIDEBAND}},
    {F_FMAX, 88, When::Always, {DT_TIME, DT_ORBIT}},
    {F_FMAX, 24, When::Always, {DT_SPEC, 5, DT_FRESP, DT_CEPSTRUM, DT_VFD_BEARING, DT_VFD_BEARING_SPEC}},
    {F_FMAX, 84, When::Always, {DT_ORDERS}},
    {F_FMAX, 104, When::Always, {DT_APS}},
    {F_FMAX, 96, When::Always, {DT_SMAX, DT_COMPLEX_SMAX}},
    {F_FMAX, 48, When::Always, {DT_PHASE_SHIFT}},
    {F_FMAX, 80, When::Always, {DT_FILTERED_ORBIT}},
    {F_FMAX, 72, When::Always, {DT_ORDER_SPECTRUM}},
    {F_FMAX, 60, When::Always, {DT_ORDER_TIME}},
    {F_FMAX, 36, When::Always, {DT_ORDER_ANALYZER}},

    {F_ORDER_FMAX, 84, When::Always, {DT_ORDERS}},
    {F_ORDER_FMAX, 104, When::Always, {DT_APS}},
    {F_ORDER_FMAX, 48, When::Always, {DT_PHASE_SHIFT}},
    {F_ORDER_FMAX, 80, When::Always, {DT_FILTERED_ORBIT}},
    {F_ORDER_FMAX, 72, When::Always, {DT_ORDER_SPECTRUM}},
    {F_ORDER_FMAX, 60, When::Always, {DT_ORDER_TIME}},
    {F_ORDER_FMAX, 36, When::Always, {DT_ORDER_ANALYZER}},

    {F_LINES, 32, When::Always, {DT_SPEC, 5, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
    {F_LINES, 28, When::Always, {DT_FRESP}},
    {F_LINES, 40, When::Always, {DT_DEMOD_SPEC}},
    {F_LINES, 64, When::Always, {DT_ORDER_SPECTRUM}},
    {F_LINES, 68, When::Always, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},

    {F_SAMPLES, 36, When::Always, {DT_WIDEBAND, DT_DEMOD_WIDEBAND}},
    {F_SAMPLES, 32, When::Always, {DT_TIME, DT_ZOKT_TIME, 8, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME,
                                   DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
    {F_SAMPLES, 28, When::Always, {DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}},

    {F_FS, 96, When::Always, {DT_WIDEBAND}},
    {F_FS, 84, When::Always, {DT_TIME, DT_ORBIT}},
    {F_FS, 92, When::Always, {DT_SMAX, DT_COMPLEX_SMAX}},
    {F_FS, 136, When::NotZoomedNorFull, {DT_SPEC, DT_VFD_BEARING_SPEC}},

    {F_ZOKT_FS, 24, When::Always, {DT_ZOKT_TIME, 8, DT_ZOKT_DEMOD_TIME, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC,
                                   DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
    {F_ZOKT_FMIN, 20, When::Always, {DT_ZOKT_TIME, 8, DT_ZOKT_SPEC, DT_ZOKT_WIDEBAND}},

    {F_OVERLAP, 37, When::Always, {DT_SPEC, 5, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
    {F_OVERLAP, 33, When::Always, {DT_FRESP}},
    {F_OVERLAP, 101, When::Always, {DT_DEMOD_SPEC}},
    {F_OVERLAP, 72, When::Always, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},

    {F_FULL, 108, When::Always, {DT_SPEC}},
    {F_FULL, 76, When::Always, {DT_ORDER_SPECTRUM}},

    {F_CENTER_FREQ, 104, When::Always, {DT_SPEC, DT_VFD_BEARING_SPEC}},
    {F_ZOKT_PROCESSOR_VALUE, 72, When::Always, {DT_ZOKT_TIME}},
    {F_FRESP_RESULT, 36, When::Always, {DT_FRESP}},
    {F_TIME, 40, When::Always, {DT_EQ_SOUND_LEVEL}},
    {F_ACC_FMIN, 36, When::Always, {DT_MEROL}},
    {F_ACC_LIMITS_MULTIPLIER, 40, When::Always, {DT_MEROL}},
    {F_VEL_FMIN, 28, When::Always, {DT_MEROL}},
    {F_VEL_LIMITS_MULTIPLIER, 32, When::Always, {DT_MEROL}},

    {F_OCT_RESOLUTION, 24, When::Always, {DT_OCTAVE_SPECTRUM}},
    {F_OCT_RANGE, 28, When::Always, {DT_OCTAVE_SPECTRUM}},
    {F_OCT_WEIGHTING, 32, When::Always, {DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL}},
    {F_OCT_WEIGHTING, 28, When::Always, {DT_EQ_SOUND_LEVEL}},

    {F_ORDERS, 28, When::Always, {DT_ORDERS}},
    {F_ORDERS, 24, When::Always, {DT_FILTERED_ORBIT}},
    {F_NUM_ORDERS, 68, When::Always, {DT_ORDER_SPECTRUM}},
    {F_SORVU_POINT, 16, When::Always, {DT_SORVU_POINT}},

    {F_MCSA_THREE_CHANNELS, 20, When::Always, {DT_MCSA}},
    {F_MCSA_COUNT1, 24, When::Always, {DT_MCSA}},
    {F_MCSA_COUNT2, 26, When::Always, {DT_MCSA}},
    {F_MCSA_VALUE1, 28, When::Always, {DT_MCSA}},
    {F_MCSA_VALUE2, 32, When::Always, {DT_MCSA}},

    // Data types, not effective types.
    {F_DENSITY_BANDS, 400, When::Always, {DT_DENSITY}},
    {F_DENSITY_INTERVAL, 396, When::Always, {DT_DENSITY}},
    {F_DURATION, 392, When::Always, {DT_DENSITY, DT_MIN_MAX}},

    {F_FREQUENCY, 88, When::Always, {DT_APS}},
    {F_FREQUENCY, 24, When::Always, {DT_PHASE_SHIFT}},
    {F_FREQUENCY, 72, When::Always, {DT_ORDER_TIME}},
    {F_FREQUENCY, 48, When::Always, {DT_ORDER_ANALYZER}},

    {F_ENV_VALUE, 28, When::Always, {DT_DEMOD_SPEC}},
    {F_ENV_RANGE, 32, When::Always, {DT_DEMOD_SPEC}},
    {F_ENV_FMIN, 24, When::Always, {DT_DEMOD_WIDEBAND}},
    {F_ENV_FMIN, 20, When::Always, {DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME, DT_ZOKT_DEMOD_SPEC,
                                    DT_ZOKT_DEMOD_WIDEBAND}},
    {F_ENV_FMAX, 28, When::Always, {DT_DEMOD_WIDEBAND}},
    {F_ENV_FMAX, 24, When::Always, {DT_DEMOD_SPEC, DT_DEMOD_TIME}},

    {F_RESOLUTION, 80, When::Always, {DT_ORDERS, DT_APS}},
    {F_RESOLUTION, 40, When::Always, {DT_PHASE_SHIFT, DT_ORDER_ANALYZER}},
    {F_RESOLUTION, 76, When::Always, {DT_FILTERED_ORBIT}},
    {F_RESOLUTION, 64, When::Always, {DT_ORDER_TIME}},

    {F_SPEC_AVG_TYPE, 72, When::Always, {DT_ORDERS}},
    {F_SPEC_AVG_TYPE, 68, When::Always, {DT_APS, DT_FILTERED_ORBIT}},
    {F_SPEC_AVG_TYPE, 104, When::Always, {DT_DEMOD_SPEC}},
    {F_SPEC_AVG_TYPE, 36, When::Always, {DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL}},
    {F_SPEC_AVG_TYPE, 32, When::Always, {DT_EQ_SOUND_LEVEL}},
    {F_SPEC_AVG_TYPE, 60, When::Always, {DT_ORDER_SPECTRUM}},
    {F_SPEC_AVG_TYPE, 80, When::Always, {DT_COMPLEX_SMAX}},
    {F_SPEC_AVG_TYPE, 96, When::Always, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},
    {F_SPEC_AVG_TYPE_EX, 96, When::Always, {DT_SPEC, DT_VFD_BEARING_SPEC}},

    {F_STAT_AVG_TYPE, 88, When::Always, {DT_WIDEBAND}},
    {F_STAT_AVG_TYPE, 64, When::Always, {DT_SPEED, DT_DC}},
    {F_STAT_AVG_TYPE, 84, When::Always, {DT_DEMOD_WIDEBAND}},
    {F_STAT_AVG_TYPE, 80, When::Always, {DT_SMAX}},
    {F_STAT_AVG_TYPE, 76, When::Always, {DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
    {F_STAT_AVG_TYPE, 68, When::Always, {DT_VFD_BEARING}},

    {F_TRIGGER_CONTROL, 80, When::Always, {DT_WIDEBAND}},
    {F_TRIGGER_CONTROL, 76, When::Always, {DT_TIME}},
    {F_TRIGGER_CONTROL, 72, When::Always, {DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}},

    {F_ZOOM_FLAG, 100, When::FullClear, {DT_SPEC, DT_VFD_BEARING_SPEC}},
    {F_VFD_FMIN, 20, When::Always, {DT_VFD_BEARING}},
    {F_VFD_FMIN, 20, When::NotZoomed, {DT_VFD_BEARING_SPEC}},
    {F_VFD_FMAX, 24, When::Always, {DT_VFD_BEARING, DT_VFD_BEARING_SPEC}},

    {F_UNIT, 44, When::Always, {DT_WIDEBAND, DT_OCTAVE_SPECTRUM, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL}},
    {F_UNIT, 40, When::Always, {DT_TIME, DT_DEMOD_WIDEBAND}},
    {F_UNIT, 36, When::Always, {DT_ORBIT, DT_ZOKT_TIME, 8, DT_ORDERS, DT_DEMOD_TIME, DT_SMAX, DT_COMPLEX_SMAX,
                                DT_ZOKT_DEMOD_TIME, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND}},
    {F_UNIT, 60, When::Always, {DT_SPEC, 5, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
    {F_UNIT, 24, When::Always, {DT_SPEED, DT_DC, DT_CENTER_LINE, DT_ORDER_SPECTRUM, DT_ORDER_TIME}},
    {F_UNIT, 28, When::Always, {DT_APS}},
    {F_UNIT, 64, When::Always, {DT_DEMOD_SPEC}},
    {F_UNIT, 32, When::Always, {DT_FILTERED_ORBIT, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC, DT_VFD_BEARING}},
    {F_UNIT, 168, When::Always, {DT_SORVU_POINT}}, // the unit of vel_spec

    {F_WINDOW, 40, When::Always, {DT_SPEC, 5, DT_FRESP, DT_CEPSTRUM, DT_VFD_BEARING_SPEC}},
    {F_WINDOW, 44, When::Always, {DT_DEMOD_SPEC}},
    {F_WINDOW, 84, When::Always, {DT_ORDER_SPECTRUM}},
    {F_WINDOW, 76, When::Always, {DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC}},
    {F_WINDOW2, 112, When::Full, {DT_SPEC, DT_VFD_BEARING_SPEC}},
    {F_WINDOW2, 60, When::Always, {DT_FRESP}},

    {F_ORDER, 76, When::FrequencyZero, {DT_APS}},
    {F_ORDER, 36, When::FrequencyZero, {24}},
};
// clang-format on

// How a field is looked up.
struct FieldInfo {
    bool byDataType; // the Density/MinMax fields test the data type
    // Set for fields that are reported as absent while IsManualEntry() holds, even though their
    // bytes are still in the record.
    bool noneForManual;
    uint8_t lead; // bytes before the value (the unit slot's size word)
};

// Gives the lookup rules that depend on the field alone, while offset and condition come from the
// slot table. A field without a case here is looked up by effective type, stays visible for manual
// entries and starts right at its offset.
constexpr FieldInfo info_of(Field field)
{
    switch (field) {
    case F_CHANNEL:
    case F_CHANNEL2:
    case F_CHANNEL3:
    case F_DETECT_TYPE:
        return {false, true, 0};
    case F_DURATION:
        return {true, true, 0};
    case F_DENSITY_BANDS:
    case F_DENSITY_INTERVAL:
        return {true, false, 0};
    // The rows give the offset of the unit slot, and the 4 bytes skip its size word. For DT_TIME
    // the slot is at 40, so GetUnit points at byte 44.
    case F_UNIT:
        return {false, false, 4};
    default:
        return {false, false, 0};
    }
}

// One cell of the lookup table. A default-built cell has offset 0, so a field and type pair that
// no row mentions reads as absent without further marking.
struct Slot {
    uint16_t offset = 0; // 0: no such field
    When when = When::Always;
};

constexpr int32_t kTypeSlots = kDataTypeCount; // types 0 to 56

using SlotTable = std::array<std::array<Slot, kTypeSlots>, F_COUNT>;

// Turns the row list into a direct [field][type] lookup, built once on the first call and constant
// afterwards. The initialisation of a function-local static is thread-safe, so concurrent first
// calls are fine. Example: the F_FMIN row at 20 with NotZoomed fills [F_FMIN][DT_SPEC] with {20,
// NotZoomed}.
const SlotTable& slot_table()
{
    static const SlotTable table = [] {
        SlotTable built{};
        for (const Row& row : kRows)
            for (const int8_t type : row.types) {
                // Ends the type list of this row only; the outer loop goes on with the next row.
                if (type == 0)
                    break;
                // The type indexes the array without a check, so a row may list only values below
                // kTypeSlots.
                built[row.field][type] = Slot{row.offset, row.when};
            }
        return built;
    }();
    return table;
}

// Reads a T at a byte offset with no regard to the record's type. Callers must have established
// that the type really keeps a T there, normally by matching the offsets in kRows.
template <typename T> T raw_at(const DataCellTypeParam& record, uint32_t offset)
{
    return packed::load<T>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

// Looks at the spectrum view of the parameters whatever the type is, so the answer has meaning
// only for types 4 and 54.
bool spec_full(const DataCellTypeParam& r)
{
    return r.params.spec.full;
}

// `full` takes precedence: a record with both flags set counts as a full spectrum and not as a
// zoomed one. The same precondition on the type holds as for spec_full.
bool spec_zoomed(const DataCellTypeParam& r)
{
    return r.params.spec.truezoom && !r.params.spec.full;
}

// Evaluates a row's condition on the current contents of the record. The type is needed because
// two of the conditions read different members depending on which record they are asked about.
bool condition_holds(const DataCellTypeParam& r, int32_t type, When when)
{
    switch (when) {
    case When::Always:
        return true;
    case When::Full:
        return type == DT_ORDER_SPECTRUM ? r.params.orderSpectrum.full : spec_full(r);
    case When::ThreeChannels:
        return r.params.mcsa.threeChannels;
    case When::DetectRms:
        return r.params.demodWideband.detectType == DETECT_RMS;
    case When::NotZoomed:
        return !spec_zoomed(r);
    case When::NotZoomedNorFull:
        return !spec_zoomed(r) && !spec_full(r);
    case When::FullClear:
        return !spec_full(r);
    case When::FrequencyZero:
        // Exact comparison with 0.0 is meant here: a stored frequency of 0 selects the order field
        // instead. The types with such rows are DT_APS and 24, so everything that is not DT_APS is
        // read as a phase shift record.
        return (type == DT_APS ? r.params.aps.frequency : r.params.phaseShift.frequency) == 0.0;
    }
    // Reached only for a value outside the enumeration; the field then counts as absent.
    return false;
}

bool type_in(int32_t type, std::initializer_list<int32_t> list)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}

// Both ends are included. The callers rely on the numeric order of the type constants, so
// renumbering or inserting a type changes what these ranges cover.
bool type_between(int32_t type, int32_t low, int32_t high)
{
    return type >= low && type <= high;
}

// The same types that have an F_ZOKT_FS row at offset 24. GetSampleRates and GetProcessingRates
// depend on that match when they read the rate through params.zoktSpec for all of them.
bool is_zokt_type(int32_t type)
{
    return type_in(type, {DT_ZOKT_TIME, 8, DT_ZOKT_DEMOD_TIME, DT_ZOKT_SPEC, DT_ZOKT_DEMOD_SPEC,
                          DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND});
}

// Must stay equal to the types with an F_ORDER_FMAX row, because GetSampleRates dereferences
// GetOrderFmax() for them without a null test.
bool is_order_type_for_rate(int32_t type)
{
    return type_in(type, {DT_ORDERS, DT_APS, DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM,
                          DT_ORDER_TIME, DT_ORDER_ANALYZER});
}

// A u32 count as the int the frequency tables take.
int32_t as_int(uint32_t value)
{
    // Clamps instead of letting large counts turn negative: 3000000000 becomes 2147483647.
    return static_cast<int32_t>(std::min<uint32_t>(value, 0x7FFFFFFF));
}

// A stored float, or a value computed from one, as an int: truncated toward
// zero, NaN as 0, values beyond the int range as its nearest end. A record
// read from a file may hold any bit pattern there.
int32_t checked_int(double value)
{
    // NaN has to be caught first, since it fails both range comparisons below and would reach the
    // cast, which is undefined for it. Examples: -3.7 gives -3 and 1e12 gives 2147483647.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// a / b, 0 when b is 0 (a record whose rate or range is not set yet).
double ratio(double a, double b)
{
    // Only an exact zero is caught. A NaN or negative divisor goes through the division, so
    // callers that need a bounded count pass the result through checked_int or a clamp.
    return b == 0.0 ? 0.0 : a / b;
}

// Octave ranges 0 to 8.
struct OctaveRange {
    int32_t sampleRate;
    int32_t bandCount;
};

// Indexed by the stored octRange; the rates do not rise with the index. Range 0 is 65536 with 11
// bands, range 5 is 2048 with 10 and range 8 is 256 with 7. The reading functions check the index
// and fall back to 65536 and 11.
constexpr OctaveRange kOctaveRanges[] = {
    {65536, 11}, {4096, 11}, {8192, 11}, {16384, 11}, {32768, 11}, {2048, 10}, {1024, 9}, {512, 8}, {256, 7},
};

// Copies bytes instead of assigning through `place`, because fields of the packed record need not
// lie at an address aligned for T. T must be a type that can be copied bytewise.
template <typename T> void copy_into(T& out, const T* place)
{
    std::memcpy(static_cast<void*>(&out), place, sizeof(T));
}

} // namespace

// --------------------------------------------------------- field accessors

uint8_t* DataCellTypeParam::FieldPlace(int32_t field) const
{
    // All generated accessors end up here. The field number is checked, the deciding type chosen,
    // manual entries filtered, the slot fetched and its condition tested; any failure gives
    // nullptr, which callers read as "this record has no such field".
    if (field < 0 || field >= F_COUNT)
        return nullptr;
    const FieldInfo info = info_of(static_cast<Field>(field));
    // Density and min/max records keep their own parameters beside those of the quantity they are
    // built on, so bands, interval and duration are found by the data type. Everything else goes
    // by the effective type, which is how GetUnit still works on a density record.
    const int32_t type = info.byDataType ? static_cast<int32_t>(dataType) : GetEffectiveType();
    // Guards the table index below. Undefined types and types past the last slot simply have no
    // fields.
    if (type <= 0 || type >= kTypeSlots)
        return nullptr;
    // A manually entered value has no source, so channels, detection type and duration vanish
    // here. That is why the channel lists further down come out empty for such records.
    if (info.noneForManual && IsManualEntry())
        return nullptr;
    const Slot& slot = slot_table()[field][type];
    // The condition is tested on each call, so setting or clearing `full`, `truezoom` or
    // `threeChannels` makes fields appear or disappear. A pointer fetched before such a change
    // should be fetched again.
    if (slot.offset == 0 || !condition_holds(*this, type, slot.when))
        return nullptr;
    // One lookup serves both constnesses. The const accessors add const back to the result; code
    // calling FieldPlace directly gets a writable pointer even from a const record.
    auto* base = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this));
    return base + slot.offset + info.lead;
}

// Defines the pointer accessors, null when the field is absent. Nothing checks that T matches what
// the record holds at the row's offset, so the type given below and the rows above have to be
// changed together.
#define K7700_FIELD_PTR(Name, T, F)                                                                          \
    T* DataCellTypeParam::Name()                                                                             \
    {                                                                                                        \
        return reinterpret_cast<T*>(FieldPlace(F));                                                          \
    }                                                                                                        \
    const T* DataCellTypeParam::Name() const                                                                 \
    {                                                                                                        \
        return reinterpret_cast<const T*>(FieldPlace(F));                                                    \
    }
// Adds a copying form to the two pointer forms. It returns false and leaves `out` as it was when
// the field is absent, so a caller can preset a default.
#define K7700_FIELD(Name, T, F)                                                                              \
    K7700_FIELD_PTR(Name, T, F)                                                                              \
    bool DataCellTypeParam::Name(T& out) const                                                               \
    {                                                                                                        \
        const T* place = Name();                                                                             \
        if (place == nullptr)                                                                                \
            return false;                                                                                    \
        copy_into(out, place);                                                                               \
        return true;                                                                                         \
    }

// The pointers lead into the record, so writing through the non-const form edits it in place. They
// remain usable only as long as the record itself lives and is not moved.
K7700_FIELD(GetChannel, uint8_t, F_CHANNEL)
K7700_FIELD(GetChannel2, uint8_t, F_CHANNEL2)
K7700_FIELD(GetChannel3, uint8_t, F_CHANNEL3)
K7700_FIELD(GetDetectType, DetectTypes, F_DETECT_TYPE)
K7700_FIELD(GetComponent, Component, F_COMPONENT)
K7700_FIELD(GetAvgnum, uint32_t, F_AVGNUM)
K7700_FIELD(GetFmin, float, F_FMIN)
K7700_FIELD(GetFmax, float, F_FMAX)
K7700_FIELD(GetOrderFmax, float, F_ORDER_FMAX)
K7700_FIELD(GetLines, uint32_t, F_LINES)
K7700_FIELD(GetSamples, uint32_t, F_SAMPLES)
K7700_FIELD(GetFs, float, F_FS)
K7700_FIELD(GetZoktFs, float, F_ZOKT_FS)
K7700_FIELD(GetZoktFmin, float, F_ZOKT_FMIN)
K7700_FIELD(GetOverlap, uint8_t, F_OVERLAP)
K7700_FIELD(GetFull, bool, F_FULL)
K7700_FIELD(GetCenterFreq, float, F_CENTER_FREQ)
K7700_FIELD(GetZoktProcessorValue, uint32_t, F_ZOKT_PROCESSOR_VALUE)
K7700_FIELD(GetFrespResult, FrespResult, F_FRESP_RESULT)
K7700_FIELD(GetTime, int32_t, F_TIME)
K7700_FIELD(GetAccFmin, float, F_ACC_FMIN)
K7700_FIELD(GetAccLimitsMultiplier, float, F_ACC_LIMITS_MULTIPLIER)
K7700_FIELD(GetVelFmin, float, F_VEL_FMIN)
K7700_FIELD(GetVelLimitsMultiplier, float, F_VEL_LIMITS_MULTIPLIER)
K7700_FIELD(GetOctResolution, OctResolutions, F_OCT_RESOLUTION)
K7700_FIELD(GetOctRange, OctRanges, F_OCT_RANGE)
K7700_FIELD(GetOctWeighting, OctWeightings, F_OCT_WEIGHTING)
K7700_FIELD(GetOrders, OrdersParam, F_ORDERS)
K7700_FIELD(GetNumOrders, float, F_NUM_ORDERS)
K7700_FIELD(GetSorvuPoint, SorvuPointParams, F_SORVU_POINT)
K7700_FIELD(GetMcsaThreeChannels, bool, F_MCSA_THREE_CHANNELS)
K7700_FIELD(GetMcsaCount1, uint16_t, F_MCSA_COUNT1)
K7700_FIELD(GetMcsaCount2, uint16_t, F_MCSA_COUNT2)
K7700_FIELD(GetMcsaValue1, float, F_MCSA_VALUE1)
K7700_FIELD_PTR(GetMcsaValue2, float, F_MCSA_VALUE2)
K7700_FIELD(GetDensityBands, uint32_t, F_DENSITY_BANDS)
K7700_FIELD(GetDensityInterval, DensityInterval, F_DENSITY_INTERVAL)
K7700_FIELD(GetDuration, uint32_t, F_DURATION)
K7700_FIELD(GetFrequency, double, F_FREQUENCY)
K7700_FIELD(GetEnvValue, uint32_t, F_ENV_VALUE)
K7700_FIELD(GetEnvRange, float, F_ENV_RANGE)
K7700_FIELD(GetEnvFmin, float, F_ENV_FMIN)
K7700_FIELD(GetEnvFmax, float, F_ENV_FMAX)
K7700_FIELD_PTR(GetResolution, uint32_t, F_RESOLUTION)
K7700_FIELD(GetSpecAvgType, SpecAveragingTypes, F_SPEC_AVG_TYPE)
K7700_FIELD(GetSpecAvgTypeEx, SpecAveragingTypesEx, F_SPEC_AVG_TYPE_EX)
K7700_FIELD(GetStatAvgType, StatAveragingTypes, F_STAT_AVG_TYPE)
K7700_FIELD(GetTriggerControl, bool, F_TRIGGER_CONTROL)
K7700_FIELD(GetZoomFlag, bool, F_ZOOM_FLAG)
K7700_FIELD(GetVfdFmin, float, F_VFD_FMIN)
K7700_FIELD(GetVfdFmax, float, F_VFD_FMAX)
K7700_FIELD(GetUnit, Unit, F_UNIT)
K7700_FIELD(GetWindow, SpecWindowParams, F_WINDOW)
K7700_FIELD(GetWindow2, SpecWindowParams, F_WINDOW2)
K7700_FIELD_PTR(GetOrder, float, F_ORDER)

#undef K7700_FIELD
#undef K7700_FIELD_PTR

uint8_t* DataCellTypeParam::GetChannelByIndex(int32_t index)
{
    // Indexes 0 to 2 map to the three channel fields. A valid index can still give null: an MCSA
    // record has channels 1 and 2 only while `threeChannels` is set, and a manual entry has none.
    switch (index) {
    case 0:
        return GetChannel();
    case 1:
        return GetChannel2();
    case 2:
        return GetChannel3();
    default:
        return nullptr;
    }
}

// Borrows the non-const overload, which only computes an address, so casting const away does not
// modify the record.
const uint8_t* DataCellTypeParam::GetChannelByIndex(int32_t index) const
{
    return const_cast<DataCellTypeParam*>(this)->GetChannelByIndex(index);
}

// On failure `out` is not touched; the return value must be checked before using it.
bool DataCellTypeParam::GetChannelByIndex(int32_t index, uint8_t& out) const
{
    const uint8_t* channel = GetChannelByIndex(index);
    if (channel == nullptr)
        return false;
    out = *channel;
    return true;
}

// Folds "no trigger field" and "trigger off" into false, so callers can ask without first testing
// the type.
bool DataCellTypeParam::GetTriggerControlValue() const
{
    const bool* trigger = GetTriggerControl();
    return trigger != nullptr && *trigger;
}

uint8_t DataCellTypeParam::GetZoomFlagValue() const
{
    const bool* zoom = GetZoomFlag();
    // Reads the byte itself instead of the bool, so a stored value other than 0 or 1 comes back
    // unchanged. The 100 repeats the offset of the F_ZOOM_FLAG row and must follow it;
    // GetZoomFlag() is consulted just for presence, which includes `full` being clear.
    return zoom != nullptr ? raw_at<uint8_t>(*this, 100) : 0;
}

// ------------------------------------------------------------------ windows

SpecWindows* DataCellTypeParam::GetWindowTypeField()
{
    // The window helpers all go through GetWindow() or GetWindow2(), so a record type without a
    // window gives null here and the caller cannot write a type into unrelated bytes.
    SpecWindowParams* window = GetWindow();
    return window != nullptr ? &window->type : nullptr;
}

int32_t DataCellTypeParam::GetWindowType() const
{
    const SpecWindowParams* window = GetWindow();
    // 5 is the answer for a record without a window. GetWindow2Type uses the same number, so the
    // two results can be compared directly.
    return window != nullptr ? static_cast<int32_t>(window->type) : 5;
}

float* DataCellTypeParam::GetWindowLength()
{
    SpecWindowParams* window = GetWindow();
    // The window object decides where its length lies; this method adds the test for records that
    // have no window.
    return window != nullptr ? window->GetLength() : nullptr;
}

float* DataCellTypeParam::GetWindowShift()
{
    SpecWindowParams* window = GetWindow();
    return window != nullptr ? window->GetShift() : nullptr;
}

SpecWindows* DataCellTypeParam::GetWindow2TypeField()
{
    SpecWindowParams* window = GetWindow2();
    return window != nullptr ? &window->type : nullptr;
}

// For a spectrum the second window exists only while `full` is set, so clearing that flag makes
// this return 5. A DT_FRESP record has it unconditionally.
int32_t DataCellTypeParam::GetWindow2Type() const
{
    const SpecWindowParams* window = GetWindow2();
    return window != nullptr ? static_cast<int32_t>(window->type) : 5;
}

float* DataCellTypeParam::GetWindow2Length()
{
    SpecWindowParams* window = GetWindow2();
    return window != nullptr ? window->GetLength() : nullptr;
}

float* DataCellTypeParam::GetWindow2Shift()
{
    SpecWindowParams* window = GetWindow2();
    return window != nullptr ? window->GetShift() : nullptr;
}

double DataCellTypeParam::GetWindowFactor() const
{
    const SpecWindowParams* window = GetWindow();
    // 1.0 is the neutral factor: a calculation that divides or multiplies by it is unchanged for
    // records without a window.
    return window != nullptr ? window->NoiseBandwidth() : 1.0;
}

// -------------------------------------------------------------------- units

Unit DataCellTypeParam::GetUnitOrNone() const
{
    // Returns a copy, so the result stays valid after the record changes and the caller needs no
    // null test.
    const Unit* unit = GetUnit();
    return unit != nullptr ? *unit : units::None;
}

// For a density record GetUnit() goes by the effective type and so yields the unit of the
// underlying quantity, while GetDisplayUnit() yields percent. Other records have no inner quantity
// and give null.
const Unit* DataCellTypeParam::GetInnerUnit() const
{
    return dataType == DT_DENSITY ? GetUnit() : nullptr;
}

const Unit* DataCellTypeParam::GetDisplayUnit() const
{
    // Static storage keeps the returned pointer valid after the call. The pointer is either this
    // shared constant or one into the record, so the caller must not free it, and it can still be
    // null for a type without a unit.
    static constexpr Unit kDensityUnit{UNIT_PERCENT, kNoPrefix};
    return dataType == DT_DENSITY ? &kDensityUnit : GetUnit();
}

// False when the field is absent as well as when the frequency is 0, negative or NaN.
bool DataCellTypeParam::HasPositiveFrequency() const
{
    const double* frequency = GetFrequency();
    // The double lies in a packed record: read as a copy.
    return frequency != nullptr && packed::load<double>(frequency) > 0.0;
}

int32_t DataCellTypeParam::GetSpecAvgTypeValue() const
{
    // Types 4 and 54 have no row for this field, because they store the extended numbering. They
    // fall through and are translated below, so callers see one numbering for all types.
    if (const SpecAveragingTypes* avgtype = GetSpecAvgType())
        return *avgtype;
    const int32_t type = GetEffectiveType();
    if (type == DT_SPEC || type == DT_VFD_BEARING_SPEC)
        return static_cast<int32_t>(avgtype_from_ex(static_cast<uint32_t>(params.spec.avgtype)));
    // The value for records with no spectral averaging. It is also what avgtype_from_ex gives for
    // extended values above 3.
    return 3;
}

// ----------------------------------------------------------- sample rates

int32_t DataCellTypeParam::GetSampleRate() const
{
    const int32_t type = GetEffectiveType();
    // Stands for every type without a case of its own, among them the speed, DC and Zokt types.
    // GetSampleRates and GetProcessingRates handle the Zokt types themselves before they would ask
    // here.
    int32_t rate = 65536;
    switch (type) {
    case DT_WIDEBAND:
        rate = fs_for_fmax(params.wideband.fmax);
        break;
    case DT_TIME:
    case DT_ORBIT:
        // Offset 88 is where both types keep fmax, see their F_FMAX row.
        rate = fs_for_fmax(raw_at<float>(*this, 88));
        break;
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        // The upper edge of the band counts, not its width. With fmax 1000, 400 lines and a centre
        // of 5000 the zoomed band runs from 4500 to 5500, so the rate is chosen for 5500. Unzoomed
        // and full spectra have fmax as their end.
        rate = fs_for_fmax(static_cast<float>(GetZoomEnd()));
        break;
    case 5:
    case DT_FRESP:
    case DT_CEPSTRUM:
    case DT_DEMOD_SPEC:
    case DT_DEMOD_TIME:
        // The same offset serves two fields: fmax for 5, DT_FRESP and DT_CEPSTRUM, and the upper
        // envelope edge for the two demodulated types.
        rate = fs_for_fmax(raw_at<float>(*this, 24));
        break;
    case DT_DEMOD_WIDEBAND:
        rate = fs_for_fmax(params.demodWideband.fmax);
        break;
    case DT_SMAX:
    case DT_COMPLEX_SMAX:
        rate = fs_for_fmax(params.smax.fmax);
        break;
    case DT_ORDERS:
    case DT_APS:
    case DT_PHASE_SHIFT:
    case DT_FILTERED_ORBIT:
    case DT_ORDER_SPECTRUM:
    case DT_ORDER_TIME:
    case DT_ORDER_ANALYZER: {
        const float* fmax = GetOrderFmax();
        // Order types are sampled eight times faster than fmax alone asks for. GetSampleRates
        // gives the rate without this factor, so the two methods differ for these types.
        rate = 8 * fs_for_fmax(fmax != nullptr ? *fmax : 0.0f);
        // The product is a multiple of 8, so the first value above 65528 is 65536, which is kept;
        // anything higher becomes 196608. A table rate of 8192 thus gives 65536, while 16384 gives
        // 131072 and ends as 196608.
        if (rate > 65528 && rate != 65536)
            rate = 196608;
        break;
    }
    case DT_OCTAVE_SPECTRUM:
        rate = octave_range_sample_rate(params.octave.octRange);
        break;
    case DT_RECORD: {
        const int32_t recorderRate = params.recorder.signalSource.sampleRate;
        int32_t tableRate = 0;
        // A rate beyond the table is taken as it is.
        rate = normalize_fs(&recorderRate, nullptr, &tableRate) ? tableRate : recorderRate;
        break;
    }
    case DT_ULTRASOUND:
        rate = 196608;
        break;
    default:
        break;
    }
    // A stored rate can raise the result but not lower it: with 4096 derived from fmax, a stored
    // 65536 wins and a stored 0 or NaN changes nothing. Zoomed and full spectra have no F_FS field
    // and skip this.
    if (const float* fs = GetFs())
        if (*fs > static_cast<float>(rate))
            rate = checked_int(*fs);
    return rate;
}

// Writes the same rate to both outputs. Speed, DC and centre line records give 0, meaning they ask
// for no sampling rate.
void DataCellTypeParam::GetSampleRates(int32_t& first, int32_t& second) const
{
    const int32_t type = GetEffectiveType();
    int32_t rate = 0;
    if (type_in(type, {DT_SPEED, DT_DC, DT_CENTER_LINE})) {
        rate = 0;
    } else if (is_zokt_type(type)) {
        const float fs = params.zoktSpec.fs; // +24 in every Zokt record
        // Takes the larger of the stored rate and the table rate for twice the lower edge.
        // GetFminValue() finds that edge for both plain and demodulated Zokt types, through their
        // separate fields.
        rate = std::max(checked_int(fs), fs_for_fmax(2.0f * GetFminValue()));
    } else if (is_order_type_for_rate(type)) {
        // The dereference relies on is_order_type_for_rate listing exactly the types that have
        // this field.
        rate = fs_for_fmax(*GetOrderFmax());
    } else if (type == DT_OCTAVE_SPECTRUM) {
        rate = octave_range_sample_rate(params.octave.octRange);
    } else if (type_in(type, {DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_MEROL, DT_MCSA})) {
        rate = 65536;
    } else if (type == DT_ULTRASOUND) {
        rate = 196608;
    } else {
        rate = GetSampleRate();
    }
    first = rate;
    second = rate;
}

// The rate the data has when it is evaluated, which can be lower than the rate from
// GetSampleRate(). Types that match no branch, such as the order types, leave it at 0 and
// GetSamplingPeriod() then falls back.
void DataCellTypeParam::GetProcessingRates(int32_t& first, int32_t& second) const
{
    const int32_t type = GetEffectiveType();
    int32_t rate = 0;
    if (type_in(type, {DT_WIDEBAND, DT_TIME, DT_ORBIT, 5, DT_FRESP, DT_DEMOD_WIDEBAND, DT_DEMOD_TIME, DT_SMAX,
                       DT_CEPSTRUM, DT_COMPLEX_SMAX, DT_VFD_BEARING})) {
        rate = GetSampleRate();
    } else if (type == DT_SPEC || type == DT_VFD_BEARING_SPEC) {
        const float fmax = params.spec.fmax;
        // A zoomed band of width fmax is centred, so half the width sets the rate: fmax 1000 looks
        // up the rate for 500, wherever in the spectrum the band lies.
        rate = fs_for_fmax(IsZoomed() ? fmax / 2.0f : fmax);
    } else if (is_zokt_type(type)) {
        rate = checked_int(params.zoktSpec.fs);
    } else if (type == DT_DEMOD_SPEC) {
        // After demodulation the envelope range sets the rate, not the filter edges that
        // GetSampleRate() goes by.
        rate = fs_for_fmax(params.demodSpec.envRange);
    } else if (type == DT_OCTAVE_SPECTRUM) {
        rate = octave_range_sample_rate(params.octave.octRange);
    } else if (type_in(type, {DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_MEROL, DT_MCSA})) {
        rate = 65536;
    } else if (type == DT_RECORD) {
        // Passed on exactly as stored, whereas GetSampleRate() first maps it to the table where it
        // can.
        rate = params.recorder.signalSource.sampleRate;
    } else if (type == DT_ULTRASOUND) {
        rate = 196608;
    }
    first = rate;
    second = rate;
}

// Tries the processing rate, then the sample rate, and finally 1, so the division is safe from
// zero and the result is positive. Order types take the second step, because GetProcessingRates()
// gives 0 for them.
double DataCellTypeParam::GetSamplingPeriod() const
{
    int32_t rate = 0;
    int32_t unused = 0;
    GetProcessingRates(rate, unused);
    if (rate <= 0)
        rate = GetSampleRate();
    if (rate <= 0)
        rate = 1;
    return 1.0 / rate;
}

double DataCellTypeParam::GetSamplingPeriodMs() const
{
    return GetSamplingPeriod() * 1000.0;
}

// ------------------------------------------------------- abscissa, duration

double DataCellTypeParam::GetDeltaX() const
{
    // The distance between neighbouring values on the abscissa: seconds for time signals, Hz for
    // spectra and orders for order spectra. It must agree with GetRecordDuration() and
    // GetValueCount(), the latter dividing by it.
    const int32_t type = GetEffectiveType();
    switch (type) {
    case DT_TIME:
    case DT_ORBIT:
    case DT_DEMOD_TIME:
    case DT_CEPSTRUM:
        return ratio(1.0, GetSampleRate());
    case DT_SPEC:
    case 5:
    case DT_FRESP:
    case DT_VFD_BEARING_SPEC: {
        // Dereferenced without a test, since all four types of this case have an F_LINES row that
        // applies unconditionally.
        const uint32_t lines = *GetLines();
        // When zoomed, fmax is the width of the band and the lines divide it evenly: 1000 Hz over
        // 400 lines gives 2.5 Hz.
        if ((type == DT_SPEC || type == DT_VFD_BEARING_SPEC) && IsZoomed())
            return ratio(params.spec.fmax, lines);
        // Unzoomed, the step follows from the transform: a rate of 2048 with a block of 1024 gives
        // 2 Hz. It need not equal fmax divided by the lines.
        return ratio(GetSampleRate(), fft_size_for_lines(as_int(lines)));
    }
    case DT_ZOKT_TIME:
    case 8:
    case DT_ZOKT_DEMOD_TIME:
        return ratio(1.0, params.zoktTime.fs);
    case DT_DEMOD_SPEC:
        return ratio(params.demodSpec.envRange, params.demodSpec.lines);
    case DT_RECORD:
        return GetSamplingPeriod();
    case DT_ORDER_SPECTRUM:
        // The result is in orders: a block of 256 points gives a step of 1/256.
        // GetOrderResolution() returns the same block size.
        return 1.0 / block_size_for_ratio(as_int(params.orderSpectrum.lines), params.orderSpectrum.numOrders);
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
        // The fraction of the rate is dropped first. The duration of a DT_ZOKT_SPEC record
        // truncates in the same way, so step and duration stay reciprocal.
        return std::trunc(params.zoktSpec.fs) / fft_size_for_lines(as_int(params.zoktSpec.lines));
    default:
        // With a spacing of 1 the abscissa is simply the index of the value.
        return 1.0;
    }
}

double DataCellTypeParam::GetRecordDuration() const
{
    // The length of one block in seconds, before averaging and overlap, which GetStepDuration()
    // and GetTotalDuration() add. A manual entry was not recorded and takes no time.
    if (IsManualEntry())
        return 0.0;
    const int32_t type = GetEffectiveType();
    // With trigger control the length is not known from the parameters. Returning 0 here also
    // makes the step and total durations 0.
    if (type_in(type, {DT_WIDEBAND, DT_TIME, DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}) && GetTriggerControlValue())
        return 0.0;
    switch (type) {
    case DT_WIDEBAND:
    case DT_TIME:
    case DT_ORBIT:
    case DT_DEMOD_WIDEBAND:
    case DT_DEMOD_TIME:
    case DT_SMAX:
    case DT_COMPLEX_SMAX:
        // All types of this case have a sample count, so the pointer is not tested. 4096 samples
        // at 8192 per second last 0.5 s; a rate of 0 gives 0 through ratio().
        return ratio(*GetSamples(), GetSampleRate());
    case DT_SPEC:
    case DT_FRESP:
    case DT_VFD_BEARING_SPEC: {
        const uint32_t lines = *GetLines();
        const float fmax = *GetFmax();
        // The reciprocal of the zoomed line spacing: 400 lines over 1000 Hz take 0.4 s, matching a
        // step of 2.5 Hz.
        if (type != DT_FRESP && IsZoomed())
            return ratio(lines, fmax);
        return ratio(fft_size_for_lines(as_int(lines)), GetSampleRate());
    }
    case 5:
    case DT_CEPSTRUM:
        return ratio(*GetLines(), *GetFmax());
    case DT_ZOKT_TIME:
    case 8:
    case DT_ZOKT_DEMOD_TIME:
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
        return ratio(*GetSamples(), *GetZoktFs());
    case DT_DEMOD_SPEC:
        return ratio(params.demodSpec.lines, params.demodSpec.envRange);
    case DT_OCTAVE_SPECTRUM: {
        const int32_t range = params.octave.octRange;
        // Block length and rate both come from the range. Range 0 has 11 bands and needs 8192
        // samples at 65536, or 0.125 s; range 5 has 10 bands and needs 4096 samples at 2048, or 2
        // s.
        return ratio(octave_block_length(octave_band_count(range)), octave_range_sample_rate(range));
    }
    case DT_SOUND_LEVEL:
    case DT_VFD_BEARING:
        return 1.0;
    case DT_EQ_SOUND_LEVEL:
        // Only the low 16 bits of the stored time take part, read as a signed number. A time of 10
        // gives 10.0.
        return static_cast<int16_t>(static_cast<uint32_t>(params.eqSoundLevel.time) & 0xFFFF);
    case DT_ZOKT_SPEC:
        return ratio(fft_size_for_lines(as_int(params.zoktSpec.lines)), std::trunc(params.zoktSpec.fs));
    case DT_ZOKT_DEMOD_SPEC:
        return ratio(fft_size_for_lines(as_int(params.zoktSpec.lines)), params.zoktSpec.fs);
    default:
        return 0.0;
    }
}

// ------------------------------------------------------------ value count

uint32_t DataCellTypeParam::GetValueCount() const
{
    // A density is a single number whatever it is built on. This test uses the data type and must
    // come first, because the switch below sees the effective type.
    if (dataType == DT_DENSITY)
        return 1;
    const int32_t type = GetEffectiveType();
    switch (type) {
    case DT_TIME:
    case DT_ORBIT:
        if (GetTriggerControlValue())
            return GetTriggeredValueCount();
        return *GetSamples();
    case DT_ZOKT_TIME:
    case 8:
    case DT_DEMOD_TIME:
    case DT_ZOKT_DEMOD_TIME:
        return *GetSamples();
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC: {
        const uint32_t lines = params.spec.lines;
        double wanted = lines;
        // Above the high-frequency threshold the count follows from the band's end divided by the
        // real line spacing, not from the configured lines. A spacing of 0 gives no lines instead
        // of a division by zero.
        if (IsHighFrequency()) {
            const double step = GetDeltaX();
            wanted = step > 0.0 ? GetZoomEnd() / step : 0.0;
        }
        const int64_t half = fft_size_for_lines(as_int(lines)) / 2 - 1;
        // The last line index, held between 0 and one below half the transform size, so the result
        // cannot point outside the transform. checked_int turns a NaN or huge quotient into
        // something the clamp can handle.
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(half, checked_int(wanted)));
        // The line at zero is counted too. With n = 400 a one-sided spectrum has 401 values and a
        // full one has 801: 400 on either side and the one in the middle.
        return static_cast<uint32_t>(params.spec.full ? 2 * n + 1 : n + 1);
    }
    case 5:
    case DT_DEMOD_SPEC:
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
        // The extra value is the line at zero.
        return *GetLines() + 1;
    case DT_ORDERS:
    case DT_FILTERED_ORBIT:
        return 11;
    case DT_FRESP: {
        const uint32_t lines = params.fresp.lines;
        // Below the threshold the configured lines decide, plus the one at zero. Above it the
        // count is what fits up to fmax at the real spacing, but no more than half the transform
        // size.
        if (!IsHighFrequency())
            return lines + 1;
        const double step = GetDeltaX();
        const double byRange = step > 0.0 ? params.fresp.fmax / step + 1.0 : 0.0;
        const double half = fft_size_for_lines(as_int(lines)) / 2;
        return static_cast<uint32_t>(std::max(0, checked_int(std::min(byRange, half))));
    }
    case DT_OCTAVE_SPECTRUM: {
        const int32_t n = octave_band_count(params.octave.octRange);
        // The resolution multiplies the number of octave bands. For the 11 bands of range 0 that
        // makes 33, 132 or 264 values; other resolution values give one value per band.
        switch (params.octave.octResolution) {
        case 1:
            return static_cast<uint32_t>(n * 3);
        case 2:
            return static_cast<uint32_t>(n * 12);
        case 3:
            return static_cast<uint32_t>(n * 24);
        default:
            return static_cast<uint32_t>(n);
        }
    }
    case DT_CEPSTRUM:
        return static_cast<uint32_t>(fft_size_for_lines(as_int(params.cepstrum.lines)) / 2);
    case DT_ORDER_SPECTRUM: {
        const uint32_t lines = params.orderSpectrum.lines;
        return params.orderSpectrum.full ? 2 * lines + 1 : lines + 1;
    }
    case DT_ORDER_TIME:
    case DT_ORDER_ANALYZER:
        // These types yield no values of their own, as opposed to the default of one scalar, so
        // callers must be able to handle an empty result.
        return 0;
    default:
        return 1;
    }
}

// Returns 1 unless the record is a time signal or orbit under trigger control. GetValueCount()
// tests the trigger itself before coming here, so it does not see that 1.
uint32_t DataCellTypeParam::GetTriggeredValueCount() const
{
    const int32_t type = GetEffectiveType();
    if ((type != DT_TIME && type != DT_ORBIT) || !GetTriggerControlValue())
        return 1;
    return triggered_value_count(GetSampleRate(), as_int(*GetSamples()));
}

uint32_t triggered_value_count(int32_t sampleRate, int32_t samples)
{
    if (samples <= 0)
        return 1;
    // Computed in 64 bits, since the product can exceed 32. One sample unit at 65536 gives 131072
    // values; ten would give 1310720 and are cut to 819200.
    const int64_t count = static_cast<int64_t>(samples) * 2 * sampleRate;
    return static_cast<uint32_t>(std::clamp<int64_t>(count, 0, 819200));
}

// --------------------------------------------------------------- channels

uint32_t DataCellTypeParam::GetChannelCount() const
{
    const int32_t type = GetEffectiveType();
    // Wideband is the one type whose count depends on manual entry here. For the others the number
    // comes from the type, and for two of them from the `full` flag.
    if (type == DT_WIDEBAND)
        return IsManualEntry() ? 0 : 1;
    if (type_in(type, {DT_ORBIT, 5, 8, DT_FRESP, DT_CENTER_LINE, DT_SMAX, DT_PHASE_SHIFT, DT_FILTERED_ORBIT,
                       DT_COMPLEX_SMAX}))
        return 2;
    if (type == DT_SPEC)
        return params.spec.full ? 2 : 1;
    if (type == DT_ORDER_SPECTRUM)
        return params.orderSpectrum.full ? 2 : 1;
    if (type == DT_MCSA)
        return 3;
    // Records that bring their own source or have no signal channel at all, the computed types
    // from DT_DENSITY to 46, and numbers outside the known range give 0. What remains counts as
    // one channel.
    if (type_in(type, {DT_RECORD, DT_IR_TEMPERATURE, DT_IR_CAMERA, DT_IMAGE, DT_SORVU_POINT}) ||
        type_between(type, DT_DENSITY, 46) || !type_between(type, DT_WIDEBAND, DT_ORDER_ANALYZER))
        return 0;
    return 1;
}

namespace
{

// channel, channel2, channel3 up to the first that is missing.
void append_channel_sequence(const DataCellTypeParam& record, std::vector<uint8_t>& channels)
{
    // Stops at the first gap, so the list has no holes. An MCSA record gives one channel, or three
    // with `threeChannels` set; a manual entry gives none, since its channel field is reported
    // absent.
    for (int32_t index = 0; index < 3; ++index) {
        const uint8_t* channel = record.GetChannelByIndex(index);
        if (channel == nullptr)
            return;
        channels.push_back(*channel);
    }
}

} // namespace

// Gives device-wide channel numbers. For ordinary types they are read from the record; for a
// recorder they are built from its group and switches. GetUsedAcChannelIndexes() differs in giving
// positions inside the recorder's group.
std::vector<uint8_t> DataCellTypeParam::GetAcChannels() const
{
    std::vector<uint8_t> channels;
    const int32_t type = GetEffectiveType();
    if (type == DT_RECORD) {
        const SignalSourceSettings& source = params.recorder.signalSource;
        // A group has four channels, so group 2 starts at 8 and its second input is channel 9.
        const auto base = static_cast<uint8_t>(source.group * 4);
        for (uint8_t i = 0; i < 4; ++i)
            if (source.acOn[i])
                channels.push_back(static_cast<uint8_t>(base + i));
        const RecordSettings& record = params.recorder.recordSettings;
        // An amplitude trigger needs its channel even if that input is not recorded. If it is
        // recorded as well, the number appears twice in this list; AddAcChannelsTo() merges such
        // duplicates through the set.
        if (record.startOfRecording == KR7_REC_TRIGGER_AMPLITUDE)
            channels.push_back(static_cast<uint8_t>(base + record.triggerChannel));
        return channels;
    }
    // An ultrasound record has no channel field, so channel 0 is reported for it explicitly.
    if (type == DT_ULTRASOUND) {
        channels.push_back(0);
        return channels;
    }
    if (is_ac_type(type))
        append_channel_sequence(*this, channels);
    return channels;
}

// Adds to what the set already holds, so one set can collect the channels of many records in turn.
void DataCellTypeParam::AddAcChannelsTo(std::set<uint8_t>& channels) const
{
    for (const uint8_t channel : GetAcChannels())
        channels.insert(channel);
}

// Built like the AC list, but from the DC switches and without a trigger channel, since the
// amplitude trigger is reported with the AC channels.
std::vector<uint8_t> DataCellTypeParam::GetDcChannels() const
{
    std::vector<uint8_t> channels;
    const int32_t type = GetEffectiveType();
    if (type == DT_RECORD) {
        const SignalSourceSettings& source = params.recorder.signalSource;
        const auto base = static_cast<uint8_t>(source.group * 4);
        for (uint8_t i = 0; i < 4; ++i)
            if (source.dcOn[i])
                channels.push_back(static_cast<uint8_t>(base + i));
        return channels;
    }
    if (is_dc_type(type))
        append_channel_sequence(*this, channels);
    return channels;
}

void DataCellTypeParam::AddDcChannelsTo(std::set<uint8_t>& channels) const
{
    for (const uint8_t channel : GetDcChannels())
        channels.insert(channel);
}

// Recorder records give nothing here, and neither do types that merely need the speed as a
// reference. NeedsSpeed() answers that second question.
std::vector<uint8_t> DataCellTypeParam::GetSpeedChannels() const
{
    std::vector<uint8_t> channels;
    if (GetEffectiveType() == DT_SPEED)
        append_channel_sequence(*this, channels);
    return channels;
}

void DataCellTypeParam::AddSpeedChannelsTo(std::set<uint8_t>& channels) const
{
    for (const uint8_t channel : GetSpeedChannels())
        channels.insert(channel);
}

// For a recorder the numbers are 0 to 3 positions for the switched-on inputs, with the trigger
// position added as stored and possibly repeated. For other AC types they are the same channel
// numbers as in GetAcChannels().
std::vector<uint8_t> DataCellTypeParam::GetUsedAcChannelIndexes() const
{
    std::vector<uint8_t> indexes;
    const int32_t type = GetEffectiveType();
    if (type == DT_RECORD) {
        const SignalSourceSettings& source = params.recorder.signalSource;
        for (uint8_t i = 0; i < 4; ++i)
            if (source.acOn[i])
                indexes.push_back(i);
        const RecordSettings& record = params.recorder.recordSettings;
        if (record.startOfRecording == KR7_REC_TRIGGER_AMPLITUDE)
            indexes.push_back(record.triggerChannel);
        return indexes;
    }
    if (is_ac_type(type))
        append_channel_sequence(*this, indexes);
    return indexes;
}

// Looks for a group in a fixed order: the recorder's own, then the first AC channel, then DC, then
// speed. AC channel 9 gives 9 / 4 = 2. A result of -1 means the record uses no channel.
int16_t DataCellTypeParam::GetFirstGroup() const
{
    if (GetEffectiveType() == DT_RECORD)
        return static_cast<int16_t>(params.recorder.signalSource.group);
    const std::vector<uint8_t> ac = GetAcChannels();
    if (!ac.empty())
        return static_cast<int16_t>(ac.front() / 4);
    const std::vector<uint8_t> dc = GetDcChannels();
    if (!dc.empty())
        return static_cast<int16_t>(dc.front() / 4);
    const std::vector<uint8_t> speed = GetSpeedChannels();
    // The speed channel number is returned as it is, without the division by four used for AC and
    // DC channels.
    if (!speed.empty())
        return speed.front();
    return -1;
}

// Units come in the order AC, DC, speed. Channels beyond the given lists are left out, so the
// result can be shorter than the channel lists and its positions then no longer match theirs.
std::vector<Unit> DataCellTypeParam::GetChannelUnits(const std::vector<Sensor>& acSensors,
                                                     const std::vector<SensorType>& dcChannels) const
{
    std::vector<Unit> result;
    for (const uint8_t channel : GetAcChannels())
        if (channel < acSensors.size())
            result.push_back(acSensors[channel].GetUnit());
    for (const uint8_t channel : GetDcChannels())
        if (channel < dcChannels.size())
            result.push_back(dcChannels[channel].unit);
    // Only the number of speed channels matters, because their unit is fixed as Hz.
    for (size_t i = 0, n = GetSpeedChannels().size(); i < n; ++i)
        result.push_back(units::Hz);
    return result;
}

// ---------------------------------------------------------- frequencies

float DataCellTypeParam::GetFminValue() const
{
    // In a zoomed spectrum the stored fmin plays no part, so 0 is given; GetZoomStart() tells
    // where the band begins. The three fields tried below belong to separate groups of types, so
    // at most one of them exists.
    if (IsZoomed())
        return 0.0f;
    if (const float* fmin = GetFmin())
        return *fmin;
    if (const float* fmin = GetZoktFmin())
        return *fmin;
    if (const float* fmin = GetEnvFmin())
        return *fmin;
    return 0.0f;
}

float DataCellTypeParam::GetFmaxValue() const
{
    if (IsZoomed())
        return static_cast<float>(GetSampleRate());
    // An fmax of 0 means no upper limit is set, and the sample rate takes its place.
    if (const float* fmax = GetFmax())
        return *fmax != 0.0f ? *fmax : static_cast<float>(GetSampleRate());
    const int32_t rate = GetSampleRate();
    const int32_t type = GetEffectiveType();
    if (type == DT_DEMOD_WIDEBAND || type == DT_DEMOD_SPEC || type == DT_DEMOD_TIME) {
        // All three types have an upper envelope edge, so the pointer is not tested. An edge equal
        // to the highest frequency the rate allows is treated as no limit, and the rate is
        // returned as in the case of fmax 0.
        const float edge = *GetEnvFmax();
        return edge == static_cast<float>(fmax_for_fs(rate)) ? static_cast<float>(rate) : edge;
    }
    return static_cast<float>(rate);
}

// Moves the wanted centre onto the grid of spectral lines and keeps the band within 0 to 90000 Hz.
// With fmax 1000 and 400 lines the grid is 2.5 Hz, so a wanted 5001 becomes 2.5 * floor(2000.4 +
// 0.5) = 5000. Without zoom or lines the answer is 0.
double zoom_center(bool zoom, float fmax, float fcenter, uint32_t lines)
{
    if (!zoom || lines == 0)
        return 0.0;
    const double r = static_cast<double>(fmax) / lines;
    // Written as a negated comparison so that a NaN fmax is refused along with zero and negative
    // ones.
    if (!(r > 0.0))
        return 0.0;
    double c = r * std::floor(fcenter / r + 0.5);
    // Half the band in whole lines, rounded up for an odd count: 400 lines give 200 and 401 give
    // 201. The widening to 64 bits keeps the + 1 from wrapping at the largest count.
    const double h = r * ((static_cast<uint64_t>(lines) + 1) / 2);
    // With a half width of 500, a centre of 200 would start the band at -300 and is moved to 500.
    // At the other end a centre of 89800 would reach 90300 and is moved to 89500. A band too wide
    // for both limits keeps the lower one.
    if (c - h < 0.0)
        c = h;
    else if (c - h + lines * r > 90000.0)
        c = 90000.0 - h;
    return c;
}

double zoom_center(const SpecParams& spec)
{
    return zoom_center(spec.IsZoomed(), spec.fmax, spec.fcenter, spec.lines);
}

namespace
{

// The band of a spectrum record (4, 54); start and end in Hz.
void spectrum_band(const SpecParams& spec, double& start, double& end)
{
    const double fmax = spec.fmax;
    // A full spectrum is symmetric about zero and ignores the zoom flag, in line with
    // spec_zoomed().
    if (spec.full) {
        start = -fmax;
        end = fmax;
        return;
    }
    // The test for zero lines also protects the division below.
    if (!spec.truezoom || spec.lines == 0) {
        start = 0.0;
        end = fmax;
        return;
    }
    const double c = zoom_center(spec);
    // Must remain the same half width that zoom_center() uses, or the edges would leave the grid
    // and the limits of 0 and 90000 Hz would no longer hold. Centre 5000 and half width 500 give
    // 4500 to 5500.
    const double h = (fmax / spec.lines) * ((static_cast<uint64_t>(spec.lines) + 1) / 2);
    start = c - h;
    end = fmax + c - h;
}

bool is_spectrum(int32_t type)
{
    return type == DT_SPEC || type == DT_VFD_BEARING_SPEC;
}

} // namespace

// For a full spectrum this is -fmax and for an unzoomed one 0, so the name covers more than zoomed
// bands. Other types give 0.
double DataCellTypeParam::GetZoomStart() const
{
    if (!is_spectrum(GetEffectiveType()))
        return 0.0;
    double start = 0.0;
    double end = 0.0;
    spectrum_band(params.spec, start, end);
    return start;
}

// GetSampleRate() uses this to choose the rate, so this path must not ask for the sample rate
// itself, or the two would call each other without end.
double DataCellTypeParam::GetZoomEnd() const
{
    if (!is_spectrum(GetEffectiveType()))
        return 0.0;
    double start = 0.0;
    double end = 0.0;
    spectrum_band(params.spec, start, end);
    return end;
}

double DataCellTypeParam::GetZoomCenter() const
{
    if (!is_spectrum(GetEffectiveType()))
        return 0.0;
    return zoom_center(params.spec);
}

// Where the abscissa begins, to be combined with GetDeltaX() for the position of a value. Unlike
// GetZoomStart() it also covers the full order spectrum.
double DataCellTypeParam::GetSpectrumStart() const
{
    const int32_t type = GetEffectiveType();
    if (is_spectrum(type)) {
        if (params.spec.full)
            return -static_cast<double>(params.spec.fmax);
        return IsZoomed() ? GetZoomStart() : 0.0;
    }
    if (type == DT_ORDER_SPECTRUM && params.orderSpectrum.full)
        return -static_cast<double>(params.orderSpectrum.fmax);
    return 0.0;
}

double DataCellTypeParam::GetOrderStep() const
{
    const int32_t type = GetEffectiveType();
    // Present only for DT_APS and type 24 with a frequency of 0. With a fixed frequency set the
    // field is absent and the step is 1.0 from the end of the method.
    if (const float* order = GetOrder())
        return *order;
    // Both types have the orders block, so the pointer is not tested.
    if (type == DT_ORDERS || type == DT_FILTERED_ORBIT)
        return GetOrders()->halfOrder ? 0.5 : 1.0;
    return 1.0;
}

// Points per revolution block. An order spectrum stores lines and a number of orders and has to
// derive it; the other order types store it, and types without it give 0.
int32_t DataCellTypeParam::GetOrderResolution() const
{
    if (GetEffectiveType() == DT_ORDER_SPECTRUM)
        return block_size_for_ratio(as_int(params.orderSpectrum.lines), params.orderSpectrum.numOrders);
    const uint32_t* resolution = GetResolution();
    return resolution != nullptr ? as_int(*resolution) : 0;
}

// Keeps the stored resolution if it yields at least four points per order step: 8 with a step of
// 0.5 gives 4 and stays. 4 with a step of 0.5 gives 2, so a multiplier found from the step
// replaces it.
int32_t DataCellTypeParam::GetEffectiveResolution() const
{
    const uint32_t* resolution = GetResolution();
    const int32_t r = resolution != nullptr ? as_int(*resolution) : 0;
    const double x = GetOrderStep();
    if (round_to_int(r * x) >= 4)
        return r;
    return static_cast<int32_t>(find_integral_multiplier(static_cast<float>(x)));
}

int64_t DataCellTypeParam::GetDurationTicks() const
{
    const uint32_t* duration = GetDuration();
    // Ten million ticks per unit of the stored duration, so 2 gives 20000000. The widening comes
    // before the multiplication because a duration of 430 already exceeds 32 bits.
    return duration != nullptr ? static_cast<int64_t>(*duration) * 10000000 : 0;
}

uint32_t DataCellTypeParam::GetDurationValue() const
{
    const uint32_t* duration = GetDuration();
    return duration != nullptr ? *duration : 0;
}

// Hands out a pointer to a static table, so the caller neither frees nor changes it. The order of
// the tests matters: a zoomed spectrum has to be recognised before the general spectrum branch.
void DataCellTypeParam::GetFmaxPresets(const float*& list, int32_t& count) const
{
    static constexpr float kTime[] = {0,    90000, 25600, 12800, 6400, 3200, 1600,
                                      1000, 800,   400,   200,   100,  50,   25};
    static constexpr float kZoom[] = {12800, 6400, 3200, 1600, 800, 400, 200, 100, 50, 25};
    static constexpr float kSpectrum[] = {90000, 25600, 12800, 6400, 3200, 1600, 800, 400, 200, 100, 50, 25};
    static constexpr float kDemod[] = {90000, 25600, 16000};
    static constexpr float kOther[] = {25600, 12800, 6400, 3200, 1600, 1000, 800, 400, 200, 100, 50, 25};
    // Taking the array by reference keeps its size in the type, so the count follows the table
    // when presets are added.
    const auto take = [&](const auto& presets) {
        list = presets;
        count = static_cast<int32_t>(std::size(presets));
    };
    // The 0 at the head of kTime offers "no limit", which GetFmaxValue() turns into the sample
    // rate; the other lists have no such entry.
    const int32_t type = GetEffectiveType();
    if (type_in(type, {DT_WIDEBAND, DT_TIME, DT_ORBIT, DT_SMAX, DT_COMPLEX_SMAX}))
        take(kTime);
    else if (is_spectrum(type) && IsZoomed())
        take(kZoom);
    else if (is_spectrum(type) ||
             type_in(type, {DT_FRESP, DT_CEPSTRUM, DT_ORDERS, DT_APS, DT_PHASE_SHIFT, DT_FILTERED_ORBIT,
                            DT_ORDER_SPECTRUM, DT_ORDER_TIME, DT_ORDER_ANALYZER}))
        take(kSpectrum);
    else if (type_in(type, {DT_DEMOD_WIDEBAND, DT_DEMOD_SPEC, DT_DEMOD_TIME}))
        take(kDemod);
    else
        take(kOther);
}

// Works like GetFmaxPresets(), except that a `kind` of 1 or 2 overrides the record type and
// selects the list without 0.
void DataCellTypeParam::GetFminPresets(int32_t kind, const float*& list, int32_t& count) const
{
    static constexpr float kLow[] = {1, 2, 10};
    static constexpr float kZokt[] = {500};
    static constexpr float kDemod[] = {500, 5000};
    static constexpr float kOther[] = {0, 1, 2, 10};
    const auto take = [&](const auto& presets) {
        list = presets;
        count = static_cast<int32_t>(std::size(presets));
    };
    const int32_t type = GetEffectiveType();
    if (kind == 1 || kind == 2)
        take(kLow);
    else if (type_in(type, {DT_ZOKT_TIME, 8, DT_ZOKT_SPEC, DT_ZOKT_WIDEBAND}))
        take(kZokt);
    else if (type_in(type, {DT_DEMOD_WIDEBAND, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME,
                            DT_ZOKT_DEMOD_SPEC, DT_ZOKT_DEMOD_WIDEBAND}))
        take(kDemod);
    else
        take(kOther);
}

// Settles which of the stored rate and fmax governs. Without fmax, a missing rate is filled with
// `minFs` and an existing one is kept. With fmax, a rate of 0 stays 0 and a rate too low for fmax
// is cleared, so that the rate is derived from fmax.
void DataCellTypeParam::AdjustFs(float minFs)
{
    float* fs = GetFs();
    if (fs == nullptr)
        return;
    const float* fmax = GetFmax();
    if (*fs == 0.0f) {
        if (fmax == nullptr || *fmax == 0.0f)
            *fs = minFs;
        return;
    }
    if (fmax == nullptr || *fmax == 0.0f)
        return;
    // A plain wideband record gives up its stored rate whenever fmax is set, however high the rate
    // was. The data type is tested, so a density or min/max over wideband does not take this path.
    if (dataType == DT_WIDEBAND)
        *fs = 0.0f;
    if (*fs < static_cast<float>(fs_for_fmax(*fmax)))
        *fs = 0.0f;
}

void DataCellTypeParam::LimitFmax()
{
    const float* fs = GetFs();
    float* fmax = GetFmax();
    // NaN, like 0, is no sampling frequency.
    if (fs == nullptr || fmax == nullptr || *fs == 0.0f || std::isnan(*fs) || *fmax == 0.0f)
        return;
    // Lowers fmax to the range that belongs to the stored rate and does not raise it. If
    // normalize_fs() does not accept the rate, fmax stays as it was.
    const int32_t rate = checked_int(*fs);
    float range = 0.0f;
    if (normalize_fs(&rate, &range, nullptr) && *fmax > range)
        *fmax = range;
}

float DataCellTypeParam::GetFmaxRange() const
{
    const float* fmax = GetFmax();
    return fmax != nullptr ? round_fmax(*fmax) : 0.0f;
}

// The table rate for fmax alone, without the factor for order types, the zoomed band or a stored
// rate. 0 means the record has no fmax.
int32_t DataCellTypeParam::GetRangeSampleRate() const
{
    const float* fmax = GetFmax();
    return fmax != nullptr ? fs_for_fmax(*fmax) : 0;
}

int32_t DataCellTypeParam::GetOrderSampleRate() const
{
    return 8 * GetRangeSampleRate();
}

// How many times faster the record samples than its fmax asks for. An order type with a table rate
// of 2048 samples at 16384 and gives 8. The division is a whole-number one, and the test above it
// keeps a zero divisor out.
int32_t DataCellTypeParam::GetOversampling() const
{
    const int32_t table = GetRangeSampleRate();
    if (GetFmax() == nullptr || table <= 0)
        return 1;
    return GetSampleRate() / table;
}

double DataCellTypeParam::DefaultRange(int32_t unitSystem)
{
    return unitSystem == 1 ? 6400.0 : 3200.0;
}

// `b` is a divisor and must not be 0. For 10, 2, 6, 5 the scaled value is 6 * 5 / 2 = 15, which is
// the result.
double DataCellTypeParam::MaxOfScaled(double a, double b, double c, double d)
{
    return std::max(a, c * d / b);
}

// Accepts fmax if no rate is given or the rate is the one the table has for it; otherwise 0
// reports that the two do not belong together.
float DataCellTypeParam::FmaxIfConsistent(float fs, float fmax)
{
    if (fs == 0.0f || fs == static_cast<float>(fs_for_fmax(fmax)))
        return fmax;
    return 0.0f;
}

// ------------------------------------------------------------ octave records

int32_t octave_band_count(int32_t octRange)
{
    // An index outside the table, as a damaged record may hold, is treated like range 0.
    // octave_range_sample_rate() does the same, so band count and rate still fit together.
    if (octRange < 0 || octRange >= static_cast<int32_t>(std::size(kOctaveRanges)))
        return 11;
    return kOctaveRanges[octRange].bandCount;
}

int32_t octave_range_sample_rate(int32_t octRange)
{
    if (octRange < 0 || octRange >= static_cast<int32_t>(std::size(kOctaveRanges)))
        return 65536;
    return kOctaveRanges[octRange].sampleRate;
}

// The block doubles with each further band: 1 band needs 8 samples, 10 need 4096 and 11 need 8192.
int32_t octave_block_length(int32_t bandCount)
{
    if (bandCount <= 1)
        return 8;
    // The shift is limited to 27 because 8 << 27 is 2^30, and one step further would overflow the
    // signed result.
    return 8 << std::min(bandCount - 1, 27);
}

int32_t DataCellTypeParam::GetOctaveBandCount() const
{
    switch (GetEffectiveType()) {
    case DT_OCTAVE_SPECTRUM:
        return octave_band_count(params.octave.octRange);
    case DT_SOUND_LEVEL:
    case DT_EQ_SOUND_LEVEL:
        return 11;
    default:
        return 0;
    }
}

// The sound level lengths are in units of 64 per unit of time: an equivalent level with time 10
// gives 640, and the plain level has a fixed 64.
int32_t DataCellTypeParam::GetAveragingLength() const
{
    switch (GetEffectiveType()) {
    case DT_OCTAVE_SPECTRUM:
        return 8;
    case DT_SOUND_LEVEL:
        return 64;
    case DT_EQ_SOUND_LEVEL:
        // Multiplied as unsigned, since overflow of signed integers is undefined; a very large
        // time wraps instead.
        return static_cast<int32_t>(static_cast<uint32_t>(params.eqSoundLevel.time) * 64u);
    default:
        return 0;
    }
}

int32_t DataCellTypeParam::GetTimeSamples() const
{
    if (GetEffectiveType() != DT_EQ_SOUND_LEVEL)
        return 0;
    // The shift multiplies by 65536, the rate GetSampleRates() gives for this type, so a time of
    // 10 gives 655360 samples. It is done unsigned for the same reason as in GetAveragingLength().
    return static_cast<int32_t>(static_cast<uint32_t>(params.eqSoundLevel.time) << 16);
}

// ------------------------------------------------------ overlap, durations

bool DataCellTypeParam::OverlapApplies(int32_t mode) const
{
    // Time-synchronous blocks start at a trigger and cannot overlap, and modes from 3 upward
    // exclude overlap as well.
    return !IsTimeSynchronous() && mode < 3;
}

uint8_t DataCellTypeParam::GetEffectiveOverlap(int32_t mode) const
{
    const uint8_t* overlap = GetOverlap();
    if (overlap == nullptr || !OverlapApplies(mode))
        return 0;
    return *overlap;
}

// The time by which each further block advances. A block of 0.5 s with 50 percent overlap advances
// 0.25 s; without overlap it is the full block.
double DataCellTypeParam::GetStepDuration(int32_t mode) const
{
    return GetRecordDuration() * (100.0 - GetEffectiveOverlap(mode)) / 100.0;
}

// The first block counts in full and each further one adds a step: 4 averages of 0.5 s at 50
// percent overlap take 0.5 + 3 * 0.25 = 1.25 s. A missing or zero count is taken as one, which
// keeps the factor from going negative.
double DataCellTypeParam::GetTotalDuration(int32_t mode) const
{
    const uint32_t* avgnum = GetAvgnum();
    const uint32_t n = avgnum != nullptr && *avgnum != 0 ? *avgnum : 1;
    return GetRecordDuration() + (static_cast<double>(n) - 1.0) * GetStepDuration(mode);
}

// --------------------------------------------------------------- predicates

bool DataCellTypeParam::IsZoomed() const
{
    // The type has to be tested first, because spec_zoomed() would read the flags from unrelated
    // bytes of another record type.
    return is_spectrum(GetEffectiveType()) && spec_zoomed(*this);
}

// Tells whether the type can be entered by hand, while IsManualEntry() tells whether this record
// is. It goes by the data type, so a density over one of these types does not qualify.
bool DataCellTypeParam::IsManualEntryType() const
{
    return type_in(dataType, {DT_WIDEBAND, DT_SPEED, DT_DEMOD_WIDEBAND, DT_DC, DT_SMAX, DT_SOUND_LEVEL,
                              DT_EQ_SOUND_LEVEL, DT_IR_TEMPERATURE, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND,
                              DT_VFD_BEARING});
}

// Must list the same types as IsManualEntryType() apart from DT_IR_TEMPERATURE; a type added to
// one belongs in the other.
bool DataCellTypeParam::IsManualEntryTypeExceptIr() const
{
    return type_in(dataType, {DT_WIDEBAND, DT_SPEED, DT_DEMOD_WIDEBAND, DT_DC, DT_SMAX, DT_SOUND_LEVEL,
                              DT_EQ_SOUND_LEVEL, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING});
}

// These are the types for which GetStaticValueKind() gives something other than 0. The two methods
// keep separate lists that have to be changed together.
bool DataCellTypeParam::IsStaticType() const
{
    return type_in(dataType,
                   {DT_WIDEBAND, DT_SPEED, DT_APS, DT_DEMOD_WIDEBAND, DT_DC, DT_CENTER_LINE, DT_SMAX,
                    DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL, DT_PHASE_SHIFT, DT_IR_TEMPERATURE, DT_ULTRASOUND,
                    DT_COMPLEX_SMAX, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING});
}

// Groups the static types by the form of their value: 1 for those that can also be entered by
// hand, 2 and 3 for the rest, and 0 for types that are not static.
int32_t DataCellTypeParam::GetStaticValueKind() const
{
    if (type_in(dataType,
                {DT_WIDEBAND, DT_SPEED, DT_DEMOD_WIDEBAND, DT_DC, DT_SMAX, DT_SOUND_LEVEL, DT_EQ_SOUND_LEVEL,
                 DT_IR_TEMPERATURE, DT_ZOKT_WIDEBAND, DT_ZOKT_DEMOD_WIDEBAND, DT_VFD_BEARING}))
        return 1;
    if (type_in(dataType, {DT_APS, DT_CENTER_LINE, DT_ULTRASOUND, DT_COMPLEX_SMAX}))
        return 2;
    if (dataType == DT_PHASE_SHIFT)
        return 3;
    return 0;
}

bool DataCellTypeParam::IsMinMax() const
{
    return dataType == DT_MIN_MAX;
}

bool DataCellTypeParam::IsAcType() const
{
    return is_ac_type(GetEffectiveType());
}

bool DataCellTypeParam::IsBinaryInput() const
{
    return is_binary_input_type(GetEffectiveType());
}

bool DataCellTypeParam::IsDcType() const
{
    return is_dc_type(GetEffectiveType());
}

bool DataCellTypeParam::IsSpeedType() const
{
    return is_speed_type(GetEffectiveType());
}

bool DataCellTypeParam::IsIrTemperature() const
{
    return is_ir_temperature_type(GetEffectiveType());
}

bool DataCellTypeParam::IsSpecialScalarType() const
{
    return type_in(GetEffectiveType(), {DT_SPEED, DT_DC, DT_CENTER_LINE, DT_BINARY_INPUT, DT_ULTRASOUND});
}

bool DataCellTypeParam::IsDemodulated() const
{
    return type_in(GetEffectiveType(), {DT_DEMOD_WIDEBAND, DT_DEMOD_SPEC, DT_DEMOD_TIME, DT_ZOKT_DEMOD_TIME,
                                        DT_ZOKT_DEMOD_SPEC, DT_ZOKT_DEMOD_WIDEBAND});
}

bool DataCellTypeParam::IsCepstrum() const
{
    return GetEffectiveType() == DT_CEPSTRUM;
}

bool DataCellTypeParam::IsMerol() const
{
    return GetEffectiveType() == DT_MEROL;
}

bool DataCellTypeParam::IsOrderSpectrum() const
{
    return GetEffectiveType() == DT_ORDER_SPECTRUM;
}

bool DataCellTypeParam::IsOrderType() const
{
    // The order types are the ones whose units may be differentiated.
    return allows_derivation(GetEffectiveType());
}

bool DataCellTypeParam::IsIntegrableType() const
{
    return allows_integration(GetEffectiveType());
}

bool DataCellTypeParam::IsLinesSpectrum() const
{
    return type_in(GetEffectiveType(), {DT_SPEC, DT_DEMOD_SPEC, DT_VFD_BEARING_SPEC});
}

// Asks for the data type, so a min/max record built on a time signal answers false, unlike the
// many predicates here that use the effective type.
bool DataCellTypeParam::IsTimeOrOrbit() const
{
    return type_in(dataType, {DT_TIME, DT_ORBIT, DT_FILTERED_ORBIT});
}

bool DataCellTypeParam::IsTwoChannel() const
{
    const int32_t type = GetEffectiveType();
    return type_in(type, {DT_ORBIT, DT_CENTER_LINE, DT_SMAX, DT_FILTERED_ORBIT, DT_COMPLEX_SMAX}) ||
           IsFullSpectrum();
}

// Among the spectrum types, DT_VFD_BEARING_SPEC has no row for this flag and so answers false
// here.
bool DataCellTypeParam::IsFullSpectrum() const
{
    const bool* full = GetFull();
    return full != nullptr && *full;
}

bool DataCellTypeParam::HasFmaxPresetExtra() const
{
    const int32_t type = GetEffectiveType();
    return type_between(type, DT_WIDEBAND, DT_SPEC) || type_between(type, DT_DEMOD_WIDEBAND, DT_DEMOD_TIME) ||
           type_between(type, DT_ZOKT_DEMOD_TIME, DT_ZOKT_DEMOD_WIDEBAND) ||
           type_in(type, {DT_ZOKT_TIME, 8, DT_SMAX, DT_CEPSTRUM, DT_COMPLEX_SMAX, DT_VFD_BEARING,
                          DT_VFD_BEARING_SPEC});
}

// An exclusion list: a type not named here, including an unknown one, answers true. A new type
// therefore needs a decision about whether to be added.
bool DataCellTypeParam::HasFminPresetExtra() const
{
    return !type_in(GetEffectiveType(),
                    {DT_SPEC, 5, DT_ORDERS, DT_APS, DT_FRESP, DT_CEPSTRUM, DT_PHASE_SHIFT, DT_FILTERED_ORBIT,
                     DT_ORDER_SPECTRUM, DT_ORDER_TIME, DT_ORDER_ANALYZER});
}

bool DataCellTypeParam::IsNotSpeedOrEnvelope() const
{
    return !type_in(GetEffectiveType(), {DT_SPEED, DT_DEMOD_WIDEBAND, DT_DEMOD_SPEC, DT_DEMOD_TIME,
                                         DT_ZOKT_DEMOD_TIME, DT_ZOKT_DEMOD_SPEC, DT_ZOKT_DEMOD_WIDEBAND});
}

// True when several blocks are really combined: a count of at least 2, not entered by hand, and no
// trigger control on a time signal or orbit. A min/max record counts as averaged regardless of its
// parameters.
bool DataCellTypeParam::IsAveraged() const
{
    if (dataType == DT_MIN_MAX)
        return true;
    const uint32_t* avgnum = GetAvgnum();
    if (avgnum == nullptr || *avgnum < 2 || IsManualEntry())
        return false;
    const int32_t type = GetEffectiveType();
    return !((type == DT_TIME || type == DT_ORBIT) && GetTriggerControlValue());
}

// Asks whether averaging is possible at all, so a count of 1 still answers true here while
// IsAveraged() answers false.
bool DataCellTypeParam::HasAveraging() const
{
    if (IsManualEntry())
        return false;
    const int32_t type = GetEffectiveType();
    if (type == DT_TIME || type == DT_ORBIT)
        return !GetTriggerControlValue();
    return GetAvgnum() != nullptr;
}

bool DataCellTypeParam::IsEnvelopeDetection() const
{
    // Null for manual entries, which therefore answer false even if the stored detection type is
    // one of the two.
    const DetectTypes* detect = GetDetectType();
    return detect != nullptr && (*detect == DETECT_CREST || *detect == DETECT_KURTOSIS);
}

// The first three types follow the rotation in any case. The other four can work from a fixed
// frequency and need the speed only when that frequency is 0.
bool DataCellTypeParam::NeedsSpeed() const
{
    const int32_t type = GetEffectiveType();
    if (type_in(type, {DT_ORDERS, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM}))
        return true;
    if (type_in(type, {DT_APS, DT_PHASE_SHIFT, DT_ORDER_TIME, DT_ORDER_ANALYZER}))
        return packed::load<double>(GetFrequency()) == 0.0;
    return false;
}

// Adds the records that measure the speed themselves to those that need it as a reference.
bool DataCellTypeParam::UsesSpeed() const
{
    return NeedsSpeed() || GetEffectiveType() == DT_SPEED;
}

bool DataCellTypeParam::IsTimeSynchronous() const
{
    // Zoom rules out synchronous averaging even if the averaging type says so, but a full spectrum
    // may use it. OverlapApplies() builds on this answer.
    return is_spectrum(GetEffectiveType()) && !IsZoomed() && params.spec.avgtype == SPEC_AVG_EX_TIME_SYNCHRO;
}

bool DataCellTypeParam::IsTimeOrSynchronous() const
{
    const int32_t type = GetEffectiveType();
    return type == DT_TIME || type == DT_ORBIT || IsTimeSynchronous();
}

// Tells whether the record reaches beyond 25600 Hz; exactly 25600 does not count. GetValueCount()
// switches its way of counting on it for spectra and frequency responses.
bool DataCellTypeParam::IsHighFrequency() const
{
    if (IsManualEntry())
        return false;
    const int32_t type = GetEffectiveType();
    // The pointer below is not tested, so each type admitted by these ranges and the list needs an
    // F_FMAX row. Keep this in mind when adding a type or changing the numbering.
    if (type_between(type, DT_WIDEBAND, DT_SPEC) || type_between(type, DT_ORDERS, DT_FRESP) ||
        type_between(type, DT_VFD_BEARING_SPEC, DT_ORDER_ANALYZER) ||
        type_in(type, {DT_SMAX, DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_COMPLEX_SMAX}))
        return *GetFmax() > 25600.0f;
    if (type_between(type, DT_DEMOD_WIDEBAND, DT_DEMOD_TIME))
        return *GetEnvFmax() > 25600.0f;
    // A recorder has no fmax and is judged by its rate instead, with 65536 still counting as
    // ordinary.
    if (type == DT_RECORD)
        return params.recorder.signalSource.sampleRate > 65536;
    return type == DT_ULTRASOUND;
}

bool DataCellTypeParam::HasRange() const
{
    const float* fmax = GetFmax();
    return fmax != nullptr && *fmax != 0.0f;
}

bool DataCellTypeParam::IsNotBoundedWideband() const
{
    return dataType != DT_WIDEBAND || params.wideband.fmax == 0.0f;
}

// Despite its wide type list this reads a value only for the types with a case. The types named in
// the default answer true without a look at the record, and all others answer false.
bool DataCellTypeParam::IsFminNonNegative() const
{
    const int32_t type = GetEffectiveType();
    switch (type) {
    case DT_WIDEBAND:
        return params.wideband.fmin >= 0.0f;
    case DT_TIME:
    case 5:
    case DT_CEPSTRUM:
        return raw_at<float>(*this, 20) >= 0.0f;
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        // A zoomed spectrum passes without a test, since its stored fmin is not in use.
        return IsZoomed() || params.spec.fmin >= 0.0f;
    case DT_MEROL:
        return params.merol.velFmin >= 0.0f;
    default:
        return type == DT_ORBIT || type_between(type, DT_ORDERS, DT_FRESP) || type == DT_SMAX ||
               type_between(type, DT_OCTAVE_SPECTRUM, DT_EQ_SOUND_LEVEL) ||
               type_in(type, {DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_MCSA, DT_COMPLEX_SMAX,
                              DT_SORVU_POINT, DT_ORDER_TIME, DT_ORDER_ANALYZER});
    }
}

// Like IsFminNonNegative(), it mixes types whose lower limit is read with types that count as
// starting at zero by their nature.
bool DataCellTypeParam::IsFminZero() const
{
    const int32_t type = GetEffectiveType();
    switch (type) {
    case DT_WIDEBAND:
    case DT_DEMOD_WIDEBAND:
        // Offset 24 holds fmin for the wideband type and the lower envelope edge for the
        // demodulated one. The group at offset 20 below likewise covers different fields that
        // share a place.
        return raw_at<float>(*this, 24) == 0.0f;
    case DT_ORBIT:
        return params.orbit.fmin == 0.0f;
    case DT_TIME:
    case 5:
    case 8:
    case DT_DEMOD_SPEC:
    case DT_DEMOD_TIME:
    case DT_CEPSTRUM:
        return raw_at<float>(*this, 20) == 0.0f;
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        // The zoom flag itself is tested, not IsZoomed(), so a full spectrum with the flag left
        // set answers false.
        return !params.spec.truezoom && params.spec.fmin == 0.0f;
    case DT_SMAX:
    case DT_COMPLEX_SMAX:
        return params.smax.fmin == 0.0f;
    case DT_ZOKT_TIME:
    case DT_ZOKT_DEMOD_TIME:
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
        return GetFminValue() == 0.0f;
    default:
        return type_between(type, DT_ORDERS, DT_FRESP) ||
               type_in(type, {DT_PHASE_SHIFT, DT_FILTERED_ORBIT, DT_ORDER_SPECTRUM, DT_SORVU_POINT,
                              DT_ORDER_TIME, DT_ORDER_ANALYZER}) ||
               type_between(type, DT_DENSITY, 46) || type > 57;
    }
}

// Recognises the 10 to 1000 Hz velocity value by exact comparison, which works since both limits
// are whole numbers a float holds exactly. An fmax of 0 is replaced by the sample rate before
// comparing.
bool DataCellTypeParam::IsVelocityOverall() const
{
    if (dataType != DT_WIDEBAND)
        return false;
    const float fmax = params.wideband.fmax;
    const float upper = fmax != 0.0f ? fmax : static_cast<float>(GetSampleRate());
    return GetFminValue() == 10.0f && upper == 1000.0f &&
           params.wideband.unit.GetQuantityClass() == QUANTITY_VELOCITY;
}

// A narrower test than IsVelocityOverall(): it also requires one of three detection types, and
// compares the stored limits directly, so an fmax of 0 fails.
bool DataCellTypeParam::IsVelocityOverallDetection() const
{
    if (dataType != DT_WIDEBAND)
        return false;
    const WidebandParams& p = params.wideband;
    return type_in(p.detectType, {DETECT_RMS, DETECT_SCALED_0P, DETECT_SCALED_PP}) && p.fmin == 10.0f &&
           p.fmax == 1000.0f && p.unit.GetQuantityClass() == QUANTITY_VELOCITY;
}

// Says which types a density or min/max record may be built on; the two have separate rules. Any
// other record takes no inner type.
bool DataCellTypeParam::AcceptsInner(DataType type) const
{
    if (dataType == DT_DENSITY)
        return is_density_source_type(type);
    if (dataType == DT_MIN_MAX)
        return is_minmax_source_type(type);
    return false;
}

bool DataCellTypeParam::IsKnownType() const
{
    return dataType != DT_UNDEF;
}

bool DataCellTypeParam::IsKnownType(bool always) const
{
    return always || IsKnownType();
}

bool DataCellTypeParam::IsMcsaValue1Unset() const
{
    // The negated comparison makes NaN count as unset, along with zero and negative values.
    return GetEffectiveType() == DT_MCSA && !(params.mcsa.mcsaValue1 > 0.0f);
}

bool DataCellTypeParam::IsMcsaValue2Unset() const
{
    return GetEffectiveType() == DT_MCSA && !(params.mcsa.mcsaValue2 > 0.0f);
}

// The two sound level types have no range to choose and count as having the default one.
bool DataCellTypeParam::IsDefaultOctRange() const
{
    const int32_t type = GetEffectiveType();
    if (type == DT_OCTAVE_SPECTRUM)
        return params.octave.octRange == OCT_RANGE_16_16000;
    return type == DT_SOUND_LEVEL || type == DT_EQ_SOUND_LEVEL;
}

// ------------------------------------------------------ averaging types

uint32_t avgtype_from_ex(uint32_t value)
{
    // Extended value 3 has no counterpart in the plain numbering and becomes 0; anything above
    // becomes 3. GetSpecAvgTypeValue() uses this for the spectrum types.
    if (value <= 2)
        return value;
    return value == 3 ? 0 : 3;
}

// The reverse direction, but not an exact inverse. Plain 3 becomes 4 and returns as 3, whereas
// extended 3 was mapped to 0 and cannot be recovered; is_avgtype_ex_3() can detect it before
// converting.
uint32_t avgtype_to_ex(uint32_t value)
{
    return value <= 2 ? value : 4;
}

bool is_avgtype_ex_3(uint32_t value)
{
    return value == 3;
}

bool is_above_2(uint32_t value)
{
    return value > 2;
}

// ------------------------------------------------------------ Sorvu points

void update_severities(SorvuPointParams& point, double lowerSpeed, double upperSpeed)
{
    // An open range (no upper bound, or one at the largest double) has no
    // middle: the limits then keep following the speed.
    if (!(upperSpeed > 0.0 && upperSpeed < DBL_MAX))
        return;
    // Both severities get the same speed range, so their limits stay in step with each other.
    point.machine_severity.ApplySpeedRange(lowerSpeed, upperSpeed);
    point.bearing_severity.ApplySpeedRange(lowerSpeed, upperSpeed);
}

// Starts from the default record and overrides what is given or fixed, so members not set here
// keep their defaults. The result is a single linear average with 25600 lines and a stored rate of
// 65536.
SpecParams MakeVfdSpectrumFor(uint8_t channel, float fmin, float fmax, const Unit& unit)
{
    SpecParams spec = SpecParams::Default();
    spec.fmin = fmin;
    spec.fmax = fmax;
    spec.channel = channel;
    spec.unit = unit;
    spec.lines = 25600;
    spec.avgtype = SPEC_AVG_EX_LINEAR;
    spec.avgnum = 1;
    spec.fs = 65536.0f;
    return spec;
}

// Carries over the channel, limits and unit; the averaging settings of the bearing record are not
// used for the spectrum.
SpecParams MakeVfdSpectrum(const VfdBearingParams& params)
{
    return MakeVfdSpectrumFor(params.channel, params.fmin, params.fmax, params.unit);
}

} // namespace k7700
