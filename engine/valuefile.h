#pragma once
// The text file of a measurement that gives one value per reading (overall
// values, speeds, DC values, levels): kept in a folder the caller names,
// "%03d_%05d.txt" with the buffer's index + 1 and its id when the buffer has
// an index, else "%05d.txt" with its id. After every complete reading it is
// rewritten from the start with the values of the current record's first
// series, one "%-32.6g" line each, and ends there; other programs may read
// it meanwhile.

#include <cstdint>
#include <string>

#include "core/io/winfile.h"

namespace k7700
{
class DataBuffer;
}

class ValueFile
{
  public:
    // The file's name for a buffer's index (negative: none) and id.
    static std::wstring NameOf(int32_t index, int32_t id);

    // Creates the file anew in `folder`; false when it cannot be made.
    // With `convert` the values are written in the buffer's display unit.
    bool Open(const std::wstring& folder, int32_t index, int32_t id, bool convert);
    // Rewrites the file with the buffer's current record (nothing without
    // one). Takes the buffer's lock; false when the file could not be
    // written.
    bool Write(k7700::DataBuffer& buffer);

  private:
    WinFile file_;
    bool convert_ = true;
};
