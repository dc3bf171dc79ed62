#pragma once
// The further options of a measurement definition, stored next to its
// data-cell record as one versioned block. The graph properties dialog edits
// a copy; the spectrum graphs and the measured-data buffers read it.
//
// Most fields are named by their byte position inside the stored block (the
// block's first 4 bytes are its size), because their meaning belongs to the
// users that present them; the position is what every reader and writer
// agrees on.

#include <cstdint>
#include <vector>

#include "core/base/units.h"

namespace k7700
{

class Stream;

struct MeasOptions {
    static const MeasOptions& Default();

    // Starts from the default; a block of an older, shorter version leaves
    // the missing fields at their defaults.
    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    // 212 + 4 x the list's count.
    uint32_t StoredSize() const;

    // Every field except flag49; doubles NaN-aware, the unit by unit
    // equality, the list element by element.
    bool operator==(const MeasOptions& other) const;
    bool operator!=(const MeasOptions& other) const { return !(*this == other); }

    bool HasMode23() const { return mode64 == 2 || mode64 == 3; }
    bool HasMode12() const { return mode68 == 1 || mode68 == 2; }
    bool IsBinaryChoiceValid() const { return binaryChoice < 2; }
    void NormaliseBinaryChoice();
    void ClearFirstFiveSwitches();

    uint32_t size = 248; // record size, not stored
    bool flag4 = true;
    int32_t int5 = 3;
    int32_t int9 = 0;
    int32_t int13 = 0;
    int32_t int17 = 0;
    uint32_t enum21 = 0;
    double real25 = 1.0;
    double real33 = 1.0;
    uint32_t enum41 = 0;
    uint32_t enum45 = 0;
    bool flag49 = false; // not compared
    int32_t int50 = 0;
    double real54 = 100.0;
    bool flag62 = false;
    uint8_t byte63 = 0; // stored and read as it is (not a flag)
    int32_t mode64 = 0; // tested for 2 and 3
    int32_t mode68 = 0; // tested for 1 and 2
    bool flag72 = false;
    int32_t int73 = 0;
    int32_t detectType = 0; // position 77, DetectTypes; 0 not set
    bool flag81 = false;
    bool flag82 = false;
    double real83 = 120.0;
    bool switches91[6] = {}; // the first five are cleared together
    uint32_t enum97 = 0;
    uint32_t enum101 = 0;
    uint32_t enum105 = 0;
    uint32_t enum109 = 0;
    uint32_t enum113 = 0;
    uint32_t enum117 = 0;
    uint32_t binaryChoice = 0; // position 121; 0 and 1 are valid
    bool flags125[11] = {true, true, true, true, true, true, true, true, true, true, true};
    Unit unit136;
    uint32_t enum172 = 0;
    uint32_t enum176 = 0;
    double real180 = 1.0;
    double real188 = 1.0;
    uint32_t enum196 = 0;
    uint32_t enum200 = 2;
    uint32_t enum204 = 0;
    std::vector<int32_t> values208;
};

// The detection type of the options when set, else the fallback when not 0,
// else 3 (RMS).
int32_t detect_type_or_default(const MeasOptions& options, int32_t fallback);
bool is_zero_or_one(uint32_t value);

} // namespace k7700
