// The self-closing message boxes: the one that waits for the data volume
// and the one that counts a remaining time down.

#include "ui/dialogs/blockingwnd.h"

#include "platform/gui/vkeys.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "text/langtexts.h"

#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

// Runs the self-closing boxes modally in each key layout, with scripted steps that act while
// DoModal waits and a manual clock in place of real time. The lookup or time callback decides when
// a box closes by itself, and DoModal's return value tells whether that, a key or the script ended
// it. Scripts end with EndIfModal and a value other than the expected button results, so a box
// that stays open fails its test instead of blocking it.
constexpr int kNotAnswered = -7;

class BlockingWndTest : public uitest::KeyModelTest
{
  protected:
    void TearDown() override
    {
        // The lookup captures locals of the test by reference, so it is removed before the next
        // test can run it.
        BlockingWnd::SetDiscLookup(nullptr);
        uitest::KeyModelTest::TearDown();
    }
    wndtest::ManualTimers timers;
};

TEST_P(BlockingWndTest, ClosesWithOkWhenTheVolumeIsBack)
{
    std::wstring drive;
    int lookups = 0;
    BlockingWnd::SetDiscLookup([&] {
        ++lookups;
        return drive;
    });
    BlockingWnd box(L"Connected to PC", msgbtn::Cancel);
    DialogScript script;
    // After 999 ms there has been no lookup. The 1000th brings the first, which finds an empty
    // path, and the next full second brings the second, which finds the drive.
    script.then([&] { timers.source.advance(999); })
        .then([&] { timers.source.advance(1); }) // one second: still missing
        .then([&] { drive = L"/media/KR7_DISC"; })
        .then([&] { timers.source.advance(1000); })
        .then([&] { box.EndIfModal(kNotAnswered); })
        .start();
    EXPECT_EQ(box.DoModal(), static_cast<int>(msgbtn::Ok));
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(box.DetailText(), CString(lang::Messages::SafelyRemoveWarning()));
}

TEST_P(BlockingWndTest, TheUsersCancelEndsIt)
{
    BlockingWnd::SetDiscLookup([] { return std::wstring(); });
    BlockingWnd box(L"Disconnect USB Cable.", msgbtn::Cancel);
    DialogScript script;
    script.then([&] { timers.source.advance(3000); })
        .key(panel() ? VK_F3 : VK_ESCAPE)
        .then([&] { box.EndIfModal(kNotAnswered); })
        .start();
    EXPECT_EQ(box.DoModal(), static_cast<int>(msgbtn::Cancel));
}

TEST_P(BlockingWndTest, CountDownShowsTheRemainingTimeAndClosesAtZero)
{
    // Milliseconds: 59999 is cut to 00:59, not rounded up to a minute.
    std::vector<uint32_t> values = {3600000, 59999, 0};
    size_t next = 0;
    // The index is clamped, so calls after the last value keep getting 0.
    BlockingWndWithCountDown box(L"Waiting", [&] { return values[std::min(next, values.size() - 1)]; });
    std::vector<std::wstring> shown;
    shown.push_back(box.DetailText().str());
    DialogScript script;
    script
        .then([&] {
            ++next;
            timers.source.advance(500);
        })
        .then([&] { shown.push_back(box.DetailText().str()); })
        .then([&] {
            ++next;
            timers.source.advance(500); // zero: the box closes
        })
        .then([&] { box.EndIfModal(kNotAnswered); })
        .start();
    EXPECT_EQ(box.DoModal(), static_cast<int>(msgbtn::Ok));
    shown.push_back(box.DetailText().str());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"01:00:00", L"00:59", L"00:00"}));
}

TEST(BlockingWndWithCountDownTest, AnEmptyCallbackIsRefused)
{
    EXPECT_THROW(BlockingWndWithCountDown(L"x", nullptr), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(BlockingWnd, BlockingWndTest, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
