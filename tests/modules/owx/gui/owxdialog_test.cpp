// The deflection-shape settings dialog: the three kinds of measurement the
// module stores, the rows each kind shows, and the typed values of the
// module rows (reference direction, animation frequency, vibration scale).

#include "modules/owx/gui/owxdialog.h"

#include "model/celltype/datacelltype.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/ui_fixture.h"
#include "text/datatypetexts.h"
#include "ui/dialogs/msgdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{

using uitest::DialogScript;

// Replaces the text editor with a queue, so a test types a value by filling `typed` before it
// opens the dialog. Each opening takes one entry from the front.
class OwxDialogTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The instrument whose channels the measurement rows offer.
        kr7test::discover_instrument(1);
        ParamTextEntry() = [this](const TextEntryRequest&, CString& out) {
            // An empty queue cancels the editor, so an opening the test did not plan changes no
            // value.
            if (typed.empty())
                return false;
            out = typed.front();
            typed.pop_front();
            return true;
        };
    }
    // The hook is global and holds this fixture's `this`; left in place it would reach into a
    // destroyed object in the next test.
    void TearDown() override { ParamTextEntry() = nullptr; }

    // The parameters have to be set together with the type, since each kind reads its own set of
    // them.
    static k7700::MeasDefinition Definition(k7700::DataType type)
    {
        k7700::MeasDefinition d;
        d.cell_type.dataType = type;
        d.cell_type.params = k7700::default_params(type);
        return d;
    }
    static std::vector<int> Ids(owx::OwxDialog& dlg)
    {
        std::vector<int> ids;
        for (int i = 0; i < dlg.Count(); ++i)
            ids.push_back(dlg.GetId(i));
        return ids;
    }
    // Rows are found by id because their positions shift with the kind of measurement; -1 means
    // the kind shown has no such row.
    static int RowOf(owx::OwxDialog& dlg, int id)
    {
        for (int i = 0; i < dlg.Count(); ++i)
            if (dlg.GetId(i) == id)
                return i;
        return -1;
    }

    uitest::UiEnvironment env{0};
    std::deque<CString> typed;
};

TEST_F(OwxDialogTest, TheTypeRowOffersTheThreeStoredKindsAndTheFrespRowsFollowIt)
{
    owx::OwxDialog dlg;
    dlg.Init(Definition(k7700::DT_APS), owx::Settings::Default(), true);
    std::vector<int> idsBefore, idsAfter;
    std::vector<std::wstring> choices;
    // The steps are queued before DoModal, which returns only once the dialog is closed; they run
    // inside its loop. What they capture by reference must therefore outlive that call.
    DialogScript script;
    script.then([] {}).then([&] { idsBefore = Ids(dlg); });
    script.then([&] { dlg.SetCurSel(RowOf(dlg, owx::OwxDialog::kRowType), true); }).key(VK_RIGHT);
    script.then([] {}).then([&] {
        for (int i = 0; i < dlg.Submenu()->Count(); ++i)
            choices.push_back(dlg.Submenu()->Row(i)->valueText.str());
        // The index follows the order of the choices checked below: 0 is APS, 1 orders, 2
        // frequency response.
        dlg.Submenu()->SetCurSel(2, true); // frequency response
    });
    script.key(VK_RETURN);
    script.then([] {}).then([&] {
        // Read again after the choice was taken, because changing the kind rebuilds the set of
        // rows.
        idsAfter = Ids(dlg);
        uitest::save_screenshot(env.Screen(), "owx_settings_dialog");
    });
    script.key(VK_LEFT).start();
    EXPECT_TRUE(dlg.DoModal(false));
    EXPECT_EQ(choices, (std::vector<std::wstring>{DataTypeText(k7700::DT_APS).str(),
                                                  DataTypeText(k7700::DT_ORDERS).str(),
                                                  DataTypeText(k7700::DT_FRESP).str()}));
    // The measurement's own rows stand between the type row and the module
    // rows (before, the type, the vibration scale and Save were all).
    EXPECT_GT(idsBefore.size(), 3u);
    // Amplitude and phase: no reference row, the vibration scale.
    EXPECT_EQ(std::count(idsBefore.begin(), idsBefore.end(), owx::OwxDialog::kRowReference) == 1, false);
    // Comparing the count with 1 fails for a missing row as well as for one listed twice.
    EXPECT_EQ(std::count(idsBefore.begin(), idsBefore.end(), owx::OwxDialog::kRowVibrationScale) == 1, true);
    EXPECT_EQ(std::count(idsAfter.begin(), idsAfter.end(), owx::OwxDialog::kRowReference) == 1, true);
    EXPECT_EQ(std::count(idsAfter.begin(), idsAfter.end(), owx::OwxDialog::kRowFrequency) == 1, true);
    const k7700::MeasDefinition kept = dlg.GetDefinition();
    EXPECT_EQ(kept.cell_type.dataType, k7700::DT_FRESP);
    // The new kind comes with its own parameters, its channels fitted to
    // the instrument.
    const k7700::FrespParams& fresp = kept.cell_type.params.fresp;
    // The sizes must match the defaults of the new kind, which shows that the APS parameters it
    // started with were not carried over.
    const k7700::FrespParams& defaults = k7700::default_params(k7700::DT_FRESP).fresp;
    EXPECT_EQ(fresp.size, defaults.size);
    EXPECT_NE(fresp.channel, fresp.channel2) << "excitation and response on two channels";
}

// Each row of the table types one text into one module row and gives all three settings expected
// afterwards, so a value that lands in the wrong setting is noticed too.
TEST_F(OwxDialogTest, TypedModuleValuesAreParsedClampedOrRefused)
{
    struct Case {
        int row;
        const wchar_t* text;
        int reference;
        double frequency, scale;
        bool refused;
    };
    const owx::Settings d = owx::Settings::Default(); // 1, 50 Hz, scale 0.5
    const Case cases[] = {
        {owx::OwxDialog::kRowVibrationScale, L"0.8", 1, 50.0, 0.8, false},
        {owx::OwxDialog::kRowVibrationScale, L"1.5", 1, 50.0, 1.0, false}, // clamped at the next build
        {owx::OwxDialog::kRowVibrationScale, L"abc", 1, 50.0, 0.5, false}, // kept
        {owx::OwxDialog::kRowFrequency, L"120", 1, 120.0, 0.5, false},
        {owx::OwxDialog::kRowFrequency, L"abc", 1, 0.0, 0.5, false}, // 0 Hz
        {owx::OwxDialog::kRowReference, L"7", 7, 50.0, 0.5, false},
        {owx::OwxDialog::kRowReference, L"x7", 1, 50.0, 0.5, true}, // error box, kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.text));
        // A new dialog for each case starts from the defaults again; otherwise the 0.8 of the
        // first case would still stand in the later ones.
        owx::OwxDialog dlg;
        // Frequency response is the kind used because the reference row is absent for amplitude
        // and phase, and RowOf would return -1 for it.
        dlg.Init(Definition(k7700::DT_FRESP), d, true);
        typed = {CString(c.text)};
        bool boxShown = false;
        DialogScript script;
        script.then([] {}).then([&] { dlg.SetCurSel(RowOf(dlg, c.row), true); }).key(VK_RIGHT);
        script.then([] {}).then([&] {
            // This step runs in whichever modal loop is on top. Only a refused text puts a message
            // box there, which has to be closed before the script can go on to the settings
            // dialog; in the other cases the step does nothing.
            if (dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr) {
                boxShown = true;
                DialogScript::press(VK_RETURN);
            }
        });
        // The left arrow closes the dialog with its values accepted, so DoModal returns true even
        // after a refused text.
        script.then([] {}).key(VK_LEFT).start();
        EXPECT_TRUE(dlg.DoModal(false));
        EXPECT_EQ(dlg.settings.referenceDirection, c.reference);
        EXPECT_DOUBLE_EQ(dlg.settings.animationFrequency, c.frequency);
        EXPECT_DOUBLE_EQ(dlg.settings.vibrationScale, c.scale);
        EXPECT_EQ(boxShown, c.refused);
    }
}

TEST(OwxParseDouble, OnlyAWholeNumberIsTaken)
{
    struct Case {
        const wchar_t* text;
        double result;
    };
    for (const Case c :
         {Case{L"1.5", 1.5}, Case{L" 2e-3 ", 0.002}, Case{L"abc", 9.0}, Case{L"1.5x", 9.0}, Case{L"", 9.0}}) {
        // 9.0 marks a value that was not written: "1.5x" must leave it whole instead of storing
        // the leading 1.5, while the blanks around " 2e-3 " are accepted.
        double value = 9.0;
        owx::ParseDoubleText(CString(c.text), &value);
        EXPECT_DOUBLE_EQ(value, c.result) << sys::wide_to_utf8(c.text);
    }
    owx::ParseDoubleText(CString(L"1"), nullptr); // nothing to store into
}

} // namespace
