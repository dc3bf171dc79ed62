#pragma once
// The sensor library behind the Name row of the sensor dialogs: reading and
// writing the library of the "Sensors" folder, the Name row's choice list
// (no name, the named sensors, typing a name, and saving or deleting the
// current sensor), and loading a named sensor into the dialog's copy.

#include "core/base/sensor.h"
#include "files/sensorsfiles.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <vector>

class MyListBox;
class ParamEditStates;

namespace sensorrows
{

// The choice ids of the Name row beside those of a name (0) and "user" (1).
constexpr int kSaveChoice = -2;
constexpr int kDeleteChoice = -1;

// The library of the sensors folder; a read error is shown and leaves the
// list empty.
void ReadList(k7700::SensorList& list);
// Writes the library; a write error is shown and otherwise ignored.
void WriteList(const k7700::SensorList& list);

// "undef" (one zero byte), a choice per named sensor (its name's bytes with
// the end mark), "user", then, for a named current sensor, "Save" when the
// library lacks it or holds it otherwise, and "Delete" when it holds it.
void FillNameChoices(MyListBox& choices, const k7700::SensorEntry& current, const k7700::SensorList& list);

// Stores the current sensor under its name; a different stored sensor of
// that name is replaced unless the user answers No.
void SaveToList(const k7700::SensorEntry& current, k7700::SensorList& list);
void DeleteFromList(const char* name, k7700::SensorList& list);

// The stored sensor of the name when it should replace the dialog's copy:
// with `ask`, a stored sensor that differs from `current` is taken only
// after a Yes. Null when nothing is to be loaded; the edit states (null for
// a single channel) are then left alone, else every row is marked edited.
const k7700::SensorEntry* Pick(const char* name, const k7700::SensorEntry& current,
                               const k7700::SensorList& list, bool ask, ParamEditStates* editStates);

// A choice of the Name row's list: "Save" stores `current` and "Delete"
// removes the named sensor from the library, and both answer false (the
// row keeps its value); any other choice becomes the name (the whole
// field, so that no bytes of a longer old name stay) and answers true, the
// dialog then loads the named sensor.
bool ApplyNameChoice(MyListBox& choices, char* name, const k7700::SensorEntry& current,
                     k7700::SensorList& list);

// The Unit and Name rows are typed as text (edit mode 0), the other rows as
// numbers (1); a typed unit takes at most 19 characters.
int EditMode(int rowId);
int EditMaxLength(int rowId);
// What the editor of the Unit row starts from: a user unit's text, else
// nothing.
CString UnitEditText(const k7700::Unit& unit);

// Copies a typed text as UTF-8 into a name field of kSensorNameCapacity
// bytes and its end mark; a longer text is cut at a whole character.
void StoreName(char* target, const CString& text);
// Whether "<name>.lin" of the sensors folder exists.
bool HasLinearisation(const char* name);

} // namespace sensorrows
