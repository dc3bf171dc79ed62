// The animated view's picture and keys: every vertex is drawn where the
// animation's samples at the current time move it (read back from the
// drawn pixels), the current direction and the cursor point move along the
// model, the arrow keys act by their mode, and hidden measured directions
// leave the current one standing.

#include "modules/wavanimation/gui/animationwnd.h"

#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"

#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

using owx::AnimationWnd;
using owx::Model;

constexpr double kPi = 3.14159265358979323846;

// Each direction moves as a sine of its own amplitude, frequency and phase.
class SineAnimation : public Animation
{
  public:
    struct Tone {
        double amplitude, frequency, phase;
    };
    double GetSample(int id, double& time) override
    {
        auto it = tones.find(id);
        return it == tones.end() ? 0.0
                                 : it->second.amplitude *
                                       std::sin(2 * kPi * it->second.frequency * time + it->second.phase);
    }
    double GetPeak(int id) override
    {
        auto it = tones.find(id);
        return it == tones.end() ? 0.0 : std::fabs(it->second.amplitude);
    }
    void ClearData() override { tones.clear(); }
    void OnModelChanged() override {}

    std::map<int, Tone> tones;
};

// A square frame of 1 m with a direction along x (odd ids) and along z
// (even ids) at each corner.
Model Frame()
{
    Model m;
    m.vertices = {{"a", 0, 0, 0}, {"b", 1, 0, 0}, {"c", 1, 1, 0}, {"d", 0, 1, 0}};
    m.edges = {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "a"}};
    int id = 1;
    for (const char* v : {"a", "b", "c", "d"}) {
        m.directions.push_back({id++, v, 0.0, 0.0});
        m.directions.push_back({id++, v, 0.0, kPi / 2});
    }
    return m;
}

struct Scene {
    uitest::UiEnvironment env{0};
    SineAnimation animation;
    std::unique_ptr<AnimationWnd> view;

    Scene()
    {
        AnimationParameters p;
        p.vibrationScale = 20.0;
        p.playbackSpeed = 100.0;
        animation.Set(L"frame", Frame(), p);        // forgets the data
        animation.tones[1] = {0.004, 2.0, 0.0};     // a along x
        animation.tones[6] = {0.002, 3.0, kPi / 3}; // c along z
        view = std::make_unique<AnimationWnd>(env.main(), RECT{0, 0, 400, 300}, &animation);
        view->azimuth = 0.4;
        view->elevation = 1.1;
        view->FitToWindow();
    }
    QImage Draw()
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, 400, 300);
        CBitmap* old = dc.SelectObject(&bitmap);
        view->DrawAnimationScene(dc, RECT{0, 0, 400, 300});
        QImage image = dc.GetImage()->copy();
        dc.SelectObject(old);
        return image;
    }
};

// The centre of the disc pixels (either point colour) within 5 px of (x, y).
QPointF DiscAt(const QImage& image, double x, double y)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int py = static_cast<int>(y) - 5; py <= static_cast<int>(y) + 5; ++py)
        for (int px = static_cast<int>(x) - 5; px <= static_cast<int>(x) + 5; ++px) {
            if (!image.rect().contains(px, py))
                continue;
            const COLORREF c = uitest::pixel_of(image, px, py);
            if (c == theme().graph.vertices || c == theme().graph.selectedVertices) {
                sx += px + 0.5;
                sy += py + 0.5;
                ++n;
            }
        }
    return n == 0 ? QPointF(-1, -1) : QPointF(sx / n, sy / n);
}

TEST(AnimatedView, TheDrawnDisplacementAtAPhaseIsTheAnimationsValue)
{
    Scene s;
    s.view->SetShowDirections(false);
    s.view->SetPointRadius(3);
    s.view->SetSelectedPointRadius(3);
    // The largest peak (4 mm) is drawn as 20 % of the radius.
    const double radius = std::sqrt(0.5);
    const double factor = 0.2 * radius / 0.004;
    ASSERT_NEAR(s.animation.GetAmplitudeFactor(), factor, 1e-12);
    for (const double phase : {0.0, 0.25, 0.5, 0.8}) {
        const double t = phase / 2.0; // phase of the 2 Hz tone
        s.view->SetTime(t);
        const QImage image = s.Draw();
        if (phase == 0.25)
            uitest::save_screenshot(image, "animation_phase_quarter");
        const owx::Matrix4 m = s.view->GetViewMatrix();
        struct Corner {
            const char* id;
            owx::Vec3 rest, along;
            double sample;
        };
        const Corner corners[] = {
            {"a", {0, 0, 0}, {1, 0, 0}, 0.004 * std::sin(2 * kPi * 2.0 * t)},
            {"c", {1, 1, 0}, {0, 0, 1}, 0.002 * std::sin(2 * kPi * 3.0 * t + kPi / 3)},
            {"b", {1, 0, 0}, {0, 0, 0}, 0.0},
        };
        for (const Corner& c : corners) {
            const owx::Vec3 rest = m.Apply(c.rest);
            const owx::Vec3 moved =
                m.Apply({c.rest.x + factor * c.sample * c.along.x, c.rest.y + factor * c.sample * c.along.y,
                         c.rest.z + factor * c.sample * c.along.z});
            const QPointF drawn = DiscAt(image, moved.x, moved.y);
            EXPECT_NEAR(drawn.x(), moved.x, 1.0) << c.id << " at phase " << phase;
            EXPECT_NEAR(drawn.y(), moved.y, 1.0) << c.id << " at phase " << phase;
            // Read back: the pixels moved along the projected direction by
            // the sample times the factor and the scale.
            const owx::Vec3 unit =
                m.Apply({c.rest.x + c.along.x, c.rest.y + c.along.y, c.rest.z + c.along.z});
            const double ux = unit.x - rest.x, uy = unit.y - rest.y;
            const double projected = std::hypot(ux, uy);
            if (projected > 0.0) {
                const double along = ((drawn.x() - rest.x) * ux + (drawn.y() - rest.y) * uy) / projected;
                const double value = along / projected / factor;
                EXPECT_NEAR(value, c.sample, 1.0 / (projected * factor)) << c.id << " at phase " << phase;
            }
        }
    }
    s.view->SetTime(0.125);
    uitest::save_screenshot(s.Draw(), "animation_phase_a");
    s.view->SetTime(0.3);
    uitest::save_screenshot(s.Draw(), "animation_phase_b");
    s.view->SetTime(0.5);
    uitest::save_screenshot(s.Draw(), "animation_phase_c");
}

TEST(AnimatedView, TheCurrentDirectionAndTheCursorMoveAlongTheModel)
{
    Scene s;
    EXPECT_EQ(s.view->GetCurrentDirection(), 0) << "after the reset";
    EXPECT_FALSE(s.view->NextDirection()) << "no current point yet";
    ASSERT_TRUE(s.view->SelectDirection(3)); // b along x
    EXPECT_EQ(s.view->GetCurrentPointName(), "b");
    EXPECT_EQ(s.view->GetCurrentDirectionPoint().x, 1.0);
    ASSERT_TRUE(s.view->NextDirection());
    EXPECT_EQ(s.view->GetCurrentDirection(), 4);
    ASSERT_TRUE(s.view->NextDirection());
    EXPECT_EQ(s.view->GetCurrentDirection(), 3) << "round at the point";
    ASSERT_TRUE(s.view->PrevDirection());
    EXPECT_EQ(s.view->GetCurrentDirection(), 4);
    // The cursor walks the neighbours of b: a, b, c.
    std::vector<std::string> walked;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.view->NextPoint());
        walked.push_back(s.view->cursorPoint);
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"c", "a", "b"}));
    ASSERT_TRUE(s.view->PrevPoint());
    EXPECT_EQ(s.view->cursorPoint, "a");
    EXPECT_TRUE(s.view->IsCursorOffCurrent());
    ASSERT_TRUE(s.view->SelectCursorPoint());
    EXPECT_EQ(s.view->GetCurrentDirection(), 1);
    EXPECT_FALSE(s.view->IsCursorOffCurrent());
    EXPECT_FALSE(s.view->SelectDirection(42));

    // A measured current direction gives way: at its point, else next to
    // it, else anywhere; hidden measured ones cannot be chosen.
    struct Case {
        int current;
        std::set<int> measured;
        int chosen;
        bool result;
    };
    for (const Case& c :
         {Case{1, {1}, 2, true}, Case{1, {1, 2}, 3, true}, Case{5, {1, 2, 3, 4, 5, 6, 7, 8}, 5, false},
          Case{5, {2, 3, 4, 5, 6, 7, 8}, 1, true}, Case{2, {1}, 2, true}}) {
        Scene t;
        ASSERT_TRUE(t.view->SelectDirection(c.current));
        t.view->SetMeasuredDirections(c.measured);
        EXPECT_EQ(t.view->AvoidHiddenCurrent(), c.result) << c.current;
        EXPECT_EQ(t.view->GetCurrentDirection(), c.chosen) << c.current;
    }
    Scene h;
    h.view->SetMeasuredDirections({7});
    h.view->SetHidingMeasured(true);
    EXPECT_FALSE(h.view->SelectDirection(7));
}

TEST(AnimatedView, ArrowKeysActByTheirMode)
{
    Scene s;
    const double scale = s.view->scale, azimuth = s.view->azimuth, elevation = s.view->elevation;
    const double shiftX = s.view->shiftX;
    // 0 zoom: Up and Down zoom; Left and Right are not handled.
    EXPECT_TRUE(s.view->KeyUp());
    EXPECT_NEAR(s.view->scale, scale * 1.5, 1e-9);
    EXPECT_TRUE(s.view->KeyDown());
    EXPECT_NEAR(s.view->scale, scale, 1e-9);
    EXPECT_FALSE(s.view->KeyLeft());
    EXPECT_FALSE(s.view->KeyRight());
    EXPECT_EQ(s.view->shiftX, shiftX);
    // 1 move: 10 pixels a press.
    s.view->NextArrowMode();
    EXPECT_TRUE(s.view->KeyRight());
    EXPECT_NEAR(s.view->shiftX, shiftX + 10, 1e-9);
    // 2 rotate.
    s.view->NextArrowMode();
    EXPECT_TRUE(s.view->KeyLeft());
    EXPECT_NEAR(s.view->azimuth, azimuth + 0.1, 1e-9);
    EXPECT_TRUE(s.view->KeyUp());
    EXPECT_NEAR(s.view->elevation, elevation - 0.1, 1e-9);
    // 3 parameters: scale on Up and Down, speed on Left and Right.
    s.view->NextArrowMode();
    EXPECT_TRUE(s.view->KeyUp());
    EXPECT_DOUBLE_EQ(s.animation.GetParameters().vibrationScale, 22.0);
    EXPECT_TRUE(s.view->KeyRight());
    EXPECT_DOUBLE_EQ(s.animation.GetParameters().playbackSpeed, 90.0);
    s.view->NextArrowMode();
    EXPECT_EQ(s.view->arrowMode, 0) << "four modes round";

    // The key legend names what the arrows do in each mode.
    struct Legend {
        int mode;
        std::wstring vertical, horizontal;
        int horizontalEnabled;
    };
    for (const Legend& l :
         {Legend{0, lang::OWX::Zoom(), L"", 0}, Legend{1, lang::OWX::Move(), lang::OWX::Move(), 1},
          Legend{2, lang::OWX::Rotate(), lang::OWX::Rotate(), 1},
          Legend{3, lang::OWX::Scale(), lang::OWX::Speed(), 1}}) {
        s.view->arrowMode = l.mode;
        s.view->UpdateKeyLegend();
        const KeyLegend& legend = NormalKeyLegend();
        const SoftKeyEntry* page = legend.pages[legend.currentPage];
        EXPECT_EQ(page[KeyLegend::kUpKey].text.str(), l.vertical) << l.mode;
        EXPECT_EQ(page[KeyLegend::kLeftKey].text.str(), l.horizontal) << l.mode;
        EXPECT_EQ(page[KeyLegend::kLeftKey].enabled, l.horizontalEnabled) << l.mode;
        EXPECT_EQ(page[KeyLegend::kShiftKey].text.str(), lang::OWX::ButtonFit()) << l.mode;
    }
    s.view->arrowMode = 0;

    // The parameters in the upper right corner; the axes in the lower right.
    s.view->SetShowParameters(true);
    const QImage image = s.Draw();
    uitest::save_screenshot(image, "animation_parameters");
    const CRect corner(250, 0, 400, 40);
    EXPECT_GT(uitest::ink_box(image, corner, theme().graph.background).Width(), 60);
    const CRect axes(300, 200, 400, 300);
    EXPECT_FALSE(uitest::ink_box(image, axes, theme().graph.background).IsRectEmpty());
}

TEST(AnimatedView, HiddenMeasuredDirectionsLeaveTheCurrentOneStanding)
{
    Scene s;
    s.view->SetShowLabels(false);
    ASSERT_TRUE(s.view->SelectDirection(2));
    s.view->SetMeasuredDirections({2, 4, 6, 8});
    const COLORREF measuredColour = theme().graph.measuredDirs;
    const COLORREF currentColour = theme().graph.selectedDirs;
    const CRect all(0, 0, 400, 300);
    const QImage shown = s.Draw();
    EXPECT_FALSE(uitest::box_of(shown, all, measuredColour).IsRectEmpty());
    s.view->SetHidingMeasured(true);
    const QImage hidden = s.Draw();
    EXPECT_TRUE(uitest::box_of(hidden, all, measuredColour).IsRectEmpty());
    EXPECT_FALSE(uitest::box_of(hidden, all, currentColour).IsRectEmpty()) << "the current one stays";
}

} // namespace
