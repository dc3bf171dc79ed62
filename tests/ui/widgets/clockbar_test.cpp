// The clock bar: its corner in each layout type, its texts, and repainting
// only when the minute or the day changes.

#include "ui/widgets/clockbar.h"

#include "platform/gui/timers.h"
#include "platform/sys/fakeclock.h"
#include "text/datetexts.h"
#include "text/formatsettings.h"
#include "ui/widgets/textfit.h"

#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using uitest::UiEnvironment;

// Only the date format in force decides the wording, since hour and minute go in as plain numbers.
// Formats 0 and 1 give a 24-hour text. Format 2 gives a 12-hour one that keeps two digits: 0:05
// becomes 12:05a.m., 12:30 keeps its 12 but takes p.m., and 13:07 becomes 01:07p.m.
TEST(ClockTimeText, TwentyFourAndTwelveHourClocks)
{
    struct Case {
        int format, hour, minute;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, 0, 5, L"00:05"},       {1, 23, 59, L"23:59"},     {2, 0, 5, L"12:05a.m."},
        {2, 11, 59, L"11:59a.m."}, {2, 12, 30, L"12:30p.m."}, {2, 13, 7, L"01:07p.m."},
    };
    for (const Case& c : cases) {
        FormatSettings settings;
        settings.dateFormat = c.format;
        // ClockTimeText has no parameter for the settings, so they must be in force around the
        // call; each pass of the loop brings its own.
        ScopedFormatSettings use(settings);
        EXPECT_EQ(ClockTimeText(c.hour, c.minute).str(), c.text);
    }
}

class ClockBarTest : public testing::Test
{
  protected:
    // Ticks are 100 ns units, 10000000 to the second. The ull suffixes keep the sum in 64 bits:
    // nine hours alone are 324000000000 ticks.
    ClockBarTest() : clock(sys::FakeClock::kDefaultUtcTicks + 9ull * 3600 * 10000000 + 7ull * 60 * 10000000)
    {
        gui::set_timer_source(&timers);
    }
    // Runs before the members are destroyed, so the timer source is unset while timers still
    // exists.
    ~ClockBarTest() override { gui::set_timer_source(nullptr); }

    sys::FakeClock clock; // 2024-01-01 09:07 UTC
    // Must stay below clock: it is built from it and has to be destroyed before it.
    sys::ScopedClock useClock{clock};
    gui::ManualTimerSource timers;
};

TEST_F(ClockBarTest, SitsInTheCornerOfEachLayout)
{
    struct Case {
        int type;
        CRect expected; // bottom -1 means: computed from the line height below
    };
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        UiEnvironment env(type);
        ClockBar bar;
        ASSERT_TRUE(bar.Create(env.main()));
        CRect r;
        bar.GetWindowRect(&r);
        // GetWindowRect answers in screen coordinates, while the expected corners are in the main
        // window's client area.
        env.main()->ScreenToClient(&r);
        const Theme& t = theme();
        if (type == 0) {
            EXPECT_EQ(r, CRect(1, 574, 90, 599));
            EXPECT_EQ(bar.font, &theme().fontSmall);
        } else if (type == 1) {
            const int h = GetFontHeight(&theme().fontGraphBold);
            // (800 + 736) / 2 is 768, so the box is 32 pixels higher than one line of the bold
            // graph font.
            EXPECT_EQ(r, CRect(0, 736, t.leftSlots[4].right - 10, (800 + 736) / 2 + h));
            EXPECT_EQ(bar.textFormat, UINT(DT_SINGLELINE | DT_BOTTOM | DT_RIGHT));
        } else {
            // In the page's status row, at its right end, in the status
            // line's normal font, both lines whole.
            const LayoutMetrics& lm = layout_metrics();
            EXPECT_EQ(r, CRect(lm.GetClockRect()));
            EXPECT_EQ(bar.font, &theme().fontText);
            EXPECT_EQ(r.top, lm.pageRect.top);
            EXPECT_EQ(r.right, std::min<int>(lm.pageRect.right, lm.clientWidth) - 3);
            // The date is the longer of the two texts, so a box that holds it holds the time as
            // well.
            EXPECT_GE(r.Width(), MeasureText(bar.font, bar.dateText).cx);
            EXPECT_GE(r.Height(), 2 * bar.lineHeight);
        }
        EXPECT_TRUE(timers.running(bar.GetSafeHwnd(), ClockBar::kTimerId));
    }
}

TEST_F(ClockBarTest, ShowsTheTimeAboveTheDate)
{
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        UiEnvironment env(type);
        ClockBar bar;
        ASSERT_TRUE(bar.Create(env.main()));
        sys::SYSTEMTIME now;
        // Expected texts come from the local time rather than from 9 and 7, so the test does not
        // depend on the time zone.
        sys::GetLocalTime(now);
        EXPECT_EQ(bar.timeText, ClockTimeText(now.wHour, now.wMinute));
        EXPECT_EQ(bar.dateText, DateText(now.wYear, now.wMonth, now.wDay));
        CRect r;
        bar.GetWindowRect(&r);
        env.main()->ScreenToClient(&r);
        const QImage screen = env.Screen();
        const COLORREF panel = theme().Colour(16);
        EXPECT_EQ(uitest::pixel_of(screen, r.left, r.top), panel);
        // The lines are counted up from the bottom edge: the date takes the last lineHeight pixels
        // and the time the lineHeight above them.
        const CRect dateLine =
            uitest::ink_box(screen, CRect(r.left, r.bottom - bar.lineHeight, r.right, r.bottom), panel);
        const CRect timeLine = uitest::ink_box(
            screen, CRect(r.left, r.bottom - 2 * bar.lineHeight, r.right, r.bottom - bar.lineHeight), panel);
        EXPECT_FALSE(dateLine.IsRectEmpty());
        EXPECT_FALSE(timeLine.IsRectEmpty());
        EXPECT_GT(dateLine.Width(), timeLine.Width()); // "01.01.2024" is longer than "09:07"
    }
}

TEST_F(ClockBarTest, RepaintsOnlyWhenTheMinuteOrTheDayChanges)
{
    UiEnvironment env(0);
    ClockBar bar;
    ASSERT_TRUE(bar.Create(env.main()));
    const CString time = bar.timeText;
    const CString date = bar.dateText;
    // A mark in the buffer that only a repaint removes.
    bar.memDC.SetPixelV(0, 0, RGB(1, 2, 3));

    // Clock and timers are moved separately: the clock sets what time is read, the timers make the
    // bar look at it. Here it is 09:07:05, still the same minute.
    clock.advance(5000);
    timers.advance(5000);
    gui::PumpMessages(false);
    EXPECT_EQ(bar.memDC.GetPixel(0, 0), RGB(1, 2, 3));

    // 5 s and 55 s make a full minute, 09:08:00. The timers need only another 5 s step for the bar
    // to notice.
    clock.advance(55000); // the next minute
    timers.advance(5000);
    gui::PumpMessages(false);
    EXPECT_NE(bar.timeText, time);
    EXPECT_EQ(bar.dateText, date);
    EXPECT_NE(bar.memDC.GetPixel(0, 0), RGB(1, 2, 3));

    // Another day at the same hour and minute: the date changes alone.
    bar.memDC.SetPixelV(0, 0, RGB(1, 2, 3));
    const CString timeNow = bar.timeText;
    // One day, nine hours and eight minutes after the default start: 09:08 again, but on 2
    // January.
    clock.set_utc(sys::FakeClock::kDefaultUtcTicks + 24ull * 3600 * 10000000 + 9ull * 3600 * 10000000 +
                  8ull * 60 * 10000000);
    timers.advance(5000);
    gui::PumpMessages(false);
    EXPECT_EQ(bar.timeText, timeNow);
    EXPECT_NE(bar.dateText, date);
    EXPECT_NE(bar.memDC.GetPixel(0, 0), RGB(1, 2, 3));
}

} // namespace
