/*
 * Drives a recording processor block by block from a fake input and checks the record folders it
 * leaves on disk. RecordCell holds the project folder, the buffer with its recorder settings, the
 * input and the cell, and the processors it makes point into it. A run goes through Init,
 * StartReading and then one Poll per new block until the length is reached. The project folder is
 * passed through the static RecordPaths, which has to be set before Init. The results are read
 * back with a separate ProjectRecorder or straight from the file system.
 */
#include "engine/dataprocessorrecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "model/buffer/databuffer_kinds.h"
#include "model/project/projectnames.h"
#include "model/project/projectrecorder.h"
#include "tests/engine/recordinput_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

using namespace k7700;
using kr7test::FakeRecordInput;

namespace
{

// A recording cell of item 7 with channel 1 on, recording 0.5 s.
struct RecordCell {
    RecordCell()
    {
        // RecordsDir() builds its path with the same number, so the two must change together.
        buffer.item.id = 7;
        RecorderParams& params = buffer.item.typeParam.params.recorder;
        params.signalSource = SignalSourceSettings{};
        // AC channel 1 and DC channel 3 are on and AC channel 0 is explicitly off, so a mix-up of
        // channel indexes shows up in the checks.
        params.signalSource.acOn[0] = false;
        params.signalSource.acOn[1] = true;
        params.signalSource.dcOn[3] = true;
        params.signalSource.sampleRate = FakeRecordInput::kRate;
        params.recordSettings = RecordSettings{};
        // The length is given in minutes: 0.5 / 60 min is 0.5 s, or four blocks of 0.125 s.
        params.recordSettings.length = 0.5f / 60.0f; // half a second
        params.recordSettings.lengthTimeUnit = 1;
        cell.dataType = 25;
        RecordPaths::Set({tmp.path().wstring(), L""});
    }
    // RecordPaths is shared by the whole process, so the path is cleared before the temporary
    // folder goes away.
    ~RecordCell() { RecordPaths::Set({}); }
    std::unique_ptr<DataProcessorRecord> Make()
    {
        // The processor gets the addresses of the buffer and the input, so the RecordCell must
        // outlive it. The tests declare the cell first for this reason.
        auto processor = std::make_unique<DataProcessorRecord>(cell, &buffer, &input);
        return processor;
    }
    // Polls once per block until the processor is done (at most `limit`).
    int RunUntilDone(DataProcessorRecord& processor, int limit = 100)
    {
        // The block number moves on before each Poll, so after SetBlock(0) the first poll sees
        // block 1. A processor that never finishes ends the loop at the limit, and the returned
        // count then equals that limit.
        int polls = 0;
        while (!processor.IsDone() && polls < limit) {
            input.SetBlock(input.block + 1);
            processor.Poll();
            ++polls;
        }
        return polls;
    }
    std::wstring RecordsDir() const { return project_records_subdir(tmp.path().wstring(), 7); }

    // Declared first and so destroyed last, after the buffer and the input.
    kr7test::TempDir tmp;
    DataBufferRecord buffer;
    FakeRecordInput input;
    SignalAnalysis::CellSettings cell;
};

} // namespace

TEST(DataProcessorRecord, PrepareRefusesAMissingProjectFolder)
{
    struct Case {
        bool set;
        const wchar_t* dir;
        std::wstring error;
    };
    const Case cases[] = {
        {true, L"", L"rec dir not specified"},
        {true, L"/nonexistent/kr7-project", L"/nonexistent/kr7-project not exists"},
    };
    for (const Case& c : cases) {
        RecordCell f;
        // Replaces the folder set by the constructor; this has to come before Init, which does the
        // check.
        RecordPaths::Set({c.dir, L""});
        auto processor = f.Make();
        SignalAnalysis::InitReport report;
        EXPECT_FALSE(processor->Init(nullptr, &report));
        ASSERT_EQ(report.errors.size(), 1u);
        EXPECT_EQ(std::wstring(report.errors[0].GetString()), c.error);
        EXPECT_EQ(report.errorCode, SignalAnalysis::kInitErrorMeasSettings);
    }
}

TEST(DataProcessorRecord, RecordsIntoTheItemsRecordFolderUntilItsLength)
{
    RecordCell f;
    auto processor = f.Make();
    ASSERT_TRUE(processor->Init(nullptr));
    EXPECT_EQ(processor->RecordDirectory(), f.RecordsDir());
    EXPECT_TRUE(std::filesystem::is_directory(f.RecordsDir()));
    EXPECT_TRUE(processor->UsesAcChannel(1));
    EXPECT_FALSE(processor->UsesAcChannel(0));
    EXPECT_TRUE(processor->UsesDcChannel(3));

    processor->StartReading();
    f.input.SetBlock(0);
    EXPECT_EQ(f.RunUntilDone(*processor), 4); // 0.5 s of 0.125-s blocks
    EXPECT_TRUE(processor->HasNewResult());
    EXPECT_EQ(processor->Header().averagesDone, 1);

    // One record named after the first block's time, with its tail.
    std::vector<std::filesystem::path> records;
    for (const auto& entry : std::filesystem::directory_iterator(f.RecordsDir()))
        records.push_back(entry.path());
    // A whole run makes a single folder, so its four blocks all belong to one record.
    ASSERT_EQ(records.size(), 1u);
    // Compares the length of the name, 23 characters, and not the time in it.
    EXPECT_EQ(records[0].filename().string().size(), std::string("2025_08_22_10_13_20_000").size());
    ProjectRecorder back;
    // A second recorder reads the record from disk, so the checks cover what was written and not
    // the processor's own state.
    ASSERT_EQ(back.Open(f.RecordsDir(), records[0].filename().wstring()), 0);
    EXPECT_EQ(back.GetBlockCount(), 4u);
    EXPECT_EQ(back.GetInfo().header.GetChannelCount(), 1);
    EXPECT_TRUE(back.GetInfo().header.IsDcChannelOn(3));
    EXPECT_EQ(back.GetInfo().settings.length, 0.5f / 60.0f);
    EXPECT_TRUE(std::filesystem::exists(records[0] / "tail"));
}

TEST(DataProcessorRecord, ARecordWhoseStartFailsOnAFullDiscLeavesNoFolder)
{
    RecordCell f;
    // Room for the new record's first header, none for the one its start writes.
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(f.tmp.path().wstring(), L"probe"), 0);
    // The probe is created in the project folder itself and not in the item's record folder, which
    // the test expects to be empty at the end. The size of its header file is the exact number of
    // bytes the disc will still take.
    const auto room = static_cast<unsigned long>(std::filesystem::file_size(f.tmp / "probe" / "header"));
    auto processor = f.Make();
    ASSERT_TRUE(processor->Init(nullptr));
    processor->StartReading();
    f.input.SetBlock(0);
    {
        // The simulated shortage lasts until the closing brace. Stop() belongs inside, so that
        // ending the record also meets the full disc.
        kr7test::FullDisc full(room);
        f.RunUntilDone(*processor);
        processor->Stop();
    }
    EXPECT_TRUE(processor->Writer().HasWriteError());
    EXPECT_TRUE(std::filesystem::is_directory(f.RecordsDir()));
    EXPECT_TRUE(std::filesystem::is_empty(f.RecordsDir()));
}

TEST(DataProcessorRecord, TwoRecordsInOneMillisecondGetTheNextMillisecondsName)
{
    RecordCell f;
    for (int run = 0; run < 2; ++run) {
        f.input.SetBlock(0); // both start at the same block time
        auto processor = f.Make();
        ASSERT_TRUE(processor->Init(nullptr));
        processor->StartReading();
        // One poll is enough to open a record. The processor is destroyed at the end of the pass,
        // and its folder stays for the next run to collide with.
        processor->Poll();
        ASSERT_NE(processor->Writer().GetRecorder(), nullptr);
    }
    std::vector<std::string> folders;
    for (const auto& entry : std::filesystem::directory_iterator(f.RecordsDir()))
        folders.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order; the names have fixed-width time fields, so
    // sorting puts the earlier one first.
    std::sort(folders.begin(), folders.end());
    ASSERT_EQ(folders.size(), 2u);
    const std::string& first = folders[0];
    const std::string& second = folders[1];
    // The first 20 characters run from the year to the underscore before the milliseconds. The
    // last three digits must differ by one, as in 000 and 001.
    EXPECT_EQ(first.substr(0, 20), second.substr(0, 20));
    EXPECT_EQ(std::stoi(second.substr(20)), std::stoi(first.substr(20)) + 1);
}

TEST(DataProcessorRecord, ARecorderInTheBufferIsUsedWithItsOwnSettings)
{
    RecordCell f;
    RecordPaths::Set({}); // no project: not needed with the buffer's recorder
    const std::wstring dir = f.tmp.path().wstring();
    ASSERT_EQ(ProjectRecorder::CreateRecordDir(dir, L"live"), 0);
    ProjectRecorder recorder;
    ASSERT_EQ(recorder.Open(dir, L"live"), 0);
    SignalSourceSettings source;
    // Channels 0 and 2 differ from the cell's channel 1, and the length from its half second, so
    // the checks tell which settings were used.
    source.acOn[0] = source.acOn[2] = true;
    RecordSettings settings;
    settings.length = 0.25f / 60.0f; // a quarter of a second
    settings.lengthTimeUnit = 1;
    recorder.SetSignalSourceSettings(&source);
    recorder.SetRecordSettings(&settings);
    // The buffer keeps a plain pointer, so the recorder has to live as long as the processor uses
    // it.
    f.buffer.recorder = &recorder;

    auto processor = f.Make();
    ASSERT_TRUE(processor->Init(nullptr));
    // Init succeeds without a project path and makes no item folder, as the blocks go to the
    // "live" record.
    EXPECT_FALSE(std::filesystem::exists(f.RecordsDir()));
    EXPECT_TRUE(processor->UsesAcChannel(2));
    processor->StartReading();
    // 0.25 s of 0.125 s blocks makes two polls; the cell's own 0.5 s would take four.
    EXPECT_EQ(f.RunUntilDone(*processor), 2);
    EXPECT_EQ(processor->Writer().Header().GetChannelCount(), 2);
    ProjectRecorder back;
    ASSERT_EQ(back.Open(dir, L"live"), 0);
    EXPECT_EQ(back.GetBlockCount(), 2u);
}
