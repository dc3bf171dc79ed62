#pragma once
// The field catalogue of the data-cell parameter records: for every record,
// its fields in declared (and stored) order with their place in the 408-byte
// record, their kind (which gives the stored width), their default and the
// legacy rule that ties an older field to its newer form. The defaults, the
// block reader and the block writer are driven by it
// (model/celltype/datacelltype_io.cpp); the data are in model/celltype/datacelltype_table.cpp.
// Used only by the data-cell record's own files and tests.

#include <cstdint>

#include "core/base/units.h"

namespace k7700::cell
{

enum class FieldKind : uint8_t {
    Byte,           // 1 byte, taken as stored
    Flag,           // 1 byte; a stored value above 1 reads as 1
    Half,           // u16, 2 bytes
    Word,           // u32 or i32, 4 bytes
    Enum,           // u32 enumeration; with a bound, a stored value at or above it reads as 0
    Float,          // 4 bytes
    Double,         // 8 bytes
    Unit,           // the 36-byte slot: a size word 36, then the unit; its own block of 36
    Window,         // SpecWindowParams, its own block of 20
    Orders,         // OrdersParam (8 in memory), its own block of 6
    Severity,       // SorvuSeverity, its own block of 40
    Spec,           // a nested SpecParams (124 in memory), its own block of 114
    SignalSource,   // SignalSourceSettings (40 in memory), its own block of 34
    RecordSettings, // RecordSettings (32 in memory), its own block of 29
    RemovedBlock,   // u32: the size of a nested block no longer used; stored as the empty block (4)
    MemoryOnly,     // a float kept in memory, neither stored nor read
};

// Stored width of a field of each kind.
constexpr uint8_t stored_width(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Byte:
    case FieldKind::Flag:
        return 1;
    case FieldKind::Half:
        return 2;
    case FieldKind::Word:
    case FieldKind::Enum:
    case FieldKind::Float:
    case FieldKind::RemovedBlock:
        return 4;
    case FieldKind::Double:
        return 8;
    case FieldKind::Unit:
        return 36;
    case FieldKind::Window:
        return 20;
    case FieldKind::Orders:
        return 6;
    case FieldKind::Severity:
        return 40;
    case FieldKind::Spec:
        return 114;
    case FieldKind::SignalSource:
        return 34;
    case FieldKind::RecordSettings:
        return 29;
    case FieldKind::MemoryOnly:
        return 0;
    }
    return 0;
}

// Width of a field of each kind in memory.
constexpr uint8_t memory_width(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Orders:
        return 8;
    case FieldKind::Spec:
        return 124;
    case FieldKind::SignalSource:
        return 40;
    case FieldKind::RecordSettings:
        return 32;
    case FieldKind::MemoryOnly:
        return 4;
    default:
        return stored_width(kind);
    }
}

// How an older field follows its newer form. `link` and `link2` are the
// record offsets of the fields the rule reads or sets.
enum class LegacyRule : uint8_t {
    None,
    // fmaxLegacy. Read: a value above 0 goes to fmax (`link`). Write: fmax,
    // or 0 when fs (`link2`) is set and differs from the sampling frequency
    // the range table gives for fmax.
    FmaxLegacy,
    // avgnumLegacy. Write: avgnum (`link`), capped at 255.
    AvgnumLegacy,
    // avgnum. Read (also when the block ends before it): below 2 it takes
    // avgnumLegacy (`link`), which becomes 1.
    Avgnum,
    // apsResolutionLegacy. Write: the shift index of apsResolution (`link`).
    ApsResolutionLegacy,
    // apsResolution. Read: 0 becomes 4 shifted left by the low five bits of
    // apsResolutionLegacy (`link`).
    ApsResolution,
    // apsValue. Write: 1 when fmax (`link`) is above 3200 Hz, else 0.
    ApsValue,
};

struct FieldSpec {
    const char* name;
    uint16_t offset; // in the 408-byte record (parameter records start at 16)
    FieldKind kind;
    uint8_t width;  // stored width
    double value;   // default of a number, flag or enumeration
    Unit unit;      // default of a unit
    uint32_t bound; // Enum: the first value that reads as 0; 0 for none
    LegacyRule legacy;
    uint16_t link;
    uint16_t link2;
    // Spec: fields of the nested spectrum whose defaults differ from the
    // type-4 defaults (offsets as in a type-4 record).
    const FieldSpec* overrides;
    uint8_t overrideCount;
};

struct RecordSpec {
    const char* name;
    uint32_t memorySize;
    uint32_t storedSize; // block size word included; 0: the type stores no block
    uint32_t sizeWord;   // default of the leading word
    const FieldSpec* fields;
    uint32_t fieldCount;
};

// The record of an effective type; null for a type without one (0, 34 to
// 46, above 56). Types 26 and 27 have a record without fields or block.
const RecordSpec* record_spec(int32_t type);

} // namespace k7700::cell
