#pragma once
// Units as display text: the short text (mm/s), the long name in the user's
// language (kilometer), the unit with its value or detection type
// (mm/s RMS), the decibel forms with their reference (dB (m/s² / 1e-06)),
// the unit text of a measured signal, and the names of physical quantities.
//
// Returning and into forms as in text/numberformat.h; a unit passed by
// pointer and not given gives MissingValueText, a number without a text
// UnknownValueText. Language texts are read at the time of the call.

#include <cstdint>

#include "core/base/units.h"
#include "platform/sys/cstring.h"

// What the unit texts read of the unit description of a measured signal.
struct SignalUnitView {
    k7700::Unit unit;       // the signal's unit (of a ratio: its second unit)
    k7700::Unit firstUnit;  // the two units of a frequency-response ratio;
    k7700::Unit secondUnit; // no unit for every other signal
    int32_t valueType = 0;  // k7700::ValueTypes, 0 for none
    int32_t scaleKind = 0;  // 2: decibel scale
    double dbReference = 1.0;
};

// k7700::Unit::ToString; "-" for an empty text, a blank in front of a text
// that starts with a digit.
CString UnitText(const k7700::Unit* unit);
void UnitText(CString& out, const k7700::Unit* unit);
// The unit table's symbol of an id, without prefix; empty for an id outside
// the table.
CString UnitSymbolText(const int32_t* unitId);
void UnitSymbolText(CString& out, const int32_t* unitId);
// Prefix name and unit name of the language ("kilo" + "meter"); a user
// unit's own text; empty for no unit. "^2" and "^3" of a translation become
// "²" and "³".
CString UnitLongNameText(const k7700::Unit* unit);
void UnitLongNameText(CString& out, const k7700::Unit* unit);
// "%s [%s]" of the long name and the short text, or the long name alone when
// both are the same.
CString UnitNameWithSymbolText(const k7700::Unit* unit);
void UnitNameWithSymbolText(CString& out, const k7700::Unit* unit);
// The unit text (given, or UnitText of the unit) and the detection type
// (k7700::DetectTypes) when one is given: "mm/s True P-P". No unit gives an
// empty text.
CString UnitWithDetectTypeText(const k7700::Unit* unit, const int32_t* detectType, const wchar_t* unitText);
void UnitWithDetectTypeText(CString& out, const k7700::Unit* unit, const int32_t* detectType,
                            const wchar_t* unitText);
// The unit text of graph headers, value displays and parameter rows: empty
// with noUnit; "dB (unit / reference)" or "dB" on a decibel scale (forceDb,
// or scaleKind 2); else the unit text and, when given, the value type
// ("mm/s RMS", 0 standing for the default value type).
CString UnitWithReferenceText(const k7700::Unit* unit, const int32_t* valueType, const int32_t* scaleKind,
                              bool noUnit, bool forceDb, bool withReference, const wchar_t* unitText);
void UnitWithReferenceText(CString& out, const k7700::Unit* unit, const int32_t* valueType,
                           const int32_t* scaleKind, bool noUnit, bool forceDb, bool withReference,
                           const wchar_t* unitText);
// "%s / %s" of the unit text and its decibel reference; empty for no unit.
CString UnitReferenceText(const k7700::Unit* unit);
void UnitReferenceText(CString& out, const k7700::Unit* unit);
// The unit text of a measured signal: "m/s² RMS", "dB (m/s² RMS / 1e-06)",
// for a ratio "m/s² / N" or "dB (m/s² / N)".
CString DbUnitText(const SignalUnitView& signal);

// 1 "0-P", 2 "P-P", 3 "RMS"; 0 the default value type's text; any other
// value (negative ones too) UnknownValueText.
CString ValueTypeText(int32_t valueType);
CString ValueTypeText(const int32_t* valueType);
void ValueTypeText(CString& out, const int32_t* valueType);

// The name of a physical quantity of the unit table ("Velocity"); the
// signature of a list's text callback.
void QuantityNameText(CString& out, const uint32_t* quantity);

// SensorDlg.Unit ("Unit").
CString UnitCaptionText();
void UnitCaptionText(CString& out);
// The stored name of a user-defined unit, read in the code page stored with
// it (0 meaning UTF-8).
CString UserUnitNameText(const k7700::Unit* unit);
void UserUnitNameText(CString& out, const k7700::Unit* unit);
