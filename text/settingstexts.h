#pragma once
// Value texts and fixed row labels of the settings dialogs (global,
// display, graph properties, sensor, tacho sensor, trigger and ISO
// classification), and the identity texts of a project item. Values are
// passed by pointer unless said otherwise: null gives MissingValueText, a
// value without a text UnknownValueText. Returning and into forms as in
// text/numberformat.h.

#include <cstdint>
#include <string>

#include "core/base/textconv.h"
#include "core/base/units.h"
#include "platform/sys/cstring.h"

CString TrigEdgeText(const int32_t* value); // rising, falling
void TrigEdgeText(CString& out, const int32_t* value);
// Old (KR7 I), Old (KR7 II), New (KR8).
CString InterfaceStyleText(const int32_t* value);
void InterfaceStyleText(CString& out, const int32_t* value);
// amplitude spectrum ... energy spectral density.
CString SpectrumScaleText(const int32_t* value);
void SpectrumScaleText(CString& out, const int32_t* value);
CString GraphLinesText(const int32_t* value); // continuous, discrete
void GraphLinesText(CString& out, const int32_t* value);
CString GraphLinesText3(const int32_t* value); // and both
void GraphLinesText3(CString& out, const int32_t* value);
CString AxisScaleText(const int32_t* value); // lin, log, dB
void AxisScaleText(CString& out, const int32_t* value);
CString ScaleModeText(const uint8_t* value); // zero auto, else user
void ScaleModeText(CString& out, const uint8_t* value);
CString PhaseRangeText(const int32_t* value); // -180°;180°, 0°;360°
void PhaseRangeText(CString& out, const int32_t* value);
// standard, high; a null value gives UnknownValueText too.
CString IsoFilteringOrderText(const int32_t* value);
void IsoFilteringOrderText(CString& out, const int32_t* value);
CString FoundationText(const uint8_t* value); // rigid, flexible
void FoundationText(CString& out, const uint8_t* value);
CString IsoGroupText(const uint8_t* value); // 0 undef, 1 to 4 the digit
void IsoGroupText(CString& out, const uint8_t* value);
// By value: 0 never, else the number.
CString DisplayTurnOffText(int32_t value);
void DisplayTurnOffText(CString& out, int32_t value);
// 255 undef, else the channel number (module offset x 4 + index + 1).
CString DcGapChannelText(const uint8_t* value);
void DcGapChannelText(CString& out, const uint8_t* value);
// 'A' + index + module offset.
CString BoardLetterText(const uint16_t* value);
void BoardLetterText(CString& out, const uint16_t* value);
// The component of the primary cursor by graph view (1: real, imag,
// coherence; others: amplitude, phase, coherence).
CString CursorComponentText(int32_t view, const uint8_t* component);
void CursorComponentText(CString& out, int32_t view, const uint8_t* component);
// The cursor's name by graph view (1: A, B; others: X, Y).
CString CursorNameText(int32_t view, const uint8_t* cursor);
void CursorNameText(CString& out, int32_t view, const uint8_t* cursor);

// Fixed row labels.
CString TrigEdgeLabel();
CString DcGapChannelLabel();
CString IcpLabel();
CString PulsesPerRotationLabel();
CString PretrigLabel();
// "Offset [mA]" when the DC inputs measure current, else "Offset [mV]".
CString OffsetLabel();
void OffsetLabel(CString& out);
// "(N)" (the first letter of MenuProject.Notices in brackets) or empty.
CString NoticesMarkText(bool present);
void NoticesMarkText(CString& out, bool present);
// "same as meas" for no unit, else UnitText.
CString UnitOrSameText(const k7700::Unit* unit);
void UnitOrSameText(CString& out, const k7700::Unit* unit);
// "%s [%s]" of the label and UnitText, or "%s [-]" without a unit.
void LabelWithUnitText(CString& out, const CString& label, const k7700::Unit* unit);
CString LabelWithUnitText(const CString& label, const k7700::Unit* unit);
// "over 2.5mm/s"; empty without a unit text or for a value of 0 or less.
CString OverText(double value, const CString* unitText);
void OverText(CString& out, double value, const CString* unitText);
// "Group2, Flexible", or "not used" when the group (bits 0 to 5, above 4
// counting as 0) is not 1 to 4; bit 6 is the foundation.
CString IsoClassText(const uint8_t* code);
void IsoClassText(CString& out, const uint8_t* code);
// The frequency-response display format (0 to 6); formats 1 to 6 followed by
// " [second / first]" of the ratio's units for the format (as the measurement
// core pairs them) when the first unit is not none.
CString FrfFormatText(const int32_t* format, const k7700::Unit& first, const k7700::Unit& second);
void FrfFormatText(CString& out, const int32_t* format, const k7700::Unit& first, const k7700::Unit& second);
// A project item's narrow name in its code page (0: UTF-8; when that fails,
// the ANSI code page).
CString ItemNameText(const k7700::TextWithCodePage* name);
void ItemNameText(CString& out, const k7700::TextWithCodePage* name);
// "name: <name>, opcname: <OPC name (UTF-8)>".
CString OpcItemText(const k7700::TextWithCodePage& name, const std::string& opcName);
void OpcItemText(CString& out, const k7700::TextWithCodePage& name, const std::string& opcName);
