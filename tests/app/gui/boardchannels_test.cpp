// The channel set-up of the measuring boards follows the instrument's
// sensors before any measurement: a changed ICP supply goes to the
// simulated board when the next page opens, without a START.
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "engine/sources/boardcommand.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "tests/modules/modulwindow.h"
#include "tests/support/boardsim_control.h"
#include "tests/ui/key_table.h"
#include "text/channelnames.h"
#include "text/langtexts.h"
#include "ui/pages/screen.h"
#include "ui/widgets/keylegend.h"

#include <algorithm>
#include <vector>

namespace
{

using modultest::ModulWindow;

class BoardChannels : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        // No data volume to import from.
        GlobalSettings().useFlash = false;
    }
    // Every command code the simulated board received so far.
    std::vector<uint8_t> Commands()
    {
        std::vector<uint8_t> codes(4096);
        codes.resize(static_cast<size_t>(sim_.commands(0, codes.data(), static_cast<int32_t>(codes.size()))));
        return codes;
    }
    // The ICP supplies the board's last set-up command asked for.
    std::vector<bool> LastIcp()
    {
        boardlink::Packet setup{};
        sim_.lastSetup(0, setup.data());
        bool icp[4];
        boardlink::IcpStateOf(setup, icp);
        return std::vector<bool>(icp, icp + 4);
    }
    // The acting key (function keys and arrows) whose legend's first line
    // is `word`; 0 when none.
    static UINT KeyOffering(const std::wstring& word)
    {
        for (int k = 0; k <= KeyLegend::kUpKey; ++k) {
            if (!uitest::entry_acts(k, false))
                continue;
            const std::wstring text = uitest::entry_of(k, false).DisplayText().str();
            if (text.substr(0, text.find(L'\n')) == word)
                return uitest::entry_vk(k, false);
        }
        return 0;
    }
    BoardSimControl sim_;
};

// Started on two boards, the program's own start-up sizes the instrument
// and puts the module count in force for the formatters: the channel names
// carry their module letter.
TEST_P(BoardChannels, TwoBoardsFoundAtStartUpGiveTheChannelNamesTheirModuleLetter)
{
    sim_.reset(2);
    BoardTable::Clear();
    program_.reset();
    program_ = std::make_unique<modultest::ProgramStart>(work_.path(), KR7_BOARDSIM_PATH);
    StartWindow();
    ASSERT_EQ(GlobalInstrument().GetModulCount(), 2u);
    EXPECT_EQ(ModulChannelName(0, 1).str(), L"AC B5");
}

TEST_P(BoardChannels, AChangedIcpSupplyReachesTheBoardWhenAPageOpensBeforeStart)
{
    sim_.reset(1);
    sim_.setPace(1);
    BoardTable::Clear();
    program_.reset();
    program_ = std::make_unique<modultest::ProgramStart>(work_.path(), KR7_BOARDSIM_PATH);
    StartWindow();
    ASSERT_NE(GlobalInstrument().GetChannel(1), nullptr);

    // One measurement, started and stopped by its keys, gives
    // the board its set-up: the program then knows what the board was last
    // sent.
    Screen* page = SwitchTo<Screen>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    const UINT start = KeyOffering(lang::Buttons::Start());
    ASSERT_NE(start, 0u);
    Press(start);
    ASSERT_TRUE(RunUntil([&] {
        const std::vector<uint8_t> codes = Commands();
        return std::find(codes.begin(), codes.end(), boardlink::CMD_START) != codes.end();
    })) << "the stethoscope did not start the board";
    const UINT stop = KeyOffering(lang::Buttons::Stop());
    ASSERT_NE(stop, 0u);
    Press(stop);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); })) << "the stethoscope did not stop";
    const std::vector<bool> before = LastIcp();

    // The second channel's sensor is given the other supply, as its
    // settings or a profile would; the analyser's page opens.
    k7700::Sensor sensor = *GlobalInstrument().GetChannel(1);
    sensor.icp = !before[1];
    GlobalInstrument().SetChannel(1, sensor);
    const size_t sent = Commands().size();
    ASSERT_NE(SwitchTo<Screen>(MODUL_ANALYZER), nullptr);

    std::vector<bool> wanted = before;
    wanted[1] = sensor.icp;
    EXPECT_EQ(LastIcp(), wanted);
    const std::vector<uint8_t> commands = Commands();
    ASSERT_GE(commands.size(), sent);
    const std::vector<uint8_t> since(commands.begin() + static_cast<std::ptrdiff_t>(sent), commands.end());
    EXPECT_NE(std::find(since.begin(), since.end(), boardlink::CMD_SETUP), since.end());
    EXPECT_EQ(std::find(since.begin(), since.end(), boardlink::CMD_START), since.end());
    EXPECT_FALSE(AnyBoardChannelsDiffer());

    // Nothing changed: the next page sends nothing.
    const size_t settled = Commands().size();
    ASSERT_NE(SwitchTo<Screen>(MODUL_RUNUP), nullptr);
    EXPECT_EQ(Commands().size(), settled);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BoardChannels, ::testing::Values(0), uitest::LayoutName);

} // namespace
