/*
 * Stores, reads, copies and compares one node of the project tree as nested blocks. An item writes
 * its header fields, then the kind block, then the code page and, when flagged, the relay block;
 * Read takes them back in the same order. Each StoredSize has to agree with its Write, because the
 * size is handed to Begin before the content follows. The kind decides which part is stored and
 * compared.
 */
#include "model/project/item.h"

#include <cstring>

#include "core/base/numeric.h"
#include "core/base/textconv.h"
#include "core/base/undef.h"
#include "core/io/block.h"
#include "model/project/internal.h"

namespace k7700
{

using project_detail::count_fits;

namespace
{

// Size word, id, name, parent, link_id, cell_id, link_data, the kind
// block's size and kind, code_page, has_relays.
constexpr uint32_t kItemFixedSize = 87;
// Size word and kind. The 87 above includes these 8 bytes: 4 + 4 + 50 + 16 + 8 + 4 + 1.
constexpr uint32_t kKindBlockFixedSize = 8;
constexpr uint32_t kRootPartSize = 4;
// A size word and the flag byte.
constexpr uint32_t kMachinePartSize = 5;
// Size word, entry count and the 36-byte params block, itself a size word and four 8-byte doubles.
constexpr uint32_t kRelaysFixedSize = 44;
constexpr uint32_t kRelayParamsSize = 36;

} // namespace

// -------------------------------------------------------------------- relays

bool RelayEntry::operator==(const RelayEntry& o) const
{
    if (relay != o.relay)
        return false;
    for (int i = 0; i < kSwitches; ++i) {
        if (switches[i] != o.switches[i])
            return false;
    }
    return true;
}

uint32_t ItemRelays::StoredSize() const
{
    // Two entries, for example, give 44 + 2 x 13 = 70 bytes.
    return kRelaysFixedSize + RelayEntry::kStoredSize * static_cast<uint32_t>(entries.size());
}

bool ItemRelays::Write(Stream& stream) const
{
    BlockWriter w;
    if (!(w.Begin(stream, StoredSize()) && w.WriteInt32(static_cast<uint32_t>(entries.size()))))
        return false;
    for (const RelayEntry& entry : entries) {
        BlockWriter e;
        if (!(e.Begin(stream, RelayEntry::kStoredSize) && e.WriteInt32(entry.relay) &&
              e.WriteBoolArray(entry.switches, RelayEntry::kSwitches) && e.End()))
            return false;
    }
    BlockWriter p;
    if (!p.Begin(stream, kRelayParamsSize))
        return false;
    for (double param : params) {
        if (!p.WriteInt64(param))
            return false;
    }
    return p.End() && w.End();
}

bool ItemRelays::Read(Stream& stream)
{
    *this = ItemRelays();
    BlockReader r;
    uint32_t count = 0;
    // The count is checked before it sizes the reserve below: up to 64 entries pass whatever
    // follows, more only if 13 bytes for each could still be in the stream.
    if (!(r.Begin(stream) && r.ReadInt32(count) && count_fits(stream, count, RelayEntry::kStoredSize)))
        return false;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Constructed anew in each pass, so no value carries over from the entry before.
        RelayEntry entry;
        const bool read = r.ReadNested([&] {
            BlockReader e;
            return e.Begin(stream) && e.ReadInt32(entry.relay) &&
                   e.ReadBoolArray(entry.switches, RelayEntry::kSwitches) && e.End();
        });
        if (!read)
            return false;
        entries.push_back(entry);
    }
    const bool paramsRead = r.ReadNested([&] {
        BlockReader p;
        if (!p.Begin(stream))
            return false;
        for (double& param : params) {
            if (!p.ReadInt64(param))
                return false;
        }
        return p.End();
    });
    return paramsRead && r.End();
}

bool ItemRelays::operator==(const ItemRelays& o) const
{
    if (entries != o.entries)
        return false;
    for (int i = 0; i < kParams; ++i) {
        // With a plain comparison, a record holding a NaN param would differ from its own copy.
        if (!is_equal_or_nan(params[i], o.params[i]))
            return false;
    }
    return true;
}

bool ItemRelays::HasNoRelayParams() const
{
    for (double param : params) {
        // The negated form makes NaN give false as well; only a param at or above the mark counts
        // as not set.
        if (!(param >= undef_value()))
            return false;
    }
    return true;
}

// ----------------------------------------------------------------- kind block

uint32_t ItemData::StoredSize() const
{
    switch (kind) {
    case ItemKind::Root:
        return kKindBlockFixedSize + kRootPartSize;
    case ItemKind::Machine:
        return kKindBlockFixedSize + kMachinePartSize;
    case ItemKind::MeasPlace:
        return kKindBlockFixedSize + point.StoredSize();
    case ItemKind::Meas:
        return kKindBlockFixedSize + definition.StoredSize();
    }
    return kKindBlockFixedSize;
}

bool ItemData::Write(Stream& stream) const
{
    BlockWriter w;
    if (!(w.Begin(stream, StoredSize()) && w.WriteEnum(kind)))
        return false;
    bool written = false;
    switch (kind) {
    case ItemKind::Root:
        // The root has no fields, but its empty block keeps the layout the same for each kind:
        // Read expects a nested part after the kind.
        written = w.WriteEmptyBlock();
        break;
    case ItemKind::Machine: {
        BlockWriter part;
        written = part.Begin(stream, kMachinePartSize) && part.WriteByte(machine_flag) && part.End();
        break;
    }
    case ItemKind::MeasPlace:
        written = point.Write(stream);
        break;
    case ItemKind::Meas:
        written = definition.Write(stream);
        break;
    default:
        stream.error = kErrorUnknownItemKind;
        return false;
    }
    return written && w.End();
}

bool ItemData::Read(Stream& stream)
{
    // The parts of other kinds carry no meaning after a read.
    kind = ItemKind::Root;
    machine_flag = 0;
    point = MeasPointSettings::Default();
    definition = MeasDefinition::Default();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadEnum(kind)))
        return false;
    // Has to come before the switch below picks a reader. The unsigned cast leaves only the upper
    // bound to test: 3 passes, 4 fails.
    if (static_cast<uint32_t>(kind) > static_cast<uint32_t>(ItemKind::Meas)) {
        stream.error = kErrorUnknownItemKind;
        return false;
    }
    const bool partRead = r.ReadNested([&] {
        BlockReader part;
        switch (kind) {
        case ItemKind::Root:
            return part.Begin(stream) && part.End();
        case ItemKind::Machine:
            return part.Begin(stream) && part.ReadByte(machine_flag) && part.End();
        case ItemKind::MeasPlace:
            return point.Read(stream);
        case ItemKind::Meas:
            return definition.Read(stream);
        }
        // Not reached after the check above; it gives the lambda a result on every path.
        return false;
    });
    return partRead && r.End();
}

// ----------------------------------------------------------------------- item

const k7700_item& k7700_item::Default()
{
    static const k7700_item item;
    return item;
}

k7700_item& k7700_item::operator=(const k7700_item& o)
{
    if (this == &o)
        return *this;
    // Only the pointer is copied, so both items then refer to the same extension data.
    extension = o.extension;
    id = o.id;
    std::memcpy(name, o.name, kNameSize);
    parent = o.parent;
    link_id = o.link_id;
    cell_id = o.cell_id;
    link_data = o.link_data;
    data.kind = o.data.kind;
    data.machine_flag = o.data.machine_flag;
    // If this copy throws, data.point keeps its old value, but the fields assigned above already
    // hold the new ones.
    MeasPointSettings point(o.data.point);
    data.point.swap(point);
    MeasDefinition definition(o.data.definition);
    data.definition = std::move(definition);
    code_page = o.code_page;
    has_relays = o.has_relays;
    relays = o.relays;
    return *this;
}

uint32_t k7700_item::StoredSize() const
{
    // The kind block's 8 fixed bytes are in both the 87 and data.StoredSize(), so they are taken
    // off once. A root without relays gives 87 - 8 + 12 = 91 bytes.
    return kItemFixedSize - kKindBlockFixedSize + data.StoredSize() + (has_relays ? relays.StoredSize() : 0);
}

bool k7700_item::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteInt32(id) && w.WriteRaw(name, kNameSize) &&
           w.WriteInt32(parent) && w.WriteInt32(link_id) && w.WriteInt32(cell_id) &&
           w.WriteInt32(link_data) && data.Write(stream) && w.WriteInt32(code_page) &&
           w.WriteBool(has_relays) && (!has_relays || relays.Write(stream)) && w.End();
}

// Starts from the default item, which also sets `extension` to null, so a caller that needs the
// pointer has to set it again after a read.
bool k7700_item::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadInt32(id) && r.ReadBytes(reinterpret_cast<uint8_t*>(name), kNameSize) &&
          r.ReadInt32(parent) && r.ReadInt32(link_id) && r.ReadInt32(cell_id) && r.ReadInt32(link_data) &&
          r.ReadNested(data) && r.ReadInt32(code_page)))
        return false;
    // A damaged name keeps no text beyond its bytes.
    name[kNameSize - 1] = 0;
    has_relays = false;
    if (!r.ReadBool(has_relays) || (has_relays && !r.ReadNested(relays)))
        return false;
    return r.End();
}

bool k7700_item::operator==(const k7700_item& o) const
{
    // strncmp stops at the first terminator, so bytes left behind it do not make two names differ.
    if (id != o.id || std::strncmp(name, o.name, kNameSize) != 0 || parent != o.parent ||
        link_id != o.link_id || cell_id != o.cell_id || link_data != o.link_data || data.kind != o.data.kind)
        return false;
    switch (data.kind) {
    case ItemKind::Machine:
        if (data.machine_flag != o.data.machine_flag)
            return false;
        break;
    case ItemKind::MeasPlace:
        if (data.point != o.data.point)
            return false;
        break;
    case ItemKind::Meas:
        if (!data.definition.EqualsEffective(o.data.definition))
            return false;
        break;
    default:
        break;
    }
    if (code_page != o.code_page || has_relays != o.has_relays)
        return false;
    // With the flag clear in both items, entries still held in `relays` are ignored.
    return !has_relays || relays == o.relays;
}

std::wstring k7700_item::GetName() const
{
    // One byte longer than the name, so the text stays terminated even if all 50 name bytes are
    // filled.
    char text[kNameSize + 1] = {};
    std::memcpy(text, name, kNameSize);
    std::wstring wide;
    to_wide(text, code_page, wide);
    return wide;
}

void k7700_item::SetName(const char* text, uint32_t codePage)
{
    code_page = codePage;
    // Write stores all 50 bytes, so the rest of a longer earlier name has to go. `text` must not
    // point into this item's own name, which is emptied here before the copy.
    std::memset(name, 0, kNameSize);
    copy_text_n(name, kNameSize, text != nullptr ? text : "");
}

void k7700_item::SetNameFromId(uint32_t codePage)
{
    // The temporary string from GetId lives until SetName returns. An identifier longer than 49
    // bytes is cut like any other name.
    SetName(GetId().c_str(), codePage);
}

std::string k7700_item::GetId() const
{
    char buffer[512] = {};
    GetIdTextFull(buffer, sizeof buffer);
    return buffer;
}

void k7700_item::MakeDefaultMeasPlace(k7700_item& item)
{
    // Resets the whole item, with id, parent and `extension`, so a caller sets those afterwards.
    item = Default();
    item.data.kind = ItemKind::MeasPlace;
    item.data.point = MeasPointSettings::Default();
}

void k7700_item::MakeDefaultMeas(k7700_item& item)
{
    item = Default();
    item.data.kind = ItemKind::Meas;
    // Comes before the three lines below, because assigning the whole definition later would
    // overwrite them.
    item.data.definition = MeasDefinition::Default();
    item.data.definition.cell_type = DataCellTypeParam::Default();
    item.data.definition.options = MeasOptions::Default();
    item.data.definition.active = true;
}

} // namespace k7700
