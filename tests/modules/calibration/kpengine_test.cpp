/*
 * Runs a calibration engine against a simulated board and compares its results with the tones the
 * simulator was told to produce. One test goes the way a station does, with text commands over a
 * serial link that a second thread passes to the engine; the others hand settings to the engine
 * directly and read its state back. The engine measures on its own thread, so the tests poll it
 * against a deadline and stop it. They wait until it has ended before they look at what the run
 * left on the board, in the channels or in the error text.
 */
#include "modules/calibration/kpengine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/instrument/instrument.h"
#include "device/instrument/machinefacts.h"
#include "device/instrument/modulsettings.h"
#include "device/links/commdev.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "kr7_test_paths.h"
#include "modules/calibration/kpthread.h"
#include "tests/support/board_sources.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/stationsim.h"

namespace
{

// Answers no to both questions, so nothing in these tests depends on the machine they run on.
struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// The amplitude and frequency lists of a "g" reply "1:n a... n f... ;".
bool ParseResults(const std::string& reply, std::vector<double>& a, std::vector<double>& f)
{
    // Any other reply leaves both lists as they were, so a caller that polls can ignore the result
    // and ask again.
    if (reply.rfind("1:", 0) != 0)
        return false;
    // Cuts the two leading characters and the closing semicolon: "1:2 3 4 2 5 6;" has 14
    // characters, the 11 from the third on are "2 3 4 2 5 6", and the lists become {3, 4} and {5,
    // 6}.
    std::istringstream in(reply.substr(2, reply.size() - 3));
    size_t n = 0;
    in >> n;
    a.resize(n);
    for (double& v : a)
        in >> v;
    in >> n;
    f.resize(n);
    for (double& v : f)
        in >> v;
    // A failed read makes the later ones fail too, so this one check covers both counts and all
    // values. The lists may already have been resized by then.
    return !in.fail();
}

class KpEngineBoardTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        kr7test::use_simulated_board(sim);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        instrument.InitCnt(1, 1);
        ModulSettings* modul = instrument.GetModul(0);
        ASSERT_NE(modul, nullptr);
        modul->sourceKind = SOURCE_BOARD;
        // ICP starts switched on everywhere, so finding it off after a run shows that the run
        // changed it.
        for (uint32_t c = 0; c < 4; ++c) {
            k7700::Sensor sensor = *instrument.GetChannel(c);
            sensor.icp = true;
            instrument.SetChannel(c, sensor);
        }
    }
    // The tests hold their engines as locals, which are gone before the simulated board is given
    // up here.
    void TearDown() override { kr7test::leave_simulated_board(sim); }

    // Declared before the instrument, which is constructed from it.
    NoFacts facts;
    Instrument instrument{facts};
    BoardSimControl sim;
};

// A whole calibration as a station runs it: settings, start, polls until
// five measurements are in, stop. The simulated sensor gives `counts` per
// m/s2 at 159.15 Hz; the computed sensitivity must be that one.
TEST_F(KpEngineBoardTest, StationRunFindsTheSimulatedSensitivity)
{
    const double excitation = 10.0; // m/s2 peak, as the station's exciter
    const double sensitivity = 5e4; // counts per m/s2 of the simulated sensor
    // The tone's amplitude is in counts: 5e4 counts per m/s2 times 10 m/s2 gives a peak of 5e5. It
    // is put on channel 1, the channel the station's settings select.
    sim.setTone(0, 1, 159.15, sensitivity * excitation);
    sim.setNoise(0, 7, 0);

    KpEngine engine(instrument);
    kr7test::StationSim station;
    CommDevSerial port(50, 1000);
    ASSERT_TRUE(port.Open(station.Path()));
    // Declared after the port and the engine it points to, so it is destroyed before them.
    KpThread thread(&port, &engine, [this] { return instrument.GetSerialNumber(); });
    ASSERT_TRUE(thread.Start());

    EXPECT_EQ(station.Ask("v;"), "1:3;");
    EXPECT_EQ(station.Ask("s:meas.board.channel=1,meas.sensor.unit=m/s2,output.unit=m/s2,"
                          "meas.proc.settlingLen=8192,meas.proc.measLen=16384,meas.proc.measCnt=5,"
                          "output.tolerance=1;"),
              "1;");
    EXPECT_EQ(station.Ask("X;"), "1;");
    std::vector<double> amplitudes, frequencies;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Five is the measCnt sent above. The time limit ends the loop if the results never come, and
    // the size check after it then fails.
    while (amplitudes.size() < 5 && std::chrono::steady_clock::now() < limit) {
        const std::string reply = station.Ask("g;");
        // A refusal ends the test at once with both error texts, instead of using up the two
        // minutes.
        ASSERT_NE(reply, "0;") << engine.GetErrorText() << " / " << thread.GetErrorText();
        ParseResults(reply, amplitudes, frequencies);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(station.Ask("x;"), "1;");
    ASSERT_EQ(amplitudes.size(), 5u);
    EXPECT_TRUE(thread.IsOk()) << thread.GetErrorText();
    EXPECT_TRUE(engine.IsOk()) << engine.GetErrorText();
    // The engine's thread sets up the board and the channels' settings:
    // they are read once it has ended.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine.IsRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(engine.IsRunning());
    EXPECT_EQ(sim.isStreaming(0), 0);
    const double scale = engine.Handler().Decoder().Scale(1);
    ASSERT_GT(scale, 0.0);

    // Only the measured channel kept its ICP supply.
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_EQ(instrument.GetChannel(c)->icp, false) << c;

    // The square root of 2 turns an RMS amplitude into a peak, the scale turns it back into
    // counts, and the excitation makes it counts per m/s2. A median of 353553 times the scale
    // gives 5e5 counts, and divided by 10 the expected 5e4.
    const double measured = KpMedian(amplitudes) * std::sqrt(2.0) / scale / excitation;
    const double tolerance = 1.0; // percent, as sent
    // One percent of 5e4 allows a difference of 500 counts per m/s2.
    EXPECT_LE(KpPercentOf(sensitivity, measured - sensitivity), tolerance) << measured;
    // The spread of the five values is checked apart from their accuracy, with a tighter limit of
    // half a percent around their median.
    EXPECT_LE(KpPercentOf(KpMedian(amplitudes), KpMaxDeviation(KpMedian(amplitudes), amplitudes)), 0.5);
    for (double f : frequencies)
        EXPECT_NEAR(f, 159.15, 0.05);
}

TEST_F(KpEngineBoardTest, SettingsAndErrorsThroughTheExchanges)
{
    KpEngine engine(instrument);
    KpSettings settings;
    KpResults results;
    bool settingsChanged = false, resultsChanged = false;
    KpSettings page;
    page.stamp = KpNewStamp();
    page.meas.board.channel = 4; // beyond one module of four channels
    engine.SetSettings(page);
    engine.GetState(settings, results, settingsChanged, resultsChanged);
    EXPECT_TRUE(settingsChanged);
    EXPECT_TRUE(resultsChanged);
    // Nothing happened since the last call, so both flags must come back false: a change is
    // reported once.
    engine.GetState(settings, results, settingsChanged, resultsChanged);
    EXPECT_FALSE(settingsChanged);
    EXPECT_FALSE(resultsChanged);

    // Starting succeeds even with the impossible channel; the error appears only once the engine's
    // run has ended.
    ASSERT_TRUE(engine.Start());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine.IsRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.IsOk());
    EXPECT_EQ(engine.GetErrorText(), L"error get modul");
    engine.SetError(L"second"); // kept: the first error
    EXPECT_EQ(engine.GetErrorText(), L"error get modul");
}

// Settings handed in while the engine runs: with the default board part a
// new measurement on the same source set-up, otherwise a new pass that sets
// the board up again (here on another channel).
// "Turn off hp" reaches the board: its set-up switches the codec's
// high-pass off (both bits of the set-up's byte 3), and only then.
TEST_F(KpEngineBoardTest, TurnOffHpSwitchesTheBoardsHighPassOff)
{
    for (const bool off : {true, false}) {
        SCOPED_TRACE(off);
        // The wait below takes a set-up count of one as this pass's own, so nothing may be left
        // over from the pass before.
        sim.reset(1);
        sim.setPace(0);
        sim.setTone(0, 0, 100, 4e5);
        KpEngine engine(instrument);
        KpSettings settings;
        settings.stamp = KpNewStamp();
        settings.meas.board.turnOffHipass = off;
        settings.meas.proc = {4096, 8192, 1, 0, 4};
        engine.SetSettings(settings);
        ASSERT_TRUE(engine.Start());
        uint8_t packet[62] = {};
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Only the set-up matters here, so the engine is stopped as soon as one has arrived,
        // without waiting for a measurement.
        while (sim.lastSetup(0, packet) < 1 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        engine.Stop();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine.IsRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The set-ups the board took (a restart sends another), the last one
        // into the packet.
        ASSERT_GE(sim.lastSetup(0, packet), 1) << "no set-up reached the board: " << engine.GetErrorText();
        // The mask leaves the byte's other bits out of the comparison.
        EXPECT_EQ(packet[3] & 0x03, off ? 0x03 : 0x00);
    }
}

// The measured frequency shows that the new settings took effect, and the number of stream starts
// shows whether the board was set up again for them.
TEST_F(KpEngineBoardTest, SettingsDuringARunRestartOnlyForAnotherBoardPart)
{
    sim.setTone(0, 0, 100, 4e5);
    sim.setTone(0, 2, 250, 4e5);
    struct Case {
        const char* name;
        uint8_t firstChannel;
        uint8_t secondChannel;
        double secondHz;
        int passes;
    };
    // The first case stays on channel 0 and may start the stream once; the second moves from
    // channel 1 to channel 2 and must start it twice.
    const Case cases[] = {{"same source", 0, 0, 100, 1}, {"new pass", 1, 2, 250, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.reset(1);
        sim.setPace(0);
        // Each channel gets its own frequency, so the frequency found tells which channel was
        // measured. The tones lie at least 59 Hz apart, far more than the 0.5 Hz allowed below.
        sim.setTone(0, 0, 100, 4e5);
        sim.setTone(0, 1, 159.15, 4e5);
        sim.setTone(0, 2, 250, 4e5);
        KpEngine engine(instrument);
        KpSettings settings;
        settings.stamp = KpNewStamp();
        settings.meas.board.channel = c.firstChannel;
        settings.meas.proc = {4096, 8192, 1, 0, 4};
        engine.SetSettings(settings);
        ASSERT_TRUE(engine.Start());
        KpSettings seen;
        KpResults results;
        bool settingsChanged = false, resultsChanged = false;
        // Looks at the latest result only, and gives up early when the engine ends, so a failed
        // run is reported without waiting out the minute.
        const auto waitFor = [&](double hz) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < limit && engine.IsRunning()) {
                engine.GetState(seen, results, settingsChanged, resultsChanged);
                if (!results.b.empty() && std::fabs(results.b.back() - hz) < 0.5)
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return false;
        };
        ASSERT_TRUE(waitFor(c.firstChannel == 0 ? 100 : 159.15)) << engine.GetErrorText();
        settings.stamp = KpNewStamp();
        settings.meas.board.channel = c.secondChannel;
        // The measurement length is not in the board part, so changing it must not cause another
        // pass by itself.
        settings.meas.proc.measLen = 4096;
        engine.SetSettings(settings);
        ASSERT_TRUE(waitFor(c.secondHz)) << engine.GetErrorText();
        engine.Stop();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine.IsRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        uint8_t codes[256];
        const int32_t n = sim.commands(0, codes, 256);
        // A negative count is taken as zero, which keeps the range valid; the expected number of
        // starts then fails the check.
        EXPECT_EQ(std::count(codes, codes + std::max(n, 0), uint8_t{0xDE}), c.passes); // stream starts
        EXPECT_TRUE(engine.IsOk()) << engine.GetErrorText();
    }
}

} // namespace
