// Defaults, block reader and block writer of the data-cell type record and
// its parameter records, driven by the field catalogue. The parameter
// records are handled as their bytes: each field is copied out of and back
// into the record at its catalogue offset, nested records through their own
// readers and writers.

#include <algorithm>
#include <array>
#include <cstring>

#include "core/base/freqtables.h"
#include "core/io/block.h"
#include "core/io/packed.h"
#include "core/io/stream.h"
#include "model/celltype/datacelltype.h"
#include "model/celltype/datacelltype_catalog.h"

namespace k7700
{

using cell::FieldKind;
using cell::FieldSpec;
using cell::LegacyRule;
using cell::RecordSpec;

namespace
{

// Goes into the first word of a unit slot. The unit itself starts 4 bytes further on, which is why
// the unit cases below work at place + 4.
constexpr uint32_t kUnitSlotSize = 36;

// `base` is the start of a parameter record, which lies at 16 in the record.
uint8_t* place_of(uint8_t* base, uint16_t recordOffset)
{
    return base + (recordOffset - 16);
}

const RecordSpec& spec_record()
{
    return *cell::record_spec(DT_SPEC);
}

// A 2-byte field by the field rule (the block reader has no 2-byte form).
bool read_half(BlockReader& reader, uint16_t& value)
{
    return reader.ReadNested([&] { return reader.ReadRaw(&value, 2); });
}

// A nested record read by its own reader, but only when the enclosing
// block still holds data; otherwise it keeps its default.
template <typename Record> bool read_nested(BlockReader& reader, uint8_t* place)
{
    return reader.ReadNested([&] {
        // The record is worked on as a copy, because its place in the byte buffer need not be
        // aligned for its type. The copy is stored back even when the read fails, so the buffer
        // may then hold a partly read record.
        Record record = packed::load<Record>(place);
        const bool read = record.Read(*reader.stream());
        packed::store(place, record);
        return read;
    });
}

void apply_defaults(const RecordSpec& spec, uint8_t* base);

// Writes the catalogue default of one field at its place. The kind decides how many bytes are
// written and how the default value is converted.
void apply_default(const FieldSpec& field, uint8_t* base)
{
    uint8_t* place = place_of(base, field.offset);
    switch (field.kind) {
    case FieldKind::Byte:
    case FieldKind::Flag:
        *place = static_cast<uint8_t>(field.value);
        return;
    case FieldKind::Half:
        packed::store(place, static_cast<uint16_t>(field.value));
        return;
    case FieldKind::Word:
    case FieldKind::Enum:
    case FieldKind::RemovedBlock:
        // The detour through a signed 64-bit integer lets a negative default wrap to its 32-bit
        // pattern: -1 becomes 0xFFFFFFFF. Converting a negative floating-point value straight to
        // an unsigned type is undefined.
        packed::store(place, static_cast<uint32_t>(static_cast<int64_t>(field.value)));
        return;
    case FieldKind::Float:
    case FieldKind::MemoryOnly:
        packed::store(place, static_cast<float>(field.value));
        return;
    case FieldKind::Double:
        packed::store(place, field.value);
        return;
    case FieldKind::Unit:
        // The slot needs both its size word and its unit. Reading replaces only the unit, so the
        // size word set here stays in force.
        packed::store(place, kUnitSlotSize);
        packed::store(place + 4, field.unit);
        return;
    case FieldKind::Window:
        packed::store(place, SpecWindowParams());
        return;
    case FieldKind::Orders:
        packed::store(place, OrdersParam());
        return;
    case FieldKind::Severity:
        packed::store(place, SorvuSeverity());
        return;
    case FieldKind::Spec:
        // The spectrum's own defaults must come first, since they clear the whole nested record.
        // The overrides of the enclosing record then replace single fields, with offsets counted
        // within the spectrum.
        apply_defaults(spec_record(), place);
        for (uint8_t i = 0; i < field.overrideCount; ++i)
            apply_default(field.overrides[i], place);
        return;
    case FieldKind::SignalSource:
        packed::store(place, SignalSourceSettings());
        return;
    case FieldKind::RecordSettings:
        packed::store(place, RecordSettings());
        return;
    }
}

// Brings a whole parameter record to its defaults. The buffer must hold at least memorySize bytes.
void apply_defaults(const RecordSpec& spec, uint8_t* base)
{
    // Clearing first gives the bytes that no field covers a fixed value of zero instead of
    // leftovers.
    std::memset(base, 0, spec.memorySize);
    // The size word fills the first four bytes, so a smaller record has no room for it. It is
    // stored before the fields, so a field placed there would win.
    if (spec.memorySize >= 4)
        packed::store(base, spec.sizeWord);
    for (uint32_t i = 0; i < spec.fieldCount; ++i)
        apply_default(spec.fields[i], base);
}

bool read_record(const RecordSpec& spec, uint8_t* base, Stream& stream);

// Reads one field into its place. Each scalar starts from the value already in the record, so a
// field beyond the end of a shorter block keeps its default. A false result means a failed read,
// not a missing field.
bool read_field(BlockReader& reader, const FieldSpec& field, uint8_t* base)
{
    uint8_t* place = place_of(base, field.offset);
    switch (field.kind) {
    case FieldKind::Byte:
        return reader.ReadByte(*place);
    case FieldKind::Flag: {
        // Read into a copy, so the record's flag changes only once the read has succeeded and the
        // value is limited to 0 or 1.
        uint8_t flag = *place;
        if (!reader.ReadByte(flag))
            return false;
        *place = flag > 1 ? 1 : flag; // older writers stored flags above 1
        return true;
    }
    case FieldKind::Half: {
        uint16_t value = packed::load<uint16_t>(place);
        if (!read_half(reader, value))
            return false;
        packed::store(place, value);
        return true;
    }
    case FieldKind::Word:
    case FieldKind::Enum: {
        uint32_t value = packed::load<uint32_t>(place);
        if (!reader.ReadInt32(value))
            return false;
        // A bound is exclusive, and a bound of 0 means no limit. With a bound of 5, a stored 4 is
        // kept and a stored 5 becomes 0.
        if (field.bound != 0 && value >= field.bound)
            value = 0;
        packed::store(place, value);
        return true;
    }
    case FieldKind::Float: {
        float value = packed::load<float>(place);
        if (!reader.ReadInt32(value))
            return false;
        packed::store(place, value);
        return true;
    }
    case FieldKind::Double: {
        double value = packed::load<double>(place);
        if (!reader.ReadInt64(value))
            return false;
        packed::store(place, value);
        return true;
    }
    case FieldKind::Unit:
        return reader.ReadNested([&] {
            Unit unit = packed::load<Unit>(place + 4);
            // The unit is loaded into a copy and put back whatever the result, as in read_nested;
            // the size word before it is not touched.
            const bool read = unit.Load(*reader.stream());
            packed::store(place + 4, unit);
            return read;
        });
    case FieldKind::Window:
        return read_nested<SpecWindowParams>(reader, place);
    case FieldKind::Orders:
        return read_nested<OrdersParam>(reader, place);
    case FieldKind::Severity:
        return read_nested<SorvuSeverity>(reader, place);
    case FieldKind::Spec:
        // Read by the spectrum reader from the type-4 defaults; a spectrum
        // beyond the end keeps the defaults of the enclosing record.
        return reader.ReadNested([&] { return read_record(spec_record(), place, *reader.stream()); });
    case FieldKind::SignalSource:
        return read_nested<SignalSourceSettings>(reader, place);
    case FieldKind::RecordSettings:
        return read_nested<RecordSettings>(reader, place);
    case FieldKind::RemovedBlock: {
        // The content of a removed block is skipped. Only its size word has a place in memory, and
        // the writer later resets that to the size of an empty block.
        uint32_t size = packed::load<uint32_t>(place);
        if (!reader.SkipBlock(size))
            return false;
        packed::store(place, size);
        return true;
    }
    // Has no bytes in the block. Consuming anything here would shift every field after it.
    case FieldKind::MemoryOnly:
        return true;
    }
    return true;
}

// The reader's half of the legacy rules, applied right after the field was
// read or left at its default.
void after_read(const FieldSpec& field, uint8_t* base)
{
    uint8_t* place = place_of(base, field.offset);
    switch (field.legacy) {
    case LegacyRule::FmaxLegacy: {
        // A positive older value replaces the linked field. Zero leaves that field alone, which is
        // what the writer stores when the sampling rate does not follow from fmax. Because this
        // runs as each field is passed, a linked field that comes later in the catalogue can still
        // overwrite the copy.
        const float fmaxLegacy = packed::load<float>(place);
        if (fmaxLegacy > 0.0f)
            packed::store(place_of(base, field.link), fmaxLegacy);
        return;
    }
    case LegacyRule::Avgnum: {
        uint8_t* legacy = place_of(base, field.link);
        // A count below 2 counts as not given, so the older byte supplies it: a count of 0 with an
        // older byte of 16 becomes 16, and the byte is set to 1. The older byte must come earlier
        // in the catalogue, or only its default would be seen here.
        if (packed::load<uint32_t>(place) < 2) {
            packed::store(place, static_cast<uint32_t>(*legacy));
            *legacy = 1;
        }
        return;
    }
    case LegacyRule::ApsResolution:
        // A resolution of 0 is rebuilt from the stored shift: shift 3 gives 4 << 3 = 32. This is
        // the inverse of aps_resolution_shift for powers of two from 4 up.
        if (packed::load<uint32_t>(place) == 0) {
            // A shift of 30 or 31 would push the 4 out of 32 bits and give
            // 0 again, which the writer stores as shift 0 (4 on the next
            // read); no writer makes such a byte, so it reads as the default.
            const uint32_t shift = *place_of(base, field.link) & 31u;
            packed::store(place, shift < 30 ? uint32_t(4) << shift : uint32_t(4));
        }
        return;
    default:
        return;
    }
}

// Reads one parameter record as a block of its own, from whatever state the buffer is in. On
// failure the buffer holds defaults mixed with the fields read so far.
bool read_record(const RecordSpec& spec, uint8_t* base, Stream& stream)
{
    // Must run before any field is read, because a block that ends early leaves its remaining
    // fields as they are here.
    apply_defaults(spec, base);
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    for (uint32_t i = 0; i < spec.fieldCount; ++i) {
        const FieldSpec& field = spec.fields[i];
        if (!read_field(reader, field, base))
            return false;
        // Runs for each field in turn, even one the block did not hold, so a rule can derive a
        // newer field from an older one that was read before it.
        after_read(field, base);
    }
    return reader.End();
}

// The writer's half of the legacy rules: the older fields take their values
// from the newer ones before the block is written.
void refresh_legacy(const RecordSpec& spec, uint8_t* base)
{
    for (uint32_t i = 0; i < spec.fieldCount; ++i) {
        const FieldSpec& field = spec.fields[i];
        uint8_t* place = place_of(base, field.offset);
        // An empty block consists of its 4-byte size word alone, so memory is made to agree with
        // what write_field puts out.
        if (field.kind == FieldKind::RemovedBlock)
            packed::store(place, uint32_t(4));
        switch (field.legacy) {
        case LegacyRule::AvgnumLegacy:
            *place = static_cast<uint8_t>(
                std::min<uint32_t>(packed::load<uint32_t>(place_of(base, field.link)), 255));
            break;
        case LegacyRule::FmaxLegacy: {
            const float fmax = packed::load<float>(place_of(base, field.link));
            const float fs = packed::load<float>(place_of(base, field.link2));
            // The rate counts as its own only if it is set and differs from the one fs_for_fmax
            // gives. The older fmax is then stored as 0, so that reading it back does not replace
            // the linked field.
            const bool ownRate = fs != 0.0f && double(fs) != double(fs_for_fmax(fmax));
            packed::store(place, ownRate ? 0.0f : fmax);
            break;
        }
        case LegacyRule::ApsResolutionLegacy:
            *place = aps_resolution_shift(packed::load<uint32_t>(place_of(base, field.link)));
            break;
        case LegacyRule::ApsValue:
            // The limit itself is not above it: 3200 stores 0, and anything larger stores 1.
            packed::store(place, uint32_t(packed::load<float>(place_of(base, field.link)) > 3200.0f ? 1 : 0));
            break;
        default:
            break;
        }
    }
}

bool write_record(const RecordSpec& spec, uint8_t* base, Stream& stream);

template <typename Record> bool write_nested(Stream& stream, uint8_t* place)
{
    Record record = packed::load<Record>(place);
    const bool written = record.Write(stream);
    // Without this step the refreshed values would be lost with the local copy, and memory would
    // differ from what was written.
    packed::store(place, record); // a writer may refresh fields of its own
    return written;
}

// Writes one field. Each kind must put out the same layout that read_field takes in, because
// fields carry no tags and are found by order alone.
bool write_field(BlockWriter& writer, const FieldSpec& field, uint8_t* base)
{
    uint8_t* place = place_of(base, field.offset);
    Stream& stream = *writer.stream();
    switch (field.kind) {
    case FieldKind::Byte:
        return writer.WriteByte(*place);
    case FieldKind::Flag:
        // Any non-zero byte is written as 1, matching the limit the reader applies.
        return writer.WriteByte(*place != 0 ? 1 : 0);
    case FieldKind::Half:
    case FieldKind::Word:
    case FieldKind::Enum:
    case FieldKind::Float:
    case FieldKind::Double:
        // These kinds are copied out unchanged, so the catalogue width must match the size the
        // reader uses: 2 bytes for a half, 4 for a word, enum or float, 8 for a double.
        return writer.WriteRaw(place, field.width);
    case FieldKind::Unit:
        return packed::load<Unit>(place + 4).Save(stream);
    case FieldKind::Window:
        return packed::load<SpecWindowParams>(place).Write(stream);
    case FieldKind::Orders:
        return packed::load<OrdersParam>(place).Write(stream);
    case FieldKind::Severity:
        return packed::load<SorvuSeverity>(place).Write(stream);
    case FieldKind::Spec:
        // Goes through the full record writer, so the older fields inside the nested spectrum are
        // refreshed in place as well.
        return write_record(spec_record(), place, stream);
    case FieldKind::SignalSource:
        return write_nested<SignalSourceSettings>(stream, place);
    case FieldKind::RecordSettings:
        return write_nested<RecordSettings>(stream, place);
    case FieldKind::RemovedBlock:
        return writer.WriteEmptyBlock();
    case FieldKind::MemoryOnly:
        return true;
    }
    return true;
}

bool write_record(const RecordSpec& spec, uint8_t* base, Stream& stream)
{
    // Comes before any output, so that every field written below already has its final value.
    refresh_legacy(spec, base);
    BlockWriter writer;
    // The block size is given up front from the catalogue, so the fields written in the loop have
    // to add up to storedSize.
    if (!writer.Begin(stream, spec.storedSize))
        return false;
    for (uint32_t i = 0; i < spec.fieldCount; ++i) {
        if (!write_field(writer, spec.fields[i], base))
            return false;
    }
    return writer.End();
}

bool is_density_or_minmax(DataType type)
{
    return type == DT_DENSITY || type == DT_MIN_MAX;
}

// A record whose effective type has no parameter record cannot be read or
// written.
const RecordSpec* spec_for(int32_t type, Stream& stream)
{
    const RecordSpec* spec = cell::record_spec(type);
    if (spec == nullptr)
        stream.error = kErrorUnknownDataType;
    return spec;
}

// Reads and writes a record kept as a typed object through its bytes.
template <typename Record> bool read_typed(Record& record, int32_t type, Stream& stream)
{
    std::array<uint8_t, sizeof(Record)> bytes{};
    const bool read = read_record(*cell::record_spec(type), bytes.data(), stream);
    std::memcpy(&record, bytes.data(), sizeof(Record));
    return read;
}

template <typename Record> bool write_typed(Record& record, int32_t type, Stream& stream)
{
    std::array<uint8_t, sizeof(Record)> bytes{};
    std::memcpy(bytes.data(), &record, sizeof(Record));
    const bool written = write_record(*cell::record_spec(type), bytes.data(), stream);
    // Copies the refreshed older fields back, so the caller's object matches the bytes written.
    std::memcpy(&record, bytes.data(), sizeof(Record));
    return written;
}

} // namespace

// ------------------------------------------------------- parameter records

bool is_known_effective_type(int32_t type)
{
    return cell::record_spec(type) != nullptr;
}

// Narrower than is_known_effective_type: a type can have a catalogue entry whose storedSize is 0,
// in which case nothing is stored for it.
bool has_params_block(int32_t type)
{
    const RecordSpec* spec = cell::record_spec(type);
    return spec != nullptr && spec->storedSize > 0;
}

// The table is built once, on the first call, and the returned reference stays valid afterwards.
// Types without a catalogue entry keep a value-initialised element, and types out of range share
// one separate object.
const DataCellParams& default_params(int32_t type)
{
    static const std::array<DataCellParams, kDataTypeCount> defaults = [] {
        std::array<DataCellParams, kDataTypeCount> all{};
        for (int32_t t = 0; t < kDataTypeCount; ++t) {
            if (const RecordSpec* spec = cell::record_spec(t))
                apply_defaults(*spec, all[size_t(t)].raw);
        }
        return all;
    }();
    static const DataCellParams none;
    if (type < 0 || type >= kDataTypeCount)
        return none;
    return defaults[size_t(type)];
}

uint32_t params_stored_size(int32_t type)
{
    const RecordSpec* spec = cell::record_spec(type);
    return spec != nullptr ? spec->storedSize : 0;
}

// Here a type that stores nothing is an error just like an unknown one, whereas
// DataCellTypeParam::Read accepts it and moves on.
bool read_params(int32_t type, DataCellParams& params, Stream& stream)
{
    if (!has_params_block(type)) {
        stream.error = kErrorUnknownDataType;
        return false;
    }
    // The parameter object can be larger than the record of this type, and read_record sets only
    // memorySize bytes, so a fresh object clears the rest.
    params = DataCellParams();
    return read_record(*cell::record_spec(type), params.raw, stream);
}

bool write_params(int32_t type, DataCellParams& params, Stream& stream)
{
    if (!has_params_block(type)) {
        stream.error = kErrorUnknownDataType;
        return false;
    }
    return write_record(*cell::record_spec(type), params.raw, stream);
}

// Gives the shift for which 4 << shift is the largest power of two not above the resolution: 32
// has log2 5 and gives 3, and 100 has log2 6 and gives 4, which reads back as 64.
uint8_t aps_resolution_shift(uint32_t resolution)
{
    // Values from 4 to 7 give 0 anyway; below 4 the subtraction of 2 would go negative, and a
    // resolution of 0 has no logarithm.
    if (resolution < 8)
        return 0;
    uint8_t log2 = 0;
    while (resolution >>= 1)
        ++log2;
    return static_cast<uint8_t>(log2 - 2);
}

bool SpecParams::Read(Stream& stream)
{
    return read_typed(*this, DT_SPEC, stream);
}

// Not const, because writing refreshes the object's older fields from the newer ones.
bool SpecParams::Write(Stream& stream)
{
    return write_typed(*this, DT_SPEC, stream);
}

const SpecParams& SpecParams::Default()
{
    return default_params(DT_SPEC).spec;
}

bool SorvuPointParams::Read(Stream& stream)
{
    return read_typed(*this, DT_SORVU_POINT, stream);
}

bool SorvuPointParams::Write(Stream& stream)
{
    return write_typed(*this, DT_SORVU_POINT, stream);
}

const SorvuPointParams& SorvuPointParams::Default()
{
    return default_params(DT_SORVU_POINT).sorvuPoint;
}

// ------------------------------------------------------------- the record

bool DataCellTypeParam::Read(Stream& stream)
{
    *this = Default();
    BlockReader reader;
    if (!reader.Begin(stream))
        return false;
    if (!reader.ReadEnum(dataType) || !reader.ReadEnum(subtype))
        return false;
    // The inner type is stored only for these two data types, so it must be skipped for others or
    // the parameter block would be read from the wrong position.
    if (is_density_or_minmax(dataType) && !reader.ReadEnum(innerType))
        return false;

    const RecordSpec* spec = spec_for(GetEffectiveType(), stream);
    if (spec == nullptr)
        return false;
    // A type with a per-type block whose block is missing takes that type's
    // defaults: the overall defaults belong to another layout, whose bytes
    // would be read and stored again as this type's fields.
    if (spec->storedSize > 0)
        params = default_params(GetEffectiveType());
    const bool paramsRead = reader.ReadNested([&] {
        // A known type without stored parameters consumes nothing, and the parameters set by
        // Default() stay.
        if (spec->storedSize == 0)
            return true;
        params = DataCellParams();
        return read_record(*spec, params.raw, stream);
    });
    if (!paramsRead)
        return false;

    if (dataType == DT_DENSITY) {
        extension = DataCellExtension();
        // These values stand when the extension block is absent, and also for the fields that a
        // shorter block does not reach.
        extension.density.duration = 3600;
        extension.density.densityInterval = DENSITY_INTERVAL_OCTAVE;
        extension.density.bandsPerInterval = 5;
        const bool read = reader.ReadNested([&] {
            BlockReader block;
            return block.Begin(stream) && block.ReadInt32(extension.density.duration) &&
                   block.ReadEnum(extension.density.densityInterval) &&
                   block.ReadInt32(extension.density.bandsPerInterval) && block.End();
        });
        if (!read)
            return false;
    } else if (dataType == DT_MIN_MAX) {
        extension.minMax.size = 0;
        extension.minMax.duration = 3600;
        const bool read = reader.ReadNested([&] {
            BlockReader block;
            return block.Begin(stream) && block.ReadInt32(extension.minMax.duration) && block.End();
        });
        if (!read)
            return false;
    }
    return reader.End();
}

// Must match what Write puts out, as it is the size announced for the whole record. The 12 bytes
// are the size word and two enums. Density adds 4 for the inner type and a 16-byte block, min-max
// adds 4 and 8: with 100 bytes of parameters a min-max record takes 12 + 100 + 4 + 8 = 124.
uint32_t DataCellTypeParam::StoredSize() const
{
    uint32_t stored = 12 + params_stored_size(GetEffectiveType());
    if (dataType == DT_DENSITY)
        stored += 4 + 16;
    else if (dataType == DT_MIN_MAX)
        stored += 4 + 8;
    return stored;
}

// Writes the parts in the order Read expects them. The parameters may change during the call,
// since their older fields are refreshed.
bool DataCellTypeParam::Write(Stream& stream)
{
    BlockWriter writer;
    if (!writer.Begin(stream, StoredSize()))
        return false;
    if (!writer.WriteEnum(dataType) || !writer.WriteEnum(subtype))
        return false;
    if (is_density_or_minmax(dataType) && !writer.WriteEnum(innerType))
        return false;

    const RecordSpec* spec = spec_for(GetEffectiveType(), stream);
    if (spec == nullptr)
        return false;
    if (spec->storedSize > 0 && !write_record(*spec, params.raw, stream))
        return false;

    if (dataType == DT_DENSITY) {
        BlockWriter block;
        // 16 bytes are the block's own size word and three 4-byte values, the same figure
        // StoredSize adds for density.
        if (!block.Begin(stream, 16) || !block.WriteInt32(extension.density.duration) ||
            !block.WriteEnum(extension.density.densityInterval) ||
            !block.WriteInt32(extension.density.bandsPerInterval) || !block.End())
            return false;
    } else if (dataType == DT_MIN_MAX) {
        BlockWriter block;
        // 8 bytes cover the size word and the duration; the size member is not stored, and Read
        // sets it to 0.
        if (!block.Begin(stream, 8) || !block.WriteInt32(extension.minMax.duration) || !block.End())
            return false;
    }
    return writer.End();
}

} // namespace k7700
