// The channel settings a module hands out while it plays a stored record.

#include "device/instrument/modulsettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/buffer/recordplayer.h"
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

} // namespace
