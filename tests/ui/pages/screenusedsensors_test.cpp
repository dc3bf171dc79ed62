// The check of the sensors a measurement uses: what the user is shown, when,
// and which sensors become the instrument's.

#include "ui/pages/screen.h"

#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "model/project/measpoint.h"
#include "platform/gui/msgloop.h"
#include "text/channelnames.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "ui/dialogs/msgdlg.h"

#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{

using uitest::DialogScript;

class CountingBoards : public BoardChannelService
{
  public:
    bool AnyDiffers() override { return true; }
    void SendChanged() override { ++sent; }
    int sent = 0;
};

struct CheckPage : uitest::TestPage {
    bool HasMeasList() override { return measList; }
    bool measList = false;
};

k7700::Sensor named(const char* name, int32_t direction, float sensitivity)
{
    k7700::Sensor s;
    std::strncpy(s.name, name, k7700::kSensorNameCapacity);
    s.sensorKind = direction;
    s.sensitivity = sensitivity;
    return s;
}

// Two modules on two boards, fresh records; a measuring point of two nodes.
class UsedSensorsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Instrument& instrument = GlobalInstrument();
        kr7test::discover_instrument(instrument, 1, 3); // other counts: the records start afresh
        kr7test::discover_instrument(instrument, 2);
        SetBoardChannelService(&boards);
        ASSERT_TRUE(page.Create(env.main()));
        boards.sent = 0; // the page sends the set-up when it opens
        point.EnsureChain(2);
    }
    void TearDown() override
    {
        SetBoardChannelService(nullptr);
        // Fresh records for the next test.
        kr7test::discover_instrument(1, 3);
    }

    // Runs the check; a box that comes up is kept and closed. `usedDc`
    // keeps the DC channels the check hands back.
    bool Check(const std::set<uint8_t>& ac, std::set<uint8_t> dc = {})
    {
        title.clear();
        detail.clear();
        DialogScript script;
        script.then([this] {
            if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                title = box->MainText().str();
                detail = box->DetailText().str();
                box->EndModalLoop(msgbtn::Ok);
            }
        });
        script.start();
        bool shown = false;
        page.CheckUsedSensors(point, ac, dc, &shown);
        usedDc = dc;
        gui::PumpMessages(false);
        return shown;
    }

    uitest::UiEnvironment env{0};
    CountingBoards boards;
    CheckPage page;
    k7700::MeasPointSettings point;
    std::wstring title, detail;
    std::set<uint8_t> usedDc;

  private:
};

TEST_F(UsedSensorsTest, AnEqualSensorIsShownAtItsFirstUseOnlyAndNotCopied)
{
    Instrument& instrument = GlobalInstrument();
    const k7700::Sensor acc = named("Acc", 0, 100);
    instrument.SetChannel(1, acc);
    point.sensors[1] = acc;
    point.sensors[1].extra = 7; // not compared: a copy would show here
    EXPECT_TRUE(Check({1}));
    EXPECT_TRUE(usedDc.empty()) << "only a displacement probe brings its gap channel";
    EXPECT_EQ(title, lang::Common::UsedSensor());
    EXPECT_EQ(detail, L"Acc A " + lang::Common::PrepositionOn_OnChannel() + L" " + ChannelName(1).str() +
                          L": " + SensorText(acc, nullptr, false).str());
    EXPECT_EQ(instrument.GetChannel(1)->extra, 0u);
    EXPECT_EQ(boards.sent, 1);

    EXPECT_FALSE(Check({1}));
    EXPECT_TRUE(title.empty());
    EXPECT_EQ(boards.sent, 1);
}

TEST_F(UsedSensorsTest, ADifferentProbeAndTheGapChannelItNamesBecomeTheInstruments)
{
    Instrument& instrument = GlobalInstrument();
    // Board 1, slot 0: a displacement probe whose gap is DC slot 1 of its
    // board, global DC channel 5, which the caller did not list.
    k7700::MeasPointSettings* second = point.GetLink(1);
    second->sensors[0] = named("Probe", 2, 8);
    second->sensors[0].unit = k7700::units::um;
    second->sensors[0].option = 1;
    std::strncpy(second->sensor_types[1].name, "Gap", k7700::kSensorNameCapacity);
    second->sensor_types[1].sensitivity = 8;
    second->settling_prolongation = 12;
    // An empty slot in use contributes nothing.
    std::memset(point.sensors[2].name, 0, sizeof(point.sensors[2].name));
    point.sensors[2].unit = k7700::units::None;
    const k7700::Sensor untouched = named("Old", 1, 50);
    instrument.SetChannel(2, untouched);

    EXPECT_TRUE(Check({2, 4}));
    EXPECT_EQ(usedDc, std::set<uint8_t>{5}) << "the caller learns the gap channel";
    EXPECT_EQ(title, lang::Common::UsedSensors());
    EXPECT_NE(detail.find(L"Probe X"), std::wstring::npos) << detail;
    EXPECT_NE(detail.find(L"Gap A"), std::wstring::npos) << detail;
    EXPECT_EQ(std::count(detail.begin(), detail.end(), L'\n'), 1);
    EXPECT_STREQ(instrument.GetChannel(4)->name, "Probe");
    EXPECT_EQ(instrument.GetChannel(4)->unit, k7700::units::um);
    EXPECT_STREQ(instrument.GetDcChannel(5)->name, "Gap");
    EXPECT_STREQ(instrument.GetDcChannel(1)->name, "");
    EXPECT_EQ(*instrument.GetChannel(2), untouched);
    EXPECT_EQ(instrument.GetModul(1)->settlingProlongation, 12u);
    EXPECT_EQ(boards.sent, 1);
}

TEST_F(UsedSensorsTest, APageWithAMeasurementListInstallsTheSensorsWithoutAsking)
{
    page.measList = true;
    point.sensors[0] = named("Fan", 4, 10);
    EXPECT_TRUE(Check({0}));
    EXPECT_TRUE(title.empty());
    EXPECT_STREQ(GlobalInstrument().GetChannel(0)->name, "Fan");
    EXPECT_EQ(GlobalInstrument().GetChannel(0)->sensorKind, 4);
}

TEST_F(UsedSensorsTest, NodesBeyondTheInstrumentsBoardsAreIgnored)
{
    point.EnsureChain(3);
    point.GetLink(2)->sensors[0] = named("Far", 0, 1);
    EXPECT_FALSE(Check({8}));
    EXPECT_TRUE(title.empty());
}

} // namespace
