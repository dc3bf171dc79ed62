/*
 * Holds a set of measurement options and moves it to and from a stream as one sized block. Write
 * and Read name the same fields in the same order, and that order is the stored format. A new
 * field therefore has to go into both at the same place, into the size in StoredSize and into the
 * comparison. The small helpers at the end replace or test single values and do no reading or
 * writing.
 */
#include "core/base/measoptions.h"

#include "core/base/numeric.h"
#include "core/io/block.h"
#include "core/io/stream.h"

namespace k7700
{

const MeasOptions& MeasOptions::Default()
{
    // Built on the first call and shared by every caller afterwards; the language makes this
    // initialisation happen once even with several threads.
    static const MeasOptions options;
    return options;
}

uint32_t MeasOptions::StoredSize() const
{
    // Only the length of values208 makes the size vary between objects: three entries add 12
    // bytes. Write announces this size before the first field, so the constant must follow any
    // change to the field list.
    return 176 + Unit::StoredSize() + 4 * static_cast<uint32_t>(values208.size());
}

bool MeasOptions::Write(Stream& stream) const
{
    BlockWriter w;
    // The && chain stops at the first failed step, so later fields and End are then skipped. The
    // unit saves itself straight to the stream, between two writer calls, and so must keep its
    // place in the chain.
    return w.Begin(stream, StoredSize()) && w.WriteBool(flag4) && w.WriteInt32(int5) && w.WriteInt32(int9) &&
           w.WriteInt32(int13) && w.WriteInt32(int17) && w.WriteInt32(enum21) && w.WriteInt64(real25) &&
           w.WriteInt64(real33) && w.WriteInt32(enum41) && w.WriteInt32(enum45) && w.WriteBool(flag49) &&
           w.WriteInt32(int50) && w.WriteInt64(real54) && w.WriteBool(flag62) && w.WriteByte(byte63) &&
           w.WriteInt32(mode64) && w.WriteInt32(mode68) && w.WriteBool(flag72) && w.WriteInt32(int73) &&
           w.WriteInt32(detectType) && w.WriteBool(flag81) && w.WriteBool(flag82) && w.WriteInt64(real83) &&
           w.WriteBoolArray(switches91, 6) && w.WriteInt32(enum97) && w.WriteInt32(enum101) &&
           w.WriteInt32(enum105) && w.WriteInt32(enum109) && w.WriteInt32(enum113) && w.WriteInt32(enum117) &&
           w.WriteInt32(binaryChoice) && w.WriteBoolArray(flags125, 11) && unit136.Save(stream) &&
           w.WriteInt32(enum172) && w.WriteInt32(enum176) && w.WriteInt64(real180) && w.WriteInt64(real188) &&
           w.WriteInt32(enum196) && w.WriteInt32(enum200) && w.WriteInt32(enum204) &&
           w.WriteInt32Vector(values208) && w.End();
}

// Starts from the defaults, so nothing of the object's earlier content survives. When a step
// fails, the fields before it keep what was read and those after it stay at their defaults, so the
// object should be used only if the answer is true.
bool MeasOptions::Read(Stream& stream)
{
    *this = Default();
    BlockReader r;
    return r.Begin(stream) && r.ReadBool(flag4) && r.ReadInt32(int5) && r.ReadInt32(int9) &&
           r.ReadInt32(int13) && r.ReadInt32(int17) && r.ReadInt32(enum21) && r.ReadInt64(real25) &&
           r.ReadInt64(real33) && r.ReadInt32(enum41) && r.ReadInt32(enum45) && r.ReadBool(flag49) &&
           r.ReadInt32(int50) && r.ReadInt64(real54) && r.ReadBool(flag62) && r.ReadByte(byte63) &&
           r.ReadInt32(mode64) && r.ReadInt32(mode68) && r.ReadBool(flag72) && r.ReadInt32(int73) &&
           r.ReadInt32(detectType) && r.ReadBool(flag81) && r.ReadBool(flag82) && r.ReadInt64(real83) &&
           r.ReadBoolArray(switches91, 6) && r.ReadInt32(enum97) && r.ReadInt32(enum101) &&
           r.ReadInt32(enum105) && r.ReadInt32(enum109) && r.ReadInt32(enum113) && r.ReadInt32(enum117) &&
           r.ReadInt32(binaryChoice) && r.ReadBoolArray(flags125, 11) && read_unit_in_block(r, unit136) &&
           r.ReadInt32(enum172) && r.ReadInt32(enum176) && r.ReadInt64(real180) && r.ReadInt64(real188) &&
           r.ReadInt32(enum196) && r.ReadInt32(enum200) && r.ReadInt32(enum204) &&
           r.ReadInt32Vector(values208) && r.End();
}

bool MeasOptions::operator==(const MeasOptions& o) const
{
    // The lengths 6 and 11 of the two switch arrays are repeated in Write and Read and must change
    // together.
    for (int i = 0; i < 6; ++i) {
        if (switches91[i] != o.switches91[i])
            return false;
    }
    for (int i = 0; i < 11; ++i) {
        if (flags125[i] != o.flags125[i])
            return false;
    }
    // Reals go through is_equal_or_nan because with plain == an object holding a NaN would differ
    // even from its own copy.
    return flag4 == o.flag4 && int5 == o.int5 && int9 == o.int9 && int13 == o.int13 && int17 == o.int17 &&
           enum21 == o.enum21 && is_equal_or_nan(real25, o.real25) && is_equal_or_nan(real33, o.real33) &&
           enum41 == o.enum41 && enum45 == o.enum45 && int50 == o.int50 &&
           is_equal_or_nan(real54, o.real54) && flag62 == o.flag62 && byte63 == o.byte63 &&
           mode64 == o.mode64 && mode68 == o.mode68 && flag72 == o.flag72 && int73 == o.int73 &&
           detectType == o.detectType && flag81 == o.flag81 && flag82 == o.flag82 &&
           is_equal_or_nan(real83, o.real83) && enum97 == o.enum97 && enum101 == o.enum101 &&
           enum105 == o.enum105 && enum109 == o.enum109 && enum113 == o.enum113 && enum117 == o.enum117 &&
           binaryChoice == o.binaryChoice && unit136 == o.unit136 && enum172 == o.enum172 &&
           enum176 == o.enum176 && is_equal_or_nan(real180, o.real180) &&
           is_equal_or_nan(real188, o.real188) && enum196 == o.enum196 && enum200 == o.enum200 &&
           enum204 == o.enum204 && values208 == o.values208;
}

// Leaves 0 and 1 alone and turns 2 or more into 0. Read does not call this, so a loaded value
// stays as stored until a caller asks for it.
void MeasOptions::NormaliseBinaryChoice()
{
    if (binaryChoice > 1)
        binaryChoice = 0;
}

void MeasOptions::ClearFirstFiveSwitches()
{
    // The sixth switch, index 5, keeps its state.
    for (int i = 0; i < 5; ++i)
        switches91[i] = false;
}

// Treats 0 as "not set" at both levels. A detectType of 5 wins over any fallback; with detectType
// 0, a fallback of 2 gives 2 and a fallback of 0 gives 3.
int32_t detect_type_or_default(const MeasOptions& options, int32_t fallback)
{
    if (options.detectType != 0)
        return options.detectType;
    return fallback != 0 ? fallback : 3;
}

bool is_zero_or_one(uint32_t value)
{
    // The parameter is unsigned, so a negative number converted on the way in becomes large and is
    // refused: -1 arrives as 4294967295.
    return value <= 1;
}

} // namespace k7700
