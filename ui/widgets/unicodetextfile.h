#pragma once
// The program's small text files (settings, skin description, notices):
// read whatever form they have (UTF-16 little- or big-endian after a
// byte-order mark, or 8-bit text) and written as UTF-16 little-endian with
// the mark FF FE. Every operation reports success as a bool and leaves the
// stream's error code in `error`; nothing throws.

#include "core/io/stream.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <vector>

class UnicodeTextFile : public k7700::StreamFile
{
  public:
    // The first two bytes read as a little-endian word.
    static constexpr uint16_t kMarkLittleEndian = 0xFEFF; // bytes FF FE
    static constexpr uint16_t kMarkBigEndian = 0xFFFE;    // bytes FE FF

    UnicodeTextFile() = default;

    // Opens for reading and reads the mark; without one the file is 8-bit
    // text in `codePage` (0 = UTF-8, the ANSI code page when the bytes are
    // no UTF-8; a UTF-8 mark EF BB BF is dropped). A file shorter than two
    // bytes has no mark.
    bool Open(const wchar_t* path, int codePage);
    // Creates or truncates the file; the mark comes with WriteText.
    bool Create(const wchar_t* path, int codePage);
    void Close();
    // The rest of the file as one text; an empty file leaves `text` as it was.
    bool ReadAll(CString& text);
    // ReadAll, then appends the non-empty lines, trailing blanks removed.
    bool ReadLines(std::vector<CString>& lines);
    // The mark FF FE, then the text as UTF-16LE.
    bool WriteText(const CString& text);

    int32_t codePage = 0;
    uint16_t mark = 0;
};

// Brings a file into UTF-16LE with a mark: a missing file becomes the bare
// mark, a file with the mark stays untouched, any other is read and
// replaced whole through the save protocol (sys::replace_whole_file), so a
// failure never leaves it truncated.
bool ConvertTextFileToUtf16(const wchar_t* path);
