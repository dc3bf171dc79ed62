/*
 * Holds the plain file, buffered file and memory streams to one contract for reading, writing,
 * seeking and error codes. Shared behaviour runs once per stream kind through a parameterised
 * fixture, a table then provokes one failure per row and compares the code left behind, and the
 * remaining tests cover what is special to a kind. Calls report success by their result, while the
 * error member keeps the code of the last failure. The codes seen here are 2 for the end of the
 * data, 24 for writing, 25 for reading or seeking in files and 26 for opening or attaching; memory
 * streams depart from this in places.
 */
#include "core/io/stream.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using k7700::Stream;
using k7700::StreamFile;
using k7700::StreamFileBuffered;
using k7700::StreamMem;

// Memory is a fixed block, MemoryVector a vector that the stream may enlarge; both are served by
// StreamMem.
enum class Kind { File, Buffered, Memory, MemoryVector };

// GoogleTest appends this text to the test name, so it has to be unique per kind and made of
// letters, digits or underscores.
std::string kind_name(const testing::TestParamInfo<Kind>& info)
{
    switch (info.param) {
    case Kind::File:
        return "File";
    case Kind::Buffered:
        return "Buffered";
    case Kind::Memory:
        return "Memory";
    case Kind::MemoryVector:
        return "MemoryVector";
    }
    return "?";
}

// One stream of each kind over the same content, opened for reading and
// writing at position 0.
class StreamKindTest : public testing::TestWithParam<Kind>
{
  protected:
    // Content must not be empty for Kind::Memory, because attaching a length of 0 fails. The
    // reference returned stays valid until the next Open or the end of the test, as the fixture
    // owns the stream.
    Stream& Open(const std::string& content)
    {
        const std::wstring path = (dir_ / "data.bin").wstring();
        switch (GetParam()) {
        case Kind::File: {
            kr7test::write_bytes(dir_ / "data.bin", content);
            auto s = std::make_unique<StreamFile>();
            EXPECT_TRUE(s->OpenReadWrite(path));
            stream_ = std::move(s);
            break;
        }
        case Kind::Buffered: {
            kr7test::write_bytes(dir_ / "data.bin", content);
            auto s = std::make_unique<StreamFileBuffered>();
            EXPECT_TRUE(s->OpenReadWrite(path));
            stream_ = std::move(s);
            break;
        }
        case Kind::Memory: {
            memory_.assign(content.begin(), content.end());
            auto s = std::make_unique<StreamMem>();
            // The stream works on the bytes of memory_ itself, so the vector must not be resized
            // while this block is attached.
            EXPECT_TRUE(s->Attach(memory_.data(), uint32_t(memory_.size())));
            stream_ = std::move(s);
            break;
        }
        case Kind::MemoryVector: {
            memory_.assign(content.begin(), content.end());
            auto s = std::make_unique<StreamMem>();
            // Here the stream gets the vector and not just its bytes, which is what allows it to
            // grow.
            EXPECT_TRUE(s->AttachVector(&memory_));
            stream_ = std::move(s);
            break;
        }
        }
        return *stream_;
    }

    kr7test::TempDir dir_;
    std::vector<uint8_t> memory_;
    // Declared last and so destroyed first: the stream is gone before the vector and the folder it
    // works on.
    std::unique_ptr<Stream> stream_;
};

TEST_P(StreamKindTest, ReadsAndWritesInPlaceAndSeeks)
{
    Stream& s = Open("0123456789");
    EXPECT_EQ(s.Size(), 10);
    char buf[4] = {};
    ASSERT_TRUE(s.Read(buf, 3));
    EXPECT_EQ(std::string(buf, 3), "012");
    EXPECT_EQ(s.Tell(), 3);
    // A C-buffered file needs a positioning call between reading and writing. This seek supplies
    // it, and Rewind does the same for the way back from writing to reading.
    ASSERT_TRUE(s.SeekCurrent(2));
    ASSERT_TRUE(s.Write("ab", 2)); // overwrites 5 and 6
    EXPECT_EQ(s.Tell(), 7);
    // Offsets from the end are negative to go back: 10 - 3 = 7, where the write had already left
    // the position.
    ASSERT_TRUE(s.SeekEnd(-3));
    EXPECT_EQ(s.Tell(), 7);
    ASSERT_TRUE(s.SeekEnd(0));
    EXPECT_EQ(s.Tell(), 10);
    ASSERT_TRUE(s.Rewind());
    char all[10];
    ASSERT_TRUE(s.Read(all, 10));
    EXPECT_EQ(std::string(all, 10), "01234ab789");
    // Reading exactly up to the last byte is not yet an end of data; only a request beyond it sets
    // code 2.
    EXPECT_EQ(s.error, 0);
}

TEST_P(StreamKindTest, ReadAtTheEndFailsWithEndOfData)
{
    Stream& s = Open("abc");
    ASSERT_TRUE(s.SeekEnd(0));
    char c = 'x';
    EXPECT_FALSE(s.Read(&c, 1));
    EXPECT_EQ(s.error, 2);
}

TEST_P(StreamKindTest, ShortReadDeliversTheAvailableBytesAndFailsWithEndOfData)
{
    Stream& s = Open("abcdef");
    ASSERT_TRUE(s.SeekBegin(2));
    char buf[10] = {};
    // Four bytes remain after position 2. They are delivered although the result is false, so a
    // caller may find its buffer partly filled after a failure.
    EXPECT_FALSE(s.Read(buf, 10));
    EXPECT_EQ(s.error, 2);
    EXPECT_EQ(std::string(buf, 4), "cdef");
}

TEST_P(StreamKindTest, SuccessAfterAFailureKeepsTheOldCode)
{
    Stream& s = Open("abc");
    ASSERT_TRUE(s.SeekEnd(0));
    char c;
    ASSERT_FALSE(s.Read(&c, 1));
    ASSERT_TRUE(s.Rewind());
    ASSERT_TRUE(s.Read(&c, 1));
    // Success does not reset the code, so a caller has to judge a call by its result, or set error
    // to 0 beforehand.
    EXPECT_EQ(s.error, 2);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, StreamKindTest,
                         testing::Values(Kind::File, Kind::Buffered, Kind::Memory, Kind::MemoryVector),
                         kind_name);

// ------------------------------------------------------------ error codes

struct ErrorCase {
    // Shown through SCOPED_TRACE, so that a failing row can be told from the others.
    const char* what;
    // Runs the failing operation on a stream of its own; returns the
    // operation's result and fills the stream's code.
    std::function<bool(const kr7test::TempDir&, int32_t& code)> run;
    int32_t expected;
};

// Turns an operation on one stream type into the common signature of the table. S has to be named
// by the caller, since it cannot be deduced from a lambda. Each run makes a new stream, so no code
// from an earlier row can linger.
template <typename S>
std::function<bool(const kr7test::TempDir&, int32_t&)>
on(std::function<bool(S&, const kr7test::TempDir&)> prepare_and_fail)
{
    // Captured by value because the returned function outlives the parameter.
    return [prepare_and_fail](const kr7test::TempDir& dir, int32_t& code) {
        S s;
        const bool ok = prepare_and_fail(s, dir);
        // Taken while the stream still exists; it is destroyed on return.
        code = s.error;
        return ok;
    };
}

std::wstring file_in(const kr7test::TempDir& dir, const std::string& content)
{
    kr7test::write_bytes(dir / "f.bin", content);
    return (dir / "f.bin").wstring();
}

std::wstring missing(const kr7test::TempDir& dir)
{
    return (dir / "missing.bin").wstring();
}

TEST(StreamErrorCodes, EachFailureLeavesItsCode)
{
    // Static, so the lambdas below can use it without capturing it.
    static uint8_t block[8];
    // Rows with a setup step chain it with &&, so a setup that fails also returns false. The
    // expected code tells the two apart: a failed open would leave 26 where a row for reading,
    // writing or seeking expects 2, 24 or 25.
    const std::vector<ErrorCase> cases = {
        // file stream
        {"file: open a missing file for reading",
         on<StreamFile>([](auto& s, auto& d) { return s.OpenRead(missing(d)); }), 26},
        {"file: open read-write a missing file",
         on<StreamFile>([](auto& s, auto& d) { return s.OpenReadWrite(missing(d)); }), 26},
        {"file: IsOpen when closed", on<StreamFile>([](auto& s, auto&) { return s.IsOpen(); }), 26},
        {"file: read a truncated file", on<StreamFile>([](auto& s, auto& d) {
             // Three bytes are there and eight are wanted, so the file simply ends: code 2, not
             // the 25 of a read that fails.
             char b[8];
             return s.OpenRead(file_in(d, "abc")) && s.Read(b, 8);
         }),
         2},
        // A file whose reads fail (the process's own memory at address 0).
        {"file: read that fails outright", on<StreamFile>([](auto& s, auto&) {
             // Linux presents this path as a regular file, so it passes the check on opening and
             // the failure comes from the read itself.
             char b[8];
             return s.OpenRead(L"/proc/self/mem") && s.Read(b, 8);
         }),
         25},
        // Only a regular file is opened for reading.
        {"file: open a directory for reading",
         on<StreamFile>([](auto& s, auto& d) { return s.OpenRead(d.path().wstring()); }), 26},
        {"file: read when closed", on<StreamFile>([](auto& s, auto&) {
             // Using a closed stream gives the code of the operation, 25 for reading and 24 for
             // writing, and not the 26 of IsOpen.
             char b;
             return s.Read(&b, 1);
         }),
         25},
        {"file: write to a file opened for reading",
         on<StreamFile>([](auto& s, auto& d) { return s.OpenRead(file_in(d, "abc")) && s.Write("x", 1); }),
         24},
        {"file: write when closed", on<StreamFile>([](auto& s, auto&) { return s.Write("x", 1); }), 24},
        {"file: seek before the start",
         on<StreamFile>([](auto& s, auto& d) { return s.OpenRead(file_in(d, "abc")) && s.SeekBegin(-1); }),
         25},
        {"file: seek when closed", on<StreamFile>([](auto& s, auto&) { return s.SeekEnd(0); }), 25},
        // buffered file stream
        {"buffered: open a missing file for reading",
         on<StreamFileBuffered>([](auto& s, auto& d) { return s.OpenRead(missing(d)); }), 26},
        {"buffered: open in a missing folder for writing",
         on<StreamFileBuffered>([](auto& s, auto& d) { return s.OpenWrite((d / "no" / "f.bin").wstring()); }),
         26},
        {"buffered: IsOpen when closed", on<StreamFileBuffered>([](auto& s, auto&) { return s.IsOpen(); }),
         26},
        {"buffered: read that stops at the end of the file", on<StreamFileBuffered>([](auto& s, auto& d) {
             char b[8];
             return s.OpenRead(file_in(d, "abc")) && s.Read(b, 8);
         }),
         2},
        {"buffered: read that stops short without the end", on<StreamFileBuffered>([](auto& s, auto&) {
             // A short count alone does not say why a buffered read stopped; the end of the file
             // has to give 2 and a failure 25.
             char b[8];
             return s.OpenRead(L"/proc/self/mem") && s.Read(b, 8);
         }),
         25},
        {"buffered: open a directory for reading",
         on<StreamFileBuffered>([](auto& s, auto& d) { return s.OpenRead(d.path().wstring()); }), 26},
        {"buffered: read when closed", on<StreamFileBuffered>([](auto& s, auto&) {
             char b;
             return s.Read(&b, 1);
         }),
         25},
        {"buffered: write to a file opened for reading", on<StreamFileBuffered>([](auto& s, auto& d) {
             // The refusal has to come from Write itself, not from a later flush of the buffer.
             return s.OpenRead(file_in(d, "abc")) && s.Write("x", 1);
         }),
         24},
        {"buffered: write when closed",
         on<StreamFileBuffered>([](auto& s, auto&) { return s.Write("x", 1); }), 24},
        {"buffered: seek before the start", on<StreamFileBuffered>([](auto& s, auto& d) {
             return s.OpenRead(file_in(d, "abc")) && s.SeekBegin(-1);
         }),
         25},
        // memory stream
        {"memory: attach nothing", on<StreamMem>([](auto& s, auto&) { return s.Attach(nullptr, 8); }), 26},
        {"memory: attach a length of 0", on<StreamMem>([](auto& s, auto&) { return s.Attach(block, 0); }),
         26},
        {"memory: attach no vector", on<StreamMem>([](auto& s, auto&) { return s.AttachVector(nullptr); }),
         26},
        {"memory: read with no memory attached", on<StreamMem>([](auto& s, auto&) {
             // With nothing attached, a memory stream gives 24 for reading as well as for writing,
             // where a closed file stream gives 25 for reading.
             char b;
             return s.Read(&b, 1);
         }),
         24},
        {"memory: write with no memory attached",
         on<StreamMem>([](auto& s, auto&) { return s.Write("x", 1); }), 24},
        {"memory: write to a vector that never allocated", on<StreamMem>([](auto& s, auto&) {
             // Attaching succeeds and only the write fails. What counts is that the vector has no
             // storage: an empty vector with reserved storage does grow, as a test further down
             // shows.
             static std::vector<uint8_t> none;
             return s.AttachVector(&none) && s.Write("x", 1);
         }),
         24},
        {"memory: write past the end of a fixed block",
         on<StreamMem>([](auto& s, auto&) { return s.Attach(block, 8) && s.SeekEnd(0) && s.Write("x", 1); }),
         2},
        {"memory: seek beyond the end",
         on<StreamMem>([](auto& s, auto&) { return s.Attach(block, 8) && s.SeekBegin(9); }), 2},
        {"memory: seek after the end from the end",
         on<StreamMem>([](auto& s, auto&) { return s.Attach(block, 8) && s.SeekEnd(1); }), 2},
        {"memory: seek before the start",
         on<StreamMem>([](auto& s, auto&) { return s.Attach(block, 8) && s.SeekCurrent(-1); }), 2},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row keeps the files of one case out of the next.
        kr7test::TempDir dir;
        // No row expects -1, so a run that did not fill in the code would be noticed.
        int32_t code = -1;
        EXPECT_FALSE(c.run(dir, code));
        EXPECT_EQ(code, c.expected);
    }
}

// ------------------------------------------------------------- file streams

TEST(StreamFileTest, FailedOpenLeavesTheStreamClosed)
{
    kr7test::TempDir dir;
    StreamFile s;
    ASSERT_TRUE(s.OpenRead(file_in(dir, "abc")));
    // Opening again lets go of the file that was open, even when the new open fails; the stream
    // does not fall back to the old one.
    EXPECT_FALSE(s.OpenRead(missing(dir)));
    // Checked before IsOpen, which sets 26 itself on a closed stream and would hide a missing
    // code.
    EXPECT_EQ(s.error, 26);
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(s.Size(), 0);
    // A closed file stream has no position and answers with a negative number, so a result of Tell
    // must be checked before it is used as an offset.
    EXPECT_LT(s.Tell(), 0);

    StreamFileBuffered b;
    ASSERT_TRUE(b.OpenRead(file_in(dir, "abc")));
    EXPECT_FALSE(b.OpenRead(missing(dir)));
    EXPECT_FALSE(b.IsOpen());
    EXPECT_LT(b.Tell(), 0);
}

TEST(StreamFileTest, OpenModesKeepTruncateOrAppend)
{
    kr7test::TempDir dir;
    const auto path = dir / "f.bin";
    kr7test::write_bytes(path, "abcdef");
    {
        StreamFile s;
        // OpenCreate keeps an existing file and starts at its beginning; a missing file is
        // created, as the last block shows.
        ASSERT_TRUE(s.OpenCreate(path.wstring()));
        EXPECT_EQ(s.Tell(), 0);
        EXPECT_EQ(s.Size(), 6);
    }
    {
        StreamFile s;
        ASSERT_TRUE(s.OpenAppend(path.wstring()));
        // Append starts behind the six existing bytes, so the two new ones make eight.
        EXPECT_EQ(s.Tell(), 6);
        ASSERT_TRUE(s.Write("gh", 2));
    }
    EXPECT_EQ(kr7test::read_bytes(path), "abcdefgh");
    {
        StreamFile s;
        ASSERT_TRUE(s.OpenTruncate(path.wstring()));
        EXPECT_EQ(s.Size(), 0);
    }
    EXPECT_EQ(kr7test::read_bytes(path), "");
    {
        StreamFile s;
        ASSERT_TRUE(s.OpenCreate((dir / "new.bin").wstring()));
        // Flush gives 0 here, so its result must not be read like the true of the other calls.
        EXPECT_EQ(s.Flush(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "new.bin"));
}

TEST(StreamFileTest, SetSizeCutsAndExtendsWithZeros)
{
    kr7test::TempDir dir;
    StreamFile s;
    ASSERT_TRUE(s.OpenTruncate((dir / "f.bin").wstring()));
    ASSERT_TRUE(s.Write("abcdef", 6));
    ASSERT_TRUE(s.SetSize(3));
    EXPECT_EQ(s.Size(), 3);
    // Growing again from 3 to 5 has to fill with zeros; the old bytes d and e must not come back.
    ASSERT_TRUE(s.SetSize(5));
    s.Close();
    // The explicit length 5 is needed, because a string built from the literal alone would end at
    // the first zero.
    EXPECT_EQ(kr7test::read_bytes(dir / "f.bin"), std::string("abc\0\0", 5));
}

TEST(StreamFileBufferedTest, AppendModeWritesAtTheEndWhateverThePosition)
{
    kr7test::TempDir dir;
    const auto path = dir / "f.bin";
    kr7test::write_bytes(path, "abc");
    StreamFileBuffered s;
    ASSERT_TRUE(s.OpenAppend(path.wstring()));
    EXPECT_EQ(s.Tell(), 3) << "opened at the end";
    ASSERT_TRUE(s.SeekBegin(0));
    EXPECT_EQ(s.Tell(), 0);
    // The seek does move the position to 0, but in append mode the write goes to the end: 3 + 2 =
    // 5. Existing bytes cannot be overwritten this way.
    ASSERT_TRUE(s.Write("XY", 2));
    EXPECT_EQ(s.Tell(), 5) << "the write went to the end";
    s.Close();
    EXPECT_EQ(kr7test::read_bytes(path), "abcXY");
}

// The data-file writer takes Tell right after opening in append mode and,
// when a record fails, cuts the file back. Bytes of the failed record that
// still sit in the C buffer must not reappear after the cut.
TEST(StreamFileBufferedTest, CuttingBackDropsBufferedBytesOfTheFailedRecord)
{
    kr7test::TempDir dir;
    const auto path = dir / "f.bin";
    kr7test::write_bytes(path, "keep");
    StreamFileBuffered s;
    ASSERT_TRUE(s.OpenAppend(path.wstring()));
    ASSERT_TRUE(s.SeekEnd(0));
    // The cut needs the length before the record, so it is taken before the first write.
    const int64_t before = s.Tell();
    ASSERT_EQ(before, 4);
    ASSERT_TRUE(s.Write("partial record", 14));
    EXPECT_EQ(s.Size(), 4) << "buffered bytes are not counted";
    // Cutting the file alone would not be enough: the 14 buffered bytes would be written on
    // closing and leave 18 bytes instead of 4.
    ASSERT_TRUE(s.CutAt(before));
    s.Close();
    EXPECT_EQ(kr7test::read_bytes(path), "keep");
}

// ------------------------------------------------------------ memory stream

TEST(StreamMemTest, WriteRunningPastAFixedBlockCopiesWhatFits)
{
    uint8_t block[16] = {};
    StreamMem s;
    ASSERT_TRUE(s.Attach(block, sizeof block));
    ASSERT_TRUE(s.SeekBegin(12));
    // From position 12 only 4 of the 10 bytes fit. They are kept, the position stops at 16 and the
    // call fails with the end-of-data code.
    EXPECT_FALSE(s.Write("0123456789", 10));
    EXPECT_EQ(s.error, 2);
    EXPECT_EQ(s.Tell(), 16);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 12, 4), "0123");
}

TEST(StreamMemTest, VectorGrowsOnlyWhenWritingStartsAtTheEnd)
{
    std::vector<uint8_t> vec(16, 0);
    StreamMem s;
    ASSERT_TRUE(s.AttachVector(&vec));
    ASSERT_TRUE(s.SeekEnd(0));
    // The position equals the size, so the vector grows from 16 to 24 bytes.
    ASSERT_TRUE(s.Write("abcdefgh", 8));
    EXPECT_EQ(vec.size(), 24u);
    EXPECT_EQ(s.Tell(), 24);
    EXPECT_EQ(s.Size(), 24);

    // Starting inside the vector: what runs past the end is cut, no growth.
    ASSERT_TRUE(s.SeekBegin(20));
    // Only 4 bytes lie between position 20 and the end at 24, so 1234 replaces efgh and the rest
    // is dropped.
    EXPECT_FALSE(s.Write("12345678", 8));
    EXPECT_EQ(s.error, 2);
    EXPECT_EQ(vec.size(), 24u);
    EXPECT_EQ(std::string(vec.begin() + 16, vec.end()), "abcd1234");
}

TEST(StreamMemTest, EmptyVectorWithStorageGrowsFromNothing)
{
    std::vector<uint8_t> vec;
    vec.reserve(4);
    StreamMem s;
    ASSERT_TRUE(s.AttachVector(&vec));
    // Position 0 is also the end of an empty vector, so the write may grow it. Six bytes are more
    // than were reserved, so the stream has to cope with the vector moving its storage.
    ASSERT_TRUE(s.Write("abcdef", 6));
    EXPECT_EQ(std::string(vec.begin(), vec.end()), "abcdef");
}

TEST(StreamMemTest, ZeroByteReadsAndWrites)
{
    uint8_t block[4] = {};
    StreamMem s;
    ASSERT_TRUE(s.Attach(block, sizeof block));
    EXPECT_TRUE(s.Read(block, 0));
    ASSERT_TRUE(s.SeekEnd(0));
    // At the end even a read of nothing fails, unlike the same read at the start; code that reads
    // fields of length 0 has to allow for this.
    EXPECT_FALSE(s.Read(block, 0));
    EXPECT_EQ(s.error, 2);
    // The code of the failed read would otherwise stay and spoil the check after the write.
    s.error = 0;
    // Writing nothing (an empty text as the last field) never fails.
    EXPECT_TRUE(s.Write("", 0));
    EXPECT_EQ(s.error, 0);
}

TEST(StreamMemTest, FailedSeekLeavesThePositionAtTheEnd)
{
    uint8_t block[8] = {};
    StreamMem s;
    ASSERT_TRUE(s.Attach(block, sizeof block));
    ASSERT_TRUE(s.SeekBegin(3));
    // Position 8, just behind the last byte, is still allowed; 9 is not. The failed seek moves
    // from 3 to the end, so a caller that wants to carry on has to seek again.
    EXPECT_FALSE(s.SeekBegin(9));
    EXPECT_EQ(s.Tell(), 8);
    EXPECT_TRUE(s.SeekEnd(-8));
    EXPECT_EQ(s.Tell(), 0);
}

TEST(StreamMemTest, SetSizeOnlyPullsThePositionBack)
{
    uint8_t block[8] = {};
    StreamMem s;
    ASSERT_TRUE(s.Attach(block, sizeof block));
    ASSERT_TRUE(s.SeekBegin(6));
    // The block keeps its 8 bytes, unlike a file, which is really cut. Only a position beyond the
    // new size is moved, here from 6 to 4, and the larger size below does not bring it back.
    EXPECT_TRUE(s.SetSize(4));
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(s.Size(), 8);
    EXPECT_TRUE(s.SetSize(7));
    EXPECT_EQ(s.Tell(), 4);
}

TEST(StreamMemTest, DetachAndFailedAttachForgetTheBlock)
{
    uint8_t block[8] = {};
    StreamMem s;
    ASSERT_TRUE(s.Attach(block, sizeof block));
    // A failed attach also drops the block attached before, so the stream is left without memory.
    ASSERT_FALSE(s.Attach(block, 0));
    EXPECT_EQ(s.Size(), 0);
    char c;
    EXPECT_FALSE(s.Read(&c, 1));
    // The read replaces the 26 left by the failed attach: a new failure overwrites the old code.
    EXPECT_EQ(s.error, 24);
}

} // namespace
