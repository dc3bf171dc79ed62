#pragma once
// Stored references: the result of a measurement that later readings of the
// same item are compared with, one value for a one-value measurement or a
// spectrum. A reference record is the 131-byte record header, the type
// record when the header's type flag is set (else the loading buffer's type
// applies), one sensor block (AC types) or sensor-type block (DC types) per
// set channel flag, and then the values: one f64, n f64 ("Ref_%05d.bin") or
// n f32 (the project's "references" file).
//
// The "references" file: a u64 offset of the index at 0, the records from
// offset 8 up to the index, and the index to the end of the file: entries of
// a u32 item id and a u64 record offset; a later entry of an id wins.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/io/datarecordheader.h"
#include "core/io/stream.h"
#include "model/celltype/datacelltype.h"

namespace k7700
{

class Reference
{
  public:
    Reference() = default;
    virtual ~Reference() = default;
    virtual void Clear() = 0;
    // Reads the record as it is stored in a "Ref_%05d.bin" file or, with
    // `indexed`, in the "references" file.
    virtual bool ReadStored(Stream& stream, const DataCellTypeParam* bufferType, bool indexed) = 0;

    // Reads the header, the type (from the stream when the type flag is
    // set, else a copy of `bufferType`; false without one) and drops the
    // sensor blocks. False on a short read or a failed block.
    bool ReadHeader(Stream& stream, const DataCellTypeParam* bufferType);

    // The kind of the stored value: 0 for a level in dB (the header version
    // of older records, which kept levels in dB), else a value in the unit
    // of `type`.
    uint32_t UnitKind() const { return header.headerVersion; }

    DataRecordHeader header;
    DataCellTypeParam type;
};

class ReferenceValue : public Reference
{
  public:
    void Clear() override {}
    bool ReadStored(Stream& stream, const DataCellTypeParam* bufferType, bool) override
    {
        return Read(stream, bufferType);
    }
    bool Read(Stream& stream, const DataCellTypeParam* bufferType);

    double value = 0.0;
};

class ReferenceSpectrum : public Reference
{
  public:
    void Clear() override { values.clear(); }
    bool ReadStored(Stream& stream, const DataCellTypeParam* bufferType, bool indexed) override
    {
        return indexed ? ReadFloats(stream, bufferType) : Read(stream, bufferType);
    }
    // n f64 values (a "Ref_%05d.bin" file); on failure cleared.
    bool Read(Stream& stream, const DataCellTypeParam* bufferType);
    // n f32 values widened to f64 (the "references" file); on failure cleared.
    bool ReadFloats(Stream& stream, const DataCellTypeParam* bufferType);

    std::vector<double> values;

  private:
    bool ReadValues(Stream& stream, const DataCellTypeParam* bufferType, uint32_t bytesPerValue);
};

// "Ref_%05d.bin" of the item id in the folder: the item's own reference file.
std::wstring reference_file_in(const std::wstring& folder, int32_t id);

// Loads a measurement's reference: from `indexed` (the project's
// "references" file positioned at the item's record; null when the project
// has none for it), else from the file `refFile` ("Ref_%05d.bin" of the
// item). False when neither reads.
bool load_reference(Reference& reference, Stream* indexed, const std::wstring& refFile,
                    const DataCellTypeParam& bufferType);

// The project's reader of "references": the file stays open for the
// buffers that load their reference through it.
class ReferencesFile : public StreamFileBuffered
{
  public:
    // Empties the index, opens the file and reads its index. True when the
    // index was read to the end (also when empty); false when the file
    // cannot be opened, its index offset cannot be read or lies outside the
    // file, and false with an empty index when an entry is cut short.
    bool Open(const std::wstring& path);
    // The record offset of the id.
    std::optional<uint64_t> Find(int32_t id) const;
    // Closes the file; the index stays until the next Open.
    bool Close() { return StreamFileBuffered::Close(); }

  private:
    std::map<int32_t, uint64_t> index_;
};

} // namespace k7700
