/*
 * Checks which measurements get a reference row and where the value in it comes from. The fixture
 * saves a small project to a temporary folder and writes reference records by hand, either as one
 * file for a measurement or as an indexed file for the whole project. A table is then built on the
 * project and asked for rows by the id of a measurement or of its place. The indexed file is
 * written before the project is loaded, and a table keeps the rows it has computed, so the order
 * of writing, loading and asking decides what is seen.
 */
#include "model/project/referencetable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/model/project/project_testutil.h"

namespace
{

namespace fs = std::filesystem;
using namespace buftest;

// Builds a record with one value: a header whose valueCount is 1, then the eight raw bytes of the
// double.
Bytes value_record(double value)
{
    HeaderFields f;
    f.valueCount = 1;
    Bytes b(8);
    std::memcpy(b.data(), &value, 8);
    return join({header_bytes(f), b});
}

// root 1 ─ machine 2 ─ place 3 ─ overall 4, spectrum 5, speed 6
// Overall 4 has a "Ref_00004.bin" and a record in "references"; speed 6 has
// no reference at all.
class ReferenceRows : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Each pair is a parent id and a name. New ids follow the order of the list from 2 on, so
        // "rms" becomes 4.
        ASSERT_TRUE(
            projecttest::build_tree(project_, {{1, "m"}, {2, "p"}, {3, "rms"}, {3, "fft"}, {3, "rpm"}}));
        const std::pair<int32_t, int32_t> types[] = {{4, DT_WIDEBAND}, {5, DT_SPEC}, {6, DT_SPEED}};
        for (const auto& [id, type] : types) {
            // The item is changed in a copy and handed back through UpdateItem. This happens
            // before SaveAs, so a project loaded later has the types too.
            k7700_item meas = *project_.GetItem(id);
            meas.data.definition.cell_type = type_record(type);
            ASSERT_EQ(project_.UpdateItem(meas, false), 0);
        }
        fs::create_directories(dir_.path() / "proj");
        ASSERT_EQ(project_.SaveAs(dir_.path().wstring(), L"proj"), 0);
        const std::wstring folder = (dir_.path() / "proj").wstring();
        fs::create_directories(project_ref_dir(folder));
        write_file(project_ref_file(folder, 4), value_record(2.5));
        // The spectrum gets a reference file as well, so its lack of a row comes from its type and
        // not from a missing file.
        write_file(project_ref_file(folder, 5), value_record(9.0));
    }
    // Writes the indexed file with a single record: eight bytes holding the index position, the
    // record at offset 8, then a twelve-byte entry with the id and the record's offset. A record
    // of n bytes puts the index at 8 + n.
    void WriteIndexed(int32_t id, double value)
    {
        const Bytes record = value_record(value);
        const uint64_t indexAt = 8 + record.size();
        const uint64_t recordAt = 8;
        Bytes head(8), entry(12);
        std::memcpy(head.data(), &indexAt, 8);
        std::memcpy(entry.data(), &id, 4);
        std::memcpy(entry.data() + 4, &recordAt, 8);
        write_file(dir_.path() / "proj" / "references", join({head, record, entry}));
    }

    kr7test::TempDir dir_;
    ProjectAnalyser project_;
};

TEST_F(ReferenceRows, OneValueMeasurementsOfAPlaceGiveRows)
{
    ReferenceTable table(project_);
    const std::vector<ReferenceInfo> rows = table.GetInfos(3);
    ASSERT_EQ(rows.size(), 2u); // the spectrum has no value row
    EXPECT_EQ(rows[0].id, 4u);
    EXPECT_EQ(rows[0].name, "rms");
    EXPECT_EQ(rows[0].referenceValue, 2.5);
    EXPECT_EQ(rows[1].id, 6u);
    // DBL_MAX marks a row whose measurement has no reference; the row itself is still given.
    EXPECT_EQ(rows[1].referenceValue, DBL_MAX);
    EXPECT_EQ(table.GetInfo(5).valid, 0);
    EXPECT_EQ(table.GetInfos(4).size(), 1u);
    EXPECT_TRUE(table.GetInfos(5).empty());
    EXPECT_TRUE(table.GetInfos(99).empty());
    EXPECT_EQ(table.GetInfo(99).valid, 0);
    EXPECT_TRUE(table.GetInfos(2).empty()); // the place is no measurement
}

TEST_F(ReferenceRows, TheProjectsIndexedRecordComesFirstAndRowsAreKept)
{
    // Measurement 4 now has 6.0 here and 2.5 in its own file, so the value read tells which source
    // won.
    WriteIndexed(4, 6.0);
    ProjectAnalyser loaded;
    ASSERT_EQ(loaded.Load(dir_.path().wstring(), L"proj", true), 0);
    ReferenceTable table(loaded);
    EXPECT_EQ(table.GetInfo(4).referenceValue, 6.0);
    // Rows are computed once: a reference that appears later is not seen.
    EXPECT_EQ(table.GetInfo(6).referenceValue, DBL_MAX);
    write_file(project_ref_file((dir_.path() / "proj").wstring(), 6), value_record(1.0));
    EXPECT_EQ(table.GetInfo(6).referenceValue, DBL_MAX);
    // A new table finds the file and gives 1.0, which shows that the DBL_MAX above was the kept
    // row and not an unreadable file.
    EXPECT_EQ(ReferenceTable(loaded).GetInfo(6).referenceValue, 1.0);
}

} // namespace
