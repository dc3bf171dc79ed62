/*
 * Tests moving through a project's tree and editing it with the Analyzer. The analyzer keeps a
 * current item, and child lookups, additions and unique names refer to the children of that item,
 * so a test has to enter the right level first. Paths, titles, error texts and the extra data kept
 * with a project are checked on the same small tree. A last test, which opens no project, checks
 * the titles offered for new items.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/modultable.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/analyzerprojects.h"
#include "modules/analyzer/analyzerset.h"
#include "tests/modules/analyzer/analyzer_testutil.h"
#include "tests/support/fixtures.h"
#include "text/langtexts.h"

namespace
{

namespace fs = std::filesystem;
using analyzertest::kProject;

// The tree behind the ids: root 1 holds machine 2, which holds the points 3 and 7. Point 3 has the
// measurements 4, 5 and the inactive 6.
class AnalyzerTree : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(analyzertest::make_project(dir_.path()));
        int error = -1;
        ASSERT_TRUE(analyzer_.OpenProject(dir_.path().wstring().c_str(), kProject, &error, nullptr));
    }
    k7700::k7700_item* item(int32_t id) { return analyzer_.GetProject()->GetItem(id); }
    int32_t current() const { return analyzer_.GetCurrentItem()->id; }

    kr7test::TempDir dir_;
    Analyzer analyzer_;
};

TEST_F(AnalyzerTree, MovesStayOnItemsThatHoldChildren)
{
    EXPECT_TRUE(analyzer_.IsAtRootLevel());
    EXPECT_EQ(analyzer_.GoToParent()->id, 1);  // already at the top
    EXPECT_EQ(analyzer_.EnterChild(3)->id, 1); // not a child of the root
    EXPECT_EQ(analyzer_.EnterChild(2)->id, 2);
    EXPECT_FALSE(analyzer_.IsAtRootLevel());
    EXPECT_EQ(analyzer_.EnterChild(3)->id, 3);

    // Measurements are not entered, and a measuring point is the lowest
    // level; every move closes the set.
    ASSERT_TRUE(analyzer_.OpenSet(3));
    // The refused move still closes the open set. A pointer from GetActualSet must therefore not
    // be kept across a move, whether it succeeds or not.
    EXPECT_EQ(analyzer_.EnterChild(4)->id, 3);
    EXPECT_EQ(analyzer_.GetActualSet(), nullptr);
    EXPECT_EQ(analyzer_.GetChild(4)->id, 4);
    EXPECT_EQ(analyzer_.GetChild(2), nullptr);
    EXPECT_EQ(analyzer_.GetNextChild(4)->id, 5);
    EXPECT_EQ(analyzer_.GetNextChild(5), nullptr); // 6 is inactive
    EXPECT_EQ(analyzer_.GetMachine()->id, 2);

    EXPECT_EQ(analyzer_.GoToParent()->id, 2);
    EXPECT_EQ(analyzer_.GoToParent()->id, 1);
    std::vector<k7700::k7700_item*> children;
    analyzer_.GetCurrentChildren(children);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0]->id, 2);
}

TEST_F(AnalyzerTree, PathTextsStartAtTheTopLevel)
{
    // The root appears under the project's name, followed by the machine, the point and the
    // measurement.
    EXPECT_EQ(std::wstring(analyzer_.GetItemPathText(item(4))), L"proj/m/p/a");
    EXPECT_EQ(std::wstring(analyzer_.GetItemPathText(item(1))), L"proj");
    // Without a set the path falls back to the project, while the set title stays empty.
    EXPECT_EQ(std::wstring(analyzer_.GetSetPathText()), L"proj");
    EXPECT_EQ(std::wstring(analyzer_.GetProjectPath()), (dir_.path() / "proj").wstring());
    EXPECT_EQ(std::wstring(analyzer_.GetSetTitle()), L"");
    ASSERT_TRUE(analyzer_.OpenSet(3));
    EXPECT_EQ(std::wstring(analyzer_.GetSetPathText()), L"proj/m/p");
    EXPECT_EQ(std::wstring(analyzer_.GetSetTitle()), L"p");
    EXPECT_EQ(std::wstring(analyzer_.GetProjectTitle()), L"p");

    // In a project made of one point only the measurement adds its name.
    k7700::ProjectAnalyser point;
    // The items belong to the project the analyzer has open, so this must happen before
    // OpenProject replaces that project below.
    ASSERT_EQ(point.NewFromPoint({item(3), item(4)}), 0);
    fs::create_directories(dir_.path() / "single");
    ASSERT_EQ(point.SaveAs(dir_.path().wstring(), L"single"), 0);
    int error = -1;
    ASSERT_TRUE(analyzer_.OpenProject(dir_.path().wstring().c_str(), L"single", &error, nullptr));
    // Fetched by its position in the new project, so the test doesn't depend on which id it
    // received there.
    const k7700::k7700_item* meas = analyzer_.GetProject()->ItemAt(1);
    ASSERT_NE(meas, nullptr);
    EXPECT_EQ(std::wstring(analyzer_.GetItemPathText(meas)), L"single/a");
    ASSERT_TRUE(analyzer_.OpenSet(analyzer_.GetCurrentItem()->id));
    // The point is the root of this project, so the project's name takes the place of its own name
    // "p".
    EXPECT_EQ(std::wstring(analyzer_.GetSetTitle()), L"single");
    EXPECT_EQ(std::wstring(analyzer_.GetProjectTitle()), L"single");
}

TEST_F(AnalyzerTree, EditsReportTheProjectsCodes)
{
    analyzer_.EnterChild(2);
    std::vector<CString> errors;
    // Point 3 already has this name, so nothing is added. The refusal returns nullptr and appends
    // one text to the list.
    EXPECT_EQ(analyzer_.AddChild(L"p", -1, nullptr, &errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_FALSE(errors[0].IsEmpty());

    k7700::k7700_item* added = analyzer_.AddChild(L"r", 3, nullptr, &errors);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->data.kind, k7700::ItemKind::MeasPlace);
    // Inserted directly behind point 3 and so ahead of point 7.
    EXPECT_EQ(analyzer_.GetNextChild(3), added);
    EXPECT_EQ(errors.size(), 1u);

    EXPECT_FALSE(analyzer_.RenameChild(added->id, L"q", &errors)); // a sibling has it
    EXPECT_TRUE(analyzer_.RenameChild(added->id, L"Point01", &errors));
    EXPECT_FALSE(analyzer_.DeleteItem(99, &errors));
    // One text each from the refused add, rename and delete. The list is only appended to, and
    // successful calls leave it alone.
    EXPECT_EQ(errors.size(), 3u);

    // A copy of a measurement under a point, with its own definition.
    analyzer_.EnterChild(3);
    // A copy by value, so changing int5 below leaves measurement 4 as it is.
    k7700::MeasDefinition definition = item(4)->data.definition;
    definition.options.int5 = 5;
    k7700::k7700_item* copy = analyzer_.CopyItem(4, L"copy", &definition, &errors);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->data.definition.options.int5, 5);
    EXPECT_EQ(copy->GetName(), L"copy");
    analyzer_.SetMeasDefinition(copy->id, item(4)->data.definition);
    EXPECT_EQ(item(copy->id)->data.definition.options.int5, item(4)->data.definition.options.int5);
    const auto copyId = copy->id; // the item is gone after the delete
    EXPECT_TRUE(analyzer_.DeleteItem(copyId, &errors));
    EXPECT_EQ(item(copyId), nullptr);
    EXPECT_EQ(errors.size(), 3u);
}

// Child names respect letter case, unlike the cell names of a set.
TEST_F(AnalyzerTree, UniqueChildNamesCompareExactly)
{
    analyzer_.EnterChild(2);
    std::vector<CString> errors;
    ASSERT_TRUE(analyzer_.RenameChild(3, L"Point01", &errors));
    ASSERT_TRUE(analyzer_.RenameChild(7, L"Point02", &errors));
    ASSERT_NE(analyzer_.AddChild(L"point03", -1, nullptr, &errors), nullptr);
    EXPECT_TRUE(analyzer_.HasChildNamed(L"Point01"));
    EXPECT_FALSE(analyzer_.HasChildNamed(L"POINT01"));
    // 01 and 02 are taken. "point03" differs in its first letter and doesn't count, so 03 is free.
    EXPECT_EQ(std::wstring(analyzer_.MakeUniqueChildName(L"Point")), L"Point03");
    // Without a set the cell names fall back to the base.
    EXPECT_EQ(std::wstring(analyzer_.MakeUniqueCellName(L"Spec")), L"Spec");
    EXPECT_FALSE(analyzer_.HasCellNamed(L"a"));
}

TEST_F(AnalyzerTree, ExtrasGoToTheActualProject)
{
    Json::Value value(Json::objectValue);
    value["x"] = 1;
    analyzer_.SetProjectExtra("borders", value);
    EXPECT_EQ(analyzer_.GetProjectExtra("borders")["x"].asInt(), 1);
    EXPECT_TRUE(analyzer_.GetProject()->IsExtensionModified());

    Json::Value limits(Json::objectValue);
    limits["level"] = 2;
    // The alarms are filed under an item id and need no open set.
    analyzer_.SetItemAlarms(4, limits, Json::Value(Json::arrayValue));
    Json::Value read;
    analyzer_.GetItemAlarms(read, 4);
    EXPECT_EQ(read["level"].asInt(), 2);

    // Closing saves the extras.
    analyzer_.CloseProject();
    EXPECT_TRUE(analyzer_.IsProjectChanged());
    int error = -1;
    ASSERT_TRUE(analyzer_.OpenProject(dir_.path().wstring().c_str(), kProject, &error, nullptr));
    EXPECT_EQ(analyzer_.GetProjectExtra("borders")["x"].asInt(), 1);
    // An analyzer without a project answers with a null value.
    EXPECT_TRUE(Analyzer().GetProjectExtra("borders").isNull());
}

} // namespace

// The levels of a new item are named as the module names them: L2, L1 and
// Set in the analyser, Route, Machine and Point in the route.
TEST(AnalyzerNewItems, TheLevelsAreNamedAsTheModuleNamesThem)
{
    kr7test::TempDir dir;
    // The expected titles come from the same language functions the program offers, so the test
    // holds in whichever language is active.
    const struct {
        int32_t modul;
        std::vector<std::wstring> titles;
    } cases[] = {
        {MODUL_ANALYZER, {lang::Menu::Level2(), lang::Menu::Level1(), lang::Menu::Set(), lang::Menu::Meas()}},
        {MODUL_ROUTE, {lang::Menu::Route(), lang::Menu::Machine(), lang::Menu::Point(), lang::Menu::Meas()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modul);
        AnalyzerProjects projects(analyzer_mode(c.modul), dir.path().wstring());
        // The type number runs from the highest level, 0, down to the measurement, 3, and the
        // titles are listed in that order. The measurement has the same title in both modules.
        for (int type = 0; type < 4; ++type) {
            k7700::k7700_item item;
            CString title, prompt;
            ASSERT_TRUE(projects.PrepareNewItem(type, false, item, title, prompt));
            EXPECT_EQ(title.str(), c.titles[static_cast<size_t>(type)]) << type;
        }
    }
}
