// The limit checkers built from an item's limits in a project document: user
// borders around each boundary, unit conversion of the borders, the zones
// of a machine class, the speed-dependent limits, and the items that fall
// back to a checker without levels.

#include "modules/conditions/limitschecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <json/json.h>

#include "core/base/units.h"
#include "model/celltype/datacelltype.h"
#include "model/project/alarms.h"
#include "model/project/machineclass.h"
#include "modules/conditions/limitparams.h"
#include "tests/support/wideband_record.h"

using namespace k7700;

namespace
{

// Runs the checkers on small project documents built in memory. document_with() places one item's
// limits beside the built-in alarm list, Make() stores that document in the fixture and creates
// the checker from it, and each test then compares the band found by Evaluate() and the list from
// GetBorders(). User limits of n borders need n + 1 alarm ids, one for each band, and this rule
// shapes most of the inputs. Items that cannot be used must still give a checker, one that answers
// without level, range or borders.
constexpr int kItem = 12;
// Each ordered comparison with NaN is false, so the tests below pin the band it must end in: the
// highest one.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

Json::Value array_of(std::initializer_list<Json::Value> values)
{
    Json::Value array(Json::arrayValue);
    for (const Json::Value& v : values)
        array.append(v);
    return array;
}

// A project document with the built-in alarm list and `item` as the limits
// of item kItem.
Json::Value document_with(const Json::Value& item)
{
    Json::Value document;
    document["limits"]["alarms"] = k7700::default_alarm_list();
    // The key is the item number as decimal text, so this item lies under "12", next to "alarms".
    document["limits"][std::to_string(kItem)] = item;
    document["other"] = "kept";
    return document;
}

Json::Value user_limits(Json::Value values, Json::Value ids)
{
    Json::Value item;
    item["type"] = "user";
    item["lim_vals"] = std::move(values);
    item["alarm_ids"] = std::move(ids);
    return item;
}

class LimitsCheckerTest : public testing::Test
{
  protected:
    // The checker is created from a pointer to the fixture's document, so the document is a member
    // and not a local. A second call overwrites it; finish with one checker before making the
    // next, as the tests here do.
    std::unique_ptr<LimitsChecker> Make(const Json::Value& item, const DataCellTypeParam& record,
                                        const MachineClass* machineClass = nullptr)
    {
        document = document_with(item);
        return CreateLimitsChecker(&document, kItem, record, machineClass, table);
    }

    // Gives "-" for a band without level, so a wrong result shows up as a failed comparison
    // instead of a null dereference.
    static CString Name(const LimitBand& band) { return band.level ? band.level->name : CString(L"-"); }

    Json::Value document;
    AlarmTable table{0x808080};
    // The range up to 1000 matters: the same record ending at 500 gets no speed-dependent limits
    // in UnusableLimitsGiveNoLevel.
    const DataCellTypeParam velocity = kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, DETECT_RMS);
};

struct BandCase {
    double value;
    const wchar_t* level;
    const wchar_t* range;
};

TEST_F(LimitsCheckerTest, UserBordersAroundEachBoundary)
{
    auto checker = Make(user_limits(array_of({2.0, 4.5}), array_of({1, 2, 4})), velocity);
    // A value equal to a border belongs to the band above it, although the range text says "> 2".
    // std::nextafter(2.0, 0.0) is the largest double below 2 and must still be Ok, so a tolerance
    // in the comparison would fail here.
    const BandCase cases[] = {
        {1.9, L"Ok", L"< 2"},
        {std::nextafter(2.0, 0.0), L"Ok", L"< 2"},
        {2.0, L"Warning", L"> 2, < 4.5"},
        {2.1, L"Warning", L"> 2, < 4.5"},
        {std::nextafter(4.5, 0.0), L"Warning", L"> 2, < 4.5"},
        {4.5, L"Danger", L"> 4.5"},
        {4.6, L"Danger", L"> 4.5"},
        {-1e300, L"Ok", L"< 2"},
        {kNaN, L"Danger", L"> 4.5"},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.value);
        // The second argument is the speed in Hz. It has no part in the expected bands of user
        // limits.
        const LimitBand band = checker->Evaluate(c.value, 25.0);
        EXPECT_EQ(Name(band), CString(c.level));
        EXPECT_EQ(band.range, CString(c.range));
        EXPECT_TRUE(band.label.IsEmpty());
        // A band without a zone carries a space as its letter, not a null character.
        EXPECT_EQ(band.zoneLetter, L' ');
    }
    const std::vector<LimitBorder> borders = checker->GetBorders();
    // ASSERT ends the test on a wrong count, before the indexing below could read past the end.
    ASSERT_EQ(borders.size(), 2u);
    EXPECT_EQ(borders[0].value, 2.0);
    EXPECT_EQ(borders[0].level->name, CString(L"Warning"));
    EXPECT_EQ(borders[1].value, 4.5);
    EXPECT_EQ(borders[1].level->name, CString(L"Danger"));
}

// The other tests have levels that rise with the value, where the upper neighbour is also the more
// severe one. Only a falling order shows that severity decides and not position.
TEST_F(LimitsCheckerTest, BordersTakeTheMoreSevereNeighbour)
{
    // Danger below, Ok above: the border is drawn in the level below.
    auto checker = Make(user_limits(array_of({3.0}), array_of({4, 1})), velocity);
    const std::vector<LimitBorder> borders = checker->GetBorders();
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_EQ(borders[0].level->name, CString(L"Danger"));
}

TEST_F(LimitsCheckerTest, BordersAreConvertedIntoTheMeasurementUnit)
{
    // One inch is 25.4 mm, so 2.54 and 25.4 mm/s become 0.1 and 1.0 inches per second. The value
    // 0.5 further down is then Warning; against unconverted borders it would be Ok.
    Json::Value item = user_limits(array_of({2.54, 25.4}), array_of({1, 2, 4}));
    units::mm_s.ToJson(item["lim_unit"]);
    const DataCellTypeParam inches = kr7test::wideband_record(units::ips, 10.0f, 1000.0f, DETECT_RMS);
    auto checker = Make(item, inches);
    const std::vector<LimitBorder> borders = checker->GetBorders();
    ASSERT_EQ(borders.size(), 2u);
    EXPECT_NEAR(borders[0].value, 0.1, 1e-12);
    EXPECT_NEAR(borders[1].value, 1.0, 1e-12);
    EXPECT_EQ(Name(checker->Evaluate(0.5, 0.0)), CString(L"Warning"));

    // A unit that does not convert leaves the borders as they are.
    units::gAcc.ToJson(item["lim_unit"]);
    auto unconverted = Make(item, inches);
    EXPECT_EQ(unconverted->GetBorders()[1].value, 25.4);
}

TEST_F(LimitsCheckerTest, ZonesOfTheMachineClass)
{
    Json::Value item;
    item["type"] = "iso10816";
    MachineClass group2;
    group2.group = 2;
    struct Case {
        DetectTypes detect;
        double b, c, d;
    };
    // The second row is the first times the square root of 2, from RMS to peak: 1.4 x 1.41421 =
    // 1.97990.
    const Case cases[] = {
        {DETECT_RMS, 1.4, 2.8, 4.5},
        {DETECT_SCALED_0P, 1.9798990, 3.9597980, 6.3639610},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.detect));
        auto checker = Make(item, kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, c.detect), &group2);
        const std::vector<LimitBorder> borders = checker->GetBorders();
        ASSERT_EQ(borders.size(), 3u);
        EXPECT_NEAR(borders[0].value, c.b, 1e-6);
        EXPECT_NEAR(borders[1].value, c.c, 1e-6);
        EXPECT_NEAR(borders[2].value, c.d, 1e-6);
        const wchar_t* names[] = {L"Ok", L"Warning", L"Alert", L"Danger"};
        // One value for each zone: just below the first border, on the first, on the second, and
        // above the third. The decimals 1.9798990 and 3.9597980 are rounded up from the exact
        // products, so they still fall into the zone above.
        const double values[] = {c.b - 0.01, c.b, c.c, c.d + 1.0};
        for (int zone = 0; zone < 4; ++zone) {
            const LimitBand band = checker->Evaluate(values[zone], 0.0);
            EXPECT_EQ(Name(band), CString(names[zone]));
            EXPECT_EQ(band.zoneLetter, wchar_t(L'A' + zone));
            EXPECT_EQ(band.label, CString(L"ISO 20816: Group2, rigid"));
        }
    }
}

TEST_F(LimitsCheckerTest, ZonesFromTheItemOrItsOwnBorders)
{
    // Without a class passed in, the item's own group and foundation apply.
    Json::Value item;
    item["type"] = "iso10816";
    item["mach_grp"] = 1;
    item["mach_fnd"] = "flexible";
    auto zones = Make(item, velocity);
    ASSERT_EQ(zones->GetBorders().size(), 3u);
    EXPECT_DOUBLE_EQ(zones->GetBorders()[0].value, 3.5);
    EXPECT_EQ(zones->Evaluate(0.0, 0.0).label, CString(L"ISO 20816: Group1, flexible"));

    // Usable user borders win over the zones and take the item's label.
    item["lim_vals"] = array_of({5.0});
    item["alarm_ids"] = array_of({1, 3});
    auto own = Make(item, velocity);
    ASSERT_EQ(own->GetBorders().size(), 1u);
    EXPECT_EQ(own->GetBorders()[0].value, 5.0);
    const LimitBand above = own->Evaluate(6.0, 0.0);
    EXPECT_EQ(Name(above), CString(L"Alert"));
    EXPECT_EQ(above.zoneLetter, L'B');
    EXPECT_EQ(above.label, CString(L"ISO 20816: Group1, flexible"));

    // Without a readable class the user bands stay unlabelled.
    item.removeMember("mach_fnd");
    auto unlabelled = Make(item, velocity);
    EXPECT_TRUE(unlabelled->Evaluate(6.0, 0.0).label.IsEmpty());
    EXPECT_EQ(unlabelled->Evaluate(6.0, 0.0).zoneLetter, L' ');
}

TEST_F(LimitsCheckerTest, SpeedDependentLimits)
{
    Json::Value item;
    item["type"] = "brenk";
    const DataCellTypeParam standard = kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, DETECT_RMS);
    auto checker = Make(item, standard);
    // 25 Hz is 1500 per minute: L = 0.001227 x 1500 - 0.34 = 1.5005 mm/s.
    const BandCase cases[] = {
        {1.5, L"Ok", L"< 1.5"},     {1.5005, L"Warning", L"> 1.5, < 3"}, {3.0, L"Warning", L"> 1.5, < 3"},
        {3.001, L"Danger", L"> 3"}, {kNaN, L"Danger", L"> 3"},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.value);
        const LimitBand band = checker->Evaluate(c.value, 25.0);
        EXPECT_EQ(Name(band), CString(c.level));
        EXPECT_EQ(band.range, CString(c.range));
    }
    // These borders move with the speed, which GetBorders() is not given, so the list is empty
    // although Evaluate() finds levels.
    EXPECT_TRUE(checker->GetBorders().empty());

    // "coef" scales the curve; peak-to-peak detection scales the limit.
    item["coef"] = 2.0;
    auto doubled = Make(item, kr7test::wideband_record(units::mm_s, 10.0f, 1000.0f, DETECT_SCALED_PP));
    // 2.828 is twice the square root of 2, from RMS to peak-to-peak, which gives a limit of about
    // 8.488. Testing 0.1 % to each side keeps rounding out of the result.
    const double limit = 1.5005 * 2.0 * 2.8284271247461903;
    EXPECT_EQ(Name(doubled->Evaluate(limit * 0.999, 25.0)), CString(L"Ok"));
    EXPECT_EQ(Name(doubled->Evaluate(limit * 1.001, 25.0)), CString(L"Warning"));

    // An acceleration measurement uses the bearing curve in g.
    item["coef"] = 1.0;
    auto bearing = Make(item, kr7test::wideband_record(units::gAcc, 500.0f, 16000.0f, DETECT_RMS));
    // Dividing by 60 turns 7001 per minute into the Hz that Evaluate() takes. The two values
    // enclose the limit at that speed.
    EXPECT_EQ(Name(bearing->Evaluate(1.49, 7001.0 / 60.0)), CString(L"Ok"));
    EXPECT_EQ(Name(bearing->Evaluate(1.5, 7001.0 / 60.0)), CString(L"Warning"));

    // Three alarm ids choose the levels.
    item["alarm_ids"] = array_of({2, 3, 4});
    auto chosen = Make(item, standard);
    EXPECT_EQ(Name(chosen->Evaluate(0.0, 25.0)), CString(L"Warning"));
    EXPECT_EQ(Name(chosen->Evaluate(2.0, 25.0)), CString(L"Alert"));
}

TEST_F(LimitsCheckerTest, UnusableLimitsGiveNoLevel)
{
    MachineClass noGroup;
    MachineClass group1;
    // The acceleration case gets a class with a group, so that only its unit can be the reason for
    // the missing zones.
    group1.group = 1;
    Json::Value iso;
    iso["type"] = "iso10816";
    Json::Value brenk;
    brenk["type"] = "brenk";
    Json::Value unknown;
    unknown["type"] = "zones";
    struct Case {
        const char* what;
        Json::Value item;
        DataCellTypeParam record;
        const MachineClass* machineClass;
    };
    // Each row breaks one condition: two borders with two ids instead of three, for example, or id
    // 7, which the built-in alarm list does not have.
    const Case cases[] = {
        {"no limits", Json::Value(), velocity, nullptr},
        {"unknown type", unknown, velocity, nullptr},
        {"empty limit values", user_limits(Json::Value(Json::arrayValue), array_of({1})), velocity, nullptr},
        {"too few alarm ids", user_limits(array_of({2.0, 4.5}), array_of({1, 2})), velocity, nullptr},
        {"alarm id not in the list", user_limits(array_of({2.0}), array_of({1, 7})), velocity, nullptr},
        {"machine class without group", iso, velocity, &noGroup},
        {"no class anywhere", iso, velocity, nullptr},
        {"zones of an acceleration", iso, kr7test::wideband_record(units::gAcc, 10.0f, 1000.0f, DETECT_RMS),
         &group1},
        {"speed limits of a narrow band", brenk,
         kr7test::wideband_record(units::mm_s, 10.0f, 500.0f, DETECT_RMS), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto checker = Make(c.item, c.record, c.machineClass);
        // The result is used without a null check, since a checker is expected even for unusable
        // limits.
        const LimitBand band = checker->Evaluate(3.0, 25.0);
        EXPECT_EQ(band.level, nullptr);
        EXPECT_TRUE(band.range.IsEmpty());
        EXPECT_TRUE(checker->GetBorders().empty());
    }
    EXPECT_EQ(CreateLimitsChecker(nullptr, kItem, velocity, nullptr, table)->Evaluate(3.0, 0.0).level,
              nullptr);
    // "limits" that is not an object.
    Json::Value notObject;
    // jsoncpp does not allow a lookup by name on a number, so the type of "limits" has to be
    // tested before the item is looked up.
    notObject["limits"] = 5;
    EXPECT_EQ(CreateLimitsChecker(&notObject, kItem, velocity, nullptr, table)->Evaluate(3.0, 0.0).level,
              nullptr);
}

TEST(ReadDoubleArray, ReplacesOnlyWhenTheMemberExists)
{
    Json::Value object;
    object["v"] = array_of({1.5, "x", 3});
    // The 9.0 shows both outcomes: it survives when the member is missing, and is replaced, not
    // appended to, when the array exists. The text "x" becomes the fallback -1.0 and keeps its
    // place, so later entries do not shift.
    std::vector<double> out{9.0};
    read_double_array(object, "missing", out, -1.0);
    EXPECT_EQ(out, std::vector<double>{9.0});
    read_double_array(object, "v", out, -1.0);
    EXPECT_EQ(out, (std::vector<double>{1.5, -1.0, 3.0}));
}

} // namespace
