/*
 * Stores, checks and compares the two settings structures of the recorder. Each Read starts from
 * the defaults and takes the fields in the order in which Write puts them, so a change on one side
 * needs the same change on the other and in StoredSize(). CheckLimits either reports a bad field
 * to the context or repairs it in place. The tick getters share one helper for turning stored
 * minutes into 100-ns ticks, so length and pretrigger round alike.
 */
#include "core/base/recordsource.h"

#include <algorithm>
#include <cmath>

#include "core/base/instrumentlimits.h"
#include "core/base/limits.h"
#include "core/io/block.h"

namespace k7700
{

bool SignalSourceSettings::Read(Stream& stream)
{
    *this = SignalSourceSettings();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    // The three counts are read but do not steer the reading: four AC flags, four DC flags and one
    // tacho flag are taken whatever they say. After a failure the object can hold a mix of read
    // fields and defaults.
    if (!reader.ReadInt32(sampleRate) || !reader.ReadBool(flag) || !reader.ReadInt32(acCount) ||
        !reader.ReadInt32(dcCount) || !reader.ReadInt32(tachoCount) || !reader.ReadBoolArray(acOn, 4) ||
        !reader.ReadBoolArray(dcOn, 4) || !reader.ReadBool(tachoOn) || !reader.ReadInt32(group))
        return false;
    return reader.End();
}

bool SignalSourceSettings::Write(Stream& stream)
{
    // These lines are why Write is not const. operator== compares the counts too, so settings that
    // held other counts equal their stored copy only after this has run.
    acCount = 4;
    dcCount = 4;
    tachoCount = 1;
    BlockWriter writer;
    // The fields take 30 bytes at one byte a flag; the other 4 of the 34 belong to the block.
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
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteInt32(length) || !writer.WriteEnum(startOfRecording) ||
        !writer.WriteInt32(triggerLevel) || !writer.WriteByte(triggerChannel) ||
        !writer.WriteInt32(pretrigger) || !writer.WriteInt32(lengthTimeUnit) ||
        !writer.WriteInt32(pretriggerTimeUnit))
        return false;
    return writer.End();
}

int32_t SignalSourceSettings::GetChannelCount() const
{
    return static_cast<int32_t>(std::count(acOn, acOn + 4, true));
}

int32_t SignalSourceSettings::GetDcChannelCount() const
{
    return static_cast<int32_t>(std::count(dcOn, dcOn + 4, true));
}

bool SignalSourceSettings::HasAnyChannel() const
{
    return tachoOn || GetChannelCount() > 0 || GetDcChannelCount() > 0;
}

bool SignalSourceSettings::CheckLimits(LimitCheckContext& context)
{
    static constexpr int32_t kRates[] = {32,   64,   128,   256,   512,   1024,  2048,
                                         4096, 8192, 16384, 32768, 65536, 196608};
    // 131072 is a power of two but not in the list, so it fails, while 196608 passes.
    if (LimitList<int32_t>(kRates).Contains(sampleRate))
        return true;
    const int32_t rate = 65536;
    return context.Fail(&sampleRate, &rate,
                        LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_RECORD_SAMPLE_RATE));
}

bool SignalSourceSettings::operator==(const SignalSourceSettings& o) const
{
    return std::equal(acOn, acOn + 4, o.acOn) && std::equal(dcOn, dcOn + 4, o.dcOn) && tachoOn == o.tachoOn &&
           sampleRate == o.sampleRate && flag == o.flag && acCount == o.acCount && dcCount == o.dcCount &&
           tachoCount == o.tachoCount && group == o.group;
}

namespace
{
// The stored lengths are minutes whatever unit they are shown in (the
// unit only chooses how the settings read and type them). A float of
// minutes cannot hold most whole seconds exactly (10 s is 0.16666667 min,
// 10.0000002 s): the length is taken to the nearest millisecond, so a typed
// 10 s records 10 s and not one block more.
int64_t ticks_of(float minutes)
{
    // 60'000 ms to the minute, then 10'000 ticks to the ms. For 10 s the product is about
    // 10000.0003, which rounds to 10000 and gives 100'000'000 ticks; scaling straight to ticks
    // would give about 3 more.
    return std::llround(static_cast<double>(minutes) * 60'000.0) * 10'000;
}
} // namespace

int64_t RecordSettings::GetDurationTicks() const
{
    return ticks_of(length);
}

int64_t RecordSettings::GetPretriggerTicks() const
{
    return ticks_of(pretrigger);
}

bool RecordSettings::CheckLimits(LimitCheckContext& context, float maxPretrigger)
{
    bool ok = true;
    const float zero = 0.0f;
    // Written as a negated >= so that a NaN fails too. Fail stands to the left of && here and
    // below: with ok first, an earlier failure would skip the call, and later fields would be
    // neither reported nor repaired.
    if (!(length >= 0.0f))
        ok =
            context.Fail(&length, &zero, LimitViolation(VIOLATION_NEGATIVE, LIMIT_PARAM_RECORD_LENGTH)) && ok;
    // The cast turns a negative value into a large one, so one comparison covers both ends of 0 to
    // 2.
    if (!(static_cast<uint32_t>(startOfRecording) < 3)) {
        const KR7_RecorderTrigger freeRun = KR7_REC_TRIGGER_FREERUN;
        ok = context.Fail(&startOfRecording, &freeRun,
                          LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_RECORD_START)) &&
             ok;
    }
    if (!(pretrigger >= 0.0f))
        ok = context.Fail(&pretrigger, &zero,
                          LimitViolation(VIOLATION_NEGATIVE, LIMIT_PARAM_RECORD_PRETRIGGER)) &&
             ok;
    // Comes after the test for negative values, so a pretrigger just repaired to 0 is compared as
    // 0. With a maximum of 10, a pretrigger of 12 becomes 0 when repairing; with a maximum below 0
    // it is reported instead.
    if (!(pretrigger <= maxPretrigger)) {
        // 0 is the repair only where it is itself allowed.
        const LimitViolation above(VIOLATION_ABOVE_MAXIMUM, LIMIT_PARAM_RECORD_PRETRIGGER,
                                   make_limit(kLimitKindOrder, maxPretrigger));
        if (context.repair && zero <= maxPretrigger) {
            pretrigger = zero;
        } else {
            context.Report(above);
            ok = false;
        }
    }
    // Level and channel matter only to the amplitude start, so they go unchecked for the others. A
    // start repaired above is free run by now and leaves here as well.
    if (startOfRecording != KR7_REC_TRIGGER_AMPLITUDE)
        return ok;
    if (triggerLevel == 0.0f) {
        const float level = 1.0f;
        ok = context.Fail(&triggerLevel, &level,
                          LimitViolation(VIOLATION_NOT_ALLOWED, LIMIT_PARAM_RECORD_TRIGGER_LEVEL)) &&
             ok;
    }
    if (triggerChannel < 4)
        return ok;
    const uint8_t first = 0;
    return context.Fail(&triggerChannel, &first,
                        LimitViolation(VIOLATION_INVALID, LIMIT_PARAM_RECORD_TRIGGER_CHANNEL)) &&
           ok;
}

bool RecordSettings::operator==(const RecordSettings& o) const
{
    // The floats are compared exactly, and a NaN in one of them makes the settings unequal even to
    // themselves.
    return length == o.length && startOfRecording == o.startOfRecording && triggerLevel == o.triggerLevel &&
           triggerChannel == o.triggerChannel && pretrigger == o.pretrigger &&
           lengthTimeUnit == o.lengthTimeUnit && pretriggerTimeUnit == o.pretriggerTimeUnit;
}

} // namespace k7700
