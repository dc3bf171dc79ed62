/*
 * Stores, reads and compares the information block and the tail of a recording, and converts three
 * older header layouts into the current form. The converters share one routine and differ in the
 * table of byte positions they hand to it. The information block holds the signal source twice, on
 * its own and inside the header, and the settings twice as well; a conversion leaves both copies
 * of each equal. The tail is also read straight from its file, with a fallback to an earlier
 * version.
 */
#include "core/base/recordinfo.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/io/block.h"
#include "core/io/packed.h"
#include "core/io/stream.h"
#include "core/log/logger.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"

namespace k7700
{

namespace
{

// Positions of the fields of one older header layout.
struct OldHeaderLayout {
    // The least number of bytes the data must have. Every position in a table must end within it,
    // because the converter checks no other bound.
    size_t size;
    size_t sourceWord;
    size_t factors;
    size_t floats;
    // Signed, unlike most positions, so that -1 can mark a layout without the field; angles works
    // the same way.
    int64_t startTime; // -1: none stored
    size_t channelOn;
    size_t tachoOn;
    size_t duration;
    size_t startMode;
    size_t triggerLevel;
    size_t triggerChannel;
    size_t pretrigger;
    size_t sensors;
    size_t calib;
    int64_t angles; // the sensors' mounting angles (floats); -1: none stored
};

constexpr OldHeaderLayout kLayoutV2{262, 0, 8, 24, -1, 40, 44, 45, 49, 53, 57, 58, 62, 146, -1};
constexpr OldHeaderLayout kLayoutV3{1024, 472, 480, 496, 512, 8, 12, 13, 17, 21, 25, 26, 272, 356, 414};
// Differs from V3 in the size and in the fields from sourceWord to startTime, which lie 600 bytes
// further on.
constexpr OldHeaderLayout kLayoutV4{2048, 1072, 1080, 1096, 1112, 8, 12, 13, 17, 21, 25, 26, 272, 356, 414};
// A header without stored angles: the sensors of each channel pair at right angles.
constexpr float kFixedAngles[RecordHeader::kChannels] = {0.0f, 90.0f, 0.0f, 90.0f};

bool convert_header(const uint8_t* d, size_t size, const OldHeaderLayout& l, RecordInfo& info)
{
    // The one length check for all loads below; info stays untouched when it fails.
    if (d == nullptr || size < l.size)
        return false;
    info = RecordInfo::Default();
    RecordHeader& h = info.header;

    // Taken from the default header, so the source's group, which is not set here, keeps its
    // default.
    SignalSourceSettings source = h.GetSource();
    source.sampleRate = 65536;
    source.flag = false;
    source.acCount = 4;
    source.dcCount = 4;
    source.tachoCount = 1;
    for (int32_t i = 0; i < RecordHeader::kChannels; ++i) {
        source.acOn[i] = d[l.channelOn + i] != 0;
        source.dcOn[i] = false;
    }
    source.tachoOn = d[l.tachoOn] != 0;
    h.SetSource(source);

    h.sourceWord = packed::load<uint32_t>(d + l.sourceWord);
    h.groups = 1024;
    h.blockHeaderSize = 16;
    h.layoutWord = 9;
    // Slot 1 carries channel 2 and slot 2 channel 1, unlike the header's plain 0, 1, 2, 3.
    constexpr int32_t kSlotOrder[] = {0, 2, 1, 3};
    std::copy(std::begin(kSlotOrder), std::end(kSlotOrder), h.slots);

    for (int32_t i = 0; i < RecordHeader::kChannels; ++i) {
        // In V3 the angle of channel 2 is the float at 414 + 8 = 422; V2 stores none and takes the
        // fixed one.
        const float angle = l.angles >= 0 ? packed::load<float>(d + l.angles + 4 * i) : kFixedAngles[i];
        ConvertOldSensor(d + l.sensors + kOldSensorEntrySize * i, angle, h.sensors[i]);
        h.factors[i] = packed::load<float>(d + l.factors + 4 * i);
    }
    // The old layouts keep these two as doubles, 8 bytes apart; the header holds floats, so
    // precision is lost.
    h.floats[0] = static_cast<float>(packed::load<double>(d + l.floats));
    h.floats[1] = static_cast<float>(packed::load<double>(d + l.floats + 8));
    ConvertOldCalib(packed::load<double>(d + l.calib), h.calib);

    RecordSettings& s = info.settings2;
    s.length = packed::load<float>(d + l.duration);
    s.startOfRecording = static_cast<KR7_RecorderTrigger>(packed::load<int32_t>(d + l.startMode));
    s.triggerLevel = packed::load<float>(d + l.triggerLevel);
    s.triggerChannel = d[l.triggerChannel];
    s.pretrigger = packed::load<float>(d + l.pretrigger);
    info.settings = info.settings2;
    // Must follow SetSource above. It replaces the default source, whose tacho is on, with the
    // switches actually read.
    info.source = h.GetSource();

    // Without a stored time the header keeps the default's start time, which says nothing about
    // when the recording was made.
    if (l.startTime >= 0)
        h.startTime = sys::u64_to_filetime(packed::load<uint64_t>(d + l.startTime));
    return true;
}

} // namespace

// --------------------------------------------------------------------- info

const RecordInfo& RecordInfo::Default()
{
    static const RecordInfo def = [] {
        RecordInfo info;
        info.source.tachoOn = true;
        info.header = RecordHeader::Default();
        return info;
    }();
    return def;
}

bool RecordInfo::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    // The order must match Write. The chain stops at the first part that fails, leaving the parts
    // after it at their defaults.
    return r.Begin(stream) && r.ReadNested(source) && r.ReadNested(header) && r.ReadNested(settings) &&
           r.ReadNested(settings2) && r.End();
}

bool RecordInfo::Write(Stream& stream)
{
    BlockWriter w;
    return w.Begin(stream, GetStoredSize()) && source.Write(stream) && header.Write(stream) &&
           settings.Write(stream) && settings2.Write(stream) && w.End();
}

bool RecordInfo::operator==(const RecordInfo& o) const
{
    return source == o.source && header == o.header && settings == o.settings && settings2 == o.settings2;
}

// --------------------------------------------------------------------- tail

const RecordTail& RecordTail::Default()
{
    static const RecordTail def;
    return def;
}

bool RecordTail::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    if (!(r.Begin(stream) && r.ReadBool(record)))
        return false;
    for (auto& group : flags)
        if (!r.ReadBoolArray(group, 4))
            return false;
    return r.End();
}

RecordTail RecordTail::ReadFile(const std::wstring& path)
{
    // A damaged tail gives way to its previous version.
    RecordTail tail;
    // Each attempt goes through Read, which first resets the tail, so values from a damaged file
    // do not leak into the attempt on its previous version.
    const sys::LoadResult loaded = sys::safe_load_path(path, [&](const std::wstring& file) {
        StreamFile stream;
        // Nothing may follow the tail's block: the writer leaves nothing.
        return stream.OpenRead(file) && tail.Read(stream) && stream.Tell() == stream.Size();
    });
    if (!loaded.Ok()) {
        // A failed attempt may have left some flags set, so the tail is cleared again.
        tail = Default();
        // A missing or empty tail is what a recording cut before its first
        // flush leaves: a clear tail, with nothing to say. Any other one is
        // damaged and named.
        std::error_code error;
        // On failure file_size returns a huge value that passes the > 0 test, so the error code
        // has to be tested too, and after the call that sets it.
        if (loaded.error != ENOENT && std::filesystem::file_size(sys::wide_to_utf8(path), error) > 0 &&
            !error)
            MainLog.LogFormat(0,
                              L"%s is damaged and has no whole previous version; the record is read with a "
                              L"clear tail",
                              path.c_str());
    }
    return tail;
}

bool RecordTail::Write(Stream& stream) const
{
    BlockWriter w;
    if (!(w.Begin(stream, kStoredSize) && w.WriteBool(record)))
        return false;
    // Same order as Read: the record flag, then the groups of four flags.
    for (const auto& group : flags)
        if (!w.WriteBoolArray(group, 4))
            return false;
    return w.End();
}

bool RecordTail::operator==(const RecordTail& o) const
{
    if (record != o.record)
        return false;
    for (int32_t g = 0; g < kGroups; ++g)
        if (!std::equal(flags[g], flags[g] + 4, o.flags[g]))
            return false;
    return true;
}

// -------------------------------------------------------------- conversions

bool ConvertOldSensor(const uint8_t* entry, float angle, Sensor& sensor)
{
    // Fields that the old entry lacks keep their defaults. The entry must have 17 readable bytes:
    // a number, a flag byte, the sensitivity at 5 and the two parts of the unit at 9 and 13. The
    // odd positions are why packed loads are used.
    sensor = Sensor::Default();
    sensor.angle = angle;
    sensor.extra = packed::load<uint32_t>(entry);
    sensor.icp = entry[4] != 0;
    sensor.sensitivity = packed::load<float>(entry + 5);
    sensor.unit = Unit(packed::load<int32_t>(entry + 9), packed::load<int32_t>(entry + 13));
    return true;
}

bool ConvertOldCalib(double value, SensorCalib& calib)
{
    // The old form supplies just the factor, narrowed from double to float; the rest of the
    // calibration stays at its default.
    calib = SensorCalib::Default();
    calib.factor = static_cast<float>(value);
    return true;
}

bool ConvertHeaderV2(const uint8_t* data, size_t size, RecordInfo& info)
{
    // The size is a lower limit, so a longer V3 or V4 header would pass here too; the caller has
    // to know the version.
    return convert_header(data, size, kLayoutV2, info);
}

bool ConvertHeaderV3(const uint8_t* data, size_t size, RecordInfo& info)
{
    return convert_header(data, size, kLayoutV3, info);
}

bool ConvertHeaderV4(const uint8_t* data, size_t size, RecordInfo& info)
{
    return convert_header(data, size, kLayoutV4, info);
}

} // namespace k7700
