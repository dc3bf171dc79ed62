#pragma once
// The data-cell type record: what one measurement cell measures. A fixed
// 408-byte value record (data type, subtype, the parameter record of the
// effective type, the inner type and the Density/MinMax extension), copied
// whole into project items, buffers and the header of every data file, and
// stored only in its versioned block form:
//
//   u32 block size, u32 dataType, u32 subtype,
//   u32 innerType                       (data types 34 and 35 only)
//   the block of the effective type's parameter record (none for 26, 27)
//   u32 16, duration, densityInterval, bandsPerInterval   (34 only)
//   u32 8, duration                                       (35 only)
//
// The size words that exist only in memory (`size`, `reserved`, the leading
// word of each parameter record and of the extension) are never stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include "core/base/datatype.h"
#include "model/celltype/datacellparams.h"
#include "platform/sys/cstring.h"

namespace k7700
{

class Stream;
class Param;
struct InstrumentLimits;
struct LimitCheckContext;
struct Sensor;
struct SensorType;

// The stream's error code for a record whose effective type has no
// parameter record (0, 34 to 46, above 56).
constexpr int32_t kErrorUnknownDataType = 7;

#pragma pack(push, 4)
struct DataCellTypeParam {
    // The default record: an overall (type 1) value with its defaults,
    // subtype 0, inner type 1, extension zero.
    DataCellTypeParam();
    static const DataCellTypeParam& Default();

    // The data type, or the inner type for Density (34) and MinMax (35).
    DataType GetEffectiveType() const;
    // A value typed in by hand: subtype 1000 and a data type (not the
    // effective type) that can be entered by hand.
    bool IsManualEntry() const;

    // Replaces the whole record by the one stored at the stream's position.
    // On false the stream's code tells why and the record holds what had
    // been read; callers discard it.
    bool Read(Stream& stream);
    // Refreshes the legacy fields of the parameter record from their newer
    // forms (so it is not read-only), then writes the stored form.
    bool Write(Stream& stream);
    // The size Write declares for the outer block.
    uint32_t StoredSize() const;
    uint32_t SerializedSize() const { return StoredSize(); }

    // ------------------------------------------------------------ accessors
    // (model/celltype/datacelltype_access.cpp)
    //
    // The parameters sit at a different place for every data type; callers
    // ask the record instead of reading `params`. Every accessor goes by the
    // effective type, except the Density/MinMax ones (GetDensityBands,
    // GetDensityInterval, GetDuration), which test the data type. A field
    // accessor comes in three forms: a pointer to the field (null when the
    // record has no such field), the same to const, and a copy form that
    // writes the value into `out` and answers false, leaving `out` as it
    // was, when there is none. The channel, detection and duration
    // accessors treat a manual entry as having no such field.

#define K7700_CELL_FIELD(Name, T)                                                                            \
    T* Name();                                                                                               \
    const T* Name() const;                                                                                   \
    bool Name(T& out) const
#define K7700_CELL_FIELD_REF(Name, T)                                                                        \
    T* Name();                                                                                               \
    const T* Name() const

    K7700_CELL_FIELD(GetChannel, uint8_t);
    K7700_CELL_FIELD(GetChannel2, uint8_t);    // 4 and 29 while full, 32 while threeChannels
    K7700_CELL_FIELD(GetChannel3, uint8_t);    // 32 while threeChannels
    uint8_t* GetChannelByIndex(int32_t index); // 0, 1, 2; null for any other index
    const uint8_t* GetChannelByIndex(int32_t index) const;
    bool GetChannelByIndex(int32_t index, uint8_t& out) const;
    K7700_CELL_FIELD(GetDetectType, DetectTypes);
    K7700_CELL_FIELD(GetComponent, Component); // 12 while detectType is 0
    K7700_CELL_FIELD(GetAvgnum, uint32_t);
    K7700_CELL_FIELD(GetFmin, float); // 4 and 54 only while not zoomed
    K7700_CELL_FIELD(GetFmax, float);
    K7700_CELL_FIELD(GetOrderFmax, float); // fmax of the order types
    K7700_CELL_FIELD(GetLines, uint32_t);
    K7700_CELL_FIELD(GetSamples, uint32_t);
    K7700_CELL_FIELD(GetFs, float); // 4 and 54 only while neither zoomed nor full
    K7700_CELL_FIELD(GetZoktFs, float);
    K7700_CELL_FIELD(GetZoktFmin, float);
    K7700_CELL_FIELD(GetOverlap, uint8_t);
    K7700_CELL_FIELD(GetFull, bool);
    K7700_CELL_FIELD(GetCenterFreq, float);
    K7700_CELL_FIELD(GetZoktProcessorValue, uint32_t);
    K7700_CELL_FIELD(GetFrespResult, FrespResult);
    K7700_CELL_FIELD(GetTime, int32_t);
    K7700_CELL_FIELD(GetAccFmin, float);
    K7700_CELL_FIELD(GetAccLimitsMultiplier, float);
    K7700_CELL_FIELD(GetVelFmin, float);
    K7700_CELL_FIELD(GetVelLimitsMultiplier, float);
    K7700_CELL_FIELD(GetOctResolution, OctResolutions);
    K7700_CELL_FIELD(GetOctRange, OctRanges);
    K7700_CELL_FIELD(GetOctWeighting, OctWeightings);
    K7700_CELL_FIELD(GetOrders, OrdersParam);
    K7700_CELL_FIELD(GetNumOrders, float);
    K7700_CELL_FIELD(GetSorvuPoint, SorvuPointParams);
    K7700_CELL_FIELD(GetMcsaThreeChannels, bool);
    K7700_CELL_FIELD(GetMcsaCount1, uint16_t);
    K7700_CELL_FIELD(GetMcsaCount2, uint16_t);
    K7700_CELL_FIELD(GetMcsaValue1, float);
    K7700_CELL_FIELD_REF(GetMcsaValue2, float);
    K7700_CELL_FIELD(GetDensityBands, uint32_t);           // data type 34
    K7700_CELL_FIELD(GetDensityInterval, DensityInterval); // data type 34
    K7700_CELL_FIELD(GetDuration, uint32_t);               // data types 34 and 35, seconds
    K7700_CELL_FIELD(GetFrequency, double);
    // Stored as a 32-bit unsigned word; handled as one everywhere.
    K7700_CELL_FIELD(GetEnvValue, uint32_t);
    K7700_CELL_FIELD(GetEnvRange, float);
    K7700_CELL_FIELD(GetEnvFmin, float);           // lower edge of the demodulation band
    K7700_CELL_FIELD(GetEnvFmax, float);           // upper edge of the demodulation band
    K7700_CELL_FIELD_REF(GetResolution, uint32_t); // orderResolution or apsResolution
    K7700_CELL_FIELD(GetSpecAvgType, SpecAveragingTypes);
    K7700_CELL_FIELD(GetSpecAvgTypeEx, SpecAveragingTypesEx); // 4 and 54
    K7700_CELL_FIELD(GetStatAvgType, StatAveragingTypes);
    K7700_CELL_FIELD(GetTriggerControl, bool);
    K7700_CELL_FIELD(GetZoomFlag, bool); // 4 and 54 while full is clear
    K7700_CELL_FIELD(GetVfdFmin, float); // 53; 54 while not zoomed
    K7700_CELL_FIELD(GetVfdFmax, float);
    K7700_CELL_FIELD(GetUnit, Unit);
    K7700_CELL_FIELD(GetWindow, SpecWindowParams);
    K7700_CELL_FIELD(GetWindow2, SpecWindowParams); // 4 and 54 while full, 11
    // `order` of types 10 and 24 while their `frequency` is 0.
    K7700_CELL_FIELD_REF(GetOrder, float);

#undef K7700_CELL_FIELD
#undef K7700_CELL_FIELD_REF

    // The triggerControl byte, false without one; the truezoom byte, 0
    // without one.
    bool GetTriggerControlValue() const;
    uint8_t GetZoomFlagValue() const;

    // The window's type; its value (5 without a window); its length and
    // shift (only for window types 2 and 3). The same for window 2.
    SpecWindows* GetWindowTypeField();
    int32_t GetWindowType() const;
    float* GetWindowLength();
    float* GetWindowShift();
    SpecWindows* GetWindow2TypeField();
    int32_t GetWindow2Type() const;
    float* GetWindow2Length();
    float* GetWindow2Shift();
    // The noise bandwidth of `window`; 1.0 without one.
    double GetWindowFactor() const;

    // GetUnit, or the empty unit.
    Unit GetUnitOrNone() const;
    // Data type 34: the inner type's unit; null for every other data type.
    const Unit* GetInnerUnit() const;
    // Data type 34: the density unit (percent); otherwise GetUnit.
    const Unit* GetDisplayUnit() const;

    bool HasPositiveFrequency() const;
    // GetSpecAvgType, or the extended averaging type of 4 and 54 mapped to
    // the plain one; 3 without either.
    int32_t GetSpecAvgTypeValue() const;

    // ------------------------------------------------------ derived values

    // Hz.
    int32_t GetSampleRate() const;
    // The lowest sampling frequency that can still measure the record (both
    // outputs get the same value).
    void GetSampleRates(int32_t& first, int32_t& second) const;
    // Seconds and milliseconds.
    double GetSamplingPeriod() const;
    double GetSamplingPeriodMs() const;
    // The frequency of GetSamplingPeriod before its fallback; 0 without one.
    void GetProcessingRates(int32_t& first, int32_t& second) const;
    // The abscissa step between two values: s, Hz or orders.
    double GetDeltaX() const;
    // Seconds of signal that one record covers.
    double GetRecordDuration() const;
    // Values in one stored record.
    uint32_t GetValueCount() const;
    uint32_t GetChannelCount() const;
    std::vector<uint8_t> GetAcChannels() const;
    void AddAcChannelsTo(std::set<uint8_t>& channels) const;
    std::vector<uint8_t> GetDcChannels() const;
    void AddDcChannelsTo(std::set<uint8_t>& channels) const;
    // The board group of the first channel; -1 without one.
    int16_t GetFirstGroup() const;
    // The frequency limits as displayed.
    float GetFminValue() const;
    float GetFmaxValue() const;
    // The band of a spectrum, Hz.
    double GetZoomStart() const;
    double GetZoomEnd() const;
    double GetOrderStep() const;
    int32_t GetOrderResolution() const;
    // `duration` in units of 100 ns; 0 unless data type 34 or 35.
    int64_t GetDurationTicks() const;
    uint32_t GetDurationValue() const;
    // The upper and lower frequencies the graph settings offer.
    void GetFmaxPresets(const float*& list, int32_t& count) const;
    void GetFminPresets(int32_t kind, const float*& list, int32_t& count) const;
    // Keep fs and fmax consistent after the graph settings changed them.
    void AdjustFs(float minFs);
    void LimitFmax();
    float GetFmaxRange() const;
    int32_t GetRangeSampleRate() const;
    int32_t GetOrderSampleRate() const;
    int32_t GetOversampling() const;
    static double DefaultRange(int32_t unitSystem);
    static double MaxOfScaled(double a, double b, double c, double d);

    // Octave, sound-level and equivalent-level records (19, 20, 21): the
    // band count, the averaging length the processor divides by its block
    // rate, and the integration time in samples (21). 0 for other types.
    int32_t GetOctaveBandCount() const;
    int32_t GetAveragingLength() const;
    int32_t GetTimeSamples() const;

    // The centre of a zoomed 4 or 54, snapped to the line spacing and kept
    // inside 0 to 90000 Hz; 0 otherwise.
    double GetZoomCenter() const;
    double GetSpectrumStart() const;
    // `mode` is the caller's; 3 and above switch the overlap off.
    bool OverlapApplies(int32_t mode) const;
    uint8_t GetEffectiveOverlap(int32_t mode) const;
    double GetStepDuration(int32_t mode) const;
    double GetTotalDuration(int32_t mode) const;
    uint32_t GetTriggeredValueCount() const;
    std::vector<uint8_t> GetSpeedChannels() const;
    void AddSpeedChannelsTo(std::set<uint8_t>& channels) const;
    std::vector<uint8_t> GetUsedAcChannelIndexes() const;
    // The units of the record's channels: AC sensors, DC channels, speed.
    std::vector<Unit> GetChannelUnits(const std::vector<Sensor>& acSensors,
                                      const std::vector<SensorType>& dcChannels) const;
    static float FmaxIfConsistent(float fs, float fmax);
    int32_t GetEffectiveResolution() const;

    // ----------------------------------------------------------- predicates

    // 4 or 54 with truezoom set and full clear.
    bool IsZoomed() const;
    bool IsManualEntryType() const;
    bool IsManualEntryTypeExceptIr() const; // the same list without 26
    bool IsStaticType() const;
    int32_t GetStaticValueKind() const;
    bool IsMinMax() const;
    bool IsAcType() const;
    bool IsBinaryInput() const;
    bool IsDcType() const;
    bool IsSpeedType() const;
    bool IsIrTemperature() const;
    bool IsSpecialScalarType() const;
    bool IsDemodulated() const;
    bool IsCepstrum() const;
    bool IsMerol() const;
    bool IsOrderSpectrum() const;
    bool IsOrderType() const;
    bool IsIntegrableType() const;
    bool IsLinesSpectrum() const;
    bool IsTimeOrOrbit() const;
    bool IsTwoChannel() const;
    bool IsFullSpectrum() const;
    bool HasFmaxPresetExtra() const;
    bool HasFminPresetExtra() const;
    bool IsNotSpeedOrEnvelope() const;
    bool IsAveraged() const;
    bool HasAveraging() const;
    bool IsEnvelopeDetection() const;
    bool NeedsSpeed() const;
    bool UsesSpeed() const;
    bool IsTimeSynchronous() const;
    bool IsTimeOrSynchronous() const;
    bool IsHighFrequency() const;
    bool HasRange() const;
    bool IsNotBoundedWideband() const;
    bool IsFminNonNegative() const;
    bool IsFminZero() const;
    bool IsVelocityOverall() const;
    bool IsVelocityOverallDetection() const;
    bool AcceptsInner(DataType type) const;
    bool IsKnownType() const;
    bool IsKnownType(bool always) const;
    bool IsMcsaValue1Unset() const;
    bool IsMcsaValue2Unset() const;
    bool IsDefaultOctRange() const;

    // ------------------------------------------------------------ relations
    // (model/celltype/datacelltype_equal.cpp)

    // The same measurement: data type, subtype, inner type and the fields
    // the effective type uses.
    bool Equals(const DataCellTypeParam& other) const;
    // Data measured under one record can be kept and shown under the other.
    static bool IsCompatible(const DataCellTypeParam& a, const DataCellTypeParam& b);
    // Equals, with a sampling frequency of 0 standing for the one its range
    // implies.
    bool EqualsEffective(const DataCellTypeParam& other) const;
    // The settings a deflection shape depends on (types 9, 10, 11 only).
    bool EqualsForShapes(const DataCellTypeParam& other) const;

    // ------------------------------------------------------ parameter list
    // (model/celltype/paramlist.h, paramlist.cpp)

    // What the list knows of the instrument and the dialog; defined in
    // model/celltype/paramlist.h.
    struct ParamsConditions;

    // The rows that edit this record, in order; each points into the record
    // (and into `conditions`), which must outlive the list. `outer` false
    // builds the list of the inner type of a Density or MinMax record.
    std::vector<std::shared_ptr<Param>> ToParamList(std::shared_ptr<ParamsConditions> conditions, bool outer);
    // The data-type row's veto callback: sets the new type with its
    // defaults, repairs every row of the new list; always false, so the row
    // stores nothing more.
    bool OnTypeChanging(DataType newType, std::shared_ptr<ParamsConditions> conditions, bool outer);
    // The manual-entry row's changed callback: repairs every row of the
    // list of the new subtype; true.
    bool OnSubtypeChanging(std::shared_ptr<ParamsConditions> conditions);
    // Every row of the list valid. With `messages` every failure's message
    // is appended in list order; without, false at the first failure. The
    // const form checks a copy, so the record is never touched.
    bool CheckParams(std::shared_ptr<ParamsConditions> conditions, std::vector<CString>* messages);
    bool CheckParams(std::shared_ptr<ParamsConditions> conditions, std::vector<CString>* messages) const;
    // A Wideband record (not wrapped) measuring one of the two standard
    // vibration bands: velocity from at most 10 Hz to 1000 Hz, or
    // acceleration from at least 500 Hz to at least 16000 Hz, detected as
    // RMS or a scaled peak value.
    bool IsStandardBand() const;

    // ------------------------------------------------------- limits check
    // (model/celltype/datacelltype_limits.cpp)

    // Every value the effective type uses lies within the instrument's
    // limits. In report mode every violation goes to the context's list; in
    // repair mode a value outside is replaced (by the type's default or a
    // value of the limits) and passes. A value typed in by hand passes
    // unchecked; no limits or no context fail. A Density or MinMax record
    // whose inner type had to be replaced fails even in repair mode.
    bool CheckLimits(LimitCheckContext* context, const InstrumentLimits* limits);

    // ---------------------------------------------------------- type change
    // (model/celltype/datacelltype_change.cpp)

    // Loads the new type's defaults and takes over the settings the old and
    // the new type share. `outer` changes the data type, otherwise the inner
    // type of a Density or MinMax record. unitSystem 1 is imperial.
    void SetType(DataType newType, int32_t unitSystem, bool outer);

    // Setters: copy *value into the field when the record has it and value
    // is not null; false (nothing changed) otherwise.
    bool SetChannel(const uint8_t* value);
    bool SetChannel2(const uint8_t* value);
    bool SetChannel3(const uint8_t* value);
    bool SetDetectType(const DetectTypes* value);
    bool SetComponent(const Component* value);
    bool SetAvgnum(const uint32_t* value);
    bool SetStatAvgType(const StatAveragingTypes* value);
    bool SetSpecAvgType(const SpecAveragingTypes* value);
    bool SetSpecAvgTypeEx(const SpecAveragingTypesEx* value);
    bool SetFmin(const float* value);
    bool SetFmax(const float* value);
    // Rounded up to 12.5 ... 25600 Hz, above that 90000; 0 stays 0.
    bool SetFmaxRounded(const float* value);
    bool SetFs(const float* value);
    bool SetZoktFs(const float* value);
    bool SetZoktFmin(const float* value);
    bool SetZoktProcessorValue(const uint32_t* value);
    bool SetEnvFmin(const float* value);
    bool SetEnvFmax(const float* value);
    bool SetEnvValue(const uint32_t* value);
    bool SetEnvRange(const float* value);
    bool SetVfdFmin(const float* value);
    bool SetVfdFmax(const float* value);
    bool SetLines(const uint32_t* value);
    bool SetSamples(const uint32_t* value);
    bool SetOverlap(const uint8_t* value);
    bool SetWindow(const SpecWindowParams* value);
    bool SetWindow2(const SpecWindowParams* value);
    bool SetZoomFlag(const bool* value);
    bool SetCenterFreq(const float* value);
    bool SetFull(const bool* value);
    bool SetTriggerControl(const bool* value);
    bool SetUnit(const Unit* value);
    bool SetOrders(const OrdersParam* value);
    bool SetFrequency(const double* value);
    bool SetFrespResult(const FrespResult* value);
    bool SetOctResolution(const OctResolutions* value);
    bool SetOctRange(const OctRanges* value);
    bool SetOctWeighting(const OctWeightings* value);
    bool SetTime(const int32_t* value);
    bool SetVelFmin(const float* value);
    bool SetVelLimitsMultiplier(const float* value);
    bool SetAccFmin(const float* value);
    bool SetAccLimitsMultiplier(const float* value);
    bool SetDuration(const uint32_t* value);
    bool SetDensityInterval(const DensityInterval* value);
    bool SetDensityBands(const uint32_t* value);
    // When the record has a unit: the effective type's default unit for the
    // unit system, checked against `allowed` (an empty list accepts it).
    void SetDefaultUnit(const std::vector<const Unit*>& allowed, int32_t unitSystem);
    // Lines from the other record's lines, or from its samples (the lines of
    // the smallest FFT length not below them); samples likewise from lines.
    bool SetLinesFrom(const DataCellTypeParam& other);
    bool SetSamplesFrom(const DataCellTypeParam& other);
    // Takes over the averaging type, converting between the plain and the
    // extended averaging types.
    void TakeSpecAvgType(const DataCellTypeParam& other);

    uint32_t size; // 408, in memory only
    DataType dataType;
    KR7_Subtype subtype;
    uint32_t reserved;     // 0; neither stored nor read
    DataCellParams params; // the record of the effective type
    DataType innerType;    // what Density and MinMax condense
    DataCellExtension extension;
    uint8_t alignment[4];

  private:
    struct Blank {
    };
    explicit DataCellTypeParam(Blank);

    // The place of an accessor's field in this record; null without one.
    // `field` is a value of the accessor table's field enumeration.
    uint8_t* FieldPlace(int32_t field) const;
};
#pragma pack(pop)

static_assert(sizeof(DataCellTypeParam) == 408, "the data-cell type record is 408 bytes");
static_assert(std::is_trivially_copyable_v<DataCellTypeParam>, "the record is copied as its bytes");
static_assert(offsetof(DataCellTypeParam, size) == 0);
static_assert(offsetof(DataCellTypeParam, dataType) == 4);
static_assert(offsetof(DataCellTypeParam, subtype) == 8);
static_assert(offsetof(DataCellTypeParam, reserved) == 12);
static_assert(offsetof(DataCellTypeParam, params) == 16);
static_assert(offsetof(DataCellTypeParam, innerType) == 384);
static_assert(offsetof(DataCellTypeParam, extension) == 388);
static_assert(offsetof(DataCellTypeParam, extension) + offsetof(DensityParams, duration) == 392);
static_assert(offsetof(DataCellTypeParam, extension) + offsetof(DensityParams, densityInterval) == 396);
static_assert(offsetof(DataCellTypeParam, extension) + offsetof(DensityParams, bandsPerInterval) == 400);

// ------------------------------------------------ per-type parameter records

// Whether an effective type has a parameter record (1 to 33 and 47 to 56,
// 26 and 27 included: their record is empty and they store no block).
bool is_known_effective_type(int32_t type);
// Whether the type stores a parameter block (known, and not 26 or 27).
bool has_params_block(int32_t type);
// The type's constant default parameter record; all zero for a type that
// has none.
const DataCellParams& default_params(int32_t type);
// The size of the type's parameter block (size word included); 0 for a
// type without one.
uint32_t params_stored_size(int32_t type);
// The block reader and writer of the type's parameter record. Reading
// starts from the type's defaults; writing refreshes the legacy fields in
// `params` first. A type without a block fails with code 7.
bool read_params(int32_t type, DataCellParams& params, Stream& stream);
bool write_params(int32_t type, DataCellParams& params, Stream& stream);

// ------------------------------------------------------ shared helpers

// Averaging-type conversions between SpecAveragingTypesEx and
// SpecAveragingTypes: from_ex 0, 1, 2 stay, 3 becomes 0, others 3; to_ex 0,
// 1, 2 stay, others 4.
uint32_t avgtype_from_ex(uint32_t value);
uint32_t avgtype_to_ex(uint32_t value);
bool is_avgtype_ex_3(uint32_t value);
bool is_above_2(uint32_t value);

// The zoom centre of a spectrum: 0 when `zoom` is clear.
double zoom_center(bool zoom, float fmax, float fcenter, uint32_t lines);
double zoom_center(const SpecParams& spec);
// s x 2 x sampleRate, at most 819200; 1 when s is not positive.
uint32_t triggered_value_count(int32_t sampleRate, int32_t samples);

// Octave records: the band count of an octave range (11 outside the
// table), the sampling frequency of a range (65536 outside the table), and
// the averaging block 8 x 2^(n - 1) of a band count (8 for n <= 1).
int32_t octave_band_count(int32_t octRange);
int32_t octave_range_sample_rate(int32_t octRange);
int32_t octave_block_length(int32_t bandCount);
// The sound-level, equivalent-level and octave processors run at this rate.
constexpr int32_t kSoundSampleRate = 65536;

// Adapts the machine severity, then the bearing severity of a Sorvu point
// to its speed range (SorvuSeverity::ApplySpeedRange); a range without an
// upper bound (not above 0, or at the largest double) changes nothing.
void update_severities(SorvuPointParams& point, double lowerSpeed, double upperSpeed);

// The spectrum a drive-bearing value (53) measures through: the default
// spectrum with the band, channel and unit taken over, 25600 lines, linear
// averaging, one average and fs 65536.
SpecParams MakeVfdSpectrum(const VfdBearingParams& params);
SpecParams MakeVfdSpectrumFor(uint8_t channel, float fmin, float fmax, const Unit& unit);

// The shift index of an aps resolution: 0 below 8, else floor(log2(v)) - 2,
// so that 4 shifted left by it gives back the powers of two from 8 on.
uint8_t aps_resolution_shift(uint32_t resolution);

} // namespace k7700
