/*
 * Stores, restores and compares the header of a recording, and works out block durations and
 * preview sizes from it. The signal-source settings lie spread over the header's own fields;
 * GetSource gathers them and SetSource spreads them again, and storing, reading and comparing all
 * pass through this pair. Read and Write must keep the same field order, and GetStoredSize must
 * change with them.
 */
#include "core/base/recordheader.h"

#include <algorithm>

#include "core/io/block.h"

namespace k7700
{

namespace
{

// Size word, the source block, four words, start time, channel numbers.
constexpr uint32_t kHeaderLeadSize = 4 + SignalSourceSettings::StoredSize() + 16 + 8 + 16;
// Factors, the two floats and the bias.
constexpr uint32_t kHeaderTailSize = 16 + 12;

int32_t count_on(const bool* flags)
{
    return static_cast<int32_t>(std::count(flags, flags + RecordHeader::kChannels, true));
}

} // namespace

// ------------------------------------------------------------------ header

const RecordHeader& RecordHeader::Default()
{
    // Built once, on the first call, so the start time is the moment of that call and every later
    // copy of the default carries the same one.
    static const RecordHeader def = [] {
        RecordHeader h;
        h.SetSource(SignalSourceSettings());
        h.groups = 1024;
        now_local(h.startTime);
        return h;
    }();
    return def;
}

int32_t RecordHeader::ChannelsOn() const
{
    int32_t n = 0;
    // Adds 1 for any non-zero byte, not the byte's value, since the switches may come from a file.
    for (uint8_t on : channelOn)
        n += on ? 1 : 0;
    return n;
}

SignalSourceSettings RecordHeader::GetSource() const
{
    SignalSourceSettings s;
    s.sampleRate = sampleRate;
    s.flag = sourceFlag;
    s.acCount = acCount;
    s.dcCount = dcCount;
    s.tachoCount = tachoCount;
    for (int32_t i = 0; i < kChannels; ++i) {
        s.acOn[i] = channelOn[i] != 0;
        s.dcOn[i] = dcOn[i];
    }
    s.tachoOn = tachoOn;
    s.group = sourceGroup;
    return s;
}

// The counterpart of GetSource: a field added to one must be added to the other, or it is lost
// when the header is stored. Channel switches come back as 0 or 1.
void RecordHeader::SetSource(const SignalSourceSettings& s)
{
    sampleRate = s.sampleRate;
    sourceFlag = s.flag;
    acCount = s.acCount;
    dcCount = s.dcCount;
    tachoCount = s.tachoCount;
    for (int32_t i = 0; i < kChannels; ++i) {
        channelOn[i] = s.acOn[i] ? 1 : 0;
        dcOn[i] = s.dcOn[i];
    }
    tachoOn = s.tachoOn;
    sourceGroup = s.group;
}

uint32_t RecordHeader::GetStoredSize() const
{
    // Has to equal the bytes that Write puts out, because Write announces this size before the
    // first field. The lead part already includes the block's own size word.
    uint32_t size = kHeaderLeadSize + SensorCalib::StoredSize() + kHeaderTailSize;
    for (int32_t i = 0; i < kChannels; ++i)
        size += sensors[i].StoredSize() + sensorTypes[i].StoredSize();
    return size;
}

bool RecordHeader::Write(Stream& stream) const
{
    SignalSourceSettings source = GetSource();
    BlockWriter w;
    if (!(w.Begin(stream, GetStoredSize()) && source.Write(stream) && w.WriteInt32(sourceWord) &&
          w.WriteInt32(groups) && w.WriteInt32(blockHeaderSize) && w.WriteInt32(layoutWord) &&
          w.WriteInt64(startTime)))
        return false;
    for (int32_t slot : slots)
        if (!w.WriteInt32(slot))
            return false;
    for (const Sensor& sensor : sensors)
        if (!sensor.Write(stream))
            return false;
    for (const SensorType& type : sensorTypes)
        if (!type.Write(stream))
            return false;
    if (!calib.Write(stream))
        return false;
    for (float factor : factors)
        if (!w.WriteInt32(factor))
            return false;
    return w.WriteInt32(floats[0]) && w.WriteInt32(floats[1]) && w.WriteInt32(bias) && w.End();
}

bool RecordHeader::Read(Stream& stream)
{
    *this = Default();
    // The reset to the default also clears pulseDelay and tacho, which are not stored, so set them
    // after reading. A failed read leaves the header with the defaults and whatever was read up to
    // then.
    SignalSourceSettings source = GetSource();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadNested(source)))
        return false;
    SetSource(source);
    if (!(r.ReadInt32(sourceWord) && r.ReadInt32(groups) && r.ReadInt32(blockHeaderSize) &&
          r.ReadInt32(layoutWord) && r.ReadInt64(startTime)))
        return false;
    for (int32_t& slot : slots)
        if (!r.ReadInt32(slot))
            return false;
    for (Sensor& sensor : sensors)
        if (!r.ReadNested(sensor))
            return false;
    for (SensorType& type : sensorTypes)
        if (!r.ReadNested(type))
            return false;
    if (!r.ReadNested(calib))
        return false;
    for (float& factor : factors)
        if (!r.ReadInt32(factor))
            return false;
    return r.ReadInt32(floats[0]) && r.ReadInt32(floats[1]) && r.ReadInt32(bias) && r.End();
}

int32_t RecordHeader::GetDcChannelCount() const
{
    return count_on(dcOn);
}

uint64_t RecordHeader::GetBlockDuration() const
{
    if (sampleRate == 0)
        return 0;
    // Multiplies before dividing to keep the fraction of a second. 1024 groups are 8192 samples;
    // at 65536 Hz that makes 1,250,000 ticks, or 0.125 s.
    return SamplesPerBlock() * static_cast<uint64_t>(kTicksPerSecond) / static_cast<uint32_t>(sampleRate);
}

uint32_t RecordHeader::GetBlocksInSeconds(uint32_t seconds) const
{
    const uint32_t samples = groups * 8u;
    if (samples == 0)
        return 0;
    // Whole blocks, rounded down: 10 s at 65536 Hz with 8192 samples per block give 80. A header
    // without groups has returned 0 above, which avoids the division by zero.
    return static_cast<uint32_t>(sampleRate) * seconds / samples;
}

int32_t RecordHeader::GetPreviewValueCount() const
{
    return preview_value_count(tachoOn, GetDcChannelCount(), ChannelsOn());
}

bool RecordHeader::operator==(const RecordHeader& o) const
{
    // Comparing the gathered source treats any two non-zero channel bytes as equal. The floats are
    // compared exactly, so a header with a NaN factor differs even from itself. pulseDelay and
    // tacho are left out, as they are not stored.
    return GetSource() == o.GetSource() && std::equal(slots, slots + kChannels, o.slots) &&
           std::equal(sensors, sensors + kChannels, o.sensors) &&
           std::equal(factors, factors + kChannels, o.factors) &&
           std::equal(sensorTypes, sensorTypes + kChannels, o.sensorTypes) && calib == o.calib &&
           sourceWord == o.sourceWord && groups == o.groups && blockHeaderSize == o.blockHeaderSize &&
           layoutWord == o.layoutWord &&
           sys::filetime_to_u64(startTime) == sys::filetime_to_u64(o.startTime) && floats[0] == o.floats[0] &&
           floats[1] == o.floats[1] && bias == o.bias;
}

int32_t preview_value_count(bool tacho, int32_t dcChannels, int32_t channels)
{
    // Four signal channels, two DC channels and a tacho give 8 + 2 + 1 = 11 values.
    return 2 * channels + dcChannels + (tacho ? 1 : 0);
}

int32_t preview_point_size(bool tacho, int32_t dcChannels, int32_t channels)
{
    // Four bytes per value, so those 11 values take 44 bytes.
    return 4 * preview_value_count(tacho, dcChannels, channels);
}

} // namespace k7700
