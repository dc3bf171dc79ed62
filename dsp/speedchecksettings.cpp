/*
 * Stores the settings as one block and compares them. Write and Read go through the fields in the
 * same order, which is the stored layout, so a change to one has to be made in the other and in
 * StoredSize.
 */
#include "dsp/speedchecksettings.h"

#include "core/base/numeric.h"
#include "core/io/block.h"

using k7700::BlockReader;
using k7700::BlockWriter;

const SpeedCheckSettings& SpeedCheckSettings::Default()
{
    static const SpeedCheckSettings settings;
    return settings;
}

bool SpeedCheckSettings::Write(k7700::Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteBool(use) && w.WriteByte(channel) &&
           w.WriteInt64(expected) && w.WriteInt32(tolerance) && w.WriteInt64(resolution) && w.End();
}

bool SpeedCheckSettings::Read(k7700::Stream& stream)
{
    *this = Default();
    BlockReader r;
    if (r.Begin(stream) && r.ReadBool(use) && r.ReadByte(channel) && r.ReadInt64(expected) &&
        r.ReadInt32(tolerance) && r.ReadInt64(resolution) && r.End())
        return true;
    // Data ending early is reported as an overrun of this block; other stream errors stay as they
    // are.
    if (stream.error == k7700::STREAM_END_OF_DATA)
        stream.error = k7700::STREAM_BLOCK_OVERRUN;
    return false;
}

bool SpeedCheckSettings::operator==(const SpeedCheckSettings& o) const
{
    return use == o.use && channel == o.channel && tolerance == o.tolerance &&
           k7700::is_equal_or_nan(expected, o.expected) && k7700::is_equal_or_nan(resolution, o.resolution);
}
