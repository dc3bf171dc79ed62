// The record preview overlay over real record folders: stepping the
// playback position, changing the shown row, the mouse, the volume keys
// without a record, the frame of the active overlay, and a record that has
// no preview. The layer window base keeps its layers through a size of 0.

#include "graphs/gui/layerwnd.h"

#include <cstdlib>
#include <memory>
#include <string>

// Before any Qt header, whose keywords clash with the record header.
#include "tests/support/preview_record.h"

#include <QImage>

#include "device/links/audioplayer.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/recordpreview.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "text/channelnames.h"
#include "text/formatsettings.h"
#include "text/langtexts.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

// Between the side buttons of the first layout.
constexpr RECT kPlace{100, 0, 700, 120};

// The key-legend layout with the side buttons and labels, and an overlay.
class PreviewTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        env = std::make_unique<uitest::UiEnvironment>(0);
        btn_windows().Create(env->main());
        LayoutBtnLabels();
        NormalKeyLegend().Attach(&btn_windows());
        NormalKeyLegend().InitEnabled(1);
        CreateSharedKeyPictures();
        AudioVolume::Instance().SetVolume(0);
        AudioVolume::Instance().SetClipped(false);
    }
    void TearDown() override
    {
        overlay.reset();
        AudioVolume::Instance().SetVolume(0);
        AudioVolume::Instance().SetClipped(false);
        DestroyBtnLabels();
        env.reset();
    }
    LayerWndRecPreview& Open(k7700::RecordPlayer* player, const std::wstring& name = L"Rec_01")
    {
        overlay = std::make_unique<LayerWndRecPreview>();
        EXPECT_TRUE(overlay->Create(player, name, env->main(), kPlace, 0));
        gui::PumpMessages(false);
        return *overlay;
    }
    // A record whose preview is computed, in an overlay.
    LayerWndRecPreview& OpenRecord(int64_t blocks)
    {
        record = std::make_unique<kr7test::PreviewRecord>(blocks);
        Open(record->player.get());
        record->WaitForPreview();
        overlay->Refresh();
        gui::PumpMessages(false);
        return *overlay;
    }
    CString LowerLabelA() { return CString(BtnLabel(3)->WindowText().c_str()); }

    std::unique_ptr<uitest::UiEnvironment> env;
    std::unique_ptr<kr7test::PreviewRecord> record;
    std::unique_ptr<LayerWndRecPreview> overlay;
};

TEST_F(PreviewTest, StepsMoveThePositionWithinTheRecord)
{
    // 3000 blocks over a plot of 590 pixels: a step is 5 blocks, growing
    // with every fifth repeat after the tenth.
    LayerWndRecPreview& w = OpenRecord(3000);
    ASSERT_EQ(w.plot.plotRect.Width(), 590);
    ASSERT_EQ(w.upperBound, 2999);
    struct Case {
        int64_t from;
        int repeat;
        bool forward;
        int64_t expected;
    };
    const Case cases[] = {
        {0, 1, false, 0}, // at the start nothing moves back
        {0, 1, true, 5},      {100, 10, false, 95},  {100, 14, false, 95},  {100, 15, false, 90},
        {100, 30, true, 125}, {2997, 1, true, 2999}, {2999, 1, true, 2999}, // at the end nothing moves on
        {3, 30, false, 0},
    };
    for (const Case& c : cases) {
        record->player->SetPosition(c.from);
        if (c.forward)
            w.StepForward(c.repeat);
        else
            w.StepBack(c.repeat);
        EXPECT_EQ(record->player->GetPosition(), c.expected) << c.from << " repeat " << c.repeat;
    }
    // The arrows do the same while a record is open.
    record->player->SetPosition(50);
    w.NextRecord(1);
    EXPECT_EQ(record->player->GetPosition(), 45);
    w.PrevRecord(1);
    w.PrevRecord(1);
    EXPECT_EQ(record->player->GetPosition(), 55);
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 0) << "the volume stays";
}

TEST_F(PreviewTest, TheRowKeysWalkThroughTheRecordsSignals)
{
    LayerWndRecPreview& w = OpenRecord(300);
    // Rows: the speed, DC 2, AC 1, AC 3; the first AC row comes first.
    ASSERT_EQ(record->player->GetPreview().GetRowCount(), 4);
    const CString ac1 = ModulChannelName(0, 0), ac3 = ModulChannelName(2, 0);
    const CString dc2 = ModulDcChannelName(1, 0);
    EXPECT_EQ(w.TitleText().Left(9 + ac1.GetLength()), L"Rec_01 - " + ac1);
    EXPECT_TRUE(w.HasCurrent() && w.HasNext());

    w.OnKeyNext();
    EXPECT_EQ(w.TitleText().Left(9 + ac3.GetLength()), L"Rec_01 - " + ac3);
    EXPECT_FALSE(w.HasNext());
    w.NextItem(); // nothing after the last row
    EXPECT_EQ(record->player->GetRow(), 3);

    w.OnKeyPrev();
    w.OnKeyPrev();
    EXPECT_EQ(w.TitleText().Left(9 + dc2.GetLength()), L"Rec_01 - " + dc2);
    w.PrevItem();
    EXPECT_EQ(w.TitleText().Left(9), CString(L"Rec_01 - "));
    EXPECT_NE(w.TitleText().Find(CString(lang::Common::Speed())), -1);
    EXPECT_FALSE(w.HasCurrent());
    w.PrevItem();
    EXPECT_EQ(record->player->GetRow(), 0);
    // Every row of a computed record shows its value range.
    EXPECT_NE(w.TitleText().Find(L"("), -1);
    EXPECT_NE(w.TitleText().Find(L"; "), -1);
    // The speed row's range is in the user's speed unit.
    EXPECT_EQ(w.TitleText().Right(3), CString(L")Hz"));
    FormatSettings rpm = CurrentFormatSettings();
    rpm.speedUnitId = k7700::UNIT_RPM;
    ScopedFormatSettings inRpm(rpm);
    w.Refresh();
    gui::PumpMessages(false);
    EXPECT_EQ(w.TitleText().Right(4), CString(L")") + CString(SpeedUnitLabel().c_str()));
    EXPECT_NE(SpeedUnitLabel(), L"Hz");
}

TEST_F(PreviewTest, WithoutARecordTheArrowsSetTheVolume)
{
    LayerWndRecPreview& w = Open(nullptr);
    EXPECT_FALSE(w.IsRecordOpen());
    EXPECT_FALSE(w.CanStepBack() || w.CanStepForward() || w.HasCurrent() || w.HasNext());
    w.StepBack(1);
    w.StepForward(1);
    w.NextItem();
    w.PrevItem();
    EXPECT_TRUE(w.TitleText().IsEmpty()) << "nothing drawn";

    AudioVolume& volume = AudioVolume::Instance();
    volume.SetVolume(98);
    w.NextRecord(1);
    w.NextRecord(1);
    w.NextRecord(1);
    EXPECT_EQ(volume.GetVolume(), 100);
    EXPECT_FALSE(w.CanLeft());
    EXPECT_TRUE(w.CanRight());
    w.SetMode(true, true); // assigns the keys and the volume read-out
    EXPECT_EQ(LowerLabelA(), CString(L"150"));
    EXPECT_FALSE(NormalKeyLegend().IsKeyEnabled(VK_LEFT));

    volume.SetVolume(-49);
    w.PrevRecord(1);
    w.PrevRecord(1);
    EXPECT_EQ(volume.GetVolume(), -50);
    w.Update();
    EXPECT_EQ(LowerLabelA(), CString(L"0"));
    EXPECT_TRUE(w.CanLeft());
    EXPECT_FALSE(w.CanRight());

    volume.SetClipped(true);
    w.Update();
    EXPECT_EQ(LowerLabelA(), CString(lang::Error::Overload()));
}

TEST_F(PreviewTest, AClickMovesThePositionOnlyWhileActive)
{
    LayerWndRecPreview& w = OpenRecord(300);
    record->player->SetPosition(10);
    const CRect plot = w.plot.plotRect;
    const LPARAM middle = MAKELPARAM((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    env->main()->appMessages.clear();

    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, middle);
    gui::PumpMessages(false);
    EXPECT_EQ(record->player->GetPosition(), 10);
    ASSERT_EQ(env->main()->appMessages.size(), 1u);
    EXPECT_EQ(env->main()->appMessages[0], WM_SET_KEY_CONTEXT);

    w.SetMode(true, true);
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, middle);
    EXPECT_NEAR(static_cast<double>(record->player->GetPosition()), 150.0, 2.0);
    // Dragging with the button held follows the mouse; without it, nothing.
    w.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(plot.right, plot.top + 5));
    EXPECT_EQ(record->player->GetPosition(), 299);
    w.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(plot.left, plot.top + 5));
    EXPECT_EQ(record->player->GetPosition(), 299);
    // Outside the plot (on the title line) nothing moves.
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(plot.left + 10, 2));
    EXPECT_EQ(record->player->GetPosition(), 299);
}

TEST_F(PreviewTest, TheFrameShowsTheActiveStateAndUnchangedFlagsDrawNothing)
{
    LayerWndRecPreview& w = OpenRecord(3000);
    GraphColours& g = theme().graph;
    EXPECT_EQ(env->Pixel(kPlace.left + 1, 1), g.graphNotSelected);
    w.SetMode(true, true);
    EXPECT_EQ(env->Pixel(kPlace.left + 1, 1), g.graphSelected);
    w.SetMode(true, false);
    EXPECT_EQ(env->Pixel(kPlace.left + 1, 1), g.graphNotSelected) << "active but not highlighted";

    // A position set elsewhere shows only after the next redraw.
    const CString before = w.PositionText();
    record->player->SetPosition(2000);
    w.SetMode(true, false);
    EXPECT_EQ(w.PositionText(), before);
    w.Update();
    EXPECT_NE(w.PositionText(), before);

    // The band in the channel's colour and the cursor line at the position.
    const QImage picture = env->Screen();
    const CRect plot = w.plot.plotRect;
    const int bandPixels = uitest::count_not(picture, (plot.top + plot.bottom) / 2, kPlace.left + plot.left,
                                             kPlace.left + plot.right, g.background);
    EXPECT_GT(bandPixels, 0);
    const int cursorX =
        w.plot.abscissa.ValueToPixel(static_cast<double>(record->player->GetPreview().ColumnOfBlock(2000)));
    EXPECT_EQ(uitest::pixel_of(picture, kPlace.left + cursorX, plot.bottom - 1), g.cursor);
    uitest::check_screenshot(picture, "record_preview");
    if (const char* folder = std::getenv("KR7_GRAPH_PNG"))
        picture.copy(kPlace.left, kPlace.top, kPlace.right - kPlace.left, kPlace.bottom - kPlace.top)
            .save(QString(folder) + "/record_preview.png");
}

TEST_F(PreviewTest, ARecordWithoutDataSaysWhyThereIsNoPreview)
{
    record = std::make_unique<kr7test::PreviewRecord>(0);
    LayerWndRecPreview& w = Open(record->player.get());
    record->WaitForPreview();
    w.Refresh();
    EXPECT_FALSE(w.IsRecordOpen());
    EXPECT_TRUE(w.TitleText().IsEmpty());
    EXPECT_EQ(w.MessageText(),
              L"No Preview - " + CString(record->player->GetPreview().GetErrorText().c_str()));
    EXPECT_FALSE(record->player->GetPreview().GetErrorText().empty());
}

TEST_F(PreviewTest, ASizeOfNothingKeepsTheLayers)
{
    LayerWndRecPreview& w = OpenRecord(300);
    w.SetMode(true, true);
    w.MoveWindow(0, 0, 0, 0, TRUE);
    EXPECT_EQ(w.width, 600);
    EXPECT_EQ(w.height, 120);
    w.MoveWindow(kPlace.left, kPlace.top, kPlace.right - kPlace.left, kPlace.bottom - kPlace.top, TRUE);
    EXPECT_EQ(env->Pixel(kPlace.left + 1, 1), theme().graph.graphSelected);
}

} // namespace
