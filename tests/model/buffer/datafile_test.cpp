// The measurement data file of a cell: its stored form against records
// written out by hand, the directory built when a cell is opened, and what
// happens to the user's records when a file was cut short by a crash, holds
// a damaged record, or cannot be written.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include "model/buffer/datafile.h"
#include "model/buffer/writebudget.h"
#include "tests/model/buffer/databuffer_support.h"

using namespace buftest;
namespace fs = std::filesystem;

namespace
{

// Gives each test a temporary folder of its own and the names of the files that cell 7 uses in it.
// The folder lives as long as the fixture, so buffers and streams made inside a test body are gone
// before it.
class DataFileTest : public testing::Test
{
  protected:
    std::wstring Folder() const { return dir.path().wstring(); }
    fs::path DataPath() const { return dir / "Data_00007.bin"; }
    // The default suffix names the first side file of a repair; a later repair finds that name
    // taken and uses .damaged1.
    fs::path SidePath(const char* suffix = ".damaged") const
    {
        return dir / ("Data_00007.bin" + std::string(suffix));
    }

    // The first record with its type and channel blocks, the second bare.
    Bytes AppendedPair() const
    {
        // The reference file for most tests: a full record at 10 s with values from 1.0, then a
        // bare one at 20 s with values from 100.0. The bare record is 131 header bytes and 36
        // payload bytes, 167 in all.
        HeaderFields first;
        first.seconds = 10;
        first.typeBlock = 1;
        first.channel0 = 1;
        HeaderFields second;
        second.seconds = 20;
        return join({header_bytes(first), type_block(time_type()), sensor_block(Sensor::Default()),
                     time_payload(1.0), header_bytes(second), time_payload(100.0)});
    }
    size_t FirstRecordSize() const
    {
        // Header, both blocks and payload. The payload is 36 bytes: four samples of 8 bytes and
        // one status byte for each. The result is also the offset at which the second record
        // starts.
        return 131 + type_block(time_type()).size() + sensor_block(Sensor::Default()).size() + 36;
    }

    kr7test::TempDir dir;
};

TEST_F(DataFileTest, AppendedRecordsMatchTheStoredFormByteForByte)
{
    auto buffer = make_buffer(time_type());
    // With a file open for appending, each commit writes its record at once; no Save is needed.
    ASSERT_TRUE(buffer->OpenDataFileAppend(Folder()));
    ASSERT_TRUE(commit_time(*buffer, 1.0, 10));
    ASSERT_TRUE(commit_time(*buffer, 100.0, 20));
    // The file is closed before its bytes are compared, so nothing is left waiting in the stream.
    buffer->CloseDataFile();
    EXPECT_EQ(file_bytes(DataPath()), AppendedPair());
}

// Save differs from appending in one point: the second record repeats the type and sensor blocks,
// although they have not changed.
TEST_F(DataFileTest, SavedRecordsAlwaysCarryTheirBlocks)
{
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(commit_time(*buffer, 1.0, 10));
    // Without an open file a commit stays in memory and marks the buffer modified; a successful
    // Save clears the mark.
    EXPECT_EQ(buffer->modified, 1);
    ASSERT_TRUE(buffer->Save(Folder(), at(10), L"proj"));
    EXPECT_EQ(buffer->modified, 0);
    ASSERT_TRUE(commit_time(*buffer, 100.0, 20));
    ASSERT_TRUE(buffer->Save(Folder(), at(20), L"proj"));

    HeaderFields first;
    first.seconds = 10;
    first.typeBlock = 1;
    first.channel0 = 1;
    // The copy takes over both block flags, so the second expected header announces its blocks
    // too.
    HeaderFields second = first;
    second.seconds = 20;
    const Bytes blocks = join({type_block(time_type()), sensor_block(Sensor::Default())});
    EXPECT_EQ(file_bytes(DataPath()), join({header_bytes(first), blocks, time_payload(1.0),
                                            header_bytes(second), blocks, time_payload(100.0)}));
    EXPECT_EQ(buffer->item.dataState, kDataStateHasData);
}

TEST_F(DataFileTest, OpenBuildsTheDirectoryAndLoadsEachRecord)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L"proj"));
    ASSERT_EQ(buffer->GetRecordCount(), 2u);
    const auto& entries = buffer->directory.entries;
    EXPECT_EQ(entries[0].recordOffset, 0u);
    // The offset is the sum of all sizes before it; one wrong block size in the walk would move
    // this record and each one after it.
    EXPECT_EQ(entries[1].recordOffset, FirstRecordSize());
    // The bare record shares the type and channel records of the first.
    EXPECT_EQ(entries[0].typeRecord, entries[1].typeRecord);
    EXPECT_EQ(entries[0].sensors, entries[1].sensors);

    auto& t = dynamic_cast<DataBufferTime&>(*buffer);
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(buffer->LoadRecord(i));
        const double base = i == 0 ? 1.0 : 100.0;
        // The current header points into the directory entry and is not a copy, so it holds just
        // as long as the entries stay where they are.
        EXPECT_EQ(buffer->currentHeader, &entries[i].header);
        // The payload helper stores values that rise by one from its base, so index 3 holds base +
        // 3. The two extra values below match the first and the last of them.
        EXPECT_EQ(t.values[3], base + 3);
        EXPECT_EQ(t.statusBytes[0], 1);
        EXPECT_EQ(t.GetOrbitExtra2(), base);
        EXPECT_EQ(t.GetOrbitExtra3(), base + 3);
    }
    // There are two records, so index 2 is out of range. The failed load also takes away the
    // record shown before.
    EXPECT_FALSE(buffer->LoadRecord(2));
    EXPECT_EQ(buffer->hasRecord, 0);
}

TEST_F(DataFileTest, AppendingToAnOpenedFileAddsAFullRecordThenBareOnes)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L"proj"));
    // After this read the file stands in the middle. An append that wrote at the current position
    // would overwrite the second record.
    ASSERT_TRUE(buffer->LoadRecord(0)); // moves the file's position
    ASSERT_TRUE(commit_time(*buffer, 200.0, 30));
    ASSERT_TRUE(commit_time(*buffer, 300.0, 40));
    buffer->CloseDataFile();

    // The first record this buffer adds carries both blocks, though the file already holds equal
    // ones; the next one relies on them and is bare.
    HeaderFields third;
    third.seconds = 30;
    third.typeBlock = 1;
    third.channel0 = 1;
    HeaderFields fourth;
    fourth.seconds = 40;
    EXPECT_EQ(file_bytes(DataPath()), join({AppendedPair(), header_bytes(third), type_block(time_type()),
                                            sensor_block(Sensor::Default()), time_payload(200.0),
                                            header_bytes(fourth), time_payload(300.0)}));
}

// A record without a sensor block takes the sensor stored before it, so a changed sensor must come
// with the first record measured with it. The type has not changed and is not repeated.
TEST_F(DataFileTest, AChangedSensorIsStoredWithTheNextRecord)
{
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->OpenDataFileAppend(Folder()));
    ASSERT_TRUE(commit_time(*buffer, 1.0, 10));
    Sensor other = Sensor::Default();
    other.sensitivity = 10.0f;
    buffer->SetSensor(0, other);
    ASSERT_TRUE(commit_time(*buffer, 2.0, 20));
    buffer->CloseDataFile();

    // Opening again rebuilds the directory from the file, so the checks below see what was stored
    // and not what the writer remembers.
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    const auto& entries = buffer->directory.entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].header.hasTypeBlock, 0);
    EXPECT_EQ(entries[1].header.hasChannelBlock0, 1);
    // The two entries point to different sensor sets, so the first record keeps its old
    // sensitivity.
    EXPECT_NE(entries[0].sensors, entries[1].sensors);
    EXPECT_EQ(entries[1].sensors->sensors[0].sensitivity, 10.0f);
    EXPECT_EQ(entries[0].typeRecord, entries[1].typeRecord);
}

TEST_F(DataFileTest, ChangedBlocksInTheMiddleFollowTheStoredRecordForm)
{
    // Any record may carry blocks: a reader takes the blocks its flags
    // announce, whatever the record's place. The flags are the writer's own:
    // the committed headers are copies of the buffer's header, which still
    // holds the flags of the record written before.
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->OpenDataFileAppend(Folder()));
    ASSERT_TRUE(commit_time(*buffer, 1.0, 10));
    // Makes sure the leftover flag is really there. If it were 0, the test could not show that the
    // writer sets the flags anew for each record.
    ASSERT_EQ(buffer->header.hasTypeBlock, 1);
    Sensor other = Sensor::Default();
    other.sensitivity = 10.0f;
    buffer->SetSensor(0, other);
    ASSERT_TRUE(commit_time(*buffer, 2.0, 20));
    ASSERT_TRUE(commit_time(*buffer, 3.0, 30));
    buffer->CloseDataFile();

    HeaderFields first;
    first.seconds = 10;
    first.typeBlock = 1;
    first.channel0 = 1;
    HeaderFields second;
    second.seconds = 20;
    second.channel0 = 1;
    // The third record is bare again: the changed sensor is already in the file with the second.
    HeaderFields third;
    third.seconds = 30;
    EXPECT_EQ(file_bytes(DataPath()),
              join({header_bytes(first), type_block(time_type()), sensor_block(Sensor::Default()),
                    time_payload(1.0), header_bytes(second), sensor_block(other), time_payload(2.0),
                    header_bytes(third), time_payload(3.0)}));
}

// A time-signal file written out of time order: a full first record (type
// and sensor blocks) at 300 s with base 3.0, then bare records at the given
// seconds and bases. `h` is left as the last bare header, for more records.
Bytes records_after_300(std::initializer_list<std::pair<int, double>> later, HeaderFields& h)
{
    // The caller's header is reset first, so nothing from an earlier use gets into the file.
    h = HeaderFields{};
    h.typeBlock = 1;
    h.channel0 = 1;
    h.seconds = 300;
    Bytes file =
        join({header_bytes(h), type_block(time_type()), sensor_block(Sensor::Default()), time_payload(3.0)});
    // Clears both flags at once; from here on the header describes a bare record, also for the
    // caller.
    h.typeBlock = h.channel0 = 0;
    for (const auto& [seconds, base] : later) {
        h.seconds = seconds;
        file = join({file, header_bytes(h), time_payload(base)});
    }
    return file;
}

TEST_F(DataFileTest, OutOfOrderRecordsAreSortedAndEqualTimesMadeDistinct)
{
    HeaderFields h;
    // The file order is 300, 100, 200, 200. Sorting gives 100, 200, 200, 300, and the second 200
    // is raised by one tick of 100 ns so that each time names one record.
    write_file(DataPath(), records_after_300({{100, 1.0}, {200, 2.0}, {200, 2.5}}, h));

    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    const auto& entries = buffer->directory.entries;
    ASSERT_EQ(entries.size(), 4u);
    const int64_t expected[] = {at(100) - sys::FILETIME{}, at(200) - sys::FILETIME{},
                                at(200) - sys::FILETIME{} + 1, at(300) - sys::FILETIME{}};
    const double bases[] = {1.0, 2.0, 2.5, 3.0};
    auto& t = dynamic_cast<DataBufferTime&>(*buffer);
    for (uint32_t i = 0; i < 4; ++i) {
        const sys::FILETIME stored = entries[i].header.time; // a copy: the header is packed
        EXPECT_EQ(stored - sys::FILETIME{}, expected[i]) << i;
        // Loading by index shows that each entry kept its own payload offset when the entries were
        // sorted.
        ASSERT_TRUE(buffer->LoadRecord(i));
        EXPECT_EQ(t.values[0], bases[i]) << i;
    }
    // The raised time can be searched for exactly, which gives the second of the two records that
    // were equal in the file.
    buffer->directory.FindTime(at(200) + 1);
    EXPECT_EQ(buffer->directory.found, 1);
    EXPECT_EQ(buffer->directory.foundIndex, 2);
    // There is no record at 150 s: the neighbours are 100 s at index 0 and 200 s at index 1.
    buffer->directory.FindTime(at(150));
    EXPECT_EQ(buffer->directory.found, 0);
    EXPECT_EQ(buffer->directory.below, 0);
    EXPECT_EQ(buffer->directory.above, 1);
    // Both searches are strict. After 200 s comes the raised twin at index 2, and before it comes
    // 100 s at index 0; -1 means there is none.
    EXPECT_EQ(buffer->directory.FindFirstAfter(at(200)), 2);
    EXPECT_EQ(buffer->directory.FindLastBefore(at(200)), 0);
    EXPECT_EQ(buffer->directory.FindFirstAfter(at(300)), -1);
    EXPECT_EQ(buffer->directory.FindLastBefore(at(100)), -1);
}

// The header holds the number of readings in two places. Here the wide field says 0 and the byte
// says 5, and the directory must come out with the larger.
TEST_F(DataFileTest, ReadingsDoneIsRaisedToTheStoredByte)
{
    HeaderFields h;
    h.typeBlock = 1;
    h.channel0 = 1;
    h.readings = 0;
    h.readingsByte = 5;
    write_file(DataPath(), join({header_bytes(h), type_block(time_type()), sensor_block(Sensor::Default()),
                                 time_payload(1.0)}));
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_EQ(buffer->GetRecordCount(), 1u);
    // The braces make a copy of the field, because EXPECT_EQ takes a reference and the packed
    // header may hold the field unaligned.
    EXPECT_EQ(uint32_t{buffer->directory.entries[0].header.readingsDone}, 5u);
}

TEST_F(DataFileTest, AStaticRecordShorterThanItsValuesReadsZeros)
{
    // Amplitude and phase (type 10) keep two leading values; this record
    // stores only the amplitude.
    const DataCellTypeParam aps = type_record(DT_APS);
    HeaderFields h;
    h.typeBlock = 1;
    h.channel0 = 1;
    // One value of 8 bytes: count and payload size agree, so the record is whole, just shorter
    // than the two values the type keeps.
    h.valueCount = 1;
    h.payloadSize = 8;
    const double amplitude = 4.5;
    Bytes payload(8);
    std::memcpy(payload.data(), &amplitude, 8);
    write_file(DataPath(),
               join({header_bytes(h), type_block(aps), sensor_block(Sensor::Default()), payload}));

    auto buffer = make_buffer(aps);
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_EQ(buffer->GetRecordCount(), 1u);
    // The entry is filled up to two values with zero, so later code can read the phase without
    // asking how long the record was.
    EXPECT_EQ(buffer->directory.entries[0].staticValues, (std::vector<double>{4.5, 0.0}));
    ASSERT_TRUE(buffer->LoadRecord(0));
    auto& a = dynamic_cast<DataBufferAps&>(*buffer);
    EXPECT_EQ(a.amplitude, 4.5);
    EXPECT_EQ(a.phase, 0.0);
}

// A cell without data is no error: both a missing file and one of zero bytes open with success and
// no records.
TEST_F(DataFileTest, AMissingOrEmptyFileGivesAnEmptyDirectory)
{
    auto buffer = make_buffer(time_type());
    EXPECT_TRUE(buffer->Open(Folder(), L""));
    EXPECT_EQ(buffer->GetRecordCount(), 0u);
    // With no file there is nothing to hold open, and opening must not create one.
    EXPECT_FALSE(buffer->file.IsOpen());
    write_file(DataPath(), {});
    EXPECT_TRUE(buffer->Open(Folder(), L""));
    EXPECT_EQ(buffer->GetRecordCount(), 0u);
    // No bytes at all leave nothing behind a last record, so the tail counts as clean and not as a
    // fragment.
    EXPECT_EQ(buffer->directory.Tail(), FileTail::Clean);
}

// -------------------------------------------------- cut short by a crash

struct CutCase {
    const char* name;
    // A negative count is measured from the end of the pair, so the case does not have to know how
    // large the blocks are.
    int64_t keep;   // bytes kept of the pair; negative: counted from its end
    uint32_t whole; // records still whole
    bool setAside;  // the fragment is a header long or longer: kept in a side file
};

class DataFileTruncated : public DataFileTest, public testing::WithParamInterface<CutCase>
{
};

TEST_P(DataFileTruncated, ReopensWithTheWholeRecordsAndAppendsAfterThem)
{
    const Bytes pair = AppendedPair();
    const CutCase& c = GetParam();
    // Adding a negative count to the unsigned size wraps round to the intended length: -3 gives
    // the size less 3.
    const size_t keep = c.keep >= 0 ? static_cast<size_t>(c.keep) : pair.size() + c.keep;
    const Bytes cut(pair.begin(), pair.begin() + keep);
    write_file(DataPath(), cut);

    auto buffer = make_buffer(time_type());
    // A cut file still opens with success; just the tail state tells that something was left
    // behind the last whole record.
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_EQ(buffer->GetRecordCount(), c.whole);
    EXPECT_EQ(buffer->directory.Tail(), FileTail::Fragment);
    // Either no record is whole and the data ends at 0, or the first is whole and the data ends
    // behind it. The fragment runs from here to the end of the cut file.
    const size_t wholeEnd = c.whole == 0 ? 0 : FirstRecordSize();
    EXPECT_EQ(buffer->directory.DataEnd(), static_cast<int64_t>(wholeEnd));

    // Opening left the fragment in place; the first commit is what removes it.
    ASSERT_TRUE(commit_time(*buffer, 500.0, 50));
    buffer->CloseDataFile();

    // A fragment that holds a whole header may be a record whose sizes were
    // damaged: its bytes are kept beside the file. A shorter one cannot hold
    // a record and is only cut.
    if (c.setAside)
        EXPECT_EQ(file_bytes(SidePath()), Bytes(cut.begin() + wholeEnd, cut.end()));
    else
        EXPECT_FALSE(fs::exists(SidePath()));

    // The fragment is gone: the new record follows the whole ones directly,
    // with its blocks, as the first record this buffer appended.
    HeaderFields added;
    added.seconds = 50;
    added.typeBlock = 1;
    added.channel0 = 1;
    const Bytes expected =
        join({Bytes(pair.begin(), pair.begin() + wholeEnd), header_bytes(added), type_block(time_type()),
              sensor_block(Sensor::Default()), time_payload(500.0)});
    EXPECT_EQ(file_bytes(DataPath()), expected);

    // A second opening proves that the repaired file reads from front to back: the whole records,
    // the new one and nothing behind it.
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_EQ(buffer->GetRecordCount(), c.whole + 1);
    EXPECT_EQ(buffer->directory.Tail(), FileTail::Clean);
    ASSERT_TRUE(buffer->LoadRecord(c.whole));
    EXPECT_EQ(dynamic_cast<DataBufferTime&>(*buffer).values[0], 500.0);
}

// The second record is 167 bytes. Taking 96 away leaves 71, less than a header of 131, so that
// fragment is just cut. Taking 36 leaves a whole header, which is set aside. The last case removes
// the second record, the first payload and 5 bytes of the sensor block, so no record is whole.
INSTANTIATE_TEST_SUITE_P(DataFile, DataFileTruncated,
                         testing::Values(CutCase{"inside_second_header", -(36 + 60), 1, false},
                                         CutCase{"second_header_without_payload", -36, 1, true},
                                         CutCase{"inside_second_payload", -3, 1, true},
                                         CutCase{"inside_first_type_block", 131 + 10, 0, true},
                                         CutCase{"inside_first_channel_block", -(131 + 36 + 36 + 5), 0,
                                                 true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The buffer has not opened the file before, so Save itself has to find where the whole records
// end.
TEST_F(DataFileTest, SaveCutsAFragmentBeforeItsRecord)
{
    const Bytes pair = AppendedPair();
    write_file(DataPath(), Bytes(pair.begin(), pair.end() - 3));
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(commit_time(*buffer, 7.0, 0));
    // The record is stored under the time given to Save, not the 0 s of the commit: it stands at
    // index 1, behind the one at 10 s.
    ASSERT_TRUE(buffer->Save(Folder(), at(60), L""));
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_EQ(buffer->GetRecordCount(), 2u);
    EXPECT_EQ(buffer->directory.Tail(), FileTail::Clean);
    ASSERT_TRUE(buffer->LoadRecord(1));
    EXPECT_EQ(dynamic_cast<DataBufferTime&>(*buffer).values[0], 7.0);
}

// ------------------------------------------------------- damaged records

TEST_F(DataFileTest, ARecordOfAnotherCellStopsTheDirectory)
{
    Bytes file = AppendedPair();
    const uint32_t otherCell = 8;
    // The cell number is the first four bytes of a header, so this copy turns the second record
    // into one of cell 8.
    std::memcpy(file.data() + FirstRecordSize(), &otherCell, 4);
    write_file(DataPath(), file);

    auto buffer = make_buffer(time_type());
    // The answer is false, yet the records before the foreign one stay usable. A caller must not
    // take false to mean an empty directory.
    EXPECT_FALSE(buffer->Open(Folder(), L""));
    EXPECT_EQ(buffer->GetRecordCount(), 1u);
    EXPECT_EQ(buffer->directory.Tail(), FileTail::Damaged);
    // Opening only reads: the file stays as it is until something is added.
    buffer->CloseDataFile();
    EXPECT_EQ(file_bytes(DataPath()), file);
    EXPECT_FALSE(fs::exists(SidePath()));
}

// A damaged second record of three: whatever the damage, the first record
// stays, the bytes from the damaged record on (the third record with them)
// move whole into the side file, and the cell goes on taking records.
struct DamageCase {
    const char* name;
    bool readable;            // Open still answers true (the damage looks like an end)
    // A plain function and not ready bytes, so each damaged record is built when its test runs.
    Bytes (*damagedRecord)(); // the second record as it stands in the file
};

Bytes damaged_cell()
{
    HeaderFields h;
    // The sizes are right and just the cell number is wrong, so the walk could step over this
    // record; it has to stop because of whose record it is.
    h.cellId = 8;
    h.seconds = 20;
    return join({header_bytes(h), time_payload(2.0)});
}

Bytes damaged_payload_size()
{
    HeaderFields h;
    h.seconds = 20;
    h.payloadSize = 1000000; // points past the end, over the third record
    return join({header_bytes(h), time_payload(2.0)});
}

// Here the size of the type block is damaged, not that of the payload, so the record already fails
// before its payload is reached.
Bytes damaged_type_block_size()
{
    HeaderFields h;
    h.seconds = 20;
    h.typeBlock = 1;
    Bytes block = type_block(time_type());
    const uint32_t size = 1000000;
    // A type block begins with its own size in four bytes. With a million there, the block seems
    // to run past the end of the file, which looks like a record cut short.
    std::memcpy(block.data(), &size, 4);
    return join({header_bytes(h), block, time_payload(2.0)});
}

// The block is well formed but describes an orbit, which a time-signal cell cannot hold. No size
// points past the end, so this cannot be taken for a cut.
Bytes damaged_data_type()
{
    HeaderFields h;
    h.seconds = 20;
    h.typeBlock = 1;
    return join({header_bytes(h), type_block(type_record(DT_ORBIT)), time_payload(2.0)});
}

// Writes a whole record, a damaged one and a whole one, so a test can show that the third goes
// with the damage: once a record's size is in doubt, the start of the next is unknown.
class DataFileDamaged : public DataFileTest, public testing::WithParamInterface<DamageCase>
{
  protected:
    // Writes the three records; the bytes from the damaged one on.
    Bytes WriteDamagedFile()
    {
        const Bytes pair = AppendedPair();
        // Kept as a member because the expected file in each test begins with these untouched
        // bytes.
        first = Bytes(pair.begin(), pair.begin() + FirstRecordSize());
        HeaderFields h;
        h.seconds = 30;
        const Bytes third = join({header_bytes(h), time_payload(3.0)});
        const Bytes tail = join({GetParam().damagedRecord(), third});
        write_file(DataPath(), join({first, tail}));
        return tail;
    }
    // The record the cell got after the damage, as the first one a buffer
    // writes: with its blocks.
    static Bytes NewRecord(double base, int64_t seconds)
    {
        HeaderFields h;
        h.seconds = seconds;
        h.typeBlock = 1;
        h.channel0 = 1;
        return join(
            {header_bytes(h), type_block(time_type()), sensor_block(Sensor::Default()), time_payload(base)});
    }
    // Uses a fresh buffer, so nothing the writer remembers can hide a fault in the file. Index 1
    // is the new record, as 90 s is later than the 10 s of the first.
    void ExpectTwoReadableRecords(double base)
    {
        auto reader = make_buffer(time_type());
        ASSERT_TRUE(reader->Open(Folder(), L""));
        ASSERT_EQ(reader->GetRecordCount(), 2u);
        EXPECT_EQ(reader->directory.Tail(), FileTail::Clean);
        ASSERT_TRUE(reader->LoadRecord(1));
        EXPECT_EQ(dynamic_cast<DataBufferTime&>(*reader).values[0], base);
    }

    Bytes first;
};

TEST_P(DataFileDamaged, AppendsMoveTheDamageAsideAndGoOn)
{
    const Bytes tail = WriteDamagedFile();
    auto buffer = make_buffer(time_type());
    // The answer depends on the kind of damage, but the number of usable records does not: it is
    // one in all cases.
    EXPECT_EQ(buffer->Open(Folder(), L""), GetParam().readable);
    EXPECT_EQ(buffer->GetRecordCount(), 1u);

    // The budget is one instance for the whole process, so a failure noted by another test is
    // cleared first. The repair itself must not count as a failed write.
    WriteBudget::Instance().SetWriteFailed(false);
    ASSERT_TRUE(commit_time(*buffer, 9.0, 90));
    EXPECT_FALSE(WriteBudget::Instance().WriteFailed());
    EXPECT_EQ(buffer->modified, 0);
    // The next record follows without another walk or side file.
    HeaderFields bare;
    bare.seconds = 95;
    // The second commit is bare, which shows that the repair left the stream in the normal state
    // for appending.
    ASSERT_TRUE(commit_time(*buffer, 11.0, 95));
    buffer->CloseDataFile();

    EXPECT_EQ(file_bytes(SidePath()), tail);
    // A second side file would mean that the second commit had repaired again.
    EXPECT_FALSE(fs::exists(SidePath(".damaged1")));
    EXPECT_EQ(file_bytes(DataPath()),
              join({first, NewRecord(9.0, 90), header_bytes(bare), time_payload(11.0)}));
}

TEST_P(DataFileDamaged, SavesMoveTheDamageAsideNextToEarlierOnes)
{
    // A side file of an earlier repair is never overwritten.
    const Bytes earlier(10, 0xAB);
    write_file(SidePath(), earlier);
    const Bytes tail = WriteDamagedFile();

    // This buffer goes straight to Save without opening the file, so the damage has to be found
    // and moved on that path as well.
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(commit_time(*buffer, 9.0, 90));
    ASSERT_TRUE(buffer->Save(Folder(), at(90), L""));
    EXPECT_EQ(buffer->modified, 0);

    EXPECT_EQ(file_bytes(SidePath()), earlier);
    // The plain name is taken by the earlier repair, so the damage goes to the next free one and
    // both sets of bytes survive.
    EXPECT_EQ(file_bytes(SidePath(".damaged1")), tail);
    EXPECT_EQ(file_bytes(DataPath()), join({first, NewRecord(9.0, 90)}));
    ExpectTwoReadableRecords(9.0);
}

// A damaged tail that runs on into a hole of 2 GB (a size gone wild, a
// broken file system): the bytes are kept beside the file with the hole as
// a hole, not written out in full, and the cell goes on after its whole
// records. (The damages that lie in a size reaching past the end of the
// file are no damage in a file that long.)
class DataFileSparseTail : public DataFileDamaged
{
};

TEST_P(DataFileSparseTail, IsSetAsideWithoutFillingItsHole)
{
    const Bytes tail = WriteDamagedFile();
    // The 64-bit constant is needed: 2 << 30 does not fit a 32-bit int.
    const uint64_t hole = uint64_t{2} << 30;
    const Bytes end(4096, 0xCD);
    {
        // Opening for both reading and writing keeps the content. Writing 2 GB behind the end
        // leaves the space between unallocated on a file system with sparse files.
        std::fstream file(DataPath(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(fs::file_size(DataPath()) + hole));
        file.write(reinterpret_cast<const char*>(end.data()), static_cast<std::streamsize>(end.size()));
    }
    const uint64_t tailSize = tail.size() + hole + end.size();
    // Makes sure that the file has its full nominal length; without the hole the test would prove
    // nothing.
    ASSERT_EQ(fs::file_size(DataPath()), first.size() + tailSize);

    auto buffer = make_buffer(time_type());
    // The answer is ignored here because the tests above already check it; what counts is the one
    // usable record.
    buffer->Open(Folder(), L"");
    EXPECT_EQ(buffer->GetRecordCount(), 1u);
    WriteBudget::Instance().SetWriteFailed(false);
    ASSERT_TRUE(commit_time(*buffer, 9.0, 90));
    EXPECT_FALSE(WriteBudget::Instance().WriteFailed());
    buffer->CloseDataFile();

    EXPECT_EQ(file_bytes(DataPath()), join({first, NewRecord(9.0, 90)}));
    ASSERT_EQ(fs::file_size(SidePath()), tailSize);
    // The word struct is needed because the function stat has the same name.
    struct stat st {
    };
    ASSERT_EQ(::stat(SidePath().c_str(), &st), 0);
    // st_blocks counts units of 512 bytes that are really allocated. The nominal size is above 2
    // GB, so staying below 16 MB shows that the hole was not written out.
    EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{16} << 20);
    // The damaged bytes and the bytes after the hole, each where it stood.
    std::ifstream side(SidePath(), std::ios::binary);
    Bytes head(tail.size());
    side.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, tail);
    Bytes last(end.size());
    // The bytes after the hole must keep their distance from the start, so the side file can be
    // compared with the original place by place.
    side.seekg(static_cast<std::streamoff>(tail.size() + hole));
    side.read(reinterpret_cast<char*>(last.data()), static_cast<std::streamsize>(last.size()));
    EXPECT_EQ(last, end);
}

// A clone reads through the original's file and may not repair it. Its commit has to fail before
// anything is cut or moved.
TEST_P(DataFileDamaged, AReadingCloneLeavesTheDamageWhereItIs)
{
    const Bytes tail = WriteDamagedFile();
    auto buffer = make_buffer(time_type());
    buffer->Open(Folder(), L"");
    // CloneEmpty hands over a raw pointer that the caller owns, so it goes into a unique_ptr at
    // once.
    std::unique_ptr<DataBuffer> clone(buffer->CloneEmpty());
    ASSERT_TRUE(clone);
    WriteBudget::Instance().SetWriteFailed(false);
    EXPECT_FALSE(commit_time(*clone, 9.0, 90));
    // The refused commit may have set the process-wide failure flag; it is cleared so that later
    // tests start without it.
    WriteBudget::Instance().SetWriteFailed(false);
    EXPECT_FALSE(fs::exists(SidePath()));
    EXPECT_EQ(file_bytes(DataPath()), join({first, tail}));
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, DataFileDamaged,
    testing::Values(DamageCase{"another_cell", false, damaged_cell},
                    DamageCase{"payload_size_past_the_end", true, damaged_payload_size},
                    DamageCase{"type_block_size_past_the_end", true, damaged_type_block_size},
                    DamageCase{"type_block_of_another_data_type", false, damaged_data_type}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(DataFile, DataFileSparseTail,
                         testing::Values(DamageCase{"another_cell", false, damaged_cell},
                                         DamageCase{"type_block_of_another_data_type", false,
                                                    damaged_data_type}),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal hits the first record here, so nothing is left to show: the answer is false and the
// directory is empty.
TEST_F(DataFileTest, ATypeBlockOfAnotherDataTypeIsRefused)
{
    HeaderFields h;
    h.typeBlock = 1;
    h.channel0 = 1;
    DataCellTypeParam orbit = type_record(DT_ORBIT);
    write_file(DataPath(), join({header_bytes(h), type_block(orbit), sensor_block(Sensor::Default()),
                                 time_payload(1.0)}));
    auto buffer = make_buffer(time_type());
    EXPECT_FALSE(buffer->Open(Folder(), L""));
    EXPECT_EQ(buffer->GetRecordCount(), 0u);
}

TEST_F(DataFileTest, ARecordThatCannotBeReadIsNotShown)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_TRUE(buffer->LoadRecord(0));
    // The file loses the second payload after it was opened.
    fs::resize_file(DataPath(), FirstRecordSize() + 131 + 10);
    EXPECT_FALSE(buffer->LoadRecord(1));
    EXPECT_EQ(buffer->hasRecord, 0);
    // After the failed load the buffer falls back to its own header. A pointer to the entry would
    // present the values as that record's.
    EXPECT_EQ(buffer->currentHeader, &buffer->header);
    // The payload of a stored count beyond what the record holds is
    // refused before anything is allocated.
    buffer->directory.entries[0].header.valueCount = 1u << 30;
    EXPECT_FALSE(buffer->LoadRecord(0));
    // The capacity is still the four samples from before, which shows that the refusal came before
    // any allocation.
    EXPECT_EQ(dynamic_cast<DataBufferTime&>(*buffer).capacity, 4u);
}

// -------------------------------------------------------- failing saves

TEST_F(DataFileTest, ASaveThatCannotOpenTheFileKeepsTheRecordModified)
{
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(commit_time(*buffer, 1.0, 0));
    EXPECT_FALSE(buffer->Save(Folder() + L"/missing", at(10), L""));
    EXPECT_EQ(buffer->modified, 1);
    fs::create_directory(DataPath()); // a folder where the file belongs
    EXPECT_FALSE(buffer->Save(Folder(), at(10), L""));
    EXPECT_EQ(buffer->modified, 1);
    fs::remove(DataPath());
    EXPECT_TRUE(buffer->Save(Folder(), at(10), L""));
    EXPECT_EQ(buffer->modified, 0);
}

TEST_F(DataFileTest, ASaveThatCannotWriteLeavesTheFileAsItWas)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(commit_time(*buffer, 1.0, 0));
    // A record of more values than the buffer holds cannot be written.
    buffer->header.valueCount = 8;
    EXPECT_FALSE(buffer->Save(Folder(), at(30), L""));
    EXPECT_EQ(buffer->modified, 1);
    // No header or block of the failed record may remain at the end, or the next opening would
    // find a fragment.
    EXPECT_EQ(file_bytes(DataPath()), AppendedPair());
}

// Save answers whether data was lost, not whether something was written. An unmodified buffer and
// one with its save flag off both give true and create no file.
TEST_F(DataFileTest, NothingToSaveIsNoFailure)
{
    auto buffer = make_buffer(time_type());
    EXPECT_TRUE(buffer->Save(Folder(), at(10), L""));
    EXPECT_FALSE(fs::exists(DataPath()));
    ASSERT_TRUE(commit_time(*buffer, 1.0, 0));
    buffer->item.saveFlag = 0;
    EXPECT_TRUE(buffer->Save(Folder(), at(10), L""));
    EXPECT_FALSE(fs::exists(DataPath()));
}

TEST_F(DataFileTest, ASavedRecordIsNotTakenFromAStoredOneOnShow)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    // With the file closed the next commit stays in memory and waits for Save.
    buffer->CloseDataFile();
    ASSERT_TRUE(commit_time(*buffer, 1.0, 0));
    buffer->file.OpenRead(DataPath().wstring());
    ASSERT_TRUE(buffer->LoadRecord(1)); // the members now hold a stored record
    // The values now belong to the stored record on show, while the modified mark belongs to the
    // commit. Saving would store old values under a new time, so Save refuses and keeps the mark.
    EXPECT_FALSE(buffer->Save(Folder(), at(30), L""));
    EXPECT_EQ(buffer->modified, 1);
    EXPECT_EQ(file_bytes(DataPath()), AppendedPair());
}

// ------------------------------------------------------ removing records

TEST_F(DataFileTest, RemoveLastRecordReportsWhetherItRemovedOne)
{
    write_file(DataPath(), AppendedPair());
    FakeProject project;
    // The fake project collects the updates the buffer sends, so the test can look at the last
    // one.
    auto buffer = make_buffer(time_type(), &project);
    ASSERT_TRUE(buffer->Open(Folder(), L"proj"));
    ASSERT_TRUE(buffer->LoadRecord(1));
    // The time must be that of the newest record. Records can be cut from the end of the file, so
    // the one at 10 s cannot go while another follows it.
    EXPECT_FALSE(buffer->RemoveLastRecord(at(10), L"proj")); // not the newest
    EXPECT_EQ(buffer->GetRecordCount(), 2u);
    EXPECT_TRUE(buffer->RemoveLastRecord(at(20), L"proj"));
    EXPECT_EQ(buffer->GetRecordCount(), 1u);
    EXPECT_EQ(buffer->hasRecord, 0); // it was the one shown
    // The file itself is shortened; the record is not just dropped from the directory.
    EXPECT_EQ(fs::file_size(DataPath()), FirstRecordSize());
    EXPECT_EQ(buffer->item.dataState, kDataStateHasData);
    // The cell's summary goes back to the newest record that is left.
    EXPECT_EQ(buffer->item.summary.time - sys::FILETIME{}, at(10) - sys::FILETIME{});
    ASSERT_FALSE(project.updates.empty());
    EXPECT_FALSE(project.updates.back().changed);
    // Repeating the call removes nothing more, because the newest record is now the one at 10 s.
    EXPECT_FALSE(buffer->RemoveLastRecord(at(20), L"proj"));

    // The next append stands on its own blocks.
    ASSERT_TRUE(commit_time(*buffer, 42.0, 30));
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_EQ(buffer->GetRecordCount(), 2u);
    // After a removal the writer cannot rely on blocks it wrote earlier, since they may have gone
    // with the record, so the next record brings its own.
    EXPECT_EQ(buffer->directory.entries[1].header.hasTypeBlock, 1);
    EXPECT_TRUE(buffer->RemoveLastRecord(at(30), L""));
    EXPECT_TRUE(buffer->RemoveLastRecord(at(10), L""));
    EXPECT_EQ(buffer->item.dataState, kDataStateNone);
    // The emptied file stays in place with no bytes, which opens as a cell without data.
    EXPECT_EQ(fs::file_size(DataPath()), 0u);
}

// ------------------------------------------------------ clones and locks

TEST_F(DataFileTest, ACloneReadsWithoutMovingTheOriginalsPosition)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    ASSERT_TRUE(buffer->LoadRecord(0));
    // The position is noted before the clone reads; although both use one handle, the clone's
    // reads must not shift it.
    const int64_t position = buffer->file.Tell();
    std::unique_ptr<DataBuffer> clone(buffer->CloneEmpty());
    ASSERT_TRUE(clone);
    // The clone reads through the original's handle and never flushes it.
    EXPECT_EQ(clone->fileBorrowed, 1);
    EXPECT_EQ(buffer->fileBorrowed, 0);
    // The clone has the directory without opening anything itself.
    ASSERT_EQ(clone->GetRecordCount(), 2u);
    ASSERT_TRUE(clone->LoadRecord(1));
    EXPECT_EQ(dynamic_cast<DataBufferTime&>(*clone).values[0], 100.0);
    EXPECT_EQ(buffer->file.Tell(), position);

    // The clone only reads: its commit cannot write the shared file.
    WriteBudget::Instance().SetWriteFailed(false);
    EXPECT_FALSE(commit_time(*clone, 9.0, 90));
    WriteBudget::Instance().SetWriteFailed(false);
    EXPECT_EQ(file_bytes(DataPath()), AppendedPair());

    // Either may go first.
    buffer.reset();
    ASSERT_TRUE(clone->LoadRecord(0));
    EXPECT_EQ(dynamic_cast<DataBufferTime&>(*clone).values[0], 1.0);
}

TEST_F(DataFileTest, ReadsWaitForTheBufferLock)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    // Atomic because the reader thread writes it while this thread polls it.
    std::atomic<int> done{0};
    buffer->Lock();
    // Locking twice from one thread must not block, and it takes two unlocks before another thread
    // gets in.
    buffer->Lock(); // recursive
    std::thread reader([&] {
        buffer->LoadRecord(1);
        done = 1;
        sys::FILETIME t{};
        buffer->GetRecordTimeIfDifferent(t);
        done = 2;
    });
    // The wait gives the reader time to reach the lock. If the thread starts late, done is still
    // 0, so a slow machine cannot make this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(done.load(), 0);
    buffer->Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // One unlock of two leaves the lock with this thread, so the reader still waits.
    EXPECT_EQ(done.load(), 0);
    buffer->Unlock();
    // Joining first makes the last check exact instead of a matter of timing.
    reader.join();
    EXPECT_EQ(done.load(), 2);
}

// -------------------------------------------------------- payload blocks

TEST_F(DataFileTest, PayloadBlocksReadTheStoredBytes)
{
    write_file(DataPath(), AppendedPair());
    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    PayloadBlock block;
    ASSERT_TRUE(buffer->ReadPayload(1, block));
    // The block holds the raw payload as stored, without header or type and sensor blocks, even
    // though this record's format was announced by the first.
    EXPECT_EQ(Bytes(block.data.get(), block.data.get() + block.size), time_payload(100.0));
    // The block refers to the directory's entry and has no copy of it, so the directory must stay
    // unchanged while the block is in use.
    EXPECT_EQ(block.entry, &buffer->directory.entries[1]);
    EXPECT_FALSE(buffer->ReadPayload(2, block));

    DataRecordHeader first;
    DataCellTypeParam type;
    DataFileStream in;
    // A stream of its own, because ReadFirstHeader is a static function that needs no buffer and
    // no directory.
    ASSERT_TRUE(in.OpenRead(DataPath().wstring()));
    ASSERT_TRUE(DataBuffer::ReadFirstHeader(in, first, type));
    EXPECT_EQ(type.dataType, DT_TIME);
    EXPECT_EQ(type.params.time.samples, 4u);
}

TEST_F(DataFileTest, PayloadSizeIsBoundedByTheBytesTheFileHolds)
{
    // The file is 64 bytes long. Offset 48 and size 16 end exactly at 64; size 17 ends at 65 and
    // is refused. Offset 65 is refused even with size 0, as it lies behind the end.
    std::vector<uint8_t> bytes(64, 0x5A);
    struct Case {
        const char* name;
        uint64_t offset;
        uint32_t size;
        bool read;
    } cases[] = {
        {"whole payload at the end", 48, 16, true},
        {"one byte past the end", 48, 17, false},
        {"size of a damaged entry", 8, 0xFFFFFFF0u, false},
        {"offset past the end", 65, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamMem file;
        ASSERT_TRUE(file.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
        DirectoryEntry e;
        e.payloadOffset = c.offset;
        e.header.payloadSize = c.size;
        PayloadBlock block;
        EXPECT_EQ(block.Load(e, file), c.read);
        // Holds for the refused sizes too: nearly 4 GB are asked for in one case, and the block
        // must not have grown to that before the check.
        EXPECT_LE(block.capacity, bytes.size());
        if (!c.read) {
            EXPECT_EQ(file.error, k7700::STREAM_END_OF_DATA);
        }
    }
}

// ------------------------------------------------------- scrolling a view

struct StepCase {
    const char* name;
    bool forward;
    int64_t from; // seconds
    int32_t step;
    // The view's limit goes in and may come back changed. The extreme inputs 5000 and -5000 lie
    // outside the records, so any target would replace them.
    int64_t limit; // seconds, in and out
    int64_t expected;
};

class DataFileStepping : public testing::TestWithParam<StepCase>
{
};

TEST_P(DataFileStepping, MovesTheLimitToTheTargetRecord)
{
    // Records at 0, 10, 20 ... 990 s.
    RecordDirectory directory;
    // The record with index i stands at 10 * i seconds, so an expected time divided by ten is the
    // index.
    for (int i = 0; i < 100; ++i) {
        DirectoryEntry e;
        e.header.time = at(10 * i);
        directory.entries.push_back(e);
    }
    const StepCase& c = GetParam();
    sys::FILETIME limit = at(c.limit);
    if (c.forward)
        directory.StepForward(at(c.from), limit, c.step);
    else
        directory.StepBackward(at(c.from), limit, c.step);
    // Turns the tick difference into whole seconds for the table.
    EXPECT_EQ((limit - at(0)) / kTicksPerSecond, c.expected);
}

// The step counts from the neighbour of the start: after 100 s comes 110 s, and one step further
// is 120 s; backwards it is 90 s, then 80 s. From 950 s a step of 8 would pass the end, so it
// stops at 990 s. With no record beyond the start, the limit stays at 5000 or -5000.
INSTANTIATE_TEST_SUITE_P(
    DataFile, DataFileStepping,
    testing::Values(StepCase{"forward_one", true, 100, 1, 5000, 120},
                    StepCase{"forward_stops_at_the_last", true, 950, 8, 5000, 990},
                    StepCase{"forward_only_lowers_the_limit", true, 100, 1, 50, 50},
                    // A step above 10 grows to count / (200 - step): 100 / 50 = 2, below 150.
                    StepCase{"forward_large_step", true, 0, 150, 5000, 990},
                    StepCase{"forward_past_the_end", true, 990, 1, 5000, 5000},
                    StepCase{"backward_one", false, 100, 1, -5000, 80},
                    StepCase{"backward_stops_at_the_first", false, 30, 8, -5000, 0},
                    StepCase{"backward_before_the_start", false, 0, 1, -5000, -5000}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ time order

// A directory of the given times (in 100-ns units), in the given order.
RecordDirectory directory_of(std::initializer_list<uint64_t> ticks)
{
    // The entries are left unsorted, so a test can call SortByTime itself or search a list that
    // already stands in order.
    RecordDirectory d;
    for (const uint64_t t : ticks) {
        DirectoryEntry e;
        e.header.time = sys::u64_to_filetime(t);
        e.header.proc20 = static_cast<uint32_t>(d.entries.size()); // file order
        d.entries.push_back(e);
    }
    return d;
}

std::vector<uint64_t> ticks_of(const RecordDirectory& d)
{
    std::vector<uint64_t> out;
    for (const DirectoryEntry& e : d.entries) {
        // Copied out of the packed header before a function takes it by reference.
        const sys::FILETIME t = e.header.time;
        out.push_back(sys::filetime_to_u64(t));
    }
    return out;
}

struct FindCase {
    const char* name;
    uint64_t t;
    bool found;
    // One index serves both outcomes. Before all records it is -1, so above is 0; behind all five
    // it is 4, so above is 5, one past the last entry.
    int32_t index; // foundIndex, or below with above = below + 1
};

class DataFileFindTime : public testing::TestWithParam<FindCase>
{
};

TEST_P(DataFileFindTime, EqualTimesGiveTheFirstOfThem)
{
    // Equal times stay where one more unit does not exist (the largest time).
    RecordDirectory d = directory_of({10, 20, 20, 20, 30});
    const FindCase& c = GetParam();
    // For 20, which stands at indexes 1 to 3, the answer must be 1 and not whichever of them a
    // halving search meets first. For 25 the neighbours are 3 and 4.
    d.FindTime(sys::u64_to_filetime(c.t));
    EXPECT_EQ(d.found, c.found ? 1 : 0);
    if (c.found) {
        EXPECT_EQ(d.foundIndex, c.index);
    } else {
        EXPECT_EQ(d.below, c.index);
        EXPECT_EQ(d.above, c.index + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(DataFile, DataFileFindTime,
                         testing::Values(FindCase{"before_all", 5, false, -1}, FindCase{"first", 10, true, 0},
                                         FindCase{"equal_times", 20, true, 1},
                                         FindCase{"after_equal_times", 25, false, 3},
                                         FindCase{"last", 30, true, 4}, FindCase{"after_all", 40, false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataFileTimeOrder, SortingKeepsFileOrderAndNeverWrapsTheLargestTime)
{
    constexpr uint64_t kLast = UINT64_MAX;
    // The two 10s become 10 and 11. The two largest times cannot be raised, as adding one would
    // wrap to 0 and put the record at the front, so they stay equal.
    RecordDirectory d = directory_of({kLast, 30, 10, kLast, 10});
    d.SortByTime();
    EXPECT_EQ(ticks_of(d), (std::vector<uint64_t>{10, 11, 30, kLast, kLast}));
    std::vector<uint32_t> fileOrder;
    for (const DirectoryEntry& e : d.entries)
        fileOrder.push_back(e.header.proc20);
    // Records with equal times keep the order they had in the file: 2 before 4, and 0 before 3.
    EXPECT_EQ(fileOrder, (std::vector<uint32_t>{2, 4, 1, 0, 3}));

    d.FindTime(sys::u64_to_filetime(kLast));
    EXPECT_EQ(d.found, 1);
    EXPECT_EQ(d.foundIndex, 3);
    // The first record after 30 is the first of the two largest, at index 3; before the largest
    // time stands 30 at index 2, and after it nothing.
    EXPECT_EQ(d.FindFirstAfter(sys::u64_to_filetime(30)), 3);
    EXPECT_EQ(d.FindLastBefore(sys::u64_to_filetime(kLast)), 2);
    EXPECT_EQ(d.FindFirstAfter(sys::u64_to_filetime(kLast)), -1);
}

TEST_F(DataFileTest, RecordsBeforeADamagedOneAreSortedToo)
{
    // The clock went back (the autumn change of local time) before the
    // file got a record of another cell.
    HeaderFields h;
    Bytes file = records_after_300({{100, 1.0}, {200, 2.0}}, h);
    // The header comes back bare with the last time in it; changing the cell number makes the next
    // record a foreign one.
    h.cellId = 8;
    file = join({file, header_bytes(h), time_payload(4.0)});
    write_file(DataPath(), file);

    auto buffer = make_buffer(time_type());
    // The walk stops with false, but the three records read so far must still be sorted, because
    // the searches rely on rising times.
    EXPECT_FALSE(buffer->Open(Folder(), L""));
    ASSERT_EQ(buffer->GetRecordCount(), 3u);
    auto& t = dynamic_cast<DataBufferTime&>(*buffer);
    // The file order is 300, 100, 200. Searching for each time in turn would miss some of them in
    // an unsorted directory.
    for (const auto& [seconds, base] : {std::pair{100, 1.0}, {200, 2.0}, {300, 3.0}}) {
        buffer->SelectRecordAt(at(seconds));
        ASSERT_EQ(buffer->hasRecord, 1) << seconds;
        EXPECT_EQ(t.values[0], base) << seconds;
    }
}

TEST_F(DataFileTest, TwoRecordsAtTheLargestTimeKeepIt)
{
    const sys::FILETIME last = sys::u64_to_filetime(UINT64_MAX);
    HeaderFields h;
    h.typeBlock = 1;
    h.channel0 = 1;
    h.seconds = 100;
    Bytes file =
        join({header_bytes(h), type_block(time_type()), sensor_block(Sensor::Default()), time_payload(1.0)});
    h.typeBlock = h.channel0 = 0;
    for (const double base : {2.0, 3.0}) {
        Bytes record = header_bytes(h);
        // The time stands right behind the four bytes of the cell number. It is patched in
        // directly, since the header helper takes seconds and not this raw value.
        std::memcpy(record.data() + 4, &last, 8);
        file = join({file, record, time_payload(base)});
    }
    write_file(DataPath(), file);

    auto buffer = make_buffer(time_type());
    ASSERT_TRUE(buffer->Open(Folder(), L""));
    EXPECT_EQ(ticks_of(buffer->directory),
              (std::vector<uint64_t>{sys::filetime_to_u64(at(100)), UINT64_MAX, UINT64_MAX}));
    buffer->SelectRecordAt(last);
    ASSERT_EQ(buffer->hasRecord, 1);
    // Of two records with the same time the first in the file is selected, the one with base 2.0.
    EXPECT_EQ(dynamic_cast<DataBufferTime&>(*buffer).values[0], 2.0);
}

TEST(DataFileRange, ExtendRangeWidensToTheStoredRecords)
{
    RecordDirectory directory;
    sys::FILETIME from = at(50), to = at(60);
    // An empty directory has no first or last time, so the range has to come back as it was.
    directory.ExtendRange(from, to); // empty: unchanged
    EXPECT_EQ(from - at(0), at(50) - at(0));
    for (int64_t s : {40, 55, 70}) {
        DirectoryEntry e;
        e.header.time = at(s);
        directory.entries.push_back(e);
    }
    directory.ExtendRange(from, to);
    // The range grows at both ends: 40 s lies before 50 s, and 70 s after 60 s. The record at 55 s
    // changes nothing.
    EXPECT_EQ(from - at(0), at(40) - at(0));
    EXPECT_EQ(to - at(0), at(70) - at(0));
}

// ---------------------------------------------------------- write budget

TEST(DataFileBudget, CountsAppendsUntilTheLimit)
{
    WriteBudget budget;
    // Limits by size alone: 100 bytes, no period. The two writes of 60 make 120, so the second one
    // passes the limit.
    budget.Start(true, 100, 0, false);
    budget.AddWritten(60);
    EXPECT_FALSE(budget.IsReached());
    budget.AddWritten(60);
    EXPECT_TRUE(budget.IsReached());
    // Reaching the limit sets the count back to zero; the new count begins after the
    // acknowledgement.
    EXPECT_EQ(budget.BytesWritten(), 0u);
    budget.AddWritten(10); // ignored until acknowledged
    EXPECT_EQ(budget.BytesWritten(), 0u);
    budget.Acknowledge();
    budget.AddWritten(10);
    EXPECT_EQ(budget.BytesWritten(), 10u);
}

TEST(DataFileBudget, PeriodsAreAlignedAndSkipWholePeriods)
{
    WriteBudget budget;
    // One minute in ticks of 100 ns: 60 s of 10,000,000 ticks each.
    const int64_t minute = 600000000;
    // The byte limit is the largest possible value, so just the period of 10 minutes can be
    // reached here.
    budget.Start(true, ~0ull, 10 * minute, true);
    // Starts a little after a boundary, at 1000 minutes and 12345 ticks, to show that later
    // boundaries come from the clock and not from this start.
    const sys::FILETIME start = sys::FILETIME{} + (1000 * minute + 12345);
    budget.Begin(start);
    // With the last argument of Start set, the beginning itself counts as reached and has to be
    // acknowledged like any other.
    EXPECT_TRUE(budget.IsReached());
    budget.Acknowledge();
    // About 1005 minutes: still inside the first period, which ends at 1010.
    budget.Poll(start + 5 * minute);
    EXPECT_FALSE(budget.IsReached());
    // Next boundary 1010 min; at 1035 min two whole periods have passed.
    budget.Poll(sys::FILETIME{} + 1035 * minute);
    EXPECT_TRUE(budget.IsReached());
    // The reported time is the last boundary passed, 1030, not the 1035 of the call and not the
    // missed 1010 or 1020.
    EXPECT_EQ(budget.ReachedTime() - sys::FILETIME{}, 1030 * minute);
}

// ------------------------------------------------------ gathered writes

struct GatherCase {
    const char* what;
    // Runs on a stream over a file holding "0123456789", gathering from its
    // position 10; returns what the steps saw, one letter or word each.
    std::function<std::string(DataFileStream&)> steps;
    std::string seen;
    std::string file; // the file afterwards
};

TEST_F(DataFileTest, GatheredWritesReachTheFileAsIfWrittenOneByOne)
{
    const std::string big(1024 * 1024 + 1, 'B'); // more than is ever gathered
    const std::vector<GatherCase> cases = {
        {"nothing before the end",
         [](DataFileStream& s) {
             // Two small writes leave the file at its 10 bytes; they arrive together when the
             // gathering ends.
             s.Write("ab", 2);
             s.Write("cd", 2);
             std::string seen = std::to_string(fs::file_size(s.Path()));
             return seen + (s.EndGather() ? "+" : "-");
         },
         "10+", "0123456789abcd"},
        {"size and reading see the gathered bytes",
         [](DataFileStream& s) {
             // Size answers 12, the file's 10 bytes and the 2 gathered. The read from position 9
             // crosses from the file into them and gives "9ab", which together make "129ab".
             s.Write("ab", 2);
             std::string seen = std::to_string(s.Size());
             char c[3] = {};
             s.SeekBegin(9);
             seen += s.Read(c, 3) ? std::string(c, 3) : "?";
             s.Write("Z", 1); // position 12: behind the bytes written out
             return seen + (s.EndGather() ? "+" : "-");
         },
         "129ab+", "0123456789abZ"},
        {"cut at the start drops them unwritten",
         [](DataFileStream& s) {
             // The cut lies exactly where the gathering began, so all four bytes go and the file
             // is as before.
             s.Write("abcd", 4);
             std::string seen = s.SetSize(10) ? "+" : "-";
             return seen + (s.EndGather() ? "+" : "-");
         },
         "++", "0123456789"},
        {"cut inside keeps the part before it",
         [](DataFileStream& s) {
             // Length 12 lies two bytes into the gathered part: "ab" stays and is written, "cd"
             // goes.
             s.Write("abcd", 4);
             return std::string(s.SetSize(12) && s.EndGather() ? "+" : "-");
         },
         "+", "0123456789ab"},
        {"ended without writing",
         [](DataFileStream& s) {
             // The argument false throws the gathered bytes away, which is how a half-finished
             // record can be dropped without a trace.
             s.Write("abcd", 4);
             return std::string(s.EndGather(false) ? "+" : "-");
         },
         "+", "0123456789"},
        {"a write elsewhere goes after what was gathered",
         [](DataFileStream& s) {
             // The four bytes belong at position 10 and the two at position 2. Both must land in
             // their places, though the stream has moved in between.
             s.Write("abcd", 4);
             s.SeekBegin(2);
             s.Write("XY", 2);
             return std::string(s.EndGather() ? "+" : "-");
         },
         "+", "01XY456789abcd"},
        {"a write larger than what is gathered goes straight after it",
         [&big](DataFileStream& s) {
             // The large block must not overtake the two bytes before it, and the last byte must
             // follow behind it.
             s.Write("ab", 2);
             s.Write(big.data(), uint32_t(big.size()));
             s.Write("c", 1);
             return std::string(s.EndGather() ? "+" : "-");
         },
         "+", "0123456789ab" + big + "c"},
    };
    for (const GatherCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "gather.bin";
        kr7test::write_bytes(path, "0123456789");
        std::string seen;
        {
            // The inner scope closes the stream before the file is read back below.
            DataFileStream s;
            ASSERT_TRUE(s.OpenReadWrite(path.wstring()));
            // Gathering begins at the current position, so the stream is moved behind the ten
            // bytes first.
            ASSERT_TRUE(s.SeekEnd(0));
            s.BeginGather();
            seen = c.steps(s);
            EXPECT_EQ(s.error, 0);
        }
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(kr7test::read_bytes(path), c.file);
    }
}

TEST_F(DataFileTest, AGatheredWriteThatFailsIsReportedAtTheEnd)
{
    // Every write to this device fails: the disc is full.
    DataFileStream s;
    // The device exists on Linux; where it is missing the test is skipped, as there is no simple
    // way to fill a disc.
    if (!s.OpenReadWrite(L"/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    s.BeginGather();
    // The write succeeds because the bytes are just gathered. A caller that checks Write alone
    // would miss the failure, so the answer of EndGather has to be checked too.
    EXPECT_TRUE(s.Write("abcd", 4));
    EXPECT_EQ(s.error, 0);
    EXPECT_FALSE(s.EndGather());
    EXPECT_EQ(s.error, 24);
}

} // namespace

namespace
{

// ------------------------------------------------------ scattered reads

struct ScatterCase {
    const char* what;
    int64_t from;
    std::vector<uint32_t> sizes; // of the parts, in order
    // False means the parts together reach past the end of the file; the read then has to fail.
    bool whole;                  // every part lies inside the file
};

TEST_F(DataFileTest, ScatteredReadsGiveWhatReadsOneAfterAnotherGive)
{
    std::string bytes(20000, 0);
    // The pattern repeats after 251 bytes, a prime that divides none of the part sizes, so a part
    // read from a wrong place does not look right by chance.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    const fs::path path = dir / "scatter.bin";
    kr7test::write_bytes(path, bytes);
    // From 12000, two parts of 4000 end at the last byte, 20000. From 15000 they would end at
    // 23000, so 5000 bytes are there and 3000 are missing.
    const std::vector<ScatterCase> cases = {
        {"two arrays", 131, {8000, 8000}, true},
        {"four arrays, one of them empty", 0, {3000, 0, 3000, 5000}, true},
        {"small parts, through the cache", 10, {100, 200, 50}, true},
        {"up to the last byte", 12000, {4000, 4000}, true},
        {"past the end", 15000, {4000, 4000}, false},
    };
    for (const ScatterCase& c : cases) {
        SCOPED_TRACE(c.what);
        DataFileStream scattered;
        DataFileStream single;
        ASSERT_TRUE(scattered.OpenRead(path.wstring()));
        ASSERT_TRUE(single.OpenRead(path.wstring()));
        std::vector<std::string> got;
        std::vector<std::string> expected;
        std::vector<DataFileStream::ReadPart> parts;
        for (uint32_t size : c.sizes) {
            got.emplace_back(size, '?');
            expected.emplace_back(size, '?');
        }
        // The pointers are taken in a second loop because adding to a vector may move its strings
        // and leave earlier pointers dangling.
        for (std::string& part : got)
            parts.push_back({part.data(), uint32_t(part.size())});
        ASSERT_TRUE(scattered.SeekBegin(c.from));
        ASSERT_TRUE(single.SeekBegin(c.from));
        EXPECT_EQ(scattered.ReadParts(parts.data(), parts.size()), c.whole);
        bool singleOk = true;
        // The comparison reads part by part. Empty parts are left out, and after a failed read no
        // further one is tried.
        for (std::string& part : expected)
            singleOk = singleOk && (part.empty() || single.Read(part.data(), uint32_t(part.size())));
        EXPECT_EQ(singleOk, c.whole);
        // The error must match as well, so that a caller can treat both ways of reading alike.
        EXPECT_EQ(scattered.error, single.error);
        if (c.whole) {
            EXPECT_EQ(got, expected);
            EXPECT_EQ(scattered.Tell(), single.Tell());
        } else {
            // What the file holds arrives, the rest stays as it was.
            const std::string joined = got[0] + got[1];
            EXPECT_EQ(joined.substr(0, 5000), bytes.substr(15000));
            EXPECT_EQ(joined.substr(5000), std::string(3000, '?'));
        }
    }
}

struct WalkCase {
    const char* what;
    int step;         // bytes from one record's start to the next (negative: walking back)
    int changeAt;     // before reading this record another stream changes the file (-1: never)
    // A rewrite replaces the second array of the record; a cut ends the file between its two
    // arrays.
    bool cut;         // the change cuts the file behind the changed record instead of writing into it
    int array = 2000; // bytes of each of a record's two arrays
};

TEST_F(DataFileTest, AWalkOverTheRecordsReadsWhatTheFileHoldsAtEachStep)
{
    // 300 records of 2 arrays with a 131-byte header between them: more than
    // one read ahead takes. With reads ahead of 256 KiB the record sizes put
    // the end of a read ahead into the first array, into the second and
    // between two records.
    constexpr int kWalkRecords = 300;
    constexpr int kGap = 131;
    const std::vector<WalkCase> cases = {
        {"forward, nothing changes", 1, -1, false},
        {"forward, a record ahead rewritten", 1, 5, false},
        {"forward, rewritten after the first read ahead ran out", 1, 290, false},
        {"forward, the file cut behind a record", 1, 9, true},
        {"every other record", 2, -1, false},
        {"backward", -1, -1, false},
        {"forward, larger records", 1, -1, false, 3000},
        {"forward, records of another size", 1, -1, false, 6487},
        {"forward, larger records, one ahead rewritten", 1, 60, false, 3000},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int arrayBytes = c.array;
        // With arrays of 2000 bytes a record takes 4131, so 256 KiB hold 63 whole records and a
        // part of the next. Record 5 is therefore changed while it is already read ahead.
        const int recordBytes = kGap + 2 * arrayBytes;
        std::string bytes(size_t(kWalkRecords) * recordBytes, 0);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 13 % 251);
        const fs::path path = dir / "walk.bin";
        kr7test::write_bytes(path, bytes);
        // Follows the changes made through the other stream, so each expectation is the file's
        // present content and not what it held at the start.
        std::string now = bytes;
        DataFileStream walker;
        DataFileStream other; // another cell's stream on the same file
        ASSERT_TRUE(walker.OpenRead(path.wstring()));
        ASSERT_TRUE(other.OpenReadWrite(path.wstring()));
        const int first = c.step > 0 ? 0 : kWalkRecords - 1;
        for (int r = first; r >= 0 && r < kWalkRecords; r += c.step) {
            // The walk skips each header and reads the two arrays behind it in one call.
            const int64_t at = int64_t(r) * recordBytes + kGap;
            if (r == c.changeAt) {
                if (c.cut) {
                    // Cuts right behind the first array, so the next read finds one array whole
                    // and the other missing.
                    ASSERT_TRUE(other.SetSize(at + arrayBytes));
                    now.resize(size_t(at) + arrayBytes);
                } else {
                    // A single letter that depends on the record replaces the pattern, so stale
                    // bytes from the read ahead are easy to tell from new ones.
                    const std::string fresh(arrayBytes, char('A' + r % 26));
                    ASSERT_TRUE(other.SeekBegin(at + arrayBytes));
                    ASSERT_TRUE(other.Write(fresh.data(), arrayBytes));
                    now.replace(size_t(at) + arrayBytes, arrayBytes, fresh);
                }
            }
            // Filled with a marker, so bytes that were not delivered show up in the comparison.
            std::string a(arrayBytes, '?');
            std::string b(arrayBytes, '?');
            const DataFileStream::ReadPart parts[] = {{a.data(), uint32_t(arrayBytes)},
                                                      {b.data(), uint32_t(arrayBytes)}};
            ASSERT_TRUE(walker.SeekBegin(at));
            const bool whole = walker.ReadParts(parts, 2);
            if (size_t(at) + 2 * arrayBytes > now.size()) {
                // The cut: the first array is there, the second is not.
                EXPECT_FALSE(whole) << "record " << r;
                EXPECT_EQ(a, now.substr(size_t(at), arrayBytes)) << "record " << r;
                break;
            }
            ASSERT_TRUE(whole) << "record " << r;
            EXPECT_EQ(a, now.substr(size_t(at), arrayBytes)) << "record " << r;
            EXPECT_EQ(b, now.substr(size_t(at) + arrayBytes, arrayBytes)) << "record " << r;
            // The position must be behind the second array whether the bytes came from the disc or
            // from memory, since later reads go on from there.
            EXPECT_EQ(walker.Tell(), at + 2 * arrayBytes);
        }
    }
}

// A file of many records, as the kinds below follow one another: the walk
// over it reads the headers it expects next in batches, which must give the
// directory a record-by-record reading gives.
enum class Rec { Full, Bare, Longer, Sensor, Earlier, HalfHeader };

struct ManyCase {
    const char* what;
    // The runs are written one after the other, so their order is the file order.
    std::vector<std::pair<Rec, int>> runs; // kind, how many in a row
};

Bytes many_records(const std::vector<std::pair<Rec, int>>& runs)
{
    Bytes file;
    HeaderFields h;
    int64_t seconds = 1000;
    Sensor other = Sensor::Default();
    other.sensitivity = 7.0f;
    for (const auto& [kind, count] : runs) {
        for (int i = 0; i < count; ++i) {
            h = HeaderFields{};
            // An Earlier record lies 500 s before its turn. After one full and 30 bare records the
            // first of them is at 810 s, and the last of 30 at 1100 s, so some times equal those
            // of bare records and have to be made distinct.
            h.seconds = kind == Rec::Earlier ? seconds - 500 : seconds;
            seconds += 10;
            Bytes record;
            switch (kind) {
            case Rec::Full:
                h.typeBlock = 1;
                h.channel0 = 1;
                record = join({header_bytes(h), type_block(time_type()), sensor_block(Sensor::Default()),
                               time_payload(1.0)});
                break;
            case Rec::Sensor:
                h.channel0 = 1;
                record = join({header_bytes(h), sensor_block(other), time_payload(2.0)});
                break;
            case Rec::Longer:
                // 60 bytes are the usual 36 and 24 more, which moves the start of each following
                // record away from where equal steps would put it.
                h.payloadSize = 60;
                record = join({header_bytes(h), time_payload(3.0), Bytes(24, 0x33)});
                break;
            case Rec::HalfHeader:
                record = header_bytes(h);
                // 60 of 131 header bytes. This kind belongs at the end of the list, as whatever
                // followed would be read as the rest of the header.
                record.resize(60);
                break;
            case Rec::Bare:
            case Rec::Earlier:
                record = join({header_bytes(h), time_payload(double(i))});
                break;
            }
            file = join({file, record});
        }
    }
    return file;
}

TEST_F(DataFileTest, AWalkOverManyRecordsBuildsTheDirectoryTheRecordsGive)
{
    const std::vector<ManyCase> cases = {
        {"equal records", {{Rec::Full, 1}, {Rec::Bare, 700}}},
        {"the payload grows in the middle", {{Rec::Full, 1}, {Rec::Bare, 30}, {Rec::Longer, 40}}},
        {"a sensor block in the middle",
         {{Rec::Full, 1}, {Rec::Bare, 30}, {Rec::Sensor, 1}, {Rec::Bare, 40}}},
        {"longer and shorter records by turns",
         {{Rec::Full, 1},
          {Rec::Bare, 20},
          {Rec::Longer, 1},
          {Rec::Bare, 1},
          {Rec::Longer, 1},
          {Rec::Bare, 20}}},
        {"out of time order", {{Rec::Full, 1}, {Rec::Bare, 30}, {Rec::Earlier, 30}}},
        {"cut short at the end", {{Rec::Full, 1}, {Rec::Bare, 50}, {Rec::HalfHeader, 1}}},
    };
    for (const ManyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = many_records(c.runs);
        write_file(DataPath(), bytes);
        // The same bytes are read twice: from a file, where headers can be fetched in batches, and
        // from memory, one by one. The second directory is the measure for the first.
        DataFileStream file;
        ASSERT_TRUE(file.OpenRead(DataPath().wstring()));
        StreamMem memory; // read record by record
        ASSERT_TRUE(memory.Attach(bytes.data(), uint32_t(bytes.size())));
        const Sensors none;
        RecordDirectory walked;
        RecordDirectory expected;
        EXPECT_TRUE(walked.ReadFile(file, time_type(), none, 7));
        EXPECT_TRUE(expected.ReadFile(memory, time_type(), none, 7));
        memory.Detach();
        ASSERT_EQ(walked.entries.size(), expected.entries.size());
        // Guards the test itself: with just a few records the batches might not come into play.
        EXPECT_GT(walked.entries.size(), 40u);
        EXPECT_EQ(walked.DataEnd(), expected.DataEnd());
        EXPECT_EQ(walked.Tail(), expected.Tail());
        for (size_t i = 0; i < walked.entries.size(); ++i) {
            const DirectoryEntry& a = walked.entries[i];
            const DirectoryEntry& b = expected.entries[i];
            EXPECT_EQ(a.recordOffset, b.recordOffset) << "entry " << i;
            EXPECT_EQ(a.payloadOffset, b.payloadOffset) << "entry " << i;
            // Compares the whole packed header, so a field taken from a neighbouring record in the
            // batch would show.
            EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof(DataRecordHeader)), 0) << "entry " << i;
            // The two directories own separate sensor sets, so the contents are compared and not
            // the pointers.
            EXPECT_TRUE(*a.sensors == *b.sensors) << "entry " << i;
        }
    }
}

struct PieceCase {
    const char* what;
    int64_t at;      // where the read starts
    uint32_t length; // bytes read
    bool change;     // another stream rewrites the bytes at `at` first
    bool cut;        // another stream cuts the file at `at` first
};

TEST_F(DataFileTest, ReadsAfterHeadersReadAheadGiveWhatTheFileHoldsNow)
{
    // Pieces of 20 bytes every 100 bytes, read ahead; reads inside and
    // outside them, before and after another stream changed the file.
    std::string bytes(4000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 11 % 251);
    const std::vector<PieceCase> cases = {
        {"inside a piece", 305, 10, false, false},
        {"a whole piece", 700, 20, false, false},
        {"across a piece's end", 310, 20, false, false},
        {"between two pieces", 450, 20, false, false},
        {"beyond the last piece", 3500, 20, false, false},
        {"a piece another stream rewrote", 300, 20, true, false},
        {"a piece behind another stream's cut", 300, 20, false, true},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir / "pieces.bin";
        kr7test::write_bytes(path, bytes);
        std::string now = bytes;
        DataFileStream reader;
        DataFileStream other;
        ASSERT_TRUE(reader.OpenRead(path.wstring()));
        ASSERT_TRUE(other.OpenReadWrite(path.wstring()));
        // Asks for 30 pieces of 20 bytes, one every 100 bytes from 0, so the last covers 2900 to
        // 2919. The read at 305 lies inside a piece, the one at 310 runs out of it, and 450 and
        // 3500 lie outside.
        const uint32_t held = reader.ReadPiecesAhead(0, 100, 20, 30);
        // Reading ahead may hold nothing at all, for instance 0 pieces; the reads below must be
        // right in either case.
        EXPECT_TRUE(held == 0 || held == 30) << held;
        if (c.change) {
            const std::string fresh(c.length, 'Z');
            ASSERT_TRUE(other.SeekBegin(c.at));
            ASSERT_TRUE(other.Write(fresh.data(), c.length));
            // The expectation changes with the file, so bytes kept from before the rewrite would
            // fail the comparison.
            now.replace(size_t(c.at), c.length, fresh);
        }
        if (c.cut) {
            ASSERT_TRUE(other.SetSize(c.at));
            now.resize(size_t(c.at));
        }
        std::string got(c.length, '?');
        ASSERT_TRUE(reader.SeekBegin(c.at));
        // After the cut the file ends where the read starts. The read has to fail, even though
        // those bytes were fetched earlier.
        EXPECT_EQ(reader.Read(got.data(), c.length), !c.cut);
        if (!c.cut) {
            EXPECT_EQ(got, now.substr(size_t(c.at), c.length));
            EXPECT_EQ(reader.Tell(), c.at + c.length);
        }
    }
}

// Spectra loaded one after the other come with the records after them in
// one read; the loads that follow take those. Walks over a file of small
// spectra that load records after their neighbours were read ahead, with
// the file changed on the way by another stream.
struct SpectrumStep {
    // Load goes through a buffer; Rewrite and Cut go through a separate stream, so the buffers are
    // not told of the change.
    enum Kind { Load, Rewrite, Cut } kind;
    int record;
    int buffer = 0; // which of two buffers on the file loads
};

struct SpectrumWalkCase {
    const char* what;
    std::vector<SpectrumStep> steps;
};

// Both ends are included: loads(0, 1) loads two records.
std::vector<SpectrumStep> loads(int first, int last, int buffer = 0)
{
    std::vector<SpectrumStep> steps;
    for (int r = first; r <= last; ++r)
        steps.push_back({SpectrumStep::Load, r, buffer});
    return steps;
}

// The first list is taken by value and extended, so the lists passed in stay usable.
std::vector<SpectrumStep> then(std::vector<SpectrumStep> a, const std::vector<SpectrumStep>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(DataFileTest, SpectraLoadedInAWalkAreWhatTheFileHoldsNow)
{
    // 70 spectra of 26 values; record 40 carries a third array, which ends
    // what one read takes ahead.
    constexpr int kSpectra = 70;
    constexpr int kWithExtra = 40;
    DataCellTypeParam type = type_record(DT_SPEC);
    type.params.spec.lines = 25;
    type.params.spec.fmax = 1600.0f;
    // The numbers of one record differ from those of the others, and version 1 lies 100000 higher.
    // The largest of version 0 is 69025, so the two versions cannot be confused.
    auto value = [](int record, int version, uint32_t i) { return record * 1000.0 + version * 100000.0 + i; };
    {
        auto writer = make_buffer(type);
        auto& spec = dynamic_cast<DataBufferSpec&>(*writer);
        ASSERT_TRUE(writer->OpenDataFileAppend(Folder()));
        // The spectrum's arrays are filled directly below, so the buffer's lock is held from there
        // to the last commit.
        std::lock_guard guard(writer->GetLock());
        const uint32_t n = writer->header.valueCount;
        // 25 lines give 26 values; the sizes used further down depend on it.
        ASSERT_EQ(n, 26u);
        writer->Allocate(n);
        for (int r = 0; r < kSpectra; ++r) {
            for (uint32_t i = 0; i < n; ++i) {
                spec.values[i] = value(r, 0, i);
                // The second array is the negative of the first, so swapped arrays would show.
                spec.values2[i] = -value(r, 0, i);
            }
            // One longer record breaks the even spacing of the payloads. The array is cleared for
            // the others, or record 41 and those after it would carry it too.
            if (r == kWithExtra)
                spec.extraA.assign(n, 7.5);
            else
                spec.extraA.clear();
            DataRecordHeader h = writer->header;
            h.time = at(r);
            h.readingsDone = 1;
            ASSERT_TRUE(writer->CommitRecord(h, true, false));
        }
        writer->CloseDataFile();
    }

    // The cases differ in what was read ahead when a record is asked for: taken in order, jumped
    // over and fetched later, changed or cut on the disc, or wanted by two buffers. Each load must
    // give the present content of the file.
    const std::vector<SpectrumWalkCase> cases = {
        {"forward over all", loads(0, kSpectra - 1)},
        {"ahead past records read ahead, then back to them", then(loads(0, 1), {{SpectrumStep::Load, 6},
                                                                                {SpectrumStep::Load, 2},
                                                                                {SpectrumStep::Load, 3},
                                                                                {SpectrumStep::Load, 7},
                                                                                {SpectrumStep::Load, 4},
                                                                                {SpectrumStep::Load, 5}})},
        {"a record read ahead rewritten on the disc",
         then(then(loads(0, 1), {{SpectrumStep::Rewrite, 4}}), loads(2, 8))},
        {"the record just loaded rewritten and loaded again",
         then(loads(0, 3), {{SpectrumStep::Rewrite, 3}, {SpectrumStep::Load, 3}, {SpectrumStep::Load, 4}})},
        {"the file cut inside a record read ahead",
         then(then(loads(0, 1), {{SpectrumStep::Cut, 6}}), loads(2, 8))},
        {"two buffers walking in turn",
         then(then(loads(0, 2, 0), loads(0, 4, 1)), then(loads(3, 9, 0), loads(5, 9, 1)))},
        {"two buffers loading alternately",
         [] {
             // Records 30 to 49 include the longer record 40, so both buffers also cross the place
             // where a read ahead ends.
             std::vector<SpectrumStep> steps;
             for (int r = 30; r < 50; ++r) {
                 steps.push_back({SpectrumStep::Load, r, 0});
                 steps.push_back({SpectrumStep::Load, r, 1});
             }
             return steps;
         }()},
    };
    // The bytes are kept once and written back before each case, because some cases rewrite or cut
    // the file.
    const std::string original = [this] {
        const Bytes b = file_bytes(DataPath());
        return std::string(b.begin(), b.end());
    }();
    for (const SpectrumWalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        kr7test::write_bytes(DataPath(), original);
        std::unique_ptr<DataBuffer> buffers[] = {make_buffer(type), make_buffer(type)};
        for (auto& b : buffers)
            ASSERT_TRUE(b->Open(Folder(), L""));
        ASSERT_EQ(buffers[0]->GetRecordCount(), uint32_t(kSpectra));
        const auto& entries = buffers[0]->directory.entries;
        // The version each record has on the disc now; a Rewrite step raises it to 1, and the
        // later loads expect those values.
        std::vector<int> version(kSpectra, 0);
        int cutFrom = kSpectra; // records from here on are cut short
        DataFileStream other;   // another stream on the same file
        ASSERT_TRUE(other.OpenReadWrite(DataPath().wstring()));
        for (const SpectrumStep& step : c.steps) {
            const DirectoryEntry& e = entries[size_t(step.record)];
            const uint32_t n = e.header.valueCount;
            if (step.kind == SpectrumStep::Rewrite) {
                version[size_t(step.record)] = 1;
                // The payload begins with the n values followed by the n negative ones, 16 * n
                // bytes in all, so one write replaces both arrays.
                std::vector<double> fresh(2 * n);
                for (uint32_t i = 0; i < n; ++i) {
                    fresh[i] = value(step.record, 1, i);
                    fresh[n + i] = -value(step.record, 1, i);
                }
                ASSERT_TRUE(other.SeekBegin(int64_t(e.payloadOffset)));
                ASSERT_TRUE(other.Write(fresh.data(), 16 * n));
                continue;
            }
            if (step.kind == SpectrumStep::Cut) {
                cutFrom = step.record;
                // Keeps the first array, 208 bytes, and 40 bytes or five values of the second, out
                // of 416. The record's header is whole, but its payload is not.
                ASSERT_TRUE(other.SetSize(int64_t(e.payloadOffset) + 8 * n + 40));
                continue;
            }
            SCOPED_TRACE("record " + std::to_string(step.record) + " by buffer " +
                         std::to_string(step.buffer));
            DataBuffer& buffer = *buffers[step.buffer];
            auto& spec = dynamic_cast<DataBufferSpec&>(buffer);
            // Held over the load and the checks, so the arrays compared are those of the record
            // just loaded.
            std::lock_guard guard(buffer.GetLock());
            const bool loaded = buffer.LoadRecord(uint32_t(step.record));
            // With the cut in record 6, records 2 to 5 still load, while 6, 7 and 8 must fail even
            // where their bytes had been read ahead.
            ASSERT_EQ(loaded, step.record < cutFrom);
            if (!loaded)
                continue;
            const int v = version[size_t(step.record)];
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(spec.values[i], value(step.record, v, i)) << i;
                ASSERT_EQ(spec.values2[i], -value(step.record, v, i)) << i;
            }
            EXPECT_EQ(spec.extraA,
                      step.record == kWithExtra ? std::vector<double>(n, 7.5) : std::vector<double>{});
            // Whatever memory now holds the record, the views point at it.
            ASSERT_GE(spec.channelValues.size(), 2u);
            // A load may exchange the memory behind the arrays, so each pointer kept beside them
            // has to be set anew; a stale one would still show the record before.
            EXPECT_EQ(spec.channelValues[0], spec.values.data());
            EXPECT_EQ(spec.channelValues[1], spec.values2.data());
            EXPECT_EQ(spec.spectrumA, spec.values.data());
            EXPECT_EQ(buffer.GetValueArray(0), spec.values.data());
        }
    }
}

TEST_F(DataFileTest, AScatteredReadSeesWhatIsGatheredButNotYetWritten)
{
    const fs::path path = dir / "scatter.bin";
    kr7test::write_bytes(path, std::string(4000, 'a'));
    DataFileStream s;
    ASSERT_TRUE(s.OpenReadWrite(path.wstring()));
    // The gathered bytes belong behind the 4000 in the file, so the stream is moved to the end
    // before gathering begins.
    ASSERT_TRUE(s.SeekEnd(0));
    s.BeginGather();
    const std::string tail(4000, 'b');
    ASSERT_TRUE(s.Write(tail.data(), uint32_t(tail.size())));
    std::string first(3000, '?');
    std::string second(3000, '?');
    const DataFileStream::ReadPart parts[] = {{first.data(), 3000}, {second.data(), 3000}};
    // The read covers 2000 to 7999: the first part takes 2000 bytes from the file and 1000
    // gathered ones, and the second ends exactly with the last gathered byte.
    ASSERT_TRUE(s.SeekBegin(2000));
    ASSERT_TRUE(s.ReadParts(parts, 2));
    EXPECT_EQ(first, std::string(2000, 'a') + std::string(1000, 'b'));
    EXPECT_EQ(second, std::string(3000, 'b'));
    EXPECT_TRUE(s.EndGather());
}

} // namespace
