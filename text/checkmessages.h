#pragma once
// The message lines of the parameter checks: a value outside its limits, a
// unit a measurement cannot use, a sensor unit that does not fit, sensor
// positions that allow no orbit. The language texts of section Messages
// are used as formats; the language store admits only translations with
// the same placeholders.

#include <cstdint>

#include "core/base/datatype.h"
#include "core/base/units.h"
#include "platform/sys/cstring.h"

// "name: invalid value". A name that is null or empty gives an empty text;
// the value is not part of the message.
void InvalidValueText(CString& out, const wchar_t* name, const wchar_t* value);
// "name: must be greater than limit" and the other three comparisons. A
// null or empty name or limit gives an empty text.
void MustBeGreaterText(CString& out, const wchar_t* name, const wchar_t* value, const wchar_t* limit);
void MustBeGreaterOrEqText(CString& out, const wchar_t* name, const wchar_t* value, const wchar_t* limit);
void MustBeLessText(CString& out, const wchar_t* name, const wchar_t* value, const wchar_t* limit);
void MustBeLessOrEqText(CString& out, const wchar_t* name, const wchar_t* value, const wchar_t* limit);

// Messages.SensorPositionsError with the two angles truncated toward zero.
CString SensorPositionsErrorText(float angleA, float angleB);
void SensorPositionsErrorText(CString& out, float angleA, float angleB);
// Messages.InAdmissibleUnit: "<type name> in <unit> is not available".
// `typeName` is the data type's name (its display text).
CString InadmissibleUnitText(const CString& typeName, const k7700::Unit& unit);
void InadmissibleUnitText(CString& out, const CString& typeName, const k7700::Unit& unit);
// The same with the name of a data type (DataTypeText).
CString InadmissibleUnitText(k7700::DataType type, const k7700::Unit& unit);
void InadmissibleUnitText(CString& out, k7700::DataType type, const k7700::Unit& unit);
// Messages.UnrelatedUnits, naming the sensor's unit and the 0-based global
// channel index shown 1-based ("...(g-ch1)"), without the module offset.
CString UnrelatedUnitsText(const CString& typeName, const k7700::Unit& unit, const k7700::Unit& sensorUnit,
                           uint8_t channel);
void UnrelatedUnitsText(CString& out, const CString& typeName, const k7700::Unit& unit,
                        const k7700::Unit& sensorUnit, uint8_t channel);
// The same with the name of a data type (DataTypeText).
CString UnrelatedUnitsText(k7700::DataType type, const k7700::Unit& unit, const k7700::Unit& sensorUnit,
                           uint8_t channel);
void UnrelatedUnitsText(CString& out, k7700::DataType type, const k7700::Unit& unit,
                        const k7700::Unit& sensorUnit, uint8_t channel);
