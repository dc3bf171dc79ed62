// The recorder project: record folders with their description written,
// reopened and listed, the raw data and preview written block by block, the
// tail, and the folder operations.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "core/io/packed.h"
#include "model/buffer/recordplayer.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/save_faults.h"

using namespace k7700;
namespace fs = std::filesystem;

namespace
{

RecordHeader two_channels_with_tacho()
{
    RecordHeader h = RecordHeader::Default();
    h.channelOn[0] = h.channelOn[1] = 1;
    h.tachoOn = true;
    h.dcOn[0] = true;
    h.groups = 4;
    return h;
}

// Four channels, as the demo records: blocks four times the size of those
// of the one-channel description a record folder is made with.
RecordHeader four_channels()
{
    RecordHeader h = RecordHeader::Default();
    for (uint8_t& on : h.channelOn)
        on = 1;
    return h;
}

// `count` whole blocks of `header`'s layout, each with its block header.
std::string encoded_blocks(const RecordHeader& header, int count)
{
    std::string data;
    for (int b = 0; b < count; ++b) {
        std::vector<int32_t> samples[4];
        for (std::vector<int32_t>& s : samples)
            s.assign(header.SamplesPerBlock(), 1000 * (b + 1));
        const int16_t dc[4] = {};
        const std::vector<uint8_t> block =
            EncodeRecordBlock(header, samples, {}, dc, static_cast<uint8_t>(b));
        data.append(block.begin(), block.end());
    }
    return data;
}

// A record "rec" in `dir` made as the recorder makes one: its folder with
// the default description, then a recording of `header` with three blocks.
void record_three_blocks(const std::wstring& dir, const RecordHeader& header)
{
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"rec"), 0);
    ProjectRecorder rec;
    ASSERT_EQ(rec.Open(dir, L"rec"), 0);
    ASSERT_EQ(rec.BeginWrite(header, sys::u64_to_filetime(10'000'000'000ull), 0), 0);
    const std::string data = encoded_blocks(header, 3);
    ASSERT_TRUE(rec.WriteData(data.data(), static_cast<uint32_t>(data.size())));
    ASSERT_EQ(rec.EndWrite(RecordTail::Default()), 0);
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
    rec.SetRecordSettings(&settings);

    const RecordHeader header = two_channels_with_tacho();
    FILETIME start = sys::u64_to_filetime(10'000'000'000ull);
    ASSERT_EQ(rec.BeginWrite(header, start, -60), 0);
    const std::vector<uint8_t> block(header.GetBlockSize(), 0x5a);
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

    ProjectRecorder back;
    ASSERT_EQ(back.Open(dir, L"rec1"), 0);
    EXPECT_EQ(back.GetInfo().header.GetChannelCount(), 2);
    EXPECT_EQ(back.GetInfo().header.bias, -60);
    EXPECT_EQ(sys::filetime_to_u64(back.GetStartTime()), 10'000'000'000ull);
    EXPECT_EQ(back.GetInfo().settings2, settings); // copied when writing began
    EXPECT_EQ(back.GetTail(), tail);
    EXPECT_EQ(back.GetBlockCount(), 3u);
    EXPECT_EQ(back.GetPreviewCount(), 3u);
    EXPECT_EQ(back.GetPreviewPointSize(), 4 * (2 * 2 + 1 + 1));
    EXPECT_EQ(back.GetLength(), 3 * header.GetBlockDuration());
    EXPECT_TRUE(ProjectRecorder::HasData(dir, L"rec1"));
    EXPECT_EQ(fs::file_size(tmp / "rec1" / "header"), 4 + back.GetInfo().GetStoredSize());

    ASSERT_EQ(back.OpenData(), 0);
    ASSERT_TRUE(back.SeekBlock(2));
    EXPECT_EQ(back.GetCurrentBlock(), 2u);
    EXPECT_EQ(sys::filetime_to_u64(back.GetCurrentTime()), 10'000'000'000ull + 2 * header.GetBlockDuration());
    std::vector<uint8_t> read(block.size());
    EXPECT_EQ(back.ReadData(read.data(), static_cast<uint32_t>(read.size())), 0);
    EXPECT_EQ(read, block);
    EXPECT_EQ(back.ReadData(read.data(), static_cast<uint32_t>(read.size())), STREAM_END_OF_DATA);
    ASSERT_EQ(back.OpenPreview(), 0);
    ASSERT_TRUE(back.SeekPreview(1));
    std::vector<float> values(point.size());
    EXPECT_TRUE(back.ReadPreview(values.data(), static_cast<uint32_t>(values.size())));
    EXPECT_EQ(values, point);
}

TEST(ProjectRecorder, ATailThatCannotBeWrittenIsReportedAndTheClearTailStays)
{
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"rec"), 0);
    ProjectRecorder rec;
    ASSERT_EQ(rec.Open(dir, L"rec"), 0);
    const RecordHeader header = two_channels_with_tacho();
    ASSERT_EQ(rec.BeginWrite(header), 0);
    const std::vector<uint8_t> block(header.GetBlockSize(), 0x5a);
    ASSERT_TRUE(rec.WriteData(block.data(), static_cast<uint32_t>(block.size())));
    RecordTail tail;
    tail.record = true;
    tail.flags[3][0] = true;
    for (unsigned long room : {0ul, 3ul}) {
        kr7test::FullDisc full(room);
        EXPECT_EQ(rec.EndWrite(tail), STREAM_WRITE_FAILURE) << room;
    }
    rec.Close();

    // The tail written when the recording began is still whole.
    ProjectRecorder back;
    ASSERT_EQ(back.Open(dir, L"rec"), 0);
    EXPECT_EQ(back.GetTail(), RecordTail::Default());
    EXPECT_EQ(back.GetBlockCount(), 1u);
    ASSERT_EQ(back.EndWrite(tail), 0);
    back.Close();
    ASSERT_EQ(back.Open(dir, L"rec"), 0);
    EXPECT_EQ(back.GetTail(), tail);
}

// What the saves force to the disc while a record is written, as the names
// it sees: "header", "header.backup" and "tail" for the fresh files of those
// saves, "folder"
// for the record folder, whose header, its previous version and the tail
// are read at each of its flushes (what that flush makes durable).
struct FlushLog {
    explicit FlushLog(const fs::path& folder) : folder(folder)
    {
        hook = [this](const std::wstring& path) { Seen(fs::path(sys::wide_to_utf8(path))); };
        sys::set_save_flush_hook(&hook);
    }
    ~FlushLog() { sys::set_save_flush_hook(nullptr); }
    FlushLog(const FlushLog&) = delete;
    FlushLog& operator=(const FlushLog&) = delete;

    void Seen(const fs::path& path)
    {
        // At every step: the data on the disc, and whether the tail there
        // says the record is complete.
        {
            ProjectRecorder now;
            const bool opened = now.Open(folder.parent_path().wstring(), folder.filename().wstring()) == 0;
            std::error_code ec;
            const auto size = fs::file_size(folder / "data", ec);
            steps.push_back({ec ? 0u : static_cast<uint64_t>(size), opened && now.GetTail().record});
        }
        const std::string name = path.filename().string();
        if (path == folder) {
            names.push_back(fs::exists(folder / "tail") ? "folder" : "folder without a tail");
            ProjectRecorder on;
            const bool opened = on.Open(folder.parent_path().wstring(), folder.filename().wstring()) == 0;
            biases.push_back(opened ? on.GetInfo().header.bias : -1);
            tails.push_back(on.GetTail());
            previousIsHeader.push_back(fs::exists(folder / "header.backup") &&
                                       kr7test::read_bytes(folder / "header.backup") ==
                                           kr7test::read_bytes(folder / "header"));
        } else if (name.rfind(".header.tmp", 0) == 0) {
            names.push_back("header");
        } else if (name.rfind(".header.backup.tmp", 0) == 0) {
            names.push_back("header.backup");
        } else if (name.rfind(".tail.tmp", 0) == 0) {
            names.push_back("tail");
        } else {
            names.push_back(name);
        }
    }

    fs::path folder;
    sys::SaveFlushHook hook;
    std::vector<std::string> names;
    std::vector<int32_t> biases;
    std::vector<RecordTail> tails;
    std::vector<bool> previousIsHeader;
    struct Step {
        uint64_t dataBytes;
        bool complete;
    };
    std::vector<Step> steps;
};

// A fresh record's clear tail needs no flush of its own (missing, empty and
// clear read the same); a record written again must not keep its old tail
// over new blocks. The header's previous version is a copy of the new
// header's bytes, forced to the disc before it takes its name. Either way
// the folder is flushed once when writing begins, after every rename, and
// the final tail is forced whole.
TEST(ProjectRecorder, WritingForcesTheHeaderAndTheTailBeforeAnyBlock)
{
    struct Case {
        const char* what;
        bool writtenBefore;
        std::vector<std::string> begin;
    };
    const Case cases[] = {
        {"a fresh record", false, {"header", "header.backup", "folder"}},
        // The old tail gives way (flushed with its folder) before the old
        // data is emptied.
        {"a record written again", true, {"tail", "folder", "header", "header.backup", "folder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kr7test::TempDir tmp;
        const std::wstring dir = tmp.path().wstring();
        ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"rec"), 0);
        ProjectRecorder rec;
        ASSERT_EQ(rec.Open(dir, L"rec"), 0);
        const RecordHeader header = two_channels_with_tacho();
        const FILETIME start = sys::u64_to_filetime(10'000'000'000ull);
        RecordTail done;
        done.record = true;
        done.flags[4][1] = true;
        const std::vector<uint8_t> block(header.GetBlockSize(), 0x5a);
        if (c.writtenBefore) {
            ASSERT_EQ(rec.BeginWrite(header, start, 30), 0);
            ASSERT_TRUE(rec.WriteData(block.data(), static_cast<uint32_t>(block.size())));
            ASSERT_EQ(rec.EndWrite(done), 0);
        }

        FlushLog log(tmp.path() / "rec");
        ASSERT_EQ(rec.BeginWrite(header, start, 60), 0);
        EXPECT_EQ(log.names, c.begin);
        // The last folder flush comes after the new header and the clear
        // tail took their names.
        ASSERT_FALSE(log.biases.empty());
        EXPECT_EQ(log.biases.back(), 60);
        EXPECT_EQ(log.tails.back(), RecordTail::Default());
        EXPECT_TRUE(log.previousIsHeader.back());
        // No step leaves a complete tail over data that is not all there.
        for (const FlushLog::Step& step : log.steps)
            EXPECT_FALSE(step.complete && step.dataBytes < block.size());
        ASSERT_TRUE(rec.WriteData(block.data(), static_cast<uint32_t>(block.size())));
        log.names.clear();
        log.tails.clear();
        ASSERT_EQ(rec.EndWrite(done), 0);
        EXPECT_EQ(log.names, (std::vector<std::string>{"tail", "folder"}));
        EXPECT_EQ(log.tails, std::vector<RecordTail>{done});
        rec.Close();

        ProjectRecorder back;
        ASSERT_EQ(back.Open(dir, L"rec"), 0);
        EXPECT_EQ(back.GetInfo().header.bias, 60);
        EXPECT_EQ(back.GetTail(), done);
        EXPECT_EQ(back.GetBlockCount(), 1u);
    }
}

// A kill between making a record's folder and writing its header leaves a
// folder without "header"; opening the recorder's folder settles each.
TEST(ProjectRecorder, FoldersWithoutHeaderAreCompletedOrRemoved)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // besides no header
        bool kept;
        bool opens; // a whole record afterwards
    };
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"whole"), 0);
    const std::string header = kr7test::read_bytes(tmp / "whole" / "header");
    // A recording's blocks beside the description the folder was made with
    // (one channel, other blocks): that description does not stand in.
    const std::string otherBlocks = encoded_blocks(four_channels(), 2);
    const std::vector<Case> cases = {
        {"empty", {}, false, false},
        {"data beside a previous header of another layout",
         {{"header.backup", header}, {"data", otherBlocks}},
         true,
         false},
        {"unfinished header", {{".header.tmp999999_0", header.substr(0, 10)}}, false, false},
        {"previous header", {{"header.backup", header}}, true, true},
        {"damaged previous header", {{"header.backup", header.substr(0, 10)}}, false, false},
        {"data", {{"data", "blocks"}}, true, false},
        // Only what a recording makes, the header missing and no data yet:
        // settled as before.
        {"recording files",
         {{"data", ""}, {"preview", "p"}, {"tail", "t"}, {"notices.txt", "n"}, {"header.damaged", "h"}},
         false,
         false},
        // Anything else is the user's: a whole record one level down, a note.
        {"old", {{"rec/header", header}, {"rec/data", "blocks"}}, true, false},
        {"notes", {{"notes.txt", "mine"}}, true, false},
    };
    for (const Case& c : cases) {
        fs::create_directories(tmp / c.name);
        for (const auto& [file, bytes] : c.files) {
            fs::create_directories((tmp / c.name / file).parent_path());
            kr7test::write_bytes(tmp / c.name / file, bytes);
        }
    }
    kr7test::write_bytes(tmp / "old format", "x");

    EXPECT_EQ(ProjectRecorder::SettleRecordDirs(dir), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring name = sys::utf8_to_wide(c.name);
        EXPECT_EQ(fs::exists(tmp / c.name), c.kept);
        ProjectRecorder rec;
        EXPECT_EQ(rec.Open(dir, name) == 0, c.opens);
        EXPECT_EQ(ProjectRecorder::IsHalfMade(dir, name), c.kept && !c.opens);
        // A removed one's name can be used again.
        if (!c.kept) {
            EXPECT_EQ(ProjectRecorder::CreateRecordDir(dir, name), 0);
        }
    }
    EXPECT_EQ(kr7test::read_bytes(tmp / "data" / "data"), "blocks");
    EXPECT_EQ(kr7test::read_bytes(tmp / "old" / "rec" / "data"), "blocks");
    EXPECT_EQ(kr7test::read_bytes(tmp / "notes" / "notes.txt"), "mine");
    EXPECT_EQ(kr7test::read_bytes(tmp / "data beside a previous header of another layout" / "header.backup"),
              header);
    ProjectRecorder whole;
    EXPECT_EQ(whole.Open(dir, L"whole"), 0);
    EXPECT_TRUE(fs::is_regular_file(tmp / "old format"));
}

// What a user keeps in the record folder is no half-made record, whatever
// its name: a folder holding a whole record one level down, a link to a
// folder elsewhere with two records, a link "up" to the work folder. The
// settling of the whole folder (window start-up) and of each name (before a
// record run) leaves every file in and outside the work folder as it was,
// and names each entry once per settling in the main log.
TEST(ProjectRecorder, SettlingLeavesWhatARecordingDoesNotMake)
{
    kr7test::TempDir tmp;
    const fs::path work = tmp / "work";
    const fs::path records = work / "KR7recorder";
    const fs::path elsewhere = tmp / "elsewhere";
    const std::wstring dir = records.wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"whole"), 0);
    const std::string header = kr7test::read_bytes(records / "whole" / "header");
    for (const fs::path& rec : {records / "old" / "rec", elsewhere / "one", elsewhere / "two"}) {
        fs::create_directories(rec);
        kr7test::write_bytes(rec / "header", header);
        kr7test::write_bytes(rec / "data", "");
        kr7test::write_bytes(rec / "preview", "p");
    }
    kr7test::write_bytes(work / "settings.ini", "mine");
    fs::create_directory_symlink(elsewhere, records / "away");
    fs::create_directory_symlink("..", records / "up");
    const auto before = fstest::tree_of(tmp.path());

    struct Case {
        const char* name;
        const char* logged;
    };
    const Case cases[] = {
        {"old", "Recorder: old in the record folder is not a record; left as it is"},
        {"away", "Recorder: away in the record folder is a link; not followed, left as it is"},
        {"up", "Recorder: up in the record folder is a link; not followed, left as it is"},
    };
    {
        MainLogCapture log;
        EXPECT_EQ(ProjectRecorder::SettleRecordDirs(dir), 0);
        for (const Case& c : cases)
            EXPECT_EQ(log.Count(c.logged), 1) << c.name;
    }
    for (const Case& c : cases) {
        MainLogCapture log;
        EXPECT_FALSE(ProjectRecorder::SettleRecordDir(dir, sys::utf8_to_wide(c.name)));
        EXPECT_EQ(log.Count(c.logged), 1) << c.name;
        EXPECT_EQ(log.Count("Recorder:"), 1) << c.name;
    }
    EXPECT_EQ(fstest::tree_of(tmp.path()), before);
    EXPECT_FALSE(ProjectRecorder::IsHalfMade(dir, L"up"));
    EXPECT_FALSE(ProjectRecorder::IsHalfMade(dir, L"away"));
}

// A recording writes its header's previous version with it, so that a
// header cut short falls back to the recording's own channels and blocks.
// Where the previous version describes other blocks (the description the
// folder was made with, as records written before kept it), or there is
// none whole, the record is refused and its files stay as they are.
TEST(ProjectRecorder, ACutHeaderFallsBackOnlyToTheRecordingsOwnLayout)
{
    MainLogCapture log;
    kr7test::TempDir tmp;
    const RecordHeader header = four_channels();
    record_three_blocks((tmp / "made").wstring(), header);
    const fs::path made = tmp / "made" / "rec";
    const std::string recorded = kr7test::read_bytes(made / "header");
    ASSERT_EQ(kr7test::read_bytes(made / "header.backup"), recorded);
    std::string folderMade;
    {
        kr7test::TempDir other;
        ASSERT_EQ(ProjectRecorder::CreateRecordDir(other.path().wstring(), L"rec"), 0);
        folderMade = kr7test::read_bytes(other / "rec" / "header");
    }

    struct Case {
        const char* what;
        const char* backup; // "own", "folder made", "cut", "none"
        bool opens;
    };
    const Case cases[] = {
        {"beside its own previous version", "own", true},
        {"beside the description the folder was made with", "folder made", false},
        {"beside a previous version cut short too", "cut", false},
        {"without a previous version", "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = tmp / c.what;
        fs::create_directories(dir);
        fs::copy(made, dir / "rec", fs::copy_options::recursive);
        const std::string cut = recorded.substr(0, recorded.size() / 2);
        kr7test::write_bytes(dir / "rec" / "header", cut);
        const std::string backup = std::string(c.backup) == "own"           ? recorded
                                   : std::string(c.backup) == "folder made" ? folderMade
                                                                            : recorded.substr(0, 10);
        fs::remove(dir / "rec" / "header.backup");
        if (std::string(c.backup) != "none")
            kr7test::write_bytes(dir / "rec" / "header.backup", backup);
        const std::string data = kr7test::read_bytes(dir / "rec" / "data");

        ProjectRecorder rec;
        const int32_t code = rec.Open(dir.wstring(), L"rec");
        EXPECT_EQ(code == 0, c.opens) << code;
        EXPECT_EQ(rec.IsOpen(), c.opens);
        if (c.opens) {
            EXPECT_EQ(rec.GetInfo().header.GetChannelCount(), 4);
            EXPECT_EQ(rec.GetInfo().header.groups, header.groups);
            EXPECT_EQ(rec.GetBlockCount(), 3u);
            EXPECT_EQ(kr7test::read_bytes(dir / "rec" / "header"), recorded);
            EXPECT_EQ(kr7test::read_bytes(dir / "rec" / "header.damaged"), cut);
        } else {
            // Nothing re-described, nothing moved.
            EXPECT_EQ(kr7test::read_bytes(dir / "rec" / "header"), cut);
            EXPECT_FALSE(fs::exists(dir / "rec" / "header.damaged"));
            if (std::string(c.backup) != "none") {
                EXPECT_EQ(kr7test::read_bytes(dir / "rec" / "header.backup"), backup);
            }
        }
        EXPECT_EQ(kr7test::read_bytes(dir / "rec" / "data"), data);
    }
    EXPECT_EQ(log.Count("does not describe the blocks of the record's data; not used"), 1) << log.Text();
}

// The previous version a recording writes is a copy of the header's bytes,
// not a second name of the same file: a header damaged in place (cut, or
// bytes overwritten, as a bad sector leaves it) leaves the previous version
// whole, and the record opens from it with the damaged header kept aside.
TEST(ProjectRecorder, AHeaderDamagedInPlaceFallsBackToItsPreviousVersion)
{
    MainLogCapture log;
    const struct {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"cut in place", [](const fs::path& header) { fs::resize_file(header, fs::file_size(header) / 2); }},
        {"bytes overwritten in place",
         [](const fs::path& header) {
             std::fstream file(header, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(0);
             const std::string ones(64, '\xFF');
             file.write(ones.data(), static_cast<std::streamsize>(ones.size()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kr7test::TempDir tmp;
        record_three_blocks(tmp.path().wstring(), four_channels());
        const fs::path folder = tmp / "rec";
        const std::string recorded = kr7test::read_bytes(folder / "header");
        ASSERT_EQ(kr7test::read_bytes(folder / "header.backup"), recorded);
        EXPECT_FALSE(fs::equivalent(folder / "header", folder / "header.backup"));
        EXPECT_EQ(fs::hard_link_count(folder / "header"), 1u);

        c.damage(folder / "header");
        const std::string damaged = kr7test::read_bytes(folder / "header");
        ASSERT_NE(damaged, recorded);
        EXPECT_EQ(kr7test::read_bytes(folder / "header.backup"), recorded);

        ProjectRecorder rec;
        ASSERT_EQ(rec.Open(tmp.path().wstring(), L"rec"), 0);
        EXPECT_EQ(rec.GetInfo().header.GetChannelCount(), 4);
        EXPECT_EQ(rec.GetBlockCount(), 3u);
        EXPECT_EQ(kr7test::read_bytes(folder / "header"), recorded);
        EXPECT_EQ(kr7test::read_bytes(folder / "header.damaged"), damaged);
        rec.Close();

        // The header put back is a copy, not a second name of the previous
        // version: damaged in place once more, it alone is hit, and the
        // record opens again from the previous version's untouched bytes.
        for (const char* name : {"header", "header.backup"})
            EXPECT_EQ(fs::hard_link_count(folder / name), 1u) << name;
        EXPECT_FALSE(fs::equivalent(folder / "header", folder / "header.backup"));
        c.damage(folder / "header");
        EXPECT_EQ(kr7test::read_bytes(folder / "header.backup"), recorded);
        ProjectRecorder again;
        ASSERT_EQ(again.Open(tmp.path().wstring(), L"rec"), 0);
        EXPECT_EQ(again.GetInfo().header.GetChannelCount(), 4);
        EXPECT_EQ(kr7test::read_bytes(folder / "header"), recorded);
        EXPECT_EQ(kr7test::read_bytes(folder / "header.damaged1"), damaged);
        EXPECT_FALSE(fs::equivalent(folder / "header", folder / "header.backup"));
    }
}

// A header that parses but holds a value that is not a finite number is
// damaged: it is refused with a log line naming the value, and its whole
// previous version (the recording's own) stands in.
TEST(ProjectRecorder, AHeaderWithAValueThatIsNotFiniteIsRefusedAsDamaged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(RecordHeader&)> damage;
        const char* named;
    };
    const Case cases[] = {
        {"channel factor NaN", [&](RecordHeader& h) { h.factors[2] = nan; }, "channel factor"},
        {"channel factor infinite", [&](RecordHeader& h) { h.factors[0] = -inf; }, "channel factor"},
        {"board value NaN", [&](RecordHeader& h) { h.floats[1] = nan; }, "board value"},
        {"sensitivity NaN", [&](RecordHeader& h) { h.sensors[1].sensitivity = nan; }, "sensor sensitivity"},
        {"source sensitivity infinite", [&](RecordHeader& h) { h.sensors[3].sourceSensitivity = inf; },
         "sensor sensitivity"},
        {"DC offset infinite", [&](RecordHeader& h) { h.sensorTypes[3].offset = inf; },
         "DC sensor sensitivity or offset"},
        {"calibration factor NaN", [&](RecordHeader& h) { h.calib.factor = nan; }, "calibration factor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainLogCapture log;
        kr7test::TempDir tmp;
        const std::wstring dir = tmp.path().wstring();
        const RecordHeader whole = four_channels();
        record_three_blocks(dir, whole);
        RecordInfo info;
        ASSERT_EQ(ProjectRecorder::ReadHeaderFile(dir, L"rec", info), 0);
        const RecordInfo recorded = info;
        c.damage(info.header);
        ASSERT_EQ(ProjectRecorder::WriteHeaderFile(dir, L"rec", info), 0);
        const std::string damaged = kr7test::read_bytes(tmp / "rec" / "header");

        // Beside the recording's whole header (kept as the previous version
        // by the save above): that one is read.
        ProjectRecorder rec;
        ASSERT_EQ(rec.Open(dir, L"rec"), 0);
        EXPECT_EQ(rec.GetInfo(), recorded);
        EXPECT_EQ(kr7test::read_bytes(tmp / "rec" / "header.damaged"), damaged);
        EXPECT_EQ(
            log.Count(std::string("holds a ") + c.named + " that is not a finite number; refused as damaged"),
            1)
            << log.Text();
        rec.Close();

        // Alone: refused, the record stays closed.
        kr7test::write_bytes(tmp / "rec" / "header", damaged);
        fs::remove(tmp / "rec" / "header.backup");
        EXPECT_EQ(rec.Open(dir, L"rec"), kRecordHeaderDamaged);
        EXPECT_FALSE(rec.IsOpen());
        RecordInfo refused = recorded;
        EXPECT_EQ(ProjectRecorder::ReadHeaderFile(dir, L"rec", refused), kRecordHeaderDamaged);
        EXPECT_EQ(refused, recorded); // nothing of the damaged header taken
    }
}

TEST(ProjectRecorder, OpenRefusals)
{
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    kr7test::write_bytes(tmp / "plain", "x");
    ProjectRecorder rec;
    EXPECT_EQ(rec.Open(dir, L"plain"), kRecordIsFile);
    EXPECT_NE(rec.Open(dir, L"missing"), 0);

    // A header of another version is refused and the recorder stays closed.
    for (uint32_t version : {4u, 6u}) {
        ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"v" + std::to_wstring(version)), 0);
        const fs::path header = tmp / ("v" + std::to_string(version)) / "header";
        std::string bytes = kr7test::read_bytes(header);
        packed::store<uint32_t>(bytes.data(), version);
        kr7test::write_bytes(header, bytes);
        EXPECT_EQ(rec.Open(dir, L"v" + std::to_wstring(version)), kProjectOtherVersion);
        EXPECT_FALSE(rec.IsOpen());
    }
    // An unreadable tail is ignored.
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"t"), 0);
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
    std::wstring path;
    EXPECT_FALSE(closed.GetDataPath(path));
    EXPECT_TRUE(path.empty());
}

// A header beyond the size limit of whole reads is set aside unread; with
// no previous version the record is refused.
TEST(ProjectRecorder, AHeaderBeyondTheSizeLimitIsSetAsideUnread)
{
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"huge"), 0);
    const fs::path header = tmp / "huge" / "header";
    fs::remove(tmp / "huge" / "header.backup");
    fs::resize_file(header, uint64_t{2} << 30);
    ProjectRecorder rec;
    EXPECT_NE(rec.Open(dir, L"huge"), 0);
    EXPECT_FALSE(rec.IsOpen());
    EXPECT_EQ(fs::file_size(tmp / "huge" / "header.damaged"), uint64_t{2} << 30);
}

TEST(ProjectRecorder, FolderOperations)
{
    kr7test::TempDir tmp;
    const std::wstring dir = tmp.path().wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"src"), 0);
    RecordInfo info = RecordInfo::Default();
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
    EXPECT_NE(ProjectRecorder::CreateRecordLike(dir, L"none", L"other"), 0);
    EXPECT_FALSE(fs::exists(tmp / "other"));

    // Clearing keeps only "header".
    ASSERT_EQ(ProjectRecorder::ClearRecordData(dir, L"src"), 0);
    EXPECT_TRUE(fs::exists(tmp / "src" / "header"));
    EXPECT_FALSE(fs::exists(tmp / "src" / "data"));
    EXPECT_FALSE(fs::exists(tmp / "src" / "notices.txt"));

    EXPECT_EQ(ProjectRecorder::DeleteRecord(dir, L"src"), 0);
    EXPECT_FALSE(fs::exists(tmp / "src"));
    kr7test::write_bytes(tmp / "file", "x");
    EXPECT_EQ(ProjectRecorder::DeleteRecord(dir, L"file"), 0);
    EXPECT_FALSE(fs::exists(tmp / "file"));
}

namespace
{

// A tacho-only record of `blocks` blocks of four groups (one tacho byte per
// group, 20 bytes a block), every tacho byte 0xFF; with `leading` each
// block starts with a valid board header, else it ends with 16 bytes that
// are none. `extra` bytes more at the end.
struct TachoRecord {
    TachoRecord(bool tacho, bool leading, int blocks, int extra = 0)
    {
        dir = tmp.path().wstring();
        EXPECT_EQ(ProjectRecorder::CreateRecordDir(dir, L"r"), 0);
        EXPECT_EQ(rec.Open(dir, L"r"), 0);
        RecordHeader h = RecordHeader::Default();
        for (auto& on : h.channelOn)
            on = 0;
        h.tachoOn = tacho;
        h.dcOn[0] = true;
        h.groups = 4;
        h.sampleRate = 65536;
        EXPECT_EQ(rec.BeginWrite(h), 0);
        std::vector<uint8_t> block(20, 0xFF);
        if (leading) {
            init_block_header(block.data());
            seal_block_header(block.data());
        }
        const std::vector<float> point(rec.GetPreviewValueCount(), 7.5f);
        for (int b = 0; b < blocks; ++b) {
            EXPECT_TRUE(rec.WriteData(block.data(), 20));
            EXPECT_TRUE(rec.WritePreview(point.data(), static_cast<uint32_t>(point.size())));
        }
        if (extra > 0) {
            EXPECT_TRUE(rec.WriteData(block.data(), static_cast<uint32_t>(extra)));
        }
        rec.EndWrite(RecordTail::Default());
        rec.Close();
        EXPECT_EQ(rec.Open(dir, L"r"), 0);
        shift = leading ? 16 : 0;
    }

    std::vector<uint8_t> tachoBytes()
    {
        const std::string data = kr7test::read_bytes(tmp / "r" / "data");
        std::vector<uint8_t> out;
        for (size_t at = shift; at + 4 <= data.size(); at += 20)
            for (size_t g = 0; g < 4; ++g)
                out.push_back(static_cast<uint8_t>(data[at + g]));
        return out;
    }

    std::vector<float> speeds()
    {
        const std::string preview = kr7test::read_bytes(tmp / "r" / "preview");
        std::vector<float> out;
        const size_t size = static_cast<size_t>(rec.GetPreviewPointSize());
        for (size_t at = 0; at + size <= preview.size(); at += size) {
            float v;
            std::memcpy(&v, preview.data() + at, 4);
            out.push_back(v);
        }
        return out;
    }

    kr7test::TempDir tmp;
    std::wstring dir;
    ProjectRecorder rec;
    size_t shift = 0;
};

} // namespace

TEST(ProjectRecorder, ChangeSpeedWritesARegularPulseTrain)
{
    struct Case {
        int step;
        bool leading;
        std::vector<uint8_t> tacho; // the twelve tacho bytes of three blocks
    };
    const Case cases[] = {
        {8, false, std::vector<uint8_t>(12, 0x01)},
        {12, false, {0x01, 0x10, 0x00, 0x01, 0x10, 0x00, 0x01, 0x10, 0x00, 0x01, 0x10, 0x00}},
        {3, false, {0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24}},
        {3, true, {0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24}},
        {40, false, {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << (c.leading ? " leading" : " trailing"));
        TachoRecord r(true, c.leading, 3);
        double actual = 0.0;
        // A frequency a little off the step still gives that step.
        ASSERT_EQ(r.rec.ChangeSpeed(65536.0 / c.step * 1.001, actual), 0);
        EXPECT_EQ(actual, 65536.0 / c.step);
        r.rec.Close();
        EXPECT_EQ(r.tachoBytes(), c.tacho);
        EXPECT_EQ(r.speeds(), std::vector<float>(3, static_cast<float>(actual)));
    }
}

TEST(ProjectRecorder, LeadingBlockHeaderIsTestedAtTheDataPosition)
{
    for (bool leading : {false, true}) {
        SCOPED_TRACE(leading ? "leading" : "trailing");
        TachoRecord r(true, leading, 2, 10);
        ASSERT_EQ(r.rec.OpenData(), 0);
        ASSERT_TRUE(r.rec.SeekBlock(1));
        EXPECT_EQ(r.rec.HasLeadingBlockHeader(), leading);
        EXPECT_EQ(r.rec.GetCurrentBlock(), 2u); // one whole block was read
        // Only half a block remains: nothing to test.
        EXPECT_FALSE(r.rec.HasLeadingBlockHeader());
        r.rec.CloseData();
        EXPECT_FALSE(r.rec.HasLeadingBlockHeader());
    }
}

TEST(ProjectRecorder, ChangeSpeedReportsRecordsItCannotFinish)
{
    double actual = 0.0;
    {
        // Without a tacho channel the preview keeps its speeds.
        TachoRecord r(false, false, 2);
        ASSERT_EQ(r.rec.ChangeSpeed(65536.0 / 8, actual), 0);
        r.rec.Close();
        EXPECT_EQ(r.tachoBytes(), std::vector<uint8_t>(8, 0x01));
        EXPECT_EQ(r.speeds(), std::vector<float>(2, 7.5f));
    }
    {
        // Half a block more than the counted blocks.
        TachoRecord r(true, false, 2, 10);
        EXPECT_EQ(r.rec.ChangeSpeed(65536.0 / 8, actual), kRecordBadLayout);
        r.rec.Close();
        EXPECT_EQ(r.speeds(), std::vector<float>(2, 7.5f)); // not reached
    }
    {
        TachoRecord r(true, false, 0);
        EXPECT_EQ(r.rec.ChangeSpeed(65536.0 / 8, actual), kRecordBadLayout); // no data
    }
    {
        TachoRecord r(true, false, 1);
        EXPECT_EQ(r.rec.ChangeSpeed(0.0, actual), kRecordBadSpeed);
        EXPECT_EQ(r.rec.ChangeSpeed(3.0 * 65536.0, actual), kRecordBadSpeed);
        EXPECT_EQ(r.rec.SetPreviewSpeed(2.0f), 0);
        r.rec.Close();
        EXPECT_EQ(r.speeds(), std::vector<float>(1, 2.0f));
    }
    ProjectRecorder closed;
    EXPECT_EQ(closed.ChangeSpeed(100.0, actual), kRecordNotOpen);
}
