// The greasing page in the running window: its channel dialog opens with
// the page and makes the window, Enter measures the channel's level on the
// demonstration signal (the first level is the reference, so the state is
// "Grease" blinking fast), Esc stops and then leaves, and the channel is
// written when the page is left; the same channel keeps the window,
// another one replaces it.

#include "modules/unguo/gui/screenmodulunguo.h"

#include "files/moduleglobals.h"
#include "graphs/gui/layerwnd.h"
#include "platform/gui/textlog.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "text/frequencyunit.h"
#include "text/langtexts.h"
#include "ui/widgets/mystatusbar.h"

#include "tests/modules/modulwindow.h"
#include "tests/support/preview_record.h"

#include <cmath>
#include <optional>

namespace
{

using modultest::ModulWindow;

std::wstring title_item(Screen& page)
{
    const CString* text = page.KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
    return text ? text->str() : std::wstring();
}

class Unguo : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        GlobalModuleSettings().unguoChannel = 0;
        Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640},)"
                 R"( "AC2": {"type": "sine", "ampl": 20, "freq": 320}})");
    }
    // The page, its dialog answered by `steps` as it opens with the page.
    ScreenModulUnguo* OpenWith(const std::function<void(uitest::DialogScript&)>& steps)
    {
        StartWindow();
        uitest::DialogScript script;
        steps(script);
        script.start();
        auto* page = SwitchTo<ScreenModulUnguo>(MODUL_UNGUO);
        EXPECT_TRUE(script.finished());
        return page;
    }
};

TEST_P(Unguo, MeasuresTheLevelOfItsChannelAgainstTheFirstLevel)
{
    // The one-row dialog opens its channel list at once; channel 1 stays.
    auto* page = OpenWith([this](uitest::DialogScript& s) {
        s.then([this] { Screenshot("unguo_dialog"); }).key(VK_RETURN).key(VK_LEFT);
    });
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    // The unit with the level's detection.
    EXPECT_EQ(page->Window()->ValueText().str(), L"- g RMS");

    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    ASSERT_TRUE(RunUntil([&] { return page->Measurement()->levelValid; }));
    ASSERT_TRUE(RunUntil([&] { return page->Window()->State() == UnguoState::GreaseFast; }));
    const UnguoMeasurement& m = *page->Measurement();
    EXPECT_GT(m.initialLevel, UnguoMeasurement::kGreasedLevel);
    EXPECT_NE(page->Window()->ValueText().Find(L" g RMS / 100% of "), -1)
        << page->Window()->ValueText().str();
    EXPECT_EQ(page->Window()->Caption().str(), L"Grease");
    EXPECT_EQ(page->Window()->BlinkPeriod(), WndUnguo::kFastBlinkMs);
    ASSERT_TRUE(RunUntil([&] { return page->Window()->Step() > 0; }));
    CGraphOil& oiler = page->Window()->LevelBar();
    oiler.pictureFolder = Pictures();
    oiler.LoadPictures();
    oiler.ShowRed();
    SettledScreenshot("unguo_measuring");

    // Esc stops and stays; the display stands still.
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    EXPECT_EQ(dialog_->Page(), page);
    EXPECT_EQ(page->Window()->State(), UnguoState::Static);
    EXPECT_EQ(page->Window()->BlinkPeriod(), 0u);
    EXPECT_EQ(page->Window()->Caption().str(), L"Grease");
    {
        // The spectrum's title on the right: no "1/1" for its single
        // average, and no "-Hz" for a speed that the greasing measurement
        // never detects.
        gui::DrawnTextLog texts;
        CGraphSpectrum& spectrum = page->Window()->Spectrum();
        spectrum.RedrawLocked();
        EXPECT_TRUE(spectrum.speedValueText.IsEmpty()) << sys::wide_to_utf8(spectrum.speedValueText.str());
        const std::wstring none = L"-" + std::wstring(k7700::speed_unit_label());
        for (const gui::DrawnTextLog::Entry& e : texts.entries) {
            EXPECT_EQ(e.text.text.find(L"1/1"), std::wstring::npos) << sys::wide_to_utf8(e.text.text);
            EXPECT_EQ(e.text.text.find(none), std::wstring::npos) << sys::wide_to_utf8(e.text.text);
        }
    }

    // Esc again leaves, and the channel is written.
    GlobalConfig().SetInt(L"UNGUO", L"channel", 7);
    Press(VK_ESCAPE);
    EXPECT_EQ(dialog_->Page(), nullptr);
    EXPECT_EQ(GlobalConfig().GetInt(L"UNGUO", L"channel", -1), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_P(Unguo, TheLevelIsTheRmsOfItsChannelAbove500Hz)
{
    // 100 mV peak at 2000 Hz (1 g at the default 100 mV/g: 0.7071 g RMS)
    // beside 5 g at 100 Hz, below the level's band from 500 Hz on.
    Generate(R"({"AC1": {"type": "sum", "generators": [{"type": "sine", "ampl": 100, "freq": 2000},)"
             R"( {"type": "sine", "ampl": 500, "freq": 100}]}})");
    auto* page = OpenWith([](uitest::DialogScript& s) { s.key(VK_RETURN).key(VK_LEFT); });
    ASSERT_NE(page, nullptr);
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    ASSERT_TRUE(RunUntil([&] { return page->Measurement()->levelValid; }));
    EXPECT_NEAR(page->Measurement()->currentLevel, std::sqrt(0.5), 0.01 * std::sqrt(0.5));
    Press(VK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

TEST_P(Unguo, AnotherChannelReplacesTheWindowAndTheSameKeepsIt)
{
    auto* page = OpenWith([](uitest::DialogScript& s) { s.key(VK_ESCAPE); });
    ASSERT_NE(page, nullptr);
    // Cancelled at the first opening: the window of the stored channel.
    WndUnguo* first = page->Window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(page->Measurement()->channel, 0);

    const UINT settings = panel() ? VK_F10 : VK_F7;
    RunDialog(settings, [](uitest::DialogScript& s) { s.key(VK_RETURN).key(VK_LEFT); });
    EXPECT_EQ(page->Window(), first);

    RunDialog(settings, [](uitest::DialogScript& s) { s.key(VK_DOWN).key(VK_RETURN).key(VK_LEFT); });
    EXPECT_EQ(GlobalModuleSettings().unguoChannel, 1);
    ASSERT_NE(page->Measurement(), nullptr);
    EXPECT_EQ(page->Measurement()->channel, 1);
    EXPECT_EQ(title_item(*page), L"AC 2");
}

INSTANTIATE_TEST_SUITE_P(Layouts, Unguo, ::testing::ValuesIn(uitest::kLayouts));

// While the instrument plays a stored record the preview strip lies above
// the result window; F3 gives it the arrow keys and takes them back.
class UnguoPreview : public Unguo
{
  protected:
    void TearDown() override
    {
        // The page lets go of the record before the record goes.
        dialog_.reset();
        playing_.reset();
        Unguo::TearDown();
    }
    std::optional<kr7test::PlayingRecord> playing_;
};

TEST_P(UnguoPreview, F3HandsTheArrowsToTheRecordPreviewAboveTheWindow)
{
    StartWindow();
    playing_.emplace(40);
    uitest::DialogScript script;
    script.key(VK_ESCAPE);
    script.start();
    auto* page = SwitchTo<ScreenModulUnguo>(MODUL_UNGUO);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->Window(), nullptr);
    LayerWndRecPreview* preview = page->GetRecordPreview();
    ASSERT_NE(preview, nullptr);
    RECT strip, window;
    preview->GetWindowRect(&strip);
    page->Window()->GetWindowRect(&window);
    EXPECT_LE(strip.bottom, window.top) << "the window lies below the preview";

    k7700::RecordPlayer& record = playing_->player();
    const int64_t start = record.GetPosition();
    const int32_t row = record.GetRow();
    Press(VK_RIGHT);
    EXPECT_EQ(record.GetPosition(), start) << "the arrows rest until F3";

    Press(VK_F3);
    ASSERT_TRUE(page->IsPreviewShowingAll());
    Press(VK_RIGHT);
    const int64_t forward = record.GetPosition();
    EXPECT_GT(forward, start);
    Press(VK_LEFT);
    EXPECT_LT(record.GetPosition(), forward);
    Press(VK_DOWN);
    EXPECT_EQ(record.GetRow(), row + 1);
    Press(VK_UP);
    EXPECT_EQ(record.GetRow(), row);
    Screenshot("unguo_preview_all");

    // Placed again (as a changed language or setting places it), the
    // window is the page's placed window below a new preview, which keeps
    // showing all.
    page->RebuildGraph();
    EXPECT_EQ(page->GetGraphWindow(), page->Window());
    preview = page->GetRecordPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(page->IsPreviewShowingAll());
    preview->GetWindowRect(&strip);
    page->Window()->GetWindowRect(&window);
    EXPECT_LE(strip.bottom, window.top) << "the window lies below the preview";

    Press(VK_F3);
    EXPECT_FALSE(page->IsPreviewShowingAll());
}

// The key legend's layout: the key panel binds its own keys to F3.
INSTANTIATE_TEST_SUITE_P(Legend, UnguoPreview, ::testing::Values(0));

} // namespace
