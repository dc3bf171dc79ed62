#include "files/sensorsfiles.h"

#include "core/fs/filesystem.h"
#include "files/utilserror.h"
#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace
{

k7700::SensorEntry entry(const char* name, float sensitivity)
{
    k7700::SensorEntry e;
    std::strcpy(e.name, name);
    e.sensitivity = sensitivity;
    return e;
}

TEST(SensorsFilesTest, MissingFilesGiveEmptyLists)
{
    kr7test::TempDir dir;
    k7700::SensorList list{{"x", entry("x", 1)}};
    k7700::ClaveCommonParams params{1, 2};
    utils::ReadSensorsList((dir / "Sensors").wstring(), list);
    utils::ReadClaveCommonParams((dir / "Sensors").wstring(), params);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(params.empty());

    // Empty lists are written as null and read back empty.
    utils::WriteSensorsList((dir / "Sensors").wstring(), list);
    utils::WriteClaveCommonParams((dir / "Sensors").wstring(), params);
    EXPECT_NE(kr7test::read_bytes(dir / "Sensors" / "sensors.json").find("\"sensors\" : null"),
              std::string::npos);
    EXPECT_NE(kr7test::read_bytes(dir / "Sensors" / "clave.json").find("\"sns\" : null"), std::string::npos);
    utils::ReadSensorsList((dir / "Sensors").wstring(), list);
    EXPECT_TRUE(list.empty());
}

TEST(SensorsFilesTest, ListsRoundTripInNameOrder)
{
    kr7test::TempDir dir;
    const std::wstring folder = (dir / "Sensors").wstring();
    k7700::SensorList list{{"b", entry("b", 2)}, {"a", entry("a", 3.5e-3f)}};
    list["b"].sourceType = 1;
    list["b"].icp = true;
    list["a"].offset = -12.25f;
    utils::WriteSensorsList(folder, list);
    const std::string text = kr7test::read_bytes(dir / "Sensors" / "sensors.json");
    EXPECT_NE(text.find("\"source type\" : 1"), std::string::npos);
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));

    k7700::SensorList back;
    utils::ReadSensorsList(folder, back);
    EXPECT_EQ(back, list);

    // A sensitivity, offset or source sensitivity that is not finite is
    // never written: the reader would refuse the file. The library stays.
    for (const auto field : {&k7700::SensorEntry::sensitivity, &k7700::SensorEntry::offset,
                             &k7700::SensorEntry::sourceSensitivity}) {
        for (const float bad : {INFINITY, -INFINITY, NAN}) {
            k7700::SensorList wrong = list;
            wrong["a"].*field = bad;
            EXPECT_THROW(utils::WriteSensorsList(folder, wrong), utils::UtilsError);
            EXPECT_EQ(kr7test::read_bytes(dir / "Sensors" / "sensors.json"), text);
        }
    }

    const k7700::ClaveCommonParams params{7, 0, 4294967295u};
    utils::WriteClaveCommonParams(folder, params);
    k7700::ClaveCommonParams read;
    utils::ReadClaveCommonParams(folder, read);
    EXPECT_EQ(read, params);
}

TEST(SensorsFilesTest, ElementsAreCheckedOneByOne)
{
    kr7test::TempDir dir;
    std::filesystem::create_directories(dir / "Sensors");
    const std::string longName(200, 'n');
    kr7test::write_bytes(dir / "Sensors" / "sensors.json",
                         R"({"sensors":[{"name":"dup","sensitivity":1},{"sensitivity":5},{"name":""},)"
                         R"({"name":"dup","sensitivity":3,"icp":1,"source_sn":-4},{"name":")" +
                             longName + R"("},{"name":"t","sensitivity":"x"}]})");
    kr7test::write_bytes(dir / "Sensors" / "clave.json", R"({"sns":[1,-1,"x",2.5,3]})");
    k7700::SensorList list;
    utils::ReadSensorsList((dir / "Sensors").wstring(), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list["dup"].sensitivity, 3);
    EXPECT_TRUE(list["dup"].icp);
    EXPECT_EQ(list["dup"].sourceSn, 0);
    EXPECT_EQ(list.count(longName.substr(0, 127)), 1u);
    EXPECT_FLOAT_EQ(list["t"].sensitivity, 1);
    k7700::ClaveCommonParams params;
    utils::ReadClaveCommonParams((dir / "Sensors").wstring(), params);
    EXPECT_EQ(params, (k7700::ClaveCommonParams{1, 0, 0, 0, 3}));
}

TEST(SensorsFilesTest, DamagedFilesThrowWithTheHeadline)
{
    kr7test::TempDir dir;
    std::filesystem::create_directories(dir / "Sensors");
    kr7test::write_bytes(dir / "Sensors" / "sensors.json", "{\"sensors\": [");
    k7700::SensorList list;
    try {
        utils::ReadSensorsList((dir / "Sensors").wstring(), list);
        FAIL() << "no error";
    } catch (const utils::UtilsError& e) {
        ASSERT_GE(e.GetTexts().size(), 2u);
        EXPECT_EQ(e.GetTexts().front(), L"Error while reading sensors list.");
    }
    // A file where the folder should be: the folder cannot be made.
    kr7test::write_bytes(dir / "blocked", "x");
    EXPECT_THROW(utils::WriteClaveCommonParams((dir / "blocked").wstring(), {1}), utils::UtilsError);
}

// Valid JSON that is no sensor list is as damaged as a text that is not
// JSON, and so is a list with an entry whose name is not text or whose
// numbers are not finite: the whole previous version is read in its place
// (every sensor of it), the damaged file kept aside; without a previous
// version the reading fails and says why, and the file stays as it is.
TEST(SensorsFilesTest, ValidJsonThatIsNoListFallsBackToThePreviousVersion)
{
    // Each with the cause the refusal gives.
    const std::pair<const char*, const char*> notLists[] = {
        {"{}", "no list \"sensors\""},
        {"[]", "no list \"sensors\""},
        {"null", "no list \"sensors\""},
        {"5", "no list \"sensors\""},
        {"\"sensors\"", "no list \"sensors\""},
        {"{\"sensors\":5}", "no list \"sensors\""},
        {"{\"sns\":[1]}", "no list \"sensors\""},
        {"{\"sensors\":{}}", "no list \"sensors\""},
        {"{\"sensors\":[{\"name\":\"ok\"},{\"name\":7}]}", "sensor 2: its name is not text"},
        {"{\"sensors\":[{\"name\":{\"text\":\"a\"}}]}", "sensor 1: its name is not text"},
        {"{\"sensors\":[\"a\"]}", "sensor 1: not an object"},
        {"{\"sensors\":[{\"name\":\"a\",\"sensitivity\":NaN}]}",
         "sensor 1: its sensitivity is not a finite number"},
        {"{\"sensors\":[{\"name\":\"a\",\"sensitivity\":\"Infinity\"}]}",
         "sensor 1: its sensitivity is not a finite number"},
        {"{\"sensors\":[{\"name\":\"a\",\"offset\":-Infinity}]}",
         "sensor 1: its offset is not a finite number"},
        {"{\"sensors\":[{\"name\":\"a\",\"source_sensitivity\":1e300}]}",
         "sensor 1: its source_sensitivity is not a finite number"},
    };
    for (const auto& [bad, why] : notLists) {
        SCOPED_TRACE(bad);
        kr7test::TempDir dir;
        const std::wstring folder = (dir / "Sensors").wstring();
        const std::filesystem::path file = dir / "Sensors" / "sensors.json";
        const k7700::SensorList previous{{"a", entry("a", 1)}, {"b", entry("b", 2)}};
        utils::WriteSensorsList(folder, previous);
        utils::WriteSensorsList(folder, {{"c", entry("c", 3)}});
        kr7test::write_bytes(file, bad);

        k7700::SensorList list;
        utils::ReadSensorsList(folder, list);
        EXPECT_EQ(list, previous);
        EXPECT_EQ(kr7test::read_bytes(dir / "Sensors" / "sensors.json.damaged"), bad);

        // No previous version: refused, with the reason.
        std::filesystem::remove(dir / "Sensors" / "sensors.json.backup");
        kr7test::write_bytes(file, bad);
        list = previous;
        try {
            utils::ReadSensorsList(folder, list);
            ADD_FAILURE() << "no error";
        } catch (const utils::UtilsError& e) {
            const std::wstring text = e.GetText(L" | ");
            EXPECT_EQ(e.GetTexts().front(), L"Error while reading sensors list.") << text;
            const std::wstring words = L"The file holds no sensor list (" + sys::utf8_to_wide(why) + L").";
            EXPECT_NE(text.find(words), std::wstring::npos) << text;
        }
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(kr7test::read_bytes(file), bad);
    }

    // The common parameters are read the same way.
    kr7test::TempDir dir;
    const std::wstring folder = (dir / "Sensors").wstring();
    utils::WriteClaveCommonParams(folder, {4, 5});
    utils::WriteClaveCommonParams(folder, {6});
    kr7test::write_bytes(dir / "Sensors" / "clave.json", "{\"sensors\":null}");
    k7700::ClaveCommonParams params;
    utils::ReadClaveCommonParams(folder, params);
    EXPECT_EQ(params, (k7700::ClaveCommonParams{4, 5}));
    // An empty list as the writer writes it is a list.
    utils::WriteClaveCommonParams(folder, {});
    params = {1};
    utils::ReadClaveCommonParams(folder, params);
    EXPECT_TRUE(params.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "Sensors" / "clave.json.damaged1"));
}

// A sensor library damaged in place, rescued, and damaged in place again:
// the rescue put back a copy of the previous version, so the second damage
// reaches the library alone and the list comes back whole from the previous
// version's untouched bytes once more; after each rescue the library and its
// previous version are two files.
TEST(SensorsFilesTest, ALibraryDamagedInPlaceTwiceOpensFromItsUntouchedPreviousVersion)
{
    kr7test::TempDir dir;
    const std::wstring folder = (dir / "Sensors").wstring();
    const std::filesystem::path file = dir / "Sensors" / "sensors.json";
    const std::filesystem::path backup = dir / "Sensors" / "sensors.json.backup";
    const k7700::SensorList previous{{"a", entry("a", 1)}, {"b", entry("b", 2)}};
    utils::WriteSensorsList(folder, previous);
    utils::WriteSensorsList(folder, {{"c", entry("c", 3)}});
    const std::string previousBytes = kr7test::read_bytes(backup);
    for (const char* kept : {"sensors.json.damaged", "sensors.json.damaged1"}) {
        SCOPED_TRACE(kept);
        {
            // Bytes overwritten in place, as a bad sector leaves them.
            std::fstream inPlace(file, std::ios::in | std::ios::out | std::ios::binary);
            inPlace.write("\xFF\xFF\xFF\xFF", 4);
        }
        const std::string damaged = kr7test::read_bytes(file);
        k7700::SensorList list;
        utils::ReadSensorsList(folder, list);
        EXPECT_EQ(list, previous);
        EXPECT_EQ(kr7test::read_bytes(backup), previousBytes);
        EXPECT_EQ(kr7test::read_bytes(file), previousBytes);
        EXPECT_EQ(kr7test::read_bytes(dir / "Sensors" / kept), damaged);
        EXPECT_FALSE(std::filesystem::equivalent(file, backup));
        EXPECT_EQ(std::filesystem::hard_link_count(file), 1u);
        EXPECT_EQ(std::filesystem::hard_link_count(backup), 1u);
    }
}

// A save that fails names its system cause: on a full disc the full disc,
// not the success text of a last error nobody set.
TEST(SensorsFilesTest, AFullDiscIsReportedAsTheCauseAndTheListStays)
{
    kr7test::TempDir dir;
    const std::wstring folder = (dir / "Sensors").wstring();
    k7700::SensorList list{{"a", entry("a", 1.0f)}};
    utils::WriteSensorsList(folder, list);
    const std::string stored = kr7test::read_bytes(dir / "Sensors" / "sensors.json");
    const std::wstring full = utils::MakeError(k7700::kResultNoSpace)->GetTexts().front();
    list["b"] = entry("b", 2.0f);
    sys::SetLastError(sys::ERROR_SUCCESS);
    try {
        kr7test::FullDisc disc(16);
        utils::WriteSensorsList(folder, list);
        FAIL() << "no error";
    } catch (const utils::UtilsError& e) {
        const std::wstring text = e.GetText(L" | ");
        EXPECT_EQ(e.GetTexts().front(), L"Error while writing sensors list.") << text;
        EXPECT_NE(text.find(full), std::wstring::npos) << text;
        EXPECT_EQ(text.find(L"completed successfully"), std::wstring::npos) << text;
    }
    EXPECT_EQ(kr7test::read_bytes(dir / "Sensors" / "sensors.json"), stored);
}

} // namespace
