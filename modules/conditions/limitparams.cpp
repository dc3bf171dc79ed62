/*
 * Converts limit and alarm parameters between JSON, typed text and display text. The helpers
 * handle numbered keys, member removal and text encodings; ValueTraits defines reading, writing,
 * parsing and showing for each value type, and ParamTemplate in the header calls those traits.
 * Typed text normally runs through SetText, FromText and Set, which validates, stores and then
 * checks for warnings. The concrete rows supply keys, defaults, pick lists and, for alarms, a
 * formatter. The alarm list functions write their entries through the same rows.
 */
#include "modules/conditions/limitparams.h"

#include <locale>
#include <sstream>
#include <string_view>

#include "core/base/json.h"
#include "core/base/textconv.h"
#include "model/project/alarms.h"
#include "platform/sys/codepage.h"
#include "text/limitskeys.h"

namespace k7700::Ex
{

CString& Exception::GetMessage(CString& out) const
{
    out = message_;
    return out;
}

// ------------------------------------------------------------ text helpers

std::string number_key(int number)
{
    return std::to_string(number);
}

void json_set_numbered(Json::Value& object, int number, const Json::Value& value)
{
    object[number_key(number)] = value;
}

Json::Value json_get_numbered(const Json::Value& object, int number)
{
    return json_member(object, number_key(number));
}

Json::Value json_member(const Json::Value& object, const std::string& key)
{
    // The qualified name matters: without it this function would call itself.
    return k7700::json_member(object, key);
}

void json_set_member(Json::Value& object, const std::string& key, const Json::Value& value)
{
    object[key] = value;
}

void json_remove_member(Json::Value& object, const std::string& key, bool& removed)
{
    if (object.isObject() && object.isMember(key)) {
        object.removeMember(key);
        removed = true;
    }
}

void json_remove_nested(Json::Value& object, const std::string& key, const std::string& inner, bool& removed)
{
    // Tested before the lookup below, because operator[] would insert a null member for a key that
    // is absent.
    if (!object.isObject() || !object.isMember(key))
        return;
    Json::Value& member = object[key];
    if (member.isObject() && member.isMember(inner)) {
        member.removeMember(inner);
        removed = true;
    }
}

unsigned json_uint_or(const Json::Value& value, unsigned fallback)
{
    uint32_t out = fallback;
    return json_get(value, out) ? out : fallback;
}

CString utf8_text(const std::string& text)
{
    std::wstring wide;
    if (sys::try_utf8_to_wide(text, wide))
        return CString(wide);
    k7700::to_wide(text.c_str(), sys::CP_ACP, wide);
    return CString(wide);
}

std::wstring utf8_to_wstring(const std::string& text)
{
    std::wstring wide;
    if (sys::try_utf8_to_wide(text, wide))
        return wide;
    if (k7700::to_wide(text.c_str(), sys::CP_ACP, wide))
        return wide;
    return std::wstring();
}

std::wstring to_wide(const std::string& text)
{
    std::wstring wide;
    if (sys::try_utf8_to_wide(text, wide))
        return wide;
    // Drops whatever the failed conversion may have left, so that the result has exactly one
    // character per byte.
    wide.clear();
    // The cast through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not a
    // value near the top of the range.
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::string to_utf8(const std::wstring& text)
{
    for (wchar_t c : text) {
        // A lone surrogate or a value beyond Unicode has no UTF-8 form.
        if ((c >= 0xD800 && c <= 0xDFFF) || static_cast<uint32_t>(c) > 0x10FFFF)
            return "???";
    }
    return sys::wide_to_utf8(text);
}

// The classic locale keeps the point as decimal separator whatever the user's settings are.
// Reading stops at the first character that does not fit, so "2.5 mm" gives 2.5.
float text_to_float(const std::wstring& text)
{
    std::wistringstream stream(text);
    stream.imbue(std::locale::classic());
    float value = 0.0f;
    if (!(stream >> value))
        return 0.0f;
    return value;
}

CString LabelTable::Lookup(const std::string& key)
{
    for (const lang::LimitsKeyPair& pair : lang::limits_key_pairs()) {
        if (key == pair.key)
            return CString(lang::text(pair.text));
    }
    return utf8_text(key);
}

// ------------------------------------------------------------- value types

CString invalid_value_text(const Json::Value& value)
{
    return LabelTable::Lookup(value.isNull() ? "null_value" : "invalid_value");
}

bool ValueTraits<unsigned>::Read(const Json::Value& value, unsigned& out)
{
    // A JSON true or false is refused even if isNumeric would count it as a number.
    if (!value.isNumeric() || value.isBool())
        return false;
    // Read into a local first, so that out keeps its old value when the conversion is refused.
    uint32_t v = 0;
    if (!json_get(value, v))
        return false;
    out = v;
    return true;
}

Json::Value ValueTraits<unsigned>::Write(const unsigned& value)
{
    return Json::Value(static_cast<Json::UInt>(value));
}

Json::Value ValueTraits<unsigned>::Parse(const std::wstring& text)
{
    std::wistringstream stream(text);
    stream.imbue(std::locale::classic());
    unsigned value = 0;
    // A number too large for the type leaves the largest unsigned value behind, not 0, so the
    // failure case resets it. Both "abc" and "99999999999" therefore parse as 0, while "12 x"
    // gives 12.
    if (!(stream >> value))
        value = 0;
    return Write(value);
}

CString ValueTraits<unsigned>::Show(const unsigned& value)
{
    return CString(std::to_wstring(value));
}

bool ValueTraits<float>::Read(const Json::Value& value, float& out)
{
    if (!value.isNumeric() || value.isBool())
        return false;
    out = value.asFloat();
    return true;
}

Json::Value ValueTraits<float>::Write(const float& value)
{
    // Widening is exact, so the value reads back as the same float. A 0.1 from a file and a 0.1
    // written here differ as JSON doubles, yet ParamTemplate's Equal accepts them because it also
    // compares the values as floats.
    return Json::Value(static_cast<double>(value));
}

Json::Value ValueTraits<float>::Parse(const std::wstring& text)
{
    return Write(text_to_float(text));
}

// The stream's default precision of six significant digits applies: 1234.567 is shown as
// "1234.57". The stored value is not affected.
CString ValueTraits<float>::Show(const float& value)
{
    std::wostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return CString(stream.str());
}

bool ValueTraits<Unit>::Read(const Json::Value& value, Unit& out)
{
    out.FromJson(value);
    return true;
}

Json::Value ValueTraits<Unit>::Write(const Unit& value)
{
    Json::Value json;
    value.ToJson(json);
    return json;
}

Json::Value ValueTraits<Unit>::Parse(const std::wstring& text)
{
    Unit unit;
    unit.SetUser(text);
    return Write(unit);
}

CString ValueTraits<Unit>::Show(const Unit& value)
{
    return CString(value.ToString());
}

bool ValueTraits<std::string>::Read(const Json::Value& value, std::string& out)
{
    if (!value.isString())
        return false;
    out = value.asString();
    return true;
}

Json::Value ValueTraits<std::string>::Write(const std::string& value)
{
    return Json::Value(value);
}

Json::Value ValueTraits<std::string>::Parse(const std::wstring& text)
{
    return Json::Value(to_utf8(text));
}

CString ValueTraits<std::string>::Show(const std::string& value)
{
    // Free text goes through the label table as well, so a name that equals a known key is shown
    // as that key's label.
    return LabelTable::Lookup(value);
}

// ------------------------------------------------------------------ rows

CString Param::GetLabel() const
{
    return LabelTable::Lookup(GetKey());
}

Json::Value Param::Get(const Json::Value& object) const
{
    return k7700::json_member(object, GetKey());
}

void Param::Set(Json::Value& object, const Json::Value& value) const
{
    Validate(value);
    object[GetKey()] = value;
    CheckWarnings(value);
}

void Param::SetText(Json::Value& object, const std::wstring& text) const
{
    // Typed text passes the same checks as a picked value, so callers must expect Error and
    // Warning from here too.
    Set(object, FromText(text));
}

bool Param::Equal(const Json::Value& a, const Json::Value& b) const
{
    // Strict JSON comparison; ParamTemplate overrides it to compare the typed values as well.
    return a == b;
}

ParamEnum::ParamEnum(std::string key, std::string defaultWord, std::vector<std::string> words)
    : ParamTemplate<std::string>(std::move(key), std::move(defaultWord), std::move(words))
{
}

// Identifies the row, not a JSON member: "lim_vals 3" stands for element 2 of "lim_vals". Get and
// Set use the inner key and the zero-based index instead.
std::string ParamInArray::GetKey() const
{
    return inner_->GetKey() + " " + std::to_string(index_ + 1);
}

CString ParamInArray::GetLabel() const
{
    return inner_->GetLabel() + L" " + CString(std::to_wstring(index_ + 1));
}

Json::Value ParamInArray::Get(const Json::Value& object) const
{
    const Json::Value array = k7700::json_member(object, inner_->GetKey());
    // A missing member, one that is not an array, and an array that is too short all give null,
    // and the object is not extended.
    if (!array.isArray() || index_ >= array.size())
        return Json::Value();
    return array[index_];
}

void ParamInArray::Set(Json::Value& object, const Json::Value& value) const
{
    inner_->Validate(value);
    // Creates the array when the member is absent and grows it when it is short: writing index 2
    // into a one-element array leaves element 1 null. A member that already holds something other
    // than null or an array must not get here, because jsoncpp rejects indexing it.
    object[inner_->GetKey()][index_] = value;
    inner_->CheckWarnings(value);
}

ActionOnUserEntry::ActionOnUserEntry(std::string key, Action action)
    : key_(std::move(key)), action_(std::move(action))
{
    textEntry = true;
}

void ActionOnUserEntry::SetText(Json::Value& object, const std::wstring& text) const
{
    // Bypasses FromText and Set. FromText of this row yields null, which the inherited SetText
    // would store under the key.
    action_(object, text);
}

// --------------------------------------------------------------- members

ParamLimitsType::ParamLimitsType() : ParamEnum("type", "none", {"none", "brenk", "iso10816", "user"}) {}

ParamBrenkLimitsCoef::ParamBrenkLimitsCoef() : ParamTemplate<float>("coef", 1.0f)
{
    textEntry = true;
}

// The values 1 to 4 only fill the pick list. Validate refuses another number only once a rule has
// been given through SetAcceptance.
ParamMachineGroup::ParamMachineGroup() : ParamTemplate<unsigned>("mach_grp", 1, {1, 2, 3, 4}) {}

unsigned ParamMachineGroup::Read(const Json::Value& limits)
{
    unsigned group = 0;
    if (!ValueTraits<unsigned>::Read(k7700::json_member(limits, "mach_grp"), group))
        throw Error(LabelTable::Lookup("invalid_value"));
    return group;
}

ParamMachineFoundation::ParamMachineFoundation() : ParamEnum("mach_fnd", "rigid", {"rigid", "flexible"}) {}

// A missing member, a value that is not a string and an unknown word all reach the same throw at
// the end.
unsigned ParamMachineFoundation::ReadIndex(const Json::Value& limits)
{
    std::string word;
    if (ValueTraits<std::string>::Read(k7700::json_member(limits, "mach_fnd"), word)) {
        if (word == "rigid")
            return 0;
        if (word == "flexible")
            return 1;
    }
    throw Error(LabelTable::Lookup("invalid_value"));
}

ParamLimUnit::ParamLimUnit() : ParamTemplate<Unit>("lim_unit", Unit()) {}

ParamLimVal::ParamLimVal() : ParamTemplate<float>("lim_vals", 0.0f) {}

ParamAlarm::ParamAlarm(const Json::Value& alarms) : ParamTemplate<unsigned>("alarm_ids", 0)
{
    // The qualified class is the alarm list model, not the row being constructed. It is shared
    // because the formatter below keeps using it after the constructor returns.
    auto list = std::make_shared<k7700::ParamAlarm>(alarms);
    default_ = list->Value();
    allowed_ = list->AllowedValues();
    formatter_ = [list](const unsigned& id) {
        std::wstring name;
        list->GetValueText(name, Json::Value(static_cast<Json::UInt>(id)));
        // This placeholder is returned as it is; other names are converted to UTF-8, the form of
        // the label table's keys, and looked up there.
        if (name == L"???")
            return CString(name);
        return LabelTable::Lookup(to_utf8(name));
    };
}

ParamId::ParamId() : ParamTemplate<unsigned>("id", 0) {}

ParamSeverity::ParamSeverity() : ParamTemplate<unsigned>("severity", 1) {}

ParamColor::ParamColor() : ParamTemplate<std::string>("color", "#000000") {}

ParamName::ParamName() : ParamTemplate<std::string>("name", "") {}

} // namespace k7700::Ex

namespace k7700
{

Json::Value make_alarm_entry(unsigned id, unsigned severity, const std::string& colour,
                             const std::string& name)
{
    Json::Value entry(Json::objectValue);
    // Newly built rows have no acceptance or warning rule, so Set checks just the value's type
    // here; ranges and duplicate ids are up to the caller.
    Ex::ParamId().Set(entry, Json::Value(id));
    Ex::ParamSeverity().Set(entry, Json::Value(severity));
    Ex::ParamColor().Set(entry, Json::Value(colour));
    Ex::ParamName().Set(entry, Json::Value(name));
    return entry;
}

Json::Value default_alarm_list()
{
    Json::Value list(Json::arrayValue);
    // The colour digits run blue, green, red: "#00F0FF" has blue 00, green F0 and red FF, which is
    // yellow, and "#0099FF" is orange.
    list.append(make_alarm_entry(1, 1, "#009900", "Ok"));
    list.append(make_alarm_entry(2, 2, "#00F0FF", "Warning"));
    list.append(make_alarm_entry(3, 3, "#0099FF", "Alert"));
    list.append(make_alarm_entry(4, 4, "#0000FF", "Danger"));
    return list;
}

} // namespace k7700
