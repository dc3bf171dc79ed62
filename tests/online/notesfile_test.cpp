/*
 * Checks that notes can be read from an old UTF-16 text form and from JSON, and that written notes
 * and the separate notices text can be read back. NotesReader appends to the list it is given; it
 * and NotesWriter report failure through their return value, a status and an error text. Old text
 * is split into notes at header lines, while the JSON form holds each time as one text in the form
 * FormatNoteTime gives.
 */
#include "online/notesfile.h"

#include "platform/sys/codepage.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace k7700
{
namespace
{

// The text is expected in UTF-8, so é appears in the cases below as the bytes C3 A9.
Note MakeNote(int y, int mo, int d, int h, int mi, int s, std::string text)
{
    Note n;
    n.year = y, n.month = mo, n.day = d, n.hour = h, n.minute = mi, n.second = s;
    n.text = std::move(text);
    return n;
}

std::wstring wide(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

TEST(NoteHeader, TheThreeOldFormsAndWhatIsNoHeader)
{
    struct Case {
        const char* line;
        bool header;
        int y, mo, d, h, mi, s;
    };
    // With dots the day comes first, with slashes either the year or the month does, so 3/5/2021
    // is 5 March. With p.m. 2:07 becomes 14:07, and without a marker the hour stands as written. A
    // date without a time is no header.
    const Case cases[] = {
        {"05.03.2021 14:07:09", true, 2021, 3, 5, 14, 7, 9},
        {"2021/3/5 14:7:9", true, 2021, 3, 5, 14, 7, 9},
        {"3/5/2021 2:07:09 p.m.", true, 2021, 3, 5, 14, 7, 9},
        {"3/5/2021 2:07:09 a.m.", true, 2021, 3, 5, 2, 7, 9},
        {"3/5/2021 2:07:09", true, 2021, 3, 5, 2, 7, 9},
        // Noon stays noon: adding 12 would give the hour 24.
        {"3/5/2021 12:00:00 p.m.", true, 2021, 3, 5, 12, 0, 0},
        {"1/2/1500 10:00:00 x", false, 0, 0, 0, 0, 0, 0},
        {"05.03.2021", false, 0, 0, 0, 0, 0, 0},
        {"Bearing replaced", false, 0, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Note n;
        ASSERT_EQ(ParseNoteHeader(c.line, n), c.header) << c.line;
        // For a refused line only the return value is checked; what the note then holds is left
        // open.
        if (c.header) {
            EXPECT_EQ(n, MakeNote(c.y, c.mo, c.d, c.h, c.mi, c.s, "")) << c.line;
        }
    }
}

TEST(NoteTime, FormatsZeroPaddedAndParsesWhatItCanRead)
{
    EXPECT_EQ(FormatNoteTime(MakeNote(2021, 3, 5, 4, 7, 9, "")), "2021-03-05-04-07-09");
    struct Case {
        const char* text;
        Note time;
    };
    // Parts that are missing fall back to 1 January 2000 at midnight, one by one: "2021-03" keeps
    // its year and month and gets day 1 and hour 0. Input without any number, such as "true",
    // gives the whole default.
    for (const Case& c :
         {Case{"2021-03-05-04-07-09", MakeNote(2021, 3, 5, 4, 7, 9, "")},
          Case{"2021-03", MakeNote(2021, 3, 1, 0, 0, 0, "")}, Case{"", MakeNote(2000, 1, 1, 0, 0, 0, "")},
          Case{"true", MakeNote(2000, 1, 1, 0, 0, 0, "")}}) {
        Note n;
        // Set beforehand to show that parsing a time changes the time fields and leaves the text
        // alone.
        n.text = "kept";
        ParseNoteTime(c.text, n);
        Note expected = c.time;
        expected.text = "kept";
        EXPECT_EQ(n, expected) << c.text;
    }
}

class NotesFileTest : public ::testing::Test
{
  protected:
    std::wstring Write(const std::string& bytes)
    {
        kr7test::write_bytes(dir / "notes.txt", bytes);
        return wide(dir / "notes.txt");
    }
    // The old text form is UTF-16LE, so the mark FF FE goes in front of the encoded text; the JSON
    // tests write their bytes without it.
    std::wstring WriteOld(const std::wstring& text) { return Write("\xFF\xFE" + sys::wide_to_utf16le(text)); }

    kr7test::TempDir dir;
};

TEST_F(NotesFileTest, OldTextFormSplitsAtHeaderLines)
{
    struct Case {
        const char* name;
        std::wstring text;
        NoteList notes;
    };
    // Text ahead of the first header becomes a note dated 1 January 2000. Carriage returns vanish,
    // line breaks inside a note become \n and the last one is dropped. A header directly followed
    // by another leaves no empty note, so only the one of 6 March remains in the second case.
    const Case cases[] = {
        {"TextBeforeTheFirstHeader",
         L"first line\r\nsecond line\r\n05.03.2021 14:07:09\r\nbearing \u00e9\r\n",
         {MakeNote(2000, 1, 1, 0, 0, 0, "first line\nsecond line"),
          MakeNote(2021, 3, 5, 14, 7, 9, "bearing \xC3\xA9")}},
        {"TwoHeadersInARowDropTheFirst",
         L"05.03.2021 14:07:09\n06.03.2021 08:00:00\nnoise\nmore\n",
         {MakeNote(2021, 3, 6, 8, 0, 0, "noise\nmore")}},
        {"OldYearIsText", L"1/2/1500 10:00:00 x\n", {MakeNote(2000, 1, 1, 0, 0, 0, "1/2/1500 10:00:00 x")}},
        {"OnlyAMark", L"", {}},
    };
    for (const Case& c : cases) {
        NotesReader reader;
        // The list starts with an entry, so the comparison shows that Read appends and does not
        // clear.
        NoteList notes{MakeNote(1999, 1, 1, 0, 0, 0, "already there")};
        ASSERT_TRUE(reader.Read(WriteOld(c.text), notes)) << c.name;
        EXPECT_EQ(reader.GetStatus(), NotesReader::kOk);
        NoteList expected{MakeNote(1999, 1, 1, 0, 0, 0, "already there")};
        expected.insert(expected.end(), c.notes.begin(), c.notes.end());
        EXPECT_EQ(notes, expected) << c.name;
    }
}

TEST_F(NotesFileTest, JsonFormReadsOddMembersTheWayTheyAreMeant)
{
    const std::wstring path = Write(R"({"notes": [
        {"time": "2021-03-05-04-07-09", "text": "ok"},
        {"time": "2021-03-05-04-07-09", "text": {"a": 1}},
        {"time": "2021-03-05-04-07-09", "text": [1]},
        {"time": "2021-03-05-04-07-09"},
        {"time": {"y": 2021}, "text": "skipped"},
        {"time": [2021], "text": "skipped"},
        {"text": 12.5},
        "not an object"
    ]})");
    NotesReader reader;
    NoteList notes;
    ASSERT_TRUE(reader.Read(path, notes));
    const NoteList expected{MakeNote(2021, 3, 5, 4, 7, 9, "ok"),   MakeNote(2021, 3, 5, 4, 7, 9, "???"),
                            MakeNote(2021, 3, 5, 4, 7, 9, "???"),  MakeNote(2021, 3, 5, 4, 7, 9, ""),
                            MakeNote(2000, 1, 1, 0, 0, 0, "12.5"), MakeNote(2000, 1, 1, 0, 0, 0, "")};
    EXPECT_EQ(notes, expected);
}

TEST_F(NotesFileTest, WrittenListsReadBackEqual)
{
    // An empty list, a line break, quotes and bytes outside ASCII are the contents that escaping
    // or encoding could lose on the way.
    for (const NoteList& list :
         {NoteList{}, NoteList{MakeNote(2021, 3, 5, 4, 7, 9, "two\nlines \"quoted\""),
                               MakeNote(2024, 12, 31, 23, 59, 59, "\xC3\xA9t\xC3\xA9")}}) {
        NotesWriter writer;
        ASSERT_TRUE(writer.Write(wide(dir / "n.json"), list));
        EXPECT_EQ(writer.ErrorText(), "no error");
        NotesReader reader;
        NoteList back;
        ASSERT_TRUE(reader.Read(wide(dir / "n.json"), back));
        EXPECT_EQ(back, list);
    }
    // An empty list must still give an array, not a null or missing member.
    EXPECT_TRUE(NotesDocument({})["notes"].isArray());
    EXPECT_EQ(NotesDocument({})["notes"].size(), 0u);
    EXPECT_EQ(NotesDocument({MakeNote(2021, 3, 5, 4, 7, 9, "x")})["notes"][0]["time"].asString(),
              "2021-03-05-04-07-09");
}

TEST_F(NotesFileTest, FailuresSayWhyAndKeepWhatWasThere)
{
    // One reader takes a missing file, broken JSON and a good file in turn, so an earlier failure
    // must not hold back a later read.
    NotesReader reader;
    NoteList notes;
    EXPECT_FALSE(reader.Read(wide(dir / "missing.json"), notes));
    EXPECT_EQ(reader.GetStatus(), NotesReader::kFileError);
    EXPECT_NE(reader.ErrorText(), "no error");

    EXPECT_FALSE(reader.Read(Write("{\"notes\": [ broken"), notes));
    EXPECT_EQ(reader.GetStatus(), NotesReader::kJsonError);
    EXPECT_FALSE(reader.ErrorText().empty());
    EXPECT_TRUE(notes.empty());

    // A write that cannot happen leaves the old file whole.
    const NoteList old{MakeNote(2021, 3, 5, 4, 7, 9, "old")};
    NotesWriter writer;
    ASSERT_TRUE(writer.Write(wide(dir / "n.json"), old));
    // The missing folder is not created on the way; the write fails instead.
    EXPECT_FALSE(writer.Write(wide(dir / "no-folder" / "n.json"), old));
    EXPECT_EQ(writer.GetStatus(), NotesWriter::kFileError);
    EXPECT_NE(writer.ErrorText(), "no error");
    NoteList back;
    ASSERT_TRUE(reader.Read(wide(dir / "n.json"), back));
    EXPECT_EQ(back, old);
}

// The notices text file is read in each form it may have, and written as
// UTF-16LE with its mark.
TEST_F(NotesFileTest, NoticesTextIsReadInEveryFormAndWrittenAsUtf16)
{
    // The lengths are given because the bytes contain zeros, at which a plain literal would end:
    // the mark and three units make 8 bytes. In the zero-unit case the literal is split after FE,
    // since the letter a is a hex digit and would be drawn into the escape.
    const struct {
        const char* name;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"UTF-16LE", std::string("\xFF\xFEo\0k\0\xE4\0", 8), L"ok\u00e4"},
        {"UTF-16BE", std::string("\xFE\xFF\0o\0k", 6), L"ok"},
        {"ends at a zero unit",
         std::string("\xFF\xFE"
                     "a\0\0\0b\0",
                     8),
         L"a"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFok \xC3\xA4", L"ok \u00e4"},
        {"UTF-8", "line 1\r\nline 2", L"line 1\r\nline 2"},
    };
    const std::wstring path = wide(dir / "notices.txt");
    for (const auto& c : cases) {
        kr7test::write_bytes(dir / "notices.txt", c.bytes);
        std::wstring text;
        ASSERT_TRUE(ReadNoticesText(path, text)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::wstring none;
    EXPECT_FALSE(ReadNoticesText(wide(dir / "missing.txt"), none));

    ASSERT_EQ(WriteNoticesText(path, L"ok\u00e4"), 0);
    EXPECT_EQ(kr7test::read_bytes(dir / "notices.txt"), std::string("\xFF\xFEo\0k\0\xE4\0", 8));
    // A file cut to nothing gives way to the text saved before.
    ASSERT_EQ(WriteNoticesText(path, L"newer"), 0);
    // At this point the last write was "newer" and the one before it "okä". Emptying the file
    // loses "newer", and the reader must return "okä", so WriteNoticesText has to keep the
    // previous text outside this file.
    kr7test::write_bytes(dir / "notices.txt", "");
    std::wstring text;
    ASSERT_TRUE(ReadNoticesText(path, text));
    EXPECT_EQ(text, L"ok\u00e4");
}

} // namespace
} // namespace k7700
