// The soft keys of a page that shows one graph: the main keys of key
// context 0, and which graph operation each key of the zoom and move, the
// segment and the spectral-window contexts runs and when it is enabled.

#include "graphs/gui/graph.h"
#include "graphs/gui/layerwnd.h"
#include "platform/gui/msgloop.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/support/preview_record.h"
#include "text/langtexts.h"
#include "ui/pages/screen.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"

#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

using namespace softkey;

// A graph that answers its availability tests from a set of names.
class KeyGraph : public CGraph
{
  public:
    std::set<std::string> can;
    bool Can(const std::string& what) const { return can.count(what) != 0; }

    void DrawFrame(int, int, int, int, int) override {}
    void DrawCurves() override {}
    bool HasProperties() override { return Can("properties"); }
    bool HasLimits() override { return Can("limits"); }
    bool CanMoveCursorLeft() override { return Can("cursorLeft"); }
    bool CanMoveCursorRight() override { return Can("cursorRight"); }
    bool CanZoomInX() override { return Can("zoomInX"); }
    bool CanZoomOutX() override { return Can("zoomOutX"); }
    bool CanZoomInY() override { return Can("zoomInY"); }
    bool CanZoomOutY() override { return Can("zoomOutY"); }
    bool CanMoveLeft() override { return Can("moveLeft"); }
    bool CanMoveRight() override { return Can("moveRight"); }
    bool CanMoveDown() override { return Can("moveDown"); }
    bool CanMoveUp() override { return Can("moveUp"); }
    bool CanMoveSegmentLeft() override { return Can("segmentLeft"); }
    bool CanMoveSegmentRight() override { return Can("segmentRight"); }
    bool CanLowerLimitA(int ch) override { return Can("lowerA" + std::to_string(ch)); }
    bool CanRaiseLimitA(int ch) override { return Can("raiseA" + std::to_string(ch)); }
    bool CanLowerLimitB(int ch) override { return Can("lowerB" + std::to_string(ch)); }
    bool CanRaiseLimitB(int ch) override { return Can("raiseB" + std::to_string(ch)); }
};

class GraphPage : public uitest::TestPage
{
  public:
    KeyGraph* graph = nullptr;
    LayerWndRecPreview* preview = nullptr;
    bool windowFirst = false, noWindowKey = false;
    void FillKeys() override { SetGraphKeys(graph, preview, GetKeyContext(), windowFirst, noWindowKey); }
};

// The panel layout with a graph page over a wide-band buffer.
class GraphKeyTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        env_ = std::make_unique<uitest::UiEnvironment>(2);
        SoftKeys::BuildPanel();
        buffer = buftest::make_buffer(buftest::type_record(k7700::DT_WIDEBAND));
        graph.buffer = buffer.get();
        page = std::make_unique<GraphPage>();
        page->graph = &graph;
        ASSERT_TRUE(page->Create(env_->main()));
        page->RefreshKeys();
    }
    void TearDown() override
    {
        page.reset();
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env_.reset();
    }
    void Press(UINT vk)
    {
        page->HandleKey(vk, 0);
        gui::PumpMessages(false);
    }
    Ftion* Action(size_t index) { return graph.keyActions[index].get(); }

    std::unique_ptr<uitest::UiEnvironment> env_;
    std::unique_ptr<k7700::DataBuffer> buffer;
    KeyGraph graph;
    std::unique_ptr<GraphPage> page;
};

TEST_F(GraphKeyTest, TheMainKeysLeadToTheContextsTheGraphOffers)
{
    graph.can = {"zoomInX", "limits", "properties", "cursorLeft"};
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::Buttons::Start()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), &page->enterKey);
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF3)) << "Zoom";
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF4)) << "Control: no segment";
    EXPECT_EQ(SoftKeys::GetKeyText(kF5), CString(lang::Graph::SpectralWindow()));
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF5));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF6));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF7), &page->f3Key);
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kLeft));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kRight));
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kUp));
    // The zoom and window contexts are offered, the segment context is not.
    EXPECT_TRUE(page->ContextAvailable(2));
    EXPECT_FALSE(page->ContextAvailable(3));
    EXPECT_TRUE(page->ContextAvailable(4));

    // Tab walks the offered contexts; Backspace returns to the main keys.
    Press(VK_TAB);
    EXPECT_EQ(page->GetKeyContext(), 2);
    Press(VK_TAB);
    EXPECT_EQ(page->GetKeyContext(), 4);
    Press(VK_BACK);
    EXPECT_EQ(page->GetKeyContext(), 0);

    // While measuring F2 stops; without a buffer, or without the window
    // key, there is no spectral window.
    page->measuring = true;
    page->noWindowKey = true;
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(kF2), CString(lang::Buttons::Stop()));
    EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), &page->escapeKey);
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF5));
    page->noWindowKey = false;
    graph.buffer = nullptr;
    page->RefreshKeys();
    EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(kF5));
    graph.buffer = buffer.get();

    // With the window first F4 is the spectral window; F5 and F6 are left
    // as they were.
    page->windowFirst = true;
    SoftKeys::SetKeyText(kF5, L"Page's own", true, nullptr, nullptr);
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetKeyText(kF4), CString(lang::Graph::SpectralWindow()));
    EXPECT_TRUE(SoftKeys::IsKeyEnabledAt(kF4));
    EXPECT_EQ(SoftKeys::GetKeyText(kF5), CString(L"Page's own"));
}

// With a record playing F2 leads to the record preview's keys, while Enter
// and Escape start and stop. Where the panel has no right column Enter and
// Escape show nothing, so F2 keeps START and STOP and the record's key takes
// the spectral window's key (F4 with the window first, else F5) unless the
// graph offers the spectral window there.
TEST_F(GraphKeyTest, WithARecordPlayingTheRecordKeyNeverTakesStartAndStopOffAPanelWithoutItsRightColumn)
{
    kr7test::PlayingRecord playing(300);
    LayerWndRecPreview preview;
    ASSERT_TRUE(preview.Create(&playing.player(), L"Rec_01", page.get(), RECT{0, 0, 300, 40}, 0));
    page->preview = &preview;
    const int savedRight = layout_metrics().rightButtonsWidth;
    const CString start(lang::Buttons::Start()), stop(lang::Buttons::Stop());
    const CString record(lang::SignalSource::Record()), window(lang::Graph::SpectralWindow());
    struct Case {
        bool rightColumn, windowFirst, limits, measuring;
        CString f2;
        int recordKey; // -1: no key leads to the preview
    };
    const Case cases[] = {
        {true, false, false, false, record, kF2}, {true, true, true, true, record, kF2},
        {false, false, false, false, start, kF5}, {false, false, false, true, stop, kF5},
        {false, true, false, true, stop, kF4},    {false, true, true, true, stop, -1},
        {false, false, true, false, start, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "right column " << c.rightColumn << ", window first " << c.windowFirst << ", limits "
                     << c.limits << ", measuring " << c.measuring);
        layout_metrics().rightButtonsWidth = c.rightColumn ? savedRight : 0;
        page->windowFirst = c.windowFirst;
        page->measuring = c.measuring;
        graph.can = c.limits ? std::set<std::string>{"limits"} : std::set<std::string>{};
        page->RefreshKeys();
        EXPECT_EQ(SoftKeys::GetKeyText(kF2), c.f2);
        EXPECT_EQ(SoftKeys::GetHandlerAt(kF2), c.f2 == record ? page->contextKeys[1].get()
                                               : c.measuring  ? static_cast<Ftion*>(&page->escapeKey)
                                                              : static_cast<Ftion*>(&page->enterKey));
        const int windowKey = c.windowFirst ? kF4 : kF5;
        if (c.recordKey != kF2) {
            EXPECT_EQ(SoftKeys::GetKeyText(windowKey), c.recordKey == windowKey ? record : window);
            EXPECT_EQ(SoftKeys::GetHandlerAt(windowKey),
                      page->contextKeys[c.recordKey == windowKey ? 1 : 4].get());
        }
        EXPECT_EQ(page->ContextAvailable(1), c.recordKey >= 0);
    }
    // The record's key leads to the preview's keys.
    layout_metrics().rightButtonsWidth = 0;
    page->windowFirst = true;
    page->measuring = false;
    graph.can = {};
    page->RefreshKeys();
    Press(VK_F4);
    EXPECT_EQ(page->GetKeyContext(), 1);
    EXPECT_EQ(SoftKeys::Caption(0), CString(lang::Graph::Cursor()));
    layout_metrics().rightButtonsWidth = savedRight;
    page->preview = nullptr;
}

TEST_F(GraphKeyTest, EachContextPutsTheGraphOperationsOnThePairs)
{
    struct Key {
        int key;
        size_t action; // index into the graph's key actions
        const char* can;
    };
    const struct {
        int context;
        std::vector<Key> keys;
        std::vector<int> disabled;
    } cases[] = {
        {2,
         {{kF2, 1, "zoomInX"},
          {kF3, 0, "zoomOutX"},
          {kF4, 2, "zoomInY"},
          {kF5, 3, "zoomOutY"},
          {kF6, 8, "moveDown"},
          {kF7, 9, "moveUp"},
          {kF8, 6, "moveLeft"},
          {kF9, 7, "moveRight"}},
         {kF10, kF11}},
        {3,
         {{kF4, 10, "segmentLeft"}, {kF5, 11, "segmentRight"}},
         {kF2, kF3, kF6, kF7, kF8, kF9, kF10, kF11}},
        {4,
         {{kF2, 12, "lowerA0"},
          {kF3, 13, "raiseA0"},
          {kF4, 14, "lowerB0"},
          {kF5, 15, "raiseB0"},
          {kF6, 16, "lowerA1"},
          {kF7, 17, "raiseA1"},
          {kF8, 18, "lowerB1"},
          {kF9, 19, "raiseB1"},
          {kF10, 20, "lowerA2"},
          {kF11, 21, "raiseA2"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        for (const Key& k : c.keys) {
            SCOPED_TRACE(k.can);
            // Enabled exactly when the graph can do it.
            graph.can = {k.can};
            page->SetKeyContext(c.context);
            page->RefreshKeys();
            EXPECT_EQ(SoftKeys::GetHandlerAt(k.key), Action(k.action));
            for (const Key& other : c.keys)
                EXPECT_EQ(SoftKeys::IsKeyEnabledAt(other.key), other.key == k.key);
        }
        for (int key : c.disabled)
            EXPECT_FALSE(SoftKeys::IsKeyEnabledAt(key)) << key;
    }
}

} // namespace
