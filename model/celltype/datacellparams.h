#pragma once
// The parameter records of the data-cell type record: one plain structure
// per data type, held in the record's 368-byte parameter area at offset 16.
// Other parts of the program read these fields at fixed offsets of the
// 408-byte record, so the structures reproduce that layout exactly (packed
// to 4 bytes, with explicit gaps where the layout has them); every offset is
// checked below against its place in the record.
//
// Every record starts with a size word that exists only in memory. A unit
// occupies 36 bytes: its own size word (`unitSize`, 36) and the unit.
// Defaults, stored widths and the legacy rules are not written here: the
// field catalogue (model/celltype/datacelltype_table.cpp) holds them and drives the
// defaults, the reader and the writer.
//
// Legacy fields: `fmaxLegacy` and `avgnumLegacy` are older forms of `fmax`
// and `avgnum`, `apsResolutionLegacy` of `apsResolution`; the reader fills
// the newer field from the older one and the writer refreshes the older one.
// `removedBlock` stands where a nested block no longer used was stored.

#include <cstddef>
#include <cstdint>

#include "core/base/datatype.h"
#include "core/base/paramenumtypes.h"
#include "core/base/specwindowparams.h"
#include "core/base/units.h"
#include "model/celltype/recordersettings.h"
#include "model/param/ordersparam.h"
#include "online/sorvuseverity.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class Stream;

#pragma pack(push, 4)

// Type 1, overall value.
struct WidebandParams {
    uint32_t size;
    DetectTypes detectType;
    float fmin; // high-pass filter, Hz
    float fmaxLegacy;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t samples;
    uint8_t avgnumLegacy;
    uint8_t gap1[3];
    uint32_t unitSize;
    Unit unit;
    bool triggerControl; // readings are started by the trigger
    uint8_t gap2[3];
    uint32_t removedBlock;
    StatAveragingTypes statAvgType;
    uint32_t avgnum;
    float fs;   // Hz; 0: the frequency the range table gives for fmax
    float fmax; // low-pass filter, Hz
};

// Type 2, time signal.
struct TimeParams {
    uint32_t size;
    float fmin;
    float fmaxLegacy;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t samples;
    uint8_t avgnumLegacy;
    uint8_t gap1[3];
    uint32_t unitSize;
    Unit unit;
    bool triggerControl;
    uint8_t gap2[3];
    uint32_t avgnum;
    float fs;
    float fmax;
};

// Type 3, orbit.
struct OrbitParams {
    uint32_t size;
    float fmaxLegacy;
    uint8_t channel;
    uint8_t channel2;
    uint8_t gap0[2];
    uint32_t samples;
    uint8_t avgnumLegacy;
    uint8_t gap1[3];
    uint32_t unitSize;
    Unit unit;
    bool triggerControl;
    uint8_t gap2[3];
    float fmin;
    uint32_t avgnum;
    float fs;
    float fmax;
};

// Types 4, spectrum, and 54, bearing spectrum under a variable frequency
// drive. The field names are the keys of its JSON form.
struct SpecParams {
    uint32_t size;
    float fmin;
    float fmax; // the range
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t lines;
    uint8_t avgnumLegacy;
    uint8_t overlap;
    uint8_t gap1[2];
    SpecWindowParams window; // of channel
    uint32_t unitSize;
    Unit unit;
    SpecAveragingTypesEx avgtype;
    bool truezoom; // zoom around fcenter, unless full is set
    uint8_t gap2[3];
    float fcenter;
    bool full; // full spectrum of channel and channel2
    uint8_t channel2;
    uint8_t gap3[2];
    SpecWindowParams window2; // of channel2
    uint32_t avgnum;
    float fs;

    // Zoomed when truezoom is set and full is clear.
    bool IsZoomed() const { return truezoom && !full; }

    // The block form (114 bytes), starting from the type-4 defaults.
    bool Read(Stream& stream);
    // Refreshes avgnumLegacy first.
    bool Write(Stream& stream);
    static constexpr uint32_t StoredSize() { return 114; }
    // The type-4 default record.
    static const SpecParams& Default();

    // Keys present and of the right kind set their fields; the others stay.
    // avgnumLegacy becomes 1.
    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;
};

// Type 5 (no name, no rows).
struct Type5Params {
    uint32_t size;
    float fmin;
    float fmax;
    uint8_t channel;
    uint8_t channel2;
    uint8_t gap0[2];
    uint32_t lines;
    uint8_t avgnumLegacy;
    uint8_t overlap;
    uint8_t gap1[2];
    SpecWindowParams window;
    uint32_t unitSize;
    Unit unit;
    uint32_t avgnum;
};

// Type 7, Zokt time signal.
struct ZoktTimeParams {
    uint32_t size;
    float fmin;
    float fs;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t samples;
    uint32_t unitSize;
    Unit unit;
    uint32_t processorValue; // handed to the Zokt processor
};

// Type 8 (no name, no rows).
struct Type8Params {
    uint32_t size;
    float fmin;
    float fs;
    uint8_t channel;
    uint8_t channel2;
    uint8_t gap0[2];
    uint32_t samples;
    uint32_t unitSize;
    Unit unit;
};

// Type 11, frequency response.
struct FrespParams {
    uint32_t size;
    uint8_t channel;  // excitation
    uint8_t channel2; // response
    uint8_t gap0[2];
    float fmax;
    uint32_t lines;
    uint8_t avgnumLegacy;
    uint8_t overlap;
    uint8_t gap1[2];
    FrespResult frespResult;
    SpecWindowParams window;
    SpecWindowParams window2;
    uint32_t avgnum;
};

// Type 12, demodulated overall value.
struct DemodWidebandParams {
    uint32_t size;
    DetectTypes detectType;
    float fmin; // the demodulation band, Hz
    float fmax;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t samples;
    uint32_t unitSize;
    Unit unit;
    uint8_t avgnumLegacy;
    uint8_t gap1[3];
    uint32_t removedBlock;
    StatAveragingTypes statAvgType;
    uint32_t avgnum;
    Component component;
};

// Type 13, demodulated spectrum.
struct DemodSpecParams {
    uint32_t size;
    float fmin; // the demodulation band, Hz
    float fmax;
    uint32_t envValue;
    float envRange; // range of the envelope spectrum, Hz
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t lines;
    SpecWindowParams window;
    uint32_t unitSize;
    Unit unit;
    uint8_t avgnumLegacy;
    uint8_t overlap;
    uint8_t gap1[2];
    SpecAveragingTypes avgtype;
    uint32_t avgnum;
};

// Type 14, demodulated time signal.
struct DemodTimeParams {
    uint32_t size;
    float fmin;
    float fmax;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t samples;
    uint32_t unitSize;
    Unit unit;
};

// Type 47, Zokt demodulated time signal. The last word is in memory only.
struct ZoktDemodTimeParams {
    uint32_t size;
    float fmin;
    float fs;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t samples;
    uint32_t unitSize;
    Unit unit;
    uint32_t unused;
};

// Types 17, Smax, and 33, complex Smax.
struct SmaxParams {
    uint32_t size;
    float fmaxLegacy;
    uint8_t channel;
    uint8_t channel2;
    uint8_t gap0[2];
    uint32_t samples;
    uint8_t avgnumLegacy;
    uint8_t gap1[3];
    uint32_t unitSize;
    Unit unit;
    bool triggerControl;
    uint8_t gap2[3];
    uint32_t removedBlock;
    uint32_t avgType; // StatAveragingTypes (17) or SpecAveragingTypes (33)
    float fmin;
    uint32_t avgnum;
    float fs;
    float fmax;
};

// Type 22, cepstrum: the fields of type 5 without the second channel.
struct CepstrumParams {
    uint32_t size;
    float fmin;
    float fmax;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t lines;
    uint8_t avgnumLegacy;
    uint8_t overlap;
    uint8_t gap1[2];
    SpecWindowParams window;
    uint32_t unitSize;
    Unit unit;
    uint32_t avgnum;
};

// Types 48, Zokt spectrum, and 49, Zokt demodulated spectrum.
struct ZoktSpecParams {
    uint32_t size;
    float fmin;
    float fs;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t unitSize;
    Unit unit;
    uint32_t lines;
    uint8_t overlap;
    uint8_t gap1[3];
    SpecWindowParams window;
    SpecAveragingTypes avgtype;
    uint32_t avgnum;
};
using ZoktDemodSpecParams = ZoktSpecParams;

// Types 50, Zokt overall value, and 51, Zokt demodulated overall value.
struct ZoktWidebandParams {
    uint32_t size;
    float fmin;
    float fs;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t samples;
    uint32_t unitSize;
    Unit unit;
    DetectTypes detectType;
    StatAveragingTypes statAvgType;
    uint32_t avgnum;
};
using ZoktDemodWidebandParams = ZoktWidebandParams;

// Type 53, bearing value under a variable frequency drive.
struct VfdBearingParams {
    uint32_t size;
    float fmin; // the band, Hz
    float fmax;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t unitSize;
    Unit unit;
    StatAveragingTypes statAvgType;
    uint32_t avgnum;
};

// Types 6, speed, and 15, DC value.
struct SpeedParams {
    uint32_t size;
    uint8_t channel; // speed input (6) or DC input (15)
    uint8_t avgnumLegacy;
    uint8_t gap0[2];
    uint32_t unitSize;
    Unit unit;
    uint32_t removedBlock;
    StatAveragingTypes statAvgType;
    uint32_t avgnum;
};
using DcParams = SpeedParams;

// Type 16, centre line (shaft position from a DC pair).
struct CenterLineParams {
    uint32_t size;
    uint8_t channel;
    uint8_t channel2;
    uint8_t avgnumLegacy;
    uint8_t gap0;
    uint32_t unitSize;
    Unit unit;
    uint32_t avgnum;
};

// Type 18, binary input.
struct BinaryInputParams {
    uint32_t size;
    uint8_t channel; // input 0 to 7
    uint8_t gap0[3];
};

// Type 9, amplitudes at orders of the speed.
struct OrdaParams {
    uint32_t size;
    uint32_t orderMode;
    uint8_t channel;
    uint8_t avgnumLegacy;
    uint8_t gap0[2];
    OrdersParam orders;
    uint32_t unitSize;
    Unit unit;
    SpecAveragingTypes avgtype;
    uint32_t avgnum;
    uint32_t orderResolution;
    float fmax;
};

// Type 10, amplitude and phase at one order.
struct ApsParams {
    uint32_t size;
    uint32_t orderMode;
    uint8_t channel;
    uint8_t avgnumLegacy;
    uint8_t gap0[2];
    uint32_t unitSize;
    Unit unit;
    uint8_t apsResolutionLegacy;
    uint8_t gap1[3];
    SpecAveragingTypes avgtype;
    uint32_t avgnum;
    float order;
    uint32_t apsResolution;
    uint8_t gap2[4];
    double frequency;  // fixed frequency, Hz
    uint32_t apsValue; // 1 when fmax is above 3200 Hz; set by the writer
    uint8_t gap3[4];
    float fmax;
    uint8_t gap4[4];
};

// Type 24, phase shift between two channels.
struct PhaseShiftParams {
    uint32_t size;
    uint8_t channel;
    uint8_t channel2;
    uint8_t avgnumLegacy;
    uint8_t apsResolutionLegacy;
    double frequency;
    uint32_t avgnum;
    float order;
    uint32_t apsResolution;
    uint32_t apsValue;
    float fmax;
    uint8_t gap0[4];
};

// Type 28, filtered orbit.
struct FilteredOrbitParams {
    uint32_t size;
    uint8_t channel;
    uint8_t channel2;
    uint8_t avgnumLegacy;
    uint8_t gap0;
    OrdersParam orders;
    uint32_t unitSize;
    Unit unit;
    SpecAveragingTypes avgtype;
    uint32_t avgnum;
    uint32_t orderResolution;
    float fmax;
};

// Type 29, order spectrum.
struct OrderSpectrumParams {
    uint32_t size;
    uint8_t channel;
    uint8_t avgnumLegacy;
    uint8_t gap0[2];
    uint32_t unitSize;
    Unit unit;
    SpecAveragingTypes avgtype;
    uint32_t lines;
    float numOrders; // highest order shown
    float fmax;
    bool full;
    uint8_t channel2; // only while full is set
    uint8_t gap1[2];
    uint32_t avgnum;
    SpecWindowParams window;
    float fmin; // in memory only: neither stored nor read
};

// Type 55, order-tracked time signal.
struct OrderTimeParams {
    uint32_t size;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t unitSize;
    Unit unit;
    float fmax;
    uint32_t apsResolution;
    uint8_t gap1[4];
    double frequency;
};

// Type 56, order analyser.
struct OrderAnalyzerParams {
    uint32_t size;
    uint8_t channel;
    uint8_t gap0[3];
    double analyzerFactor;
    uint32_t analyzerValue;
    float fmax;
    uint32_t apsResolution;
    uint8_t gap1[4];
    double frequency;
};

// Types 19, octave spectrum, and 20, sound level.
struct OctaveSpectrumParams {
    uint32_t size;
    uint8_t channel;
    uint8_t gap0[3];
    OctResolutions octResolution;
    OctRanges octRange;
    OctWeightings octWeighting;
    SpecAveragingTypes avgtype;
    uint8_t avgnumLegacy;
    uint8_t gap1[3];
    uint32_t unitSize;
    Unit unit;
    uint32_t avgnum;

    // Bands per octave of the resolution code: 1, 3, 12 or 24.
    int32_t octave_fraction_bands() const { return octave_bands_per_octave(octResolution); }
};
using SoundLevelParams = OctaveSpectrumParams;

// Type 21, equivalent sound level.
struct EqSoundLevelParams {
    uint32_t size;
    uint8_t channel;
    uint8_t gap0[3];
    OctResolutions octResolution;
    OctWeightings octWeighting;
    SpecAveragingTypes avgtype;
    uint8_t avgnumLegacy;
    uint8_t gap1[3];
    int32_t time; // integration time, s
    uint32_t unitSize;
    Unit unit;
    uint32_t avgnum;

    // Bands per octave of the resolution code: 1, 3, 12 or 24.
    int32_t octave_fraction_bands() const { return octave_bands_per_octave(octResolution); }
};

// Type 23, Merol fault identification.
struct MerolParams {
    uint32_t size;
    uint8_t channel;
    uint8_t gap0[3];
    uint32_t merolMode;
    float velFmin;
    float velLimitsMultiplier;
    float accFmin;
    float accLimitsMultiplier;
    uint32_t merolValue;
};

// Types 30, IR camera, and 31, image: no fields; the size word is 0.
struct IRCameraParams {
    uint32_t size;
};
using ImageParams = IRCameraParams;

// Type 32, motor-current analysis.
struct McsaParams {
    uint32_t size;
    bool threeChannels; // else only channel is measured
    uint8_t channel;
    uint8_t channel2;
    uint8_t channel3;
    uint16_t mcsaCount1;
    uint16_t mcsaCount2;
    float mcsaValue1;
    float mcsaValue2;
};

// Type 52, Sorvu point. The field names are the keys of its JSON form.
struct SorvuPointParams {
    uint32_t size;
    uint32_t machine_id;
    uint32_t machine_part_id;
    uint8_t channel;
    uint8_t gap0[3];
    PointDirection direction;
    uint32_t bearing_type;
    uint32_t machine_type;
    SeverityParams machine_severity;
    SeverityParams bearing_severity;
    SpecParams vel_spec; // velocity spectrum
    SpecParams acc_spec; // acceleration spectrum
    uint32_t diagnostic_type;
    float vel_th; // thresholds
    float acc_th;

    // The block form (345 bytes), starting from the type-52 defaults.
    bool Read(Stream& stream);
    // Refreshes the legacy fields of the two spectra first.
    bool Write(Stream& stream);
    static constexpr uint32_t StoredSize() { return 345; }
    static const SorvuPointParams& Default();

    // Resets the record to its defaults, then takes the keys present.
    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;
};

// Extension of data type 34, Density, at offset 388.
struct DensityParams {
    uint32_t size;     // in memory only, 0
    uint32_t duration; // one interval, s
    DensityInterval densityInterval;
    uint32_t bandsPerInterval;
};

// Extension of data type 35, MinMax, at offset 388.
struct MinMaxParams {
    uint32_t size;     // in memory only, 0
    uint32_t duration; // s
    uint32_t unused[2];
};

// The parameter area: the record of the effective type, and the raw bytes
// through which the catalogue reads and writes it.
union DataCellParams {
    DataCellParams() : raw{} {}

    uint8_t raw[368];
    WidebandParams wideband;
    TimeParams time;
    OrbitParams orbit;
    SpecParams spec;
    Type5Params type5;
    ZoktTimeParams zoktTime;
    Type8Params type8;
    FrespParams fresp;
    DemodWidebandParams demodWideband;
    DemodSpecParams demodSpec;
    DemodTimeParams demodTime;
    ZoktDemodTimeParams zoktDemodTime;
    SmaxParams smax;
    CepstrumParams cepstrum;
    ZoktSpecParams zoktSpec;
    ZoktWidebandParams zoktWideband;
    VfdBearingParams vfdBearing;
    SpeedParams speed;
    CenterLineParams centerLine;
    BinaryInputParams binaryInput;
    OrdaParams orda;
    ApsParams aps;
    PhaseShiftParams phaseShift;
    FilteredOrbitParams filteredOrbit;
    OrderSpectrumParams orderSpectrum;
    OrderTimeParams orderTime;
    OrderAnalyzerParams orderAnalyzer;
    OctaveSpectrumParams octave;
    EqSoundLevelParams eqSoundLevel;
    MerolParams merol;
    RecorderParams recorder;
    IRCameraParams empty;
    McsaParams mcsa;
    SorvuPointParams sorvuPoint;
};

union DataCellExtension {
    DataCellExtension() : raw{} {}

    uint8_t raw[16];
    DensityParams density;
    MinMaxParams minMax;
};

#pragma pack(pop)

// ------------------------------------------------------------- the layout
// Offsets in the 408-byte record; the parameter area starts at 16.

#define K7700_PARAM_AT(Record, field, at)                                                                    \
    static_assert(offsetof(Record, field) + 16 == (at), #Record "::" #field " lies at record offset " #at)

static_assert(sizeof(WidebandParams) == 88);
K7700_PARAM_AT(WidebandParams, detectType, 20);
K7700_PARAM_AT(WidebandParams, fmin, 24);
K7700_PARAM_AT(WidebandParams, fmaxLegacy, 28);
K7700_PARAM_AT(WidebandParams, channel, 32);
K7700_PARAM_AT(WidebandParams, samples, 36);
K7700_PARAM_AT(WidebandParams, avgnumLegacy, 40);
K7700_PARAM_AT(WidebandParams, unitSize, 44);
K7700_PARAM_AT(WidebandParams, unit, 48);
K7700_PARAM_AT(WidebandParams, triggerControl, 80);
K7700_PARAM_AT(WidebandParams, removedBlock, 84);
K7700_PARAM_AT(WidebandParams, statAvgType, 88);
K7700_PARAM_AT(WidebandParams, avgnum, 92);
K7700_PARAM_AT(WidebandParams, fs, 96);
K7700_PARAM_AT(WidebandParams, fmax, 100);

static_assert(sizeof(TimeParams) == 76);
K7700_PARAM_AT(TimeParams, fmin, 20);
K7700_PARAM_AT(TimeParams, fmaxLegacy, 24);
K7700_PARAM_AT(TimeParams, channel, 28);
K7700_PARAM_AT(TimeParams, samples, 32);
K7700_PARAM_AT(TimeParams, avgnumLegacy, 36);
K7700_PARAM_AT(TimeParams, unitSize, 40);
K7700_PARAM_AT(TimeParams, triggerControl, 76);
K7700_PARAM_AT(TimeParams, avgnum, 80);
K7700_PARAM_AT(TimeParams, fs, 84);
K7700_PARAM_AT(TimeParams, fmax, 88);

static_assert(sizeof(OrbitParams) == 76);
K7700_PARAM_AT(OrbitParams, fmaxLegacy, 20);
K7700_PARAM_AT(OrbitParams, channel, 24);
K7700_PARAM_AT(OrbitParams, channel2, 25);
K7700_PARAM_AT(OrbitParams, samples, 28);
K7700_PARAM_AT(OrbitParams, avgnumLegacy, 32);
K7700_PARAM_AT(OrbitParams, unitSize, 36);
K7700_PARAM_AT(OrbitParams, triggerControl, 72);
K7700_PARAM_AT(OrbitParams, fmin, 76);
K7700_PARAM_AT(OrbitParams, avgnum, 80);
K7700_PARAM_AT(OrbitParams, fs, 84);
K7700_PARAM_AT(OrbitParams, fmax, 88);

static_assert(sizeof(SpecParams) == 124);
K7700_PARAM_AT(SpecParams, fmin, 20);
K7700_PARAM_AT(SpecParams, fmax, 24);
K7700_PARAM_AT(SpecParams, channel, 28);
K7700_PARAM_AT(SpecParams, lines, 32);
K7700_PARAM_AT(SpecParams, avgnumLegacy, 36);
K7700_PARAM_AT(SpecParams, overlap, 37);
K7700_PARAM_AT(SpecParams, window, 40);
K7700_PARAM_AT(SpecParams, unitSize, 60);
K7700_PARAM_AT(SpecParams, avgtype, 96);
K7700_PARAM_AT(SpecParams, truezoom, 100);
K7700_PARAM_AT(SpecParams, fcenter, 104);
K7700_PARAM_AT(SpecParams, full, 108);
K7700_PARAM_AT(SpecParams, channel2, 109);
K7700_PARAM_AT(SpecParams, window2, 112);
K7700_PARAM_AT(SpecParams, avgnum, 132);
K7700_PARAM_AT(SpecParams, fs, 136);

static_assert(sizeof(Type5Params) == 84);
K7700_PARAM_AT(Type5Params, fmin, 20);
K7700_PARAM_AT(Type5Params, fmax, 24);
K7700_PARAM_AT(Type5Params, channel, 28);
K7700_PARAM_AT(Type5Params, channel2, 29);
K7700_PARAM_AT(Type5Params, lines, 32);
K7700_PARAM_AT(Type5Params, avgnumLegacy, 36);
K7700_PARAM_AT(Type5Params, overlap, 37);
K7700_PARAM_AT(Type5Params, window, 40);
K7700_PARAM_AT(Type5Params, unitSize, 60);
K7700_PARAM_AT(Type5Params, avgnum, 96);

static_assert(sizeof(ZoktTimeParams) == 60);
K7700_PARAM_AT(ZoktTimeParams, fmin, 20);
K7700_PARAM_AT(ZoktTimeParams, fs, 24);
K7700_PARAM_AT(ZoktTimeParams, channel, 28);
K7700_PARAM_AT(ZoktTimeParams, samples, 32);
K7700_PARAM_AT(ZoktTimeParams, unitSize, 36);
K7700_PARAM_AT(ZoktTimeParams, processorValue, 72);

static_assert(sizeof(Type8Params) == 56);
K7700_PARAM_AT(Type8Params, fmin, 20);
K7700_PARAM_AT(Type8Params, fs, 24);
K7700_PARAM_AT(Type8Params, channel, 28);
K7700_PARAM_AT(Type8Params, channel2, 29);
K7700_PARAM_AT(Type8Params, samples, 32);
K7700_PARAM_AT(Type8Params, unitSize, 36);

static_assert(sizeof(FrespParams) == 68);
K7700_PARAM_AT(FrespParams, channel, 20);
K7700_PARAM_AT(FrespParams, channel2, 21);
K7700_PARAM_AT(FrespParams, fmax, 24);
K7700_PARAM_AT(FrespParams, lines, 28);
K7700_PARAM_AT(FrespParams, avgnumLegacy, 32);
K7700_PARAM_AT(FrespParams, overlap, 33);
K7700_PARAM_AT(FrespParams, frespResult, 36);
K7700_PARAM_AT(FrespParams, window, 40);
K7700_PARAM_AT(FrespParams, window2, 60);
K7700_PARAM_AT(FrespParams, avgnum, 80);

static_assert(sizeof(DemodWidebandParams) == 80);
K7700_PARAM_AT(DemodWidebandParams, detectType, 20);
K7700_PARAM_AT(DemodWidebandParams, fmin, 24);
K7700_PARAM_AT(DemodWidebandParams, fmax, 28);
K7700_PARAM_AT(DemodWidebandParams, channel, 32);
K7700_PARAM_AT(DemodWidebandParams, samples, 36);
K7700_PARAM_AT(DemodWidebandParams, unitSize, 40);
K7700_PARAM_AT(DemodWidebandParams, avgnumLegacy, 76);
K7700_PARAM_AT(DemodWidebandParams, removedBlock, 80);
K7700_PARAM_AT(DemodWidebandParams, statAvgType, 84);
K7700_PARAM_AT(DemodWidebandParams, avgnum, 88);
K7700_PARAM_AT(DemodWidebandParams, component, 92);

static_assert(sizeof(DemodSpecParams) == 96);
K7700_PARAM_AT(DemodSpecParams, fmin, 20);
K7700_PARAM_AT(DemodSpecParams, fmax, 24);
K7700_PARAM_AT(DemodSpecParams, envValue, 28);
K7700_PARAM_AT(DemodSpecParams, envRange, 32);
K7700_PARAM_AT(DemodSpecParams, channel, 36);
K7700_PARAM_AT(DemodSpecParams, lines, 40);
K7700_PARAM_AT(DemodSpecParams, window, 44);
K7700_PARAM_AT(DemodSpecParams, unitSize, 64);
K7700_PARAM_AT(DemodSpecParams, avgnumLegacy, 100);
K7700_PARAM_AT(DemodSpecParams, overlap, 101);
K7700_PARAM_AT(DemodSpecParams, avgtype, 104);
K7700_PARAM_AT(DemodSpecParams, avgnum, 108);

static_assert(sizeof(DemodTimeParams) == 56);
K7700_PARAM_AT(DemodTimeParams, fmin, 20);
K7700_PARAM_AT(DemodTimeParams, fmax, 24);
K7700_PARAM_AT(DemodTimeParams, channel, 28);
K7700_PARAM_AT(DemodTimeParams, samples, 32);
K7700_PARAM_AT(DemodTimeParams, unitSize, 36);

static_assert(sizeof(ZoktDemodTimeParams) == 60);
K7700_PARAM_AT(ZoktDemodTimeParams, fmin, 20);
K7700_PARAM_AT(ZoktDemodTimeParams, fs, 24);
K7700_PARAM_AT(ZoktDemodTimeParams, channel, 28);
K7700_PARAM_AT(ZoktDemodTimeParams, samples, 32);
K7700_PARAM_AT(ZoktDemodTimeParams, unitSize, 36);

static_assert(sizeof(SmaxParams) == 84);
K7700_PARAM_AT(SmaxParams, fmaxLegacy, 20);
K7700_PARAM_AT(SmaxParams, channel, 24);
K7700_PARAM_AT(SmaxParams, channel2, 25);
K7700_PARAM_AT(SmaxParams, samples, 28);
K7700_PARAM_AT(SmaxParams, avgnumLegacy, 32);
K7700_PARAM_AT(SmaxParams, unitSize, 36);
K7700_PARAM_AT(SmaxParams, triggerControl, 72);
K7700_PARAM_AT(SmaxParams, removedBlock, 76);
K7700_PARAM_AT(SmaxParams, avgType, 80);
K7700_PARAM_AT(SmaxParams, fmin, 84);
K7700_PARAM_AT(SmaxParams, avgnum, 88);
K7700_PARAM_AT(SmaxParams, fs, 92);
K7700_PARAM_AT(SmaxParams, fmax, 96);

static_assert(sizeof(CepstrumParams) == 84);
K7700_PARAM_AT(CepstrumParams, fmin, 20);
K7700_PARAM_AT(CepstrumParams, fmax, 24);
K7700_PARAM_AT(CepstrumParams, channel, 28);
K7700_PARAM_AT(CepstrumParams, lines, 32);
K7700_PARAM_AT(CepstrumParams, avgnumLegacy, 36);
K7700_PARAM_AT(CepstrumParams, overlap, 37);
K7700_PARAM_AT(CepstrumParams, window, 40);
K7700_PARAM_AT(CepstrumParams, unitSize, 60);
K7700_PARAM_AT(CepstrumParams, avgnum, 96);

static_assert(sizeof(ZoktSpecParams) == 88);
K7700_PARAM_AT(ZoktSpecParams, fmin, 20);
K7700_PARAM_AT(ZoktSpecParams, fs, 24);
K7700_PARAM_AT(ZoktSpecParams, channel, 28);
K7700_PARAM_AT(ZoktSpecParams, unitSize, 32);
K7700_PARAM_AT(ZoktSpecParams, lines, 68);
K7700_PARAM_AT(ZoktSpecParams, overlap, 72);
K7700_PARAM_AT(ZoktSpecParams, window, 76);
K7700_PARAM_AT(ZoktSpecParams, avgtype, 96);
K7700_PARAM_AT(ZoktSpecParams, avgnum, 100);

static_assert(sizeof(ZoktWidebandParams) == 68);
K7700_PARAM_AT(ZoktWidebandParams, fmin, 20);
K7700_PARAM_AT(ZoktWidebandParams, fs, 24);
K7700_PARAM_AT(ZoktWidebandParams, channel, 28);
K7700_PARAM_AT(ZoktWidebandParams, samples, 32);
K7700_PARAM_AT(ZoktWidebandParams, unitSize, 36);
K7700_PARAM_AT(ZoktWidebandParams, detectType, 72);
K7700_PARAM_AT(ZoktWidebandParams, statAvgType, 76);
K7700_PARAM_AT(ZoktWidebandParams, avgnum, 80);

static_assert(sizeof(VfdBearingParams) == 60);
K7700_PARAM_AT(VfdBearingParams, fmin, 20);
K7700_PARAM_AT(VfdBearingParams, fmax, 24);
K7700_PARAM_AT(VfdBearingParams, channel, 28);
K7700_PARAM_AT(VfdBearingParams, unitSize, 32);
K7700_PARAM_AT(VfdBearingParams, statAvgType, 68);
K7700_PARAM_AT(VfdBearingParams, avgnum, 72);

static_assert(sizeof(SpeedParams) == 56);
K7700_PARAM_AT(SpeedParams, channel, 20);
K7700_PARAM_AT(SpeedParams, avgnumLegacy, 21);
K7700_PARAM_AT(SpeedParams, unitSize, 24);
K7700_PARAM_AT(SpeedParams, removedBlock, 60);
K7700_PARAM_AT(SpeedParams, statAvgType, 64);
K7700_PARAM_AT(SpeedParams, avgnum, 68);

static_assert(sizeof(CenterLineParams) == 48);
K7700_PARAM_AT(CenterLineParams, channel, 20);
K7700_PARAM_AT(CenterLineParams, channel2, 21);
K7700_PARAM_AT(CenterLineParams, avgnumLegacy, 22);
K7700_PARAM_AT(CenterLineParams, unitSize, 24);
K7700_PARAM_AT(CenterLineParams, avgnum, 60);

static_assert(sizeof(BinaryInputParams) == 8);
K7700_PARAM_AT(BinaryInputParams, channel, 20);

static_assert(sizeof(OrdaParams) == 72);
K7700_PARAM_AT(OrdaParams, orderMode, 20);
K7700_PARAM_AT(OrdaParams, channel, 24);
K7700_PARAM_AT(OrdaParams, avgnumLegacy, 25);
K7700_PARAM_AT(OrdaParams, orders, 28);
K7700_PARAM_AT(OrdaParams, unitSize, 36);
K7700_PARAM_AT(OrdaParams, avgtype, 72);
K7700_PARAM_AT(OrdaParams, avgnum, 76);
K7700_PARAM_AT(OrdaParams, orderResolution, 80);
K7700_PARAM_AT(OrdaParams, fmax, 84);

static_assert(sizeof(ApsParams) == 96);
K7700_PARAM_AT(ApsParams, orderMode, 20);
K7700_PARAM_AT(ApsParams, channel, 24);
K7700_PARAM_AT(ApsParams, avgnumLegacy, 25);
K7700_PARAM_AT(ApsParams, unitSize, 28);
K7700_PARAM_AT(ApsParams, apsResolutionLegacy, 64);
K7700_PARAM_AT(ApsParams, avgtype, 68);
K7700_PARAM_AT(ApsParams, avgnum, 72);
K7700_PARAM_AT(ApsParams, order, 76);
K7700_PARAM_AT(ApsParams, apsResolution, 80);
K7700_PARAM_AT(ApsParams, frequency, 88);
K7700_PARAM_AT(ApsParams, apsValue, 96);
K7700_PARAM_AT(ApsParams, fmax, 104);

static_assert(sizeof(PhaseShiftParams) == 40);
K7700_PARAM_AT(PhaseShiftParams, channel, 20);
K7700_PARAM_AT(PhaseShiftParams, channel2, 21);
K7700_PARAM_AT(PhaseShiftParams, avgnumLegacy, 22);
K7700_PARAM_AT(PhaseShiftParams, apsResolutionLegacy, 23);
K7700_PARAM_AT(PhaseShiftParams, frequency, 24);
K7700_PARAM_AT(PhaseShiftParams, avgnum, 32);
K7700_PARAM_AT(PhaseShiftParams, order, 36);
K7700_PARAM_AT(PhaseShiftParams, apsResolution, 40);
K7700_PARAM_AT(PhaseShiftParams, apsValue, 44);
K7700_PARAM_AT(PhaseShiftParams, fmax, 48);

static_assert(sizeof(FilteredOrbitParams) == 68);
K7700_PARAM_AT(FilteredOrbitParams, channel, 20);
K7700_PARAM_AT(FilteredOrbitParams, channel2, 21);
K7700_PARAM_AT(FilteredOrbitParams, avgnumLegacy, 22);
K7700_PARAM_AT(FilteredOrbitParams, orders, 24);
K7700_PARAM_AT(FilteredOrbitParams, unitSize, 32);
K7700_PARAM_AT(FilteredOrbitParams, avgtype, 68);
K7700_PARAM_AT(FilteredOrbitParams, avgnum, 72);
K7700_PARAM_AT(FilteredOrbitParams, orderResolution, 76);
K7700_PARAM_AT(FilteredOrbitParams, fmax, 80);

static_assert(sizeof(OrderSpectrumParams) == 92);
K7700_PARAM_AT(OrderSpectrumParams, channel, 20);
K7700_PARAM_AT(OrderSpectrumParams, avgnumLegacy, 21);
K7700_PARAM_AT(OrderSpectrumParams, unitSize, 24);
K7700_PARAM_AT(OrderSpectrumParams, avgtype, 60);
K7700_PARAM_AT(OrderSpectrumParams, lines, 64);
K7700_PARAM_AT(OrderSpectrumParams, numOrders, 68);
K7700_PARAM_AT(OrderSpectrumParams, fmax, 72);
K7700_PARAM_AT(OrderSpectrumParams, full, 76);
K7700_PARAM_AT(OrderSpectrumParams, channel2, 77);
K7700_PARAM_AT(OrderSpectrumParams, avgnum, 80);
K7700_PARAM_AT(OrderSpectrumParams, window, 84);
K7700_PARAM_AT(OrderSpectrumParams, fmin, 104);

static_assert(sizeof(OrderTimeParams) == 64);
K7700_PARAM_AT(OrderTimeParams, channel, 20);
K7700_PARAM_AT(OrderTimeParams, unitSize, 24);
K7700_PARAM_AT(OrderTimeParams, fmax, 60);
K7700_PARAM_AT(OrderTimeParams, apsResolution, 64);
K7700_PARAM_AT(OrderTimeParams, frequency, 72);

static_assert(sizeof(OrderAnalyzerParams) == 40);
K7700_PARAM_AT(OrderAnalyzerParams, channel, 20);
K7700_PARAM_AT(OrderAnalyzerParams, analyzerFactor, 24);
K7700_PARAM_AT(OrderAnalyzerParams, analyzerValue, 32);
K7700_PARAM_AT(OrderAnalyzerParams, fmax, 36);
K7700_PARAM_AT(OrderAnalyzerParams, apsResolution, 40);
K7700_PARAM_AT(OrderAnalyzerParams, frequency, 48);

static_assert(sizeof(OctaveSpectrumParams) == 68);
K7700_PARAM_AT(OctaveSpectrumParams, channel, 20);
K7700_PARAM_AT(OctaveSpectrumParams, octResolution, 24);
K7700_PARAM_AT(OctaveSpectrumParams, octRange, 28);
K7700_PARAM_AT(OctaveSpectrumParams, octWeighting, 32);
K7700_PARAM_AT(OctaveSpectrumParams, avgtype, 36);
K7700_PARAM_AT(OctaveSpectrumParams, avgnumLegacy, 40);
K7700_PARAM_AT(OctaveSpectrumParams, unitSize, 44);
K7700_PARAM_AT(OctaveSpectrumParams, avgnum, 80);

static_assert(sizeof(EqSoundLevelParams) == 68);
K7700_PARAM_AT(EqSoundLevelParams, channel, 20);
K7700_PARAM_AT(EqSoundLevelParams, octResolution, 24);
K7700_PARAM_AT(EqSoundLevelParams, octWeighting, 28);
K7700_PARAM_AT(EqSoundLevelParams, avgtype, 32);
K7700_PARAM_AT(EqSoundLevelParams, avgnumLegacy, 36);
K7700_PARAM_AT(EqSoundLevelParams, time, 40);
K7700_PARAM_AT(EqSoundLevelParams, unitSize, 44);
K7700_PARAM_AT(EqSoundLevelParams, avgnum, 80);

static_assert(sizeof(MerolParams) == 32);
K7700_PARAM_AT(MerolParams, channel, 20);
K7700_PARAM_AT(MerolParams, merolMode, 24);
K7700_PARAM_AT(MerolParams, velFmin, 28);
K7700_PARAM_AT(MerolParams, velLimitsMultiplier, 32);
K7700_PARAM_AT(MerolParams, accFmin, 36);
K7700_PARAM_AT(MerolParams, accLimitsMultiplier, 40);
K7700_PARAM_AT(MerolParams, merolValue, 44);

static_assert(sizeof(RecorderParams) == 76);
K7700_PARAM_AT(RecorderParams, signalSource, 20);
K7700_PARAM_AT(RecorderParams, recordSettings, 60);

static_assert(sizeof(IRCameraParams) == 4);

static_assert(sizeof(McsaParams) == 20);
K7700_PARAM_AT(McsaParams, threeChannels, 20);
K7700_PARAM_AT(McsaParams, channel, 21);
K7700_PARAM_AT(McsaParams, channel2, 22);
K7700_PARAM_AT(McsaParams, channel3, 23);
K7700_PARAM_AT(McsaParams, mcsaCount1, 24);
K7700_PARAM_AT(McsaParams, mcsaCount2, 26);
K7700_PARAM_AT(McsaParams, mcsaValue1, 28);
K7700_PARAM_AT(McsaParams, mcsaValue2, 32);

static_assert(sizeof(SorvuPointParams) == 368);
K7700_PARAM_AT(SorvuPointParams, machine_id, 20);
K7700_PARAM_AT(SorvuPointParams, machine_part_id, 24);
K7700_PARAM_AT(SorvuPointParams, channel, 28);
K7700_PARAM_AT(SorvuPointParams, direction, 32);
K7700_PARAM_AT(SorvuPointParams, bearing_type, 36);
K7700_PARAM_AT(SorvuPointParams, machine_type, 40);
K7700_PARAM_AT(SorvuPointParams, machine_severity, 44);
K7700_PARAM_AT(SorvuPointParams, bearing_severity, 84);
K7700_PARAM_AT(SorvuPointParams, vel_spec, 124);
K7700_PARAM_AT(SorvuPointParams, acc_spec, 248);
K7700_PARAM_AT(SorvuPointParams, diagnostic_type, 372);
K7700_PARAM_AT(SorvuPointParams, vel_th, 376);
K7700_PARAM_AT(SorvuPointParams, acc_th, 380);

#undef K7700_PARAM_AT

static_assert(sizeof(DensityParams) == 16 && sizeof(MinMaxParams) == 16);
static_assert(offsetof(DensityParams, duration) == 4 && offsetof(DensityParams, densityInterval) == 8 &&
              offsetof(DensityParams, bandsPerInterval) == 12);
static_assert(offsetof(MinMaxParams, duration) == 4);

static_assert(sizeof(DataCellParams) == 368, "the parameter area is 368 bytes");
static_assert(sizeof(DataCellExtension) == 16, "the Density/MinMax extension is 16 bytes");

} // namespace k7700
