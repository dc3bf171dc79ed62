// The self-tests page from the running instrument window against the
// simulated board: stepping through the test screens, each statistics
// screen run with the board's words, the stroboscope's keys, the battery
// calibration that writes its constant into the board's flash only when
// asked to, keeping the old block when the write fails, and the page's
// keys with their legends in every layout.

#include "modules/calibration/gui/screenmodultests.h"

#include "app/iniconfig.h"
#include "graphs/gui/textwindow.h"
#include "modules/calibration/gui/testscreen.h"
#include "text/langtexts.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mystaticdisplay.h"

#include "calib_window.h"
#include "tests/ui/key_table.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace
{

using calibtest::CalibWindow;

// The simulated board's tones: 1000000 peak counts, in millivolts RMS at
// the input.
const double kToneMv = 1e6 * 0.0016450881958007813 / std::sqrt(2.0);

std::vector<std::wstring> texts(const std::vector<CString>& lines)
{
    std::vector<std::wstring> out;
    for (const CString& line : lines)
        out.push_back(line.str());
    return out;
}

// Advances the window clock from a message of its own, so that a box the
// tick opens runs its loop outside the script's step.
class ClockStep : public CWnd
{
  public:
    static constexpr UINT kAdvance = WM_APP + 201;
    explicit ClockStep(gui::ManualTimerSource& source) : source_(source)
    {
        Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
    }
    ~ClockStep() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kAdvance)
            return CWnd::WindowProc(message, wParam, lParam);
        source_.advance(25);
        return 0;
    }

  private:
    gui::ManualTimerSource& source_;
};

// The Tests page's window: the page once open, and the page opened from the
// launcher with the extended tests off (the three tests the board's own
// signal serves).
class TestsWindow : public CalibWindow
{
  protected:
    ScreenModulTests* page() const { return dynamic_cast<ScreenModulTests*>(dialog_->Page()); }
    ScreenModulTests* OpenBasicTests()
    {
        GlobalConfig().SetBool(L"TESTS", L"extended tests", false);
        start();
        open(MODUL_TESTS);
        return page();
    }
};

class TestsPage : public TestsWindow
{
  protected:
    void SetUp() override
    {
        CalibWindow::SetUp();
        GlobalConfig().SetBool(L"TESTS", L"extended tests", true);
    }
    void TearDown() override
    {
        ParamTextEntry() = nullptr;
        CalibWindow::TearDown();
    }

    std::wstring strip(int row) const
    {
        const CString* text = page()->KeyStrip1().GetTextRef(row, CMyStatusBar::kLeft);
        return text ? text->str() : std::wstring();
    }

    // Answers the next message box whose text is `text` with `bit`,
    // keeping its detail line.
    void answer(uitest::DialogScript& script, const std::wstring& text, uint32_t bit)
    {
        // The page's clock runs on while the script waits: the run that
        // asks the next question goes on meanwhile.
        script
            .when([this, text] {
                if (box() == nullptr)
                    clock_.PostMessage(ClockStep::kAdvance, 0, 0);
                return box() != nullptr && box()->MainText().str() == text;
            })
            .then([this, bit] {
                ExpectBoxOnTop();
                shown_.push_back(box()->MainText().str());
                details_.push_back(box()->DetailText().str());
                for (const auto& [vk, b] : box()->KeyMap())
                    if (b == bit) {
                        uitest::DialogScript::press(vk);
                        return;
                    }
                ADD_FAILURE() << "no key for the answer";
            });
    }

    // The open box is seen above the screen and its drawing surface: inside
    // its frame the picture of the window shows the box's own ground.
    void ExpectBoxOnTop()
    {
        gui::PumpMessages(false);
        CWnd* window = dialog_.get();
        const QImage picture = gui::compose_window_image(window);
        RECT r, origin;
        box()->GetWindowRect(&r);
        window->GetWindowRect(&origin);
        const QPoint inside(r.left - origin.left + 4, r.bottom - origin.top - 4);
        const QColor ground(picture.pixel(inside));
        EXPECT_GT(std::min({ground.red(), ground.green(), ground.blue()}), 200)
            << box()->MainText().str().size() << " chars of box at " << inside.x() << "," << inside.y();
        uitest::save_screenshot(picture, "tests_box_" + std::to_string(shown_.size()));
    }

    // Runs the current screen until its values were polled `polls` times,
    // then stops it with Enter.
    void run(size_t polls)
    {
        auto* stat = dynamic_cast<TestScreenStat*>(page()->CurrentTest());
        ASSERT_NE(stat, nullptr);
        press(VK_RETURN);
        ASSERT_TRUE(page()->IsMeasuring());
        ASSERT_TRUE(wait([&] { return stat->Values().count >= polls; }))
            << stat->Engine().GetErrorText() << " polls " << stat->Values().count;
        press(VK_RETURN);
        ASSERT_TRUE(wait([&] { return !page()->RunActive(); }));
    }

    std::array<uint8_t, kCalibBlockSize> flash()
    {
        std::array<uint8_t, kCalibBlockSize> bytes{};
        sim.flash(bytes.data());
        return bytes;
    }

    std::vector<std::wstring> shown_, details_;
    ClockStep clock_{timers_.source};
};

TEST_F(TestsPage, StatisticsScreensShowTheBoardsWords)
{
    // 25 Hz of tacho, 7.4 V, 20.0 °C inside, a failed outer sensor.
    sim.setStat(0, 12582912 / 25, 56721, 14658, 0xE12C);
    start();
    open(MODUL_TESTS);
    ScreenModulTests* tests = page();
    ASSERT_NE(tests, nullptr);
    ASSERT_EQ(tests->Count(), 6u);
    EXPECT_EQ(strip(0), L"Test 1 / 6");
    EXPECT_EQ(strip(1), L"Temperature / Battery");

    run(2);
    EXPECT_EQ(
        texts(tests->CurrentTest()->Lines()),
        (std::vector<std::wstring>{L"Tin: 20.0 \u00B0C", L"Tout: error I2C (0xe12c)", L"Vbat: 7.40 V"}));
    EXPECT_GE(log_.Count("ScreenModulTests starting meas"), 1);
    EXPECT_EQ(sim.isStreaming(0), 0);
    screenshot("tests_temperature");

    press(VK_F6);
    EXPECT_EQ(strip(0), L"Test 2 / 6");
    EXPECT_EQ(strip(1), L"Strobo");
    auto* strobo = dynamic_cast<TestScreenStrobo*>(tests->CurrentTest());
    ASSERT_NE(strobo, nullptr);
    // The side labels say what the lit arrows step; Up and Left show the
    // one arrow, Down and Right the other.
    const auto labels = [] {
        std::vector<std::wstring> texts;
        for (int i = 1; i <= 6; ++i)
            if (BtnLabel(i) != nullptr && BtnLabel(i)->shown && !BtnLabel(i)->text.IsEmpty())
                texts.push_back(BtnLabel(i)->text.str());
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    EXPECT_EQ(labels(), (std::vector<std::wstring>{L"Hz", L"RPM"}));
    const auto picture = [](int key) { return uitest::entry_of(key, false).picture; };
    EXPECT_EQ(picture(KeyLegend::kUpKey), picture(KeyLegend::kLeftKey));
    EXPECT_EQ(picture(KeyLegend::kDownKey), picture(KeyLegend::kRightKey));
    EXPECT_NE(picture(KeyLegend::kUpKey), picture(KeyLegend::kDownKey));
    EXPECT_EQ(strobo->Plain(), nullptr) << "the statistics screens draw on themselves";
    // Typed values and steps stay within 1 to 111 Hz.
    std::vector<CString> typed = {L"0", L"20000", L"30", L"60"};
    std::vector<std::wstring> prompts;
    ParamTextEntry() = [&](const TextEntryRequest& r, CString& out) {
        prompts.push_back(r.prompt.str() + L"=" + r.initial.str());
        out = typed[prompts.size() - 1];
        return true;
    };
    struct Step {
        UINT key;
        double hz;
    };
    for (const Step s : {Step{VK_F10, 1.0}, Step{VK_DOWN, 1.0}, Step{VK_UP, 61.0 / 60.0}, Step{VK_F10, 111.0},
                         Step{VK_LEFT, 111.0}, Step{VK_RIGHT, 110.0}, Step{VK_TAB, 30.0}}) {
        press(s.key);
        EXPECT_NEAR(strobo->ShownFrequency(), s.hz, 1e-4) << s.key;
    }
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"RPM=60", L"RPM=61", L"Hz=110"}));
    EXPECT_EQ(texts(strobo->Lines()), (std::vector<std::wstring>{L"USER", L"30 Hz", L"1.8e+03 RPM"}));
    // TACHO: the board's period word gives the frequency.
    press(VK_ESCAPE);
    run(2);
    EXPECT_EQ(texts(strobo->Lines()), (std::vector<std::wstring>{L"TACHO", L"25 Hz", L"1.5e+03 RPM"}));
    screenshot("tests_strobo");
    // The arrows' legend is off in TACHO, but they still step the set
    // frequency (30 Hz + 1), which the RPM entry then offers.
    EXPECT_TRUE(labels().empty());
    press(VK_LEFT);
    EXPECT_EQ(texts(strobo->Lines()).front(), L"TACHO");
    press(VK_F10);
    EXPECT_EQ(prompts.back(), L"RPM=1.86e+03");
    EXPECT_NEAR(strobo->ShownFrequency(), 1.0, 1e-4);

    press(VK_F6);
    EXPECT_EQ(strip(1), L"ICP Separation");
    press(VK_F6);
    EXPECT_EQ(strip(1), L"Calibration AC");
    press(VK_F6);
    EXPECT_EQ(strip(1), L"Calibration DC");
    press(VK_F6);
    EXPECT_EQ(strip(0), L"Test 6 / 6");
    EXPECT_EQ(strip(1), L"Calibration Battery");
    press(VK_F6); // the last test: nothing
    EXPECT_EQ(strip(0), L"Test 6 / 6");
    for (size_t back = 5; back >= 1; --back) {
        press(VK_F5);
        EXPECT_EQ(tests->Current(), back - 1);
    }
}

// The calibration screens read their limits from the settings file as it
// stands: a maximum written there below the constant found marks it.
TEST_F(TestsPage, TheBatteryLimitsComeFromTheSettingsFile)
{
    sim.setStat(0, 0, 53657, 14658, 14658); // a constant of 1.05711
    start();
    GlobalConfig().SetDouble(L"TESTS", L"battery cal max", 1.0);
    ASSERT_TRUE(GlobalConfig().Save());
    // The store's own copy differs; the file decides.
    GlobalConfig().SetDouble(L"TESTS", L"battery cal max", 1.5);
    open(MODUL_TESTS);
    ASSERT_NE(page(), nullptr);
    for (int i = 0; i < 5; ++i)
        press(VK_F6);
    ASSERT_NE(dynamic_cast<TestScreenCalibBat*>(page()->CurrentTest()), nullptr);
    uitest::DialogScript script;
    answer(script, L"Battery calibration constants is not default!!!\nWrite default?", msgbtn::Yes);
    answer(script, L"Writing successful", msgbtn::Ok);
    answer(script, L"SET 7.4 V !!!", msgbtn::Ok);
    answer(script, L"Write battery calibration constant?", msgbtn::No);
    script.start();
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return script.finished() && !page()->RunActive(); }));
    ASSERT_EQ(details_.size(), 4u);
    EXPECT_EQ(details_[3], L"battery: 1.05711 WARNING");
}

TEST_F(TestsPage, BatteryCalibrationWritesTheCheckedConstantOnlyWhenAsked)
{
    // 7.0 V measured against the 7.4 V reference.
    sim.setStat(0, 0, 53657, 14658, 14658);
    start();
    open(MODUL_TESTS);
    ASSERT_NE(page(), nullptr);
    for (int i = 0; i < 5; ++i)
        press(VK_F6);
    auto* battery = dynamic_cast<TestScreenCalibBat*>(page()->CurrentTest());
    ASSERT_NE(battery, nullptr);
    ASSERT_NE(battery->Plain(), nullptr) << "a calibration screen draws on its framed surface";
    EXPECT_TRUE(battery->Plain()->IsWindowVisible());
    const auto before = flash();

    // The blank flash is not at its defaults: the default goes in first.
    uitest::DialogScript script;
    answer(script, L"Battery calibration constants is not default!!!\nWrite default?", msgbtn::Yes);
    answer(script, L"Writing successful", msgbtn::Ok);
    answer(script, L"SET 7.4 V !!!", msgbtn::Ok);
    answer(script, L"Write battery calibration constant?", msgbtn::Yes);
    answer(script, L"Writing successful", msgbtn::Ok);
    script.start();
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return script.finished() && !page()->RunActive(); }));
    ASSERT_EQ(details_.size(), 5u);
    EXPECT_EQ(details_[0], L"battery: cal = 0\n");
    EXPECT_EQ(details_[3], L"battery: 1.05711 ");
    EXPECT_EQ(battery->Phase(), 1);
    CalibBlock stored;
    stored.bytes = flash();
    EXPECT_FLOAT_EQ(stored.Battery(), static_cast<float>(7.4 / (53657 / 65536.0 * 8.55)));
    // Only the battery constant and the check byte changed.
    for (size_t i = 0; i < kCalibBlockSize; ++i) {
        if (i < 75 || (i > 78 && i != 527)) {
            EXPECT_EQ(stored.bytes[i], before[i]) << i;
        }
    }
    screenshot("tests_battery");
}

// The flash at its defaults, the screen on the battery calibration.
class BatteryCalibration : public TestsPage
{
  protected:
    TestScreenCalibBat* open_at_defaults(uint16_t batteryWord)
    {
        sim.setStat(0, 0, batteryWord, 14658, 14658);
        CalibBlock defaults;
        defaults.SetBattery(1.0f);
        EXPECT_EQ(WriteCalibBlock(defaults), FlashResult::Ok);
        start();
        open(MODUL_TESTS);
        if (page() == nullptr)
            return nullptr;
        for (int i = 0; i < 5; ++i)
            press(VK_F6);
        return dynamic_cast<TestScreenCalibBat*>(page()->CurrentTest());
    }
};

TEST_F(BatteryCalibration, ALowReadingWarnsAndAFailedWriteKeepsTheFlash)
{
    TestScreenCalibBat* battery = open_at_defaults(20000);
    ASSERT_NE(battery, nullptr);
    const auto before = flash();
    // At its defaults nothing is asked before the reference.
    uitest::DialogScript script;
    answer(script, L"SET 7.4 V !!!", msgbtn::Ok);
    answer(script, L"Write battery calibration constant?", msgbtn::Yes);
    answer(script, L"Error while reading flash!", msgbtn::Ok);
    script.start();
    sim.failWrites(0, 0xFE, 1);
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return script.finished() && !page()->RunActive(); }));
    EXPECT_EQ(shown_.front(), L"SET 7.4 V !!!");
    ASSERT_EQ(details_.size(), 3u);
    EXPECT_EQ(details_[1], L"battery: 2.83606 WARNING");
    EXPECT_EQ(flash(), before);
    EXPECT_EQ(battery->Phase(), 0);
}

TEST_F(BatteryCalibration, AReadingOfZeroVoltsWritesNothing)
{
    TestScreenCalibBat* battery = open_at_defaults(0);
    ASSERT_NE(battery, nullptr);
    const auto before = flash();
    uitest::DialogScript script;
    answer(script, L"SET 7.4 V !!!", msgbtn::Ok);
    answer(script, L"No battery calibration constant", msgbtn::Ok);
    script.start();
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return script.finished() && !page()->RunActive(); }));
    EXPECT_EQ(shown_, (std::vector<std::wstring>{L"SET 7.4 V !!!", L"No battery calibration constant"}));
    EXPECT_EQ(flash(), before);
    EXPECT_EQ(battery->Phase(), 0);
}

TEST_F(TestsPage, IcpSeparationMarksTheChannelOutsideItsLimits)
{
    // Channel 3's sensor gives nothing.
    sim.setTone(0, 2, 250, 0);
    sim.setNoise(0, 1, 0);
    ScreenModulTests* tests = OpenBasicTests();
    ASSERT_NE(tests, nullptr);
    ASSERT_EQ(tests->Count(), 3u);
    EXPECT_EQ(strip(0), L"Test 1 / 3");
    EXPECT_EQ(strip(1), L"ICP Separation");
    auto* icp = dynamic_cast<TestScreenIcp*>(tests->CurrentTest());
    ASSERT_NE(icp, nullptr);
    EXPECT_NE(icp->Plain(), nullptr);

    press(VK_F3); // ALL
    EXPECT_EQ(icp->Icp(), (std::array<bool, 4>{true, true, true, true}));
    for (uint32_t c = 0; c < 4; ++c)
        EXPECT_TRUE(GlobalInstrument().GetChannel(c)->icp) << c;
    press(VK_RETURN);
    ASSERT_TRUE(tests->IsMeasuring());
    ASSERT_TRUE(wait([&] {
        for (int c = 0; c < 4; ++c)
            if (icp->Value(c) == DBL_MAX)
                return false;
        return true;
    }));
    if (tests->RunActive())
        press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return !tests->RunActive(); }));
    icp->Tick();
    EXPECT_EQ(icp->Alarms(), (std::vector<bool>{false, false, true, false}));
    ASSERT_EQ(icp->Lines().size(), 4u);
    // The failed value only in the alarm colour, its line as the others.
    EXPECT_EQ(icp->Lines()[2].str(), L"AC 3: 0 mV");
    // With two or more channels on the pattern stays after the run.
    EXPECT_EQ(icp->Icp(), (std::array<bool, 4>{true, true, true, true}));
    screenshot("tests_icp");
}

// Enter while a notice of the running test is open only closes the notice;
// the next Enter stops the test.
TEST_F(TestsPage, EnterClosesAnOpenNoticeBeforeItStopsTheTest)
{
    ScreenModulTests* tests = OpenBasicTests();
    ASSERT_NE(tests, nullptr);
    press(VK_RETURN);
    ASSERT_TRUE(tests->IsMeasuring());
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    ASSERT_NE(gui, nullptr);
    gui->ShowNotice(L"Waiting for trigger");
    ASSERT_TRUE(gui->HasNotifyWnd());
    press(VK_RETURN);
    EXPECT_FALSE(gui->HasNotifyWnd());
    EXPECT_TRUE(tests->IsMeasuring());
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return !tests->IsMeasuring(); }));
}

TEST_F(TestsPage, IcpSeparationReadsEachChannelsToneOverWholeSeconds)
{
    // The board's own signal: tones of 50, 150, 250 and 350 Hz, each of
    // kToneMv. A reading of 65536 samples at 65536 Hz holds whole periods
    // of each, so it is the tone's level, not a part of a period more or
    // less of it.
    ScreenModulTests* tests = OpenBasicTests();
    ASSERT_NE(tests, nullptr);
    auto* icp = dynamic_cast<TestScreenIcp*>(tests->CurrentTest());
    ASSERT_NE(icp, nullptr);
    press(VK_RETURN);
    ASSERT_TRUE(tests->IsMeasuring());
    ASSERT_TRUE(wait([&] {
        for (int c = 0; c < 4; ++c)
            if (icp->Value(c) == DBL_MAX)
                return false;
        return true;
    }));
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(icp->Value(c), kToneMv, 0.002 * kToneMv) << "AC " << c + 1;
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return !tests->RunActive(); }));
    // A value measured with its supply off is far above the 0.2 mV allowed
    // then: it says it failed and against what, also after the end of the
    // run has switched a supply on for the next; a value measured with the
    // supply on (where the run stood when it was stopped decides which) is
    // within the 1 - 12000 mV allowed then.
    EXPECT_NE(icp->Icp(), (std::array<bool, 4>{false, false, false, false}));
    icp->Tick();
    ASSERT_EQ(icp->Lines().size(), 4u);
    for (size_t c = 0; c < 4; ++c) {
        const CString& line = icp->Lines()[c];
        const bool off = !icp->MeasuredIcp()[c];
        EXPECT_EQ(icp->Alarms()[c], off) << line.str();
        EXPECT_EQ(line.Right(3), CString(L" mV")) << line.str();
    }
    EXPECT_GE(std::count(icp->MeasuredIcp().begin(), icp->MeasuredIcp().end(), false), 3);
    screenshot("tests_icp_failed");
}

TEST_F(TestsPage, AcCalibrationWritesTheConstantsOfTheMeasuredChannels)
{
    // Each channel its own level: 1.0, 1.1, 1.2 and 1.3 times the first.
    for (int c = 0; c < 4; ++c)
        sim.setTone(0, c, 50.0 + 100.0 * c, 1e6 * (1.0 + 0.1 * c));
    ASSERT_NE(OpenBasicTests(), nullptr);
    press(VK_F6);
    EXPECT_EQ(strip(0), L"Test 2 / 3");
    EXPECT_EQ(strip(1), L"Calibration AC");
    auto* ac = dynamic_cast<TestScreenCalibAc*>(page()->CurrentTest());
    ASSERT_NE(ac, nullptr);
    EXPECT_NE(ac->Plain(), nullptr);

    // The blank flash is not at its defaults: they go in first.
    uitest::DialogScript script;
    answer(script, L"AC calibration constants are not default!!!\nWrite defaults?", msgbtn::Yes);
    answer(script, L"Writing successful", msgbtn::Ok);
    answer(script, L"SET 100 mV !!!", msgbtn::Ok);
    // All averages in, the user ends the run.
    script
        .when([&] {
            clock_.PostMessage(ClockStep::kAdvance, 0, 0);
            for (int c = 0; c < 4; ++c)
                if (!ac->Complete(c))
                    return false;
            return true;
        })
        .then([&] {
            if (page()->IsMeasuring())
                uitest::DialogScript::press(VK_RETURN);
        });
    answer(script, L"Write ac calibration constants?", msgbtn::Yes);
    answer(script, L"Writing successful", msgbtn::Ok);
    script.start();
    press(VK_RETURN);
    ASSERT_TRUE(wait([&] { return script.finished() && !page()->RunActive(); }));
    ASSERT_EQ(details_.size(), 5u);
    EXPECT_EQ(details_[0], L"AC 1: cal = 0\nAC 2: cal = 0\nAC 3: cal = 0\nAC 4: cal = 0\n");
    EXPECT_EQ(ac->Phase(), 1);
    CalibBlock stored;
    stored.bytes = flash();
    std::wstring expected;
    for (int c = 0; c < 4; ++c) {
        ASSERT_TRUE(ac->Complete(c)) << c;
        EXPECT_NEAR(ac->Value(c) / ac->Value(0), 1.0 + 0.1 * c, 0.01) << c;
        EXPECT_NEAR(ac->Value(c), kToneMv * (1.0 + 0.1 * c), 0.002 * kToneMv) << c;
        const auto constant = static_cast<float>(100.0 / ac->Value(c));
        EXPECT_EQ(stored.Ac(c), constant) << c;
        CString line;
        line.Format(L"AC %d: %g WARNING\n", c + 1, static_cast<double>(constant));
        expected += line.str();
    }
    // About 1.2 V against the 100 mV reference: far outside 0.5 to 1.5.
    EXPECT_EQ(details_[3], expected);
    EXPECT_EQ(ac->Corner().str(), L"8 / 8");
    screenshot("tests_calibration_ac");
}

// Runs the current measuring screen until all four channels have their
// averages, then ends the run as the user would.
void end_when_complete(uitest::DialogScript& script, TestScreenMeas* screen, ScreenModulTests* tests,
                       ClockStep& clock)
{
    script
        .when([screen, &clock] {
            clock.PostMessage(ClockStep::kAdvance, 0, 0);
            for (int c = 0; c < 4; ++c)
                if (!screen->Complete(c))
                    return false;
            return true;
        })
        .then([tests] {
            if (tests->IsMeasuring())
                uitest::DialogScript::press(VK_RETURN);
        });
}

TEST_F(TestsPage, DcCalibrationWritesOffsetsThenConstants)
{
    // The shorted inputs: a small offset of its own per channel.
    const std::array<int16_t, 4> zeroWords{40, -25, 0, 7};
    for (int c = 0; c < 4; ++c)
        sim.setDc(0, c, static_cast<uint16_t>(zeroWords[static_cast<size_t>(c)]));
    ASSERT_NE(OpenBasicTests(), nullptr);
    press(VK_F6);
    press(VK_F6);
    EXPECT_EQ(strip(0), L"Test 3 / 3");
    EXPECT_EQ(strip(1), L"Calibration DC");
    auto* dc = dynamic_cast<TestScreenCalibDc*>(page()->CurrentTest());
    ASSERT_NE(dc, nullptr);
    EXPECT_NE(dc->Plain(), nullptr);
    const auto blank = flash();

    // Phase 0: defaults first (the blank flash has none), then the offsets.
    {
        uitest::DialogScript script;
        answer(script, L"DC calibration constants are not default!!!\nWrite defaults?", msgbtn::Yes);
        answer(script, L"Writing successful", msgbtn::Ok);
        answer(script, L"SHORT ALL DC CHANNELS !!!", msgbtn::Ok);
        end_when_complete(script, dc, page(), clock_);
        answer(script, L"Write dc offsets?", msgbtn::Yes);
        answer(script, L"Writing successful", msgbtn::Ok);
        script.start();
        press(VK_RETURN);
        ASSERT_TRUE(wait([&] { return script.finished() && !page()->RunActive(); }));
    }
    ASSERT_EQ(details_.size(), 5u);
    EXPECT_EQ(details_[0], L"DC 1: cal = 0, off = 0\nDC 2: cal = 0, off = 0\nDC 3: cal = 0, off = 0\n"
                           L"DC 4: cal = 0, off = 0\n");
    EXPECT_EQ(dc->Phase(), 1);
    CalibBlock stored;
    stored.bytes = flash();
    std::array<double, 4> offsets{};
    for (int c = 0; c < 4; ++c) {
        offsets[static_cast<size_t>(c)] = dc->Value(c);
        // The board's DC word in steps of 0.7354736328125 mV.
        EXPECT_NEAR(dc->Value(c), zeroWords[static_cast<size_t>(c)] * 0.7354736328125e-3, 1e-6) << c;
        EXPECT_EQ(stored.DcZero(c), DcOffsetCount(dc->Value(c))) << c;
        EXPECT_EQ(stored.Dc(c), 1.0f) << c;
    }
    // The offsets keep their channels' order and signs.
    EXPECT_GT(offsets[0], offsets[3]);
    EXPECT_GT(offsets[3], offsets[2]);
    EXPECT_GT(offsets[2], offsets[1]);

    // Phase 1: each channel reads its own share of the reference.
    for (int c = 0; c < 4; ++c)
        sim.setDc(0, c, static_cast<uint16_t>(20000 + 2000 * c));
    {
        uitest::DialogScript script;
        answer(script, L"SET 24 V !!!", msgbtn::Ok);
        end_when_complete(script, dc, page(), clock_);
        answer(script, L"Write dc calibration constants?", msgbtn::Yes);
        answer(script, L"Writing successful", msgbtn::Ok);
        script.start();
        press(VK_RETURN);
        ASSERT_TRUE(wait([&] { return script.finished() && !page()->RunActive(); }));
    }
    EXPECT_EQ(dc->Phase(), 2);
    const CalibBlock before = stored;
    stored.bytes = flash();
    std::wstring expected;
    for (int c = 0; c < 4; ++c) {
        const auto constant = static_cast<float>(24.0 / dc->Value(c));
        EXPECT_EQ(stored.Dc(c), constant) << c;
        // The offsets of phase 0 stay.
        EXPECT_EQ(stored.DcZero(c), before.DcZero(c)) << c;
        CString line;
        line.Format(L"DC %d: %g %s\n", c + 1, static_cast<double>(constant),
                    OutsideLimits(constant, 0.5, 1.5) ? L"WARNING" : L"");
        expected += line.str();
    }
    EXPECT_EQ(details_[details_.size() - 2], expected);
    // The levels rise by channel, so the constants fall.
    EXPECT_GT(stored.Dc(0), stored.Dc(3));
    // Nothing but the DC fields and the check byte differ from the blank flash.
    for (size_t i = 0; i < kCalibBlockSize; ++i) {
        if (i < 50 || (i >= 74 && i != 527)) {
            EXPECT_EQ(stored.bytes[i], blank[i]) << i;
        }
    }
    EXPECT_EQ(dc->Corner().str(), L"32 / 32");
    screenshot("tests_calibration_dc");
}

// The page by its keys in every layout, each key found by the legend it
// shows: ALL switches every channel's ICP supply on and marks itself,
// START (Enter; on the panel, whose Enter shows only its arrow, a function
// key that says START) runs the ICP test and STOP ends it, NEXT shows the
// next test, and Main Screen leaves for the launcher; while the test runs
// only STOP acts.
class TestsPageKeys : public TestsWindow, public ::testing::WithParamInterface<int>
{
  protected:
    int Layout() const override { return GetParam(); }
    bool panel() const { return GetParam() >= 2; }
    std::wstring enter_legend() const
    {
        const int enter = panel() ? softkey::kEnter : KeyLegend::kEnterKey;
        return uitest::entry_of(enter, panel()).DisplayText().str();
    }
    std::wstring title() const
    {
        const CString* text = page()->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
        return text ? text->str() : std::wstring();
    }
    // The key that says `legend` as START and STOP are shown: Enter of the
    // key legend, a function key of the panel; 0 when none does.
    UINT run_key(const std::wstring& legend) const
    {
        if (panel())
            return uitest::key_showing(legend, true);
        return enter_legend() == legend ? VK_RETURN : 0;
    }
};

TEST_P(TestsPageKeys, StartNextAllAndBackActByTheirLegends)
{
    ScreenModulTests* tests = OpenBasicTests();
    ASSERT_NE(tests, nullptr);
    auto* icp = dynamic_cast<TestScreenIcp*>(tests->CurrentTest());
    ASSERT_NE(icp, nullptr);
    EXPECT_EQ(uitest::silent_keys(panel()), std::vector<std::string>{});
    for (const wchar_t* channel : {L"AC 1", L"AC 2", L"AC 3", L"AC 4"})
        EXPECT_NE(uitest::key_showing(channel, panel()), 0u) << sys::wide_to_utf8(channel);
    EXPECT_EQ(enter_legend(), lang::Buttons::Start());
    screenshot("tests_keys_" + std::to_string(GetParam()));

    // ALL is the fifth of the screen's keys (F3; the panel's F6).
    const UINT all = uitest::key_showing(L"ALL", panel());
    ASSERT_NE(all, 0u);
    EXPECT_EQ(uitest::entry_of(4, panel()).picture, nullptr);
    press(all);
    EXPECT_EQ(icp->Icp(), (std::array<bool, 4>{true, true, true, true}));
    EXPECT_NE(uitest::entry_of(4, panel()).picture, nullptr);
    screenshot("tests_keys_all_" + std::to_string(GetParam()));

    const UINT start = run_key(lang::Buttons::Start());
    ASSERT_NE(start, 0u);
    press(start);
    ASSERT_TRUE(tests->IsMeasuring());
    EXPECT_EQ(enter_legend(), lang::Buttons::Stop());
    for (const std::wstring& idle : {std::wstring(L"ALL"), std::wstring(L"NEXT"), lang::Menu::MainScreen()})
        EXPECT_EQ(uitest::key_showing(idle, panel()), 0u) << sys::wide_to_utf8(idle);
    const UINT stop = run_key(lang::Buttons::Stop());
    ASSERT_NE(stop, 0u);
    screenshot("tests_keys_running_" + std::to_string(GetParam()));
    press(stop);
    ASSERT_TRUE(wait([&] { return !tests->RunActive(); }));
    EXPECT_FALSE(tests->IsMeasuring());
    EXPECT_EQ(enter_legend(), lang::Buttons::Start());

    const UINT next = uitest::key_showing(L"NEXT", panel());
    ASSERT_NE(next, 0u);
    press(next);
    EXPECT_EQ(tests->Current(), 1u);
    EXPECT_EQ(title(), L"Calibration AC");

    const UINT back = uitest::key_showing(lang::Menu::MainScreen(), panel());
    ASSERT_NE(back, 0u);
    press(back);
    EXPECT_EQ(dialog_->Page(), nullptr);
    EXPECT_NE(dialog_->Launcher(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TestsPageKeys, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
