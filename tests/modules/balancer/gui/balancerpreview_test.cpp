// The balancing page while the instrument plays a record, in the running
// window and driven by keys: the record preview lies across the top of the
// graph area with the run below it. On the key legend F3 ("Record") lets
// the preview show all its content and take the arrows, and gives them back
// to the run; on the key panel "Record" leads to the preview's keys and
// Backspace back to the page's. Leaving the project takes the preview and
// the record keys with it.

#include "tests/modules/balancer/gui/balancingpage_fixture.h"
#include "tests/modules/program_start.h"

#include "graphs/gui/layerwnd.h"
#include "tests/support/preview_record.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"

#include <chrono>
#include <optional>
#include <thread>

namespace baltest
{

class BalancingRecordPreview : public BalancingPage
{
  protected:
    void SetUp() override
    {
        BalancingPage::SetUp();
        // The program's start-up parts: the sources a run is measured from.
        program_ = std::make_unique<modultest::ProgramStart>(work_.path());
    }
    void TearDown() override
    {
        // The page lets go of the record before the record goes.
        dialog_.reset();
        playing_.reset();
        BalancingPage::TearDown();
        program_.reset();
    }

    // The Fan project opened while the instrument's module plays a record.
    // One sensor measures both planes, so that the run's arrows select the
    // measuring point.
    ScreenModulBalancer* OpenOnRecord(int64_t blocks = 40)
    {
        k7700::ProjectBalancer fan;
        EXPECT_EQ(fan.Load(k7700::app_paths().balancer_dir, L"Fan"), 0);
        std::vector<k7700::BalancerPlaneEntry> entries = fan.GetPlaneEntries();
        if (entries.size() != 2u)
            return nullptr;
        entries[0].point = 0;
        entries[1].point = 0;
        EXPECT_TRUE(fan.SetPlaneEntries(entries));
        EXPECT_EQ(fan.Save(), 0);
        dialog_ = modultest::start_main_window(host());
        playing_.emplace(blocks);
        dialog_->OpenModule(MODUL_BALANCER, L"Fan");
        gui::PumpMessages(false);
        return dynamic_cast<ScreenModulBalancer*>(dialog_->Shown());
    }
    k7700::RecordPlayer& Record() { return playing_->player(); }
    bool Panel() const { return GetParam() >= 2; }
    // The panel's "Record" key: key 0, or key 4 where the panel has no
    // right column (Enter then shows nothing, and key 0 keeps START).
    static int RecordPosition() { return layout_metrics().rightButtonsWidth > 0 ? 0 : 4; }
    static std::wstring PanelText(int key) { return SoftKeys::GetKeyText(key).str(); }

    // The measuring timer's ticks (the dialogs that come up answered)
    // until `done`; false when it is not reached within 30 s.
    bool TickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            responder_.Kick();
            timers_.source.advance(125);
            gui::PumpMessages(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::optional<kr7test::PlayingRecord> playing_;
    std::unique_ptr<modultest::ProgramStart> program_;
};

TEST_P(BalancingRecordPreview, ThePreviewLiesAboveTheRunAndTheRecordKeysHandItTheArrows)
{
    ScreenModulBalancer* page = OpenOnRecord();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsProjectOpen());
    ASSERT_NE(page->MeasWnd(), nullptr);
    LayerWndRecPreview* preview = page->GetRecordPreview();
    ASSERT_NE(preview, nullptr);
    RECT strip{}, run{};
    preview->GetWindowRect(&strip);
    page->MeasWnd()->GetWindowRect(&run);
    EXPECT_LE(strip.bottom, run.top) << "the run lies below the preview";
    EXPECT_GT(strip.bottom, strip.top);
    EXPECT_GT(run.bottom, run.top);
    Screenshot("record_preview");
    ASSERT_EQ(page->Data().SelectedPoint(), 0);

    if (!Panel()) {
        // F3 is "Record"; until it is pressed the arrows are the run's.
        const SoftKeyEntry& f3 = NormalKeyLegend().Entry(KeyLegend::kF3Key, 0);
        EXPECT_TRUE(f3.enabled);
        EXPECT_EQ(f3.text.str(), lang::SignalSource::Record());
        const int64_t kept = Record().GetPosition();
        Key(VK_RIGHT);
        EXPECT_EQ(page->Data().SelectedPoint(), 1) << "Right selects the second point";
        EXPECT_EQ(Record().GetPosition(), kept);

        Key(VK_F3);
        ASSERT_TRUE(page->IsPreviewShowingAll());
        // Showing all the preview has F3, Enter and the arrows.
        EXPECT_FALSE(KeyLegend::IsKeyEnabled(VK_F2));
        EXPECT_TRUE(NormalKeyLegend().Entry(KeyLegend::kEnterKey, 0).enabled);
        const int64_t start = Record().GetPosition();
        const int32_t row = Record().GetRow();
        Key(VK_RIGHT);
        const int64_t forward = Record().GetPosition();
        EXPECT_GT(forward, start);
        Key(VK_LEFT);
        EXPECT_LT(Record().GetPosition(), forward);
        Key(VK_DOWN);
        EXPECT_EQ(Record().GetRow(), row + 1);
        Key(VK_UP);
        EXPECT_EQ(Record().GetRow(), row);
        EXPECT_EQ(page->Data().SelectedPoint(), 1)
            << "the run's point stays while the preview has the arrows";
        Screenshot("record_preview_all");

        // F3 again: the arrows are the run's once more.
        Key(VK_F3);
        EXPECT_FALSE(page->IsPreviewShowingAll());
        const int64_t after = Record().GetPosition();
        Key(VK_LEFT);
        EXPECT_EQ(page->Data().SelectedPoint(), 0);
        EXPECT_EQ(Record().GetPosition(), after);
        EXPECT_TRUE(KeyLegend::IsKeyEnabled(VK_F2));
    } else {
        // "Record" in place of START (or beside it), Enter measures.
        const int position = RecordPosition();
        EXPECT_EQ(PanelText(position), lang::SignalSource::Record());
        EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(position));
        EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kEnter));
        EXPECT_EQ(PanelText(3), lang::Buttons::Edit());

        Key(SoftKeys::VkOf(position));
        ASSERT_EQ(page->GetKeyContext(), 1);
        EXPECT_TRUE(page->IsPreviewShowingAll());
        EXPECT_NE(PanelText(3), lang::Buttons::Edit()) << "the page's keys give way to the preview's";
        const int64_t start = Record().GetPosition();
        Key(SoftKeys::VkOf(1));
        const int64_t forward = Record().GetPosition();
        EXPECT_GT(forward, start) << "the preview's cursor key moves the record";
        Key(SoftKeys::VkOf(0));
        EXPECT_LT(Record().GetPosition(), forward);
        // The arrows are the preview's too: the run's point stays.
        Key(VK_RIGHT);
        EXPECT_EQ(page->Data().SelectedPoint(), 0);
        Screenshot("record_keys");

        // Backspace: the page's keys again.
        Key(VK_BACK);
        EXPECT_EQ(page->GetKeyContext(), 0);
        EXPECT_EQ(PanelText(position), lang::SignalSource::Record());
        EXPECT_EQ(PanelText(3), lang::Buttons::Edit());
        EXPECT_FALSE(page->IsPreviewShowingAll());
        Key(VK_RIGHT);
        EXPECT_EQ(page->Data().SelectedPoint(), 1);

        // The record keys again, then the project is left: they go with it.
        Key(SoftKeys::VkOf(position));
        ASSERT_EQ(page->GetKeyContext(), 1);
    }

    // Back to the project list: no preview and no record keys are left.
    Key(VK_ESCAPE);
    EXPECT_FALSE(page->IsProjectOpen());
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
    EXPECT_EQ(page->GetKeyContext(), 0);
}

// A run measured from the record (the online meter, which measures until
// it is stopped): "Record" stays on the keys, its key lets the preview show
// all while the run goes on, STOP stays lit, and Escape stops the run and
// leaves the project open.
TEST_P(BalancingRecordPreview, WhileARunIsMeasuredFromTheRecordItsKeyLetsThePreviewShowAllAndEscapeStops)
{
    ChangeRecord(L"Fan", [](k7700::BalancerRecord& record) { record.meas_mode = 0; });
    ScreenModulBalancer* page = OpenOnRecord(8000);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetRecordPreview(), nullptr);
    // Read in real time, the record lasts about 15 s.
    GlobalSettings().recPlaySpeed = 1;
    const int64_t start = Record().GetPosition();
    Key(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring()) << (responder_.boxes.empty() ? L"" : responder_.boxes.back());
    ASSERT_TRUE(TickUntil([&] { return Record().GetPosition() > start + 10; })) << "the run reads the record";
    ASSERT_TRUE(page->IsMeasuring()) << (responder_.boxes.empty() ? L"" : responder_.boxes.back());

    if (!Panel()) {
        const SoftKeyEntry& f3 = NormalKeyLegend().Entry(KeyLegend::kF3Key, 0);
        EXPECT_TRUE(f3.enabled);
        EXPECT_EQ(f3.text.str(), lang::SignalSource::Record());
        EXPECT_FALSE(NormalKeyLegend().Entry(KeyLegend::kEnterKey, 0).enabled);
        Key(VK_F3);
        EXPECT_TRUE(NormalKeyLegend().Entry(KeyLegend::kEscapeKey, 0).enabled) << "STOP stays lit";
        EXPECT_EQ(NormalKeyLegend().Entry(KeyLegend::kEscapeKey, 0).text.str(), lang::Buttons::Stop());
    } else {
        const int position = RecordPosition();
        EXPECT_EQ(PanelText(position), lang::SignalSource::Record());
        if (position != 0)
            EXPECT_EQ(PanelText(0), lang::Buttons::Stop());
        Key(SoftKeys::VkOf(position));
        EXPECT_EQ(page->GetKeyContext(), 1);
        EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(softkey::kEscape));
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(softkey::kEnter)) << "no START while a run is measured";
    }
    ASSERT_TRUE(page->IsMeasuring());
    EXPECT_TRUE(page->IsPreviewShowingAll());
    Screenshot("record_measuring");

    Key(VK_ESCAPE);
    EXPECT_TRUE(TickUntil([&] { return !page->IsMeasuring(); })) << "Escape stops the run";
    EXPECT_LT(Record().GetPosition(), Record().GetLastBlock()) << "stopped before the record's end";
    EXPECT_TRUE(page->IsProjectOpen()) << "a stopped run leaves the project open";
    EXPECT_NE(page->GetRecordPreview(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BalancingRecordPreview, ::testing::ValuesIn(uitest::kLayouts));

} // namespace baltest
