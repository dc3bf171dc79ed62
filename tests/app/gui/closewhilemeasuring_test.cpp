// Closing the main window while a page measures: the window stays, the
// measurement goes on, and the page's status row says why; once the
// measurement is stopped the same close ends the window.
//
// With KR7_SCREENSHOTS=<folder> the test writes a PNG of the refused close.

#include "app/gui/kr7dlg.h"
#include "modules/stethoscope/gui/screenmodulstethoscope.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/mystatusbar.h"

#include "tests/modules/modulwindow.h"

namespace
{

using modultest::ModulWindow;

class CloseWhileMeasuring : public ModulWindow
{
  protected:
    void SetUp() override
    {
        ModulWindow::SetUp();
        Generate(R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})");
    }
    // What the page's status row shows: the last row of its status bar in
    // the key-legend layouts, the overlay of key strip 2 on the panel.
    std::wstring StatusRow(Screen& page) const
    {
        if (panel()) {
            CMyStatusBar& strip = page.KeyStrip2();
            return strip.m_hWnd && strip.IsWindowVisible() ? strip.overlayText.str() : std::wstring();
        }
        CMyStatusBar& strip = page.KeyStrip1();
        return strip.GetTextRef(strip.GetLastItem(), CMyStatusBar::kLeft)->str();
    }
    UINT StopKey() const { return panel() ? VK_F2 : VK_RETURN; }
};

TEST_P(CloseWhileMeasuring, IsRefusedWithAWordInTheStatusRowAndCloseOnceStopped)
{
    auto* page = Open<ScreenModulStethoscope>(MODUL_STETHOSCOPE);
    ASSERT_NE(page, nullptr);
    Press(VK_RETURN);
    ASSERT_TRUE(page->IsMeasuring());
    EXPECT_NE(StatusRow(*page), lang::DeviceMsg::MeasNotComplet());

    // The window's close (as its frame's close button sends it).
    dialog_->SendMessage(WM_CLOSE, 0, 0);
    gui::PumpMessages(false);
    ASSERT_TRUE(dialog_->IsWindow());
    EXPECT_FALSE(dialog_->IsCleanedUp());
    ASSERT_EQ(dialog_->Page(), page);
    EXPECT_TRUE(page->IsMeasuring());
    EXPECT_EQ(StatusRow(*page), lang::DeviceMsg::MeasNotComplet());
    SettledScreenshot("close_while_measuring");

    // Stopped, the same close ends the window.
    Press(StopKey());
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    dialog_->SendMessage(WM_CLOSE, 0, 0);
    gui::PumpMessages(false);
    EXPECT_TRUE(dialog_->IsCleanedUp());
    EXPECT_FALSE(dialog_->IsWindow());
}

INSTANTIATE_TEST_SUITE_P(Layouts, CloseWhileMeasuring, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
