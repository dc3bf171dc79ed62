/*
 * Imports small text exports through DataBuffer and checks the record that comes out. Each test
 * writes text into its own temporary folder, calls ImportTextFile or ImportTextFolder with a
 * project folder that need not exist yet, and then looks at the importing buffer, or at a second
 * buffer that opens the project's data folder. The text holds a first line that may carry the
 * time, a title line, and then one line per value index with semicolon-separated fields. The
 * second buffer matters because it shows what was stored, not what the importer still has in
 * memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/buffer/databuffer.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/time_testutil.h"

namespace
{

using namespace buftest;

// Four samples is more than the texts below supply, so the tail of each array shows what the
// import puts where lines are missing.
DataCellTypeParam orbit_type()
{
    DataCellTypeParam t = type_record(DT_ORBIT);
    t.params.orbit.samples = 4;
    return t;
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    // The stream is a temporary that closes at the end of the statement, so the text is complete
    // before the import opens it. Binary mode keeps the mix of \r\n and \n as written.
    std::ofstream(path, std::ios::binary) << text;
}

// A missing array becomes an empty vector, so a comparison fails with a readable message and no
// null pointer is followed. The caller must keep n within the array's length.
std::vector<double> array_of(DataBuffer& buffer, uint32_t index, uint32_t n)
{
    const double* v = buffer.GetValueArray(index);
    return v ? std::vector<double>(v, v + n) : std::vector<double>{};
}

TEST(BufferTextImport, FileBecomesASavedRecordOfItsFields)
{
    kr7test::TempDir dir;
    const auto source = dir / "export";
    const auto project = dir / "project";
    std::filesystem::create_directories(source);
    // The comma ends the number: 2,5 reads as 2; a field without a number
    // gives 0; a surplus field is ignored; missing lines give zeros.
    write_text(source / "rec.txt", "name;date:2021-03-04 05:06:07.089;x\r\n"
                                   "i;x;y;xd;yd\r\n"
                                   "0;1.5;2,5;abc;1;2;3\r\n"
                                   "1;-3;4e1\n");
    auto buffer = make_buffer(orbit_type());
    ASSERT_TRUE(buffer->ImportTextFile(project.wstring(), source.wstring(), L"rec.txt"));
    // The milliseconds come from the three digits after the point: .089 is 89.
    const sys::FILETIME expected = kr7test::calendar_time(2021, 3, 4, 5, 6, 7, 89);
    EXPECT_EQ(buffer->header.time - sys::FILETIME{}, expected - sys::FILETIME{});
    EXPECT_EQ(buffer->header.firstTime - sys::FILETIME{}, expected - sys::FILETIME{});

    // Read back from the project's data folder.
    auto reader = make_buffer(orbit_type());
    ASSERT_TRUE(reader->Open((project / "data").wstring(), project.wstring()));
    ASSERT_EQ(reader->GetRecordCount(), 1u);
    ASSERT_TRUE(reader->LoadRecord(0));
    const uint32_t version = reader->currentHeader->headerVersion;
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(reader->currentHeader->time - sys::FILETIME{}, expected - sys::FILETIME{});
    // The first field is the line's index, so array 0 takes the second field and array 1 the
    // third. Two data lines fill entries 0 and 1; 4e1 shows that exponents are read.
    EXPECT_EQ(array_of(*reader, 0, 4), (std::vector<double>{1.5, -3.0, 0.0, 0.0}));
    EXPECT_EQ(array_of(*reader, 1, 4), (std::vector<double>{2.0, 40.0, 0.0, 0.0}));
}

// The month and day have one digit each, so the stamp does not count. The import still succeeds,
// with a zero time and its values in place.
TEST(BufferTextImport, WithoutATimeStampTheRecordHasTimeZero)
{
    kr7test::TempDir dir;
    write_text(dir / "a", "no stamp date:2021-3-4 05:06:07.089\ntitles\n0;7\n");
    auto buffer = make_buffer(orbit_type());
    ASSERT_TRUE(buffer->ImportTextFile((dir / "p").wstring(), dir.path().wstring(), L"a"));
    EXPECT_EQ(buffer->header.time - sys::FILETIME{}, 0);
    EXPECT_EQ(array_of(*buffer, 0, 2), (std::vector<double>{7.0, 0.0}));
}

TEST(BufferTextImport, TheRecordsTimeIsTheFirstWholeStampOfTheFirstLine)
{
    struct Case {
        const char* line;
        sys::FILETIME time; // zero: none
    };
    const sys::FILETIME none{};
    // A broken stamp is passed over and the search goes on, so the first case takes the 2022
    // stamp. The text before "date:" does not matter, but its case does. Of .9995 three digits are
    // read, giving 999 ms, while .08 is too short. 2021 has no 29 February.
    const Case cases[] = {
        {"date:2021-3-4 05:06:07.089 date:2022-01-02 03:04:05.006",
         kr7test::calendar_time(2022, 1, 2, 3, 4, 5, 6)},
        {"date:date:2021-03-04 05:06:07.089", kr7test::calendar_time(2021, 3, 4, 5, 6, 7, 89)},
        {"xdate:1999-12-31 23:59:59.9995;rest", kr7test::calendar_time(1999, 12, 31, 23, 59, 59, 999)},
        {"date:2021-03-04 05:06:07.08", none},
        {"Date:2021-03-04 05:06:07.089", none},
        {"date:2021-03-04T05:06:07.089", none},
        {"date: 2021-03-04 05:06:07.089", none},
        {"date:2021-13-04 05:06:07.089", none},
        {"date:2021-02-29 05:06:07.089", none},
        {"", none},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the project empty, so one case's record cannot meet
        // another's.
        kr7test::TempDir dir;
        write_text(dir / "t", std::string(c.line) + "\ntitles\n0;1\n");
        auto buffer = make_buffer(orbit_type());
        ASSERT_TRUE(buffer->ImportTextFile((dir / "p").wstring(), dir.path().wstring(), L"t")) << c.line;
        EXPECT_EQ(buffer->header.time - sys::FILETIME{}, c.time - sys::FILETIME{}) << c.line;
    }
}

TEST(BufferTextImport, FolderImportsFilesInOrderAndReportsWhatItSkips)
{
    kr7test::TempDir dir;
    const auto source = dir / "export";
    const auto project = dir / "project";
    std::filesystem::create_directories(source / "sub");
    // Written out of order; the record times tell the import order.
    write_text(source / "c", "date:2021-01-01 00:00:03.000\n-\n0;3\n");
    write_text(source / "a", "date:2021-01-01 00:00:01.000\n-\n0;1\n");
    write_text(source / "b", "date:2021-01-01 00:00:02.000\n-\n0;2\n");
    auto buffer = make_buffer(orbit_type());
    std::vector<double> committed;
    // The listener runs once per committed record and notes its first value, which makes the
    // import order visible: a, b, c by name, although c was written first.
    buffer->AddRecordListener(
        [&](const DataBuffer* b) { committed.push_back(const_cast<DataBuffer*>(b)->GetValueArray(0)[0]); });
    const DataBuffer::TextImportResult result = buffer->ImportTextFolder(project.wstring(), source.wstring());
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(result.skipped, (std::vector<std::wstring>{L"sub"}));
    EXPECT_EQ(committed, (std::vector<double>{1.0, 2.0, 3.0}));

    auto reader = make_buffer(orbit_type());
    ASSERT_TRUE(reader->Open((project / "data").wstring(), project.wstring()));
    EXPECT_EQ(reader->GetRecordCount(), 3u);

    // An entry that is not there stores nothing.
    EXPECT_FALSE(buffer->ImportTextFile(project.wstring(), source.wstring(), L"missing"));
    EXPECT_EQ(committed.size(), 3u);
}

TEST(BufferTextImport, LeadingValuesAreTheFirstLines)
{
    // An octave record keeps three leading values before its bands: the
    // first three data lines fill them.
    kr7test::TempDir dir;
    auto buffer = make_buffer(type_record(DT_OCTAVE_SPECTRUM));
    write_text(dir / "o", "-\n-\n0;10\n1;11\n2;12\n3;13\n4;14\n");
    ASSERT_TRUE(buffer->ImportTextFile((dir / "p").wstring(), dir.path().wstring(), L"o"));
    ASSERT_EQ(buffer->extraValueCount, 3u);
    ASSERT_GE(buffer->header.valueCount, 3u);
    // The pointer stands behind the three leading values in the same array, so index -3 is its
    // first element and -1 the last value before the bands. Five data lines leave two for the
    // bands, and bands[2] stays zero.
    const double* bands = buffer->GetValueArray(0);
    EXPECT_EQ(bands[-3], 10.0);
    EXPECT_EQ(bands[-1], 12.0);
    EXPECT_EQ(bands[0], 13.0);
    EXPECT_EQ(bands[1], 14.0);
    EXPECT_EQ(bands[2], 0.0);
}

} // namespace
