/*
 * Tests the path of a reading from a DataBuffer to the monitoring side: OnlineData turns the
 * newest record into bytes, and OnlineCell ties a buffer to its item settings, an optional queue
 * with its regulator, and its logs. The helpers make a time buffer with no hardware behind it and
 * commit readings through BufferOutput, as a measurement would. Nothing reaches OnlineData or
 * OnlineCell by itself here: a test either registers a record listener or calls CheckSave after
 * the commit. Buffers, queues and folders are declared before the cells that use them, so they
 * outlive them.
 */
#include "engine/onlinecell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer.h"
#include "model/project/item.h"
#include "online/onlinecfg.h"
#include "online/onlinequeue.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

using namespace k7700;

namespace
{

// Copies the four bytes out, since the record's fields sit at odd offsets such as 128 + 57 where a
// direct uint32_t read would be misaligned. The caller makes sure that offset + 4 lies within the
// vector.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t offset)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

std::unique_ptr<DataBuffer> time_buffer(int32_t id)
{
    MeasItem item;
    item.id = id;
    item.name = L"time";
    item.typeParam.SetType(DT_TIME, 0, true);
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

// Commits a time record of four samples with the status and averages given.
void commit_time(BufferOutput& output, uint32_t status, int32_t averages)
{
    const double samples[4] = {1.0, -1.0, 0.5, -0.5};
    // The samples and the header that describes them go in under one lock, so no other user of the
    // lock can see one without the other. The valueCount of 4 has to agree with the number of
    // samples set.
    output.Lock();
    output.SetTimeRecord(samples, nullptr, 4);
    SignalAnalysis::ReadingHeader header;
    header.status = status;
    header.averagesDone = averages;
    header.valueCount = 4;
    output.StoreReading(header, true, false);
    output.Unlock();
}

} // namespace

TEST(OnlineData, FlaggedReadingsOfADynamicTypeLoseTheirDataUnlessAveraged)
{
    MainLogCapture log;
    struct Case {
        uint32_t status;
        int32_t averages;
        bool keeps;
        uint32_t sentStatus;
    };
    const Case cases[] = {
        {0x00000000, 0, true, 0x00000000},  // plain reading
        {0x04000023, 0, true, 0x04000023},  // only channel warnings and errors
        {0x00080000, 0, false, 0x00080000}, // no trigger: the values go
        {0x00080000, 3, true, 0x00080000},  // ... unless readings were averaged
    };
    for (const Case& c : cases) {
        auto buffer = time_buffer(3);
        BufferOutput output(*buffer);
        OnlineData data(buffer.get(), "003_T");
        // Registered before the commit, so that storing the reading runs Update and the bytes
        // taken below already hold it.
        buffer->AddRecordListener([&data](const DataBuffer*) { data.Update(); });
        commit_time(output, c.status, c.averages);
        std::vector<uint8_t> actual;
        data.AppendActual(actual);
        // 259 bytes are the 128-byte identifier field plus the 131-byte record header. Within the
        // header, offset 53 holds the value count, 57 the length of the data and 61 the status.
        ASSERT_GE(actual.size(), 259u);
        const uint32_t length = u32_at(actual, 128 + 57);
        EXPECT_EQ(length != 0, c.keeps) << std::hex << c.status;
        EXPECT_EQ(u32_at(actual, 128 + 53) != 0, c.keeps) << std::hex << c.status;
        EXPECT_EQ(u32_at(actual, 128 + 61), c.sentStatus);
        // The record ends with exactly the bytes its header announces.
        std::vector<uint8_t> bare;
        // This object is made after the commit and never updated, so its output has no reading's
        // data and gives the size of everything else. The difference between the two sizes must be
        // the announced length, which is 0 when the values were dropped.
        OnlineData empty(buffer.get(), "");
        empty.AppendActual(bare);
        EXPECT_EQ(actual.size(), bare.size() + length);
    }
}

TEST(OnlineData, IdentifierIsCutToFitItsFieldAndABufferIsRequired)
{
    MainLogCapture log;
    auto buffer = time_buffer(4);
    // Of the 300 characters 127 remain, which leaves the last byte of the 128-byte field for the
    // terminating zero.
    OnlineData data(buffer.get(), std::string(300, 'a'));
    std::vector<uint8_t> actual;
    data.AppendActual(actual);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(actual.data())), 127u);
    EXPECT_THROW(OnlineData(nullptr, "x"), std::runtime_error);
    EXPECT_THROW(OnlineCell(nullptr, nullptr, "x", OnlineCellItem(), nullptr, OnlineQueueCfg(), L"", L""),
                 std::runtime_error);
}

TEST(OnlineCellItem, ProjectItemsGiveTheirOnlineSettingsAndTheScriptParameters)
{
    // The numbers set here all differ (600, 30, 7200, 90), so a conversion that swapped two
    // intervals would fail: interval_a must come out as minInterval, interval_b as summaryInterval
    // and delay_after_min as delayAfterMin. The three limit lists differ for the same reason.
    k7700_item item;
    k7700_item::MakeDefaultMeas(item);
    item.id = 12;
    item.cell_id = 40;
    MeasDefinition& d = item.data.definition;
    d.cell_type.SetType(DT_WIDEBAND, 0, true);
    d.ctrl_button = 6;
    d.online_saving = false;
    d.has_save_params = true;
    d.own_delay = true;
    d.delay_after_min = 90;
    OnlineSaveParams& p = d.save_params;
    p.all_readings = true;
    p.check_changes = true;
    p.save_interval = 600;
    p.abs_limits = {1.0};
    p.rel_limits = {0.1, 0.2};
    p.min_limits = {0.5};
    p.flag_a = true;
    p.interval_a = 30;
    p.flag_b = true;
    p.interval_b = 7200;
    p.flag_c = true;

    const OnlineCellItem cell = OnlineCellItem::FromProjectItem(item);
    EXPECT_EQ(cell.id, 12);
    EXPECT_EQ(cell.cellNumber, 40);
    // The identifier starts with the id padded to three digits, so 12 gives "012_".
    EXPECT_EQ(cell.idText.substr(0, 4), "012_");
    EXPECT_EQ(cell.ctrlButton, 6u);
    EXPECT_FALSE(cell.onlineSaving);
    EXPECT_TRUE(cell.paramsFromScript);

    const RegulatorScriptParams s = ToRegulatorScriptParams(cell);
    EXPECT_TRUE(s.allReadings);
    EXPECT_TRUE(s.checkChanges);
    EXPECT_EQ(s.saveInterval, 600u);
    EXPECT_EQ(s.abs, std::vector<double>{1.0});
    EXPECT_EQ(s.rel, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(s.min, std::vector<double>{0.5});
    EXPECT_TRUE(s.alwaysSaveFirst);
    EXPECT_EQ(s.minInterval, 30u);
    EXPECT_TRUE(s.intervalIgnoresMin);
    EXPECT_EQ(s.summaryInterval, 7200u);
    EXPECT_TRUE(s.skipLowLines);
    EXPECT_TRUE(s.hasDelayAfterMin);
    EXPECT_EQ(s.delayAfterMin, 90u);
}

TEST(OnlineCell, TheRegulatorExistsOnlyWithAQueueAndOnlineSaving)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    OnlineQueue queue(false, dir.path().wstring(), OnlineQueueSettings());
    auto buffer = time_buffer(8);
    OnlineCellItem item = OnlineCellItem::FromBuffer(*buffer);
    struct Case {
        bool withQueue;
        bool saving;
        bool regulator;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        item.onlineSaving = c.saving;
        OnlineCell cell(buffer.get(), nullptr, "t", item, c.withQueue ? &queue : nullptr, OnlineQueueCfg(),
                        dir.path().wstring(), L"");
        EXPECT_EQ(cell.Regulator() != nullptr, c.regulator);
        // No reading has been committed yet, and two of the three cells have no regulator;
        // CheckSave has to cope with both.
        cell.CheckSave();
        EXPECT_EQ(cell.Flags() & 1u, 1u);
        EXPECT_FALSE(cell.IsAllReadings());
        EXPECT_EQ(cell.GetButton(), 0u);
    }
}

// The item's own log raises the level of the settings, never lowers it, and
// counts only while its flag is set.
TEST(OnlineCell, TheItemsOwnLogLevelCountsWhenItsFlagIsSet)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    auto buffer = time_buffer(8);
    struct Case {
        int32_t settingsLevel;
        bool ownLog;
        int32_t ownLevel;
        bool logs;        // the cell log folder is made (level above 0)
        bool detailShown; // the detail log is handed out (level above 3)
    };
    // With the flag set, the level that counts is the higher of the two: 5 and 1 give 5, while 1
    // and 0 give 1, enough for the folder but not for the detail log. Without the flag the own
    // level 5 is ignored and 0 remains.
    const Case cases[] = {
        {0, false, 5, false, false}, {0, true, 5, true, true},  {5, true, 1, true, true},
        {1, true, 0, true, false},   {4, false, 0, true, true}, {0, true, 0, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        OnlineQueueCfg config;
        OnlineQueueCfg::Group group;
        group.ids = {8};
        group.settings.log = c.settingsLevel;
        config.groups.push_back(group);
        OnlineCellItem item = OnlineCellItem::FromBuffer(*buffer);
        item.ownLog = c.ownLog;
        item.ownLogLevel = c.ownLevel;
        // Each case gets a folder name of its own, because a folder left by an earlier case would
        // satisfy the exists check. The increment happens here, so the number in a failure message
        // is one higher than the folder's.
        const std::filesystem::path logs = dir / ("logs" + std::to_string(n++));
        OnlineCell cell(buffer.get(), nullptr, "own", item, nullptr, config, dir.path().wstring(),
                        logs.wstring());
        EXPECT_EQ(std::filesystem::exists(logs), c.logs) << n;
        EXPECT_EQ(cell.GetDetailLog() != nullptr, c.detailShown) << n;
    }
}

// At level 4 the detail log has a line for each reading handed on, with the
// reading's time as a date and a time.
TEST(OnlineCell, TheDetailLogWritesEachSavedReadingsTime)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    OnlineQueueCfg config;
    OnlineQueueCfg::Group group;
    group.ids = {8};
    group.settings.log = 4;
    config.groups.push_back(group);
    auto buffer = time_buffer(8);
    const std::filesystem::path logs = dir / "logs";
    {
        // The inner block ends the cell before its log files are read, so that everything it
        // writes up to its destruction is in them.
        OnlineCell cell(buffer.get(), nullptr, "fan", OnlineCellItem::FromBuffer(*buffer), nullptr, config,
                        dir.path().wstring(), logs.wstring());
        BufferOutput output(*buffer);
        // One-digit fields make the zero padding visible: 6, 7, 8 and 9 must be printed as
        // 06:07:08.009. The day of the week stays 0, as the conversion to a file time ignores it.
        sys::SYSTEMTIME when{};
        when.wYear = 2024;
        when.wMonth = 3;
        when.wDay = 5;
        when.wHour = 6;
        when.wMinute = 7;
        when.wSecond = 8;
        when.wMilliseconds = 9;
        SignalAnalysis::ReadingHeader header;
        ASSERT_TRUE(sys::SystemTimeToFileTime(when, header.time));
        header.status = 0x21;
        header.valueCount = 4;
        const double samples[4] = {1.0, -1.0, 0.5, -0.5};
        output.Lock();
        output.SetTimeRecord(samples, nullptr, 4);
        output.StoreReading(header, true, false);
        output.Unlock();
        // No listener is registered on this buffer, so the saving decision, and with it the log
        // line, comes only from this call after the commit.
        cell.CheckSave();
    }
    std::string text;
    // Summary files are skipped, so the expected line must come from the cell's detail log.
    for (const auto& entry : std::filesystem::directory_iterator(logs))
        if (entry.path().filename().string().find("summary") == std::string::npos)
            text += kr7test::read_bytes(entry.path());
    EXPECT_NE(text.find("2024/03/05 06:07:08.009; status: 0x00000021; buflen: "), std::string::npos) << text;
}

TEST(OnlineCell, LogsFollowTheSettingsOfTheCellNumberOrElseOfTheId)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    OnlineQueueCfg config;
    OnlineQueueCfg::Group group;
    group.ids = {40};
    group.settings.log = 2;
    config.groups.push_back(group);
    auto buffer = time_buffer(8);
    struct Case {
        int32_t cellNumber;
        bool logs;
    };
    // Only 40 is in the group. Cell number 0 stands for none and leads to the buffer's id 8, which
    // is not listed, and 41 is not listed either, so both stay without logs.
    for (const Case& c : {Case{40, true}, Case{0, false}, Case{41, false}}) {
        const std::filesystem::path logs = dir / ("logs" + std::to_string(c.cellNumber));
        OnlineCellItem item = OnlineCellItem::FromBuffer(*buffer);
        item.cellNumber = c.cellNumber;
        {
            OnlineCell cell(buffer.get(), nullptr, "pump", item, nullptr, config, dir.path().wstring(),
                            logs.wstring());
            EXPECT_EQ(cell.GetDetailLog(), nullptr); // level 2 is not above 3
        }
        char stem[64];
        std::snprintf(stem, sizeof stem, "pump_id=00008_cellid=%05d", c.cellNumber);
        EXPECT_EQ(std::filesystem::exists(logs), c.logs) << c.cellNumber;
        if (c.logs) {
            // The detail log holds the cell's heading and identifier.
            std::string text;
            for (const auto& entry : std::filesystem::directory_iterator(logs)) {
                const std::string name = entry.path().filename().string();
                // rfind with position 0 matches only at the start of the name, so this accepts
                // files beginning with, for cell number 40, "pump_id=00008_cellid=00040".
                if (name.rfind(stem, 0) == 0 && name.find("summary") == std::string::npos)
                    text += kr7test::read_bytes(entry.path());
            }
            EXPECT_NE(text.find("*****"), std::string::npos) << stem;
            EXPECT_NE(text.find(item.idText), std::string::npos) << stem;
        }
    }
}
