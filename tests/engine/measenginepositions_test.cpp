#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/datatype.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/machinefacts.h"
#include "device/kr7device.h"
#include "engine/measengine.h"
#include "engine/onlineioboard.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/project/onlinescript.h"
#include "modules/conditions/serialportregistry.h"
#include "tests/device/boardblocks_testutil.h"
#include "tests/engine/engine_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/serialsim.h"

namespace
{

using namespace enginetest;
using Commands = std::vector<std::string>;

constexpr int32_t kMuxPort = 76;
constexpr int32_t kIoPort = 77;
constexpr int32_t kTemperaturePort = 78;

struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// Polls `done` in real time, 20 s at most.
template <class Done> bool eventually(Done done)
{
    for (int i = 0; i < 20000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

Commands starting_with(const Commands& commands, const std::string& prefix)
{
    Commands found;
    for (const std::string& command : commands)
        if (command.rfind(prefix, 0) == 0)
            found.push_back(command);
    return found;
}

// One board at four multiplexer positions. Modules 0 to 2 play a generator
// each (a sine of 64, 128 and 192 Hz); module 3 keeps the board source, so
// the instrument has hardware and the engine drives the multiplexer.
class MeasEnginePositionsTest : public ::testing::Test
{
  protected:
    MeasEnginePositionsTest()
    {
        SerialPortRegistry::Create();
        GlobalMultiplexerSettings().port = kMuxPort;
        instrument.InitCnt(1, 4);
        for (uint32_t m = 0; m < 3; ++m) {
            const std::string name = "g" + std::to_string(m) + ".json";
            folder.Use(*instrument.GetModul(m),
                       R"({"AC1": {"type": "sine", "ampl": 100, "freq": )" + std::to_string(64 * (m + 1)) +
                           "}}",
                       name);
        }
        engine.SetInstrument(&instrument);
    }
    ~MeasEnginePositionsTest() override
    {
        engine.Close();
        GlobalMultiplexerSettings() = saved;
        SerialPortRegistry::Destroy();
    }
    // A spectrum of one average on the first channel of each of the three
    // generator modules.
    void AddSpectra()
    {
        ASSERT_TRUE(engine.BeginInit(errors));
        for (uint32_t m = 0; m < 3; ++m) {
            MeasDefinition meas;
            meas.cell = spectrum_cell();
            meas.modul = instrument.GetModul(m);
            meas.output = &outputs[m];
            int32_t code = -1;
            ASSERT_TRUE(engine.AddMeas(meas, code, errors, warnings)) << m;
        }
        ASSERT_TRUE(engine.EndInitialisation(errors));
    }

    MainLogCapture log;
    MultiplexerSettings saved = GlobalMultiplexerSettings();
    GeneratorFolder folder;
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    kr7test::SerialSim mux{kMuxPort, kr7test::ack_all};
    RecordingOutput outputs[3];
    std::vector<CString> errors, warnings;
    MeasEngine engine;
};

TEST_F(MeasEnginePositionsTest, FreeRunningModulesAreMeasuredPositionByPositionUntilAllAreDone)
{
    AddSpectra();
    ASSERT_TRUE(engine.HasMultiplexer());
    EXPECT_TRUE(device_loop_settings().multiplexerCycling);
    EXPECT_EQ(engine.Positions(), (std::vector<int32_t>{0, 1, 2}));
    ASSERT_TRUE(engine.Start(errors));
    // Nothing stops the engine: it ends once every position is done.
    ASSERT_TRUE(eventually([&] { return !engine.IsRunning(); }));
    const Commands sent = mux.Commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "INIT;");
    EXPECT_EQ(starting_with(sent, "MPX:"), (Commands{"MPX:0,ff;", "MPX:1,fe;", "MPX:2,fd;"}));
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        ASSERT_FALSE(outputs[m].readings.empty());
        EXPECT_EQ(peak_line(outputs[m]), 2 * (m + 1)); // 64, 128, 192 Hz at 32 Hz a line
    }
    engine.Close();
    EXPECT_FALSE(device_loop_settings().multiplexerCycling);
}

TEST_F(MeasEnginePositionsTest, ATriggeredModuleKeepsThePositionsCyclingUntilStopped)
{
    instrument.GetModul(1)->startMode = 1;
    AddSpectra();
    ASSERT_TRUE(engine.Start(errors));
    // Round and round: past the last position the first comes again.
    ASSERT_TRUE(eventually([&] { return starting_with(mux.Commands(), "MPX:").size() >= 5; }));
    EXPECT_TRUE(engine.IsRunning());
    engine.StopAll();
    engine.Close();
    const Commands switches = starting_with(mux.Commands(), "MPX:");
    const Commands cycle = {"MPX:0,ff;", "MPX:1,fe;", "MPX:2,fd;"};
    for (size_t i = 0; i < switches.size(); ++i)
        EXPECT_EQ(switches[i], cycle[i % 3]) << i;
}

TEST_F(MeasEnginePositionsTest, AFailingSwitchIsRetriedUntilTheEngineIsStopped)
{
    mux.SetReply([](const std::string&) { return std::string("ERR:2;"); });
    AddSpectra();
    ASSERT_TRUE(engine.Start(errors));
    ASSERT_TRUE(eventually([] { return device_loop_settings().multiplexerSwitching.load(); }));
    EXPECT_TRUE(engine.IsRunning());
    // The stop ends the retries; no module measured.
    engine.StopAll();
    engine.Close();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(device_loop_settings().multiplexerSwitching);
    for (const RecordingOutput& output : outputs)
        EXPECT_TRUE(output.readings.empty());
}

// A module whose pass fails gives its position up to the next one: at two
// or more positions its loop does not start the pass again by itself, the
// engine comes back to it on its next cycle.
TEST_F(MeasEnginePositionsTest, AModuleWhosePassFailsLeavesItsPositionToTheNext)
{
    const std::wstring generators = folder.dir.path().wstring();
    KR7Device::SetSourceFactory([generators](ModulSettings& modul) -> std::unique_ptr<SignalSource> {
        if (modul.modulIndex == 0) {
            // Its transfer never starts, so every pass of it fails.
            auto refusing = std::make_unique<boardtest::ChunkSource>(boardtest::make_header(1, 32768));
            refusing->startOk = false;
            return refusing;
        }
        std::unique_ptr<SignalSource> source = HwModul::CreateSource(modul);
        if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
            generator->SetGeneratorFolder(generators);
        return source;
    });
    AddSpectra();
    ASSERT_TRUE(engine.Start(errors));
    ASSERT_TRUE(eventually([&] { return !outputs[1].readings.empty() && !outputs[2].readings.empty(); }))
        << "the positions after the failing module were not measured";
    EXPECT_EQ(peak_line(outputs[1]), 4);
    EXPECT_EQ(peak_line(outputs[2]), 6);
    // Its position comes round again on the next cycle.
    ASSERT_TRUE(eventually([&] { return starting_with(mux.Commands(), "MPX:").size() >= 4; }));
    EXPECT_EQ(starting_with(mux.Commands(), "MPX:")[3], "MPX:0,ff;");
    EXPECT_TRUE(outputs[0].readings.empty());
    engine.StopAll();
    engine.Close();
}

TEST_F(MeasEnginePositionsTest, WithoutAMultiplexerOnlyTheFirstPositionIsMeasured)
{
    GlobalMultiplexerSettings().port = -1;
    AddSpectra();
    EXPECT_FALSE(engine.HasMultiplexer());
    EXPECT_FALSE(device_loop_settings().multiplexerCycling);
    ASSERT_TRUE(engine.Start(errors));
    ASSERT_TRUE(eventually([&] { return !engine.IsRunning(); }));
    EXPECT_FALSE(outputs[0].readings.empty());
    EXPECT_TRUE(outputs[1].readings.empty());
    EXPECT_TRUE(outputs[2].readings.empty());
    EXPECT_TRUE(mux.Commands().empty());
}

// An IO board keeps its system relay on while the modules measure without
// an error, and keeps the engine running until it is stopped.
TEST(MeasEngineIoBoards, TheIoBoardRunsBesideTheModulesAndDropsItsRelayOnAModuleError)
{
    struct Case {
        const char* name;
        bool generatorFile; // false: the module's generator file is missing
        bool relayDropped;
    };
    const Case cases[] = {{"healthy module", true, false}, {"module in error", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLogCapture log;
        SerialPortRegistry::Create();
        GeneratorFolder folder;
        kr7test::TempDir dir;
        const auto ini = dir.path() / "settings.ini";
        kr7test::write_bytes(ini, "[ONLINE BOARD]\nport=" + std::to_string(kIoPort) + "\nbaud=115200\n");
        kr7test::SerialSim board{kIoPort, [](const std::string& command) {
                                     return command == "TBI;" ? std::string("BIN:0,0;") : std::string("ACK;");
                                 }};
        ModulSettings modul;
        folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64}})");
        if (!c.generatorFile)
            modul.SetGeneratorSource(L"missing.json");
        RecordingOutput output;
        std::vector<CString> errors, warnings;
        {
            MeasEngine engine;
            engine.SetPeripheralsIni(ini.wstring());
            ASSERT_TRUE(engine.BeginInit(errors));
            EXPECT_EQ(engine.IoBoardCount(), 1u);
            MeasDefinition meas;
            meas.cell = spectrum_cell();
            meas.modul = &modul;
            meas.output = &output;
            int32_t code = -1;
            ASSERT_TRUE(engine.AddMeas(meas, code, errors, warnings));
            ASSERT_TRUE(engine.EndInitialisation(errors));
            ASSERT_TRUE(engine.Start(errors));
            if (c.relayDropped) {
                // The module stays in error between its attempts (which
                // pause): the relay goes off, and the board reads no input
                // while it is off.
                EXPECT_TRUE(
                    eventually([&] { return !starting_with(board.Commands(), "WDT:7d00;").empty(); }));
            } else {
                ASSERT_TRUE(eventually([&] { return !starting_with(board.Commands(), "TBI;").empty(); }));
                // The module's one reading is done; the board still runs.
                ASSERT_TRUE(eventually([&] { return output.ReadingCount() != 0; }));
                EXPECT_TRUE(engine.IsRunning());
            }
            engine.StopAll();
            engine.Close();
            EXPECT_FALSE(engine.IsRunning());
            EXPECT_EQ(engine.IoBoardCount(), 0u);
        }
        const Commands sent = board.Commands();
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(Commands(sent.begin(), sent.begin() + 3), (Commands{"INIT;", "RDY;", "WDT:2710;"}));
        EXPECT_EQ(starting_with(sent, "WDT:7d00;").empty(), !c.relayDropped);
        SerialPortRegistry::Destroy();
    }
}

namespace
{

constexpr int32_t kIoPort2 = 79;

std::unique_ptr<k7700::DataBuffer> binary_input(int32_t id, uint8_t input)
{
    k7700::MeasItem item;
    item.id = id;
    item.name = L"input";
    item.typeParam.SetType(k7700::DT_BINARY_INPUT, 0, true);
    item.typeParam.SetChannel(&input);
    return std::unique_ptr<k7700::DataBuffer>(k7700::DataBuffer::Create(&item, nullptr));
}

// A board that answers "TBI;" with `inputs` and acknowledges the rest.
kr7test::SerialSim::Reply board_with_inputs(std::string inputs)
{
    return [inputs](const std::string& command) {
        return command == "TBI;" ? "BIN:" + inputs + ",0;" : std::string("ACK;");
    };
}

// The settings of no board, one board, or two boards on ports 77 and 79.
std::filesystem::path boards_ini(const kr7test::TempDir& dir, int boards)
{
    const auto ini = dir.path() / "settings.ini";
    std::string text;
    if (boards >= 1)
        text += "[ONLINE BOARD]\nport=" + std::to_string(kIoPort) + "\nbaud=115200\n";
    if (boards == 2)
        text += "[ONLINE BOARD 2]\nport=" + std::to_string(kIoPort2) + "\nbaud=115200\n";
    kr7test::write_bytes(ini, text);
    return ini;
}

} // namespace

// Of two boards the second reads the inputs from 4 up, its own inputs
// following the first board's four; each binary input becomes the state of
// its bit while the boards run, with no module measuring.
TEST(MeasEngineIoBoards, BinaryInputsAreReadByTheBoardOfTheirInputNumber)
{
    MainLogCapture log;
    SerialPortRegistry::Create();
    kr7test::TempDir dir;
    kr7test::SerialSim first{kIoPort, board_with_inputs("6")};
    kr7test::SerialSim second{kIoPort2, board_with_inputs("2")};
    struct Input {
        uint8_t number;
        uint8_t state;
        size_t board;
    };
    const Input inputs[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {4, 0, 1}, {5, 1, 1}, {6, 0, 1}};
    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers;
    std::vector<CString> errors, warnings;
    {
        MeasEngine engine;
        engine.SetPeripheralsIni(boards_ini(dir, 2).wstring());
        ASSERT_TRUE(engine.BeginInit(errors));
        ASSERT_EQ(engine.IoBoardCount(), 2u);
        EXPECT_FALSE(engine.HasData());
        for (const Input& input : inputs) {
            buffers.push_back(binary_input(10 + input.number, input.number));
            int32_t code = -1;
            ASSERT_TRUE(engine.AddMeas(buffers.back().get(), {}, code, errors, warnings));
            EXPECT_EQ(code, 0);
            OnlineIoBoard* board = engine.IoBoard(input.board);
            EXPECT_NE(board->ProcessorOf(buffers.back().get()), nullptr) << int(input.number);
        }
        EXPECT_TRUE(engine.HasData());
        ASSERT_TRUE(engine.EndInitialisation(errors));
        ASSERT_TRUE(engine.Start(errors));
        ASSERT_TRUE(eventually([&] {
            return std::all_of(buffers.begin(), buffers.end(), [](const auto& b) {
                // The engine commits under the buffer's lock.
                std::lock_guard guard(b->GetLock());
                return b->commitCount > 0;
            });
        }));
        EXPECT_TRUE(engine.IsRunning());
        engine.StopAll();
        engine.Close();
    }
    for (size_t i = 0; i < buffers.size(); ++i) {
        SCOPED_TRACE(int(inputs[i].number));
        EXPECT_EQ(dynamic_cast<k7700::DataBufferBinary&>(*buffers[i]).state, inputs[i].state);
        EXPECT_EQ(uint32_t{buffers[i]->header.cellId}, uint32_t(10 + inputs[i].number));
    }
    EXPECT_EQ(starting_with(second.Commands(), "TBI;").empty(), false);
    SerialPortRegistry::Destroy();
}

// A binary input without a board, or one whose input number no board has,
// stays unmeasured; neither fails the measurement.
TEST(MeasEngineIoBoards, BinaryInputsNoBoardServesStayUnmeasured)
{
    struct Case {
        const char* name;
        int boards;
        uint8_t input;
        int32_t code;
    };
    const Case cases[] = {{"no board", 0, 1, 0}, {"input beyond the boards'", 1, 9, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainLogCapture log;
        SerialPortRegistry::Create();
        kr7test::TempDir dir;
        std::unique_ptr<k7700::DataBuffer> buffer = binary_input(3, c.input);
        std::vector<CString> errors, warnings;
        MeasEngine engine;
        engine.SetPeripheralsIni(boards_ini(dir, c.boards).wstring());
        ASSERT_TRUE(engine.BeginInit(errors));
        int32_t code = -1;
        EXPECT_TRUE(engine.AddMeas(buffer.get(), {}, code, errors, warnings));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(errors.empty(), c.code == 0);
        EXPECT_FALSE(engine.HasData());
        engine.Close();
        SerialPortRegistry::Destroy();
    }
}

// The alarm relays go to the first board, the current loops to the second
// (the only one when there is one); "loops.log" is opened for the first
// loops when the settings ask for it and stays while the engine lives.
TEST(MeasEngineIoBoards, RelaysAndLoopsGoToTheirBoards)
{
    struct Case {
        int boards;
        bool logLoops;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {2, true}};
    const std::vector<k7700::RelayDef> relays(2);
    const std::vector<k7700::CurrentLoopSetting> loops(3);
    const LoopsLogSettings saved = MeasEngine::GetLoopsLogSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boards);
        MainLogCapture log;
        SerialPortRegistry::Create();
        kr7test::TempDir dir;
        LoopsLogSettings settings;
        settings.on = c.logLoops;
        settings.directory = dir.path().wstring();
        MeasEngine::SetLoopsLogSettings(settings);
        std::vector<CString> errors;
        MeasEngine engine;
        engine.SetPeripheralsIni(boards_ini(dir, c.boards).wstring());
        ASSERT_TRUE(engine.BeginInit(errors));
        EXPECT_EQ(engine.SetRelays(relays), c.boards > 0);
        EXPECT_EQ(engine.SetLoops({}), c.boards > 0);
        EXPECT_EQ(engine.SetLoops(loops), c.boards > 0);
        if (c.boards > 0) {
            OnlineIoBoard& first = *engine.IoBoard(0);
            OnlineIoBoard& last = *engine.IoBoard(c.boards - 1);
            EXPECT_EQ(first.Relays().size(), 2u);
            EXPECT_EQ(last.Loops().size(), 3u);
            if (c.boards == 2) {
                EXPECT_TRUE(engine.IoBoard(1)->Relays().empty());
                EXPECT_TRUE(first.Loops().empty());
            }
            Logger* loopsLog = last.LoopsLog();
            EXPECT_EQ(loopsLog != nullptr, c.logLoops);
            if (loopsLog != nullptr) {
                EXPECT_NE(loopsLog->CurrentPath().find(L"loops"), std::wstring::npos);
                EXPECT_EQ(std::filesystem::path(loopsLog->CurrentPath()).parent_path(), dir.path());
                // Later lists log into the same file.
                EXPECT_TRUE(engine.SetLoops(loops));
                EXPECT_EQ(last.LoopsLog(), loopsLog);
            }
            // More loops than a board drives are refused whole.
            const std::vector<k7700::CurrentLoopSetting> tooMany(OnlineIoBoard::kMaxLoops + 1);
            EXPECT_FALSE(engine.SetLoops(tooMany));
            EXPECT_EQ(last.Loops().size(), 3u);
            EXPECT_EQ(log.Count("error: could not add 129 loops"), 1);
        }
        engine.Close();
        SerialPortRegistry::Destroy();
    }
    MeasEngine::SetLoopsLogSettings(saved);
}

// Each time the positions start over from the first, the boards see a new
// cycle; the first pass through the positions is none.
TEST_F(MeasEnginePositionsTest, EveryNewCycleOfThePositionsIsFlaggedOnTheIoBoards)
{
    kr7test::TempDir dir;
    kr7test::SerialSim board{kIoPort, board_with_inputs("0")};
    engine.SetPeripheralsIni(boards_ini(dir, 1).wstring());
    instrument.GetModul(1)->startMode = 1;
    AddSpectra();
    ASSERT_EQ(engine.IoBoardCount(), 1u);
    EXPECT_FALSE(engine.IoBoard(0)->TakeNewCycle());
    ASSERT_TRUE(engine.Start(errors));
    ASSERT_TRUE(eventually([&] { return engine.IoBoard(0)->TakeNewCycle(); }));
    EXPECT_GE(starting_with(mux.Commands(), "MPX:").size(), 3u);
    engine.StopAll();
    engine.Close();
}

// The control key starts a new cycle on every board.
TEST(MeasEngineIoBoards, TheControlKeyStartsANewCycleOnEveryBoard)
{
    MainLogCapture log;
    SerialPortRegistry::Create();
    kr7test::TempDir dir;
    std::vector<CString> errors;
    MeasEngine engine;
    engine.SetPeripheralsIni(boards_ini(dir, 2).wstring());
    ASSERT_TRUE(engine.BeginInit(errors));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_FALSE(engine.IoBoard(i)->TakeNewCycle());
    engine.PressControl();
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(engine.IoBoard(i)->TakeNewCycle());
        EXPECT_FALSE(engine.IoBoard(i)->TakeNewCycle());
    }
    engine.Close();
    SerialPortRegistry::Destroy();
}

// The temperature board's readings stand for the DC channel it is
// configured for, on the module of that channel.
TEST(MeasEngineTemperatureBoard, ItsTemperatureIsTheDcValueOfItsChannel)
{
    MainLogCapture log;
    SerialPortRegistry::Create();
    GeneratorFolder folder;
    kr7test::TempDir dir;
    const auto ini = dir.path() / "settings.ini";
    kr7test::write_bytes(
        ini, "[TEMPERATURE BOARD]\nport=" + std::to_string(kTemperaturePort) +
                 "\nbaud=115200\ndc channel=1\nfile path=" + (dir.path() / "t.log").string() + "\n");
    kr7test::SerialSim board{kTemperaturePort, [](const std::string&) { return std::string("1A,23.5;"); }};
    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    ModulSettings& modul = *instrument.GetModul(0);
    folder.Use(modul, R"({"AC1": {"type": "sine", "ampl": 1, "freq": 64},
                          "DC1": {"type": "dc", "value": 1000}, "DC2": {"type": "dc", "value": -3000}})");
    // Start mode 1: the DC value is read again and again until the stop.
    modul.startMode = 1;
    std::vector<CString> errors, warnings;
    RecordingOutput first, second;
    {
        MeasEngine engine;
        engine.SetInstrument(&instrument);
        engine.SetPeripheralsIni(ini.wstring());
        ASSERT_TRUE(engine.BeginInit(errors));
        ASSERT_TRUE(engine.HasTemperatureBoard());
        for (int channel = 0; channel < 2; ++channel) {
            MeasDefinition meas;
            meas.cell = overall_cell();
            meas.cell.dataType = k7700::DT_DC;
            meas.cell.dcChannels[0] = channel;
            meas.modul = &modul;
            meas.output = channel == 0 ? &first : &second;
            int32_t code = -1;
            ASSERT_TRUE(engine.AddMeas(meas, code, errors, warnings)) << channel;
        }
        ASSERT_TRUE(engine.EndInitialisation(errors));
        ASSERT_TRUE(engine.Start(errors));
        const bool taken = eventually([&] {
            engine.LockModuls();
            const bool found = !second.readings.empty() && second.readings.back().value == 23.5;
            engine.UnlockModuls();
            return found;
        });
        EXPECT_TRUE(taken);
        engine.StopAll();
        engine.Close();
        // The generator's DC value stays on the other channel.
        ASSERT_FALSE(first.readings.empty());
        EXPECT_GT(first.readings.back().value, 0.0);
        EXPECT_NE(first.readings.back().value, 23.5);
    }
    EXPECT_FALSE(starting_with(board.Commands(), "TEMP;").empty());
    SerialPortRegistry::Destroy();
}

} // namespace
