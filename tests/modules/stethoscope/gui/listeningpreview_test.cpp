// The record preview of the stethoscope and ultrasound pages in the running
// window: while the instrument plays a record the preview lies above the
// page's displays, F3 lets it take the arrow keys (cursor and row) and
// gives them back to the volume; without a record there is no
// preview and F3 changes nothing.

#include "modules/stethoscope/gui/screenmodulstethoscope.h"
#include "modules/stethoscope/gui/screenmodulultrasound.h"

#include "files/moduleglobals.h"
#include "graphs/gui/layerwnd.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"

#include "tests/modules/modulwindow.h"
#include "tests/support/preview_record.h"
#include "tests/ui/used_sensors_box.h"

#include <optional>

namespace
{

class ListeningPreview : public modultest::ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        AudioVolume::Instance().SetVolume(0);
    }
    void TearDown() override
    {
        // The page lets go of the record before the record goes.
        dialog_.reset();
        playing_.reset();
        ModulWindow::TearDown();
    }
    // The window on the launcher with the first module playing a record,
    // then the page of module `type`.
    template <typename Page> Page* OpenWithRecord(int32_t type)
    {
        StartWindow();
        playing_.emplace(40);
        return SwitchTo<Page>(type);
    }
    static std::wstring UpKeyText()
    {
        return NormalKeyLegend().Entry(KeyLegend::kUpKey, 0).DisplayText().GetString();
    }
    // F3 hands the arrows to the preview and back; the volume keys work
    // again afterwards.
    void CheckPreviewKeys(ListeningPage& page, const std::string& picture)
    {
        LayerWndRecPreview* preview = page.GetRecordPreview();
        ASSERT_NE(preview, nullptr);
        RECT previewRect, content;
        preview->GetWindowRect(&previewRect);
        content = page.ContentArea();
        page.ClientToScreen(&content);
        EXPECT_LE(previewRect.bottom, content.top) << "the page's displays lie below the preview";
        EXPECT_FALSE(preview->IsShowingAll());
        EXPECT_EQ(UpKeyText(), lang::Stethoscope::Mute());

        Press(VK_F3);
        ASSERT_TRUE(page.IsPreviewShowingAll());
        EXPECT_EQ(UpKeyText(), L"") << "the arrow keys are the preview's";
        k7700::RecordPlayer& record = playing_->player();
        const int64_t start = record.GetPosition();
        const int32_t row = record.GetRow();
        Press(VK_RIGHT);
        const int64_t forward = record.GetPosition();
        EXPECT_GT(forward, start);
        Press(VK_LEFT);
        EXPECT_LT(record.GetPosition(), forward);
        Press(VK_DOWN);
        EXPECT_EQ(record.GetRow(), row + 1);
        Press(VK_UP);
        EXPECT_EQ(record.GetRow(), row);
        // None of the arrows reached the volume.
        EXPECT_EQ(AudioVolume::Instance().GetVolume(), 0);
        Screenshot(picture);

        Press(VK_F3);
        ASSERT_FALSE(page.IsPreviewShowingAll());
        EXPECT_EQ(UpKeyText(), lang::Stethoscope::Mute());
        const int64_t kept = record.GetPosition();
        Press(VK_LEFT);
        EXPECT_EQ(AudioVolume::Instance().GetVolume(), 1);
        Press(VK_RIGHT);
        Press(VK_RIGHT);
        EXPECT_EQ(AudioVolume::Instance().GetVolume(), -1);
        EXPECT_EQ(record.GetPosition(), kept) << "the volume keys leave the record's cursor";
    }

    std::optional<kr7test::PlayingRecord> playing_;
};

TEST_P(ListeningPreview, StethoscopeHandsTheArrowsToThePreviewOnF3)
{
    auto* page = OpenWithRecord<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    CheckPreviewKeys(*page, "stethoscope_preview_all");
}

// The ultrasound page hears the record's channel 1 through its own sensor
// (it shows it as it opens), and leaving gives the record its own back.
TEST_P(ListeningPreview, UltrasoundHandsTheArrowsToThePreviewOnF3AndGivesTheRecordItsSensorBack)
{
    StartWindow();
    playing_.emplace(40);
    const k7700::Sensor recorded = *GlobalInstrument().GetChannel(0);
    ASSERT_FALSE(recorded == GlobalModuleSettings().ultrasound.sensor);
    uitest::DialogScript script;
    std::wstring shown;
    uitest::close_used_sensors_box(script, &shown);
    script.start();
    auto* page = SwitchTo<ScreenModulUltrasound>(MODUL_ULTRASOUND);
    EXPECT_TRUE(script.finished());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(shown.empty()) << "no box of the sensor in use";
    EXPECT_EQ(*GlobalInstrument().GetChannel(0), GlobalModuleSettings().ultrasound.sensor);
    CheckPreviewKeys(*page, "ultrasound_preview_all");

    Press(VK_ESCAPE);
    ASSERT_EQ(dialog_->Page(), nullptr);
    EXPECT_EQ(*GlobalInstrument().GetChannel(0), recorded);
}

TEST_P(ListeningPreview, WithoutARecordThereIsNoPreviewAndF3ChangesNothing)
{
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRecordPreview(), nullptr);
    RECT area = page->GraphArea(), content = page->ContentArea();
    EXPECT_EQ(content.top, area.top);
    Press(VK_F3);
    EXPECT_FALSE(page->IsPreviewShowingAll());
    EXPECT_EQ(UpKeyText(), lang::Stethoscope::Mute());
    Press(VK_LEFT);
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 1);
}

// The key legend's layout: the key panel binds its own keys to F3.
INSTANTIATE_TEST_SUITE_P(Legend, ListeningPreview, ::testing::Values(0));

} // namespace
