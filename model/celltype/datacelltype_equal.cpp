// Relations between two data-cell type records: exact equality (the same
// measurement), compatibility (stored data can be kept under the other
// record), tolerant equality (a sampling frequency of 0 stands for the one
// its range implies) and equality for deflection shapes.
//
// Each effective type compares its own list of fields, given below as data:
// record offset and how the field compares. Fields a list leaves out never
// make two records differ.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/freqtables.h"
#include "core/base/numeric.h"
#include "core/io/packed.h"
#include "model/celltype/datacelltype.h"

namespace k7700
{

namespace
{

// Compares two records by reading both as raw bytes at the offsets that a list for their type
// gives. The public methods first match the types, then a list from exact_rule, compatible_rule or
// shape_rule goes to compare_list, which calls compare_field for its entries and stops at the
// first difference. compatible_params adds conditions that depend on several fields at once. The
// list is picked by the type of one record alone, so the type check must come first. The offsets
// are tied to the memory layout of DataCellTypeParam: a field that moves there must move here too.
enum class Kind : uint8_t {
    Byte,      // 1 byte as stored
    Half,      // 2 bytes as stored
    Word,      // 4 bytes as stored (integers, enumerations, and the words
               // compared by their bits)
    Bytes4,    // four flag bytes
    Float,     // ordered: +0 equals -0, NaN equals nothing
    Fs,        // a sampling frequency (float); the tolerant equality compares
               // the frequencies it stands for with the range at `range`
    DoubleNan, // equal, or both NaN
    Unit,      // the unit slot: size word, then the Unit
    Window,    // type, shift_ms and length_ms
    Orders,    // flag byte and count byte
    Severity,  // type and the four doubles (equal or both NaN)
    Spec,      // a nested spectrum record, compared by the type-4 rule
};

// One compared field, at its record offset.
struct Cmp {
    // Counted from the start of the whole record, not of its parameters, which begin at 16.
    uint16_t offset;
    Kind kind;
    // The flag must itself be an entry of the same list. Only the flag of the first record is
    // read, so without that entry two records with different flags could pass as equal.
    uint16_t onlyIf = 0; // compared only while this flag byte is set; 0: always
    // Read only by the tolerant comparison, and shifted like `offset` in a nested record.
    uint16_t range = 0;  // Fs: the offset of the frequency range it goes with
};

using CmpList = std::initializer_list<Cmp>;

template <typename T> T load(const uint8_t* base, uint32_t offset)
{
    return packed::load<T>(base + offset);
}

// The rule of DT_SPEC (and DT_VFD_BEARING_SPEC); offsets are record offsets
// of a DT_SPEC record.
const CmpList& spec_rule()
{
    // `static` matters here and in the lists below: an initializer_list only points to its
    // elements, and they would be gone after the return if the list were an ordinary local.
    static const CmpList list = {
        {20, Kind::Float},      {24, Kind::Float},        {28, Kind::Byte},        {32, Kind::Word},
        {132, Kind::Word},      {37, Kind::Byte},         {40, Kind::Window},      {60, Kind::Unit},
        {96, Kind::Word},       {100, Kind::Byte},        {104, Kind::Float, 100}, {108, Kind::Byte},
        {109, Kind::Byte, 108}, {112, Kind::Window, 108}, {136, Kind::Fs, 0, 24},
    };
    return list;
}

// Declared ahead because the two functions call each other: a Spec entry in compare_field starts a
// new list. The nesting ends there, as spec_rule has no Spec entry of its own.
bool compare_list(const uint8_t* a, const uint8_t* b, const CmpList& list, int32_t shift, bool effectiveFs);

// One field. `shift` moves a nested record's offsets to its place.
bool compare_field(const uint8_t* a, const uint8_t* b, const Cmp& cmp, int32_t shift, bool effectiveFs)
{
    // Example: the nested spectrum at 124 has a shift of 108, so its field with offset 20 is read
    // at 128. The lists of the outer types run with shift 0.
    const uint32_t at = static_cast<uint32_t>(cmp.offset + shift);
    switch (cmp.kind) {
    case Kind::Byte:
        return a[at] == b[at];
    case Kind::Half:
        return load<uint16_t>(a, at) == load<uint16_t>(b, at);
    case Kind::Word:
    case Kind::Bytes4:
        // For Bytes4 one 32-bit comparison gives the same answer as four single ones, whatever the
        // byte order.
        return load<uint32_t>(a, at) == load<uint32_t>(b, at);
    case Kind::Float:
        // A NaN in such a field makes a record differ even from its own copy; DoubleNan is the
        // kind that lets two NaNs agree.
        return load<float>(a, at) == load<float>(b, at);
    case Kind::Fs: {
        const float fsA = load<float>(a, at);
        const float fsB = load<float>(b, at);
        // In exact mode a stored 0 differs from the frequency it stands for. In tolerant mode each
        // value is judged with the range of its own record; the lists place the range before this
        // entry, so the two ranges have already matched.
        if (!effectiveFs)
            return fsA == fsB;
        const uint32_t range = static_cast<uint32_t>(cmp.range + shift);
        return same_effective_fs(fsA, load<float>(a, range), fsB, load<float>(b, range));
    }
    case Kind::DoubleNan:
        return is_equal_or_nan(load<double>(a, at), load<double>(b, at));
    case Kind::Unit:
        // The size word is stepped over, so the entry at 60 reads its unit from 64, and a
        // difference in that word alone does not count.
        return load<Unit>(a, at + 4) == load<Unit>(b, at + 4);
    case Kind::Window:
        return load<SpecWindowParams>(a, at).Equals(load<SpecWindowParams>(b, at));
    case Kind::Orders:
        return load<OrdersParam>(a, at) == load<OrdersParam>(b, at);
    case Kind::Severity:
        return load<SeverityParams>(a, at) == load<SeverityParams>(b, at);
    // Example: for the nested spectrum at 248 the shift is 232, so its sampling frequency at 136
    // is read at 368, the last word before the next outer field at 372.
    case Kind::Spec:
        // The nested record starts with its size word where a type-4 record
        // has its own at 16. Its sampling frequency always compares exactly:
        // the tolerant rule is one of the outer types only.
        return compare_list(a, b, spec_rule(), static_cast<int32_t>(at) - 16, false);
    }
    return false;
}

// A guarded entry is skipped while its flag is 0: two spectra with byte 100 clear are equal
// whatever they hold at 104. An empty list compares nothing and gives true, which some
// compatibility lists rely on.
bool compare_list(const uint8_t* a, const uint8_t* b, const CmpList& list, int32_t shift, bool effectiveFs)
{
    for (const Cmp& cmp : list) {
        // The flag is compared before the fields it guards, so both records
        // agree on it here.
        if (cmp.onlyIf != 0 && a[cmp.onlyIf + shift] == 0)
            continue;
        if (!compare_field(a, b, cmp, shift, effectiveFs))
            return false;
    }
    return true;
}

// The exact comparison of each effective type, in the order of comparison;
// null for a type that compares nothing more (DT_IR_TEMPERATURE,
// DT_ULTRASOUND, DT_IR_CAMERA, DT_IMAGE, others).
const CmpList* exact_rule(int32_t type)
{
    using K = Kind;
    // clang-format off
    static const CmpList wideband = {
        {20, K::Word}, {24, K::Float}, {100, K::Float}, {32, K::Byte}, {36, K::Word}, {40, K::Byte},
        {92, K::Word}, {44, K::Unit}, {80, K::Byte}, {88, K::Word}, {96, K::Fs, 0, 100}};
    // In the last entry the 0 says that no flag guards it, and 88 is the offset of the range.
    static const CmpList time = {
        {20, K::Float}, {88, K::Float}, {28, K::Byte}, {32, K::Word}, {36, K::Byte}, {80, K::Word},
        {40, K::Unit}, {76, K::Byte}, {84, K::Fs, 0, 88}};
    static const CmpList orbit = {
        {88, K::Float}, {24, K::Byte}, {25, K::Byte}, {28, K::Word}, {32, K::Byte}, {80, K::Word},
        {36, K::Unit}, {72, K::Byte}, {76, K::Float}, {84, K::Fs, 0, 88}};
    // The fields of the cepstrum list plus byte 29. Neither list has an Fs entry, so for both
    // types Equals and EqualsEffective agree.
    static const CmpList type5 = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {29, K::Byte}, {32, K::Word}, {36, K::Byte},
        {96, K::Word}, {37, K::Byte}, {40, K::Window}, {60, K::Unit}};
    // Shared by DT_SPEED and DT_DC, so their layouts have to agree at these offsets and an edit
    // here reaches both.
    static const CmpList speedDc = {
        {21, K::Byte}, {68, K::Word}, {20, K::Byte}, {24, K::Unit}, {64, K::Word}};
    static const CmpList zoktTime = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {32, K::Word}, {36, K::Unit}, {72, K::Word}};
    static const CmpList type8 = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {29, K::Byte}, {32, K::Word}, {36, K::Unit}};
    static const CmpList orda = {
        {24, K::Byte}, {76, K::Word}, {28, K::Orders}, {36, K::Unit}, {72, K::Word}, {80, K::Word},
        {84, K::Float}};
    static const CmpList aps = {
        {24, K::Byte}, {72, K::Word}, {28, K::Unit}, {68, K::Word}, {76, K::Float}, {80, K::Word},
        {88, K::DoubleNan}, {100, K::Byte}, {104, K::Float}};
    static const CmpList fresp = {
        {20, K::Byte}, {21, K::Byte}, {24, K::Float}, {28, K::Word}, {32, K::Byte}, {80, K::Word},
        {33, K::Byte}, {36, K::Word}, {40, K::Window}, {60, K::Window}};
    static const CmpList demodWideband = {
        {20, K::Word}, {24, K::Float}, {28, K::Float}, {32, K::Byte}, {36, K::Word}, {40, K::Unit},
        {76, K::Byte}, {88, K::Word}, {84, K::Word}, {92, K::Word}};
    // envValue (28) is a 32-bit unsigned word and compares as one.
    static const CmpList demodSpec = {
        {20, K::Float}, {24, K::Float}, {28, K::Word}, {32, K::Float}, {36, K::Byte}, {40, K::Word},
        {44, K::Window}, {64, K::Unit}, {100, K::Byte}, {108, K::Word}, {101, K::Byte}, {104, K::Word}};
    static const CmpList demodTime = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {32, K::Word}, {36, K::Unit}};
    static const CmpList centerLine = {
        {20, K::Byte}, {21, K::Byte}, {22, K::Byte}, {60, K::Word}, {24, K::Unit}};
    static const CmpList smax = {
        {96, K::Float}, {24, K::Byte}, {25, K::Byte}, {28, K::Word}, {32, K::Byte}, {88, K::Word},
        {36, K::Unit}, {72, K::Byte}, {80, K::Word}, {84, K::Float}, {92, K::Fs, 0, 96}};
    static const CmpList binaryInput = {{20, K::Byte}};
    static const CmpList octave = {
        {20, K::Byte}, {24, K::Word}, {28, K::Word}, {32, K::Word}, {36, K::Word}, {40, K::Byte},
        {80, K::Word}, {44, K::Unit}};
    // The octave list without the word at 28, which therefore does not make two records of this
    // type differ.
    static const CmpList soundLevel = {
        {20, K::Byte}, {24, K::Word}, {32, K::Word}, {36, K::Word}, {40, K::Byte}, {80, K::Word},
        {44, K::Unit}};
    // Here 36 is a byte and 40 a word, the other way round from the sound level list, so entries
    // cannot simply be copied between the two.
    static const CmpList eqSoundLevel = {
        {20, K::Byte}, {24, K::Word}, {28, K::Word}, {32, K::Word}, {36, K::Byte}, {80, K::Word},
        {40, K::Word}, {44, K::Unit}};
    static const CmpList cepstrum = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {32, K::Word}, {36, K::Byte}, {96, K::Word},
        {37, K::Byte}, {40, K::Window}, {60, K::Unit}};
    static const CmpList merol = {
        {20, K::Byte}, {24, K::Word}, {28, K::Float}, {32, K::Float}, {36, K::Float}, {40, K::Float},
        {44, K::Word}};
    static const CmpList phaseShift = {
        {20, K::Byte}, {21, K::Byte}, {32, K::Word}, {24, K::DoubleNan}, {36, K::Float}, {40, K::Word},
        {48, K::Float}};
    // Signal source at 20 (its first word not compared), record settings at
    // 60 (likewise).
    static const CmpList recorder = {
        {44, K::Bytes4}, {48, K::Bytes4}, {52, K::Byte}, {24, K::Word}, {28, K::Byte}, {32, K::Word},
        {36, K::Word}, {40, K::Word}, {56, K::Word},
        {64, K::Float}, {68, K::Word}, {72, K::Float}, {76, K::Byte}, {80, K::Float}, {84, K::Word},
        {88, K::Word}};
    static const CmpList filteredOrbit = {
        {20, K::Byte}, {21, K::Byte}, {22, K::Byte}, {72, K::Word}, {24, K::Orders}, {32, K::Unit},
        {68, K::Word}, {76, K::Word}, {80, K::Float}};
    static const CmpList orderSpectrum = {
        {20, K::Byte}, {21, K::Byte}, {80, K::Word}, {24, K::Unit}, {60, K::Word}, {68, K::Float},
        {64, K::Word}, {72, K::Float}, {76, K::Byte}, {77, K::Byte}, {84, K::Window}};
    static const CmpList mcsa = {
        {20, K::Byte}, {21, K::Byte}, {22, K::Byte}, {23, K::Byte}, {24, K::Half}, {26, K::Half},
        {28, K::Float}, {32, K::Float}};
    static const CmpList zoktSpec = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {32, K::Unit}, {68, K::Word}, {72, K::Byte},
        {76, K::Window}, {96, K::Word}, {100, K::Word}};
    static const CmpList zoktWideband = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {32, K::Word}, {36, K::Unit}, {72, K::Word},
        {76, K::Word}, {80, K::Word}};
    // The nested parts lie end to end: severities of 40 bytes at 44 and 84, then spectra of 124
    // bytes at 124 and 248, ending at 372 where single fields go on. If one of them changes size,
    // the offsets behind it move.
    static const CmpList sorvuPoint = {
        {20, K::Word}, {24, K::Word}, {28, K::Byte}, {32, K::Word}, {36, K::Word}, {40, K::Word},
        {44, K::Severity}, {84, K::Severity}, {124, K::Spec}, {248, K::Spec}, {372, K::Word},
        {376, K::Float}, {380, K::Float}};
    static const CmpList vfdBearing = {
        {20, K::Float}, {24, K::Float}, {28, K::Byte}, {32, K::Unit}, {68, K::Word}, {72, K::Word}};
    static const CmpList orderTime = {
        {20, K::Byte}, {24, K::Unit}, {60, K::Float}, {64, K::Word}, {72, K::DoubleNan}};
    static const CmpList orderAnalyzer = {
        {20, K::Byte}, {24, K::DoubleNan}, {32, K::Word}, {36, K::Float}, {40, K::Word}, {48, K::DoubleNan}};
    // clang-format on

    switch (type) {
    case DT_WIDEBAND:
        return &wideband;
    case DT_TIME:
        return &time;
    case DT_ORBIT:
        return &orbit;
    // The same list also serves nested spectra, so an edit to it changes how DT_SORVU_POINT
    // records compare as well.
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        return &spec_rule();
    case 5:
        return &type5;
    case DT_SPEED:
    case DT_DC:
        return &speedDc;
    case DT_ZOKT_TIME:
        return &zoktTime;
    case 8:
        return &type8;
    case DT_ORDERS:
        return &orda;
    case DT_APS:
        return &aps;
    case DT_FRESP:
        return &fresp;
    case DT_DEMOD_WIDEBAND:
        return &demodWideband;
    case DT_DEMOD_SPEC:
        return &demodSpec;
    case DT_DEMOD_TIME:
    case DT_ZOKT_DEMOD_TIME:
        return &demodTime;
    case DT_CENTER_LINE:
        return &centerLine;
    case DT_SMAX:
    case DT_COMPLEX_SMAX:
        return &smax;
    case DT_BINARY_INPUT:
        return &binaryInput;
    case DT_OCTAVE_SPECTRUM:
        return &octave;
    case DT_SOUND_LEVEL:
        return &soundLevel;
    case DT_EQ_SOUND_LEVEL:
        return &eqSoundLevel;
    case DT_CEPSTRUM:
        return &cepstrum;
    case DT_MEROL:
        return &merol;
    case DT_PHASE_SHIFT:
        return &phaseShift;
    case DT_RECORD:
        return &recorder;
    case DT_FILTERED_ORBIT:
        return &filteredOrbit;
    case DT_ORDER_SPECTRUM:
        return &orderSpectrum;
    case DT_MCSA:
        return &mcsa;
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
        return &zoktSpec;
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
        return &zoktWideband;
    case DT_SORVU_POINT:
        return &sorvuPoint;
    case DT_VFD_BEARING:
        return &vfdBearing;
    case DT_ORDER_TIME:
        return &orderTime;
    case DT_ORDER_ANALYZER:
        return &orderAnalyzer;
    // exact_params reads null as nothing left to compare and answers true. A null from
    // compatible_rule is read the other way, as not compatible.
    default:
        return nullptr;
    }
}

const uint8_t* bytes(const DataCellTypeParam& record)
{
    // The offsets count from the first byte of the object, type fields included, so this must not
    // point to params. The language allows reading an object through a byte pointer.
    return reinterpret_cast<const uint8_t*>(&record);
}

bool is_condensed(DataType type)
{
    return type == DT_DENSITY || type == DT_MIN_MAX;
}

// Data type, subtype, inner type and the Density/MinMax extension.
bool same_frame(const DataCellTypeParam& a, const DataCellTypeParam& b)
{
    if (a.dataType != b.dataType || a.subtype != b.subtype)
        return false;
    // A plain record can still carry an inner type and an extension from an earlier type, as
    // SetType does not clear them, so they are not looked at.
    if (!is_condensed(a.dataType))
        return true;
    if (a.innerType != b.innerType || a.extension.density.duration != b.extension.density.duration)
        return false;
    // The interval and band fields can hold leftovers of an earlier Density type, which must not
    // make two MinMax records differ.
    if (a.dataType == DT_MIN_MAX)
        return true;
    return a.extension.density.densityInterval == b.extension.density.densityInterval &&
           a.extension.density.bandsPerInterval == b.extension.density.bandsPerInterval;
}

bool exact_params(const DataCellTypeParam& a, const DataCellTypeParam& b, bool effectiveFs)
{
    // Asks only `a` for its type; the callers run same_frame first, so `b` has the same one.
    const CmpList* rule = exact_rule(a.GetEffectiveType());
    return rule == nullptr || compare_list(bytes(a), bytes(b), *rule, 0, effectiveFs);
}

// ------------------------------------------------------------ compatibility

// The fields that must agree for stored data to stay valid; null for a type
// compatible only when exactly equal. DT_SPEC, DT_VFD_BEARING_SPEC, DT_APS,
// DT_PHASE_SHIFT, DT_ORDER_TIME and DT_ORDER_ANALYZER add rules of their own
// (compatible_params).
const CmpList* compatible_rule(int32_t type)
{
    using K = Kind;
    // clang-format off
    static const CmpList wideband = {{100, K::Float}, {96, K::Float}, {44, K::Unit}, {80, K::Byte}, {20, K::Word}};
    // The sampling frequency at 84 is a plain Float here. A record with 0 and one with the
    // frequency its range implies can therefore be equal under EqualsEffective and still not be
    // compatible.
    static const CmpList time = {{88, K::Float}, {84, K::Float}, {40, K::Unit}, {76, K::Byte}};
    static const CmpList orbit = {{88, K::Float}, {84, K::Float}, {76, K::Float}, {36, K::Unit}, {72, K::Byte}};
    static const CmpList smax = {{96, K::Float}, {92, K::Float}, {84, K::Float}, {36, K::Unit}, {72, K::Byte}};
    // Five of the fifteen fields of spec_rule. The windows at 40 and 112, for example, may differ
    // without making stored data invalid. The zoom is checked in compatible_params.
    static const CmpList spec = {{24, K::Float}, {32, K::Word}, {60, K::Unit}, {108, K::Byte}, {136, K::Float}};
    static const CmpList type5 = {{24, K::Float}, {32, K::Word}, {60, K::Unit}};
    static const CmpList unit24 = {{24, K::Unit}};
    static const CmpList unit44 = {{44, K::Unit}};
    static const CmpList zoktTime = {{24, K::Float}, {36, K::Unit}, {32, K::Word}};
    static const CmpList type8 = {{24, K::Float}, {36, K::Unit}};
    static const CmpList demodTime = {{24, K::Float}, {36, K::Unit}};
    static const CmpList orda = {{28, K::Orders}, {36, K::Unit}};
    static const CmpList filteredOrbit = {{24, K::Orders}, {32, K::Unit}};
    static const CmpList aps = {{28, K::Unit}, {76, K::Float}};
    static const CmpList fresp = {{24, K::Float}, {36, K::Word}, {28, K::Word}};
    static const CmpList demodWideband = {{28, K::Float}, {40, K::Unit}, {20, K::Word}, {92, K::Word}};
    static const CmpList demodSpec = {{24, K::Float}, {32, K::Float}, {40, K::Word}, {64, K::Unit}};
    // An empty list accepts two records outright once their types agree. Null in its place would
    // refuse them.
    static const CmpList none = {};
    static const CmpList octave = {{24, K::Word}, {28, K::Word}, {44, K::Unit}};
    // The same fields as in the exact list, so compatibility is looser than Equals here only in
    // what IsCompatible leaves out, such as the subtype.
    static const CmpList merol = {
        {20, K::Byte}, {24, K::Word}, {28, K::Float}, {32, K::Float}, {36, K::Float}, {40, K::Float}, {44, K::Word}};
    static const CmpList orderSpectrum = {{24, K::Unit}, {68, K::Float}, {64, K::Word}, {72, K::Float}, {76, K::Byte}};
    static const CmpList zoktSpec = {{24, K::Float}, {32, K::Unit}, {68, K::Word}};
    static const CmpList zoktWideband = {{24, K::Float}, {36, K::Unit}, {72, K::Word}};
    // The severities and nested spectra are left out, so records that differ only there stay
    // compatible.
    static const CmpList sorvuPoint = {{20, K::Word}, {24, K::Word}, {28, K::Byte}, {32, K::Word}};
    static const CmpList vfdBearing = {{20, K::Float}, {24, K::Float}, {32, K::Unit}};
    static const CmpList orderTime = {{24, K::Unit}, {60, K::Float}, {64, K::Word}};
    static const CmpList orderAnalyzer = {{32, K::Word}, {36, K::Float}, {40, K::Word}};
    // Empty, yet the type does not accept everything: compatible_params decides on frequency and
    // order. The list must not be null, or the check would end before it got there.
    static const CmpList phaseShift = {};
    // clang-format on

    switch (type) {
    case DT_WIDEBAND:
        return &wideband;
    case DT_TIME:
        return &time;
    case DT_ORBIT:
        return &orbit;
    case DT_SMAX:
    case DT_COMPLEX_SMAX:
        return &smax;
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        return &spec;
    case 5:
    case DT_CEPSTRUM:
        return &type5;
    case DT_SPEED:
    case DT_DC:
    case DT_CENTER_LINE:
        return &unit24;
    case DT_SOUND_LEVEL:
    case DT_EQ_SOUND_LEVEL:
        return &unit44;
    case DT_ZOKT_TIME:
    case DT_ZOKT_DEMOD_TIME:
        return &zoktTime;
    case 8:
        return &type8;
    case DT_DEMOD_TIME:
        return &demodTime;
    case DT_ORDERS:
        return &orda;
    case DT_FILTERED_ORBIT:
        return &filteredOrbit;
    case DT_APS:
        return &aps;
    case DT_FRESP:
        return &fresp;
    case DT_DEMOD_WIDEBAND:
        return &demodWideband;
    case DT_DEMOD_SPEC:
        return &demodSpec;
    case DT_BINARY_INPUT:
    case DT_RECORD:
    case DT_IR_CAMERA:
    case DT_IMAGE:
    case DT_MCSA:
        return &none;
    case DT_OCTAVE_SPECTRUM:
        return &octave;
    case DT_MEROL:
        return &merol;
    case DT_PHASE_SHIFT:
        return &phaseShift;
    case DT_ORDER_SPECTRUM:
        return &orderSpectrum;
    case DT_ZOKT_SPEC:
    case DT_ZOKT_DEMOD_SPEC:
        return &zoktSpec;
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
        return &zoktWideband;
    case DT_SORVU_POINT:
        return &sorvuPoint;
    case DT_VFD_BEARING:
        return &vfdBearing;
    case DT_ORDER_TIME:
        return &orderTime;
    case DT_ORDER_ANALYZER:
        return &orderAnalyzer;
    default:
        return nullptr;
    }
}

// Ordered equality of two doubles, or both NaN when `nanAllowed`.
bool same_double(double a, double b, bool nanAllowed)
{
    // A NaN is unequal even to itself under ==, so the case of two NaNs needs its own test. A NaN
    // against a number is unequal whatever `nanAllowed` says.
    return a == b || (nanAllowed && std::isnan(a) && std::isnan(b));
}

// Expects that IsCompatible has already matched the data types and, for condensed records, the
// inner types, so the type of `a` stands for both. The list is a first filter; the switch then
// adds the conditions of single types.
bool compatible_params(const DataCellTypeParam& a, const DataCellTypeParam& b)
{
    const int32_t type = a.GetEffectiveType();
    const CmpList* rule = compatible_rule(type);
    if (rule == nullptr || !compare_list(bytes(a), bytes(b), *rule, 0, false))
        return false;
    switch (type) {
    case DT_SPEC:
    case DT_VFD_BEARING_SPEC:
        // A zoomed and an unzoomed spectrum do not go together. The centre frequency counts only
        // when both are zoomed, as it has no effect otherwise.
        if (a.IsZoomed() != b.IsZoomed())
            return false;
        return !a.IsZoomed() || a.params.spec.fcenter == b.params.spec.fcenter;
    case DT_APS: {
        // Two NaN frequencies agree only when the records agree in every
        // field of the exact comparison.
        const bool exact = compare_list(bytes(a), bytes(b), *exact_rule(type), 0, false);
        // `exact` can be true with two NaNs because the exact list holds the frequency as
        // DoubleNan. It matters for records that differ only outside the parameters, say in the
        // subtype. Two equal numbers pass without it: 25 on both sides is enough even if byte 24
        // differs.
        return same_double(a.params.aps.frequency, b.params.aps.frequency, exact);
    }
    case DT_PHASE_SHIFT: {
        // Needed for NaN frequencies: records that agree in the whole exact list pass here, while
        // the != below would refuse them.
        if (compare_list(bytes(a), bytes(b), *exact_rule(type), 0, false))
            return true;
        const PhaseShiftParams& pa = a.params.phaseShift;
        const PhaseShiftParams& pb = b.params.phaseShift;
        if (pa.frequency != pb.frequency)
            return false;
        // The order counts only without a positive frequency. Two records at 25 with orders 1 and
        // 2 are compatible; two at 0 with those orders are not.
        return pa.frequency > 0.0 || pa.order == pb.order;
    }
    case DT_ORDER_TIME: {
        // Two NaN frequencies agree only on the same channel, whereas two equal numbers agree
        // across channels too.
        const bool sameChannel = a.params.orderTime.channel == b.params.orderTime.channel;
        return same_double(a.params.orderTime.frequency, b.params.orderTime.frequency, sameChannel);
    }
    case DT_ORDER_ANALYZER: {
        const OrderAnalyzerParams& pa = a.params.orderAnalyzer;
        const OrderAnalyzerParams& pb = b.params.orderAnalyzer;
        const bool sameChannel = pa.channel == pb.channel;
        // The two values are judged separately. NaN factors on both sides with equal frequencies
        // pass on one channel and fail on two different ones.
        return same_double(pa.analyzerFactor, pb.analyzerFactor, sameChannel) &&
               same_double(pa.frequency, pb.frequency, sameChannel);
    }
    default:
        return true;
    }
}

// ------------------------------------------------------------------ shapes

const CmpList* shape_rule(int32_t type)
{
    using K = Kind;
    // clang-format off
    static const CmpList orda = {
        {76, K::Word}, {32, K::Byte}, {33, K::Byte}, {36, K::Unit}, {72, K::Word}, {80, K::Word}, {84, K::Float}};
    // The exact list without byte 24; the orders list above drops the same byte, and the one below
    // drops bytes 20 and 21. Records that differ only there still match for shapes.
    static const CmpList aps = {
        {72, K::Word}, {28, K::Unit}, {68, K::Word}, {76, K::Float}, {80, K::Word}, {88, K::DoubleNan},
        {100, K::Byte}, {104, K::Float}};
    static const CmpList fresp = {
        {24, K::Float}, {28, K::Word}, {32, K::Byte}, {80, K::Word}, {33, K::Byte}, {36, K::Word},
        {40, K::Window}, {60, K::Window}};
    // clang-format on
    switch (type) {
    case DT_ORDERS:
        return &orda;
    case DT_APS:
        return &aps;
    case DT_FRESP:
        return &fresp;
    // Null makes EqualsForShapes answer false, even for a record compared with itself.
    default:
        return nullptr;
    }
}

} // namespace

bool DataCellTypeParam::Equals(const DataCellTypeParam& other) const
{
    return same_frame(*this, other) && exact_params(*this, other, false);
}

bool DataCellTypeParam::IsCompatible(const DataCellTypeParam& a, const DataCellTypeParam& b)
{
    // Types for which compatible_rule gives null, such as DT_IR_TEMPERATURE, can pass only here.
    if (a.Equals(b))
        return true;
    // From here on the subtype is not tested, so two records that differ in it alone can be
    // compatible.
    if (a.dataType != b.dataType)
        return false;
    if (is_condensed(a.dataType)) {
        if (a.innerType != b.innerType)
            return false;
        // The duration is left out on purpose of the rule: 3600 against 7200 makes two Density
        // records unequal but does not make them incompatible.
        if (a.dataType == DT_DENSITY &&
            (a.extension.density.densityInterval != b.extension.density.densityInterval ||
             a.extension.density.bandsPerInterval != b.extension.density.bandsPerInterval))
            return false;
    }
    return compatible_params(a, b);
}

bool DataCellTypeParam::EqualsEffective(const DataCellTypeParam& other) const
{
    // Differs from Equals only through the Fs entries, which the wideband, time, orbit, smax and
    // spectrum lists have. The spectra nested in DT_SORVU_POINT still compare exactly.
    return same_frame(*this, other) && exact_params(*this, other, true);
}

bool DataCellTypeParam::EqualsForShapes(const DataCellTypeParam& other) const
{
    if (dataType != other.dataType || subtype != other.subtype)
        return false;
    // Goes by dataType and not by the effective type, so a Density or MinMax record finds no list
    // and is refused whatever its inner type.
    const CmpList* rule = shape_rule(dataType);
    return rule != nullptr && compare_list(bytes(*this), bytes(other), *rule, 0, false);
}

} // namespace k7700
