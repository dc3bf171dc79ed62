// The parameter words: section, key, built-in English text and note, in
// ParamWord order. The texts and notes are those of the language store's
// entries that share them.

#include "core/paramwords.h"

#include <iterator>

namespace k7700
{

namespace
{
using W = ParamWord;

// clang-format off
const ParamWordRow kParamWordRows[] = {
    {W::On, L"Common", L"on", L"on", nullptr},
    {W::Off, L"Common", L"off", L"off", nullptr},
    {W::Yes, L"Common", L"yes", L"yes", nullptr},
    {W::No, L"Common", L"no", L"no", nullptr},
    {W::Minutes, L"RunupGlobalsTimeUnits", L"minutes", L"minutes", nullptr},
    {W::Seconds, L"RunupGlobalsTimeUnits", L"seconds", L"seconds", nullptr},
    {W::Undef, L"MeasDlg", L"undef", L"undef", nullptr},
    {W::User, L"MeasDlg", L"user", L"user", nullptr},
    {W::DataType, L"MeasDlg", L"DataType", L"Type", nullptr},
    {W::DataSubtype, L"MeasDlg", L"DataSubtype", L"Subtype", nullptr},
    {W::DataTypeWideband, L"MeasDlg", L"DataTypeWideband", L"overall", nullptr},
    {W::DataTypeTime, L"MeasDlg", L"DataTypeTime", L"time", nullptr},
    {W::DataTypeOrbit, L"MeasDlg", L"DataTypeOrbit", L"orbit", nullptr},
    {W::DataTypeSpec, L"MeasDlg", L"DataTypeSpec", L"spectrum", nullptr},
    {W::DataTypeSpeed, L"MeasDlg", L"DataTypeSpeed", L"speed", nullptr},
    {W::DataTypeZoktTime, L"MeasDlg", L"DataTypeZoktTime", L"Zokt time", nullptr},
    {W::DataTypeOrders, L"MeasDlg", L"DataTypeOrders", L"orders", nullptr},
    {W::DataTypeAps, L"MeasDlg", L"DataTypeAps", L"amp+phase", nullptr},
    {W::DataTypeFresp, L"MeasDlg", L"DataTypeFresp", L"frf", nullptr},
    {W::DataTypeDemodWideband, L"MeasDlg", L"DataTypeDemodWideband", L"g-demod overall", nullptr},
    {W::DataTypeDemodSpec, L"MeasDlg", L"DataTypeDemodSpec", L"g-demod spectrum", nullptr},
    {W::DataTypeDemodTime, L"MeasDlg", L"DataTypeDemodTime", L"g-demod time", nullptr},
    {W::DataTypeDc, L"MeasDlg", L"DataTypeDc", L"dc", nullptr},
    {W::DataTypeCenterLine, L"MeasDlg", L"DataTypeCenterLine", L"center line", nullptr},
    {W::DataTypeSmax, L"MeasDlg", L"DataTypeSmax", L"Smax", nullptr},
    {W::DataTypeBinaryInput, L"MeasDlg", L"DataTypeBinaryInput", L"binary input", nullptr},
    {W::DataTypeOctaveSpectrum, L"MeasDlg", L"DataTypeOctaveSpectrum", L"octave spectrum", nullptr},
    {W::DataTypeSoundLevel, L"MeasDlg", L"DataTypeSoundLevel", L"sound level", nullptr},
    {W::DataTypeEqSoundLevel, L"MeasDlg", L"DataTypeEqSoundLevel", L"equivalent sound level", nullptr},
    {W::DataTypeCepstrum, L"MeasDlg", L"DataTypeCepstrum", L"cepstrum", nullptr},
    {W::DataTypeMerol, L"MeasDlg", L"DataTypeMerol", L"merol", nullptr},
    {W::DataTypePhaseShift, L"MeasDlg", L"DataTypePhaseShift", L"phase shift", nullptr},
    {W::DataTypeRecord, L"MeasDlg", L"DataTypeRecord", L"record", nullptr},
    {W::DataTypeUltrasound, L"MeasDlg", L"DataTypeUltrasound", L"ultrasound", nullptr},
    {W::DataTypeFilteredOrbit, L"MeasDlg", L"DataTypeFilteredOrbit", L"filtered orbit", nullptr},
    {W::DataTypeOrderSpectrum, L"MeasDlg", L"DataTypeOrderSpectrum", L"order spectrum", nullptr},
    {W::DataTypeIRCamera, L"MeasDlg", L"DataTypeIRCamera", L"IR camera", nullptr},
    {W::DataTypeImage, L"MeasDlg", L"DataTypeImage", L"image", nullptr},
    {W::DataTypeMcsa, L"MeasDlg", L"DataTypeMcsa", L"mcsa", nullptr},
    {W::DataTypeComplexSmax, L"MeasDlg", L"DataTypeComplexSmax", L"complex Smax", nullptr},
    {W::DataTypeDensity, L"MeasDlg", L"DataTypeDensity", L"density", nullptr},
    {W::DataTypeMinMax, L"MeasDlg", L"DataTypeMinMax", L"min/max", L"min/max spectrum, min/max orders etc."},
    {W::DataTypeZoktDemodTime, L"MeasDlg", L"DataTypeZoktDemodTime", L"Zokt g-demod time", nullptr},
    {W::DataTypeZoktDemodSpec, L"MeasDlg", L"DataTypeZoktDemodSpec", L"Zokt g-demod spectrum", nullptr},
    {W::DataTypeSorvuPoint, L"MeasDlg", L"DataTypeSorvuPoint", L"Sorvu point", nullptr},
    {W::DataTypeVfdBearing, L"MeasDlg", L"DataTypeVfdBearing", L"vfd bearing", L"measurement of bearing with variable frequency drive"},
    {W::ManualEntry, L"MeasDlg", L"ManualEntry", L"Manual Entry", nullptr},
    {W::Detect, L"MeasDlg", L"Detect", L"Detect Type", nullptr},
    {W::DetectRMS, L"MeasDlg", L"DetectRMS", L"RMS", nullptr},
    {W::DetectPEAK, L"MeasDlg", L"DetectPEAK", L"PEAK", nullptr},
    {W::Detect0P, L"MeasDlg", L"Detect0P", L"0-P", nullptr},
    {W::DetectPP, L"MeasDlg", L"DetectPP", L"P-P", nullptr},
    {W::DetectScaled0P, L"MeasDlg", L"DetectScaled0P", L"Scaled 0-P", nullptr},
    {W::DetectScaledPP, L"MeasDlg", L"DetectScaledPP", L"Scaled P-P", nullptr},
    {W::DetectTrue0P, L"MeasDlg", L"DetectTrue0P", L"True 0-P", nullptr},
    {W::DetectTruePP, L"MeasDlg", L"DetectTruePP", L"True P-P", nullptr},
    {W::DetectCrest, L"MeasDlg", L"DetectCrest", L"Crest", nullptr},
    {W::DetectKurtosis, L"MeasDlg", L"DetectKurtosis", L"Kurtosis", nullptr},
    {W::DetectAvg, L"MeasDlg", L"DetectAvg", L"AVG", nullptr},
    {W::FrespResultType, L"MeasDlg", L"FrespResultType", L"Result Type", nullptr},
    {W::FrespResultTypeH1, L"MeasDlg", L"FrespResultTypeH1", L"H1", nullptr},
    {W::FrespResultTypeH2, L"MeasDlg", L"FrespResultTypeH2", L"H2", nullptr},
    {W::FrespResultTypeH3, L"MeasDlg", L"FrespResultTypeH3", L"H3", nullptr},
    {W::FrespResultTypePAS, L"MeasDlg", L"FrespResultTypePAS", L"PAS", L"Phase Assigned Spectrum"},
    {W::AvgType, L"MeasDlg", L"AvgType", L"Averaging", nullptr},
    {W::AvgTypeLinear, L"MeasDlg", L"AvgTypeLinear", L"linear", nullptr},
    {W::AvgTypePeakHold, L"MeasDlg", L"AvgTypePeakHold", L"peak hold", nullptr},
    {W::AvgTypeTimeSynchro, L"MeasDlg", L"AvgTypeTimeSynchro", L"time synchro", nullptr},
    {W::AvgTypeExponential, L"MeasDlg", L"AvgTypeExponential", L"exponential", nullptr},
    {W::AvgTypeMaximum, L"MeasDlg", L"AvgTypeMaximum", L"maximum", nullptr},
    {W::AvgTypeMinimum, L"MeasDlg", L"AvgTypeMinimum", L"minimum", nullptr},
    {W::AvgTypeMedian, L"MeasDlg", L"AvgTypeMedian", L"median", nullptr},
    {W::Win, L"MeasDlg", L"Win", L"Window", nullptr},
    {W::WinRectangular, L"MeasDlg", L"WinRectangular", L"rectangular", nullptr},
    {W::WinHanning, L"MeasDlg", L"WinHanning", L"hanning", nullptr},
    {W::WinTransient, L"MeasDlg", L"WinTransient", L"transient", nullptr},
    {W::WinExponential, L"MeasDlg", L"WinExponential", L"exponential", nullptr},
    {W::WinFlatTop, L"MeasDlg", L"WinFlatTop", L"flat top", nullptr},
    {W::WinShift, L"MeasDlg", L"WinShift", L"Shift", nullptr},
    {W::WinLength, L"MeasDlg", L"WinLength", L"Length", nullptr},
    {W::OctResolution, L"MeasDlg", L"OctResolution", L"Resolution", nullptr},
    {W::OctFreqRange, L"MeasDlg", L"OctFreqRange", L"Frequency Range", nullptr},
    {W::OctFrequencyWeighting, L"MeasDlg", L"OctFrequencyWeighting", L"Frequency Weighting", nullptr},
    {W::OctFrequencyWeightingNone, L"MeasDlg", L"OctFrequencyWeightingNone", L"none", nullptr},
    {W::Interval, L"MeasDlg", L"Interval", L"Interval", nullptr},
    {W::Octave, L"MeasDlg", L"octave", L"octave", nullptr},
    {W::Decade, L"MeasDlg", L"decade", L"decade", nullptr},
    {W::Sampling, L"MeasDlg", L"Sampling", L"Sampling", nullptr},
    {W::SamplingFast, L"MeasDlg", L"SamplingFast", L"fast", nullptr},
    {W::SamplingStandard, L"MeasDlg", L"SamplingStandard", L"standard", nullptr},
    {W::PointDirection, L"MeasDlg", L"PointDirection", L"Point Direction", nullptr},
    {W::PointDirectionRadial, L"MeasDlg", L"PointDirectionRadial", L"radial", nullptr},
    {W::PointDirectionAxial, L"MeasDlg", L"PointDirectionAxial", L"axial", nullptr},
    {W::Component, L"MeasDlg", L"Component", L"Component", nullptr},
    {W::AcDc, L"MeasDlg", L"acdc", L"ac+dc", nullptr},
    {W::Ac, L"MeasDlg", L"ac", L"ac", nullptr},
    {W::Dc, L"MeasDlg", L"dc", L"dc", nullptr},
    {W::RecTrigger, L"RecordDlg", L"RecTrigger", L"Start of Rec", nullptr},
    {W::RecTriggerFreerun, L"RecordDlg", L"RecTriggerFreerun", L"freerun", nullptr},
    {W::RecTriggerExternal, L"RecordDlg", L"RecTriggerExternal", L"external", nullptr},
    {W::RecTriggerAmplitude, L"RecordDlg", L"RecTriggerAmplitude", L"amplitude", nullptr},
    {W::GraphLines, L"GraphPropertiesDlg", L"GraphLines", L"Graph Lines", nullptr},
    {W::GraphLinesContinuous, L"GraphPropertiesDlg", L"GraphLinesContinuous", L"continuous", nullptr},
    {W::GraphLinesDiscrete, L"GraphPropertiesDlg", L"GraphLinesDiscrete", L"discrete", nullptr},
    {W::GraphLinesBoth, L"GraphPropertiesDlg", L"GraphLinesBoth", L"both", nullptr},
    {W::AxisX, L"GraphPropertiesDlg", L"AxisX", L"Axis X", nullptr},
    {W::AxisY, L"GraphPropertiesDlg", L"AxisY", L"Axis Y", nullptr},
    {W::AxisLinear, L"GraphPropertiesDlg", L"AxisLinear", L"lin", nullptr},
    {W::AxisLogaritmic, L"GraphPropertiesDlg", L"AxisLogaritmic", L"log", nullptr},
    {W::AxisDb, L"GraphPropertiesDlg", L"AxisDb", L"dB", nullptr},
};
// clang-format on

static_assert(std::size(kParamWordRows) == static_cast<std::size_t>(ParamWord::Count));

} // namespace

// The position of a row carries meaning: words() in paramwords.cpp builds the text entries in this
// order and param_word indexes them by the enumeration's value. ParamWord::No has the value 3, for
// example, so its row must stand at index 3. A new word therefore goes into the enumeration and
// the table at the same place. The static_assert compares only the number of rows, so two swapped
// rows still compile; words() then throws std::logic_error when the entries are first built, and
// again on each later try, because a static whose initializer threw stays unmade.
std::span<const ParamWordRow> param_word_rows()
{
    // The span refers to the constant array itself, without a copy, so callers may keep it and the
    // row pointers for the whole run of the program. find_param_word walks the rows from the front
    // and compares section and key exactly, upper and lower case included: the key of W::Octave is
    // "octave", and a lookup of "Octave" in "MeasDlg" does not find it. The section and key
    // strings are thus an interface to the language files, while the text column is only the
    // built-in English. Changing a key cuts the word off from entries stored under the old one.
    return kParamWordRows;
}

} // namespace k7700
