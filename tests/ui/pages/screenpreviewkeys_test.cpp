// The soft keys of the record preview (key context 1), of a graph window of
// several graphs, and of the 3-D animation view, on a page driven by keys in
// the panel layout.

#include "device/links/alsaaudio.h"
#include "device/links/audioplayer.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/historytimestate.h"
#include "graphs/gui/layerwnd.h"
#include "modules/wavanimation/gui/animationwnd.h"
#include "platform/gui/msgloop.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/preview_record.h"
#include "text/langtexts.h"
#include "ui/pages/screen.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

using namespace softkey;

// A page whose keys are those of a graph window, its record preview or the
// animation view, by what the test gives it.
class WindowPage : public uitest::TestPage
{
  public:
    // Stays null until ShowGraphs sets it. FillKeys passes even a null window on to
    // SetGraphWndKeys, and a test below relies on that binding nothing at F2.
    CGraphWnd* window = nullptr;
    owx::AnimationWnd* animation = nullptr;
    bool withEscape = true;
    void FillKeys() override
    {
        // The animation wins over the window when both are set. The current key context goes along
        // in both branches, so one page object serves every level of keys.
        if (animation != nullptr)
            SetAnimationKeys(animation, GetKeyContext());
        else
            SetGraphWndKeys(window, GetKeyContext(), withEscape);
    }
    // Reads the window's pointer at each call instead of keeping a copy, so a refresh after
    // DestroyPreview finds null and not a stale overlay.
    LayerWndRecPreview* GetRecordPreview() override { return window != nullptr ? window->preview : nullptr; }
};

// Offers the same buffers as actual and as reference sets. The history and cell methods do
// nothing, so the time arguments passed by reference keep whatever the caller put there.
class LiveSets : public GraphSets
{
  public:
    // Borrowed pointers: the fixture's `buffers` own the objects and must outlive the graph window
    // that reads them through here.
    std::vector<k7700::DataBuffer*> actual;
    std::vector<k7700::DataBuffer*>* ActualBuffers() override { return &actual; }
    std::vector<k7700::DataBuffer*>* ReferenceBuffers() override { return &actual; }
    void HistoryRange(uint64_t&, uint64_t&) override {}
    void NextTime(uint64_t, uint64_t&) override {}
    void PrevTime(uint64_t, uint64_t&) override {}
    void MarkBuffersAtTime(uint64_t) override {}
    std::wstring ProjectDirectory() override { return std::wstring(); }
    void SwapCells(int32_t, int32_t) override {}
    void RemoveCell(int32_t) override {}
};

// Fills the buffer with four periods of a sine of amplitude 1 and commits it as one finished
// reading. With n = 256 a period takes 64 values, so index 16 holds sin(pi / 2) = 1, the first
// peak.
void commit_sine(k7700::DataBuffer& buffer)
{
    // A reference cast throws std::bad_cast for any other kind of buffer, so a wrong type ends the
    // test before anything is written.
    auto& t = dynamic_cast<k7700::DataBufferTime&>(buffer);
    // Held until the function returns, so the header read, the values and the commit form one step
    // for other users of the lock.
    std::lock_guard guard(t.GetLock());
    const uint32_t n = t.header.valueCount;
    t.Allocate(n);
    for (uint32_t i = 0; i < n; ++i)
        t.values[i] = std::sin(2.0 * M_PI * 4.0 * i / n);
    // Works on a copy of the header. Time and first time are set equal, which fits a record of a
    // single reading.
    k7700::DataRecordHeader h = t.header;
    h.time = h.firstTime = buftest::at(1);
    h.readingsDone = 1;
    t.CommitRecord(h, true, false);
}

// The panel layout with a page over a graph window of `graphs` time graphs.
class WindowKeyTest : public testing::Test
{
  protected:
    // The environment comes first because the page is created on its main window. The graph window
    // is left to ShowGraphs, since tests differ in what must be in place before it.
    void SetUp() override
    {
        env_ = std::make_unique<uitest::UiEnvironment>(2);
        SoftKeys::BuildPanel();
        // Loaded, changed and stored again so that only the mode differs and the other stored
        // settings keep their values.
        HistoryTicks t = HistoryTicks::Load();
        t.mode = 0;
        t.Store();
        layout_metrics().recPreviewHeight = 4;
        // The volume object is shared by all tests. A test below expects exactly 1 after one press
        // of the volume key, so it has to start from 0.
        AudioVolume::Instance().SetVolume(0);
        AudioVolume::Instance().SetClipped(false);
        page = std::make_unique<WindowPage>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // `page` without checking it.
        ASSERT_TRUE(page->Create(env_->main()));
    }
    // Takes things down against the order of creation: the graph window before the page it was
    // created on, and the page before the environment that holds the main window.
    void TearDown() override
    {
        window.reset();
        page.reset();
        AudioVolume::Instance().SetVolume(0);
        AudioVolume::Instance().SetClipped(false);
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env_.reset();
    }
    // Builds the window and fills the keys for the first time. Anything that shapes them, such as
    // a playing record or a changed layout width, has to be set up before this call.
    void ShowGraphs(int graphs)
    {
        for (int i = 0; i < graphs; ++i) {
            buffers.push_back(buftest::make_buffer(buftest::time_type(256), nullptr, i + 1));
            commit_sine(*buffers.back());
            // Stays valid while `buffers` grows: the vector moves its unique_ptrs, not the buffers
            // they point to.
            sets.actual.push_back(buffers.back().get());
        }
        window = std::make_unique<CGraphWnd>(page.get(), nullptr, &sets, RECT{0, 60, 600, 460});
        // Fixed heights, installed before the graphs are loaded.
        window->classHeights = [] { return std::array<int, 5>{50, 100, 100, 100, 100}; };
        window->LoadActualGraphs(1, false);
        page->window = window.get();
        page->RefreshKeys();
    }
    // Hands the key straight to the page, then pumps the queue so that messages posted by the key
    // are handled before the test looks at the result.
    void Press(UINT vk)
    {
        page->HandleKey(vk, 0);
        gui::PumpMessages(false);
    }

    // The window is declared after the sets and buffers it reads, so it is also destroyed before
    // them.
    std::unique_ptr<uitest::UiEnvironment> env_;
    LiveSets sets;
    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers;
    std::unique_ptr<CGraphWnd> window;
    std::unique_ptr<WindowPage> page;
};

// Where the panel has no right column, Enter and Escape show nothing on
// the screen: with a record playing F2 still says START, and STOP while
// measuring, and the record's key moves to F5; with the spectral window
// offered there, F2 leads to the preview as with the column.
TEST_F(WindowKeyTest, WithoutTheRightColumnF2StartsAndStopsAndF5LeadsToThePreview)
{
    kr7test::PlayingRecord playing(300);
    // Has to precede ShowGraphs, whose refresh then already fills the keys for a panel without the
    // column.
    layout_metrics().rightButtonsWidth = 0;
    ShowGraphs(2);
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::Buttons::Start()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), &page->enterKey);
    EXPECT_EQ(SoftKeys::GetKeyText(kF5), CString(lang::Graph::Record()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF5), page->contextKeys[1].get());
    EXPECT_TRUE(page->ContextAvailable(1));
    Press(VK_F5);
    EXPECT_EQ(page->GetKeyContext(), 1);
    EXPECT_EQ(SoftKeys::Caption(0), CString(lang::Graph::Cursor()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF3), &window->preview->stepForwardKey);
    // Back to context 0, because the start and stop keys checked next belong to that level.
    Press(VK_BACK);
    ASSERT_EQ(page->GetKeyContext(), 0);

    // Setting the flag changes no key by itself; the refresh puts STOP, with the escape handler
    // behind it, in the place of START.
    page->measuring = true;
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::Buttons::Stop()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), &page->escapeKey);
    EXPECT_EQ(SoftKeys::GetKeyText(kF5), CString(lang::Graph::Record()));
}

// Enters the preview keys as a user would, checks the whole row, uses one key of each pair and
// leaves again. The record must be playing before ShowGraphs for the window to have a preview.
TEST_F(WindowKeyTest, TheRecordKeyLeadsToThePreviewKeysAndBackspaceReleasesThem)
{
    kr7test::PlayingRecord playing(300);
    ShowGraphs(2);
    LayerWndRecPreview* preview = window->preview;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::Graph::Record()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), page->contextKeys[1].get());
    EXPECT_TRUE(page->ContextAvailable(1));

    // Away from the start, since the step back is disabled at position 0, as shown further down.
    playing.player().SetPosition(10);
    Press(VK_F2);
    ASSERT_EQ(page->GetKeyContext(), 1);
    EXPECT_TRUE(preview->active && preview->highlighted);
    EXPECT_EQ(SoftKeys::Caption(0), CString(lang::Graph::Cursor()));
    EXPECT_EQ(SoftKeys::Caption(1), CString(lang::Graph::Channel()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), &preview->stepBackKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF3), &preview->stepForwardKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF4), &preview->prevItemKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF5), &preview->nextItemKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF6), &preview->volumeUpKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF7), &preview->volumeDownKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF8), &page->muteKey);
    for (int key : {kF9, kF10, kF11})
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(key)) << key;

    // The keys step the record and follow where it stands.
    playing.player().SetPosition(0);
    // The player was moved behind the page's back, so the keys need an explicit refresh. After
    // Press none is needed: F2 is enabled again once F3 has stepped from 0 to 1.
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF2)) << "at the start";
    Press(VK_F3);
    EXPECT_EQ(playing.player().GetPosition(), 1);
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF2));
    // Compared with the row found here, so the test does not depend on the row the record starts
    // in.
    const int32_t row = playing.player().GetRow();
    Press(VK_F5);
    EXPECT_EQ(playing.player().GetRow(), row + 1);
    Press(VK_F6);
    EXPECT_EQ(AudioVolume::Instance().GetVolume(), 1);
    // The caption does not show the raw volume: the value 1 appears as 51.
    EXPECT_EQ(SoftKeys::Caption(2), CString(lang::Stethoscope::Volume()) + L" 51");

    // Other keys bound by the page make the overlay inactive again.
    Press(VK_BACK);
    EXPECT_EQ(page->GetKeyContext(), 0);
    // The two flags are separate: leaving the context ends the overlay's activity but not its
    // highlight.
    EXPECT_FALSE(preview->active);
    EXPECT_TRUE(preview->highlighted);
}

TEST_F(WindowKeyTest, ThePreviewKeysShowOverloadAndTheMuteState)
{
    kr7test::PlayingRecord playing(300);
    ShowGraphs(1);
    ASSERT_NE(window->preview, nullptr);
    // Read from the system and not assumed, because the expected caption depends on it: a muted
    // line offers Unmute, an open one Mute.
    const bool muted = IsSpeakersMuted();
    page->SetKeyContext(1);
    AudioVolume::Instance().SetClipped(true);
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::Caption(2),
              CString(lang::Stethoscope::Volume()) + L" " + CString(lang::Error::Overload()));
    // The mute key names what it will do to the speakers line.
    EXPECT_EQ(SoftKeys::GetKeyText(kF8),
              CString(muted ? lang::Stethoscope::Unmute() : lang::Stethoscope::Mute()));
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF8));

    // Without a preview the pairs are there but disabled.
    window->DestroyPreview();
    // The context is still 1, so this refresh fills the preview keys with no overlay behind them.
    page->RefreshKeys();
    for (int key : {kF2, kF3, kF4, kF5, kF6, kF7})
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(key)) << key;
}

// Goes from context 0 to 3 and back with one window of three graphs, so each part starts from the
// selection the previous one left.
TEST_F(WindowKeyTest, GraphWindowKeysFollowTheSelection)
{
    ShowGraphs(3);
    ASSERT_EQ(window->preview, nullptr);
    // No preview: F2 starts; the graph keys of the selected graph.
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::Buttons::Start()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), &page->enterKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kEnter), &page->enterKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(kEscape), &page->escapeKey);
    // The first of three graphs is selected, so there is nothing above it and something below.
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kUp));
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kDown));
    EXPECT_EQ(SoftKeys::GetKeyText(kF6), CString(lang::Buttons::MinMaxGraph()));
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF6));
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF4)) << "the graphs can change places";

    // The 'B' key runs the selected graph's own action for it.
    EXPECT_EQ(SoftKeys::GetHandler('B'), window->PeekSelectedGraph()->keyActions[25].get());

    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(window->GetSelectedIndex(), 2);
    // The selection moved from index 0 to 2, and the binding must now belong to the new graph's
    // own action.
    EXPECT_EQ(SoftKeys::GetHandler('B'), window->PeekSelectedGraph()->keyActions[25].get());
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kUp));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kDown));

    // Context 3: the position pair moves the selected graph.
    page->SetKeyContext(3);
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::Caption(0), CString(lang::Graph::Position()));
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF2));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF3)) << "the last graph";
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF6) || SoftKeys::IsKeyEnabledAt(kF7)) << "live view: no trend";
    // The id stays with the graph while the index tells its place: moving up turns index 2 into 1
    // and leaves the id alone.
    const int32_t moving = window->GetSelectedId();
    Press(VK_F2);
    EXPECT_EQ(window->GetSelectedIndex(), 1);
    EXPECT_EQ(window->GetSelectedId(), moving);
    // At index 1 of three the graph has neighbours on both sides, so only the lock can disable
    // both keys.
    window->positionLocked = true;
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF2) || SoftKeys::IsKeyEnabledAt(kF3));

    // Context 0 again: the single view of the selected graph.
    page->SetKeyContext(0);
    page->RefreshKeys();
    Press(VK_F6);
    EXPECT_TRUE(window->singleView);
    page->measuring = true;
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::Buttons::Stop()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), &page->escapeKey);
}

TEST_F(WindowKeyTest, OneGraphOffersNeitherSelectionNorSingleView)
{
    ShowGraphs(1);
    page->withEscape = false;
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kUp));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kDown));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF6));
    // Says only that the page's own escape key is not bound here; another handler would be
    // accepted.
    EXPECT_NE(SoftKeys::GetHandlerAt(kEscape), &page->escapeKey);
    // Either direction will do, so the test does not depend on where the cursor stands.
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kLeft) || SoftKeys::IsKeyEnabledAt(kRight)) << "the cursor";

    // Without a window nothing is bound.
    page->window = nullptr;
    // Removes the earlier bindings first; otherwise a handler left at F2 could hide that the
    // refresh binds nothing.
    SoftKeys::ClearKeys();
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), nullptr);
}

TEST_F(WindowKeyTest, TheAnimationKeysDriveTheView)
{
    // Declared before the view that receives its address, so it is destroyed after it.
    WavAnimation animation;
    owx::AnimationWnd view(page.get(), RECT{0, 60, 400, 360}, &animation);
    page->animation = &view;
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::OWX::ButtonFit()));
    EXPECT_EQ(SoftKeys::GetKeyText(kF3), CString(lang::OWX::Zoom()));
    EXPECT_EQ(SoftKeys::GetKeyText(kF4), CString(lang::WavAnimation::Control()));
    EXPECT_EQ(SoftKeys::GetKeyText(kF5), CString(lang::OWX::ButtonStartAnimation()));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF6) || SoftKeys::IsKeyEnabledAt(kF7));
    for (int key : {kUp, kDown, kLeft, kRight})
        EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(key));
    // One key both starts and stops. Its caption changes without a refresh from the test, so
    // handling the key updates the row.
    Press(VK_F5);
    EXPECT_TRUE(view.IsAnimating());
    EXPECT_EQ(SoftKeys::GetKeyText(kF5), CString(lang::OWX::ButtonStopAnimation()));
    Press(VK_F5);
    EXPECT_FALSE(view.IsAnimating());
    page->measuring = true;
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kEnter)) << "no start while measuring";

    // Mode 1: the camera; mode 2: speed and scale.
    Press(VK_F3);
    ASSERT_EQ(page->GetKeyContext(), 1);
    // The member pointer lets one loop check a different field of the view for each key.
    struct Case {
        UINT vk;
        double owx::AnimationWnd::*field;
        double expected;
    };
    // The order matters, because the expected values are absolute and each second key undoes the
    // first: scale goes from 1.0 to 1.5 and back to 1.0, shiftY to -10 and back to 0.
    const Case camera[] = {
        {VK_F2, &owx::AnimationWnd::scale, 1.5},    {VK_F3, &owx::AnimationWnd::scale, 1.0},
        {VK_F4, &owx::AnimationWnd::shiftY, -10.0}, {VK_F5, &owx::AnimationWnd::shiftY, 0.0},
        {VK_F8, &owx::AnimationWnd::shiftX, -10.0}, {VK_F9, &owx::AnimationWnd::shiftX, 0.0},
        {VK_F10, &owx::AnimationWnd::azimuth, 0.1}, {VK_F11, &owx::AnimationWnd::azimuth, 0.0},
    };
    for (const Case& c : camera) {
        Press(c.vk);
        EXPECT_NEAR(view.*c.field, c.expected, 1e-12) << c.vk;
    }
    // The starting elevation is taken from the view, so only the step of 0.1 is fixed here.
    const double elevation = view.elevation;
    Press(VK_F6);
    EXPECT_NEAR(view.elevation, elevation - 0.1, 1e-12);

    page->SetKeyContext(2);
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::Caption(0), CString(lang::OWX::Speed()));
    EXPECT_EQ(SoftKeys::Caption(1), CString(lang::OWX::Scale()));
    // A copy taken before the keys act. Only the direction of each change is checked, not its
    // size: F2 raises the speed and F5 lowers the scale.
    const AnimationParameters before = animation.GetParameters();
    Press(VK_F2);
    EXPECT_GT(animation.GetParameters().playbackSpeed, before.playbackSpeed);
    Press(VK_F5);
    EXPECT_LT(animation.GetParameters().vibrationScale, before.vibrationScale);
}

} // namespace
