/*
 * Turns text files of several encodings into wide strings and writes them back as UTF-16LE. Open
 * decides the encoding from the first two bytes and leaves the stream where the text begins;
 * ReadAll relies on that position and on `mark`, and ReadLines splits what ReadAll returns.
 * ConvertTextFileToUtf16 joins the two directions: it reads a file in the encoding found, then
 * replaces it on disk.
 */
#include "ui/widgets/unicodetextfile.h"

#include "core/fs/filesystem.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"

#include <cwctype>
#include <string>
#include <string_view>

namespace
{

// The strict decoders are tried first; the ANSI code page is the last resort, so bytes that are
// invalid in `codePage` still give a text instead of an error.
std::wstring eight_bit_to_wide(int codePage, std::string_view bytes)
{
    if (codePage == 0 || codePage == static_cast<int>(sys::CP_UTF8)) {
        // A UTF-8 mark is no part of the text: kept, it would glue U+FEFF to
        // the first line (a section header, a key).
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        std::wstring text;
        if (sys::try_utf8_to_wide(bytes, text))
            return text;
        return sys::multibyte_to_wide(sys::CP_ACP, bytes);
    }
    std::wstring out;
    if (sys::try_multibyte_to_wide(static_cast<unsigned>(codePage), bytes, out))
        return out;
    return sys::multibyte_to_wide(sys::CP_ACP, bytes);
}

} // namespace

bool UnicodeTextFile::Open(const wchar_t* path, int cp)
{
    // Close clears codePage and mark, so it has to run before the new code page is stored.
    Close();
    codePage = cp;
    if (!OpenRead(path ? path : L"")) {
        error = k7700::STREAM_OPEN_FAILURE;
        return false;
    }
    uint8_t bytes[2] = {};
    if (!Read(bytes, 2)) {
        // Only running out of data is acceptable: an empty or one-byte file opens as 8-bit text.
        // Any other error is kept across Close, so the caller sees the read error whatever Close
        // does to it.
        if (error != k7700::STREAM_END_OF_DATA) {
            const int32_t kept = error;
            Close();
            error = kept;
            return false;
        }
        error = 0;
        mark = 0;
    } else {
        mark = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    if (mark == kMarkLittleEndian || mark == kMarkBigEndian)
        return true;
    // Without a mark the two bytes belong to the text, so go back for ReadAll to get them.
    if (!Rewind()) {
        const int32_t kept = error;
        Close();
        error = kept;
        return false;
    }
    return true;
}

bool UnicodeTextFile::Create(const wchar_t* path, int cp)
{
    Close();
    mark = 0;
    codePage = cp;
    if (!OpenTruncate(path ? path : L"")) {
        error = k7700::STREAM_OPEN_FAILURE;
        return false;
    }
    return true;
}

void UnicodeTextFile::Close()
{
    StreamFile::Close();
    codePage = 0;
    mark = 0;
}

bool UnicodeTextFile::ReadAll(CString& text)
{
    const int64_t length = Size();
    if (length <= 0)
        return true;
    if (mark == kMarkLittleEndian || mark == kMarkBigEndian) {
        // The size includes the mark, which Open has already consumed. An odd last byte is
        // dropped: 9 bytes give (9 - 2) / 2 = 3 units, so 6 bytes are read.
        const auto units = static_cast<size_t>((length - 2) / 2);
        std::string bytes(units * 2, '\0');
        if (units && !Read(bytes.data(), static_cast<uint32_t>(bytes.size())))
            return false;
        // The decoder below takes little-endian units only.
        if (mark == kMarkBigEndian)
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
        // The text ends at the first zero unit.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i] == 0 && bytes[i + 1] == 0) {
                // The index is even, so the cut falls between units. Both bytes must be zero,
                // since a plain "A" (41 00) already contains one zero byte.
                bytes.resize(i);
                break;
            }
        text = sys::utf16le_to_wide(bytes);
        return true;
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    if (!Read(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return false;
    const size_t zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    text = eight_bit_to_wide(codePage, bytes);
    return true;
}

bool UnicodeTextFile::ReadLines(std::vector<CString>& lines)
{
    CString text;
    if (!ReadAll(text))
        return false;
    const std::wstring& s = text.str();
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(L'\n', start);
        if (end == std::wstring::npos)
            end = s.size();
        std::wstring line = s.substr(start, end - start);
        // This also removes the \r of a CRLF ending. Leading blanks stay, and a line of blanks
        // only becomes empty and is skipped.
        while (!line.empty() && std::iswspace(line.back()))
            line.pop_back();
        if (!line.empty())
            lines.emplace_back(line);
        // For a last line without a newline this goes past the size and ends the loop.
        start = end + 1;
    }
    return true;
}

bool UnicodeTextFile::WriteText(const CString& text)
{
    static const uint8_t kMark[2] = {0xFF, 0xFE};
    if (!Write(kMark, 2))
        return false;
    // An empty text leaves just the mark in the file. Each call writes a mark, so call this once
    // after Create.
    const std::string bytes = sys::wide_to_utf16le(text.str());
    return bytes.empty() || Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool ConvertTextFileToUtf16(const wchar_t* path)
{
    if (!path)
        return false;
    if (!k7700::exists(path)) {
        UnicodeTextFile file;
        return file.Create(path, 0) && file.WriteText(CString());
    }
    CString text;
    {
        // The inner scope ends the reader's life before the file is replaced. A big-endian file
        // does not return early: ReadAll swaps its bytes and it is rewritten. An empty file leaves
        // `text` empty and becomes the bare mark.
        UnicodeTextFile file;
        if (!file.Open(path, 0))
            return false;
        if (file.mark == UnicodeTextFile::kMarkLittleEndian)
            return true;
        if (!file.ReadAll(text))
            return false;
    }
    // Replaced whole through the save protocol: a failure or a kill leaves
    // the file as it was.
    return sys::replace_whole_file(path, "\xFF\xFE" + sys::wide_to_utf16le(text.str())) == 0;
}
