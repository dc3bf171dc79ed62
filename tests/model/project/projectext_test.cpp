/*
 * Checks the part of a project that is stored beside its item tree: limits by item id, one alarm
 * list for the whole project, and the names of border files. SetLimits is the centre of it, since
 * storing limits also fills the alarm list from the defaults passed in. The last test follows this
 * data through SaveExtension and a load into a second project.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/project/project.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using k7700::k7700_item;
using k7700::ProjectAnalyser;

Json::Value alarm(uint32_t id, uint32_t severity, const char* name)
{
    Json::Value value(Json::objectValue);
    value["id"] = id;
    value["severity"] = severity;
    value["color"] = "#000000";
    value["name"] = name;
    return value;
}

// The array is set before the loop so that an empty list still gives an array and not a missing
// member.
Json::Value limits_with(std::initializer_list<uint32_t> ids)
{
    Json::Value value(Json::objectValue);
    value["alarm_ids"] = Json::Value(Json::arrayValue);
    for (uint32_t id : ids)
        value["alarm_ids"].append(id);
    return value;
}

// The tree is just root 1 and machine 2; the tests use id 42 for an item that does not exist.
class ProjectExt : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(projecttest::build_tree(project_, {{1, "m"}}));
        defaults_ = Json::Value(Json::arrayValue);
        defaults_.append(alarm(1, 1, "Ok"));
        defaults_.append(alarm(2, 2, "Warning"));
        defaults_.append(alarm(3, 3, "Alert"));
    }

    ProjectAnalyser project_;
    Json::Value defaults_;
};

TEST_F(ProjectExt, FirstLimitsBringTheDefaultAlarmsAndMissingOnesAreAdded)
{
    EXPECT_FALSE(project_.HasAlarms());
    project_.SetLimits(2, limits_with({1, 3}), defaults_);
    EXPECT_TRUE(project_.IsExtensionModified());
    // With no alarms of its own the project takes the whole default list, alarm 2 included, though
    // the limits name only 1 and 3.
    EXPECT_EQ(project_.GetAlarms().size(), 3u);
    EXPECT_EQ(project_.GetLimits(2), limits_with({1, 3}));

    // A project list without alarm 3 gets it from the defaults, once.
    Json::Value own(Json::arrayValue);
    own.append(alarm(1, 1, "Mine"));
    project_.SetAlarms(own);
    project_.SetLimits(1, limits_with({1, 3, 9}), defaults_);
    const Json::Value& alarms = project_.GetAlarms();
    // Alarm 1 is there already and keeps its own name, 3 is appended, and 9 is skipped because the
    // defaults have none: 1 + 1 = 2.
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0]["name"].asString(), "Mine");
    EXPECT_EQ(alarms[1]["id"].asUInt(), 3u);

    // Equal limits or an absent id change nothing.
    project_.SetLimits(1, limits_with({1, 3, 9}), defaults_);
    project_.SetLimits(42, limits_with({2}), defaults_);
    EXPECT_EQ(project_.GetAlarms().size(), 2u);
    EXPECT_TRUE(project_.GetLimits(42).isNull());

    // An id named twice in the limits is added once.
    project_.SetLimits(2, limits_with({2, 2}), defaults_);
    // Alarm 2 goes to the end, behind 1 and 3: the list is not sorted by id.
    ASSERT_EQ(project_.GetAlarms().size(), 3u);
    EXPECT_EQ(project_.GetAlarms()[2]["id"].asUInt(), 2u);
}

TEST_F(ProjectExt, BorderFilesStayInTheBordersFolder)
{
    kr7test::TempDir dir;
    fs::create_directories(dir.path() / "proj");
    ASSERT_EQ(project_.SaveAs(dir.path().wstring(), L"proj"), 0);
    Json::Value borders(Json::objectValue);
    for (const char* name : {"b1.txt", "../../outside", "sub/x", "..", "b2 ü.txt"})
        borders["2"]["names"].append(name);
    project_.SetExtension("borders", borders);
    const std::wstring folder = (dir.path() / "proj" / "borders").wstring();
    // Names with a folder part or ".." are left out, not shortened to their last part. The others
    // keep their order. No border file was written, so the result rests on the names alone.
    EXPECT_EQ(project_.GetBorderFiles(2),
              (std::vector<std::wstring>{folder + L"/b1.txt", folder + L"/b2 ü.txt"}));
    // Item 1 has no entry and 42 is no item; both give an empty list.
    EXPECT_TRUE(project_.GetBorderFiles(1).empty());
    EXPECT_TRUE(project_.GetBorderFiles(42).empty());
}

TEST_F(ProjectExt, ExtensionSavedAndLoadedWithTheProject)
{
    kr7test::TempDir dir;
    fs::create_directories(dir.path() / "proj");
    ASSERT_EQ(project_.SaveAs(dir.path().wstring(), L"proj"), 0);
    // Set after SaveAs, so only SaveExtension can bring these limits to disc.
    project_.SetLimits(2, limits_with({2}), defaults_);
    ASSERT_EQ(project_.SaveExtension(), 0);
    EXPECT_FALSE(project_.IsExtensionModified());
    EXPECT_FALSE(fs::exists(dir.path() / "proj" / "scriptex.tmp"));

    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(dir.path().wstring(), L"proj", false), 0);
    EXPECT_EQ(loaded.GetLimits(2)["alarm_ids"][0].asUInt(), 2u);
    EXPECT_EQ(loaded.GetAlarms().size(), 3u);
    // Compares addresses: a loaded item must point to the extension of the project that holds it.
    EXPECT_EQ(loaded.GetItem(2)->extension, &loaded.Extension());
}

} // namespace
