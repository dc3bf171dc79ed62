/*
 * Stores and restores the recorder's two settings structures, each framed as a block between Begin
 * and End. Fields have no tags, so Read and Write must name them in the same order, and a change
 * to one needs the same change in the other and in StoredSize. A failed Read leaves the fields
 * read so far in the object.
 */
#include "core/celltype/recordersettings.h"

#include "core/io/block.h"

namespace k7700
{

bool SignalSourceSettings::Read(Stream& stream)
{
    *this = SignalSourceSettings();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    // The counts read here do not steer the reading: four AC flags, four DC flags and one tacho
    // flag follow whatever they say.
    if (!reader.ReadInt32(sampleRate) || !reader.ReadBool(flag) || !reader.ReadInt32(acCount) ||
        !reader.ReadInt32(dcCount) || !reader.ReadInt32(tachoCount) || !reader.ReadBoolArray(acOn, 4) ||
        !reader.ReadBoolArray(dcOn, 4) || !reader.ReadBool(tachoOn) || !reader.ReadInt32(group))
        return false;
    return reader.End();
}

bool SignalSourceSettings::Write(Stream& stream)
{
    acCount = 4;
    dcCount = 4;
    tachoCount = 1;
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteInt32(sampleRate) || !writer.WriteBool(flag) || !writer.WriteInt32(acCount) ||
        !writer.WriteInt32(dcCount) || !writer.WriteInt32(tachoCount) || !writer.WriteBoolArray(acOn, 4) ||
        !writer.WriteBoolArray(dcOn, 4) || !writer.WriteBool(tachoOn) || !writer.WriteInt32(group))
        return false;
    return writer.End();
}

bool RecordSettings::Read(Stream& stream)
{
    *this = RecordSettings();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!reader.ReadInt32(length) || !reader.ReadEnum(startOfRecording) || !reader.ReadInt32(triggerLevel) ||
        !reader.ReadByte(triggerChannel) || !reader.ReadInt32(pretrigger) ||
        !reader.ReadInt32(lengthTimeUnit) || !reader.ReadInt32(pretriggerTimeUnit))
        return false;
    return reader.End();
}

bool RecordSettings::Write(Stream& stream) const
{
    BlockWriter writer;
    // The declared 29 bytes are the 4-byte size word, six 4-byte fields and the one-byte trigger
    // channel.
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteInt32(length) || !writer.WriteEnum(startOfRecording) ||
        !writer.WriteInt32(triggerLevel) || !writer.WriteByte(triggerChannel) ||
        !writer.WriteInt32(pretrigger) || !writer.WriteInt32(lengthTimeUnit) ||
        !writer.WriteInt32(pretriggerTimeUnit))
        return false;
    return writer.End();
}

} // namespace k7700
