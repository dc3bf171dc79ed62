#include "graphs/axis/borderfile.h"

#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/buffer/databuffer.h"
#include "tests/support/fixtures.h"

namespace
{

using k7700::BorderSet;

BorderSet border_set(std::vector<std::wstring> paths, double step, int32_t lines)
{
    BorderSet set;
    set.paths = std::move(paths);
    set.step = step;
    set.valueCount = lines;
    return set;
}

std::wstring fixture_file(const std::string& name)
{
    return kr7test::fixture("borders/" + name).wstring();
}

std::wstring written(const kr7test::TempDir& dir, const std::string& name, const std::string& text)
{
    kr7test::write_bytes(dir / name, text);
    return (dir / name).wstring();
}

TEST(BorderFile, FixtureFilesGiveHeldBordersBetweenPointsAndNoneOutside)
{
    // band.csv: 12.3 Hz -> line 25 (24.6 rounded), 20 Hz -> line 40; CR LF ends.
    BorderSet set = border_set({fixture_file("band.csv")}, 0.5, 50);
    ASSERT_EQ(LoadBorderFile(set), kBorderReadOk);
    EXPECT_TRUE(set.loaded);
    ASSERT_EQ(set.lower.size(), 50u);
    ASSERT_EQ(set.upper.size(), 50u);
    EXPECT_EQ(set.lower[24], -DBL_MAX); // before the first point: no border
    EXPECT_EQ(set.upper[24], DBL_MAX);
    EXPECT_EQ(set.lower[25], 1.0);
    EXPECT_EQ(set.upper[25], 2.0);
    EXPECT_EQ(set.lower[39], 1.0); // held up to the next point
    EXPECT_EQ(set.upper[39], 2.0);
    EXPECT_EQ(set.lower[40], 0.5);
    EXPECT_EQ(set.upper[40], 3.0);
    EXPECT_EQ(set.lower[41], -DBL_MAX); // after the last point: no border
    EXPECT_EQ(set.upper[49], DBL_MAX);
}

TEST(BorderFile, BadFilesAreRefusedWithTheirCodeAndLine)
{
    kr7test::TempDir dir;
    struct Case {
        const char* name;
        std::wstring path;
        int code;
        int32_t errorLine;
    } cases[] = {
        // 10.0 and 10.2 at 0.5 Hz both give line 20.
        {"repeated line", fixture_file("repeated_line.csv"), kBorderBadLine, 3},
        {"damaged number", fixture_file("damaged.csv"), kBorderBadLine, 3},
        {"missing field", written(dir, "short.csv", "h\n1;2\n"), kBorderBadLine, 2},
        {"not a number x", written(dir, "nan.csv", "h\nnan;1;2;\n"), kBorderBadLine, 2},
        {"empty file", written(dir, "empty.csv", ""), kBorderNoHeading, 0},
        {"missing file", (dir / "absent.csv").wstring(), kBorderOpenFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BorderSet set = border_set({c.path}, 0.5, 100);
        EXPECT_EQ(LoadBorderFile(set), c.code);
        EXPECT_FALSE(set.loaded);
        if (c.code == kBorderBadLine) {
            EXPECT_EQ(set.errorLine, c.errorLine);
        }
        std::vector<bool> bits;
        const double crossing[2] = {1e9, 1e9};
        EXPECT_TRUE(CheckBorders(set, crossing, 2, bits)); // nothing loaded: everything passes
    }
}

TEST(BorderFile, LineIndexIsBoundedByTheRecordsLines)
{
    kr7test::TempDir dir;
    // A huge abscissa, a negative one (absolute value used) and points past
    // the record's 30 lines: only lines inside the record are kept.
    const std::wstring path = written(dir, "wide.csv", "h\n-5;1;2;\n14.5;0;1;\n100;3;4;\n1e300;5;6;\n");
    BorderSet set = border_set({path}, 1.0, 30);
    ASSERT_EQ(LoadBorderFile(set), kBorderReadOk);
    ASSERT_EQ(set.lower.size(), 30u);
    EXPECT_EQ(set.lower[5], 1.0);
    EXPECT_EQ(set.lower[15], 0.0); // 14.5 rounds to 15
    EXPECT_EQ(set.upper[29], 1.0); // held to the end: later points lie beyond the record

    // A step of 0 maps no point onto a line.
    BorderSet flat = border_set({path}, 0.0, 30);
    EXPECT_EQ(LoadBorderFile(flat), kBorderReadOk);
    EXPECT_EQ(flat.lower, std::vector<double>(30, -DBL_MAX));
}

TEST(BorderFile, CheckMarksCrossingLinesAndKeepsEqualValuesInside)
{
    kr7test::TempDir dir;
    BorderSet set = border_set({written(dir, "b.csv", "h\n1;1;2;\n3;0;5;\n")}, 1.0, 6);
    ASSERT_EQ(LoadBorderFile(set), kBorderReadOk);
    std::vector<bool> bits;
    const double inside[6] = {-7, 1, 2, 5, 0, 99};
    EXPECT_TRUE(CheckBorders(set, inside, 6, bits));
    EXPECT_EQ(bits, std::vector<bool>(6, true));

    const double crossing[6] = {0, 0.5, 2.5, 4, DBL_MAX, -1};
    EXPECT_FALSE(CheckBorders(set, crossing, 6, bits));
    EXPECT_EQ(bits, (std::vector<bool>{true, false, false, true, true, true}));

    // Fewer measured values than border lines: the rest take no part.
    EXPECT_TRUE(CheckBorders(set, inside, 2, bits));
    EXPECT_EQ(bits.size(), 6u);
}

TEST(BorderFile, NextFileCyclesThroughTheList)
{
    BorderSet set = border_set({L"a", L"b", L"c"}, 1.0, 4);
    std::vector<std::wstring> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(BorderCurrentFileName(set));
        NextBorderFile(set);
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a", L"b", L"c", L"a"}));
    set.current = 7;
    EXPECT_EQ(BorderCurrentFileName(set), L"");
}

} // namespace
