// The record preview of the bump-test page in the running window: while
// the instrument plays a record, trigger setting shows the preview across
// the top with the values panel below it; F3 (key legend) hands it the
// arrows and takes them back, on the key panel its keys are bound at once
// beside the page's own; the hit phase's graphs replace it.

#include "modules/analyzer/gui/bumptestpage.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"

#include "files/moduleglobals.h"
#include "graphs/gui/layerwnd.h"
#include "graphs/gui/meterwindow.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"

#include "tests/modules/modulwindow.h"
#include "tests/support/preview_record.h"

#include <optional>

namespace
{

class BumpTestPreview : public modultest::ModulWindow
{
  protected:
    void TearDown() override
    {
        // The page lets go of the record before the record goes.
        dialog_.reset();
        playing_.reset();
        ModulWindow::TearDown();
    }
    // The page as the launcher opens it; its settings dialog is left with
    // Escape, which keeps the settings and starts trigger setting.
    ScreenModulBumpTest* OpenPage(bool withRecord)
    {
        StartWindow();
        if (withRecord)
            playing_.emplace(40);
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<ModalParamDlg*>(gui::current_modal_window()) != nullptr; })
            .key(VK_ESCAPE);
        script.start();
        auto* page = SwitchTo<ScreenModulBumpTest>(MODUL_BUMPTEST);
        EXPECT_TRUE(script.finished());
        if (page == nullptr || page->Sub() == nullptr || !page->Sub()->IsActive())
            return nullptr;
        return page;
    }
    k7700::RecordPlayer& Record() { return playing_->player(); }

    std::optional<kr7test::PlayingRecord> playing_;
};

// Opened from the launcher on the instrument as the program starts it,
// START in trigger setting measures the source the settings name (here a
// generator): its peaks reach the values panel, nothing is refused.
TEST_P(BumpTestPreview, StartInTriggerSettingMeasuresTheSourceTheSettingsName)
{
    Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 160}})");
    ScreenModulBumpTest* page = OpenPage(false);
    ASSERT_NE(page, nullptr);
    Press(panel() ? SoftKeys::VkOf(softkey::kEnter) : VK_RETURN);
    EXPECT_TRUE(RunUntil([&] { return page->Sub()->MaxPeak() > 0.0; }));
    EXPECT_EQ(log_.Count("Start refused"), 0);
    EXPECT_EQ(log_.Count("Measurement error"), 0);
}

TEST_P(BumpTestPreview, TriggerSettingShowsThePreviewAboveTheValuesPanel)
{
    ScreenModulBumpTest* page = OpenPage(true);
    ASSERT_NE(page, nullptr);
    LayerWndRecPreview* preview = page->GetRecordPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(page->Sub()->ValuesPanel(), nullptr);
    RECT strip{}, panel{};
    preview->GetWindowRect(&strip);
    page->Sub()->ValuesPanel()->GetWindowRect(&panel);
    EXPECT_LE(strip.bottom, panel.top) << "the values lie below the preview";
    EXPECT_GT(panel.bottom, panel.top);
    SettledScreenshot("bumptest_preview");

    // Leaving trigger setting (as a usable peak does): the graphs of the
    // hit phase take the area and the page's strip is gone with the values
    // panel.
    ASSERT_TRUE(page->Sub()->OnKeyEscape());
    gui::PumpMessages(false);
    ASSERT_NE(page->GraphWindow(), nullptr);
    EXPECT_EQ(page->Sub()->ValuesPanel(), nullptr);
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
}

// The key legend: F3 hands the arrows to the preview and takes them back.
TEST_P(BumpTestPreview, TheArrowsMoveThePreviewOnlyWhileItShowsAll)
{
    if (panel())
        GTEST_SKIP() << "the key panel binds the preview's own keys (below)";
    ScreenModulBumpTest* page = OpenPage(true);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetRecordPreview(), nullptr);
    EXPECT_FALSE(page->IsPreviewShowingAll());
    EXPECT_TRUE(NormalKeyLegend().Entry(KeyLegend::kF3Key, 0).enabled);
    const int64_t kept = Record().GetPosition();
    Press(VK_RIGHT);
    EXPECT_EQ(Record().GetPosition(), kept) << "the arrows are not the preview's yet";
    Press(VK_F3);
    ASSERT_TRUE(page->IsPreviewShowingAll());

    const int64_t start = Record().GetPosition();
    const int32_t row = Record().GetRow();
    Press(VK_RIGHT);
    const int64_t forward = Record().GetPosition();
    EXPECT_GT(forward, start);
    Press(VK_LEFT);
    EXPECT_LT(Record().GetPosition(), forward);
    Press(VK_DOWN);
    EXPECT_EQ(Record().GetRow(), row + 1);
    Press(VK_UP);
    EXPECT_EQ(Record().GetRow(), row);
    SettledScreenshot("bumptest_preview_all");

    Press(VK_F3);
    EXPECT_FALSE(page->IsPreviewShowingAll());
    const int64_t after = Record().GetPosition();
    Press(VK_RIGHT);
    EXPECT_EQ(Record().GetPosition(), after);
    // Still trigger setting.
    EXPECT_TRUE(page->Sub()->IsActive());
    EXPECT_EQ(page->GraphWindow(), nullptr);
}

// The key panel: the preview's cursor and channel keys are bound beside
// the page's own settings key, and they move the record.
TEST_P(BumpTestPreview, ThePanelBindsThePreviewsKeysBesideThePagesOwn)
{
    if (!panel())
        GTEST_SKIP() << "the key legend reaches the preview through F3 (above)";
    ScreenModulBumpTest* page = OpenPage(true);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetRecordPreview(), nullptr);
    EXPECT_TRUE(page->IsPreviewShowingAll());
    EXPECT_EQ(std::wstring(SoftKeys::GetKeyText(8).GetString()), lang::Menu::BumpTestSettings());
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(8));

    const int64_t start = Record().GetPosition();
    const int32_t row = Record().GetRow();
    Press(SoftKeys::VkOf(1));
    const int64_t forward = Record().GetPosition();
    EXPECT_GT(forward, start) << "cursor forward";
    Press(SoftKeys::VkOf(0));
    EXPECT_LT(Record().GetPosition(), forward) << "cursor back";
    Press(SoftKeys::VkOf(3));
    EXPECT_EQ(Record().GetRow(), row + 1) << "next channel";
    Press(SoftKeys::VkOf(2));
    EXPECT_EQ(Record().GetRow(), row) << "previous channel";
    SettledScreenshot("bumptest_preview_all");
    EXPECT_TRUE(page->Sub()->IsActive());
}

TEST_P(BumpTestPreview, WithoutARecordThereIsNoPreviewAndF3ChangesNothing)
{
    ScreenModulBumpTest* page = OpenPage(false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
    if (!panel()) {
        EXPECT_FALSE(NormalKeyLegend().Entry(KeyLegend::kF3Key, 0).enabled);
    }
    Press(VK_F3);
    EXPECT_FALSE(page->IsPreviewShowingAll());
    EXPECT_EQ(page->GraphWindow(), nullptr);
    EXPECT_TRUE(page->Sub()->IsActive());
}

INSTANTIATE_TEST_SUITE_P(Layouts, BumpTestPreview, ::testing::ValuesIn(uitest::kLayouts));

} // namespace
