#pragma once
// The words with which the measurement parameters name themselves and their
// values: one LangText per word, with its language section and key. The
// language store registers each under its key and binds it, so a language
// file renames the parameters too (find_param_word is its lookup). Words of
// the parameters that no section lists are kept with their parameter classes
// and stay English.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "core/base/langtext.h"

namespace k7700
{

enum class ParamWord : uint16_t {
    // "Common"
    On,
    Off,
    Yes,
    No,
    // "RunupGlobalsTimeUnits"
    Minutes,
    Seconds,
    // "MeasDlg"
    Undef,
    User,
    DataType,
    DataSubtype,
    DataTypeWideband,
    DataTypeTime,
    DataTypeOrbit,
    DataTypeSpec,
    DataTypeSpeed,
    DataTypeZoktTime,
    DataTypeOrders,
    DataTypeAps,
    DataTypeFresp,
    DataTypeDemodWideband,
    DataTypeDemodSpec,
    DataTypeDemodTime,
    DataTypeDc,
    DataTypeCenterLine,
    DataTypeSmax,
    DataTypeBinaryInput,
    DataTypeOctaveSpectrum,
    DataTypeSoundLevel,
    DataTypeEqSoundLevel,
    DataTypeCepstrum,
    DataTypeMerol,
    DataTypePhaseShift,
    DataTypeRecord,
    DataTypeUltrasound,
    DataTypeFilteredOrbit,
    DataTypeOrderSpectrum,
    DataTypeIRCamera,
    DataTypeImage,
    DataTypeMcsa,
    DataTypeComplexSmax,
    DataTypeDensity,
    DataTypeMinMax,
    DataTypeZoktDemodTime,
    DataTypeZoktDemodSpec,
    DataTypeSorvuPoint,
    DataTypeVfdBearing,
    ManualEntry,
    Detect,
    DetectRMS,
    DetectPEAK,
    Detect0P,
    DetectPP,
    DetectScaled0P,
    DetectScaledPP,
    DetectTrue0P,
    DetectTruePP,
    DetectCrest,
    DetectKurtosis,
    DetectAvg,
    FrespResultType,
    FrespResultTypeH1,
    FrespResultTypeH2,
    FrespResultTypeH3,
    FrespResultTypePAS,
    AvgType,
    AvgTypeLinear,
    AvgTypePeakHold,
    AvgTypeTimeSynchro,
    AvgTypeExponential,
    AvgTypeMaximum,
    AvgTypeMinimum,
    AvgTypeMedian,
    Win,
    WinRectangular,
    WinHanning,
    WinTransient,
    WinExponential,
    WinFlatTop,
    WinShift,
    WinLength,
    OctResolution,
    OctFreqRange,
    OctFrequencyWeighting,
    OctFrequencyWeightingNone,
    Interval,
    Octave,
    Decade,
    Sampling,
    SamplingFast,
    SamplingStandard,
    PointDirection,
    PointDirectionRadial,
    PointDirectionAxial,
    Component,
    AcDc,
    Ac,
    Dc,
    // "RecordDlg"
    RecTrigger,
    RecTriggerFreerun,
    RecTriggerExternal,
    RecTriggerAmplitude,
    // "GraphPropertiesDlg"
    GraphLines,
    GraphLinesContinuous,
    GraphLinesDiscrete,
    GraphLinesBoth,
    AxisX,
    AxisY,
    AxisLinear,
    AxisLogaritmic,
    AxisDb,

    // The numeric, channel, trigger, order, limit and unit parameters.
    // "Common"
    Speed,
    HourShortcut,
    MinuteShortcut,
    SecondShortcut,
    Revs,
    // "MenuSensors"
    MenuSensorsAc,
    MenuSensorsDc,
    // "MeasDlg"
    Fmin,
    FminNone,
    Fmax,
    FmaxNoBand,
    DemodFmin,
    DemodFmax,
    Range,
    LowSpeed,
    SamplingFreq,
    ZoktSampling,
    ByFmax,
    Oversampling,
    Lines,
    Samples,
    Triggers,
    Resolution,
    ResolutionSpeed,
    ResolutionFrequency,
    CenterFreq,
    NearestPossible,
    Frequency,
    MinimumSpeed,
    MaximumSpeed,
    ZoomSpec,
    FullSpectrum,
    Avg,
    Overlap,
    Channel,
    ChannelA,
    ChannelB,
    FrespInput,
    FrespOutput,
    ChannelX,
    ChannelY,
    ChannelZ,
    AllChannels,
    NumberOfChannels,
    TriggerControled,
    Threshold,
    Duration,
    EqLevelTime,
    Order,
    Orders,
    BandsPerInterval,
    BandsPerOctave,
    BandsPerDecade,
    Multiplier,
    Warning,
    Danger,
    Ref100,
    MachineId,
    MachinePartId,
    SourceID,
    Unit,
    // "MerolDlg"
    Accfmin,
    Velfmin,
    AccLimitsMultiplier,
    VelLimitsMultiplier,
    // "TrigDlg"
    NegativeAveraging,
    TresholdChannel,
    TresholdLevel,
    // "RecordDlg"
    FrequencyRange,
    Group,
    RecordLength,
    Pretrig,
    RequiredTimeManuallyStopped,
    // "GraphPropertiesDlg"
    HarmonicLines,
    SidebandLines,
    PeriodicLines,
    // "BumpTestDlg"
    Hits,
    // "GlobalDlg"
    PeakList,

    Count
};

struct ParamWordRow {
    ParamWord id;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* text; // the built-in English
    const wchar_t* note; // for translators; null when there is none
};

// The entry of a word; made on first use and never destroyed (the language
// store keeps pointers to it).
LangText& param_word(ParamWord word);

// The word's current text into `out`.
inline CString& param_word_text(CString& out, ParamWord word)
{
    out = param_word(word).GetText();
    return out;
}

// The entries of several words, in the given order (a value's text list).
std::vector<const LangText*> param_word_list(std::initializer_list<ParamWord> words);

// An English-only word of the parameters, which no language section lists:
// it shows its built-in text in every language. One entry per text, made on
// first use (safe from any thread) and never destroyed.
const LangText& english_word(const wchar_t* text);

// Every word in ParamWord order.
std::span<const ParamWordRow> param_word_rows();

// The word registered under a section and key; null when there is none.
LangText* find_param_word(std::wstring_view section, std::wstring_view key);

} // namespace k7700
