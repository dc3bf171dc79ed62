// The channel settings a module hands out while it plays a stored record.

#include "device/instrument/modulsettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "tests/support/fixtures.h"

namespace
{

TEST(ModulSettings, RecordModuleGivesThePlaybackSensorsNotTheStoredOnes)
{
    kr7test::TempDir dir;
    k7700::RecordHeader header;
    header.channelOn[0] = 1;
    header.channelOn[1] = 1;
    header.sensors[1].sensitivity = 50.0f;
    auto player = std::make_shared<k7700::RecordPlayer>();
    ASSERT_TRUE(player->Open(dir.path().wstring(), header));

    ModulSettings modul;
    modul.sourceKind = SOURCE_RECORD;
    modul.recordPlayer = player;
    // The user changes the playback sensor of channel 1; the record's own
    // header keeps what was recorded.
    k7700::Sensor changed = header.sensors[1];
    changed.sensitivity = 7.0f;
    player->SetSensor(1, &changed);

    ASSERT_NE(modul.GetSensor(1), nullptr);
    EXPECT_EQ(modul.GetSensor(1)->sensitivity, 7.0f);
    EXPECT_EQ(player->GetHeader().sensors[1].sensitivity, 50.0f);
    // Channels beyond 3 read channel 0's playback record.
    EXPECT_EQ(modul.GetSensor(9), player->GetSensor(0));
    // The sensor types (the DC channels' scaling) come from the record too;
    // without a player the module has none.
    k7700::SensorType type = header.sensorTypes[1];
    type.sensitivity = 3.0f;
    player->SetSensorType(1, &type);
    ASSERT_NE(modul.GetSensorType(1), nullptr);
    EXPECT_EQ(modul.GetSensorType(1)->sensitivity, 3.0f);
    EXPECT_EQ(modul.GetSensorType(9), player->GetSensorType(0));
    modul.recordPlayer.reset();
    EXPECT_EQ(modul.GetSensorType(1), nullptr);
    EXPECT_EQ(modul.GetSensor(1), nullptr);
}

TEST(ModulSettings, AvailableChannelsOfAPlayedRecordAreThoseItRecorded)
{
    kr7test::TempDir dir;
    k7700::RecordHeader header;
    header.channelOn[0] = 1;
    header.channelOn[2] = 1;
    header.dcOn[1] = true;
    auto player = std::make_shared<k7700::RecordPlayer>();
    ASSERT_TRUE(player->Open(dir.path().wstring(), header));

    ModulSettings board;
    ModulSettings record;
    record.sourceKind = SOURCE_RECORD;
    record.recordPlayer = player;
    ModulSettings noPlayer;
    noPlayer.sourceKind = SOURCE_RECORD;
    ModulSettings noReader;
    noReader.sourceKind = SOURCE_WAV;
    struct {
        const ModulSettings* modul;
        uint32_t channel;
        bool ac, dc;
    } const cases[] = {
        {&board, 0, true, true},      {&board, 3, true, true},    {&board, 4, false, false},
        {&record, 0, true, false},    {&record, 1, false, true},  {&record, 2, true, false},
        {&record, 3, false, false},   {&record, 4, false, false}, {&noPlayer, 0, false, false},
        {&noReader, 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.modul->IsAcChannelAvailable(c.channel), c.ac) << c.modul->sourceKind << " " << c.channel;
        EXPECT_EQ(c.modul->IsDcChannelAvailable(c.channel), c.dc) << c.modul->sourceKind << " " << c.channel;
    }
}

TEST(ModulSettings, SensorEditedWhileARecordPlaysGoesIntoThePlaybackCopy)
{
    kr7test::TempDir dir;
    k7700::RecordHeader header;
    header.channelOn[0] = 1;
    header.channelOn[1] = 1;
    header.sensors[1].sensitivity = 50.0f;
    auto player = std::make_shared<k7700::RecordPlayer>();
    ASSERT_TRUE(player->Open(dir.path().wstring(), header));

    ModulSettings modul;
    const float ownSensitivity = modul.sensors[1].sensitivity;
    const float ownTypeSensitivity = modul.sensorTypes[1].sensitivity;
    modul.sourceKind = SOURCE_RECORD;
    modul.recordPlayer = player;

    k7700::Sensor sensor = header.sensors[1];
    sensor.sensitivity = 7.0f;
    modul.SetSensor(1, sensor);
    k7700::SensorType type = header.sensorTypes[1];
    type.sensitivity = 3.0f;
    modul.SetSensorType(1, type);

    // The edit is what the played channel now uses...
    ASSERT_NE(modul.GetSensor(1), nullptr);
    EXPECT_EQ(modul.GetSensor(1)->sensitivity, 7.0f);
    ASSERT_NE(modul.GetSensorType(1), nullptr);
    EXPECT_EQ(modul.GetSensorType(1)->sensitivity, 3.0f);
    // ...while the record's stored header and the module's own sensors stay.
    EXPECT_EQ(player->GetHeader().sensors[1].sensitivity, 50.0f);
    EXPECT_EQ(modul.sensors[1].sensitivity, ownSensitivity);
    EXPECT_EQ(modul.sensorTypes[1].sensitivity, ownTypeSensitivity);
}

// A played file's tacho record is the one its header carries (a WAV file
// carries the default one): the module reads it and an edit goes into the
// playback copy, while the module's own record stays for the instrument's
// input. Without its player or reader the module has none, and takes no
// edit; a tacho index other than 0 is always the own record.
TEST(ModulSettings, TachoRecordOfAPlayedFileIsThePlaybackCopy)
{
    kr7test::TempDir dir;
    k7700::RecordHeader header;
    header.channelOn[0] = 1;
    k7700::SensorTacho recorded = k7700::SensorTacho::Default();
    recorded.ppr = 2.0;
    recorded.speedCoef = 0.5;
    header.calib = k7700::SensorCalib::FromTacho(recorded);
    auto player = std::make_shared<k7700::RecordPlayer>();
    ASSERT_TRUE(player->Open(dir.path().wstring(), header));
    auto reader = std::make_shared<k7700::RecordWav>();

    k7700::SensorTacho own = k7700::SensorTacho::Default();
    own.ppr = 60.0;
    k7700::SensorTacho edited = k7700::SensorTacho::Default();
    edited.ppr = 5.0;
    const auto played = [&](int32_t kind, bool withFile) {
        auto m = std::make_unique<ModulSettings>();
        m->tacho = own;
        m->sourceKind = kind;
        if (withFile && kind == SOURCE_RECORD)
            m->recordPlayer = player;
        if (withFile && kind == SOURCE_WAV)
            m->wavReader = reader;
        return m;
    };
    const struct {
        const char* what;
        int32_t kind;
        bool withFile;
        const k7700::SensorTacho* copy; // what the module plays with; null: none
        const k7700::SensorTacho* before;
    } cases[] = {
        {"record", SOURCE_RECORD, true, player->GetTachoRecord(), &recorded},
        {"WAV file", SOURCE_WAV, true, reader->GetTachoRecord(0), &k7700::SensorTacho::Default()},
        {"record without its player", SOURCE_RECORD, false, nullptr, nullptr},
        {"WAV file without its reader", SOURCE_WAV, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<ModulSettings> modul = played(c.kind, c.withFile);
        EXPECT_EQ(modul->GetTachoRecord(0), c.copy);
        if (c.copy != nullptr)
            EXPECT_EQ(*c.copy, *c.before);
        EXPECT_EQ(modul->GetTachoRecord(1), &modul->tacho);
        modul->SetTachoRecord(1, edited);
        modul->SetTachoRecord(0, edited);
        if (c.copy != nullptr)
            EXPECT_EQ(*modul->GetTachoRecord(0), edited);
        EXPECT_EQ(modul->tacho, own);
        // The played record's pulses per rotation decide, not the module's.
        EXPECT_FALSE(modul->IsPulsesPerRotationInvalid());
        EXPECT_EQ(modul->IsSpeedMultiplierOne(), c.copy != nullptr);
    }
    EXPECT_EQ(player->GetHeader().calib, header.calib);
    k7700::SensorTacho fraction = edited;
    fraction.ppr = 2.5;
    const std::unique_ptr<ModulSettings> modul = played(SOURCE_RECORD, true);
    modul->SetTachoRecord(0, fraction);
    EXPECT_TRUE(modul->IsPulsesPerRotationInvalid());
    EXPECT_EQ(modul->tacho, own);
}

} // namespace
