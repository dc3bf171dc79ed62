// The units converter driven as a user drives it: the quantity and the
// units chosen from their lists, numbers typed in the number dialog, the
// swap buttons tapped; results against tools/units_reference.py.

#include "tests/modules/calculator/gui/calc_journey.h"

#include "core/base/json.h"
#include "core/base/textconv.h"
#include "core/fs/apppaths.h"
#include "modules/calculator/gui/unitslayer.h"
#include "modules/calculator/gui/valuerows.h"
#include "platform/sys/codepage.h"
#include "text/formatsettings.h"
#include "text/unittexts.h"
#include "ui/dialogs/dlgselect.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/texteditdlg.h"

#include "kr7_test_paths.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

using calctest::CalcJourney;
using uitest::DialogScript;

// One line of the reference file: a value in fromUnit and the expected result in toUnit, with both
// units given as the texts the rows display.
struct UnitsCase {
    int quantity;
    double value;
    std::wstring fromUnit, toUnit;
    double expected;
};

// Reads tab-separated lines, skipping blank ones and those starting with '#'. A file that cannot
// be opened yields an empty list, which the test using it has to reject.
std::vector<UnitsCase> LoadUnitsCases()
{
    std::vector<UnitsCase> rows;
    std::ifstream in(std::string(KR7_FIXTURES_DIR) + "/calculator/units_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            f.push_back(field);
        // Lines with another field count are dropped. That includes a line ending in a tab,
        // because getline yields no empty field after the last separator: "a\tb\t" gives two
        // fields, not three.
        if (f.size() == 5)
            rows.push_back({std::stoi(f[0]), k7700::text_to_double(sys::utf8_to_wide(f[1])),
                            sys::utf8_to_wide(f[2]), sys::utf8_to_wide(f[3]),
                            k7700::text_to_double(sys::utf8_to_wide(f[4]))});
    }
    return rows;
}

class UnitsJourney : public CalcJourney
{
  protected:
    void SetUp() override
    {
        // The paths are set before the base class sets up, so that anything it starts already
        // finds the temporary work directory and the units file is written there.
        k7700::InitPaths((dir.path() / "work").wstring());
        CalcJourney::SetUp();
    }

    static UnitsLayer* Units() { return Layer<UnitsLayer>(); }

    // Types `text` over the number dialog's text and confirms it.
    static void TypeNumber(DialogScript& script, std::function<CWnd*()> field, const std::wstring& text)
    {
        // The field comes as a function because the layer does not exist yet while the script is
        // being built; it is looked up when the step runs. The two waits keep typing from starting
        // before the number dialog is up and later steps from starting before it has gone.
        script.then([field] { TapWidget(field()); })
            .when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([text] { TypeOver(text); })
            .when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) == nullptr; });
    }
    // Chooses row `index` of the list that the tap on `field` opens.
    static void ChooseRow(DialogScript& script, std::function<CWnd*()> field, std::function<int()> index)
    {
        script.then([field] { TapWidget(field()); })
            .when([] { return dynamic_cast<DlgSelect*>(gui::current_modal_window()) != nullptr; })
            .then([index] {
                auto* list = dynamic_cast<DlgSelect*>(gui::current_modal_window());
                // The distance from the current row decides direction and count: from row 2 to row
                // 5 it is three Downs, from 5 to 2 three Ups, and for the current row Enter alone.
                const int steps = index() - list->List().CurIndex();
                for (int i = 0; i < std::abs(steps); ++i)
                    DialogScript::press(steps > 0 ? VK_DOWN : VK_UP);
                DialogScript::press(VK_RETURN);
            })
            .when([] { return dynamic_cast<DlgSelect*>(gui::current_modal_window()) == nullptr; });
    }
    // The list is ordered by Quantities(), not by id, so the id is first turned into its position
    // there. The id must be one of that list.
    static void ChooseQuantity(DialogScript& script, int quantity)
    {
        ChooseRow(
            script, [] { return &Units()->QuantitySelector(); },
            [quantity] {
                const auto& q = UnitsLayer::Quantities();
                return static_cast<int>(std::find(q.begin(), q.end(), quantity) - q.begin());
            });
    }
    static double Shown(smart::ValueEntry<double>& row)
    {
        // An empty field becomes NAN, which fails each tolerance check, so a missing value cannot
        // pass for zero.
        const CString text = row.number.Caption();
        return text.IsEmpty() ? NAN : k7700::text_to_double(text.str());
    }
    // A row without a unit gives an empty text, which keeps it apart from any named unit.
    static std::wstring UnitOf(smart::ValueEntry<double>& row)
    {
        const k7700::Unit u = row.GetUnit();
        return u.IsNone() ? std::wstring() : UnitText(&u).str();
    }
    // Two Escapes are enough here, one for the converter and one for the menu, as there is no
    // typed expression to clear first.
    static void CloseAll(DialogScript& script) { script.key(VK_ESCAPE).key(VK_ESCAPE); }

    kr7test::TempDir dir;
};

// Eight significant digits shown.
bool SameTo8Digits(double shown, double expected)
{
    // Rounding to eight significant digits is off by at most 5e-8 of the value, the worst case
    // being near 1.0000000, so 6e-8 leaves a little room. For 254 the bound is about 1.5e-5. The
    // tiny constant keeps the bound above zero when 0 is expected.
    return std::fabs(shown - expected) <= 6e-8 * std::fabs(expected) + 1e-300;
}

TEST_F(UnitsJourney, EveryQuantityConvertsTheTypedValueLikeTheReference)
{
    const std::vector<UnitsCase> cases = LoadUnitsCases();
    // Without this a missing or empty reference file would let the test pass with nothing
    // compared.
    ASSERT_FALSE(cases.empty());
    struct Seen {
        std::wstring from, to;
        double shown;
        bool secondEmpty;
    };
    // Sized in advance, because each step writes to its own index through a reference to this
    // vector.
    std::vector<Seen> seen(cases.size());
    DialogScript script;
    OpenCalculator(script, 3);
    for (size_t i = 0; i < cases.size(); ++i) {
        const UnitsCase& c = cases[i];
        ChooseQuantity(script, c.quantity);
        std::wostringstream typed;
        // Seventeen significant digits are enough for a double to be read back unchanged, so
        // typing the value adds no error of its own.
        typed.precision(17);
        typed << c.value;
        TypeNumber(
            script, [] { return &Units()->FromRow().number; }, typed.str());
        // The index is copied, as the step runs after the loop has finished; seen is taken by
        // reference so that the results outlive the script.
        script.then([&seen, i] {
            seen[i] = {UnitOf(Units()->FromRow()), UnitOf(Units()->ToRow(0)), Shown(Units()->ToRow(0)),
                       Units()->ToRow(1).number.Caption().IsEmpty()};
        });
    }
    CloseAll(script);
    Run(script);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "quantity " << cases[i].quantity << " value " << cases[i].value);
        EXPECT_EQ(seen[i].from, cases[i].fromUnit);
        EXPECT_EQ(seen[i].to, cases[i].toUnit);
        EXPECT_TRUE(SameTo8Digits(seen[i].shown, cases[i].expected))
            << seen[i].shown << " vs " << cases[i].expected;
        // The rows without a unit show nothing.
        EXPECT_TRUE(seen[i].secondEmpty);
    }
}

// The converter opens with micrometres above mil, so 10 mil typed into the lower row gives 254 in
// the upper one. Then 1 is typed above and the units are swapped: the number stays, now meaning 1
// mil, and the lower row shows 25.4 micrometres.
TEST_F(UnitsJourney, ToRowConvertsBackAndSwapExchangesTheUnits)
{
    double fromAfterTo = 0, afterSwap = 0;
    std::wstring fromUnit, toUnit;
    DialogScript script;
    OpenCalculator(script, 3);
    TypeNumber(
        script, [] { return &Units()->ToRow(0).number; }, L"10");
    script.then([&] { fromAfterTo = Shown(Units()->FromRow()); });
    TypeNumber(
        script, [] { return &Units()->FromRow().number; }, L"1");
    script.then([] { TapWidget(&Units()->SwapButton(0)); }).then([] {}).then([&] {
        fromUnit = UnitOf(Units()->FromRow());
        toUnit = UnitOf(Units()->ToRow(0));
        afterSwap = Shown(Units()->ToRow(0));
    });
    script.then([this] { uitest::save_screenshot(env->Screen(), "calculator_units"); });
    CloseAll(script);
    Run(script);
    EXPECT_TRUE(SameTo8Digits(fromAfterTo, 254.0)) << fromAfterTo;
    EXPECT_EQ(fromUnit, L"mil");
    EXPECT_EQ(toUnit, L"\u00B5m");
    EXPECT_TRUE(SameTo8Digits(afterSwap, 25.4)) << afterSwap;
}

TEST_F(UnitsJourney, BadEntriesShowTheMessageAndKeepEveryValue)
{
    // An empty text has no number in it, and the other two lie beyond the range of a double, which
    // ends near 1.8e308, on either side of zero.
    const std::vector<std::wstring> bad = {L"", L"1E999", L"-1E999"};
    for (const std::wstring& text : bad) {
        SCOPED_TRACE(testing::Message() << "entry of " << text.size() << " characters");
        bool boxShown = false;
        double from = 0, to = 0;
        DialogScript script;
        OpenCalculator(script, 3);
        TypeNumber(
            script, [] { return &Units()->FromRow().number; }, L"2");
        // TypeNumber() is not used for the bad entry because a message box is expected after it.
        // The box is awaited and confirmed with Enter, and the rows are read only once the
        // converter's dialog is found again, since Units() needs its layer.
        script.then([] { TapWidget(&Units()->FromRow().number); })
            .when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([text] { TypeOver(text); })
            .when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&] { boxShown = true; })
            .key(VK_RETURN)
            .when([] { return Dialog() != nullptr; })
            .then([&] {
                from = Shown(Units()->FromRow());
                to = Shown(Units()->ToRow(0));
            });
        CloseAll(script);
        Run(script);
        EXPECT_TRUE(boxShown);
        EXPECT_EQ(from, 2.0);
        // The 2 micrometres typed before the bad entry still stand, and so does their conversion,
        // 2 / 25.4 or about 0.0787 mil.
        EXPECT_TRUE(SameTo8Digits(to, 2.0 / 25.4)) << to;
    }
}

TEST_F(UnitsJourney, UnitChoicesSurviveClosingInTheUnitsFile)
{
    std::wstring fromAgain, toAgain;
    DialogScript script;
    OpenCalculator(script, 3);
    // Quantity 7: RPM into "From" by swapping, then back to the menu.
    ChooseQuantity(script, 7);
    script.then([] { TapWidget(&Units()->SwapButton(0)); }).then([] {}).key(VK_ESCAPE);
    // Escape has led back to the open menu, so the converter is started again from there by its id
    // instead of through OpenCalculator().
    script.then([] { ASSERT_TRUE(Menu()->List().SelectById(3)); }).key(VK_RETURN);
    ChooseQuantity(script, 7);
    script.then([&] {
        fromAgain = UnitOf(Units()->FromRow());
        toAgain = UnitOf(Units()->ToRow(0));
    });
    CloseAll(script);
    Run(script);
    EXPECT_EQ(fromAgain, L"RPM");
    EXPECT_EQ(toAgain, L"Hz");
    // Read by its full path under the temporary directory, so a non-empty text shows that the file
    // landed there, independently of what UnitsFilePath() returns.
    const std::string text = fstest::get(dir.path() / "work" / "data" / "units");
    Json::Value root;
    std::string errors;
    ASSERT_EQ(k7700::json_load_file(errors, UnitsLayer::UnitsFilePath(), root, true), 0);
    // Membership is asserted before indexing, because operator[] on a non-const Json::Value adds a
    // null member when the key is missing.
    ASSERT_TRUE(root.isMember("7"));
    EXPECT_EQ(root["7"]["to"].size(), 6u);
    EXPECT_EQ(root["7"]["from"]["id"].asInt(), k7700::UNIT_RPM);
    // The defaults of quantities never shown are written as well.
    ASSERT_TRUE(root.isMember("20"));
    EXPECT_EQ(root["20"]["to"].size(), 1u);
    EXPECT_FALSE(text.empty());
}

TEST(UnitsGroups, ReadingMergesIntoTheDefaultsAndKeepsWhatCameBeforeABadMember)
{
    std::map<int32_t, UnitGroup> groups = UnitsLayer::DefaultGroups();
    Json::Value root(Json::objectValue);
    Json::Value to(Json::arrayValue);
    // Eight entries, so that the size check further down can only be met by the list given here
    // having been taken over.
    for (int i = 0; i < 8; ++i) {
        Json::Value u;
        k7700::units::Hz.ToJson(u);
        to.append(u);
    }
    root["7"]["to"] = to;
    root["9"]["to"] = "not a list";
    UnitsLayer::ReadGroups(root, groups);
    EXPECT_EQ(groups[7].to.size(), 8u);
    // The input names no "from" unit for quantity 7, so the default has to remain beside the new
    // list.
    EXPECT_EQ(groups[7].from, k7700::units::Hz);
    // A string where a list belongs leaves the default of quantity 9 in place, and the list
    // already read for 7 is kept.
    EXPECT_EQ(groups[9].to, std::vector<k7700::Unit>{k7700::units::min});
    EXPECT_EQ(groups.count(22), 0u);
}

} // namespace

// A row hands its value to another only when it can be read: a number its
// checkers refuse clears both rows; a unit without a conversion clears the
// target alone.
TEST(CalculatorRows, ARowThatCannotBeReadClearsBothRows)
{
    // Declared before the rows, so it is destroyed after them and their windows never outlive the
    // main window they were created in.
    uitest::UiEnvironment env(0);
    auto make = [&env](smart::ValueEntry<double>& entry, const k7700::Unit& unit) {
        ASSERT_TRUE(entry.number.Create(env.main(), RECT{0, 0, 60, 30}, smart::Style{}, CString()));
        ASSERT_TRUE(entry.unit.Create(env.main(), RECT{60, 0, 120, 30}, smart::Style{}, CString()));
        entry.SetUnit(unit);
    };
    smart::ValueEntry<double> source, target, bare;
    make(source, k7700::units::mm);
    make(target, k7700::units::mil);
    make(bare, k7700::Unit());
    // Zero itself is refused too, as the limit is exclusive; the -1 shown further down falls under
    // this checker.
    source.number.Checkers().Add(std::make_unique<ValueCheckerLowLimitExcl<double>>(0.0, CString()));
    double value = 0;

    // The number is taken in the row's own unit: 2.54 mm is 0.1 inch, or 100 mil.
    source.ShowValue(2.54, k7700::Unit());
    ConvertRow(source, target);
    ASSERT_TRUE(target.GetValue(value));
    EXPECT_NEAR(value, 100.0, 1e-9);
    ConvertRow(source, bare);
    EXPECT_FALSE(bare.GetValue(value));
    // Only the target without a unit was cleared; the source can still be read.
    EXPECT_TRUE(source.GetValue(value));

    source.ShowValue(-1.0, k7700::Unit());
    ConvertRow(source, target);
    EXPECT_FALSE(source.GetValue(value));
    // The target held 100 from the first conversion, so this shows that the old value is removed
    // and not left beside an unreadable source.
    EXPECT_FALSE(target.GetValue(value));
}

// A value row shows as many significant digits as "precision graph" asks.
TEST(CalculatorRows, ARowTakesItsDigitsFromThePrecisionOfGraphs)
{
    FormatSettings settings = CurrentFormatSettings();
    // The two precisions differ, so taking the digits from the wrong one would give 2 instead of
    // 5.
    settings.precisionGraph = 5;
    settings.precisionParams = 2;
    // The settings must be in force before the row is constructed, because its digits are read
    // straight after construction.
    ScopedFormatSettings scoped(settings);
    smart::ValueEntry<double> row;
    EXPECT_EQ(row.digits, 5);
}
