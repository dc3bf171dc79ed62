#pragma once
// The rows of every data type's parameter list, as data: which parameter
// class edits which field of the record, its argument, the earlier rows it
// is linked to and when it is made. Read by the list builder
// (model/celltype/paramlist.cpp) only.

#include <array>
#include <cstdint>
#include <vector>

namespace k7700::paramlist
{

// The parameter class of a row.
enum class Row : uint8_t {
    Channel, // arg: channel role; list: the channel list
    Unit,    // arg: unit kind; links: the channel rows whose sensors count
    DetectType,
    Component, // link: the detection row
    Highpass,  // link: the unit row
    HighpassEnv,
    HighpassZokt,
    HighpassVfd,
    Lowpass, // link: the lower limit
    LowpassEnv,
    LowpassVfd,
    LowpassOrdSpec,
    Range, // link: the lower limit, if any
    RangeEnv,
    RangeTolerateUser,
    Fs,     // arg: the free-rate flag; link: the upper limit
    FsZokt, // arg: the range note flag
    CenterFreq,
    ZoomSpectrum,
    FullSpectrum,
    Window,
    Lines, // links: the frequency row, the first of them that was made
    LinesOrdSpec,
    TrigControl,
    NumSamples, // link: the trigger row
    StatAvg,
    SpecAvg,
    SpecAvgEx,
    NumAvg, // link: the trigger row
    Overlap,
    Frequency,
    Order,
    Orders,
    NumOrders,        // link: the lines row
    ResolutionAps,    // links: the order row, the frequency row
    ResolutionOrders, // link: the orders row
    FrespResult,
    OctResolution,
    OctRange,
    OctWeighting,
    Time,
    MachineId,
    MachinePartId,
    PointDirection,
    Warning,
    Danger,
    Ref100,
    SeverityType,
    Multiplier64,
    Treshold, // arg: 1 acceleration threshold, 0 velocity threshold
    VelFmin,
    AccFmin,
    VelLimitsMultiplier,
    AccLimitsMultiplier,
    DurationSeconds,
    DensityInterval,
    BandsPerInterval, // link: the interval row
    ThreePhases,
    Poles,
    RotorBars,
    LineFrequency,
    SpeedFrequency,
    Recorder,  // the recorder rows, appended whole
    InnerList, // the list of the inner type, appended whole
};

// Which channel list bounds a channel row, or gives a unit row its sensors.
enum class Channels : uint8_t {
    Ac,
    Dc,
    Speed,
    Binary,       // 8 inputs, one per board
    DcFirstTwice, // unit of the centre line: the DC sensor of the first channel, twice
};

// When a row is made and appended.
enum class When : uint8_t {
    Always,
    ChannelsShown, // only while channel rows are shown
    Full,          // the full-spectrum flag is set
    NotFull,
    Zoomed, // a spectrum zoomed around its centre
    NotZoomed,
    NotZoomedFsSet,     // not zoomed and a sampling frequency is set
    FrequencyZero,      // made always, appended while the frequency is 0.0
    OctRangeZero,       // the octave range is 0
    SeverityFixed,      // the bearing severity has fixed limits
    SeverityBySpeed,    // ... limits from the speed
    AccelerationLimits, // the point is judged on acceleration
    VelocityLimits,
    ThreePhaseModule, // a module has at least three AC channels
    ThreePhases,      // the motor's three phases are measured
    Hidden,           // made (as a link of others), never appended
};

constexpr int8_t kNoLink = -1;

struct RowSpec {
    Row row;
    uint16_t at; // offset of the field in the data-cell type record
    int8_t arg = 0;
    Channels channels = Channels::Ac;
    std::array<int8_t, 2> links = {kNoLink, kNoLink}; // rows of the same table
    When when = When::Always;
};

// The rows of a dialog type; empty for a type without rows.
const std::vector<RowSpec>& rows_of(int32_t dialogType);

} // namespace k7700::paramlist
