// The motor-current page in the running window: the settings dialog opens
// with the page and makes the window; Enter measures the generated currents of
// a three-phase motor and shows the phases; Esc leaves, and the instrument
// has its own sensors again.

#include "modules/mcsa/gui/screenmodulmca.h"

#include "tests/modules/modulwindow.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/moduleglobals.h"
#include "model/buffer/databuffer_kinds.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/mystatusbar.h"

#include <cmath>

namespace
{

using modultest::ModulWindow;

std::wstring mca_status_field(Screen& page, int field)
{
    const CString* text = page.KeyStrip1().GetTextRef(field, CMyStatusBar::kLeft);
    return text ? text->str() : std::wstring();
}

// Answers every message box with Enter from a timer, keeping its texts;
// a timer leaves the test's own message pumps free to end.
class McaBoxAnswerer : public CWnd
{
  public:
    McaBoxAnswerer()
    {
        Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        SetTimer(1, 20, nullptr);
    }
    ~McaBoxAnswerer() override
    {
        KillTimer(1);
        DestroyWindow();
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        if (box != nullptr && box != answered_) {
            answered_ = box;
            shown.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            uitest::DialogScript::press(VK_RETURN);
        }
        return 0;
    }
    std::vector<std::wstring> shown;

  private:
    CWnd* answered_ = nullptr;
};

class Mca : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        GlobalModuleSettings().mca = McaSettings{};
        // A 50 Hz supply: three phase currents 120 degrees apart.
        Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 50, "phase": 0},)"
                 R"( "AC2": {"type": "sine", "ampl": 100, "freq": 50, "phase": 120},)"
                 R"( "AC3": {"type": "sine", "ampl": 100, "freq": 50, "phase": 240}})");
    }
    ScreenModulMca* OpenAccepting()
    {
        StartWindow();
        uitest::DialogScript script;
        script.key(VK_ESCAPE);
        script.start();
        auto* page = SwitchTo<ScreenModulMca>(MODUL_MCSA);
        EXPECT_TRUE(script.finished());
        return page;
    }
};

TEST_P(Mca, MeasuresTheCurrentsOfThreePhasesOnItsOwnSensors)
{
    // The page's sensor of channel 1 differs from the instrument's own.
    Instrument& instrument = GlobalInstrument();
    k7700::Sensor own = *instrument.GetChannel(0);
    k7700::Sensor current = own;
    current.sensitivity = own.sensitivity * 2;
    GlobalModuleSettings().mca.sensors[0] = current;

    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    EXPECT_EQ(mca_status_field(*page, 0), lang::Moduls::MCSA());
    EXPECT_EQ(instrument.GetChannel(0)->sensitivity, current.sensitivity);
    ASSERT_NE(dynamic_cast<k7700::DataBufferMca*>(page->Buffer()), nullptr);

    McaBoxAnswerer answerer;
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return page->Window() && page->Window()->ShownResult().valid; }));
    ASSERT_TRUE(RunUntil([&] { return page->Window()->DrawnWithResult(); }));
    const WndMca::Shown reading = page->Window()->ShownResult();
    EXPECT_NEAR(reading.lineFrequency, 50.0f, 1.0f);
    // 100 mV peak on 100 mV per unit: 0.707 RMS; phase 1 reads half of it
    // through the page's own sensor of twice the sensitivity.
    EXPECT_NEAR(reading.currents[1], 0.7071f, 0.02f);
    EXPECT_NEAR(reading.currents[2], 0.7071f, 0.02f);
    EXPECT_NEAR(reading.currents[0], reading.currents[1] / 2, 0.01f);
    // Balanced phases: 120 degrees between each pair.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(std::abs(reading.phasors[i]), 120.0f, 2.0f) << i;
    SettledScreenshot("mca_measured");

    // One result ends the measurement; Esc then leaves the page.
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return CurrentScreen() != page; }));
    // The instrument's own sensor is back; the page keeps its own.
    EXPECT_EQ(instrument.GetChannel(0)->sensitivity, own.sensitivity);
    EXPECT_EQ(GlobalModuleSettings().mca.sensors[0].sensitivity, current.sensitivity);
}

// At the end of a measurement the conditions of the motor's reading are
// told once in a message: the generated currents carry no speed.
TEST_P(Mca, TellsTheConditionsOfTheReadingOnceWhenItEnds)
{
    auto* page = OpenAccepting();
    ASSERT_NE(page, nullptr);
    McaBoxAnswerer answerer;
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    ASSERT_TRUE(page->Window()->ShownResult().valid);
    ASSERT_TRUE(RunUntil([&] { return !answerer.shown.empty(); }));
    EXPECT_EQ(answerer.shown, std::vector<std::wstring>{std::wstring(lang::Error::LoSpeed()) + L"|"});
    // Told once: the page stays quiet until the next measurement.
    wndtest::pump_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(answerer.shown.size(), 1u);
}

// An instrument of two AC channels for as long as it lives.
struct TwoChannelInstrument {
    TwoChannelInstrument() { GlobalInstrument().InitChannelsCnt(2, 2); }
    ~TwoChannelInstrument() { GlobalInstrument().InitChannelsCnt(4, 4); }
};

TEST_P(Mca, OpensWithOnePhaseOnAnInstrumentOfTwoChannels)
{
    StartWindow();
    TwoChannelInstrument two;
    ASSERT_EQ(GlobalInstrument().GetAcChannelCount(), 2u);
    uitest::DialogScript script;
    script.key(VK_ESCAPE);
    script.start();
    auto* page = SwitchTo<ScreenModulMca>(MODUL_MCSA);
    EXPECT_TRUE(script.finished());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    EXPECT_FALSE(ScreenModulMca::Params().threeChannels);
    ASSERT_NE(page->Buffer(), nullptr);
    EXPECT_FALSE(page->Buffer()->GetItem().typeParam.params.mcsa.threeChannels);

    // Phase 1 alone is measured.
    McaBoxAnswerer answerer;
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return page->Window()->ShownResult().valid; }));
    const WndMca::Shown reading = page->Window()->ShownResult();
    EXPECT_NEAR(reading.currents[0], 0.7071f, 0.02f);
    EXPECT_NEAR(reading.lineFrequency, 50.0f, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Mca, ::testing::Values(0, 2));

} // namespace
