#include "core/log/syserror.h"
#include "engine/onlineinterface.h"
#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/recordstatus.h"
#include "core/fs/apppaths.h"
#include "core/io/stream.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentinfo.h"
#include "device/instrument/instrumentname.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "engine/measengine.h"
#include "model/buffer/bufferoutput.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/onlinescript.h"
#include "modules/conditions/conditionreport.h"
#include "modules/conditions/serialportregistry.h"
#include "online/onlinecfg.h"
#include "online/onlinepacket.h"
#include "online/onlinequeue.h"
#include "online/sorvuvaluetree.h"
#include "online/valuecondition.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/onlineclient.h"
#include "tests/support/serialsim.h"
#include "tests/support/sorvu_record.h"

using namespace k7700;
using kr7test::OnlineAnswer;
using kr7test::OnlineClient;

namespace
{

using Bytes = std::vector<uint8_t>;

uint32_t u32_at(const Bytes& b, size_t offset)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}

std::unique_ptr<DataBuffer> overall_buffer(int32_t id, const wchar_t* name)
{
    MeasItem item;
    item.id = id;
    item.name = name;
    item.typeParam.SetType(DT_WIDEBAND, 0, true);
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

// A 400-line spectrum to 25.6 kHz of the first channel, over `averages`
// averages.
std::unique_ptr<DataBuffer> spectrum_buffer(int32_t id, const wchar_t* name, uint32_t averages)
{
    MeasItem item;
    item.id = id;
    item.name = name;
    item.typeParam.SetType(DT_SPEC, 0, true);
    uint8_t channel = 0;
    item.typeParam.SetChannel(&channel);
    const float fmax = 25600.0f;
    item.typeParam.SetFmax(&fmax);
    const uint32_t lines = 400;
    item.typeParam.SetLines(&lines);
    item.typeParam.SetAvgnum(&averages);
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

// One saved-reading record read from a queue packet.
struct SavedRecord {
    std::string identifier;
    uint32_t headerLength = 0;
    DataRecordHeader header;
    Bytes data;
};

// The records of a packet, back to back; fails the test on a cut record.
std::vector<SavedRecord> records_of(const Bytes& packet)
{
    std::vector<SavedRecord> out;
    size_t at = 0;
    while (at < packet.size()) {
        EXPECT_LE(at + 4, packet.size());
        const uint32_t length = u32_at(packet, at);
        EXPECT_LE(at + 4 + length, packet.size());
        if (at + 4 + length > packet.size() || length < 267)
            break;
        SavedRecord r;
        r.identifier.assign(reinterpret_cast<const char*>(packet.data() + at + 4));
        r.headerLength = u32_at(packet, at + 132);
        Bytes header(packet.begin() + at + 136, packet.begin() + at + 267);
        StreamMem stream;
        stream.Attach(header.data(), 131);
        r.header.Read(stream);
        const uint32_t dataLength = u32_at(packet, at + 267);
        EXPECT_EQ(dataLength + 267, length);
        r.data.assign(packet.begin() + at + 271, packet.begin() + at + 271 + dataLength);
        out.push_back(std::move(r));
        at += 4 + length;
    }
    return out;
}

// Cells of overall-value buffers behind an online interface on loopback
// ports; each Commit is one reading a second after the previous one.
class OnlineInterfaceTest : public ::testing::Test
{
  protected:
    void Build(bool useQueue)
    {
        config_.useQueue = useQueue ? 2 : 1;
        OnlineInterfaceSettings settings;
        settings.firstPort = "0";
        settings.secondPort = "0";
        settings.server.listenAddress = "127.0.0.1";
        settings.dataDirectory = dir_.path().wstring();
        online_ = std::make_unique<OnlineInterface>(L"proj", false, config_, settings);
        for (int32_t id : {5, 6}) {
            buffers_.push_back(overall_buffer(id, id == 5 ? L"five" : L"six"));
            outputs_.push_back(std::make_unique<BufferOutput>(*buffers_.back(), [this] { return Now(); }));
            OnlineCellItem item = OnlineCellItem::FromBuffer(*buffers_.back());
            item.ctrlButton = 1;
            OnlineCell* cell = online_->CreateCell(buffers_.back().get(), nullptr, "cell", item);
            ASSERT_NE(cell, nullptr);
            buffers_.back()->AddRecordListener([cell](const DataBuffer*) { cell->CheckSave(); });
        }
        online_->CreateServers();
        ASSERT_TRUE(online_->ServersUp());
    }

    sys::FILETIME Now() const { return sys::u64_to_filetime(133000000000000000ull + seconds_ * 10000000ull); }

    void Commit(size_t index, double value, uint32_t status = 0)
    {
        ++seconds_;
        BufferOutput& output = *outputs_[index];
        output.Lock();
        output.SetValue(value, value);
        SignalAnalysis::ReadingHeader header;
        header.status = status;
        header.averagesDone = 1;
        header.valueCount = 1;
        output.StoreReading(header, true, false);
        output.Unlock();
    }

    char SaveCode(uint32_t id) { return online_->Cell(id)->Regulator()->SaveCode(); }

    MainLogCapture log_;
    kr7test::TempDir dir_;
    OnlineQueueCfg config_;
    uint64_t seconds_ = 0;
    std::vector<std::unique_ptr<DataBuffer>> buffers_;
    std::vector<std::unique_ptr<BufferOutput>> outputs_;
    std::unique_ptr<OnlineInterface> online_;
};

// A one-module instrument whose generator plays a 640 Hz tone on AC1, and
// what an engine needs to put its measurement on line: a configuration in a
// folder of its own that serves on the loopback address, ports of the
// system's choice.
struct OnlineGeneratorRig {
    struct NoFacts : MachineFacts {
        bool ProcessorName(std::wstring&) const override { return false; }
        bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
    };
    OnlineGeneratorRig()
    {
        {
            std::ofstream cfg(data.path() / "online.cfg");
            cfg << "[Queue]\nuse queue=2\n[Server]\nlisten address=127.0.0.1\n";
        }
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})");
    }
    MeasEngineOnline Online(const std::wstring& project) const
    {
        MeasEngineOnline online;
        online.projectName = project;
        online.configPath = (data.path() / "online.cfg").wstring();
        online.interface.firstPort = "0";
        online.interface.secondPort = "0";
        online.interface.dataDirectory = data.path().wstring();
        online.interface.logDirectory = (data.path() / "meas").wstring();
        return online;
    }
    // The engine measures on the instrument and puts its measurement on line.
    void Attach(MeasEngine& engine, const std::wstring& project)
    {
        engine.SetInstrument(&instrument);
        engine.SetOnline(Online(project));
    }
    // The buffer's measurement, put on line by the engine, measured until
    // the engine stops by itself.
    static void MeasureOnLine(MeasEngine& engine, DataBuffer& buffer)
    {
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(&buffer, {&buffer}, code, errors, warnings));
        ASSERT_TRUE(engine.EndInitialisation(errors));
        ASSERT_NE(engine.Online(), nullptr);
        ASSERT_TRUE(engine.Online()->ServersUp());
        ASSERT_TRUE(engine.Start(errors));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (engine.IsRunning()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the measurement did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The cells' own logs (the summaries left out), one after the other.
    std::string CellLogs() const
    {
        std::string logs;
        for (const auto& entry : std::filesystem::directory_iterator(data.path() / "meas"))
            if (entry.path().filename().string().find("summary") == std::string::npos)
                logs += kr7test::read_bytes(entry.path());
        return logs;
    }

    MainLogCapture log;
    enginetest::GeneratorFolder folder;
    kr7test::TempDir data;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
};

} // namespace

TEST_F(OnlineInterfaceTest, ListedReadingCommandsReachOnlyTheKnownListedCells)
{
    Build(true);
    Commit(0, 1.0);
    Commit(1, 1.0);
    ASSERT_EQ(SaveCode(5), 'S');
    ASSERT_EQ(SaveCode(6), 'S');
    OnlineClient client(online_->Port(0));
    OnlineAnswer a;
    struct Case {
        uint8_t command;
        std::vector<uint32_t> ids;
        char code5, code6;
    };
    const Case cases[] = {
        {online::CMD_ONE_READING, {5, 99}, 'R', 'X'},     // 99 is skipped
        {online::CMD_ONE_READING, {}, 'R', 'R'},          // empty list: every cell
        {online::CMD_ONE_READING_BUTTON, {6}, 'X', 'R'},  // cells with a button mask
        {online::CMD_ONE_READING_BUTTON, {99}, 'X', 'X'}, // unknown only
        {online::CMD_BUTTON, {5}, 'R', 'X'},              // mask 1 meets the cell's mask
    };
    for (const Case& c : cases) {
        const uint32_t p1 = c.command == online::CMD_BUTTON ? 1 : 0;
        ASSERT_TRUE(client.Request(a, c.command, p1, static_cast<uint32_t>(c.ids.size()), 0, c.ids));
        EXPECT_EQ(a.Status(), online::STATUS_OK);
        Commit(0, 1.0);
        Commit(1, 1.0);
        EXPECT_EQ(SaveCode(5), c.code5) << int(c.command);
        EXPECT_EQ(SaveCode(6), c.code6) << int(c.command);
    }
}

TEST_F(OnlineInterfaceTest, AllReadingsModeIsSwitchedAndReportedOverTheProtocol)
{
    Build(true);
    Commit(0, 1.0);
    OnlineClient client(online_->Port(1));
    OnlineAnswer a;
    ASSERT_TRUE(client.Request(a, online::CMD_ALL_READINGS_GET));
    EXPECT_EQ(a.Value(), 0u);
    ASSERT_TRUE(client.Request(a, online::CMD_ALL_READINGS, 1, 1, 0, {5}));
    ASSERT_TRUE(client.Request(a, online::CMD_ALL_READINGS_GET));
    EXPECT_EQ(a.Value(), 1u);
    Commit(0, 1.0); // the switch asks for one reading first
    Commit(0, 1.0);
    EXPECT_EQ(SaveCode(5), 'A');
    ASSERT_TRUE(client.Request(a, online::CMD_ALL_READINGS, 0, 0));
    ASSERT_TRUE(client.Request(a, online::CMD_ALL_READINGS_GET));
    EXPECT_EQ(a.Value(), 0u);
    Commit(0, 1.0);
    EXPECT_EQ(SaveCode(5), 'X');
    // No cell has a command listener: no button is active.
    ASSERT_TRUE(client.Request(a, online::CMD_BUTTON_GET));
    EXPECT_EQ(a.Value(), 0u);
}

TEST_F(OnlineInterfaceTest, ActualRecordCarriesTheCellsNewestReading)
{
    Build(true);
    OnlineClient client(online_->Port(0));
    OnlineAnswer a;
    // Before any reading: the record exists, without data and with 0x2000.
    ASSERT_TRUE(client.Request(a, online::CMD_ACTUAL, 6));
    ASSERT_GE(a.data.size(), 259u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data.data())).substr(0, 4), "006_");
    EXPECT_EQ(u32_at(a.data, 128 + 57), 0u);
    EXPECT_EQ(u32_at(a.data, 128 + 61), 0x2000u);
    const size_t empty = a.data.size();

    Commit(1, 2.5);
    ASSERT_TRUE(client.Request(a, online::CMD_ACTUAL, 6));
    ASSERT_EQ(a.data.size(), empty + 8); // one double
    EXPECT_EQ(u32_at(a.data, 128), 6u);  // cell id
    EXPECT_EQ(u32_at(a.data, 128 + 57), 8u);
    double value = 0.0;
    std::memcpy(&value, a.data.data() + empty, 8);
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_EQ(a.Crc(), online::Crc32(a.data.data(), a.data.size()));

    ASSERT_TRUE(client.Request(a, online::CMD_ACTUAL, 77));
    EXPECT_EQ(a.Value(), 0u);
}

TEST_F(OnlineInterfaceTest, ReadingsWithStatusBitsKeepOrLoseTheirDataByKind)
{
    Build(true);
    OnlineClient client(online_->Port(0));
    OnlineAnswer a;
    // An overall value is a static type: it keeps its value whatever the status.
    Commit(0, 3.0, 0x80000);
    ASSERT_TRUE(client.Request(a, online::CMD_ACTUAL, 5));
    ASSERT_GE(a.data.size(), 259u);
    EXPECT_EQ(u32_at(a.data, 128 + 57), 8u);
    EXPECT_EQ(u32_at(a.data, 128 + 61), 0x80000u);
}

TEST_F(OnlineInterfaceTest, SavedReadingsReachTheClientThroughTheQueueAndAreAcknowledged)
{
    Build(true);
    Commit(0, 1.0);                 // S
    Commit(1, 4.0);                 // S
    online_->Cell(5)->OneReading(); // R
    Commit(0, 1.5);
    OnlineClient client(online_->Port(0));
    OnlineAnswer a;
    std::vector<SavedRecord> got;
    for (int tries = 0; tries < 10 && got.size() < 3; ++tries) {
        ASSERT_TRUE(client.Request(a, online::CMD_SEND));
        if (a.Value() == 0)
            break;
        for (SavedRecord& r : records_of(a.data))
            got.push_back(std::move(r));
        ASSERT_TRUE(client.Request(a, online::CMD_ACK));
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].identifier.substr(0, 4), "005_");
    EXPECT_EQ(got[1].identifier.substr(0, 4), "006_");
    EXPECT_EQ(uint32_t{got[2].header.cellId}, 5u); // copied: the header is packed
    for (const SavedRecord& r : got) {
        EXPECT_EQ(r.headerLength, 131u);
        EXPECT_EQ(uint32_t{r.header.payloadSize}, r.data.size());
        ASSERT_EQ(r.data.size(), 4u); // one value as binary32
    }
    float value = 0.0f;
    std::memcpy(&value, got[2].data.data(), 4);
    EXPECT_FLOAT_EQ(value, 1.5f);
    ASSERT_TRUE(client.Request(a, online::CMD_SIZE));
    EXPECT_EQ(a.Value(), 0u);
}

TEST_F(OnlineInterfaceTest, WithoutTheQueueNothingIsQueuedAndTheOtherAnswersStay)
{
    Build(false);
    EXPECT_EQ(online_->Queue(), nullptr);
    EXPECT_EQ(online_->Cell(5)->Regulator(), nullptr);
    Commit(0, 1.0);
    OnlineClient client(online_->Port(0));
    OnlineAnswer a;
    ASSERT_TRUE(client.Request(a, online::CMD_SEND));
    EXPECT_EQ(a.Value(), 0u);
    ASSERT_TRUE(client.Request(a, online::CMD_SIZE));
    EXPECT_EQ(a.Value(), 0u);
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 3));
    EXPECT_EQ(a.Value(), 0u);
    EXPECT_EQ(a.Crc(), 0u);
    ASSERT_TRUE(client.Request(a, online::CMD_ACTUAL, 5));
    EXPECT_EQ(u32_at(a.data, 128 + 57), 8u);
}

// The monitoring system asks for the condition report of a node of the
// point-value tree: the worded report of the machine below it (its bearing
// point measured into its buffer), as UTF-8 with its length and CRC. A node
// that is not in the tree, and a measurement without a tree, answer an
// empty text.
TEST_F(OnlineInterfaceTest, SorvuTextIsTheWordedConditionReportOfTheNode)
{
    Build(true);
    OnlineInterface::InstallSorvuReport(SorvuReportText);
    DataBufferSorvu point;
    point.item.typeParam.params.sorvuPoint.direction = static_cast<PointDirection>(0);
    // Warning 3.75, danger 7.5: the machine value above danger, the
    // bearing's above warning.
    kr7test::set_sorvu_record(point, SORVU_MACHINE, 8.0, 11);
    kr7test::set_sorvu_record(point, SORVU_BEARING, 5.0, 11);
    auto root = std::make_shared<SorvuValueParentNode>(1, L"Pump \u00e9");
    auto motor = std::make_shared<SorvuValueParentNode>(2, L"Motor");
    motor->AddChild(std::make_shared<SorvuValuePointNode>(11, L"DE", &point));
    root->AddChild(motor);

    OnlineClient client(online_->Port(0));
    OnlineAnswer a;
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 1));
    EXPECT_EQ(a.Value(), 0u) << "no tree yet";

    online_->SetSorvuRoot(root);
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 1));
    const std::string text(a.data.begin(), a.data.end());
    EXPECT_EQ(text,
              "Machine Name: Pump \xc3\xa9\n"
              "Mechanical condition of the machine:\n"
              "   Regarding mechanical faults, the machine's condition has slightly exceeded the danger "
              "limit. The machine should not be operated any further.\n"
              "   Some information is missing. The reason for the fault cannot be determined.\n"
              "Conditions of the bearings:\n"
              "   Motor/DE - The bearing's condition is above the warning limit. The machine should be "
              "operated only for a limited time. Vibration measurements should be carried out more "
              "frequently. We recommend to schedule a repair for the next shutdown.\n");
    EXPECT_EQ(a.Value(), text.size());
    EXPECT_EQ(a.Crc(), online::Crc32(a.data.data(), a.data.size()));
    // A machine part's report names its points below it.
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 2));
    EXPECT_NE(std::string(a.data.begin(), a.data.end()).find("Machine Name: Motor\n"), std::string::npos);
    EXPECT_NE(std::string(a.data.begin(), a.data.end()).find("   DE - The bearing's"), std::string::npos);

    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 99));
    EXPECT_EQ(a.Status(), online::STATUS_OK);
    EXPECT_EQ(a.Value(), 0u);
    EXPECT_EQ(a.Crc(), 0u);
    OnlineInterface::InstallSorvuReport(nullptr);
}

TEST_F(OnlineInterfaceTest, SpeedGoesToTheSourceOfItsIdAndUnknownIdsChangeNothing)
{
    Build(true);
    std::vector<std::pair<uint32_t, double>> handed;
    online_->SetSpeedSources([&handed](uint32_t id, double hz) {
        if (id != 7)
            return false;
        handed.emplace_back(id, hz);
        return true;
    });
    OnlineClient client(online_->Port(0));
    OnlineAnswer a;
    auto speed = [&](uint32_t id, float hz) {
        online::Header request = online::MakeRequest(online::CMD_SPEED, id, 0, 0);
        online::PutFloat(request, online::kOffP2, hz);
        online::SetCheckByte(request);
        ASSERT_TRUE(client.SendRaw(request.data(), request.size()));
        ASSERT_TRUE(client.ReadAnswer(a));
    };
    speed(7, 25.0f);
    EXPECT_EQ(a.Status(), online::STATUS_OK);
    speed(8, 30.0f);
    EXPECT_EQ(a.Status(), online::STATUS_OK);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].first, 7u);
    EXPECT_DOUBLE_EQ(handed[0].second, 25.0);
}

// A cell that cannot be made is left out; the log says why, in the
// exception's and the system's words.
TEST(OnlineInterfaceCells, ACellThatCannotBeMadeIsLoggedWithTheSystemsWords)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    OnlineQueueCfg config;
    OnlineInterfaceSettings settings;
    settings.dataDirectory = dir.path().wstring();
    OnlineInterface online(L"proj", false, config, settings);
    MeasItem item;
    item.id = 9;
    item.typeParam.SetType(DT_RECORD, 0, true);
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&item, nullptr));
    ASSERT_NE(buffer, nullptr);
    sys::SetLastError(sys::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(online.CreateCell(buffer.get(), nullptr, "rec", OnlineCellItem::FromBuffer(*buffer)), nullptr);
    const std::string words = sys::wide_to_utf8(GetWinErrorText(sys::ERROR_FILE_NOT_FOUND));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(log.Count("OnlineInterface: cell 9 error: OnlineData: unknown data buffer " + words), 1);
}

TEST(OnlineInterfaceServers, APortInUseIsRetriedUntilItIsFree)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    OnlineQueueCfg config;
    // Take a port, then ask the interface for it.
    asio::io_context io;
    auto blocker = std::make_unique<asio::ip::tcp::acceptor>(
        io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const uint16_t taken = blocker->local_endpoint().port();
    OnlineInterfaceSettings settings;
    settings.firstPort = std::to_string(taken);
    settings.secondPort = "0";
    settings.server.listenAddress = "127.0.0.1";
    settings.dataDirectory = dir.path().wstring();
    settings.retryMs = 20;
    OnlineInterface online(L"p", false, config, settings);
    online.CreateServers(); // returns at once
    EXPECT_FALSE(online.ServersUp());
    blocker.reset();
    for (int i = 0; i < 500 && !online.ServersUp(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(online.ServersUp());
    EXPECT_EQ(online.Port(0), taken);
}

// The program's engine puts the regulators' folder and the project's file
// of regulator id groups in the data folder of the work directory.
TEST(OnlineEngine, TheProgramsEngineTakesTheRegulatorGroupsOfTheProjectFromTheDataFolder)
{
    OnlineGeneratorRig rig;
    kr7test::TempDir work;
    k7700::InitPaths(work.path().wstring());
    const std::filesystem::path dataDir(k7700::app_paths().data_dir);
    ASSERT_TRUE(std::filesystem::is_directory(dataDir));
    {
        std::ofstream groups(dataDir / "regulators_demo.cfg");
        groups << "[5, 6]\r\nlog=7\r\n";
    }

    MeasItem item;
    item.id = 5;
    item.typeParam.SetType(DT_WIDEBAND, 0, true);
    uint8_t channel = 0;
    item.typeParam.SetChannel(&channel);
    std::unique_ptr<DataBuffer> overall(DataBuffer::Create(&item, nullptr));
    ASSERT_TRUE(overall);
    MeasEngine engine;
    engine.SetInstrument(&rig.instrument);
    MeasEngineOnline online = rig.Online(L"demo");
    online.interface.dataDirectory.clear();
    online.interface.logDirectory.clear();
    engine.SetOnline(online);
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    ASSERT_TRUE(engine.AddMeas(overall.get(), {overall.get()}, code, errors, warnings));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_NE(engine.Online(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(dataDir / "regulator"));
    ASSERT_EQ(TheOnlineQueueCfg().groups.size(), 1u);
    EXPECT_EQ(TheOnlineQueueCfg().groups[0].ids, (std::vector<int32_t>{5, 6}));
}

// A generator measurement put on line by the engine: the monitoring system
// reads the cells' newest spectrum and collects the readings the regulator
// saved.
TEST(OnlineEngine, ARunningMeasurementIsServedToTheMonitoringSystem)
{
    OnlineGeneratorRig rig;
    Instrument& instrument = rig.instrument;

    std::unique_ptr<DataBuffer> spectrum = spectrum_buffer(21, L"spectrum", 1);
    ASSERT_TRUE(spectrum);

    MeasEngine engine;
    engine.SetInstrument(&instrument);
    MeasEngineOnline online = rig.Online(L"demo");
    // The project's item: a control button, and a log of its own detailed
    // enough for the cell to hand its detail log to the processor.
    online.item = [](int32_t id, OnlineCellItem& cellItem) {
        cellItem.id = id;
        cellItem.idText = "021_spectrum";
        cellItem.ctrlButton = 1;
        cellItem.ownLog = true;
        cellItem.ownLogLevel = 4;
        return true;
    };
    engine.SetOnline(online);
    ASSERT_NO_FATAL_FAILURE(rig.MeasureOnLine(engine, *spectrum));

    OnlineClient client(engine.Online()->Port(0));
    OnlineAnswer a;
    ASSERT_TRUE(client.Request(a, online::CMD_ACTUAL, 21));
    ASSERT_GT(a.data.size(), 259u);
    EXPECT_EQ(u32_at(a.data, 128), 21u);
    const uint32_t valueCount = u32_at(a.data, 128 + 53);
    EXPECT_GT(valueCount, 20u);
    EXPECT_EQ(u32_at(a.data, 128 + 57), 8 * valueCount); // the older spectrum layout
    ASSERT_TRUE(client.Request(a, online::CMD_SEND));
    ASSERT_GT(a.Value(), 0u);
    const std::vector<SavedRecord> saved = records_of(a.data);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved[0].identifier.substr(0, 4), "021_");
    EXPECT_EQ(uint32_t{saved[0].header.cellId}, 21u); // copied: the header is packed
    EXPECT_EQ(saved[0].data.size(), uint32_t{saved[0].header.payloadSize});
    EXPECT_GE(saved[0].data.size(), 4u * uint32_t{saved[0].header.valueCount});
    // The monitoring system's buttons reach the measurement's processor
    // through its cell: it logs the one-reading button and holds no button.
    const std::vector<uint32_t> ids = {21};
    ASSERT_TRUE(client.Request(a, online::CMD_ONE_READING_BUTTON, 0, 1, 0, ids));
    EXPECT_EQ(a.Status(), online::STATUS_OK);
    ASSERT_TRUE(client.Request(a, online::CMD_BUTTON_GET));
    EXPECT_EQ(a.Value(), 0u);
    client.Close();
    engine.Close();
    // The cell's record listener went with the measurement: a buffer
    // measured again gathers none of the earlier ones.
    EXPECT_TRUE(spectrum->listeners.empty());
    EXPECT_NE(rig.CellLogs().find("one reading button"), std::string::npos);
    EXPECT_EQ(engine.Online(), nullptr);
    // The buffer outlives the measurement: a later reading no longer
    // reaches the deleted cell.
    const uint32_t commits = spectrum->commitCount;
    BufferOutput later(*spectrum);
    later.Lock();
    later.StoreReading(SignalAnalysis::ReadingHeader(), true, false);
    later.Unlock();
    EXPECT_EQ(spectrum->commitCount, commits + 1);
}

// A measurement that goes on line brings the instrument information file of
// the configuration folder up to date for a PC program; a folder it cannot
// write to is logged and the measurement goes on line all the same.
TEST(OnlineEngine, AMeasurementGoingOnLineWritesTheInstrumentInfoFileIntoTheConfigurationFolder)
{
    const struct {
        const char* folder;
        bool written;
    } cases[] = {{"cfg", true}, {"missing/cfg", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        OnlineGeneratorRig rig;
        rig.instrument.SetVersionText(L"7.1.2");
        std::filesystem::create_directories(rig.data.path() / "cfg");
        const std::filesystem::path folder = rig.data.path() / c.folder;
        std::unique_ptr<DataBuffer> spectrum = spectrum_buffer(21, L"spectrum", 1);
        ASSERT_TRUE(spectrum);

        MeasEngine engine;
        engine.SetInstrument(&rig.instrument);
        MeasEngineOnline online = rig.Online(L"demo");
        online.infoDirectory = folder.wstring();
        engine.SetOnline(online);
        std::vector<CString> errors, warnings;
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(spectrum.get(), {spectrum.get()}, code, errors, warnings));
        ASSERT_TRUE(engine.EndInitialisation(errors));
        EXPECT_NE(engine.Online(), nullptr);

        InstrumentInfo expected, stored;
        rig.instrument.GetInstrumentInfo(expected, InstrumentGeneration());
        EXPECT_EQ(stored.Load((folder / "info").wstring()) == 0, c.written);
        if (c.written) {
            EXPECT_EQ(stored, expected);
            EXPECT_EQ(stored.firmware, "7.1.2");
        }
        EXPECT_EQ(rig.log.Count("Error while writing info file") > 0, !c.written);
        engine.Close();
    }
}

// A cell decides on saving once per complete reading: the averages that
// build a reading up are committed to the buffer one by one, but only the
// last of them, which completes the reading, reaches the cell's decision
// (logged "saving" in its detail log).
TEST(OnlineEngine, ACellDecidesOnSavingOncePerCompleteReadingNotAtEachAverage)
{
    OnlineGeneratorRig rig;
    const uint32_t averages = 4;
    std::unique_ptr<DataBuffer> spectrum = spectrum_buffer(22, L"averaged", averages);
    ASSERT_TRUE(spectrum);

    MeasEngine engine;
    engine.SetInstrument(&rig.instrument);
    MeasEngineOnline online = rig.Online(L"demo");
    online.item = [](int32_t id, OnlineCellItem& cellItem) {
        cellItem.id = id;
        cellItem.idText = "022_averaged";
        cellItem.ownLog = true;
        cellItem.ownLogLevel = 4;
        return true;
    };
    engine.SetOnline(online);
    ASSERT_NO_FATAL_FAILURE(rig.MeasureOnLine(engine, *spectrum));
    const uint32_t commits = spectrum->commitCount;
    engine.Close();

    // Every average was committed, the reading completed once.
    EXPECT_EQ(commits, averages);
    EXPECT_EQ(uint32_t{spectrum->header.readingsDone}, averages);
    const std::string cellLog = rig.CellLogs();
    size_t decisions = 0;
    for (size_t at = cellLog.find("; saving"); at != std::string::npos; at = cellLog.find("; saving", at + 1))
        ++decisions;
    EXPECT_EQ(decisions, 1u) << cellLog;
}

// The engine hands the point-value tree of its online script to the online
// interface, at the start and when the script changes while on line: the
// monitoring system's condition report of the machine words the values of
// its monitored point; a node the script does not hold answers an empty
// text.
TEST(OnlineEngine, TheConditionReportOfAMonitoredMachineIsServed)
{
    OnlineGeneratorRig rig;
    MeasItem item;
    item.id = 21;
    item.name = L"DE";
    item.typeParam.SetType(DT_SORVU_POINT, 0, true);
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&item, nullptr));
    auto* point = dynamic_cast<DataBufferSorvu*>(buffer.get());
    ASSERT_NE(point, nullptr);

    MeasEngine engine;
    rig.Attach(engine, L"plant");
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    engine.AddMeas(buffer.get(), {buffer.get()}, code, errors, warnings);
    OnlineScript script;
    script.machineTree.push_back(OnlineScriptNode{1, "Pump", 0, {OnlineScriptNode{21, "DE", 1, {}}}});
    ASSERT_TRUE(engine.SetSorvuRoot(&script));
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_NE(engine.Online(), nullptr);
    {
        std::lock_guard<sys::CriticalSection> guard(point->GetLock());
        kr7test::set_sorvu_record(*point, SORVU_MACHINE, 8.0, 21);
        kr7test::set_sorvu_record(*point, SORVU_BEARING, 5.0, 21);
    }
    OnlineInterface::InstallSorvuReport(SorvuReportText);
    OnlineClient client(engine.Online()->Port(0));
    OnlineAnswer a;
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 1));
    const std::string text(a.data.begin(), a.data.end());
    EXPECT_EQ(text.rfind("Machine Name: Pump\n", 0), 0u) << text;
    EXPECT_NE(text.find("   DE - The bearing's condition is above the warning limit."), std::string::npos)
        << text;
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 7));
    EXPECT_EQ(a.Value(), 0u);
    // A script set while the measurement is on line serves its machines.
    script.machineTree.front() = OnlineScriptNode{7, "Fan", 0, {OnlineScriptNode{21, "DE", 1, {}}}};
    ASSERT_TRUE(engine.SetSorvuRoot(&script));
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 7));
    EXPECT_EQ(std::string(a.data.begin(), a.data.end()).rfind("Machine Name: Fan\n", 0), 0u);
    ASSERT_TRUE(client.Request(a, online::CMD_SORVU_TEXT, 1));
    EXPECT_EQ(a.Value(), 0u);
    client.Close();
    engine.Close();
    OnlineInterface::InstallSorvuReport(nullptr);
}

// Put on line, a cell's scalar list holds its processor's values from the
// start (six for a Merol cell, the overall value of a spectrum), so its
// cell's regulator sets up a change threshold for each.
TEST(OnlineEngine, ACellWhoseProcessorWritesScalarValuesStartsWithOneForEach)
{
    OnlineGeneratorRig rig;

    const auto buffer_of = [](DataType type, int32_t id, const wchar_t* name) {
        MeasItem item;
        item.id = id;
        item.name = name;
        item.typeParam.SetType(type, 0, true);
        uint8_t channel = 0;
        item.typeParam.SetChannel(&channel);
        item.typeParam.SetUnit(&units::gAcc);
        if (type == DT_SPEC) {
            const float fmax = 25600.0f;
            item.typeParam.SetFmax(&fmax);
            const uint32_t lines = 400;
            item.typeParam.SetLines(&lines);
        }
        return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
    };
    std::unique_ptr<DataBuffer> merol = buffer_of(DT_MEROL, 31, L"merol");
    std::unique_ptr<DataBuffer> spectrum = buffer_of(DT_SPEC, 32, L"spectrum");
    ASSERT_TRUE(merol && spectrum);

    MeasEngine engine;
    rig.Attach(engine, L"demo");
    std::vector<CString> errors, warnings;
    int32_t code = -1;
    for (DataBuffer* buffer : {merol.get(), spectrum.get()})
        ASSERT_TRUE(engine.AddMeas(buffer, {buffer}, code, errors, warnings)) << code;
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_NE(engine.Online(), nullptr);
    {
        std::lock_guard guard(merol->GetLock());
        EXPECT_EQ(merol->complexValues, std::vector<std::complex<double>>(6));
    }
    {
        std::lock_guard guard(spectrum->GetLock());
        EXPECT_EQ(spectrum->complexValues, std::vector<std::complex<double>>(1));
    }
    engine.Close();
}

// The binary inputs of an IO board put on line: each input's cell serves
// its state to the monitoring system, and the buttons reach the input's
// processor through its cell.
TEST(OnlineEngine, BinaryInputsOfTheIoBoardAreServedToTheMonitoringSystem)
{
    MainLogCapture log;
    SerialPortRegistry::Create();
    kr7test::TempDir data;
    {
        std::ofstream cfg(data.path() / "online.cfg");
        cfg << "[Queue]\nuse queue=2\n[Server]\nlisten address=127.0.0.1\n";
    }
    constexpr int32_t kIoPort = 77;
    kr7test::write_bytes(data.path() / "settings.ini", "[ONLINE BOARD]\nport=77\nbaud=115200\n");
    kr7test::SerialSim board{kIoPort, [](const std::string& command) {
                                 return command == "TBI;" ? std::string("BIN:1,0;") : std::string("ACK;");
                             }};
    std::vector<std::unique_ptr<DataBuffer>> inputs;
    for (uint8_t input : {0, 1}) {
        MeasItem item;
        item.id = 31 + input;
        item.name = L"input";
        item.typeParam.SetType(DT_BINARY_INPUT, 0, true);
        item.typeParam.SetChannel(&input);
        inputs.emplace_back(DataBuffer::Create(&item, nullptr));
    }

    MeasEngine engine;
    engine.SetPeripheralsIni((data.path() / "settings.ini").wstring());
    MeasEngineOnline online;
    online.projectName = L"demo";
    online.configPath = (data.path() / "online.cfg").wstring();
    online.interface.firstPort = "0";
    online.interface.secondPort = "0";
    online.interface.dataDirectory = data.path().wstring();
    online.interface.logDirectory = (data.path() / "meas").wstring();
    // Input 1 waits for a control button; both log in detail.
    online.item = [](int32_t id, OnlineCellItem& cellItem) {
        cellItem.id = id;
        cellItem.idText = std::to_string(id) + "_input";
        cellItem.ctrlButton = id == 32 ? 1 : 0;
        cellItem.ownLog = true;
        cellItem.ownLogLevel = 4;
        return true;
    };
    engine.SetOnline(online);
    std::vector<CString> errors, warnings;
    ASSERT_TRUE(engine.BeginInit(errors));
    for (const std::unique_ptr<DataBuffer>& input : inputs) {
        int32_t code = -1;
        ASSERT_TRUE(engine.AddMeas(input.get(), {}, code, errors, warnings));
    }
    ASSERT_TRUE(engine.EndInitialisation(errors));
    ASSERT_NE(engine.Online(), nullptr);
    ASSERT_NE(engine.Online()->Cell(31), nullptr);
    ASSERT_NE(engine.Online()->Cell(32), nullptr);
    ASSERT_TRUE(engine.Start(errors));
    // The engine commits under the buffer's lock.
    const auto commits = [](DataBuffer& buffer) {
        std::lock_guard guard(buffer.GetLock());
        return buffer.commitCount;
    };
    for (int i = 0; i < 10000 && (commits(*inputs[0]) == 0 || commits(*inputs[1]) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(commits(*inputs[1]), 0u);

    OnlineClient client(engine.Online()->Port(0));
    OnlineAnswer a;
    for (uint32_t id : {31u, 32u}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(client.Request(a, online::CMD_ACTUAL, id));
        EXPECT_EQ(u32_at(a.data, 128), id);
        EXPECT_EQ(u32_at(a.data, 128 + 53), 1u);
        ASSERT_EQ(u32_at(a.data, 128 + 57), 1u);
        EXPECT_EQ(a.data.back(), id == 31 ? 1 : 0);
        // Input 1 is held back by its control button.
        EXPECT_EQ(u32_at(a.data, 128 + 61), id == 32 ? 0x100000u : 0u);
    }
    const std::vector<uint32_t> ids = {32};
    ASSERT_TRUE(client.Request(a, online::CMD_ONE_READING_BUTTON, 0, 1, 0, ids));
    EXPECT_EQ(a.Status(), online::STATUS_OK);
    ASSERT_TRUE(client.Request(a, online::CMD_SEND));
    const std::vector<SavedRecord> saved = records_of(a.data);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(uint32_t{saved[0].header.cellId}, 31u);
    EXPECT_EQ(saved[0].data, Bytes{1});
    client.Close();
    engine.StopAll();
    engine.Close();
    std::string cellLog;
    for (const auto& entry : std::filesystem::directory_iterator(data.path() / "meas"))
        if (entry.path().filename().string().find("_id=00032_") != std::string::npos)
            cellLog += kr7test::read_bytes(entry.path());
    EXPECT_NE(cellLog.find("one reading button"), std::string::npos);
    EXPECT_NE(cellLog.find("blocked by control button"), std::string::npos);
    SerialPortRegistry::Destroy();
}

// A cell whose item names a condition cell reads only while the condition
// cell's value meets its value condition: the condition cell reads first
// in the pass, and a reading it holds back is stored at once with the
// condition's status and logged in the cell's log.
TEST(OnlineEngine, ACellReadsOnlyWhileItsConditionCellsValueMeetsTheCondition)
{
    using namespace enginetest;
    struct Case {
        const char* name;
        ValueCondition condition;
        bool blocked;
    };
    const Case cases[] = {
        {"met", {0.0, VALUE_CONDITION_AT_LEAST, 0.0}, false},
        {"not met", {0.0, VALUE_CONDITION_AT_MOST, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLogCapture log;
        GeneratorFolder folder;
        kr7test::TempDir data;
        {
            std::ofstream cfg(data.path() / "online.cfg");
            cfg << "[Queue]\nuse queue=2\n[Server]\nlisten address=127.0.0.1\n";
        }
        MultiplexerSettings mpx;
        InstrumentInputSettings input;
        Instrument instrument{NoFacts(), &mpx, &input};
        instrument.InitCnt(1, 1);
        folder.Use(*instrument.GetModul(0), R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})");
        std::vector<std::unique_ptr<DataBuffer>> buffers;
        for (int32_t id : {1, 2}) {
            MeasItem item;
            item.id = id;
            item.name = id == 1 ? L"gated" : L"condition";
            item.conditionId = id == 1 ? 2 : 0;
            item.typeParam.SetType(DT_WIDEBAND, 0, true);
            buffers.emplace_back(DataBuffer::Create(&item, nullptr));
        }
        DataBuffer& gated = *buffers[0];
        DataBuffer& condition = *buffers[1];
        ASSERT_TRUE(condition.SetCondition(&c.condition));

        MeasEngine engine;
        engine.SetInstrument(&instrument);
        MeasEngineOnline online;
        online.projectName = L"demo";
        online.configPath = (data.path() / "online.cfg").wstring();
        online.interface.firstPort = "0";
        online.interface.secondPort = "0";
        online.interface.dataDirectory = data.path().wstring();
        online.interface.logDirectory = (data.path() / "meas").wstring();
        online.item = [](int32_t id, OnlineCellItem& cellItem) {
            cellItem.id = id;
            cellItem.idText = id == 1 ? "001_gated" : "002_condition";
            cellItem.ownLog = true;
            cellItem.ownLogLevel = 4;
            return true;
        };
        engine.SetOnline(online);
        std::vector<CString> errors;
        ASSERT_TRUE(add_buffers(engine, {&gated, &condition}, errors));
        ASSERT_TRUE(run_to_end(engine, errors));
        EXPECT_EQ(log.Count("Condition: condition buf("), 1);
        {
            std::lock_guard<sys::CriticalSection> guard(gated.GetLock());
            ASSERT_EQ(gated.hasRecord, 1);
            const uint32_t status = gated.header.status; // a copy: the header is packed
            EXPECT_EQ((status & kStatusConditionNotMet) != 0, c.blocked) << std::hex << status;
        }
        engine.Close();
        EXPECT_EQ(gated.alarmSource, nullptr) << "the link ends with the measurement";
        std::string gatedLog;
        for (const auto& entry : std::filesystem::directory_iterator(data.path() / "meas"))
            if (entry.path().filename().string().find("_id=00001_") != std::string::npos)
                gatedLog += kr7test::read_bytes(entry.path());
        EXPECT_EQ(gatedLog.find("blocked by condition on reading's begin") != std::string::npos, c.blocked);
        EXPECT_EQ(gatedLog.find("; started") != std::string::npos, !c.blocked);
    }
}

TEST(OnlineInterfaceServers, TheConfigurationGivesTheServersTheirAddressesAndLimits)
{
    OnlineQueueCfg config;
    config.listenAddress = L"127.0.0.1";
    config.monitoringAddress = L"10.1.2.3";
    config.maxClients = 3;
    config.idleTimeoutSec = 20;
    const OnlineServerSettings s = ServerSettingsOf(config);
    EXPECT_EQ(s.listenAddress, "127.0.0.1");
    const AddressAllowList allow(s.allowList);
    EXPECT_TRUE(allow.Allows("127.0.0.1"));
    EXPECT_TRUE(allow.Allows("10.1.2.3"));
    EXPECT_FALSE(allow.Allows("10.1.2.4"));
    EXPECT_EQ(s.monitoringAddress, "10.1.2.3");
    EXPECT_EQ(s.maxClients, 3u);
    EXPECT_EQ(s.idleTimeoutMs, 20000u);
}
