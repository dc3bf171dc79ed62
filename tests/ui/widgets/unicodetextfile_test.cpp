// Reading the program's text files in every form they come in, and bringing
// them into UTF-16LE with a mark through a temporary file.

#include "ui/widgets/unicodetextfile.h"

#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using kr7test::read_bytes;
using kr7test::TempDir;
using kr7test::write_bytes;

// "Grüße, 1 € – ok\r\nline 2": letters of the ANSI page, a euro sign (0x80
// there) and a dash outside Latin-1.
const std::wstring kText = L"Gr\u00FC\u00DFe, 1 \u20AC \u2013 ok\r\nline 2";

// Gives the code units only, without a mark; each test puts "\xFF\xFE" in front where the form
// calls for one.
std::string utf16le(const std::wstring& s)
{
    return sys::wide_to_utf16le(s);
}

// Builds the big-endian form by swapping the two bytes of each unit: "A" is 41 00 and becomes 00
// 41. Testing i + 1 against the size keeps the loop off an empty string, where size() - 1 would
// wrap around.
std::string utf16be(const std::wstring& s)
{
    std::string b = utf16le(s);
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        std::swap(b[i], b[i + 1]);
    return b;
}

// The text starts as "untouched", so a caller can tell a ReadAll that stored nothing from one that
// stored an empty string. When Open fails, ReadAll is not called and ok receives false.
CString read_all(const std::filesystem::path& file, bool* ok = nullptr)
{
    UnicodeTextFile f;
    CString text = L"untouched";
    const bool opened = f.Open(file.wstring().c_str(), 0);
    const bool read = opened && f.ReadAll(text);
    if (ok)
        *ok = read;
    return text;
}

// `marked` stands for a UTF-16 mark of either byte order; the UTF-8 row with its three-byte mark
// therefore has false.
struct FormCase {
    const char* name;
    std::string bytes;
    bool marked;
    std::wstring expected;
};

TEST(UnicodeTextFile, ReadsEveryFormWithAndWithoutMark)
{
    // The ANSI text cannot hold the dash: Windows-1252 has it as 0x96.
    const std::wstring ansiText = L"Gr\u00FC\u00DFe, 1 \u20AC \u2013 ok\r\nline 2";
    // Without a mark only the content can tell UTF-8 from ANSI: the ü is the single byte 0xFC in
    // the ANSI row, which never occurs in valid UTF-8. In the odd-length row the lone last byte is
    // half a unit and is dropped. The embedded-zero row needs the explicit length 5 to carry the
    // zero and "cd" into the file, and expects the text to end before them.
    const FormCase cases[] = {
        {"utf16le with mark", "\xFF\xFE" + utf16le(kText), true, kText},
        {"utf16be with mark", "\xFE\xFF" + utf16be(kText), true, kText},
        {"utf8 without mark", sys::wide_to_utf8(kText), false, kText},
        {"utf8 with mark", "\xEF\xBB\xBF" + sys::wide_to_utf8(kText), false, kText},
        {"ansi without mark", sys::wide_to_multibyte(1252, ansiText), false, ansiText},
        {"ascii", "plain\nlines", false, L"plain\nlines"},
        {"one byte", "A", false, L"A"},
        {"utf16 odd length", "\xFF\xFE" + utf16le(L"ab") + "c", true, L"ab"},
        {"utf16 embedded zero", "\xFF\xFE" + utf16le(std::wstring(L"ab\0cd", 5)), true, L"ab"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_bytes(dir / "t.txt", c.bytes);
        UnicodeTextFile f;
        ASSERT_TRUE(f.Open((dir / "t.txt").wstring().c_str(), 0));
        // Checked before ReadAll: the mark is already known once Open returns.
        EXPECT_EQ(f.mark == UnicodeTextFile::kMarkLittleEndian || f.mark == UnicodeTextFile::kMarkBigEndian,
                  c.marked);
        CString text;
        ASSERT_TRUE(f.ReadAll(text));
        // Line breaks come through unchanged: the lone \n of the ascii row is not widened to \r\n,
        // nor is \r\n shortened.
        EXPECT_EQ(text.str(), c.expected);
    }
}

TEST(UnicodeTextFile, EmptyFileReadsWithoutTouchingTheText)
{
    TempDir dir;
    write_bytes(dir / "empty.txt", "");
    bool ok = false;
    // Reading an empty file succeeds yet leaves the caller's string alone, so a string used before
    // keeps its old content.
    EXPECT_EQ(read_all(dir / "empty.txt", &ok), CString(L"untouched"));
    EXPECT_TRUE(ok);
}

TEST(UnicodeTextFile, OpenOfAMissingFileFails)
{
    TempDir dir;
    UnicodeTextFile f;
    EXPECT_FALSE(f.Open((dir / "none.txt").wstring().c_str(), 0));
    EXPECT_EQ(f.error, k7700::STREAM_OPEN_FAILURE);
}

TEST(UnicodeTextFile, ReadLinesDropsEmptyLinesAndTrailingBlanks)
{
    TempDir dir;
    // Covers trailing spaces and a tab, an empty line, both \r\n and a bare \n as line ends, and a
    // last line with no line end.
    write_bytes(dir / "l.txt", "\xFF\xFE" + utf16le(L"one  \r\n\r\ntwo\t\nthree"));
    UnicodeTextFile f;
    ASSERT_TRUE(f.Open((dir / "l.txt").wstring().c_str(), 0));
    // The entry already present shows that ReadLines appends to the vector and does not clear it.
    std::vector<CString> lines{CString(L"kept")};
    ASSERT_TRUE(f.ReadLines(lines));
    EXPECT_EQ(lines, (std::vector<CString>{L"kept", L"one", L"two", L"three"}));
}

TEST(UnicodeTextFile, WritesUtf16LittleEndianWithMark)
{
    TempDir dir;
    const std::wstring path = (dir / "w.txt").wstring();
    UnicodeTextFile f;
    ASSERT_TRUE(f.Create(path.c_str(), 0));
    ASSERT_TRUE(f.WriteText(CString(kText)));
    // The bytes on disc are compared only after Close, when the file is finished.
    f.Close();
    EXPECT_EQ(read_bytes(dir / "w.txt"), "\xFF\xFE" + utf16le(kText));
    // The round trip also shows that the mark is taken off on reading and does not turn up as a
    // first character.
    EXPECT_EQ(read_all(dir / "w.txt").str(), kText);
}

TEST(ConvertTextFileToUtf16, RewritesEveryOtherFormAsLittleEndianWithMark)
{
    const std::pair<const char*, std::string> forms[] = {
        {"big endian", "\xFE\xFF" + utf16be(kText)},
        {"utf8", sys::wide_to_utf8(kText)},
        {"utf8 with mark", "\xEF\xBB\xBF" + sys::wide_to_utf8(kText)},
        {"ansi", sys::wide_to_multibyte(1252, kText)},
    };
    for (const auto& [name, bytes] : forms) {
        SCOPED_TRACE(name);
        TempDir dir;
        write_bytes(dir / "c.cfg", bytes);
        ASSERT_TRUE(ConvertTextFileToUtf16((dir / "c.cfg").wstring().c_str()));
        // All four forms hold the same text and so must end as the same bytes. The euro sign, 0x80
        // in the ANSI file, becomes AC 20, and the dash, 0x96 there, becomes 13 20.
        EXPECT_EQ(read_bytes(dir / "c.cfg"), "\xFF\xFE" + utf16le(kText));
        // Converted through a temporary file that is gone afterwards.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST(ConvertTextFileToUtf16, LeavesALittleEndianFileAndCreatesAMissingOne)
{
    TempDir dir;
    const std::string le = "\xFF\xFE" + utf16le(L"x=1");
    write_bytes(dir / "le.cfg", le);
    // Equal bytes alone would not show whether the file was written again with the same content;
    // the unchanged time does.
    const auto before = std::filesystem::last_write_time(dir / "le.cfg");
    ASSERT_TRUE(ConvertTextFileToUtf16((dir / "le.cfg").wstring().c_str()));
    EXPECT_EQ(read_bytes(dir / "le.cfg"), le);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "le.cfg"), before);

    ASSERT_TRUE(ConvertTextFileToUtf16((dir / "new.cfg").wstring().c_str()));
    // A missing file is no failure: it is created holding just the two bytes of the mark.
    EXPECT_EQ(read_bytes(dir / "new.cfg"), "\xFF\xFE");
}

TEST(ConvertTextFileToUtf16, AFailedWriteKeepsTheOriginal)
{
    TempDir dir;
    const std::string utf8 = sys::wide_to_utf8(kText);
    write_bytes(dir / "keep.cfg", utf8);
    // The disc runs full at once, or after a few bytes: the file stays as
    // it was and nothing is left beside it.
    for (unsigned long room : {0ul, 3ul}) {
        // The whole result takes 48 bytes, 2 for the mark and 46 for 23 units, so neither 0 nor 3
        // bytes of room is enough. The second round converts the same file and so also relies on
        // the first having left it whole.
        kr7test::FullDisc full(room);
        EXPECT_FALSE(ConvertTextFileToUtf16((dir / "keep.cfg").wstring().c_str())) << room;
    }
    EXPECT_EQ(read_bytes(dir / "keep.cfg"), utf8);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Comparing the full list of names catches a leftover temporary file under whatever name it
    // has.
    EXPECT_EQ(names, std::vector<std::string>{"keep.cfg"});
}

} // namespace
