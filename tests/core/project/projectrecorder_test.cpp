// The recorder project: record folders with their description written,
// reopened and listed, the raw data and preview written block by block, the
// tail, and the folder operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/io/packed.h"
#include "core/project/projectrecorder.h"
#include "tests/support/fixtures.h"

using namespace k7700;
namespace fs = std::filesystem;

namespace
{

// Two channels, the tacho and one DC input are switched on, with only four groups so that a block
// stays small. The preview point size expected after reopening, 4 * (2 * 2 + 1 + 1) = 24 bytes,
// follows from these switches.
RecordHeader two_channels_with_tacho()
{
    RecordHeader h = RecordHeader::Default();
    h.channelOn[0] = h.channelOn[1] = 1;
    h.tachoOn = true;
    h.dcOn[0] = true;
    h.groups = 4;
    return h;
}

} // namespace

TEST(ProjectRecorder, WriteReopenAndSizes)
{
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"rec1"), 0);
    EXPECT_EQ(ProjectRecorder::CreateRecordDir(dir, L"rec1"), kRecordExists);

    ProjectRecorder rec;
    ASSERT_EQ(rec.Open(dir, L"rec1"), 0);
    EXPECT_EQ(rec.GetBlockCount(), 0u); // no "data" yet
    EXPECT_FALSE(rec.HasData());
    RecordSettings settings;
    settings.length = 2.0f;
    // Must come before BeginWrite(), which copies the settings into the description; the reopened
    // record is compared with them as settings2.
    rec.SetRecordSettings(&settings);

    const RecordHeader header = two_channels_with_tacho();
    // FILETIME counts in steps of 100 ns, so this value is 1000 s after its epoch. It has to come
    // back from the header exact to the step.
    FILETIME start = sys::u64_to_filetime(10'000'000'000ull);
    ASSERT_EQ(rec.BeginWrite(header, start, -60), 0);
    const std::vector<uint8_t> block(header.GetBlockSize(), 0x5a);
    // One preview point goes with each whole data block, so both counts must be 3 after reopening.
    const std::vector<float> point(rec.GetPreviewValueCount(), 1.5f);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rec.WriteData(block.data(), static_cast<uint32_t>(block.size())));
        ASSERT_TRUE(rec.WritePreview(point.data(), static_cast<uint32_t>(point.size())));
    }
    // Half a block more: not counted.
    ASSERT_TRUE(rec.WriteData(block.data(), static_cast<uint32_t>(block.size() / 2)));
    RecordTail tail;
    tail.record = true;
    tail.flags[4][1] = true;
    rec.EndWrite(tail);
    rec.Close();
    EXPECT_FALSE(rec.IsOpen());

    // A second recorder reads the record back, so nothing checked from here on can come from what
    // the writer still held in memory.
    ProjectRecorder back;
    ASSERT_EQ(back.Open(dir, L"rec1"), 0);
    EXPECT_EQ(back.GetInfo().header.GetChannelCount(), 2);
    EXPECT_EQ(back.GetInfo().header.bias, -60);
    EXPECT_EQ(sys::filetime_to_u64(back.GetStartTime()), 10'000'000'000ull);
    EXPECT_EQ(back.GetInfo().settings2, settings); // copied when writing began
    EXPECT_EQ(back.GetTail(), tail);
    // Three and a half blocks of bytes were written. The count is rounded down to whole blocks,
    // and the length is derived from that count, not from the bytes.
    EXPECT_EQ(back.GetBlockCount(), 3u);
    EXPECT_EQ(back.GetPreviewCount(), 3u);
    EXPECT_EQ(back.GetPreviewPointSize(), 4 * (2 * 2 + 1 + 1));
    EXPECT_EQ(back.GetLength(), 3 * header.GetBlockDuration());
    EXPECT_TRUE(ProjectRecorder::HasData(dir, L"rec1"));
    // The file begins with a four-byte version number, which GetStoredSize() does not include.
    EXPECT_EQ(fs::file_size(tmp / "rec1" / "header"), 4 + back.GetInfo().GetStoredSize());

    ASSERT_EQ(back.OpenData(), 0);
    // Blocks are numbered from 0, so this is the last whole one, and its time is the start plus
    // two block durations.
    ASSERT_TRUE(back.SeekBlock(2));
    EXPECT_EQ(back.GetCurrentBlock(), 2u);
    EXPECT_EQ(sys::filetime_to_u64(back.GetCurrentTime()), 10'000'000'000ull + 2 * header.GetBlockDuration());
    std::vector<uint8_t> read(block.size());
    EXPECT_EQ(back.ReadData(read.data(), static_cast<uint32_t>(read.size())), 0);
    EXPECT_EQ(read, block);
    // Only the half block is left after block 2. A read that cannot be filled completely reports
    // the end of the data instead of succeeding with fewer bytes.
    EXPECT_EQ(back.ReadData(read.data(), static_cast<uint32_t>(read.size())), STREAM_END_OF_DATA);
    ASSERT_EQ(back.OpenPreview(), 0);
    ASSERT_TRUE(back.SeekPreview(1));
    std::vector<float> values(point.size());
    EXPECT_TRUE(back.ReadPreview(values.data(), static_cast<uint32_t>(values.size())));
    EXPECT_EQ(values, point);
}

TEST(ProjectRecorder, OpenRefusals)
{
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    kr7test::write_bytes(tmp / "plain", "x");
    ProjectRecorder rec;
    // A plain file with the record's name gets its own code, so a caller can tell it from a folder
    // that does not exist.
    EXPECT_EQ(rec.Open(dir, L"plain"), kRecordIsFile);
    EXPECT_NE(rec.Open(dir, L"missing"), 0);

    // A header of another version is refused and the recorder stays closed.
    for (uint32_t version : {4u, 6u}) {
        ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"v" + std::to_wstring(version)), 0);
        const fs::path header = tmp / ("v" + std::to_string(version)) / "header";
        std::string bytes = kr7test::read_bytes(header);
        // Only the version, the first four bytes of a header that was just created, is changed, so
        // the refusal can have no other cause.
        packed::store<uint32_t>(bytes.data(), version);
        kr7test::write_bytes(header, bytes);
        EXPECT_EQ(rec.Open(dir, L"v" + std::to_wstring(version)), kProjectOtherVersion);
        EXPECT_FALSE(rec.IsOpen());
    }
    // An unreadable tail is ignored.
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"t"), 0);
    // The length is given because the literal contains zero bytes; without it the string would end
    // after the first byte.
    kr7test::write_bytes(tmp / "t" / "tail", std::string("\x40\0\0\0\x01", 5));
    EXPECT_EQ(rec.Open(dir, L"t"), 0);
    EXPECT_EQ(rec.GetTail(), RecordTail::Default());

    // Creating without a directory or name writes nothing; nor does
    // writing without an open record.
    ProjectRecorder closed;
    EXPECT_EQ(closed.Create(), kRecordEmptyName);
    EXPECT_EQ(closed.BeginWrite(RecordHeader::Default()), kRecordNotOpen);
    EXPECT_EQ(closed.OpenData(), kRecordNotOpen);
    EXPECT_EQ(closed.GetBlockCount(), 0u);
    // A failed call must leave the caller's path empty, so that it cannot be taken for a usable
    // one.
    std::wstring path;
    EXPECT_FALSE(closed.GetDataPath(path));
    EXPECT_TRUE(path.empty());
}

TEST(ProjectRecorder, FolderOperations)
{
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"src"), 0);
    RecordInfo info = RecordInfo::Default();
    // A description that was filled in on purpose: equality with the copy then shows that the
    // source's header was carried over.
    info.header = two_channels_with_tacho();
    ASSERT_EQ(ProjectRecorder::WriteHeaderFile(dir, L"src", info), 0);
    kr7test::write_bytes(tmp / "src" / "data", "abc");
    kr7test::write_bytes(tmp / "src" / "notices.txt", "n");
    EXPECT_TRUE(ProjectRecorder::HasNotices(dir, L"src"));
    EXPECT_EQ(ProjectRecorder::GetNoticesPath(dir, L"src"), (tmp / "src" / "notices.txt").wstring());

    // A copy of the description only.
    ASSERT_EQ(ProjectRecorder::CreateRecordLike(dir, L"src", L"copy"), 0);
    RecordInfo copied;
    ASSERT_EQ(ProjectRecorder::ReadHeaderFile(dir, L"copy", copied), 0);
    EXPECT_EQ(copied, info);
    EXPECT_FALSE(fs::exists(tmp / "copy" / "data"));
    EXPECT_FALSE(ProjectRecorder::HasNotices(dir, L"copy"));
    EXPECT_EQ(ProjectRecorder::CreateRecordLike(dir, L"src", L"copy"), kRecordExists);
    // With no source to read, the call has to fail without leaving an empty target folder behind.
    EXPECT_NE(ProjectRecorder::CreateRecordLike(dir, L"none", L"other"), 0);
    EXPECT_FALSE(fs::exists(tmp / "other"));

    // Clearing keeps only "header".
    ASSERT_EQ(ProjectRecorder::ClearRecordData(dir, L"src"), 0);
    EXPECT_TRUE(fs::exists(tmp / "src" / "header"));
    EXPECT_FALSE(fs::exists(tmp / "src" / "data"));
    EXPECT_FALSE(fs::exists(tmp / "src" / "notices.txt"));

    EXPECT_EQ(ProjectRecorder::DeleteRecord(dir, L"src"), 0);
    EXPECT_FALSE(fs::exists(tmp / "src"));
    // DeleteRecord() also removes a plain file that stands where a record folder would.
    kr7test::write_bytes(tmp / "file", "x");
    EXPECT_EQ(ProjectRecorder::DeleteRecord(dir, L"file"), 0);
    EXPECT_FALSE(fs::exists(tmp / "file"));
}
