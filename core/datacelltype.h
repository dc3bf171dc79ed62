#pragma once
// The data-cell type record: what one measurement cell measures. A fixed
// 408-byte value record (data type, subtype, the parameter record of the
// effective type, the inner type and the Density/MinMax extension), copied
// whole into project items, buffers and the header of every data file, and
// stored only in its versioned block form:
//
//   u32 block size, u32 dataType, u32 subtype,
//   u32 innerType                       (data types 34 and 35 only)
//   the block of the effective type's parameter record (none for 26, 27)
//   u32 16, duration, densityInterval, bandsPerInterval   (34 only)
//   u32 8, duration                                       (35 only)
//
// The size words that exist only in memory (`size`, `reserved`, the leading
// word of each parameter record and of the extension) are never stored.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/datacellparams.h"
#include "core/datatype.h"

namespace k7700
{

class Stream;

// The stream's error code for a record whose effective type has no
// parameter record (0, 34 to 46, above 56).
constexpr int32_t kErrorUnknownDataType = 7;

#pragma pack(push, 4)
struct DataCellTypeParam {
    // The default record: an overall (type 1) value with its defaults,
    // subtype 0, inner type 1, extension zero.
    DataCellTypeParam();
    static const DataCellTypeParam& Default();

    // The data type, or the inner type for Density (34) and MinMax (35).
    DataType GetEffectiveType() const;
    // A value typed in by hand: subtype 1000 and a data type (not the
    // effective type) that can be entered by hand.
    bool IsManualEntry() const;

    // Replaces the whole record by the one stored at the stream's position.
    // On false the stream's code tells why and the record holds what had
    // been read; callers discard it.
    bool Read(Stream& stream);
    // Refreshes the legacy fields of the parameter record from their newer
    // forms (so it is not read-only), then writes the stored form.
    bool Write(Stream& stream);
    // The size Write declares for the outer block.
    uint32_t StoredSize() const;
    uint32_t SerializedSize() const { return StoredSize(); }

    uint32_t size; // 408, in memory only
    DataType dataType;
    KR7_Subtype subtype;
    uint32_t reserved;     // 0; neither stored nor read
    DataCellParams params; // the record of the effective type
    DataType innerType;    // what Density and MinMax condense
    DataCellExtension extension;
    uint8_t alignment[4];

  private:
    struct Blank {
    };
    explicit DataCellTypeParam(Blank);
};
#pragma pack(pop)

static_assert(sizeof(DataCellTypeParam) == 408, "the data-cell type record is 408 bytes");
static_assert(std::is_trivially_copyable_v<DataCellTypeParam>, "the record is copied as its bytes");
static_assert(offsetof(DataCellTypeParam, size) == 0);
static_assert(offsetof(DataCellTypeParam, dataType) == 4);
static_assert(offsetof(DataCellTypeParam, subtype) == 8);
static_assert(offsetof(DataCellTypeParam, reserved) == 12);
static_assert(offsetof(DataCellTypeParam, params) == 16);
static_assert(offsetof(DataCellTypeParam, innerType) == 384);
static_assert(offsetof(DataCellTypeParam, extension) == 388);
static_assert(offsetof(DataCellTypeParam, extension) + offsetof(DensityParams, duration) == 392);
static_assert(offsetof(DataCellTypeParam, extension) + offsetof(DensityParams, densityInterval) == 396);
static_assert(offsetof(DataCellTypeParam, extension) + offsetof(DensityParams, bandsPerInterval) == 400);

// ------------------------------------------------ per-type parameter records

// Whether an effective type has a parameter record (1 to 33 and 47 to 56,
// 26 and 27 included: their record is empty and they store no block).
bool is_known_effective_type(int32_t type);
// Whether the type stores a parameter block (known, and not 26 or 27).
bool has_params_block(int32_t type);
// The type's constant default parameter record; all zero for a type that
// has none.
const DataCellParams& default_params(int32_t type);
// The size of the type's parameter block (size word included); 0 for a
// type without one.
uint32_t params_stored_size(int32_t type);
// The block reader and writer of the type's parameter record. Reading
// starts from the type's defaults; writing refreshes the legacy fields in
// `params` first. A type without a block fails with code 7.
bool read_params(int32_t type, DataCellParams& params, Stream& stream);
bool write_params(int32_t type, DataCellParams& params, Stream& stream);

// The shift index of an aps resolution: 0 below 8, else floor(log2(v)) - 2,
// so that 4 shifted left by it gives back the powers of two from 8 on.
uint8_t aps_resolution_shift(uint32_t resolution);

} // namespace k7700
