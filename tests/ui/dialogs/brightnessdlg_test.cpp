// The brightness dialog: steps of ten within 0 to 100, the value shown, no
// undo, and a service that cannot read.

#include "ui/dialogs/brightnessdlg.h"

#include "platform/gui/vkeys.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using uitest::DialogScript;
using uitest::UiEnvironment;

// Checks the step function by itself and then the dialog through keys, with a fake service that
// keeps the current value and records each write. The fixture installs the fake before a test
// builds its dialog and removes it afterwards, since the service is handed over as a pointer to a
// fixture member.
class FakePower : public BrightnessService
{
  public:
    int ReadBrightness() override { return value; }
    void WriteBrightness(int percent) override
    {
        written.push_back(percent);
        value = percent;
    }
    int value = 55;
    std::vector<int> written;
};

TEST(NextBrightness, StepsOfTenWithinTheRange)
{
    struct Case {
        int current;
        bool up;
        int next;
    };
    // A step first cuts to a multiple of ten: 55 counts as 50, so up gives 60 and down gives 40.
    // Values outside the range count as its nearest end: 140 down gives 90, -20 up gives 10.
    for (const Case c : {Case{55, true, 60}, Case{55, false, 40}, Case{100, true, 100}, Case{0, false, 0},
                         Case{5, false, 0}, Case{140, false, 90}, Case{-20, true, 10}}) {
        EXPECT_EQ(NextBrightness(c.current, c.up), c.next) << c.current << (c.up ? " up" : " down");
    }
}

class BrightnessTest : public testing::TestWithParam<int>
{
  protected:
    void SetUp() override { set_brightness_service(&power); }
    void TearDown() override { set_brightness_service(nullptr); }
    FakePower power;
};

TEST_P(BrightnessTest, KeysChangeAtOnceAndEscapeKeepsTheChange)
{
    UiEnvironment env(GetParam());
    MyDialogBrightness dlg;
    std::vector<std::wstring> shown;
    auto look = [&] { shown.push_back(dlg.ValueLabel().WindowText()); };
    DialogScript script;
    script.then(look)
        .key(VK_UP)
        .then(look)
        .key(VK_DOWN)
        .key(VK_DOWN)
        .then(look)
        .key(VK_F2)
        .key(VK_ESCAPE)
        .start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"55%", L"60%", L"40%"}));
    // One write for each arrow key, made at once. F2 and Escape add none, so nothing is written
    // back on leaving.
    EXPECT_EQ(power.written, (std::vector<int>{60, 50, 40}));
    EXPECT_EQ(dlg.GetBrightness(), 40u);
}

TEST_P(BrightnessTest, UnreadableBrightnessShowsFullAndStaysInRange)
{
    UiEnvironment env(GetParam());
    power.value = -1;
    MyDialogBrightness dlg;
    std::wstring first;
    DialogScript script;
    script.then([&] { first = dlg.ValueLabel().WindowText(); }).key(VK_UP).key(VK_RETURN).start();
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(first, L"100%");
    // The failed read of -1 counts as 100, and Up cannot go beyond it.
    EXPECT_EQ(power.written, (std::vector<int>{100}));
}

INSTANTIATE_TEST_SUITE_P(MyDialogBrightness, BrightnessTest, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
