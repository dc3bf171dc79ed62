// Reading the fields of a semicolon-separated line.

#include <gtest/gtest.h>

#include "files/csvfieldreader.h"

// Takes one line apart field by field, then tries quoted fields that do and do not fit, since
// every read or skip moves the reader on by one field.
TEST(CsvFieldReader, ReadsFieldsInOrderUpToTheEnd)
{
    std::wstring line = L"12;3,5;\"6205\";x;7";
    CsvFieldReader reader;
    // The reader works on this string itself, as the changed comma below shows, so the line must
    // be writable and stay alive while fields are read.
    reader.Init(line);
    int i = 0;
    double d = 0;
    wchar_t name[8];
    ASSERT_TRUE(reader.ReadInt(i));
    EXPECT_EQ(i, 12);
    ASSERT_TRUE(reader.ReadDouble(d));
    EXPECT_EQ(d, 3.5);
    EXPECT_EQ(line, L"12;3.5;\"6205\";x;7"); // the comma became a point in place
    ASSERT_TRUE(reader.ReadQuoted(name, 8));
    EXPECT_EQ(std::wstring(name), L"6205");
    reader.SkipField();
    ASSERT_TRUE(reader.ReadInt(i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(reader.ReadInt(i)); // end of the line
    EXPECT_FALSE(reader.ReadDouble(d));

    reader.Rewind();
    ASSERT_TRUE(reader.ReadInt(i));
    EXPECT_EQ(i, 12);
}

// The size counts the closing zero: abc needs 4, and the empty text fits in 1. A semicolon ends
// the field even between quotes.
TEST(CsvFieldReader, QuotedTextMustLieInItsFieldAndFit)
{
    struct Case {
        const wchar_t* line;
        size_t size;
        bool ok;
        const wchar_t* text;
    } cases[] = {
        {L"\"abc\";", 4, true, L"abc"}, {L"\"abc\";", 3, false, L""}, {L"\"ab;c\"", 8, false, L""},
        {L"abc;\"d\"", 8, false, L""},  {L"\"\";x", 1, true, L""},    {L" \"x\" ;y", 4, true, L"x"},
    };
    for (const Case& c : cases) {
        std::wstring line = c.line;
        CsvFieldReader reader;
        reader.Init(line);
        wchar_t buffer[8] = L"";
        EXPECT_EQ(reader.ReadQuoted(buffer, c.size), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(std::wstring(buffer), c.text) << c.line;
        }
    }
}
