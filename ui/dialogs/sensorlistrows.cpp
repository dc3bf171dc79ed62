/*
 * Serves the name and unit rows of sensor dialogs and keeps the list of named sensors, keyed by
 * UTF-8 name, in step with the sensors folder. FillNameChoices offers the names plus save and
 * delete entries, and ApplyNameChoice either carries out such an entry or copies the picked name
 * into the caller's field. Pick then finds the stored entry for that name. Name fields written
 * here must hold kSensorNameCapacity + 1 bytes.
 */
#include "ui/dialogs/sensorlistrows.h"

#include "core/base/textconv.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "device/instrument/settingcodes.h"
#include "dsp/parameditstates.h"
#include "files/utilserror.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "text/textencoding.h"
#include "text/unittexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/listbox.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <string>

namespace sensorrows
{

namespace
{

// strnlen bounds the read, so a name that fills the whole capacity needs no terminating zero.
std::string name_bytes(const char* name)
{
    return std::string(name, strnlen(name, k7700::kSensorNameCapacity));
}

// Makes the added entries match the look of the word for "user" in the current language. If that
// word is all lower case, "Save" becomes "save"; if it has a capital, the text stays as it is.
CString lower_when_user_is(const std::wstring& text)
{
    const std::wstring& user = lang::MeasDlg::user();
    std::wstring lowerUser = user;
    for (wchar_t& c : lowerUser)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    if (lowerUser != user)
        return CString(text);
    std::wstring lower = text;
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return CString(lower);
}

// Any answer other than Yes counts as a no.
bool ask_yes(const CString& name, const std::wstring& question)
{
    CString text;
    text.Format(lang::SensorDlg::SensorAlreadyDefined().c_str(), name.GetString());
    return MsgDlgYesNo(text, CString(question)) == msgbtn::Yes;
}

} // namespace

void ReadList(k7700::SensorList& list)
{
    list.clear();
    try {
        utils::ReadSensorsList(k7700::GetSensorsDir(), list);
    } catch (const utils::UtilsError& error) {
        // Entries read before the failure are dropped, so the caller gets a complete list or an
        // empty one.
        list.clear();
        error.Show();
    }
}

void WriteList(const k7700::SensorList& list)
{
    try {
        utils::WriteSensorsList(k7700::GetSensorsDir(), list);
    } catch (const utils::UtilsError& error) {
        error.Show();
    }
}

void FillNameChoices(MyListBox& choices, const k7700::SensorEntry& current, const k7700::SensorList& list)
{
    // A single zero byte is the stored form of an empty name. The listed names likewise include
    // their terminating zero, hence size() + 1.
    const uint8_t none = 0;
    choices.AddRow(CString(), lang::MeasDlg::undef(), 0, nullptr, &none, 1);
    for (const auto& [name, entry] : list)
        choices.AddRow(CString(), k7700::utf8_to_cstring(name), 0, nullptr, name.c_str(),
                       static_cast<int>(name.size() + 1));
    choices.AddRow(CString(), lang::MeasDlg::user(), 1, nullptr, nullptr, 0);
    const std::string name = name_bytes(current.name);
    if (name.empty())
        return;
    const auto found = list.find(name);
    // Saving is offered when it would change the list, deleting when the name is in it. A new name
    // gets only save, a known one with equal values only delete, and a known one with changed
    // values both.
    if (found == list.end() || found->second != current)
        choices.AddRow(CString(), lower_when_user_is(lang::Buttons::Save()), kSaveChoice, nullptr, nullptr,
                       0);
    if (found != list.end())
        choices.AddRow(CString(), lower_when_user_is(lang::Messages::Delete()), kDeleteChoice, nullptr,
                       nullptr, 0);
}

void SaveToList(const k7700::SensorEntry& current, k7700::SensorList& list)
{
    const std::string name = name_bytes(current.name);
    if (name.empty())
        return;
    const auto found = list.find(name);
    if (found != list.end()) {
        // An identical entry needs neither a question nor a write.
        if (found->second == current)
            return;
        CString text;
        text.Format(lang::SensorDlg::SensorAlreadyDefined().c_str(),
                    k7700::utf8_to_cstring(name).GetString());
        if (MsgDlgYesNo(text, CString(lang::SensorDlg::RewriteParametersQuestion())) == msgbtn::No)
            return;
    }
    list[name] = current;
    WriteList(list);
}

void DeleteFromList(const char* name, k7700::SensorList& list)
{
    const std::string key = name_bytes(name);
    if (key.empty())
        return;
    // erase returns the number of entries removed, so the files are written only if the name was
    // there.
    if (list.erase(key) > 0)
        WriteList(list);
}

// Looks up the name and returns null when it is unknown or the user declines. The pointer leads
// into `list`, so use it before that entry is erased or the list is read again. `editStates` may
// be null.
const k7700::SensorEntry* Pick(const char* name, const k7700::SensorEntry& current,
                               const k7700::SensorList& list, bool ask, ParamEditStates* editStates)
{
    const auto found = list.find(name_bytes(name));
    if (found == list.end())
        return nullptr;
    if (ask && found->second != current &&
        !ask_yes(k7700::utf8_to_cstring(found->first), lang::SensorDlg::LoadParametersQuestion()))
        return nullptr;
    // Loading an entry can change every value of the sensor at once, not just the name, so all
    // count as edited.
    if (editStates)
        editStates->MarkAllEdited();
    return &found->second;
}

void StoreName(char* target, const CString& text)
{
    // The whole field zeroed, then at most its capacity in UTF-8 bytes.
    std::memset(target, 0, k7700::kSensorNameCapacity + 1);
    WriteUtf8(text.GetString(), target, static_cast<int>(k7700::kSensorNameCapacity) + 1);
}

// Tells whether the sensors folder has a ".lin" file for this name: "Probe1" is looked up as
// "Probe1.lin".
bool HasLinearisation(const char* name)
{
    const std::string key = name_bytes(name);
    if (key.empty())
        return false;
    const std::wstring file = k7700::utf8_to_cstring(key).str() + L".lin";
    // A name that is no plain file name names no file of the folder.
    if (!k7700::is_valid_file_name(file))
        return false;
    return k7700::exists(k7700::CombinePath(k7700::GetSensorsDir(), file));
}

bool ApplyNameChoice(MyListBox& choices, char* name, const k7700::SensorEntry& current,
                     k7700::SensorList& list)
{
    // Save and delete act on the list and leave `name` alone, which the false result tells the
    // caller. Every other choice replaces the name and returns true.
    const int choice = choices.GetCurId();
    if (choice == kSaveChoice) {
        SaveToList(current, list);
        return false;
    }
    if (choice == kDeleteChoice) {
        DeleteFromList(name, list);
        return false;
    }
    const MyListBoxCell* cell = choices.Row(choices.CurIndex());
    // Clearing one byte more than is ever copied keeps the name terminated even at full capacity.
    std::memset(name, 0, k7700::kSensorNameCapacity + 1);
    if (cell && !cell->stored.empty())
        std::memcpy(name, cell->stored.data(),
                    std::min<size_t>(cell->stored.size(), k7700::kSensorNameCapacity));
    return true;
}

int EditMode(int rowId)
{
    // Separates the two rows that take free text from those that take numbers.
    return rowId == CODE_UNIT || rowId == CODE_NAME ? 0 : 1;
}

int EditMaxLength(int rowId)
{
    return rowId == CODE_UNIT ? 19 : 0;
}

CString UnitEditText(const k7700::Unit& unit)
{
    // A built-in unit gives an empty field, so typing starts a new unit; a user unit can be edited
    // further.
    return unit.IsUser() ? UnitText(&unit) : CString();
}

} // namespace sensorrows
