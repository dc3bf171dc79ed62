/*
 * Gives units their identity, texts, stored forms and decibel references. A unit is either a table
 * row with a prefix or a user-defined name held as bytes plus the code page that decodes them, and
 * most methods here branch on that. Table facts come from unit_info and prefix_info, while
 * reference values set at run time live in one shared map that GetScale consults first.
 */
#include "core/base/units.h"

#include <algorithm>
#include <cstring>

#include "core/base/json.h"
#include "core/base/textconv.h"
#include "core/io/block.h"
#include "core/io/stream.h"

namespace k7700
{

namespace
{

constexpr uint32_t kUtf8 = 65001;

// Copies at most 19 bytes and terminates; the rest of the array is zeroed so
// that stored blocks do not carry stale bytes.
void set_name(char (&name)[Unit::kNameSize], const std::string& text)
{
    std::memset(name, 0, Unit::kNameSize);
    const size_t length = std::min<size_t>(text.size(), Unit::kNameSize - 1);
    std::memcpy(name, text.data(), length);
}

std::string name_of(const Unit& unit)
{
    // The length is bounded by the array, so a name without a terminator is not read past its end.
    return std::string(unit.name, bounded_length(unit.name, Unit::kNameSize));
}

// The prefix index of a letter of a prefixes column (blank: no prefix).
int32_t prefix_of_letter(char letter)
{
    const char* letters = prefix_letters();
    for (int32_t i = 0; i < kPrefixCount; ++i)
        if (letters[i] == letter)
            return i;
    // A letter that is not in the table counts as no prefix instead of failing.
    return kNoPrefix;
}

} // namespace

void Unit::SetUser(const std::wstring& text)
{
    std::string bytes;
    // The bytes are made with code page 0 and the same number is recorded below, so that ToString
    // decodes them alike.
    to_multibyte(text.c_str(), 0, bytes);
    id = UNIT_USER;
    prefix = kNoPrefix;
    set_name(name, bytes);
    codePage = 0;
}

void Unit::SetUserUtf8(const std::string& text)
{
    id = UNIT_USER;
    prefix = kNoPrefix;
    set_name(name, text);
    codePage = static_cast<int32_t>(kUtf8);
}

bool Unit::operator==(const Unit& other) const
{
    // Prefixes are ignored for user units and names for table units. The same text stored by
    // SetUser and by SetUserUtf8 compares unequal, because the code pages differ.
    if (IsUser() && other.IsUser())
        return codePage == other.codePage && name_of(*this) == name_of(other);
    return id == other.id && prefix == other.prefix;
}

bool Unit::IsClass2or6() const
{
    const int32_t quantity = GetQuantityClass();
    return quantity == QUANTITY_DISPLACEMENT || quantity == QUANTITY_VOLTAGE;
}

bool Unit::IsInSystem(int32_t system) const
{
    const int32_t own = unit_info(id).system;
    // SYSTEM_BOTH matches on either side: as the request it admits all units, as the unit's own
    // system it fits every request.
    return system == SYSTEM_BOTH || own == SYSTEM_BOTH || own == system;
}

std::wstring Unit::ToString() const
{
    if (IsUser()) {
        const std::string bytes = name_of(*this);
        std::wstring text;
        // If the recorded code page cannot decode the bytes, code page 0 is tried, so the user
        // still gets some text.
        if (to_wide(bytes.c_str(), static_cast<uint32_t>(codePage), text))
            return text;
        to_wide(bytes.c_str(), 0, text);
        return text;
    }
    const UnitInfo& info = unit_info(id);
    if (prefix == kNoPrefix)
        return info.display;
    return std::wstring(prefix_info(prefix).symbol) + info.display;
}

std::string Unit::ToStringA() const
{
    if (IsUser())
        return name_of(*this);
    const UnitInfo& info = unit_info(id);
    if (prefix == kNoPrefix)
        return info.ascii;
    return std::string(1, prefix_info(prefix).letter) + info.ascii;
}

bool Unit::Save(Stream& stream) const
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteInt32(id) || !writer.WriteInt32(prefix) || !writer.WriteRaw(name, kNameSize) ||
        !writer.WriteInt32(codePage))
        return false;
    return writer.End();
}

bool Unit::Load(Stream& stream)
{
    *this = Unit();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    // Reads the fields in the order Save writes them, and the chain stops at the first failure.
    // The result is kept so that the name can be terminated before returning.
    const bool read = reader.ReadInt32(id) && reader.ReadInt32(prefix) &&
                      reader.ReadBytes(reinterpret_cast<uint8_t*>(name), kNameSize) &&
                      reader.ReadInt32(codePage);
    // A damaged block may fill all 20 bytes; the name stays terminated.
    name[kNameSize - 1] = 0;
    if (!read)
        return false;
    return reader.End();
}

void Unit::ToJson(Json::Value& value) const
{
    json_set(value["id"], id);
    json_set(value["prefix"], prefix);
    std::string user;
    if (IsUser())
        user = to_utf8_from(name_of(*this), static_cast<uint32_t>(codePage));
    // Written for table units too, as an empty text, because FromJson answers false without a
    // "user" string.
    json_set(value["user"], user);
}

bool Unit::FromJson(const Json::Value& value)
{
    if (const Json::Value* member = json_find(value, "id"))
        json_get(*member, id);
    if (const Json::Value* member = json_find(value, "prefix"))
        json_get(*member, prefix);
    const Json::Value* user = json_find(value, "user");
    if (user == nullptr || !user->isString())
        return false;
    set_name(name, user->asString());
    // ToJson converts names to UTF-8, so that is the code page to record, whatever the unit had
    // before.
    codePage = static_cast<int32_t>(kUtf8);
    return true;
}

double Unit::GetScale() const
{
    const std::map<std::wstring, double>& table = db_reference_table();
    // An entry for the full text, prefix included, is returned undivided because it already refers
    // to the prefixed unit. Entries not above 0 are ignored.
    if (const auto found = table.find(ToString()); found != table.end() && found->second > 0.0)
        return found->second;
    const UnitInfo& info = unit_info(id);
    double reference = info.dbReference;
    if (const auto found = table.find(info.display); found != table.end() && found->second > 0.0)
        reference = found->second;
    // The row's reference, or a table entry for the bare unit, is restated in the prefixed unit:
    // 0.000001 with a prefix factor of 0.001 gives 0.001.
    return reference / prefix_factor(prefix);
}

double prefix_factor(int32_t prefix)
{
    return prefix_info(prefix).factor;
}

void units_of_quantity(std::vector<Unit>& units, int32_t quantity, int32_t system)
{
    for (const int32_t id : unit_offer_order()) {
        const UnitInfo& info = unit_info(id);
        if (info.quantity != quantity || !Unit(id, kNoPrefix).IsInSystem(system))
            continue;
        // An empty prefixes column offers the bare unit; otherwise each letter adds one unit, in
        // column order. The list is appended to, not cleared.
        if (info.prefixes[0] == 0) {
            units.emplace_back(id, kNoPrefix);
            continue;
        }
        for (const char* letter = info.prefixes; *letter != 0; ++letter)
            units.emplace_back(id, prefix_of_letter(*letter));
    }
}

Unit parse_unit(const std::wstring& text, const Unit* candidates, size_t count)
{
    // The first candidate with exactly this text wins; null candidates skip the search. Text that
    // matches none becomes a user unit, so parsing does not fail.
    for (size_t i = 0; candidates != nullptr && i < count; ++i)
        if (candidates[i].ToString() == text)
            return candidates[i];
    Unit user;
    user.SetUserUtf8(to_utf8(text));
    return user;
}

bool read_unit_in_block(BlockReader& reader, Unit& unit)
{
    // The unit opens its own block on the same stream, inside the block that `reader` already has
    // open.
    return reader.ReadNested([&] { return unit.Load(*reader.stream()); });
}

std::map<std::wstring, double>& db_reference_table()
{
    // Created on the first call and handed out by reference: what a caller writes changes later
    // GetScale results.
    static std::map<std::wstring, double> table;
    return table;
}

} // namespace k7700
