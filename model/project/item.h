#pragma once
// One node of a project tree: the root, a machine, a measuring place or a
// measurement. The item is a plain value record: copied, assigned and
// compared member by member, stored as one self-sized block (the same form
// in the project script, in the header of each data file and in the
// monitoring scripts), and its id names its measurement's files.
//
// Item block: size, id, 50 name bytes, parent, link_id, cell_id, link_data,
// the kind block (size, kind, the kind's own block), code_page, has_relays
// and, when set, the relay block.

#include <cstdint>
#include <string>
#include <vector>

#include "model/project/measdef.h"
#include "model/project/measpoint.h"

namespace Json
{
class Value;
} // namespace Json

namespace k7700
{

class Stream;

// Stored as a u32; a kind's child has the kind + 1.
enum class ItemKind : uint32_t {
    Root = 0,
    Machine = 1,
    MeasPlace = 2,
    Meas = 3,
};

// The stream's code for a stored kind outside 0 to 3.
constexpr int32_t kErrorUnknownItemKind = 6;

// One alarm relay a measurement drives.
struct RelayEntry {
    static constexpr int kSwitches = 5;
    static constexpr uint32_t kStoredSize = 13;

    bool operator==(const RelayEntry& other) const;

    uint32_t relay = 0; // relay number of the IO board
    bool switches[kSwitches] = {};
};

struct ItemRelays {
    static constexpr int kParams = 4;

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const; // 44 + 13 x entries
    // Same entries in order, then the params NaN-aware.
    bool operator==(const ItemRelays& other) const;
    // All four params at or above the no-value mark.
    bool HasNoRelayParams() const;

    std::vector<RelayEntry> entries;
    double params[kParams] = {};
};

// The kind and the kind-dependent parts; only the part of `kind` counts.
struct ItemData {
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const; // 8 + the kind part (0 for an unknown kind)

    ItemKind kind = ItemKind::Root;
    uint8_t machine_flag = 0;
    MeasPointSettings point;
    MeasDefinition definition;
};

class k7700_item
{
  public:
    static constexpr uint32_t kNameSize = 50; // 49 bytes and the terminator

    k7700_item() = default;
    k7700_item(const k7700_item& other) = default;
    // Each sub-record is copied whole first, so a failed allocation leaves it
    // as it was.
    k7700_item& operator=(const k7700_item& other);
    k7700_item(k7700_item&&) noexcept = default;
    k7700_item& operator=(k7700_item&&) noexcept = default;

    static const k7700_item& Default();

    // Replaces the item by the one stored at the stream's position. On false
    // the stream's code tells why and the item is not to be used.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    uint32_t StoredSize() const;

    // Header fields, the kind and the part of the kind, code page, relays
    // when present; never `extension` nor the parts of other kinds.
    bool operator==(const k7700_item& other) const;
    bool operator!=(const k7700_item& other) const { return !(*this == other); }

    // The name converted from its code page.
    std::wstring GetName() const;
    // At most the first 49 bytes of `text` (cut by bytes).
    void SetName(const char* text, uint32_t codePage);
    void SetNameFromId(uint32_t codePage);

    // The identifier text: the id with three digits at least and the kind,
    // or for a measurement the key of its data type. Written into `buffer`
    // (cut to fit, always terminated); a measurement's "%03u_" prefix only
    // when `withPrefix` is set.
    void GetIdText(char* buffer, size_t size, bool withPrefix) const;
    void GetIdTextFull(char* buffer, size_t size) const { GetIdText(buffer, size, true); }
    std::string GetId() const;

    // The static default item with the kind and that kind's default part;
    // a measurement's definition is active with the default cell record and
    // options.
    static void MakeDefaultMeasPlace(k7700_item& item);
    static void MakeDefaultMeas(k7700_item& item);

    Json::Value* extension = nullptr; // the project's extension data; not owned, not stored
    int32_t id = 0;
    char name[kNameSize] = {};
    int32_t parent = 0;
    int32_t link_id = 0;
    int32_t cell_id = 0;
    int32_t link_data = 0;
    ItemData data;
    uint32_t code_page = 0;
    bool has_relays = false;
    ItemRelays relays;
};

} // namespace k7700
