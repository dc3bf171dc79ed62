/*
 * Turns an online script into nested, size-prefixed blocks and back, and saves or loads it with a
 * check that both forms agree. Writing runs from the script through the header and its lists to
 * the modules and measurements; a record's StoredSize is computed first, because the size word
 * precedes the fields. Reading follows the same field order, starts records from defaults and
 * holds stored counts against the bytes left before allocating. Field order, size sums and
 * comparisons therefore have to change together. SaveToFile relies on that: its fresh file is
 * loaded again and must compare equal.
 */
#include "model/project/onlinescript.h"

#include <algorithm>
#include <cstring>

#include "core/base/numeric.h"
#include "core/fs/stagedfile.h"
#include "core/io/block.h"
#include "platform/sys/codepage.h"

namespace k7700
{

namespace
{

// Size word, threshold, kind, upper limit; the text adds its own size.
constexpr uint32_t kConditionFixedSize = 24;
// Size word, enabled, output number, value 3, six reals; the text adds its own.
constexpr uint32_t kLoopFixedSize = 61;
// Size word, AC, DC and tacho enables, the name; the point settings add theirs.
constexpr uint32_t kModuleFixedSize = 4 + 4 + 4 + 1 + 32;
// Size word, counts, interval, flags 1 to 4, reserved bytes, flag 5, engine flag.
constexpr uint32_t kHeaderFixedSize = 54;
// The smallest stored relay alarm and current loop: with an empty text.
constexpr uint32_t kRelayMinSize = 29;
// An empty text still takes 4 bytes of its own, so the smallest loop block is 61 + 4 = 65 bytes.
constexpr uint32_t kLoopMinSize = kLoopFixedSize + 4;
// Any block: its size word.
constexpr uint32_t kBlockMinSize = 4;

// The stream's own code is the more exact one and wins; the fallback covers a step that failed
// without setting an error on the stream, so a failure can't come back as STREAM_OK.
int32_t ErrorOf(const Stream& stream, int32_t fallback)
{
    return stream.error != STREAM_OK ? stream.error : fallback;
}

// Must give exactly the bytes WriteList produces, since the header's size word is built from it.
// An empty list takes 4 bytes; two current loops with empty texts take 4 + 2 x 65 = 134.
template <typename T> uint32_t StoredSizes(const std::vector<T>& records)
{
    uint32_t total = 4; // the count
    for (const T& record : records) {
        // RelayDef names its size method differently. The choice is made at compile time, so a
        // record type needs just the method its own branch calls.
        if constexpr (std::is_same_v<T, RelayDef>)
            total += record.GetStoredSize();
        else
            total += record.StoredSize();
    }
    return total;
}

// The count goes through the writer of the open block, the records straight to the same stream, so
// they land inside that block right behind their count.
template <typename T> bool WriteList(BlockWriter& w, Stream& stream, const std::vector<T>& records)
{
    if (!w.WriteInt32(static_cast<uint32_t>(records.size())))
        return false;
    return std::all_of(records.begin(), records.end(), [&](const T& record) { return record.Write(stream); });
}

// A stored count, bounded by what remains of the block, then that many
// records, each starting from `prototype` and read while the block holds data.
template <typename T>
bool ReadList(BlockReader& r, std::vector<T>& records, const T& prototype, uint32_t minSize)
{
    records.clear();
    uint32_t count = 0;
    // The product is taken in 64 bits: a count of 0x40000000 with a 4-byte minimum would wrap to 0
    // in 32 bits and pass the check. It comes before reserve, so a damaged count can't ask for
    // more records than the block could hold.
    if (!r.ReadInt32(count) || !r.CheckRemaining(uint64_t(count) * minSize))
        return false;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        T record = prototype;
        if (!r.ReadNested(record))
            return false;
        records.push_back(std::move(record));
    }
    return true;
}

// The measurement block: its size, then the item's own block.
bool WriteMeas(Stream& stream, const k7700_item& item)
{
    // The outer block holds nothing but the item's block, so its size is that block plus one size
    // word: an item of 100 bytes gives 104.
    BlockWriter w;
    return w.Begin(stream, item.StoredSize() + 4) && item.Write(stream) && w.End();
}

bool ReadMeas(Stream& stream, k7700_item& item)
{
    // The item's fields start from the defaults, so those a shorter stored block lacks don't keep
    // values from an earlier use of the item.
    item = k7700_item::Default();
    BlockReader r;
    return r.Begin(stream) && r.ReadNested(item) && r.End();
}

// A count of records that each take at least `minSize` bytes must fit into
// what remains of the stream.
bool CountFits(Stream& stream, int32_t count, uint32_t minSize)
{
    // The comparison is signed and 64 bits wide, so a negative count or a position past the end is
    // refused as well. With 4-byte blocks and 3999 bytes left, a count of 999 passes (3996) and
    // 1000 does not (4000).
    const int64_t remaining = stream.Size() - stream.Tell();
    if (count < 0 || remaining < 0 || int64_t(count) * minSize > remaining) {
        stream.error = STREAM_BLOCK_OVERRUN;
        return false;
    }
    return true;
}

} // namespace

// ------------------------------------------------------------ OnlineCondition

uint32_t OnlineCondition::StoredSize() const
{
    // The text \"AB\" takes 4 + 2 x 2 = 8 bytes, which makes a block of 24 + 8 = 32.
    return kConditionFixedSize + stored_size(text);
}

bool OnlineCondition::Write(Stream& stream) const
{
    // The chain stops at the first failing step, so nothing more is written to the block after an
    // error. Its order is the storage order and has to match Read.
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteString(text) && w.WriteInt64(threshold) &&
           w.WriteInt32(kind) && w.WriteInt64(upperLimit) && w.End();
}

bool OnlineCondition::Read(Stream& stream)
{
    *this = OnlineCondition();
    // Fields are read straight into the record, so after a failure it holds a mix of stored values
    // and defaults; the caller has to go by the result.
    BlockReader r;
    return r.Begin(stream) && r.ReadString(text) && r.ReadInt64(threshold) && r.ReadInt32(kind) &&
           r.ReadInt64(upperLimit) && r.End();
}

bool OnlineCondition::operator==(const OnlineCondition& o) const
{
    // A plain == would make a condition with a NaN limit differ from itself, and a script holding
    // it would be refused at load and save.
    return text == o.text && is_equal_or_nan(threshold, o.threshold) && kind == o.kind &&
           is_equal_or_nan(upperLimit, o.upperLimit);
}

// -------------------------------------------------------- OnlineConditionMeas

const OnlineConditionMeas& OnlineConditionMeas::Default()
{
    // Built once, on the first call, and then shared by reference. The code page is the one in
    // force at that first call; Read and ReadHeader copy the record before they change it.
    static const OnlineConditionMeas record = [] {
        OnlineConditionMeas made;
        k7700_item::MakeDefaultMeas(made.meas);
        made.meas.code_page = sys::ansi_code_page();
        return made;
    }();
    return record;
}

uint32_t OnlineConditionMeas::StoredSize() const
{
    // The 4 is the size word of the outer block; the measurement and the condition count their own
    // size words.
    return 4 + meas.StoredSize() + condition.StoredSize();
}

bool OnlineConditionMeas::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && meas.Write(stream) && condition.Write(stream) && w.End();
}

bool OnlineConditionMeas::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    return r.Begin(stream) && r.ReadNested(meas) && r.ReadNested(condition) && r.End();
}

bool OnlineConditionMeas::operator==(const OnlineConditionMeas& o) const
{
    return meas == o.meas && condition == o.condition;
}

// ---------------------------------------------------------- OnlineScriptExtra

bool OnlineScriptExtra::Write(Stream& stream) const
{
    // Stores the constant 200 in place of byteCount, because the block has a fixed size and
    // carries the whole array whatever the record's count says.
    BlockWriter w;
    return w.Begin(stream, kStoredSize) && w.WriteInt32(valueA) && w.WriteInt32(valueB) &&
           w.WriteByte(valueC) && w.WriteInt32(valueD) && w.WriteByte(valueE) && w.WriteByte(valueF) &&
           w.WriteInt32(kBytes) && w.WriteRaw(bytes, kBytes) && w.End();
}

bool OnlineScriptExtra::Read(Stream& stream)
{
    *this = OnlineScriptExtra();
    BlockReader r;
    // All 200 byte positions are read whatever the stored byte count says.
    return r.Begin(stream) && r.ReadInt32(valueA) && r.ReadInt32(valueB) && r.ReadByte(valueC) &&
           r.ReadInt32(valueD) && r.ReadByte(valueE) && r.ReadByte(valueF) && r.ReadInt32(byteCount) &&
           r.ReadBytes(bytes, kBytes) && r.End();
}

bool OnlineScriptExtra::operator==(const OnlineScriptExtra& o) const
{
    // A stored count above 200 compares the 200 bytes there are.
    const uint32_t compared = std::min(byteCount, kBytes);
    // The counts are compared before the bytes, so by the time memcmp runs both records name the
    // same number and either one can set the length. Bytes beyond the count are ignored: with a
    // count of 50, a difference at index 60 doesn't matter.
    return valueA == o.valueA && valueB == o.valueB && valueC == o.valueC && valueD == o.valueD &&
           valueE == o.valueE && valueF == o.valueF && byteCount == o.byteCount &&
           std::memcmp(bytes, o.bytes, compared) == 0;
}

// --------------------------------------------------------- CurrentLoopSetting

uint32_t CurrentLoopSetting::StoredSize() const
{
    // A text of three UTF-16 units gives 61 + 4 + 6 = 71 bytes.
    return kLoopFixedSize + stored_size(text);
}

bool CurrentLoopSetting::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && w.WriteBool(enabled) && w.WriteInt32(outputNumber) &&
           w.WriteInt32(value3) && w.WriteInt64(lowValue) && w.WriteInt64(highValue) && w.WriteInt64(real3) &&
           w.WriteInt64(real4) && w.WriteInt64(real5) && w.WriteInt64(real6) && w.WriteString(text) &&
           w.End();
}

bool CurrentLoopSetting::Read(Stream& stream)
{
    *this = CurrentLoopSetting();
    BlockReader r;
    return r.Begin(stream) && r.ReadBool(enabled) && r.ReadInt32(outputNumber) && r.ReadInt32(value3) &&
           r.ReadInt64(lowValue) && r.ReadInt64(highValue) && r.ReadInt64(real3) && r.ReadInt64(real4) &&
           r.ReadInt64(real5) && r.ReadInt64(real6) && r.ReadString(text) && r.End();
}

bool CurrentLoopSetting::operator==(const CurrentLoopSetting& o) const
{
    // These reals compare exactly, unlike those of a condition. One NaN makes the record differ
    // from itself, which LoadFromFile turns into kScriptVerifyFailed.
    return enabled == o.enabled && outputNumber == o.outputNumber && value3 == o.value3 &&
           lowValue == o.lowValue && highValue == o.highValue && real3 == o.real3 && real4 == o.real4 &&
           real5 == o.real5 && real6 == o.real6 && text == o.text;
}

// --------------------------------------------------------- OnlineScriptModule

uint32_t OnlineScriptModule::StoredSize() const
{
    // The fixed part is 45 bytes: the size word, two groups of four enable bytes, the tacho byte
    // and the 32 name bytes.
    return point.StoredSize() + kModuleFixedSize;
}

bool OnlineScriptModule::Write(Stream& stream) const
{
    BlockWriter w;
    return w.Begin(stream, StoredSize()) && point.Write(stream) && w.WriteRaw(acEnabled, kAcInputs) &&
           w.WriteRaw(dcEnabled, kDcInputs) && w.WriteByte(tachoEnabled) && w.WriteRaw(name, kNameBytes) &&
           w.End();
}

bool OnlineScriptModule::Read(Stream& stream)
{
    *this = OnlineScriptModule();
    BlockReader r;
    return r.Begin(stream) && r.ReadNested(point) && r.ReadBytes(acEnabled, kAcInputs) &&
           r.ReadBytes(dcEnabled, kDcInputs) && r.ReadByte(tachoEnabled) && r.ReadBytes(name, kNameBytes) &&
           r.End();
}

bool OnlineScriptModule::operator==(const OnlineScriptModule& o) const
{
    // The name is compared as raw bytes over its full width, so two names that differ only behind
    // a zero byte count as different.
    return point == o.point && std::memcmp(acEnabled, o.acEnabled, kAcInputs) == 0 &&
           std::memcmp(dcEnabled, o.dcEnabled, kDcInputs) == 0 && tachoEnabled == o.tachoEnabled &&
           std::memcmp(name, o.name, kNameBytes) == 0;
}

// --------------------------------------------------------------- OnlineScript

void OnlineScript::Clear()
{
    // The counts go to zero together with the lists; HeaderEquals compares the counts, so they
    // must not lag behind.
    moduleCount = 0;
    measCount = 0;
    modules.clear();
    meases.clear();
}

void OnlineScript::SetCounts(int32_t moduleTotal, int32_t measTotal)
{
    Clear();
    // A negative total is taken as 0, which also keeps the cast to size_t below from turning it
    // into a huge size.
    moduleCount = std::max(moduleTotal, 0);
    measCount = std::max(measTotal, 0);
    modules.assign(size_t(moduleCount), OnlineScriptModule());
    meases.assign(size_t(measCount), k7700_item::Default());
}

void OnlineScript::SetModule(int32_t index, const OnlineScriptModule& module)
{
    // The sign is tested before the cast, since -1 as size_t would be the largest value there is.
    // The list never grows here; SetCounts has to come first.
    if (index >= 0 && size_t(index) < modules.size())
        modules[size_t(index)] = module;
}

void OnlineScript::SetMeas(int32_t index, const k7700_item& item)
{
    if (index >= 0 && size_t(index) < meases.size())
        meases[size_t(index)] = item;
}

uint32_t OnlineScript::HeaderStoredSize() const
{
    // With three empty lists and an empty name the block takes 54 + 223 + 3 x 4 + 4 = 293 bytes.
    return kHeaderFixedSize + OnlineScriptExtra::kStoredSize + StoredSizes(relayAlarms) +
           StoredSizes(currentLoops) + StoredSizes(conditions) + stored_size(name);
}

bool OnlineScript::WriteHeader(Stream& stream) const
{
    // The stored field order differs from the order of the size sum: flag 5 follows the three
    // lists and the engine flag comes last, behind the name. ReadHeader depends on exactly this
    // order.
    BlockWriter w;
    return w.Begin(stream, HeaderStoredSize()) && w.WriteInt32(moduleCount) && w.WriteInt32(measCount) &&
           w.WriteInt32(interval) && w.WriteBool(flag1) && w.WriteBool(flag2) && w.WriteBool(flag3) &&
           w.WriteBool(flag4) && w.WriteRaw(reserved, kReservedBytes) && extra.Write(stream) &&
           WriteList(w, stream, relayAlarms) && WriteList(w, stream, currentLoops) &&
           WriteList(w, stream, conditions) && w.WriteBool(flag5) && w.WriteString(name) &&
           w.WriteBool(engineFlag) && w.End();
}

bool OnlineScript::ReadHeader(Stream& stream)
{
    // Resets no plain field itself. Read hands it a fresh script, so what an older, shorter header
    // lacks keeps its default.
    BlockReader r;
    return r.Begin(stream) && r.ReadInt32(moduleCount) && r.ReadInt32(measCount) && r.ReadInt32(interval) &&
           r.ReadBool(flag1) && r.ReadBool(flag2) && r.ReadBool(flag3) && r.ReadBool(flag4) &&
           r.ReadBytes(reserved, kReservedBytes) && r.ReadNested(extra) &&
           ReadList(r, relayAlarms, RelayAlarmSetting(), kRelayMinSize) &&
           ReadList(r, currentLoops, CurrentLoopSetting(), kLoopMinSize) &&
           ReadList(r, conditions, OnlineConditionMeas::Default(), kBlockMinSize) && r.ReadBool(flag5) &&
           r.ReadString(name) && r.ReadBool(engineFlag) && r.End();
}

int32_t OnlineScript::Write(Stream& stream)
{
    // The lists decide, not the counts a caller may have set: Read takes the stored counts as the
    // number of blocks to expect.
    moduleCount = static_cast<int32_t>(modules.size());
    measCount = static_cast<int32_t>(meases.size());
    // The extra record is stored with a count of 200 in any case. Without this step a script
    // loaded with a smaller count would differ from its own saved file and fail the check in
    // SaveToFile.
    extra.byteCount = OnlineScriptExtra::kBytes;

    const uint32_t version = kFormatVersion;
    if (!stream.Write(&version, sizeof(version)) || !WriteHeader(stream))
        return ErrorOf(stream, STREAM_WRITE_FAILURE);
    for (const OnlineScriptModule& module : modules) {
        if (!module.Write(stream))
            return ErrorOf(stream, STREAM_WRITE_FAILURE);
    }
    for (const k7700_item& item : meases) {
        if (!WriteMeas(stream, item))
            return ErrorOf(stream, STREAM_WRITE_FAILURE);
    }
    return STREAM_OK;
}

int32_t OnlineScript::Read(Stream& stream)
{
    uint32_t version = 0;
    if (!stream.Read(&version, sizeof(version)))
        return ErrorOf(stream, STREAM_READ_FAILURE);
    // A foreign version returns before the reset below, so this function leaves the script as it
    // was.
    if (version != kFormatVersion)
        return kScriptBadVersion;

    *this = OnlineScript();
    // The reset above also empties machineTree, which the file doesn't hold; a caller that needs
    // it sets it after the load.
    if (!ReadHeader(stream))
        return ErrorOf(stream, STREAM_READ_FAILURE);

    // Every module and measurement block takes at least its size word: a
    // count the rest of the file cannot hold is refused before anything is
    // allocated for it.
    if (!CountFits(stream, moduleCount, kBlockMinSize))
        return ErrorOf(stream, STREAM_BLOCK_OVERRUN);
    modules.resize(size_t(moduleCount));
    for (OnlineScriptModule& module : modules) {
        if (!module.Read(stream))
            return ErrorOf(stream, STREAM_READ_FAILURE);
    }
    // Checked only now, because the module blocks have used up part of the stream and just the
    // rest can hold measurements.
    if (!CountFits(stream, measCount, kBlockMinSize))
        return ErrorOf(stream, STREAM_BLOCK_OVERRUN);
    meases.resize(size_t(measCount));
    for (k7700_item& item : meases) {
        if (!ReadMeas(stream, item))
            return ErrorOf(stream, STREAM_READ_FAILURE);
    }
    return STREAM_OK;
}

int32_t OnlineScript::LoadFromFile(const std::wstring& path)
{
    const int32_t code = load_file_safely(path, [this](const std::wstring& file) {
        // Emptied at the start of each attempt, so modules and measurements of a failed attempt
        // don't remain when another version of the file is tried.
        Clear();
        StreamFile stream;
        if (!stream.OpenRead(file))
            return ErrorOf(stream, STREAM_OPEN_FAILURE);
        if (const int32_t read = Read(stream); read != STREAM_OK)
            return read;
        // A script that differs from itself (a real that is no number where
        // the comparison is exact) would fail every save's check: it is
        // refused as it would be at its save, and a previous version is
        // taken instead.
        return *this == *this ? STREAM_OK : kScriptVerifyFailed;
    });
    // A failed read may have filled part of the lists. Header fields it had already taken over
    // stay, as Clear leaves them alone.
    if (code != STREAM_OK)
        Clear();
    return code;
}

int32_t OnlineScript::SaveToFile(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    // Room for a small script without regrowth, not a limit.
    bytes.reserve(4096);
    StreamMem memory;
    memory.AttachVector(&bytes);
    // The whole script is first written to memory, so a failure here returns before the stored
    // file is touched.
    if (const int32_t code = Write(memory); code != STREAM_OK)
        return code;
    memory.Detach();
    // The fresh file must read back as this script before it replaces the
    // stored one: a script that fails its own check is refused.
    return save_file_safely(path, bytes.data(), bytes.size(),
                            [this](const std::wstring& fresh) { return VerifyFile(fresh); });
}

int32_t OnlineScript::VerifyFile(const std::wstring& path) const
{
    // Loads into a script of its own, so the one being saved is not changed by the check.
    OnlineScript stored;
    stored.LoadFromFile(path);
    return stored == *this ? STREAM_OK : kScriptVerifyFailed;
}

bool OnlineScript::HeaderEquals(const OnlineScript& o) const
{
    return moduleCount == o.moduleCount && measCount == o.measCount && interval == o.interval &&
           flag1 == o.flag1 && flag2 == o.flag2 && flag3 == o.flag3 && flag4 == o.flag4 &&
           std::memcmp(reserved, o.reserved, kReservedBytes) == 0 && extra == o.extra &&
           relayAlarms == o.relayAlarms && currentLoops == o.currentLoops && conditions == o.conditions &&
           flag5 == o.flag5 && name == o.name && engineFlag == o.engineFlag;
}

bool OnlineScript::operator==(const OnlineScript& o) const
{
    // The machine tree is left out because it isn't stored: compared, it would make a script that
    // has one fail the check of its own file.
    return HeaderEquals(o) && modules == o.modules && meases == o.meases;
}

} // namespace k7700
