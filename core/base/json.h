#pragma once
// The thin layer over jsoncpp that every JSON reader and writer uses: typed
// getters that never throw and leave the target alone when the value does not
// suit, setters, member lookup, parsing and serialising with NaN and the
// infinities as numbers, and whole-file load and save with the stream codes:
//   0 success, 24 cannot write, 25 cannot read, 26 cannot open, 27 not JSON.

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/filetimes.h"
#include "core/io/packed.h"

namespace k7700
{

// An 8-bit character array moved in and out of JSON: the characters, the
// array's capacity in bytes and, optionally, the code page of its bytes
// (65001 UTF-8).
struct JsonText {
    char* text = nullptr;
    const uint32_t* capacity = nullptr;
    uint32_t* codePage = nullptr;
};

// Getters: true and the value stored when the JSON value suits, else false
// and the target untouched.
bool json_get(const Json::Value& value, int32_t& target);  // integers in range
bool json_get(const Json::Value& value, uint32_t& target); // 0 to 4294967295
bool json_get(const Json::Value& value, uint8_t& target);  // as uint32, low 8 bits
bool json_get(const Json::Value& value, float& target);    // numbers, "Infinity", "-Infinity"
bool json_get(const Json::Value& value, double& target);   // numbers, "Infinity", "-Infinity"
bool json_get(const Json::Value& value, bool& target);     // booleans and integers
bool json_get(const Json::Value& value, std::string& target);
// Always true: "low" and "high", where present as unsigned 32-bit integers,
// replace their halves.
bool json_get(const Json::Value& value, FILETIME& target);
// At most capacity - 1 bytes, terminated; the code page (when asked) 65001.
bool json_get(const Json::Value& value, const JsonText& target);

// "#" and hexadecimal digits; anything else gives `fallback`.
uint32_t json_get_colour(const Json::Value& value, uint32_t fallback);

void json_set(Json::Value& value, int32_t source);
void json_set(Json::Value& value, uint32_t source);
void json_set(Json::Value& value, uint8_t source);
void json_set(Json::Value& value, float source);
void json_set(Json::Value& value, double source);
void json_set(Json::Value& value, bool source);
void json_set(Json::Value& value, const std::string& source);
void json_set(Json::Value& value, const char* source);
// Converted to UTF-8 from its code page when that is given and not 65001.
void json_set(Json::Value& value, const JsonText& source);
// {"low", "high", "text"}; the text is the stamp's fields as they are (no
// time-zone conversion) in the form of write_datetime.
void json_set(Json::Value& value, const FILETIME& source);

// The member, or null when `value` is not an object or lacks the key.
const Json::Value* json_find(const Json::Value& value, const std::string& key);
const Json::Value* json_find(const Json::Value& value, const char* key);
// A copy of the member, or a null value.
Json::Value json_member(const Json::Value& value, const std::string& key);
// The member whose key is `index` in decimal.
Json::Value json_member_at(const Json::Value& value, int32_t index);
Json::Value& json_member_ref_at(Json::Value& value, int32_t index);

// Makes `value` an object: a value of any other kind (null, number, text,
// array) is replaced by an empty object, an object stays as it is. Writers
// that set members call it first, since jsoncpp throws when a value that is
// neither null nor an object is indexed by key.
void json_make_object(Json::Value& value);

// Writes `record` (through its ToJson) as the member `key` of `object`,
// built whole: whatever the key held before, of any kind, is replaced.
template <typename Record> void json_put_object(Json::Value& object, const char* key, const Record& record)
{
    Json::Value nested(Json::objectValue);
    record.ToJson(nested);
    object[key] = std::move(nested);
}

// The member `key`, when `object` has it, into `target` through the matching
// json_get: a missing member or one of an unsuitable kind leaves the target.
template <typename T> void json_take(const Json::Value& object, const char* key, T& target)
{
    if (const Json::Value* member = json_find(object, key))
        json_get(*member, target);
}

// A nested record, when `object` has the member `key` as an object, through
// the record's FromJson; a missing member or one of another kind leaves it.
template <typename Record> void json_take_object(const Json::Value& object, const char* key, Record& record)
{
    if (const Json::Value* member = json_find(object, key); member != nullptr && member->isObject())
        record.FromJson(*member);
}

// An enumeration (or a signed field) from a member holding an unsigned 32-bit
// whole number; anything else leaves the target.
template <typename E> void json_take_enum(const Json::Value& object, const char* key, E& target)
{
    uint32_t number = 0;
    if (const Json::Value* member = json_find(object, key); member != nullptr && json_get(*member, number))
        target = static_cast<E>(number);
}

// json_take for a field of a packed record, which lies at any byte place.
template <typename T> void json_take_packed(const Json::Value& object, const char* key, void* field)
{
    T value = packed::load<T>(field);
    json_take(object, key, value);
    packed::store(field, value);
}

// "year", "month", "day"; a member missing or not an integer leaves its field.
void read_date_json(const Json::Value& value, Date& date);
void write_date_json(Json::Value& value, const Date& date);

// Vectors as JSON arrays. Reading clears the vector and appends, for each
// element in order, an item that starts as `fallback` and is filled by the
// matching json_get (or the item's FromJson); writing appends one value per
// item (json_set, or the item's ToJson) to the array.
template <typename T> void json_get_array(const Json::Value& array, std::vector<T>& items, const T& fallback)
{
    items.clear();
    if (!array.isArray())
        return;
    for (const Json::Value& element : array) {
        T item = fallback;
        if constexpr (requires { json_get(element, item); })
            json_get(element, item);
        else
            item.FromJson(element);
        items.push_back(std::move(item));
    }
}

template <typename T> void json_set_array(Json::Value& array, const std::vector<T>& items)
{
    for (const T& item : items) {
        Json::Value element;
        if constexpr (requires { json_set(element, item); })
            json_set(element, item);
        else
            item.ToJson(element);
        array.append(std::move(element));
    }
}

// Parsing with NaN, Infinity and -Infinity accepted as numbers.
void json_parse(const std::string& text, Json::Value& value);
bool json_parse_text(std::string& errors, const char* begin, const char* end, Json::Value& value);
// `count` includes the terminator, which is not parsed.
bool json_parse_text(std::string& errors, const char* text, size_t count, Json::Value& value);
// Compact text, no indentation.
std::string json_to_string(const Json::Value& value);

// A file that is not `required` and does not exist gives 0 and leaves the
// value. The text ends at the first byte 0xFF (never in UTF-8). A file that
// is not JSON is damaged: it gives way to its previous version when that
// one is whole (the damaged file kept aside); without one the code is 27
// and `errors` holds the reader's messages about the file asked for.
int json_load_file(std::string& errors, const std::wstring& path, Json::Value& value, bool required);

// What a file's JSON must be beyond valid JSON, for files of one fixed form
// (a library, a list): `fault` says why the parsed value does not fit
// (empty when it does), `expected` names the form for the message ("sensor
// list").
struct JsonShape {
    std::function<std::string(const Json::Value&)> fault;
    std::string expected;
};
// As above; valid JSON that does not fit the shape is damaged as much as a
// text that is not JSON ("The file holds no <expected> (<fault>)." in
// `errors`).
int json_load_file(std::string& errors, const std::wstring& path, Json::Value& value, bool required,
                   const JsonShape& shape);
// Parses the bytes of a stored file as json_load_file reads them; false with
// the reader's messages in `errors`.
bool json_parse_stored(std::string& errors, const std::string& bytes, Json::Value& value);
// Indented, NaN and the infinities as tokens, a final line end.
int json_save_file(const std::wstring& path, const Json::Value& value);

} // namespace k7700
