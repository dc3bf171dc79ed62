#include "modules/calibration/kpthread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/instrument/instrument.h"
#include "device/instrument/machinefacts.h"
#include "device/links/commdev.h"
#include "modules/calibration/kpengine.h"
#include "tests/support/stationsim.h"

namespace
{

struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// The station thread on the instrument's end of a pseudo-terminal, acting
// on an engine of an instrument without modules.
class KpThreadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.Open(station.Path()));
        thread = std::make_unique<KpThread>(&port, &engine, [] { return std::wstring(L"KR7-0042"); });
        ASSERT_TRUE(thread->Start());
    }
    void TearDown() override
    {
        thread.reset();
        port.Close();
    }

    NoFacts facts;
    Instrument instrument{facts};
    KpEngine engine{instrument};
    kr7test::StationSim station;
    CommDevSerial port{50, 1000};
    std::unique_ptr<KpThread> thread;
};

TEST_F(KpThreadTest, CommandsGetTheirReplies)
{
    struct Case {
        std::string sent;
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {"v;n;", {"1:3;", "1:KR7-0042;"}}, // two commands in one transfer
        {"q;", {"?;"}},
        {"s;", {"1;"}},    // no payload: only a new stamp
        {"abcv;", {"?;"}}, // the first byte decides
        {"s:meas.board.channel=1,output.unit=g;", {"1;"}},
        {"g;", {"0;"}}, // the engine does not run
    };
    for (const Case& c : cases) {
        station.Send(c.sent);
        for (const std::string& reply : c.replies)
            EXPECT_EQ(station.Receive(), reply) << c.sent;
    }
    EXPECT_TRUE(thread->IsOk()) << thread->GetErrorText();
    KpSettings settings;
    KpResults results;
    bool settingsChanged = false, resultsChanged = false;
    engine.GetState(settings, results, settingsChanged, resultsChanged);
    EXPECT_TRUE(settingsChanged);
    EXPECT_EQ(settings.meas.board.channel, 1);
    EXPECT_EQ(settings.output.unit, L"g");
}

TEST_F(KpThreadTest, SplitSettingsAreAnsweredOnceWhenComplete)
{
    station.Send("s:meas.board.");
    EXPECT_EQ(station.Receive(300), ""); // no ";" yet
    station.Send("channel=3;v;");
    EXPECT_EQ(station.Receive(), "1;");
    EXPECT_EQ(station.Receive(), "1:3;");
    KpSettings settings;
    KpResults results;
    bool settingsChanged = false, resultsChanged = false;
    engine.GetState(settings, results, settingsChanged, resultsChanged);
    EXPECT_EQ(settings.meas.board.channel, 3);
    // New settings empty the results and give them a new stamp.
    EXPECT_TRUE(resultsChanged);
    EXPECT_TRUE(results.a.empty());
}

TEST_F(KpThreadTest, PollBeforeSettingsEndsTheStationWork)
{
    KpSettings page;
    page.stamp = KpNewStamp();
    engine.SetSettings(page); // as the page hands them in
    EXPECT_EQ(station.Ask("g;"), "0;");
    EXPECT_EQ(station.Ask("v;", 600), ""); // the thread ended
    EXPECT_FALSE(thread->IsOk());
    EXPECT_EQ(thread->GetErrorText(), L"Unexpected cfg");
}

TEST_F(KpThreadTest, StopEndsTheThreadAndAFailedStartIsTheEngines)
{
    EXPECT_EQ(station.Ask("s:meas.board.channel=4;"), "1;");
    EXPECT_EQ(station.Ask("X;"), "1;"); // no module: the engine fails at once
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (engine.IsRunning() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(engine.GetErrorText(), L"error get modul");
    EXPECT_EQ(station.Ask("g;"), "0;");
    EXPECT_EQ(station.Ask("x;"), "1;");
    EXPECT_EQ(station.Ask("v;", 600), "");
    EXPECT_TRUE(thread->IsOk());
}

TEST_F(KpThreadTest, GarbageWithoutDelimiterIsDroppedAtItsBound)
{
    // Short garbage stays and its first byte decides the next packet...
    EXPECT_EQ(station.Ask("zzv;"), "?;");
    // ...but a run of 64 KiB without ";" is dropped, so it cannot fill
    // the memory, and the command after it is understood.
    station.Send(std::string(65536, 'z'));
    EXPECT_EQ(station.Ask("v;"), "1:3;");
    EXPECT_TRUE(thread->IsOk());
}

TEST(KpReplyTest, ResultsTextListsAmplitudesThenFrequencies)
{
    KpResults results;
    EXPECT_EQ(KpMakeReply('1', KpResultsText(results)), "1:0 0 ;");
    results.a = {0.9875, 0.98761};
    results.b = {159.2, 159.21};
    EXPECT_EQ(KpMakeReply('1', KpResultsText(results)), "1:2 0.9875 0.98761 2 159.2 159.21 ;");
    EXPECT_EQ(KpMakeReply('?', ""), "?;");
}

TEST(KpOpenPortTest, MissingConverterIsReported)
{
    CommDevFtdi port; // no driver loaded
    KpThread thread(&port, nullptr);
    KpOpenPort(port, thread, KpConnection(), 500, 500);
    EXPECT_FALSE(thread.IsOk());
    EXPECT_EQ(thread.GetErrorText().rfind(L"Error open", 0), 0u) << thread.GetErrorText();
}

} // namespace
