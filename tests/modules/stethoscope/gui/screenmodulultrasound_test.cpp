// The ultrasound page in the running window: it listens to a tone in the
// ultrasound band on channel 1, shows its level and the band's time signal
// on a symmetric scale (three times the peak for the first block after a
// start or F2, the peak after that), plays the mixed-down band through the
// null output, rescales its level bar from its dialog, and gives the
// instrument its own channel-1 sensor back when it is left.

#include "modules/stethoscope/gui/screenmodulultrasound.h"

#include "files/moduleglobals.h"
#include "model/buffer/databuffer_kinds.h"
#include "modules/stethoscope/gui/listeningdialogs.h"
#include "platform/gui/vkeys.h"
#include "text/channelnames.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "ui/widgets/keylegend.h"

#include "tests/modules/modulwindow.h"
#include "tests/ui/used_sensors_box.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

using modultest::ModulWindow;

class Ultrasound : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        GlobalModuleSettings().ultrasound = UltrasoundSettings();
        // A tone in the band on channel 1.
        Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 40000}})");
    }
    // The page as the launcher opens it; the box of the sensor in use that
    // it shows (channel 1 hears through the page's own sensor) is closed
    // and its lines kept.
    ScreenModulUltrasound* OpenPage()
    {
        StartWindow();
        uitest::DialogScript script;
        uitest::close_used_sensors_box(script, &usedSensor_);
        script.start();
        auto* page = SwitchTo<ScreenModulUltrasound>(MODUL_ULTRASOUND);
        EXPECT_TRUE(script.finished());
        return page;
    }
    std::wstring usedSensor_;
    UINT StopKey() const { return panel() ? VK_F2 : VK_RETURN; }
    UINT AutoScaleKey() const { return panel() ? VK_F3 : VK_F2; }
    UINT SettingsKey() const { return panel() ? VK_F10 : VK_F7; }

    // The time buffer's samples, their absolute peak and the range shown.
    struct Shown {
        double peak = 0.0;
        double minimum = 0.0, maximum = 0.0;
    };
    static Shown ShownOf(ScreenModulUltrasound& page)
    {
        auto* time = dynamic_cast<k7700::DataBufferTime*>(page.TimeBuffer());
        Shown s;
        if (!time)
            return s;
        std::lock_guard<sys::CriticalSection> guard(time->GetLock());
        for (uint32_t i = 0; i < time->header.valueCount; ++i)
            s.peak = std::max(s.peak, std::fabs(time->values[i]));
        s.minimum = time->minimum;
        s.maximum = time->maximum;
        return s;
    }
};

TEST_P(Ultrasound, ShowsTheBandsLevelAndSignalOnAScaleThatFollowsItsPeak)
{
    // The page's timer ticks when the test moves the clock: each tick shows
    // the newest block, and the first one that shows samples is looked at
    // before another tick runs, however slowly the loop turns.
    wndtest::ManualTimers timers;
    const auto tickUntil = [&](const std::function<bool()>& done) {
        return RunUntil([&] {
            timers.source.advance(5);
            return done();
        });
    };
    // At a board's pace.
    modultest::play_generators_from(GeneratorFolder().wstring(), 1.0);
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Display(), nullptr);
    EXPECT_FALSE(page->HasSamples());

    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    // The first tick with samples: three times their peak.
    ASSERT_TRUE(tickUntil([&] { return page->HasSamples(); })) << "no samples shown";
    Shown first = ShownOf(*page);
    ASSERT_GT(first.peak, 0.0);
    EXPECT_DOUBLE_EQ(first.maximum, 3.0 * first.peak);
    EXPECT_DOUBLE_EQ(first.minimum, -first.maximum);
    EXPECT_TRUE(page->AutoScaleDone());
    // Every later tick: the peak.
    ASSERT_TRUE(tickUntil([&] { return ShownOf(*page).maximum < 2.0 * ShownOf(*page).peak; }))
        << "the scale stayed at three times the peak";
    Shown later = ShownOf(*page);
    EXPECT_DOUBLE_EQ(later.maximum, later.peak);
    EXPECT_DOUBLE_EQ(later.minimum, -later.peak);

    // The level of the band reaches the display; the mixed-down band is
    // played at its own rate.
    ASSERT_TRUE(tickUntil([&] { return page->Display()->level > 0.0; })) << "no level shown";
    EXPECT_GT(page->Display()->shockFactor, 0.0);
    EXPECT_GT(played_.starts, 0);
    EXPECT_FALSE(played_.stereo);
    SettledScreenshot("ultrasound_listening");
    // The time graph's title holds no "-Hz" for a speed that the page
    // never detects.
    EXPECT_TRUE(page->TimeGraph().speedValueText.IsEmpty())
        << sys::wide_to_utf8(page->TimeGraph().speedValueText.str());

    Press(StopKey());
    ASSERT_TRUE(tickUntil([&] { return !page->IsMeasuring(); })) << "the listening did not stop";

    // F2 scales the shown signal anew: three times its peak again.
    Press(AutoScaleKey());
    Shown rescaled = ShownOf(*page);
    EXPECT_DOUBLE_EQ(rescaled.maximum, 3.0 * rescaled.peak);
    // A block without samples changes nothing.
    page->ShowSamples({});
    EXPECT_DOUBLE_EQ(ShownOf(*page).maximum, rescaled.maximum);
    EXPECT_TRUE(boxes_.empty());
}

TEST_P(Ultrasound, SettingsRescaleTheLevelBarAsTyped)
{
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    std::deque<std::wstring> typed;
    TypeInto(typed);
    struct Case {
        const wchar_t* minimum;
        const wchar_t* maximum;
        int32_t dbMin, dbMax;
    };
    const Case cases[] = {
        {L"-10", L"130", -10, 130},
        {L"20 dB", L"abc", 20, 0}, // the number the text begins with, else 0
        {L"90", L"40", 90, 40},    // a minimum above the maximum is taken as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.minimum));
        typed = {c.minimum, c.maximum};
        RunDialog(SettingsKey(), [this](uitest::DialogScript& s) {
            s.key(VK_RIGHT).key(VK_DOWN).key(VK_RIGHT).then([this] { Screenshot("ultrasound_dialog"); });
            s.key(VK_LEFT);
        });
        EXPECT_EQ(GlobalModuleSettings().ultrasound.dbMin, c.dbMin);
        EXPECT_EQ(GlobalModuleSettings().ultrasound.dbMax, c.dbMax);
        // The bar's scale runs from the minimum at its left to the
        // maximum at its right.
        const CGraphUltrasound& bar = *page->Display();
        ASSERT_NE(bar.levelToPixel, nullptr);
        EXPECT_NEAR(bar.levelToPixel->ApplyForward(c.dbMin), bar.levelBar.left, 1.0);
        EXPECT_NEAR(bar.levelToPixel->ApplyForward(c.dbMax), bar.levelBar.right - 1, 1.0);
    }
}

TEST_P(Ultrasound, LeavingGivesTheInstrumentItsOwnSensorBack)
{
    auto* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const k7700::Sensor own = channel1BeforePage_;
    const k7700::Sensor* used = GlobalInstrument().GetChannel(0);
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(*used, GlobalModuleSettings().ultrasound.sensor);
    EXPECT_FALSE(*used == own);
    // Opening, the page said which sensor channel 1 now hears through.
    const std::wstring label = SensorLabel(used).str();
    EXPECT_EQ(usedSensor_, (label.empty() ? label : label + L" ") +
                               std::wstring(lang::Common::PrepositionOn_OnChannel()) + L" " +
                               ChannelName(0).str() + L": " + SensorText(*used, nullptr, false).str());

    // A change made on the page (as the sensors dialog makes it) stays
    // with the page for its next visit.
    k7700::Sensor changed = *used;
    changed.sensitivity = 321.0f;
    GlobalInstrument().SetChannel(0, changed);
    Press(VK_ESCAPE);
    EXPECT_EQ(dialog_->Page(), nullptr);
    EXPECT_EQ(*GlobalInstrument().GetChannel(0), own);
    EXPECT_EQ(GlobalModuleSettings().ultrasound.sensor, changed);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Ultrasound, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
