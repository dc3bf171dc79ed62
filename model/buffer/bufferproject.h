#pragma once
// What a data buffer knows of the project that owns its cell: the item it
// copies (id, parent, kind, name, the type record, the save flag and the
// data state of its measurement definition, the summary of its newest
// record), and the few calls it makes into the project. The project storage
// implements `IBufferProject`; a free buffer has none.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "core/base/measoptions.h"
#include "core/io/stream.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/wintime.h"

namespace k7700
{

class SpeedSourceParam;

// Item kinds; a buffer is made only for a measurement.
constexpr int32_t kItemKindMeasurement = 3;

// Data state of a measurement definition.
constexpr uint8_t kDataStateNone = 0;
constexpr uint8_t kDataStateHasData = 1;
constexpr uint8_t kDataStateHasDataWithStatus = 3; // the newest record has a status word

// The summary of one record of a value-type buffer (kind 3): its start time,
// speed, up to three values (no value where a class has fewer) and status.
struct ValueEntry {
    // Kind 3, time 0, speed and the three values no value, status 0.
    ValueEntry();

    int32_t kind;
    sys::FILETIME time;
    double speed;
    double values[3];
    int32_t status;
};

// The display settings a frequency-response cell's measurement definition
// holds.
struct FrespView {
    int32_t viewMode = 0;  // 0-7: amplitude and phase … amplitude spectra
    int32_t kind = 0;      // 0-6: the units of the displayed ratio
    int32_t amplScale = 0; // 2: dB
    int32_t detection = 0; // 0: none chosen
};

// The display parameters of a measurement item that its graphs read: the
// views, the cursor kinds, the amplitude scale and range, and the marks and
// tables drawn over spectra and time signals.
struct MeasParams {
    int32_t spectrumCursorType = 0; // 0 single, 1 harmonic, 2 sideband, 3 delta
    int32_t timeCursorType = 0;     // 0 single, 1 periodic, 2 delta
    int32_t spectrumView = 0;       // 0 amplitude, 1 time signal, 2 phase
    int32_t spectrumViews = 0;      // 0 amplitude, 1 cascade, 2 spectrograph, 3 phase
    int32_t timeView = 0;           // 0 linear, 1 circular
    int32_t outputKind = 0;         // spectrum: 0 amplitude, 1 power, 2/3/4 amplitude/power/energy density
    int32_t phaseShiftView = 0;     // phase-shift trend: 0 time plots, 1 complex plane
    int32_t orderView = 0;          // order graph: 0 current record, 1 time, 2 speed, 3 distance, 4 polar
    int32_t orbitView = 0;          // 0 orbit, 1 channels A and B, 2 X and Y
    // Filtered orbit: 0 the orbit, 1 the order bars; and the orders (0 the
    // half order, 1 … 10) whose components the orbit sums, 1 selected.
    int32_t filteredOrbitView = 0;
    uint8_t orderSelection[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t orbitChannel = 0; // 1: the second channel of a pair
    // Value graphs: 1 shows the trend in place of the current value (a
    // run-up's choice); the overall-value trend's statistics table in
    // history mode.
    int32_t trendView = 0;
    uint8_t showStatistics = 0;
    int32_t axisZ = 0;           // 0 time, 1 speed, 2 record order
    int32_t orderZ = 0;          // 0 first record in front
    int32_t timeAxisDegrees = 0; // 1: time axes in degrees of rotation
    int32_t lineStyle = 0;       // 1: spectra as discrete lines
    uint8_t showBearingMarks = 0;
    uint8_t showPeakTable = 0;
    uint8_t showSynchTable = 0;
    uint8_t showOrderTable = 0; // the table of orders beside the order bars
    uint8_t speedPeriod = 0;
    uint8_t ftfPeriod = 0;
    uint8_t bsf2Period = 0;
    uint8_t bpfoPeriod = 0;
    uint8_t bpfiPeriod = 0;
    // The defaults below are those the default options give
    // (ApplyOptionsToParams), so an item whose options were never edited
    // draws as it will after its first Save.
    int32_t detectType = 0;     // 1 peak, 2 peak-peak, 3 RMS; 0 the instrument default
    int32_t xScale = 0;         // 0 linear, 1 logarithmic
    int32_t scaleKind = 0;      // 0 linear, 1 logarithmic, 2 decibel
    int32_t rangeMode = 0;      // 0 maximum hold, 1 automatic, 2 fixed
    double fullScale = 1.0;     // upper end of the fixed range
    double decibelSpan = 100.0; // 0: the axis default
    // The graph's own unit (none: the measured unit); a vibration unit of
    // another quantity integrates or differentiates the spectrum's lines.
    Unit displayUnit;
    int32_t graphLines = 2; // 0 continuous curve, 1 discrete lines, 2 both
    // The curve the cursor keys search: 0 amplitude (real part), 1 phase
    // (imaginary part), 2 coherence.
    uint8_t primaryCursor = 0;
    // The ends of a density graph's value line: where the left (xMin) and
    // the right (xMax) end come from (0 the accumulated range, 1 the
    // current record, 2 the user's value), and the user's values, negative
    // ones left of zero.
    int32_t xMinMode = 0;
    int32_t xMaxMode = 0;
    double xMin = 1.0;
    double xMax = 1.0;

    bool operator==(const MeasParams&) const = default;
};

// An order spectrum has no spectral density: only the amplitude and the
// power output (below 2) apply to it. Compared as unsigned, as the stored
// option it comes from is.
inline bool OutputKindAllowsOrders(const MeasParams& params)
{
    return static_cast<uint32_t>(params.outputKind) < 2;
}

// The buffer's copy of a measurement item of the project.
struct MeasItem {
    int32_t GetId() const { return id; }
    int32_t GetParentId() const { return parentId; }

    int32_t id = 0;
    int32_t parentId = 0; // the root names itself
    int32_t kind = kItemKindMeasurement;
    std::wstring name;
    DataCellTypeParam typeParam; // the cell's own type record
    uint8_t saveFlag = 1;        // 0: records of the cell are not saved
    uint8_t active = 1;          // 0: the measurement is no longer measured
    uint8_t dataState = kDataStateNone;
    ValueEntry summary; // of the newest stored record
    // Of the record before the newest; an entry without a first value
    // stands for none.
    ValueEntry previousSummary;
    // The newest summary kept when the item's records were cleared; an entry
    // without a first value stands for none.
    ValueEntry keptSummary;
    FrespView frespView;
    MeasOptions options;   // the measurement and display options of the item
    MeasParams measParams; // the display parameters the graphs read
    // The item whose readings gate this one's (its treshold buffer); 0 for none.
    int32_t tresholdId = 0;
    // The item whose result is this one's condition; 0 for none.
    int32_t conditionId = 0;
};

// What an item's measurement definition says of the machine's speed: the
// factor its speeds are scaled by, the range it accepts (both bounds
// already scaled) and the speed source of its own (null: none).
struct MeasSpeedSettings {
    double factor = 1.0;
    double minimum = 0.0;
    double maximum = std::numeric_limits<double>::infinity();
    std::shared_ptr<const SpeedSourceParam> source;
};

// The display parameters the graphs read, made from the item's stored
// options. Wherever options reach an item (loaded from the project, made
// for a new cell, saved from the graph properties) its parameters are made
// again from them, so the graphs always draw the stored choices.
void ApplyOptionsToParams(const MeasOptions& options, MeasParams& params);
// The same for the whole item: its display parameters and the view of its
// frequency response (view, format, amplitude scale and detection).
void ApplyOptionsToItem(MeasItem& item);

class IBufferProject
{
  public:
    virtual ~IBufferProject() = default;

    // Replaces the project's item by the buffer's copy; 0 on success.
    virtual int32_t UpdateItem(const MeasItem& item, bool changed) = 0;
    // Stores the buffer's copy as the project's item; `summaryOutOfDate`
    // says that the item's summary belongs to another record than the one
    // the buffer shows. 0 on success.
    virtual int32_t StoreItem(const MeasItem& item, bool /*summaryOutOfDate*/)
    {
        return UpdateItem(item, false);
    }
    // The item's settings in the project's extension data: its "limits"
    // entry and the alarms a new entry starts from.
    virtual void SetItemSettings(int32_t /*id*/, const Json::Value& /*limits*/,
                                 const Json::Value& /*defaultAlarms*/)
    {
    }
    // The project's own item with that id, or null.
    virtual const MeasItem* GetItem(int32_t id) = 0;
    // Folders kept beside the data file for the record of `time`: its
    // pictures and its recorder data. Empty when the project keeps none.
    virtual std::wstring ImageFolder(const std::wstring& projectDir, int32_t id,
                                     const sys::FILETIME& time) = 0;
    virtual std::wstring RecordFolder(const std::wstring& projectDir, int32_t id,
                                      const sys::FILETIME& time) = 0;
    // The project's stored reference of the item, positioned at its record;
    // null when the project keeps none for it.
    virtual Stream* GetReferenceStream(int32_t /*id*/) { return nullptr; }
    // The item's border files (paths in the project's border folder).
    virtual std::vector<std::wstring> GetBorderFiles(int32_t /*id*/) { return {}; }
    // The project's "limits" entry of the item; a null value without one.
    virtual Json::Value GetLimits(int32_t /*id*/) { return Json::Value(); }
    // True when the speed lies outside the speed range of the item's
    // measurement definition.
    virtual bool IsSpeedOutside(int32_t /*id*/, double /*speed*/) { return false; }
    // The speed settings of the item's measurement definition; the
    // defaults (factor 1, every speed accepted, no source) without one.
    virtual MeasSpeedSettings GetSpeedSettings(int32_t /*id*/) { return {}; }
};

} // namespace k7700
