#pragma once
// Words of the enumerated settings of the measurement, graph-properties and
// global settings rows: averaging types, windows, sampling, scales, cursor
// types and graph views, record playback, route start and unit system.
//
// The value comes by pointer: null gives MissingValueText (SamplingText and
// XAxisUnitText: UnknownValueText), a value without a word UnknownValueText.
// Returning and into forms, except where a line says otherwise.

#include <cstdint>
#include <string>

#include "platform/sys/cstring.h"

#define K7700_ENUM_TEXT(Name)                                                                                \
    CString Name(const int32_t* value);                                                                      \
    void Name(CString& out, const int32_t* value)

// Measurement settings.
K7700_ENUM_TEXT(AveragingTypeText);     // linear, peak hold, exponential
K7700_ENUM_TEXT(StatAveragingTypeText); // linear, maximum, minimum, median
K7700_ENUM_TEXT(WindowText);            // hanning, rectangular, transient, exponential, flat top
// Time-synchronous averaging (3) has its word only while it is allowed;
// otherwise 3 reads as linear.
CString AveragingTypeExText(const int32_t* value, bool timeSynchronousAllowed);
void AveragingTypeExText(CString& out, const int32_t* value, bool timeSynchronousAllowed);
CString SamplingText(const int32_t* value); // standard, fast; returning form only

// Graph properties.
K7700_ENUM_TEXT(ScaleText);
K7700_ENUM_TEXT(GraphCursorText);
K7700_ENUM_TEXT(TimeCursorText);
CString XAxisUnitText(const int32_t* value); // returning form only
K7700_ENUM_TEXT(ApsViewText);
K7700_ENUM_TEXT(OrbitOrOrdersViewText);
K7700_ENUM_TEXT(FrespViewText);
K7700_ENUM_TEXT(PhaseShiftViewText);
K7700_ENUM_TEXT(SpecViewText);
K7700_ENUM_TEXT(SpecViewShortText);
K7700_ENUM_TEXT(DisplayModeText);
K7700_ENUM_TEXT(TimeViewText);
// View 0 of a centre-line measurement (data type 16) is "center line",
// of any other "orbit".
CString OrbitViewText(int32_t dataType, const int32_t* value);
void OrbitViewText(CString& out, int32_t dataType, const int32_t* value);

// Global settings, the values of the keys "rec play speed", "rec play
// start", "route start button" and "units type".
K7700_ENUM_TEXT(RecPlaySpeedText);
K7700_ENUM_TEXT(RecPlayStartText);
K7700_ENUM_TEXT(RouteStartButtonText);
K7700_ENUM_TEXT(UnitsSystemText);

// Sensors, balancing and run-up.
CString SensorConnectionText(const int32_t* value); // wired, wireless; returning form only
CString SensorConnectionText(int32_t value);
CString CorrectionModeText(const uint8_t* value); // returning form only
K7700_ENUM_TEXT(TrendLengthText);                 // 0 auto, else "%d"
// "G %.1f" of a balance quality grade without trailing zeros and point;
// "-" for no value and for values below the smallest normal double.
CString BalanceGradeText(const double* grade);
void BalanceGradeText(CString& out, const double* grade);
// "triax " unless the name holds "triax" in any letter case.
CString TriaxPrefix(const std::wstring& name);
// The display name of a sensor: its UTF-8 name, then for axis 1 and 2 " A"
// or " B", for 3 to 5 " ", TriaxPrefix and "X", "Y" or "Z".
CString SensorNameText(const char* name, int32_t axis);
// The same, MeasDlg.undef ("undef") when it is empty.
CString SensorNameOrUndefText(const char* name, int32_t axis);

#undef K7700_ENUM_TEXT
