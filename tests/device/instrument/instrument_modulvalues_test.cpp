// The instrument's per-module values and queries: the running speed (reference
// value) and the second speed the pages hand every module, the point's
// value with its unit, the current-channel query, the channel marks, the
// played-before query of a record source, and the point settings of the
// whole instrument.

#include "device/instrument/instrument.h"

#include "core/base/unitconv.h"
#include "model/buffer/recordplayer.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "tests/device/instrument/instrument_testutil.h"
#include "tests/device/instrument/testrecords.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

using InstrumentModulValues = InstrumentFixture;

TEST_F(InstrumentModulValues, TheRunningSpeedGoesToEveryModuleAndResetsToThePointsStoredValue)
{
    instrument.InitCnt(2, 4);
    instrument.SetReferenceValue(12.5, 1, 7);
    for (uint32_t m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        const ModulSettings::ReferenceValue& r = instrument.GetModul(m)->reference;
        EXPECT_EQ(r.value, 12.5);
        EXPECT_EQ(r.flag, 1);
        EXPECT_EQ(r.word, 7u);
    }
    // The stored value of each module's point settings, flag and word 0.
    instrument.GetModul(0)->pointSettings.value_a = 24.75;
    instrument.GetModul(2)->pointSettings.value_a = 3.0;
    instrument.ResetReferenceValue();
    const double stored[] = {24.75, 0.0, 3.0, 0.0};
    for (uint32_t m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(instrument.GetModul(m)->reference, (ModulSettings::ReferenceValue{stored[m], 0, 0}));
    }
    // A new module record starts with zeros.
    EXPECT_EQ(ModulSettings().reference, ModulSettings::ReferenceValue{});

    instrument.SetSpeedValue(50.0);
    for (uint32_t m = 0; m < 4; ++m)
        EXPECT_EQ(instrument.GetModul(m)->speed2Value, 50.0);

    instrument.GetModul(3)->settlingProlongation = 9;
    instrument.SetSettlingProlongation(4);
    for (uint32_t m = 0; m < 4; ++m)
        EXPECT_EQ(instrument.GetModul(m)->settlingProlongation, 4u) << m;
}

TEST_F(InstrumentModulValues, ThePointsValueGoesIntoEveryModulesPointSettings)
{
    instrument.InitCnt(1, 3);
    const k7700::ValueWithUnit diameter(0.125, k7700::Unit(k7700::UNIT_M, k7700::kNoPrefix));
    instrument.SetPointValue(diameter);
    for (uint32_t m = 0; m < 3; ++m)
        EXPECT_EQ(instrument.GetModul(m)->pointSettings.diameter, diameter) << m;
    instrument.SetPointValue(k7700::ValueWithUnit());
    EXPECT_FALSE(instrument.GetModul(2)->pointSettings.diameter.HasUnit());
}

TEST_F(InstrumentModulValues, ACurrentChannelIsOneWhoseSensorMeasuresAmpere)
{
    instrument.InitCnt(1, 2);
    k7700::Sensor current = k7700::Sensor::Default();
    current.unit = k7700::units::A;
    k7700::Sensor milli = current;
    milli.unit = k7700::units::mA;
    instrument.SetChannel(1, current);
    instrument.SetChannel(6, milli);
    EXPECT_FALSE(instrument.IsCurrentChannel(0)); // g
    EXPECT_TRUE(instrument.IsCurrentChannel(1));
    EXPECT_TRUE(instrument.IsCurrentChannel(6)); // any prefix
    // A velocity sensor is no current sensor, whatever it integrates to.
    k7700::Sensor velocity = current;
    velocity.unit = k7700::Unit(k7700::UNIT_M_S, 5);
    instrument.SetChannel(1, velocity);
    EXPECT_FALSE(instrument.IsCurrentChannel(1));
    // A channel beyond the count has no sensor (the clamped getter would
    // give module 0's).
    instrument.SetChannel(2, current);
    EXPECT_TRUE(instrument.IsCurrentChannel(2));
    EXPECT_FALSE(instrument.IsCurrentChannel(10));
    // A module that plays a record without a player has no sensors.
    instrument.GetModul(1)->SetRecordSource(nullptr, L"gone");
    EXPECT_FALSE(instrument.IsCurrentChannel(6));
}

TEST_F(InstrumentModulValues, ClearingTheChannelMarksClearsThemOnEveryModule)
{
    instrument.InitCnt(2, 2);
    for (uint32_t m = 0; m < 2; ++m) {
        ModulSettings& modul = *instrument.GetModul(m);
        modul.acConfirmed = {1, 1, 0, 1};
        modul.dcConfirmed = {0, 1, 1, 1};
        modul.sensors[2].extra = 9;
        modul.sensorTypes[3].typeKind = 4;
        modul.sensors[1].sensitivity = 33.0f;
    }
    instrument.ClearSensorOverrides();
    for (uint32_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        const ModulSettings& modul = *instrument.GetModul(m);
        EXPECT_EQ(modul.acConfirmed, (std::array<uint8_t, 4>{}));
        EXPECT_EQ(modul.dcConfirmed, (std::array<uint8_t, 4>{}));
        EXPECT_EQ(modul.sensors[2].extra, 0u);
        // The sensors themselves stay, a DC sensor's axis letter too.
        EXPECT_EQ(modul.sensorTypes[3].typeKind, 4);
        EXPECT_EQ(modul.sensors[1].sensitivity, 33.0f);
    }
}

TEST_F(InstrumentModulValues, ARecordCountsAsPlayedOnceReadUntilItIsPositionedAgain)
{
    instrument.InitCnt(1, 1);
    EXPECT_FALSE(instrument.AnyRecordPlayedBefore()); // no record
    TestRecords records;
    ASSERT_EQ(records.Make(L"one", 4), 0);
    ASSERT_TRUE(instrument.OpenRecSource(records.Folder(), L"one", 0));
    k7700::RecordPlayer& player = *instrument.GetModul(0)->recordPlayer;
    EXPECT_FALSE(instrument.AnyRecordPlayedBefore()); // just opened
    EXPECT_TRUE(instrument.AllRecordsAtBeginning());

    ASSERT_TRUE(player.StartReading(0));
    player.NextBlock();
    player.StopReading();
    EXPECT_TRUE(instrument.AnyRecordPlayedBefore());
    EXPECT_FALSE(instrument.AllRecordsAtBeginning());

    // The user places the record: its next reading begins there, whatever
    // the start mode.
    player.SetPosition(2);
    EXPECT_FALSE(instrument.AnyRecordPlayedBefore());
    ASSERT_TRUE(player.StartReading(0));
    EXPECT_EQ(player.GetPosition(), 2);
    player.StopReading();
    EXPECT_TRUE(instrument.AnyRecordPlayedBefore());

    instrument.CloseSources();
    EXPECT_FALSE(instrument.AnyRecordPlayedBefore());
}

// A record the instrument plays names the channel to hear whether a page
// shows its preview or not: its preview is built when it is opened, with the
// record's first AC channel as the current row. A record without AC channel
// names no channel (its first row is the tacho).
TEST_F(InstrumentModulValues, ARecordOpenedAsTheSourceNamesItsFirstAcChannelToHear)
{
    const struct {
        const char* what;
        std::array<uint8_t, 4> acOn;
        std::array<int32_t, 4> slots;
        std::optional<ListenEntry> heard;
    } cases[] = {
        {"AC channels 2 and 4", {0, 1, 0, 1}, {1, 3, 0, 2}, ListenEntry{0, 1}},
        {"AC channel 1 alone", {1, 0, 0, 0}, {0, 1, 2, 3}, ListenEntry{0, 0}},
        {"the tacho alone", {0, 0, 0, 0}, {0, 1, 2, 3}, ListenEntry{2, 0}},
    };
    instrument.InitCnt(1, 1);
    kr7test::TempDir records;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "Rec_" + std::to_string(index++);
        const std::wstring name = sys::utf8_to_wide(folder);
        k7700::RecordInfo info;
        k7700::RecordHeader& h = info.header;
        h.groups = 8;
        h.tachoOn = true;
        for (int ch = 0; ch < 4; ++ch) {
            h.channelOn[ch] = c.acOn[static_cast<size_t>(ch)];
            h.slots[ch] = c.slots[static_cast<size_t>(ch)];
        }
        ASSERT_EQ(k7700::ProjectRecorder::CreateRecordDir(records.path().wstring(), name), 0);
        ASSERT_EQ(k7700::ProjectRecorder::WriteHeaderFile(records.path().wstring(), name, info), 0);
        std::vector<int32_t> samples[4];
        for (auto& channel : samples)
            channel.assign(h.SamplesPerBlock(), 1000);
        const std::vector<uint8_t> tacho(h.SamplesPerBlock(), 0);
        const int16_t dc[4] = {};
        std::vector<uint8_t> data = k7700::EncodeRecordBlock(h, samples, tacho, dc, 0);
        const std::vector<uint8_t> second = k7700::EncodeRecordBlock(h, samples, tacho, dc, 1);
        data.insert(data.end(), second.begin(), second.end());
        kr7test::write_bytes(records.path() / folder / "data", std::string(data.begin(), data.end()));

        ASSERT_TRUE(instrument.OpenRecSource(records.path().wstring(), name, 1));
        k7700::RecordPlayer& player = *instrument.GetModul(0)->recordPlayer;
        const std::optional<ListenEntry> heard = player.Current();
        ASSERT_TRUE(heard.has_value());
        EXPECT_EQ(heard->kind, c.heard->kind);
        EXPECT_EQ(heard->number, c.heard->number);
        instrument.CloseSources();
    }
}

TEST_F(InstrumentModulValues, ARecordThatCannotBePlayedIsRefusedWithWhatWasMet)
{
    instrument.InitCnt(1, 1);
    TestRecords records;
    struct Case {
        const wchar_t* name;
        void (*damage)(const std::filesystem::path& data);
        const char* said;
    };
    const Case cases[] = {
        {L"pipe",
         [](const std::filesystem::path& data) {
             std::filesystem::remove(data);
             ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
         },
         "the data of \"pipe\" is a named pipe (FIFO), not a file; not read"},
        {L"folder",
         [](const std::filesystem::path& data) {
             std::filesystem::remove(data);
             std::filesystem::create_directory(data);
         },
         "the data of \"folder\" is a folder, not a file; not read"},
        {L"gone", [](const std::filesystem::path& data) { std::filesystem::remove(data); },
         "\"gone\" has no data file"},
        {L"short", [](const std::filesystem::path& data) { std::filesystem::resize_file(data, 100); },
         "the data of \"short\" holds no whole block of samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        ASSERT_EQ(records.Make(c.name, 2), 0);
        c.damage(std::filesystem::path(records.Folder()) / c.name / "data");
        MainLogCapture log;
        // Refused at once, never waiting on the pipe's writer, and said.
        EXPECT_FALSE(instrument.OpenRecSource(records.Folder(), c.name, 1));
        EXPECT_EQ(log.Count(c.said), 1) << log.Text();
    }
}

TEST_F(InstrumentModulValues, ThePointSettingsOfTheInstrumentChainEveryModulesOwnSettings)
{
    EXPECT_EQ(instrument.GetPointSettings().GetLink(1), nullptr); // no modules: a default record
    instrument.InitCnt(1, 3);
    for (uint32_t m = 0; m < 3; ++m) {
        ModulSettings& modul = *instrument.GetModul(m);
        modul.sensors[1].sensitivity = 10.0f + float(m);
        modul.sensorTypes[2].offset = 100.0f + float(m);
        modul.bearings[3].data.name = L"B" + std::to_wstring(m);
        modul.settlingProlongation = 5 + m;
        modul.triggerDefaults.source = k7700::TRIGGER_AMPLITUDE;
        modul.triggerDefaults.level = 0.5f * float(m + 1);
        modul.triggerDefaults.pretrigger = -20;
        modul.triggerDefaults.startOnTrigger = 1;
        modul.pointSettings.mpx_interval = 60 + m;
    }
    // A record the module plays does not change the module's own settings.
    instrument.GetModul(2)->SetWavSource(nullptr);

    const std::vector<k7700::MeasPointSettings> list = instrument.GetPointSettingsList();
    ASSERT_EQ(list.size(), 3u);
    const k7700::MeasPointSettings settings = instrument.GetPointSettings();
    for (uint32_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        const k7700::MeasPointSettings* p = settings.GetLink(int(m));
        ASSERT_NE(p, nullptr);
        k7700::MeasPointSettings alone = *p;
        alone.nested.reset();
        EXPECT_EQ(alone, list[m]);
        EXPECT_EQ(p->sensors[1].sensitivity, 10.0f + float(m));
        EXPECT_EQ(p->sensor_types[2].offset, 100.0f + float(m));
        EXPECT_EQ(p->bearings[3].data.name, L"B" + std::to_wstring(m));
        EXPECT_EQ(p->settling_prolongation, 5 + m);
        EXPECT_EQ(p->mpx_interval, 60 + m);
        EXPECT_EQ(p->meas_settings.trig, uint32_t(k7700::TRIGGER_AMPLITUDE));
        EXPECT_EQ(p->meas_settings.trig_mode, 1u);
        EXPECT_EQ(p->meas_settings.threshold_level, 0.5f * float(m + 1));
        EXPECT_EQ(int32_t(p->meas_settings.pretrig), -20);
    }
    EXPECT_EQ(settings.GetLink(3), nullptr);
    // The copies are the instrument's no more.
    instrument.GetModul(0)->sensors[1].sensitivity = 1.0f;
    EXPECT_EQ(settings.sensors[1].sensitivity, 10.0f);
}

} // namespace
