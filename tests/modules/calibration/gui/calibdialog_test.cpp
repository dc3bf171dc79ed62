// The calibration settings dialog's sampling frequency row in the user's
// frequency unit: its label, its value and its choices.

#include "modules/calibration/gui/calibdialog.h"

#include "platform/gui/vkeys.h"
#include "text/formatsettings.h"

#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

struct Shown {
    std::wstring label, value;
    std::vector<std::wstring> choices;
};

class CalibDialogTest : public testing::Test
{
  protected:
    void SetUp() override { kr7test::discover_instrument(1); }

    // The sampling frequency row and its choices; Esc leaves the dialog.
    Shown ShowSamplingRow(int32_t fsc)
    {
        CalibDialog dialog;
        dialog.settings.meas.board.fsc = fsc;
        Shown shown;
        DialogScript script;
        // The steps run while DoModal blocks, so the whole script has to be queued and started
        // before that call.
        script.then([&] {
            // The row is found by its id, so reordering the dialog does not break the test;
            // selecting it makes the Right key act on it.
            for (int i = 0; i < dialog.Count(); ++i)
                if (dialog.MyListBox::Row(i)->id == CalibDialog::kFsc) {
                    shown.label = dialog.MyListBox::Row(i)->label.str();
                    shown.value = dialog.GetRowValueText(i).str();
                    dialog.SetCurSel(i, true);
                }
        });
        // The choices exist only while the submenu is open. If none opens, the list stays empty
        // and the caller's comparison fails.
        script.key(VK_RIGHT).then([&] {
            if (MyListBox* list = dialog.Submenu())
                for (int i = 0; i < list->Count(); ++i)
                    shown.choices.push_back(list->GetRowValueText(i).str());
        });
        // The first Escape closes the submenu and the second the dialog, which then reports a
        // cancel.
        script.key(VK_ESCAPE).key(VK_ESCAPE).start();
        EXPECT_FALSE(dialog.DoModal(false));
        return shown;
    }

    uitest::UiEnvironment env{0};
};

TEST_F(CalibDialogTest, TheSamplingFrequencyIsShownInTheUsersFrequencyUnit)
{
    struct Case {
        int32_t unitId;
        int32_t fsc;
        const wchar_t* label;
        const wchar_t* value;
        std::vector<std::wstring> choices;
    };
    // One hertz is 60 CPM, so 32768 Hz reads 1966080 and the top choice, 196608 Hz, reads
    // 11796480. The 1000 Hz case is not among the choices: the row still shows its own value,
    // 60000, and the choices stay the same.
    const Case cases[] = {
        {k7700::UNIT_HZ, 65536, L"Sampling Freq [Hz]", L"65536", {L"196608", L"65536", L"32768"}},
        {k7700::UNIT_CPM, 32768, L"Sampling Freq [CPM]", L"1966080", {L"11796480", L"3932160", L"1966080"}},
        // One decimal of the scaled value, trailing zeros and point removed.
        {k7700::UNIT_CPM, 1000, L"Sampling Freq [CPM]", L"60000", {L"11796480", L"3932160", L"1966080"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        FormatSettings settings;
        settings.frequencyUnitId = c.unitId;
        // Declared before the dialog is built and alive until the end of the pass, so label, value
        // and choices are all read under the same unit.
        ScopedFormatSettings scoped(settings);
        const Shown shown = ShowSamplingRow(c.fsc);
        EXPECT_EQ(shown.label, c.label);
        EXPECT_EQ(shown.value, c.value);
        EXPECT_EQ(shown.choices, c.choices);
    }
}

} // namespace
