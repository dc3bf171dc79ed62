#pragma once
// The definition of a measurement item: whether it takes part in measuring,
// what it measures (the data-cell record and the measurement options), the
// summaries of its latest stored result and of the one before, its
// dependencies on other measurements, its speed conversion and the saving
// settings a monitoring script gives it. Stored as one block inside the item
// block of a measurement.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/measoptions.h"
#include "dsp/speedchecksettings.h"
#include "model/buffer/bufferproject.h"
#include "model/celltype/datacelltype.h"
#include "model/param/speedsource.h"

namespace k7700
{

class BlockReader;
class Stream;

// Result summaries (ValueEntry of the data buffers): kind bits 0 and 1 set
// mark a complete summary; the four stored reals are the speed and the three
// values, in that order.
constexpr int32_t kEntryComplete = 3;
constexpr int32_t kEntryReset = 1;
constexpr uint32_t kValueEntryBlockSize = 49;

// Kind 1, time 0, the four reals 0.0, status 0.
ValueEntry reset_value_entry();
bool is_complete_entry(const ValueEntry& entry);
// Complete, and the value after the speed is defined.
bool is_valid_entry(const ValueEntry& entry);
// kind, time, the four reals NaN-aware, status.
bool same_entry(const ValueEntry& a, const ValueEntry& b);
// The 49-byte block: size, kind byte, time, the four reals, status.
bool write_value_entry(Stream& stream, const ValueEntry& entry);
bool read_value_entry(Stream& stream, ValueEntry& entry);

// The saving parameters of a monitoring script.
struct OnlineSaveParams {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const; // 41 + 8 x the reals of the three lists
    bool operator==(const OnlineSaveParams& other) const;

    bool all_readings = false;      // "all readings: "
    bool check_changes = false;     // "check changes: "
    uint32_t save_interval = 21600; // seconds, "save interval: "
    std::vector<double> abs_limits; // "script abs"
    std::vector<double> rel_limits; // "script rel"
    std::vector<double> min_limits; // "script min"
    bool flag_a = false;
    uint32_t interval_a = 0; // seconds
    uint32_t value_i = 0;
    bool flag_b = false;
    uint32_t value_j = 0;
    uint32_t interval_b = 86400; // seconds
    bool flag_c = false;
};

struct MeasDefinition {
    MeasDefinition();
    MeasDefinition(const MeasDefinition& other);
    MeasDefinition& operator=(const MeasDefinition& other);
    MeasDefinition(MeasDefinition&&) noexcept = default;
    MeasDefinition& operator=(MeasDefinition&&) noexcept = default;
    ~MeasDefinition();

    static const MeasDefinition& Default();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;

    bool operator==(const MeasDefinition& other) const;
    bool operator!=(const MeasDefinition& other) const { return !(*this == other); }
    // The same comparison with the data-cell types compared by their
    // tolerant equality (a sampling frequency of 0 is the one the frequency
    // range implies): the item equality uses it.
    bool EqualsEffective(const MeasDefinition& other) const;
    // Whether a processor made for `other` can serve this measurement.
    bool SameProcessing(const MeasDefinition& other) const;

    // state 0, last_value reset, previous and kept summaries dropped: what a
    // copy in another project starts from.
    void ClearOwned();
    void ResetLastValue();
    // A valid entry is copied in; any other drops the summary.
    void SetPreviousValue(const ValueEntry& entry);
    void SetKeptValue(const ValueEntry& entry);
    void FreePreviousValue() { previous_value.reset(); }
    void FreeKeptValue() { kept_value.reset(); }
    // previous_value when complete, else kept_value when present, else the
    // reset entry.
    ValueEntry GetPreviousValue() const;
    static void MakeValueEntry(ValueEntry& entry, const sys::FILETIME& time, const double values[4],
                               int32_t status);

    // Strictly below minimum x coef or above maximum x coef.
    bool IsSpeedOutside(double speed) const;
    double GetMinimumSpeedScaled() const { return minimum_speed * speed_coef; }
    double GetMaximumSpeedScaled() const { return maximum_speed * speed_coef; }

    bool active = true;
    uint8_t state = 0; // bit 0 holds results, bit 1 the latest has a status
    DataCellTypeParam cell_type;
    MeasOptions options;
    int32_t value_f = 0;
    int32_t condition_id = 0;
    ValueEntry last_value;
    bool own_delay = false;
    int32_t delay_after_min = 0; // seconds
    int32_t ctrl_button = 0;
    bool has_save_params = false;
    OnlineSaveParams save_params;
    std::unique_ptr<ValueEntry> previous_value;
    std::unique_ptr<ValueEntry> kept_value;
    std::unique_ptr<SpeedSourceParam> speed_source;
    double threshold;
    int32_t threshold_id = 0;
    bool online_saving = true;
    int32_t value_g = 0;
    int32_t speed_source_id = 0;
    int32_t value_h = 0;
    double speed_coef = 1.0;
    double minimum_speed = 0.0;
    double maximum_speed;
    int32_t repeat_count = 1;
    std::unique_ptr<SpeedCheckSettings> speed_check; // not stored

  private:
    bool ReadFields(BlockReader& reader);
    // The definition equality; the cell types by the tolerant equality when
    // `effectiveType`, else exactly.
    bool Equals(const MeasDefinition& other, bool effectiveType) const;
};

// Whether two data-cell records describe the same processing, the narrower
// comparison by which a module shares one processor between measurements:
// here the records' full equality, so two measurements share a processor
// only when their cell records are equal.
bool cell_same_processing(const DataCellTypeParam& a, const DataCellTypeParam& b);

} // namespace k7700
