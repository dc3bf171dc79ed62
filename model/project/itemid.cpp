// Identifier texts of project items. Monitoring systems store these texts and
// address data buffers by them, so every key keeps its format exactly.

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/paramenumtypes.h"
#include "core/base/units.h"
#include "model/project/item.h"

namespace k7700
{

namespace
{

// Where a placeholder's value sits in the 408-byte data-cell record.
enum class Field : uint8_t {
    Channel, // byte, printed plus one
    Float,
    Int,
    Double,
    Unit,  // the unit's narrow text
    Bands, // bands per octave from the resolution code (int)
};

// Source of one placeholder: how the bytes are read, and where they start, counted from the
// beginning of the DataCellTypeParam record.
struct Arg {
    Field field;
    uint16_t offset;
};

// How a row picks between its two formats.
enum class Choice : uint8_t {
    None,
    ByteSet,        // the byte at `choiceOffset` is not 0: first format
    DoublePositive, // the double at `choiceOffset` is above 0: first format
};

// The longest rows need all six, such as type 5 with two channels, two floats, an int and a unit.
constexpr int kMaxArgs = 6;

// The args stand in the order of the conversions in their format. append_formatted pairs them by
// position alone, so number, order and field type have to match the format text when a row is
// changed.
struct KeyRow {
    int32_t type;
    Choice choice;
    uint16_t choiceOffset;
    const char* first;
    Arg firstArgs[kMaxArgs];
    const char* second; // null without a choice
    Arg secondArgs[kMaxArgs];
};

// These builders keep the table rows short; each ties an offset to the type that is read there.
constexpr Arg ch(uint16_t o)
{
    return {Field::Channel, o};
}
constexpr Arg fl(uint16_t o)
{
    return {Field::Float, o};
}
constexpr Arg in(uint16_t o)
{
    return {Field::Int, o};
}
constexpr Arg db(uint16_t o)
{
    return {Field::Double, o};
}
constexpr Arg un(uint16_t o)
{
    return {Field::Unit, o};
}
constexpr Arg bands(uint16_t o)
{
    return {Field::Bands, o};
}

// The argument order is that of the placeholders: channel, two floats, int, unit. Row 1 with (32,
// 24, 100, 36, 44) reads the channel byte at 32, floats at 24 and 100, an int at 36 and the unit
// record at 44.
#define STAT_ARGS(c, lo, hi, n, u)                                                                           \
    {                                                                                                        \
        ch(c), fl(lo), fl(hi), in(n), un(u)                                                                  \
    }

// One row per data type with a key; density (34) and min/max (35) are
// composed below.
const KeyRow kKeys[] = {
    {1, Choice::ByteSet, 80, "stat_ch:%d_B:%g-%g_R:%d_%s", STAT_ARGS(32, 24, 100, 36, 44),
     "stat_ch:%d_B:%g-%g_NS:%d_%s", STAT_ARGS(32, 24, 100, 36, 44)},
    {2, Choice::ByteSet, 76, "time_ch:%d_B:%g-%g_R:%d_%s", STAT_ARGS(28, 20, 88, 32, 40),
     "time_ch:%d_B:%g-%g_NS:%d_%s", STAT_ARGS(28, 20, 88, 32, 40)},
    {3,
     Choice::ByteSet,
     72,
     "orbit_ch:%d;%d_B:%g_R:%d_%s",
     {ch(24), ch(25), fl(88), in(28), un(36)},
     "orbit_ch:%d;%d_B:%g_NS:%d_%s",
     {ch(24), ch(25), fl(88), in(28), un(36)}},
    {4, Choice::None, 0, "spec_ch:%d_B:%g-%g_L:%d_%s", STAT_ARGS(28, 20, 24, 32, 60), nullptr, {}},
    {5,
     Choice::None,
     0,
     "spec2_ch:%d;%d_B:%g-%g_L:%d_%s",
     {ch(28), ch(29), fl(20), fl(24), in(32), un(60)},
     nullptr,
     {}},
    {6, Choice::None, 0, "speed_ch:%d_%s", {ch(20), un(24)}, nullptr, {}},
    {7, Choice::None, 0, "zokt_ch:%d_FS:%g_NS:%d_%s", {ch(28), fl(24), in(32), un(36)}, nullptr, {}},
    {8,
     Choice::None,
     0,
     "zokt2_ch:%d;%d_FS:%g_NS:%d_%s",
     {ch(28), ch(29), fl(24), in(32), un(36)},
     nullptr,
     {}},
    {9, Choice::None, 0, "orda_ch:%d_%s", {ch(24), un(36)}, nullptr, {}},
    {10, Choice::DoublePositive, 88, "aps_ch:%d_f:%g", {ch(24), db(88)}, "aps_ch:%d_%s", {ch(24), un(28)}},
    {11, Choice::None, 0, "fresp_ch:%d;%d_B:%g_L:%d", {ch(20), ch(21), fl(24), in(28)}, nullptr, {}},
    {12, Choice::None, 0, "estat_ch:%d_B:%g-%g_NS:%d_%s", STAT_ARGS(32, 24, 28, 36, 40), nullptr, {}},
    {13, Choice::None, 0, "espec_ch:%d_B:%g-%g_L:%d_%s", STAT_ARGS(36, 20, 24, 40, 64), nullptr, {}},
    {14, Choice::None, 0, "etime_ch:%d_B:%g-%g_NS:%d_%s", STAT_ARGS(28, 20, 24, 32, 36), nullptr, {}},
    {15, Choice::None, 0, "dc_ch:%d_%s", {ch(20), un(24)}, nullptr, {}},
    {16, Choice::None, 0, "centerline_ch:%d;%d_%s", {ch(20), ch(21), un(24)}, nullptr, {}},
    {17,
     Choice::ByteSet,
     72,
     "smax_ch:%d;%d_B:%g_R:%d_%s",
     {ch(24), ch(25), fl(96), in(28), un(36)},
     "smax_ch:%d;%d_B:%g_NS:%d_%s",
     {ch(24), ch(25), fl(96), in(28), un(36)}},
    {18, Choice::None, 0, "binary_ch:%d", {ch(20)}, nullptr, {}},
    {19, Choice::None, 0, "octave_1/%d_ch:%d_%s", {bands(24), ch(20), un(44)}, nullptr, {}},
    {20, Choice::None, 0, "L_1/%d_ch:%d_%s", {bands(24), ch(20), un(44)}, nullptr, {}},
    {21, Choice::None, 0, "L_1/%d_ch:%d_%s", {bands(24), ch(20), un(44)}, nullptr, {}},
    {22, Choice::None, 0, "ceps_ch:%d_B:%g-%g_L:%d_%s", STAT_ARGS(28, 20, 24, 32, 60), nullptr, {}},
    {23, Choice::None, 0, "merol_ch:%d", {ch(20)}, nullptr, {}},
    {24,
     Choice::DoublePositive,
     24,
     "phaseshift_ch:%d;%d_f:%g",
     {ch(20), ch(21), db(24)},
     "phaseshift_ch:%d;%d_f:speed",
     {ch(20), ch(21)}},
    {25, Choice::None, 0, "record", {}, nullptr, {}},
    {27, Choice::None, 0, "ultrasound", {}, nullptr, {}},
    {28, Choice::None, 0, "forbit_ch:%d,%d_%s", {ch(20), ch(21), un(32)}, nullptr, {}},
    {29, Choice::None, 0, "ordspec_ch:%d_%s", {ch(20), un(24)}, nullptr, {}},
    {33,
     Choice::ByteSet,
     72,
     "complex_smax_ch:%d;%d_B:%g_R:%d_%s",
     {ch(24), ch(25), fl(96), in(28), un(36)},
     "complex_smax_ch:%d;%d_B:%g_NS:%d_%s",
     {ch(24), ch(25), fl(96), in(28), un(36)}},
    // Type 47 prints the sampling frequency (24) after "Bmin:" and the band
    // edge (20) after "FS:", the other way round from types 50 and 51.
    {47,
     Choice::None,
     0,
     "zokt_etime_ch:%d_Bmin:%g_FS:%g_NS:%d_%s",
     STAT_ARGS(28, 24, 20, 32, 36),
     nullptr,
     {}},
    {48,
     Choice::None,
     0,
     "zokt_spec_ch:%d_Bmin:%g_FS:%g_L:%d_%s",
     STAT_ARGS(28, 20, 24, 68, 32),
     nullptr,
     {}},
    {49,
     Choice::None,
     0,
     "zokt_espec_ch:%d_Bmin:%g_FS:%g_L:%d_%s",
     STAT_ARGS(28, 20, 24, 68, 32),
     nullptr,
     {}},
    {50,
     Choice::None,
     0,
     "zokt_stat_ch:%d_Bmin:%g_FS:%g_NS:%d_%s",
     STAT_ARGS(28, 20, 24, 32, 36),
     nullptr,
     {}},
    {51,
     Choice::None,
     0,
     "zokt_estat_ch:%d_Bmin:%g_FS:%g_NS:%d_%s",
     STAT_ARGS(28, 20, 24, 32, 36),
     nullptr,
     {}},
    {52, Choice::None, 0, "sorvupoint_ch:%d", {ch(28)}, nullptr, {}},
    {53, Choice::None, 0, "vfd_bearing_ch:%d_B:%g-%g_%s", {ch(28), fl(20), fl(24), un(32)}, nullptr, {}},
    {54,
     Choice::None,
     0,
     "vfd_bearing_spec_ch:%d_B:%g-%g_L:%d_%s",
     STAT_ARGS(28, 20, 24, 32, 60),
     nullptr,
     {}},
};

#undef STAT_ARGS

// Copying the bytes needs no alignment and breaks no aliasing rule, unlike reading through a cast
// pointer. T has to be trivially copyable and offset + sizeof(T) must stay within the record. The
// offsets in the table rest on the record's layout, so moving a member there changes the keys.
template <typename T> T field_at(const DataCellTypeParam& cell, uint16_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&cell) + offset, sizeof value);
    return value;
}

// Appends one conversion of `spec` (a single printf conversion) with the
// value of `arg`.
void append_conversion(std::string& out, const std::string& spec, const Arg& arg,
                       const DataCellTypeParam& cell)
{
    // Limits one converted number to 127 characters, far more than the table's %d and %g
    // conversions produce.
    char text[128] = {};
    switch (arg.field) {
    case Field::Channel:
        // Channels are stored from 0 and shown from 1: a byte of 2 prints as 3. The sum is made as
        // an int, so 255 prints as 256 and does not wrap to 0.
        std::snprintf(text, sizeof text, spec.c_str(), int(field_at<uint8_t>(cell, arg.offset)) + 1);
        break;
    case Field::Float:
        std::snprintf(text, sizeof text, spec.c_str(), double(field_at<float>(cell, arg.offset)));
        break;
    case Field::Int:
        std::snprintf(text, sizeof text, spec.c_str(), field_at<int32_t>(cell, arg.offset));
        break;
    case Field::Double:
        std::snprintf(text, sizeof text, spec.c_str(), field_at<double>(cell, arg.offset));
        break;
    case Field::Bands:
        std::snprintf(text, sizeof text, spec.c_str(),
                      octave_bands_per_octave(field_at<int32_t>(cell, arg.offset)));
        break;
    case Field::Unit: {
        // The offset is that of the 36-byte unit record, whose size word
        // comes first.
        out += field_at<Unit>(cell, arg.offset + 4).ToStringA();
        // The unit's text is appended whole without snprintf, so neither `spec` nor the 128-byte
        // buffer applies to it.
        return;
    }
    }
    out += text;
}

// The format with each conversion filled from the record, in order.
void append_formatted(std::string& out, const char* format, const Arg* args, const DataCellTypeParam& cell)
{
    int next = 0;
    for (const char* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // `start` stays on the percent sign while `p` runs on to the conversion letter. Only d, u,
        // g and s end a conversion, so a format may use no other letter and no literal percent
        // sign.
        const char* start = p++;
        while (*p != 0 && std::strchr("dugs", *p) == nullptr)
            ++p;
        // The format ended inside a conversion; leaving here keeps the loop's ++p from stepping
        // past the terminator.
        if (*p == 0)
            break;
        // Each conversion uses up one arg, and the loop goes on behind the letter. For
        // "dc_ch:%d_%s", a channel byte of 0 and a unit with the text mm/s give "dc_ch:1_mm/s".
        append_conversion(out, std::string(start, p + 1), args[next++], cell);
    }
}

// Gives null for a type without a row, such as 26; the caller then adds nothing to the text.
const KeyRow* key_row(int32_t type)
{
    for (const KeyRow& row : kKeys) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

// Density and min/max put their own prefix first and then call this again for the inner type on
// the same record. A min/max record with 10 at offset 392, inner type 18 and channel byte 0 gives
// "minmax_d:10sec_binary_ch:1". As neither of the two is accepted as an inner type, the recursion
// ends after one step.
void append_key(std::string& out, int32_t type, const DataCellTypeParam& cell)
{
    if (type == DT_DENSITY || type == DT_MIN_MAX) {
        if (type == DT_DENSITY) {
            const Arg args[] = {in(392), in(396), in(400)};
            append_formatted(out, "density_d:%usec_i:%u_bpi:%u_", args, cell);
        } else {
            const Arg args[] = {in(392)};
            append_formatted(out, "minmax_d:%usec_", args, cell);
        }
        // A damaged record naming itself as its inner type gets no inner key.
        if (cell.innerType != DT_DENSITY && cell.innerType != DT_MIN_MAX)
            append_key(out, cell.innerType, cell);
        return;
    }
    const KeyRow* row = key_row(type);
    if (row == nullptr)
        return; // a type without a key
    // Stays true for a row without a choice, which therefore never reaches its null second format.
    bool first = true;
    // For type 1, a byte other than 0 at offset 80 gives the "_R:" form and 0 the "_NS:" form; the
    // number printed comes from offset 36 either way.
    if (row->choice == Choice::ByteSet)
        first = field_at<uint8_t>(cell, row->choiceOffset) != 0;
    else if (row->choice == Choice::DoublePositive)
        first = field_at<double>(cell, row->choiceOffset) > 0.0;
    // A double of 0, below 0 or NaN selects the second format: type 24 with 0 at offset 24 ends in
    // "_f:speed".
    if (first)
        append_formatted(out, row->first, row->firstArgs, cell);
    else
        append_formatted(out, row->second, row->secondArgs, cell);
}

} // namespace

// Builds the whole text first and cuts it only when copying. A null buffer or a size of 0 writes
// nothing, not even a terminator.
void k7700_item::GetIdText(char* buffer, size_t size, bool withPrefix) const
{
    if (buffer == nullptr || size == 0)
        return;
    std::string text;
    char prefix[32] = {};
    // The width of three is a minimum: 7 prints as 007 and 1234 in full. A negative id prints as a
    // large unsigned number.
    const auto number = static_cast<unsigned>(id);
    if (data.kind != ItemKind::Meas) {
        const char* word = data.kind == ItemKind::Root        ? "root"
                           : data.kind == ItemKind::Machine   ? "machine"
                           : data.kind == ItemKind::MeasPlace ? "measplace"
                                                              : "";
        // Items other than measurements get the number whatever `withPrefix` says. A kind outside
        // the four has an empty word, so id 7 gives "007_".
        std::snprintf(prefix, sizeof prefix, "%03u_%s", number, word);
        text = prefix;
    } else {
        const DataCellTypeParam& cell = data.definition.cell_type;
        if (withPrefix) {
            std::snprintf(prefix, sizeof prefix, "%03u_", number);
            text = prefix;
            // The prefixed text goes by the stored dataType, the one without prefix by
            // GetEffectiveType(), so the two may differ in more than the number.
            append_key(text, cell.dataType, cell);
        } else {
            append_key(text, cell.GetEffectiveType(), cell);
        }
    }
    // Keys never hold the micro or the degree sign of the ANSI code page.
    for (char& c : text) {
        // Without the cast, a signed char holding this byte would be negative and never match. One
        // byte replaces one byte, so the length stays the same.
        if (static_cast<uint8_t>(c) == 0xB5)
            c = 'u';
        else if (static_cast<uint8_t>(c) == 0xB0)
            c = 'o';
    }
    // `size` is at least 1 here, so the subtraction cannot wrap, and it leaves room for the
    // terminator. With size 4, "012_root" becomes "012".
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

} // namespace k7700
