#pragma once
// Texts of the balancing modules: the messages of a balancing calculation's
// error word, run and correction-weight names, the settings rows of the basic
// balancer, the rotor dialog's values and the advanced balancer's norms.
// Settings rows take their value by pointer (null: MissingValueText, a value
// without a text: UnknownValueText) and have returning and into forms.

#include <cstdint>
#include <vector>

#include "platform/sys/cstring.h"

// One text per set bit of the error word, in the order 0x1, 0x2, 0x10, 0x4,
// 0x20, 0x40, 0x80, 0x8 and the sign bit ("Unknown Error"); 0 gives none.
std::vector<CString> BalancerErrorListText(int32_t errorWord);
// "Plane %d: message" (plane + 1) when several planes are balanced, else the
// message alone.
CString PlaneErrorText(const CString& message, bool severalPlanes, int32_t plane);
void PlaneErrorText(CString& out, const CString& message, bool severalPlanes, int32_t plane);
// "Point %c: message" ('A' + point) when several planes are balanced.
CString PointErrorText(const CString& message, bool severalPlanes, int32_t point);
void PointErrorText(CString& out, const CString& message, bool severalPlanes, int32_t point);
// The message of one error bit (0x1 to 0x80) with the plane or point prefix
// that the bit concerns; any other bit gives UnknownValueText.
CString BalancerErrorBitText(uint32_t bit, bool severalPlanes, int32_t index);
// "%.2f" below 1, else "%.0f".
CString PercentValueText(double value);

// Initial Run, Trial Run (n), Correction Run n.
CString RunNameText(uint32_t run, uint32_t trialRuns);
// "Correction Weight %d" of index - first + 1; "???" below first.
CString CorrectionWeightName(uint32_t index, uint32_t first);

// Settings rows of the basic balancer.
CString LookSideText(const int32_t* value); // right, left
void LookSideText(CString& out, const int32_t* value);
CString RotationSenseText(const int32_t* value); // CW, CCW, undef
void RotationSenseText(CString& out, const int32_t* value);
CString RotorImageText(const int32_t* value); // rotor kinds 0 to 6
void RotorImageText(CString& out, const int32_t* value);
CString MeasModeText(const int32_t* value); // online meter, single
void MeasModeText(CString& out, const int32_t* value);
// 0 "as plane 1", any other value as ComponentCountText.
CString ComponentsText(const uint8_t* value);
void ComponentsText(CString& out, const uint8_t* value);
// 0 to 2 "not used", 3 and more the number.
CString ComponentCountText(const uint8_t* value);
void ComponentCountText(CString& out, const uint8_t* value);
// 1 "1", 2 "2"; any other value UnknownValueText.
CString OneOrTwoText(int32_t value);
void OneOrTwoText(CString& out, int32_t value);

// "-" for values below the smallest positive normal double, else the value
// with 3 digits (trimmed, engineering and extra small digits).
CString PositiveOrDashText(double value);
void PositiveOrDashText(CString& out, double value);
// The same with "same as balancing speed" instead of "-".
CString OperatingSpeedText(double value);
void OperatingSpeedText(CString& out, double value);

// Norms of the advanced balancer: 0 "L2", 1 "L∞" (name "Linf"), else "L?".
CString NormSymbolText(int32_t norm);
CString NormNameText(int32_t norm);
// "%.0f" for a whole number, else "%.1f".
CString HalfDecimalText(float value);
