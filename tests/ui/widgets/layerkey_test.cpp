// Drawn calculator keys: placement rounding, the disabled state in drawing,
// hit-testing and actions, and which repaint a state change asks for.

#include "ui/widgets/layerkey.h"

#include "platform/gui/wnddc.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/theme.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::UiEnvironment;

// Checks keys that are drawn by their window and have no window of their own. A key is given its
// edges in percent and gets its pixel rectangle from Layout, which must come before hit-testing
// and drawing. Counter stands in for the action's target, and KeyLayer below is the window that
// paints a key and notes the area it was asked to repaint.
struct Counter {
    void Hit() { ++hits; }
    int hits = 0;
};

TEST(LayerKey, PlacementRoundsHalvesAwayFromZero)
{
    struct Case {
        float left, top, right, bottom;
        int cx, cy;
        RECT want;
    };
    // 33.3 percent of 200 is 66.6 and gives 67; 12.5 percent of 100 is a half and goes to 13, its
    // negative to -13. A window without size gives an empty rectangle.
    for (const Case& c : {Case{0.0f, 0.0f, 33.3f, 12.5f, 200, 100, RECT{0, 0, 67, 13}},
                          Case{-12.5f, 25.0f, 100.0f, 50.0f, 100, 10, RECT{-13, 3, 100, 5}},
                          Case{10.0f, 10.0f, 20.0f, 20.0f, 0, 0, RECT{0, 0, 0, 0}}}) {
        LayerKey key(CString(L"7"), c.left, c.top, c.right, c.bottom, nullptr, 0);
        key.Layout(c.cx, c.cy);
        EXPECT_EQ(key.GetRect().left, c.want.left);
        EXPECT_EQ(key.GetRect().top, c.want.top);
        EXPECT_EQ(key.GetRect().right, c.want.right);
        EXPECT_EQ(key.GetRect().bottom, c.want.bottom);
    }
}

TEST(LayerKey, DisabledKeyIsNeverHitNorRunAndEnablingRunsItAgain)
{
    Counter counter;
    FtionVoid<Counter> action(&counter, &Counter::Hit, true);
    LayerKey key(CString(L"="), 0, 0, 50, 50, &action, 0);
    key.Layout(100, 100);
    EXPECT_TRUE(key.IsRepeating());
    EXPECT_TRUE(key.HitTest(POINT{10, 10}));
    EXPECT_FALSE(key.HitTest(POINT{50, 10})) << "the right edge is outside";
    key.SetEnabled(false); // never painted: the state only
    EXPECT_FALSE(key.HitTest(POINT{10, 10}));
    // The disabled state has to stop the action here as well, since Invoke can be called without a
    // hit test.
    key.Invoke();
    EXPECT_EQ(counter.hits, 0);
    key.SetEnabled(true);
    key.Invoke();
    EXPECT_EQ(counter.hits, 1);
    LayerKey plain(CString(L"C"), 0, 0, 10, 10, nullptr, 0);
    EXPECT_FALSE(plain.IsRepeating());
    // A key without an action has nothing to call, and Invoke must simply return.
    plain.Invoke();
}

// A window that paints one key and reports what it was asked to repaint.
class KeyLayer : public CWnd
{
  public:
    explicit KeyLayer(CWnd* parent, LayerKey& key) : key_(key)
    {
        Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, parent, 3);
    }
    ~KeyLayer() override { DestroyWindow(); }
    RECT lastPaint{0, 0, 0, 0};

  protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        // The area that was invalid when painting began, which shows how much a state change asked
        // for.
        lastPaint = dc.m_ps.rcPaint;
        dc.SelectObject(&theme().fontList);
        key_.Draw(dc, false);
    }

  private:
    // Only a reference: the key must outlive the window, so the test declares it first.
    LayerKey& key_;
};

TEST(LayerKey, DisabledKeyIsDrawnDimmedAndAStateChangeRepaintsOnlyIt)
{
    UiEnvironment env(2);
    LayerKey key(CString(L"8888"), 10, 10, 90, 90, nullptr, LayerKey::kFilled);
    key.SetFont(&theme().fontList);
    key.Layout(200, 100);
    KeyLayer layer(env.main(), key);
    layer.UpdateWindow();
    const KeyCapColours colours = key_cap_colours();
    auto count = [&](COLORREF colour) {
        // A new picture is taken for each count, so that it shows the latest painting.
        const QImage picture = env.Screen();
        int n = 0;
        for (int y = key.GetRect().top; y < key.GetRect().bottom; ++y)
            for (int x = key.GetRect().left; x < key.GetRect().right; ++x)
                n += uitest::pixel_of(picture, x, y) == colour;
        return n;
    };
    EXPECT_GT(count(colours.text), 5);
    key.SetEnabled(false);
    layer.UpdateWindow();
    // The key covers 20 to 180 of the 200 pixels, so a repaint of the whole window would show here
    // as 0 and 200.
    EXPECT_EQ(layer.lastPaint.left, key.GetRect().left);
    EXPECT_EQ(layer.lastPaint.right, key.GetRect().right);
    EXPECT_EQ(count(colours.text), 0);
    EXPECT_GT(count(colours.dimmed), 5);
}

} // namespace
