/*
 * Stores a relay definition as one sized block and reads it back over the defaults; writer, reader
 * and size calculation must agree on the fields and their order.
 */
#include "model/project/relaydef.h"

#include "core/io/block.h"

namespace k7700
{

namespace
{

// Size word, relay, start delay, value_d, flag, value_e, active state.
constexpr uint32_t kRelayDefFixedSize = 25;

} // namespace

const RelayDef& RelayDef::Default()
{
    static const RelayDef def;
    return def;
}

uint32_t RelayDef::GetStoredSize() const
{
    // Six 4-byte words and the one-byte flag make 25; a three-unit name brings the total to 35.
    return kRelayDefFixedSize + stored_size(name);
}

bool RelayDef::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, GetStoredSize()) && w.WriteInt32(relay) && w.WriteInt32(start_delay) &&
           w.WriteInt32(value_d) && w.WriteBool(flag) && w.WriteInt32(value_e) &&
           w.WriteInt32(active_state) && w.WriteString(name) && w.End();
}

bool RelayDef::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    // The chain stops at the first failed read, and fields already read keep their stored values.
    return r.Begin(stream) && r.ReadInt32(relay) && r.ReadInt32(start_delay) && r.ReadInt32(value_d) &&
           r.ReadBool(flag) && r.ReadInt32(value_e) && r.ReadInt32(active_state) && r.ReadString(name) &&
           r.End();
}

bool RelayDef::operator==(const RelayDef& o) const
{
    // The size member is left out, as it is never stored.
    return relay == o.relay && start_delay == o.start_delay && value_d == o.value_d && flag == o.flag &&
           value_e == o.value_e && active_state == o.active_state && name == o.name;
}

} // namespace k7700
