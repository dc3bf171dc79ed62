// The stethoscope page in the running window: it plays the chosen channel
// of the demonstration signal through the null audio output, routes the
// channel keys to the current output, shows every channel's level, keeps
// the volume within its range, and its settings dialog changes the speed
// and the stereo switch while playing, refusing speeds that are not above 0.

#include "modules/stethoscope/gui/screenmodulstethoscope.h"

#include "files/moduleglobals.h"
#include "modules/stethoscope/gui/listeningdialogs.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/membitmap.h"
#include "ui/widgets/mystatusbar.h"

#include "tests/modules/modulwindow.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace
{

using modultest::ModulWindow;

// Peak and frequency (from the zero crossings) of a block at `rate`.
struct Tone {
    double peak = 0.0;
    double frequency = 0.0;
};
Tone tone_of(const std::vector<double>& block, uint32_t rate)
{
    Tone t;
    int crossings = 0;
    for (size_t i = 0; i < block.size(); ++i) {
        t.peak = std::max(t.peak, std::fabs(block[i]));
        if (i > 0 && (block[i - 1] < 0.0) != (block[i] < 0.0))
            ++crossings;
    }
    t.frequency = crossings / 2.0 * rate / static_cast<double>(block.size());
    return t;
}

std::wstring title_item(Screen& page, int item)
{
    const CString* text = page.KeyStrip1().GetTextRef(item, CMyStatusBar::kLeft);
    return text ? text->str() : std::wstring();
}

class Stethoscope : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        GlobalModuleSettings().stethoscopeStereo = false;
        AudioVolume::Instance().SetVolume(0);
        // A loud low tone on channel 1, a quieter higher one on channel 2.
        Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640},)"
                 R"( "AC2": {"type": "sine", "ampl": 30, "freq": 2000}})");
    }
    // The hardware key of input channel 1 to 4 in this layout.
    UINT ChannelKey(int channel) const
    {
        static const UINT legend[] = {VK_F10, VK_TAB, VK_ESCAPE, VK_F2};
        return panel() ? SoftKeys::VkOf(softkey::kF3 + channel) : legend[channel];
    }
    UINT StopKey() const { return panel() ? VK_F2 : VK_RETURN; }
    // The meters on their face picture.
    static void ShowDials(ScreenModulStethoscope& page)
    {
        CGraphValues& levels = *page.LevelDisplay();
        levels.pictureFolder = Pictures();
        levels.dial.reset();
        RECT r;
        levels.GetClientRect(&r);
        levels.Layout(r.right, r.bottom);
        levels.Redraw();
    }
    UINT OutputKey() const { return panel() ? VK_F8 : VK_F5; }
    UINT SettingsKey() const { return panel() ? VK_F10 : VK_F7; }
    // The tone of the newest block played after `skip` more blocks arrived.
    Tone PlayedTone(size_t skip = 3)
    {
        played_.Clear();
        EXPECT_TRUE(RunUntil([&] { return played_.Blocks().size() > skip; }));
        const auto blocks = played_.Blocks();
        return blocks.empty() ? Tone{} : tone_of(blocks.back(), played_.rate);
    }
};

TEST_P(Stethoscope, PlaysTheChosenChannelAndShowsTheLevelOfEveryChannel)
{
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(title_item(*page, 0), L"Stethoscope");
    EXPECT_EQ(title_item(*page, 1), L"AC 1");
    ASSERT_NE(page->LevelDisplay(), nullptr);
    EXPECT_EQ(page->LevelDisplay()->meters.size(), 4u);

    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    EXPECT_FALSE(page->Leave()); // a playing page stays
    const Tone first = PlayedTone();
    EXPECT_NEAR(first.frequency, 640.0, 640.0 * 0.03);
    ASSERT_GT(first.peak, 0.0);

    // Channel 2 reaches the output at once, without a restart: the running
    // player plays it.
    const int starts = played_.Starts();
    Press(ChannelKey(1));
    EXPECT_EQ(page->Routing(), std::vector<uint8_t>{1});
    EXPECT_EQ(title_item(*page, 1), L"AC 2");
    const Tone second = PlayedTone();
    EXPECT_NEAR(second.frequency, 2000.0, 2000.0 * 0.03);
    EXPECT_NEAR(second.peak / first.peak, 30.0 / 100.0, 0.02);
    EXPECT_EQ(played_.Starts(), starts);

    // The bars show every channel, the one not played included.
    ASSERT_TRUE(RunUntil([&] { return page->LevelDisplay()->meters[1].data.value > 0.0; }));
    const std::vector<ValueBar>& meters = page->LevelDisplay()->meters;
    EXPECT_NEAR(meters[0].data.value / meters[1].data.value, 100.0 / 30.0, 0.1);
    EXPECT_EQ(meters[2].data.value, 0.0);
    ShowDials(*page);
    SettledScreenshot("stethoscope_playing");

    Press(StopKey());
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    EXPECT_EQ(page->LevelDisplay()->meters[0].data.value, 0.0);
    EXPECT_GE(log_.Count("Starting meas"), 1);
    EXPECT_GE(log_.Count("Meas stopped"), 1);
    EXPECT_TRUE(boxes_.empty());
}

// Enter while a notice of the measurement is open only closes the notice:
// the playing goes on until it is stopped.
TEST_P(Stethoscope, EnterClosesAnOpenNoticeAndKeepsPlaying)
{
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    ASSERT_NE(gui, nullptr);
    gui->ShowNotice(L"Waiting for trigger");
    ASSERT_TRUE(gui->HasNotifyWnd());
    Press(VK_RETURN);
    EXPECT_FALSE(gui->HasNotifyWnd());
    EXPECT_TRUE(page->IsMeasuring());
    Press(StopKey());
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

TEST_P(Stethoscope, VolumeStopsAtTheEndsOfItsRangeAndChannelKeysFollowTheInputs)
{
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    struct Case {
        int32_t start;
        bool up;
        int32_t expected;
    };
    const Case cases[] = {
        {99, true, 100}, {100, true, 100}, {-49, false, -50}, {-50, false, -50}, {0, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.up ? " up" : " down"));
        AudioVolume::Instance().SetVolume(c.start);
        page->RefreshKeys();
        if (panel())
            Press(c.up ? VK_UP : VK_DOWN);
        else
            Press(c.up ? VK_LEFT : VK_RIGHT);
        EXPECT_EQ(AudioVolume::Instance().GetVolume(), c.expected);
        // The key of the direction is disabled at the end of the range.
        const bool atEnd = c.up ? c.expected == 100 : c.expected == -50;
        if (panel())
            EXPECT_EQ(SoftKeys::IsKeyEnabledAt(c.up ? softkey::kUp : softkey::kDown), !atEnd);
        else
            EXPECT_EQ(NormalKeyLegend().Entry(c.up ? KeyLegend::kLeftKey : KeyLegend::kRightKey, 0).enabled !=
                          0,
                      !atEnd);
    }
    AudioVolume::Instance().SetVolume(0);

    // The instrument has one module of four inputs: every channel key is
    // offered; in mono F5 keeps the one output.
    for (int c = 0; c < 4; ++c) {
        Press(ChannelKey(c));
        EXPECT_EQ(page->Routing(), std::vector<uint8_t>{static_cast<uint8_t>(c)});
    }
    Press(OutputKey());
    EXPECT_EQ(page->CurrentOutput(), 0u);
    EXPECT_TRUE(page->LevelDisplay()->message.IsEmpty());
}

TEST_P(Stethoscope, SettingsChangeSpeedAndStereoWhilePlayingAndRefuseSpeedsNotAboveZero)
{
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    ASSERT_TRUE(RunUntil([&] { return !played_.Blocks().empty(); }));

    std::deque<std::wstring> typed;
    TypeInto(typed);
    // The generator is no board: both rows. "user" is the last speed
    // choice; 25 stops at 10. Then "yes" for stereo, and Save.
    typed = {L"25"};
    RunDialog(SettingsKey(), [this](uitest::DialogScript& s) {
        s.key(VK_RIGHT).key(VK_DOWN).key(VK_DOWN).key(VK_DOWN).key(VK_DOWN).key(VK_RETURN);
        s.key(VK_DOWN).key(VK_RIGHT).key(VK_UP).then([this] { Screenshot("stethoscope_dialog"); });
        s.key(VK_RETURN).key(VK_LEFT);
    });
    EXPECT_EQ(GlobalStethoscopeSettings().playbackSpeed, 10.0);
    EXPECT_EQ(GlobalStethoscopeSettings().stereo, 1);
    EXPECT_TRUE(GlobalModuleSettings().stethoscopeStereo);
    EXPECT_EQ(page->Routing(), (std::vector<uint8_t>{0, 1}));
    // The running engine now plays two outputs, without a restart.
    ASSERT_TRUE(page->IsMeasuring());
    played_.Clear();
    ASSERT_TRUE(RunUntil([&] { return !played_.Blocks().empty(); }));
    EXPECT_TRUE(played_.stereo);
    EXPECT_EQ(title_item(*page, 1), L"L: AC 1, R: AC 2");
    EXPECT_EQ(page->LevelDisplay()->message.str(), L"Left");

    // F5 turns to the right output; channel 3 goes there.
    Press(OutputKey());
    EXPECT_EQ(page->LevelDisplay()->message.str(), L"Right");
    Press(ChannelKey(2));
    EXPECT_EQ(page->Routing(), (std::vector<uint8_t>{0, 2}));
    Press(OutputKey());
    EXPECT_EQ(page->CurrentOutput(), 0u);
    ShowDials(*page);
    SettledScreenshot("stethoscope_stereo");

    // Speeds that are not above 0, or no number at all, keep the speed.
    for (const wchar_t* bad : {L"0", L"-2", L"fast"}) {
        SCOPED_TRACE(sys::wide_to_utf8(bad));
        typed = {bad};
        // The list opens on 10x; "user" follows it.
        RunDialog(SettingsKey(),
                  [](uitest::DialogScript& s) { s.key(VK_RIGHT).key(VK_DOWN).key(VK_RETURN).key(VK_LEFT); });
        EXPECT_EQ(GlobalStethoscopeSettings().playbackSpeed, 10.0);
    }

    // Reopened, the page starts at speed 1 and keeps stereo.
    Press(StopKey());
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    dialog_->OpenModule(MODUL_STETHOSCOPE, CString());
    page = dynamic_cast<ScreenModulStethoscope*>(dialog_->Page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GlobalStethoscopeSettings().playbackSpeed, 1.0);
    EXPECT_EQ(page->Routing(), (std::vector<uint8_t>{0, 1}));
}

TEST_P(Stethoscope, ThePanelsVolumeKeysReplaceTheChannelKeysUntilEscape)
{
    if (!panel())
        GTEST_SKIP() << "the key panel only";
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF7).str(), L"Volume");
    Press(VK_F7);
    EXPECT_EQ(page->Mode(), ScreenModulStethoscope::PanelMode::Volume);
    for (int key = softkey::kF2; key <= softkey::kF5; ++key)
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(key)) << key;
    // Said in words, as the key legends of the other layouts say it.
    EXPECT_EQ(SoftKeys::Caption(2).str(), L"Volume 50");
    SettledScreenshot("stethoscope_volume_keys");
    // While the output clips, the caption says so, within its label.
    AudioVolume::Instance().SetClipped(true);
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::Caption(2).str(), L"Volume overload");
    SettledScreenshot("stethoscope_volume_overload");
    AudioVolume::Instance().SetClipped(false);
    page->RefreshKeys();
    const bool muted = ListeningPage::SpeakersMuted();
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF8).str(), muted ? L"Unmute" : L"Mute");
    // The pair's halves (F6 and F7 now) step the volume up and down.
    AudioVolume::Instance().SetVolume(10);
    page->RefreshKeys();
    Press(VK_F6);
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 11);
    Press(VK_F7);
    Press(VK_F7);
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 9);
    Press(VK_ESCAPE);
    EXPECT_EQ(page->Mode(), ScreenModulStethoscope::PanelMode::Normal);
    EXPECT_EQ(SoftKeys::GetKeyText(softkey::kF3).str(), L"AC 1");
    EXPECT_EQ(dialog_->Page(), page); // Escape left the volume keys, not the page
    AudioVolume::Instance().SetVolume(0);
}

// A player whose output fails after its second block.
class FailingPlayer : public AudioPlayer
{
  public:
    bool Feed(AudioStatus& status) override
    {
        if (++feeds_ <= 2)
            return AudioPlayer::Feed(status);
        status.code = AUDIO_ERROR_PLAY;
        return false;
    }

  private:
    int feeds_ = 0;
};

TEST_P(Stethoscope, AFailedOutputEndsThePlayingAndSaysWhy)
{
    SetAudioPlayerFactory([] { return std::make_unique<FailingPlayer>(); });
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    // The box comes up inside the page's own loop: a timer answers it.
    std::wstring told;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&told] {
        if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window()); box && told.empty()) {
            told = box->MainText().str();
            uitest::DialogScript::press(VK_RETURN);
        }
    });
    answer.start(20);
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return !told.empty() && !page->IsMeasuring(); }));
    answer.stop();
    EXPECT_EQ(told, L"Audio Error:\nPlay error");
    // Played again, the page starts afresh.
    SetAudioPlayerFactory([this] { return std::make_unique<modultest::RecordingPlayer>(played_); });
    Press(VK_RETURN);
    EXPECT_TRUE(page->IsMeasuring());
    Press(StopKey());
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

TEST(PlaybackSpeed, TextsAndTypedValues)
{
    struct Shown {
        double speed;
        const wchar_t* text;
    };
    for (const Shown& c : {Shown{0.25, L"0.25x"}, Shown{1.0, L"1x"}, Shown{10.0, L"10x"}, Shown{0.1, L"0.1x"},
                           Shown{1.2345, L"1.234x"}, Shown{2.5, L"2.5x"}})
        EXPECT_EQ(PlaybackSpeedText(c.speed).str(), c.text) << c.speed;

    struct Typed {
        const wchar_t* text;
        bool taken;
        double speed;
    };
    const Typed typed[] = {
        {L"25", true, 10.0},  {L"0.5", true, 0.5},  {L"3x", true, 3.0}, {L"10", true, 10.0},
        {L"0", false, 7.0},   {L"-1", false, 7.0},  {L"", false, 7.0},  {L"abc", false, 7.0},
        {L"nan", false, 7.0}, {L"inf", true, 10.0},
    };
    for (const Typed& c : typed) {
        double speed = 7.0;
        EXPECT_EQ(ParsePlaybackSpeed(CString(c.text), speed), c.taken) << sys::wide_to_utf8(c.text);
        EXPECT_EQ(speed, c.speed) << sys::wide_to_utf8(c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Stethoscope, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
