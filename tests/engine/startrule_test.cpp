/*
 * Feeds decide_start with hand-built rules and inputs and checks the decision it returns. The
 * first test walks a table over modes 0 to 7 with the speed window left at its defaults, the
 * second tries speeds in and out of a window of 10 to 50 under the same modes. Rule and inputs are
 * built anew for each case, so no case sees the values of another.
 */
#include "engine/startrule.h"

#include <gtest/gtest.h>

namespace
{

// Times are counted in units of 100 ns, so 10 * kSecond is 100'000'000 units.
constexpr int64_t kSecond = 10'000'000;

TEST(StartRule, EachModeStartsOnItsOwnCondition)
{
    struct Case {
        int32_t mode;
        bool any;
        bool all;
        double speed;
        double lastSpeed;
        int64_t since;
        bool key;
        bool start;
    };
    // Stands for no earlier start: mode 4 then starts with no time passed, while mode 5 still
    // waits for the key.
    const double first = -DBL_MAX;
    // Time change 10 s, speed change 5 Hz throughout.
    const Case cases[] = {
        {0, true, false, 20, first, 0, false, true},
        {0, false, false, 20, first, 0, false, false},
        {1, true, false, 20, first, 0, false, true},
        {2, true, false, 20, first, 0, false, false},
        {2, true, true, 20, first, 0, false, true},
        {3, true, true, 20, 20, 9 * kSecond, false, false},
        {3, true, true, 20, 20, 10 * kSecond, false, true},
        {3, true, false, 20, 20, 10 * kSecond, false, false},
        {4, true, true, 20, first, 0, false, true}, // the first start at any speed
        {4, true, true, 24, 20, 100 * kSecond, false, false},
        {4, true, true, 15, 20, 0, false, true}, // a fall counts as a change
        {5, true, true, 20, first, 0, false, false},
        {5, true, true, 20, first, 0, true, true},
        {5, true, false, 20, first, 0, true, false},
        {6, true, false, 20, first, 0, true, true},
        {6, true, false, 20, first, 0, false, false},
        {7, true, true, 22, 20, 10 * kSecond, false, true},
        {7, true, true, 26, 20, 1 * kSecond, false, true},
        {7, true, true, 22, 20, 1 * kSecond, false, false},
        {7, true, false, 26, 20, 10 * kSecond, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " speed " << c.speed << " since " << c.since);
        StartRule rule;
        rule.mode = c.mode;
        rule.timeChange = 10 * kSecond;
        rule.speedChange = 5;
        StartInputs in;
        in.anyWaiting = c.any;
        in.allWaiting = c.all;
        in.speed = c.speed;
        in.lastStartSpeed = c.lastSpeed;
        in.sinceLastStart = c.since;
        in.controlPressed = c.key;
        const StartDecision d = decide_start(rule, in);
        EXPECT_EQ(d.start, c.start);
        EXPECT_FALSE(d.speedOutside);
        // The delay is expected in every mode, also where time has no part in the start: 9 s since
        // the last start leave 1 s, and 100 s leave 0, not -90 s.
        EXPECT_EQ(d.remainingDelay, std::max<int64_t>(10 * kSecond - c.since, 0));
    }
}

TEST(StartRule, NothingStartsOutsideTheSpeedWindow)
{
    struct Case {
        double speed;
        bool inside;
    };
    // Both limits belong to the window.
    const Case cases[] = {{5, false}, {10, true}, {30, true}, {50, true}, {50.5, false}};
    for (int32_t mode = 0; mode <= 7; ++mode) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " speed " << c.speed);
            StartRule rule;
            rule.mode = mode;
            rule.speedMin = 10;
            rule.speedMax = 50;
            StartInputs in;
            // With these conditions met the speed decides. Time and speed change stay at their
            // defaults, under which modes 3, 4 and 7 must start too.
            in.anyWaiting = in.allWaiting = in.controlPressed = true;
            in.speed = c.speed;
            const StartDecision d = decide_start(rule, in);
            EXPECT_EQ(d.start, c.inside);
            EXPECT_EQ(d.speedOutside, !c.inside);
        }
    }
}

} // namespace
