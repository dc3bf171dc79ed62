// The animated view's clock and size: each tick adds the measured time
// scaled by the playback speed and tells the listener; stopping returns to
// time 0; a size is taken only when both sides change.

#include "modules/wavanimation/gui/animationwnd.h"

#include "platform/sys/wintime.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct AnimationScene {
    uitest::UiEnvironment env{0};
    WavAnimation animation;
    owx::AnimationWnd view{env.main(), RECT{0, 0, 400, 300}, &animation};
    std::vector<double> told;

    AnimationScene()
    {
        view.SetTimeListener([this](double t) { told.push_back(t); });
    }
    void SetSpeed(double percent)
    {
        AnimationParameters p = animation.GetParameters();
        p.playbackSpeed = percent;
        animation.SetNameAndParameters(L"model", p);
    }
    // One clock tick `ms` milliseconds after the previous one.
    void TickAfter(uint32_t ms)
    {
        view.lastTick = sys::GetTickCount() - ms;
        view.SendMessage(WM_TIMER, 1, 0);
    }
};

TEST(AnimationView, EachTickAddsTheMeasuredTimeAtThePlaybackSpeed)
{
    struct Case {
        double speed;
        uint32_t ms;
        double seconds;
    };
    for (const Case c : {Case{100.0, 2000, 2.0}, Case{10.0, 2000, 0.2}, Case{50.0, 60, 0.03}}) {
        AnimationScene scene;
        scene.SetSpeed(c.speed);
        scene.view.StartAnimation();
        ASSERT_TRUE(scene.view.IsAnimating());
        scene.TickAfter(c.ms);
        // The tick measures real milliseconds, so allow for the test's own.
        EXPECT_NEAR(scene.view.time, c.seconds, c.speed / 100.0 * 0.05) << c.speed;
        ASSERT_EQ(scene.told.size(), 1u);
        EXPECT_EQ(scene.told[0], scene.view.time);
    }
}

TEST(AnimationView, StoppingReturnsToTheStartAndAnUnchangedTimeIsNotTold)
{
    AnimationScene scene;
    scene.view.SetTime(1.5);
    scene.view.SetTime(1.5);
    EXPECT_EQ(scene.told, std::vector<double>{1.5});
    scene.view.StartAnimation();
    scene.view.StopAnimation();
    EXPECT_FALSE(scene.view.IsAnimating());
    EXPECT_EQ(scene.view.time, 0.0);
    EXPECT_EQ(scene.told, (std::vector<double>{1.5, 0.0}));
    // A tick after the stop changes nothing.
    scene.TickAfter(1000);
    EXPECT_EQ(scene.view.time, 0.0);
    scene.view.StopAnimation();
    EXPECT_EQ(scene.told.size(), 2u) << "already at 0";
}

TEST(AnimationView, ASizeIsTakenOnlyWhenBothSidesChange)
{
    AnimationScene scene;
    struct Case {
        int cx, cy, width, height;
    };
    for (const Case c : {Case{400, 200, 400, 300}, Case{0, 100, 400, 300}, Case{500, 200, 500, 200}}) {
        scene.view.MoveWindow(0, 0, c.cx, c.cy, TRUE);
        EXPECT_EQ(scene.view.width, c.width) << c.cx << "x" << c.cy;
        EXPECT_EQ(scene.view.height, c.height) << c.cx << "x" << c.cy;
    }
}

} // namespace
