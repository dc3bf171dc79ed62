/*
 * Reads reference records, either from a file that holds a single record or from a shared file
 * with an index of many. ReadHeader takes the part common to both kinds of reference and leaves
 * the stream at the first value, where ReferenceValue reads one double and ReferenceSpectrum a
 * whole run. load_reference tries the shared stream first and the item's own file second.
 * ReferencesFile maps item ids to record offsets, and the stream must stand at the found offset
 * before a record is read from it.
 */
#include "model/buffer/reference.h"

#include <cstring>

#include "core/base/instrumentlimits.h"
#include "core/base/sensor.h"
#include "core/fs/filesystem.h"
#include "platform/sys/wformat.h"

namespace k7700
{

namespace
{

// Index entries: u32 item id, u64 record offset.
constexpr int64_t kIndexEntrySize = 12;
// The index offset word at the start of the file.
constexpr int64_t kIndexOffsetSize = 8;

} // namespace

bool Reference::ReadHeader(Stream& stream, const DataCellTypeParam* bufferType)
{
    if (!header.Read(stream))
        return false;
    if (header.hasTypeBlock != 0) {
        type = DataCellTypeParam::Default();
        if (!type.Read(stream))
            return false;
    } else {
        if (bufferType == nullptr)
            return false;
        type = *bufferType;
    }
    // The type has to be settled by now, because it decides whether a set channel flag announces a
    // sensor block or a sensor-type block.
    const int effective = static_cast<int>(type.GetEffectiveType());
    const uint8_t flags[2] = {header.hasChannelBlock0, header.hasChannelBlock1};
    // The blocks are parsed only to move the stream past them; if one were left unread, its bytes
    // would be taken for the first values.
    for (const uint8_t flag : flags) {
        if (flag == 0)
            continue;
        if (is_ac_type(effective)) {
            Sensor sensor = Sensor::Default();
            if (!sensor.Read(stream))
                return false;
        } else if (is_dc_type(effective)) {
            SensorType sensorType = SensorType::Default();
            if (!sensorType.Read(stream))
                return false;
        } else {
            // No block layout fits this type, so the start of the values cannot be found. With
            // both flags clear such a type still passes.
            return false;
        }
    }
    return true;
}

bool ReferenceValue::Read(Stream& stream, const DataCellTypeParam* bufferType)
{
    Clear();
    return ReadHeader(stream, bufferType) && stream.Read(&value, sizeof value);
}

bool ReferenceSpectrum::Read(Stream& stream, const DataCellTypeParam* bufferType)
{
    return ReadValues(stream, bufferType, sizeof(double));
}

bool ReferenceSpectrum::ReadFloats(Stream& stream, const DataCellTypeParam* bufferType)
{
    return ReadValues(stream, bufferType, sizeof(float));
}

bool ReferenceSpectrum::ReadValues(Stream& stream, const DataCellTypeParam* bufferType,
                                   uint32_t bytesPerValue)
{
    Clear();
    if (!ReadHeader(stream, bufferType))
        return false;
    const uint32_t count = header.valueCount;
    // The count is taken only when its values fit in what the stream holds.
    const int64_t position = stream.Tell();
    const int64_t size = stream.Size();
    // The product is formed in 64 bits because count times 8 can exceed 32 bits. With 4000 bytes
    // left, 1000 floats pass, while 1000 doubles need 8000 and fail before the buffer is
    // allocated.
    if (position < 0 || size < position ||
        static_cast<uint64_t>(count) * bytesPerValue > static_cast<uint64_t>(size - position)) {
        stream.error = STREAM_END_OF_DATA;
        return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(count) * bytesPerValue);
    // A count of zero is valid and ends in success with no values.
    if (!raw.empty() && !stream.Read(raw.data(), static_cast<uint32_t>(raw.size()))) {
        Clear();
        return false;
    }
    values.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (bytesPerValue == sizeof(float)) {
            float f;
            std::memcpy(&f, raw.data() + static_cast<size_t>(i) * sizeof f, sizeof f);
            values[i] = f;
        } else {
            std::memcpy(&values[i], raw.data() + static_cast<size_t>(i) * sizeof(double), sizeof(double));
        }
    }
    return true;
}

// Id 42 gives Ref_00042.bin; ids of more than five digits are not cut.
std::wstring reference_file_in(const std::wstring& folder, int32_t id)
{
    return join_path(folder, sys::wformat(L"Ref_%05d.bin", id));
}

bool load_reference(Reference& reference, Stream* indexed, const std::wstring& refFile,
                    const DataCellTypeParam& bufferType)
{
    // A failed indexed read is not final: the second attempt reads the header and type afresh, so
    // nothing half read is kept.
    if (indexed != nullptr && reference.ReadStored(*indexed, &bufferType, true))
        return true;
    StreamFileBuffered file;
    return file.OpenRead(refFile) && reference.ReadStored(file, &bufferType, false);
}

bool ReferencesFile::Open(const std::wstring& path)
{
    index_.clear();
    StreamFileBuffered::Close();
    if (!OpenRead(path))
        return false;
    uint64_t indexOffset = 0;
    if (!SeekBegin(0) || !Read(&indexOffset, sizeof indexOffset))
        return false;
    const int64_t size = Size();
    // An index that would start inside the offset word or behind the end of
    // the file belongs to a damaged file.
    if (indexOffset < static_cast<uint64_t>(kIndexOffsetSize) || indexOffset > static_cast<uint64_t>(size) ||
        !SeekBegin(static_cast<int64_t>(indexOffset)))
        return false;
    int64_t remaining = size - static_cast<int64_t>(indexOffset);
    // Filled locally and moved into the member only at the end, so a broken entry cannot leave
    // half an index. An index at 1008 in a file of 1032 bytes leaves 24 bytes, two entries; 1038
    // bytes would leave 6 over and fail.
    std::map<int32_t, uint64_t> index;
    while (remaining > 0) {
        if (remaining < kIndexEntrySize)
            return false;
        uint8_t entry[kIndexEntrySize];
        if (!Read(entry, sizeof entry))
            return false;
        int32_t id;
        uint64_t offset;
        std::memcpy(&id, entry, sizeof id);
        std::memcpy(&offset, entry + sizeof id, sizeof offset);
        index[id] = offset;
        remaining -= kIndexEntrySize;
    }
    index_ = std::move(index);
    return true;
}

std::optional<uint64_t> ReferencesFile::Find(int32_t id) const
{
    const auto it = index_.find(id);
    if (it == index_.end())
        return std::nullopt;
    return it->second;
}

} // namespace k7700
