/*
 * Checks the measurement template list from its built-in content to its file. The format tests
 * turn a list into bytes and back through two memory-stream helpers, so they can compare, shorten
 * or hand-write the bytes without a disc. The loading tests go through Load and Save in a
 * temporary folder and cover the fallbacks: the backup file first, then the fifteen defaults. A
 * subtype of 0 marks a user's own template throughout; the predefined ones count from 1.
 */
#include "modules/analyzer/meastemplates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "core/io/stream.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using k7700::Unit;

// Lends a vector to the stream and afterwards cuts it to the stream's position, so the result ends
// where Write stopped. A failed write is only noted with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::vector<uint8_t> written(const MeasTemplateList& list)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(256);
    k7700::StreamMem stream;
    stream.AttachVector(&bytes);
    EXPECT_TRUE(list.Write(stream));
    bytes.resize(static_cast<size_t>(stream.Tell()));
    return bytes;
}

// Takes the bytes by value: the stream works on this private copy, which lives until Read has
// returned, and callers can pass const data. The result of Read is handed on, because one test
// expects it to fail.
bool read_into(MeasTemplateList& list, std::vector<uint8_t> bytes)
{
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return list.Read(stream);
}

TEST(MeasTemplates, TheDefaultsDescribeTheUsualBands)
{
    const MeasTemplateList list = MakeDefaultMeasTemplates();
    ASSERT_EQ(list.templates.size(), 15u);
    struct Row {
        size_t index;
        k7700::DataType type;
        float fmin;
        float fmax;
        Unit unit;
    };
    const Unit mmS(k7700::UNIT_M_S, 5);
    const Unit g(k7700::UNIT_G, k7700::kNoPrefix);
    const Row rows[] = {
        {1, k7700::DT_WIDEBAND, 10, 1000, mmS}, {2, k7700::DT_WIDEBAND, 5000, 25600, g},
        {9, k7700::DT_TIME, 10, 1000, mmS},     {13, k7700::DT_SPEC, 10, 1600, mmS},
        {14, k7700::DT_SPEC, 0, 25600, g},
    };
    for (const Row& row : rows) {
        const MeasTemplate& t = list.templates[row.index];
        EXPECT_EQ(t.definition.dataType, row.type) << row.index;
        // Predefined subtypes follow the list's order starting at 1, so index 13 carries subtype
        // 14. Reordering the defaults would break this link.
        EXPECT_EQ(static_cast<size_t>(t.definition.subtype), row.index + 1);
        EXPECT_FALSE(t.IsCustom());
        float value = 0;
        // The same variable serves every getter, so a getter that reports failure must stop the
        // test before a leftover value is compared.
        ASSERT_TRUE(t.definition.GetFmin(value)) << row.index;
        EXPECT_EQ(value, row.fmin) << row.index;
        ASSERT_TRUE(t.definition.GetFmax(value)) << row.index;
        EXPECT_EQ(value, row.fmax) << row.index;
        ASSERT_NE(t.definition.GetUnit(), nullptr);
        EXPECT_TRUE(*t.definition.GetUnit() == row.unit) << row.index;
    }
    EXPECT_EQ(list.templates[0].definition.dataType, k7700::DT_SPEED);
    EXPECT_EQ(list.templates[5].definition.params.wideband.detectType, k7700::DETECT_TRUE_0P);
    EXPECT_EQ(list.templates[10].definition.params.time.samples, 32768u);
    EXPECT_EQ(list.templates[14].definition.params.spec.avgnum, 16u);
    EXPECT_EQ(list.templates[9].name, "SUBTYPE_ISO_TIME");
    EXPECT_EQ(std::wstring(list.templates[9].GetDisplayName()), L"ISO TIME");
}

TEST(MeasTemplates, PredefinedUnitsFollowTheSettings)
{
    const MeasTemplateList list = MakeDefaultMeasTemplates();
    const Unit rpm(k7700::UNIT_HZ, 3);
    k7700::DataCellTypeParam out;

    // The flag picks the unit family for a predefined vibration template: true gives UNIT_IPS,
    // false gives UNIT_M_S. The speed template takes the rotation unit passed in instead.
    list.templates[1].GetTypeParam(out, rpm, true); // ISO RMS
    EXPECT_TRUE(*out.GetUnit() == Unit(k7700::UNIT_IPS, k7700::kNoPrefix));
    list.templates[1].GetTypeParam(out, rpm, false);
    EXPECT_TRUE(*out.GetUnit() == Unit(k7700::UNIT_M_S, 5));
    list.templates[0].GetTypeParam(out, rpm, false); // SPEED
    EXPECT_TRUE(*out.GetUnit() == rpm);

    MeasTemplate custom = list.templates[1];
    // Setting the subtype to 0 is all that turns the copy into a custom template. From then on the
    // name is shown as typed and the flag no longer matters: with true the unit stays UNIT_M_S,
    // where the predefined original gave UNIT_IPS.
    custom.definition.subtype = static_cast<k7700::KR7_Subtype>(0);
    custom.name = "mine";
    EXPECT_TRUE(custom.IsCustom());
    EXPECT_EQ(std::wstring(custom.GetDisplayName()), L"mine");
    custom.GetTypeParam(out, rpm, true);
    EXPECT_TRUE(*out.GetUnit() == Unit(k7700::UNIT_M_S, 5));
}

TEST(MeasTemplates, TheFileKeepsEveryTemplate)
{
    MeasTemplateList list = MakeDefaultMeasTemplates();
    MeasTemplate custom = list.templates[13];
    custom.definition.subtype = static_cast<k7700::KR7_Subtype>(0);
    // The name holds the UTF-8 bytes of a non-ASCII letter, which must come back from the file
    // unchanged.
    custom.name = "Spektrum \xc3\xa4";
    list.Insert(custom, 99); // past the end: appended
    // Inserting at the front and erasing there cancel out, which exercises both calls while
    // leaving the custom template last: 15 + 1 + 1 - 1 = 16.
    list.Insert(custom, 0);
    list.Erase(0);
    ASSERT_EQ(list.templates.size(), 16u);

    const std::vector<uint8_t> bytes = written(list);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 4); // the empty header block
    MeasTemplateList read;
    ASSERT_TRUE(read_into(read, bytes));
    ASSERT_EQ(read.templates.size(), 16u);
    EXPECT_EQ(read.templates[15].name, "Spektrum \xc3\xa4");
    // Writing the reread list must give the same bytes, which covers the stored fields that are
    // not compared one by one.
    EXPECT_EQ(written(read), bytes);

    // A block that holds only the name keeps the default record; a block
    // cut short ends the list with what was read before.
    std::vector<uint8_t> nameOnly = {4, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 'x'};
    // Block sizes count their own four bytes. The header says 4 and so is empty; the next block
    // says 9, made of 4 for the size, 4 for the name's length and 1 for the letter x.
    MeasTemplateList partial;
    ASSERT_TRUE(read_into(partial, nameOnly));
    ASSERT_EQ(partial.templates.size(), 1u);
    EXPECT_EQ(partial.templates[0].name, "x");
    EXPECT_EQ(partial.templates[0].definition.dataType, k7700::DataCellTypeParam::Default().dataType);

    // Ten bytes less reach only into the last of the 16 blocks, so Read reports failure yet leaves
    // the 15 templates before it in the list.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 10);
    MeasTemplateList damaged;
    EXPECT_FALSE(read_into(damaged, cut));
    EXPECT_EQ(damaged.templates.size(), 15u);
}

TEST(MeasTemplates, LoadingFallsBackToTheDefaults)
{
    kr7test::TempDir dir;
    const fs::path path = dir / "meas_templates";
    MeasTemplateList list;
    list.Load(path.wstring()); // missing
    EXPECT_EQ(list.templates.size(), 15u);

    // The length is given explicitly because a string built from the bare literal would end at its
    // first zero byte.
    kr7test::write_bytes(path, std::string("\x04\x00\x00\x00", 4)); // header only
    list.Load(path.wstring());
    EXPECT_EQ(list.templates.size(), 15u);

    MeasTemplate custom;
    custom.name = "one";
    MeasTemplateList mine;
    mine.Insert(custom, 0);
    ASSERT_TRUE(mine.Save(path.wstring()));
    // The list still holds the 15 defaults here, so a size of 1 proves that loading replaces the
    // content and does not append to it.
    list.Load(path.wstring());
    ASSERT_EQ(list.templates.size(), 1u);
    EXPECT_EQ(list.templates[0].name, "one");

    // A file that cannot be replaced stays as it was.
    fs::create_directories(dir / "blocked");
    // A folder already stands under the target name, so Save cannot put a file there and must
    // report it.
    EXPECT_FALSE(mine.Save((dir / "blocked").wstring()));
}

// A list file that a safe save left behind (its new content under the
// backup name) or that is damaged comes back from the backup, which then
// becomes the list's file; a damaged one is kept as "<name>.damaged".
TEST(MeasTemplates, AMissingOrDamagedFileComesBackFromItsBackup)
{
    MeasTemplate kept;
    kept.name = "kept";
    MeasTemplateList saved;
    saved.Insert(kept, 0);
    const std::vector<uint8_t> good = written(saved);
    const std::vector<uint8_t> defaults = written(MakeDefaultMeasTemplates());
    // The damaged file is a shortened default list, whose earlier templates could still be read.
    // Getting the single template "kept" therefore shows that the backup wins over a partly
    // readable file.
    const std::vector<uint8_t> cut(defaults.begin(), defaults.end() - 10);

    struct Case {
        const char* what;
        bool present;
    };
    for (const Case& c : {Case{"missing", false}, Case{"damaged", true}}) {
        SCOPED_TRACE(c.what);
        kr7test::TempDir dir;
        const fs::path path = dir / "meas_templates";
        if (c.present)
            kr7test::write_bytes(path, std::string(cut.begin(), cut.end()));
        kr7test::write_bytes(dir / "meas_templates.backup", std::string(good.begin(), good.end()));
        MeasTemplateList list;
        list.Load(path.wstring());
        ASSERT_EQ(list.templates.size(), 1u);
        EXPECT_EQ(list.templates[0].name, "kept");
        // The backup's bytes now stand under the list's own name and the backup name is gone, so
        // the next load needs no recovery.
        EXPECT_EQ(kr7test::read_bytes(path), std::string(good.begin(), good.end()));
        EXPECT_FALSE(fs::exists(dir / "meas_templates.backup"));
        // The damaged file is kept aside, not deleted.
        if (c.present)
            EXPECT_EQ(kr7test::read_bytes(dir / "meas_templates.damaged"),
                      std::string(cut.begin(), cut.end()));
        else
            EXPECT_FALSE(fs::exists(dir / "meas_templates.damaged"));
    }
}

} // namespace
