// The rotor and units dialogs of the balancing page: their rows, typed
// values stored in the project's units, refused values that change nothing,
// and the units a unit row offers.

#include "modules/balancer/gui/balrotordialog.h"
#include "modules/balancer/gui/balunitsdialog.h"

#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "modules/balancer/projectbalancer.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "ui/dialogs/msgdlg.h"

#include "tests/ui/dialog_script.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// Holds copies of a row's three texts, so a test can compare whole rows with one == and keep them
// after the dialog builds its list again.
struct RotorRowText {
    std::wstring label, value, unitColumn;
    bool operator==(const RotorRowText&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and prints a failed row
// comparison with it; the wide texts become UTF-8 for the narrow stream.
void PrintTo(const RotorRowText& r, std::ostream* os)
{
    *os << sys::wide_to_utf8(r.label) << " = " << sys::wide_to_utf8(r.value) << " | "
        << sys::wide_to_utf8(r.unitColumn);
}

// Exposes the rows and the typed entry without running the dialog.
class RotorDialogProbe : public BalRotorDialog
{
  public:
    std::vector<RotorRowText> Rows()
    {
        // Starts from an empty list, because tests call Rows() again on the same dialog after
        // changing its record.
        Clear();
        BuildRows();
        std::vector<RotorRowText> rows;
        for (int i = 0; i < Count(); ++i)
            rows.push_back({Row(i)->label.str(), Row(i)->valueText.str(), Row(i)->subText.str()});
        return rows;
    }
    // Hands the text over as if it had been typed in row `id`; the result tells whether it was
    // taken.
    bool Type(const wchar_t* text, int id) { return SetTextValue(CString(text), id); }
};

// Reads the row labels the same way, so a test can change showRotorRows and ask again.
class UnitsDialogProbe : public BalUnitsDialog
{
  public:
    std::vector<std::wstring> Labels()
    {
        Clear();
        BuildRows();
        std::vector<std::wstring> labels;
        for (int i = 0; i < Count(); ++i)
            labels.push_back(Row(i)->label.str());
        return labels;
    }
};

class BalRotorUnitsDialogs : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The units type is global and the amplitude test changes it, so it is kept here and put
        // back in TearDown for the tests that follow.
        unitsType_ = GlobalSettings().unitsType;
        k7700::BalancerRecord& r = project_.GetRecord();
        r.rotor_kind = 2; // two planes
        r.rotor_mass = 120.0;
        r.correction_radius1 = 150.0;
        r.quality_grade = 6.3;
        // Speeds in the record are in Hz whatever unit is shown: 25 is 1500 RPM, and speed_unit
        // only selects how rows show and read them.
        r.balancing_speed = 25.0;
        r.speed_unit = k7700::units::RPM;
    }
    void TearDown() override { GlobalSettings().unitsType = unitsType_; }

    uitest::UiEnvironment env_{0};
    k7700::ProjectBalancer project_;
    int32_t unitsType_ = 0;
};

// Plane 2's radius is not set by the fixture, so its row shows plane 1's 150 until a value of its
// own is typed.
TEST_F(BalRotorUnitsDialogs, RotorRowsShowTheShownUnitsAndThePermissibleUnbalanceFollowsTheSpeed)
{
    RotorDialogProbe dlg;
    dlg.Init(project_);
    // U = 6.3 / (2 pi 25) * 120 = 4.81 gm from the balancing speed.
    const std::vector<RotorRowText> expected = {
        {L"Operating Speed [RPM]", L"same as balancing speed", L""},
        {L"Rotor Mass [kg]", L"120", L""},
        {L"Correction Radius [mm] (Plane 1)", L"150", L""},
        {L"Correction Radius [mm] (Plane 2)", L"150", L""},
    };
    std::vector<RotorRowText> rows = dlg.Rows();
    // Stops here on a wrong count, since the fixed indices below would run past the end.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(std::vector<RotorRowText>(rows.begin(), rows.begin() + 4), expected);
    EXPECT_EQ(rows[4].label, L"Quality Grade");
    EXPECT_EQ(rows[4].value, L"G 6.3");
    // rfind with position 0 tests for a prefix, which leaves the digits after 4.81 open; the unit
    // at the end is checked separately as the last four characters.
    EXPECT_EQ(rows[4].unitColumn.rfind(L"Perm. Unbalance: 4.81", 0), 0u)
        << sys::wide_to_utf8(rows[4].unitColumn);
    EXPECT_EQ(rows[4].unitColumn.substr(rows[4].unitColumn.size() - 4), L" g\u22C5m");

    // A typed operating speed of 3000 RPM (50 Hz) halves it at once; the
    // plane 2 radius typed in its own right stands apart from plane 1.
    ASSERT_TRUE(dlg.Type(L"3000", BalRotorDialog::kRowOperatingSpeed));
    ASSERT_TRUE(dlg.Type(L"200", BalRotorDialog::kRowRadius2));
    rows = dlg.Rows();
    EXPECT_EQ(rows[0].value, L"3000");
    // 3000 RPM / 60 = 50 Hz, the unit the record keeps.
    EXPECT_NEAR(dlg.record.operating_speed, 50.0, 1e-9);
    EXPECT_EQ(rows[3].value, L"200");
    // 6.3 / (2 pi 50) * 120 = 2.41 gm: the typed operating speed now counts instead of the
    // balancing speed.
    EXPECT_EQ(rows[4].unitColumn.rfind(L"Perm. Unbalance: 2.4", 0), 0u)
        << sys::wide_to_utf8(rows[4].unitColumn);

    // Without a grade there is no permissible unbalance.
    dlg.record.quality_grade = 0.0;
    rows = dlg.Rows();
    EXPECT_EQ(rows[4].value, L"-");
    EXPECT_EQ(rows[4].unitColumn, L"");
    // The project itself is untouched until the page applies the copy.
    EXPECT_EQ(project_.GetRecord().quality_grade, 6.3);
    // Zero stands for no operating speed; the 50 Hz typed above went only into the dialog's copy.
    EXPECT_EQ(project_.GetRecord().operating_speed, 0.0);
}

TEST_F(BalRotorUnitsDialogs, WithoutOperatingSpeedTheFirstRunsMeasuredSpeedCounts)
{
    ASSERT_TRUE(project_.AppendRun());
    k7700::BalancerRunEntry* entry = project_.GetEntry(0, 0);
    ASSERT_NE(entry, nullptr);
    entry->speed = 3000.0;
    // Unlike the record's speeds, a run's speed is kept in its own reading unit, so 3000 has to be
    // converted to 50 Hz before use.
    entry->reading_speed_unit = k7700::units::RPM;
    RotorDialogProbe dlg;
    dlg.Init(project_);
    const std::vector<RotorRowText> rows = dlg.Rows();
    ASSERT_EQ(rows.size(), 5u);
    // 50 Hz gives 2.41 gm; the record's balancing speed of 25 Hz would give 4.81, so this shows
    // the measured speed going first.
    EXPECT_EQ(rows[4].unitColumn.rfind(L"Perm. Unbalance: 2.4", 0), 0u)
        << sys::wide_to_utf8(rows[4].unitColumn);
}

TEST_F(BalRotorUnitsDialogs, AOnePlaneRotorHasOneRadiusRowWithoutPlane)
{
    project_.GetRecord().rotor_kind = 4;
    // Changes only the unit shown; the radius stays stored as 150 mm, and 150 / 25.4 = 5.91 in.
    project_.GetRecord().radius_unit = k7700::units::in;
    RotorDialogProbe dlg;
    dlg.Init(project_);
    const std::vector<RotorRowText> rows = dlg.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].label, L"Correction Radius [in]");
    EXPECT_EQ(rows[2].value, L"5.91"); // 150 mm
}

TEST_F(BalRotorUnitsDialogs, TypedValuesAreStoredInTheStoredUnitAndRefusedOnesChangeNothing)
{
    // Masses are now typed and shown in pounds but still stored in kilograms: 10 lb * 0.45359237 =
    // 4.5359237 kg.
    project_.GetRecord().rotor_mass_unit = k7700::units::lb;
    struct Case {
        const wchar_t* text;
        int row;
        bool taken;
        double mass, radius1; // kg, mm afterwards
    };
    // A minus sign is dropped, text without a number counts as 0, and an exponent is read (2.5e2
    // is 250). Not-a-number, infinity and a value too large for a double are refused. Both fields
    // are listed so that a change to the wrong one shows.
    const Case cases[] = {
        {L"10", BalRotorDialog::kRowMass, true, 4.5359237, 150.0},
        {L"-10", BalRotorDialog::kRowMass, true, 4.5359237, 150.0},
        {L"0", BalRotorDialog::kRowMass, true, 0.0, 150.0},
        {L"kg", BalRotorDialog::kRowMass, true, 0.0, 150.0},
        {L"2.5e2", BalRotorDialog::kRowRadius1, true, 120.0, 250.0},
        {L"nan", BalRotorDialog::kRowMass, false, 120.0, 150.0},
        {L"inf", BalRotorDialog::kRowRadius1, false, 120.0, 150.0},
        {L"1e400", BalRotorDialog::kRowMass, false, 120.0, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.text));
        // Each case gets a fresh dialog from the unchanged project, so an earlier case's value
        // does not carry over.
        RotorDialogProbe dlg;
        dlg.Init(project_);
        const k7700::BalancerRecord before = dlg.record;
        std::vector<std::wstring> boxes;
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] {
                boxes.push_back(static_cast<CMsgDlg*>(gui::current_modal_window())->MainText().str());
            })
            .key(VK_RETURN);
        // A refused text opens a modal message box inside Type(), which returns only once the box
        // is closed; the script that presses Enter must therefore be running beforehand.
        if (!c.taken)
            script.start();
        EXPECT_EQ(dlg.Type(c.text, c.row), c.taken);
        EXPECT_NEAR(dlg.record.rotor_mass, c.mass, 1e-9);
        EXPECT_NEAR(dlg.record.correction_radius1, c.radius1, 1e-9);
        EXPECT_EQ(boxes.size(), c.taken ? 0u : 1u);
        if (!c.taken) {
            // Compares the whole record, so a refused text may not alter the other fields either.
            EXPECT_TRUE(dlg.record == before);
        }
    }

    // 10 lb shows as 10, and as 4.54 once the rotor mass is shown in kg.
    RotorDialogProbe lb;
    lb.Init(project_);
    ASSERT_TRUE(lb.Type(L"10", BalRotorDialog::kRowMass));
    EXPECT_EQ(lb.Rows()[1], (RotorRowText{L"Rotor Mass [lb]", L"10", L""}));
    // Takes over the dialog's copy as the project's record, then changes only the shown unit: the
    // stored 4.5359237 kg reads 4.54.
    project_.GetRecord() = lb.record;
    project_.GetRecord().rotor_mass_unit = k7700::units::kg;
    RotorDialogProbe kg;
    kg.Init(project_);
    EXPECT_EQ(kg.Rows()[1].value, L"4.54");
}

TEST_F(BalRotorUnitsDialogs, AShownUnitThatCannotBeConvertedFailsTheSetUp)
{
    // A speed unit cannot express a radius in millimetres, so Init throws instead of showing a
    // number under the wrong unit.
    project_.GetRecord().radius_unit = k7700::units::RPM;
    BalRotorDialog dlg;
    EXPECT_THROW(dlg.Init(project_), utils::UtilsError);
}

TEST_F(BalRotorUnitsDialogs, UnitsRowsHideTheRotorRowsForTheAdvancedBalancer)
{
    UnitsDialogProbe dlg;
    dlg.Init(project_.GetRecord());
    EXPECT_EQ(dlg.Labels(), (std::vector<std::wstring>{L"Amplitude", L"Detect Type", L"Speed", L"Mass",
                                                       L"Rotor Mass", L"Correction Radius", L"Unbalance"}));
    // The next Labels() call builds the rows anew, now without the last three.
    dlg.showRotorRows = 0;
    EXPECT_EQ(dlg.Labels(), (std::vector<std::wstring>{L"Amplitude", L"Detect Type", L"Speed", L"Mass"}));
}

TEST_F(BalRotorUnitsDialogs, TheAmplitudeUnitsFollowTheUnitsTypeAndAChoiceIsSaved)
{
    const std::pair<int32_t, std::vector<std::wstring>> cases[] = {
        {0, {L"g", L"m/s\u00B2", L"mm/s", L"\u00b5m", L"mm"}},
        {1, {L"g", L"ips", L"mil"}},
    };
    for (const auto& [unitsType, expected] : cases) {
        SCOPED_TRACE(unitsType);
        GlobalSettings().unitsType = unitsType;
        BalUnitsDialog dlg;
        dlg.Init(project_.GetRecord());
        std::vector<std::wstring> offered;
        int openedAt = -1;
        uitest::DialogScript script;
        // Selects the first row, Amplitude, and opens its list of units with the right arrow.
        script.then([] {}).then([&] { dlg.SetCurSel(0, true); }).key(VK_RIGHT);
        script.then([] {}).then([&] {
            // Must be read before the selection is moved below, or it would give the chosen row
            // instead of the one the list opened at.
            openedAt = dlg.Submenu()->CurIndex();
            // Joins both texts of a row, so the comparison does not depend on which of them holds
            // the unit.
            for (int i = 0; i < dlg.Submenu()->Count(); ++i)
                offered.push_back(dlg.Submenu()->Row(i)->label.str() +
                                  dlg.Submenu()->Row(i)->valueText.str());
            dlg.Submenu()->SetCurSel(dlg.Submenu()->Count() - 1, true);
        });
        script.key(VK_RETURN);
        // The left arrow leaves the dialog with Save, which makes DoModal return true. The script
        // is started first because DoModal blocks until the dialog closes.
        script.then([] {}).key(VK_LEFT).start();
        ASSERT_TRUE(dlg.DoModal(false));
        EXPECT_EQ(offered, expected);
        // The list opens at the record's unit (mm/s, or ips when that is
        // not offered: the first).
        EXPECT_EQ(openedAt, unitsType == 0 ? 2 : 0);
        // The last unit offered was chosen: mm in the first list, mil in the second.
        EXPECT_EQ(dlg.record.amplitude_unit, unitsType == 0 ? k7700::units::mm : k7700::units::mil);
    }
}

} // namespace
