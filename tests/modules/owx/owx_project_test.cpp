/*
 * Checks the files of a project folder other than the measured records: settings, definition and
 * the folder operations of Manager. The first tests need no folder and pass settings through a
 * memory stream, partly from blocks laid out by hand. The others create a project in a temporary
 * folder, often change one file directly and open it again, so that a result can be traced to a
 * single change. Setters write to the folder at once, which is why a second project opened on it
 * sees the changes without a save call.
 */
#include "modules/owx/owx_project.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/io/block.h"
#include "model/project/project.h"
#include "tests/modules/owx/owx_testutil.h"
#include "tests/support/fixtures.h"

namespace owx
{
namespace
{

namespace fs = std::filesystem;

// Lays out a settings block field by field without padding. `size` and `count` are written as
// given and not worked out from the data, so a test can make them disagree with the bytes that
// follow.
std::string SettingsBlock(uint32_t size, int32_t reference, double frequency, int32_t selected,
                          const std::vector<uint32_t>& list, uint32_t count)
{
    std::string bytes;
    auto put = [&](const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); };
    put(&size, 4);
    put(&reference, 4);
    put(&frequency, 8);
    put(&selected, 4);
    const uint8_t flags[2] = {1, 0};
    put(flags, 2);
    const double scale = 0.25;
    put(&scale, 8);
    // The fields up to here take 4 + 4 + 8 + 4 + 2 + 8 = 30 bytes, the whole of the older form.
    // The newer form adds a 4-byte count and 4 bytes for each element, so two elements make 42.
    if (size > 30)
        put(&count, 4);
    for (uint32_t v : list)
        put(&v, 4);
    return bytes;
}

// Sets `code` to 0 or to the stream's error. The settings are returned after a failure too, so a
// caller looks at `code` before using them.
Settings ReadSettings(const std::string& block, int& code)
{
    std::vector<uint8_t> bytes(block.begin(), block.end());
    k7700::StreamMem stream;
    stream.AttachVector(&bytes);
    Settings settings;
    code = settings.Read(stream) ? 0 : stream.error;
    return settings;
}

TEST(OwxProject, SettingsBlockRoundTripAndOlderForms)
{
    Settings written;
    written.referenceDirection = 7;
    written.animationFrequency = 12.5;
    written.hideMeasured = 1;
    written.vibrationScale = 0.75;
    written.selectedDirections = {4, 9};
    std::vector<uint8_t> bytes;
    bytes.reserve(64);
    k7700::StreamMem stream;
    stream.AttachVector(&bytes);
    ASSERT_TRUE(written.Write(stream));
    EXPECT_EQ(bytes.size(), 34u + 8u);
    // Write sets this field in the object itself. Without that, the comparison with the settings
    // read back could fail.
    EXPECT_EQ(written.selectedDirection, 4); // the first of the list
    stream.Rewind();
    Settings read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read, written);

    // In the 40-byte block, 6 bytes remain after the first 34: one whole element and half of the
    // second, which is an overrun. The 42-byte block with a count of a million ends exactly
    // between elements and is accepted with the two it holds.
    struct Case {
        std::string block;
        int code;
        std::vector<uint32_t> list;
    } cases[] = {
        // An older block without the list: {selectedDirection}.
        {SettingsBlock(30, 3, 60.0, 6, {}, 0), 0, {6}},
        {SettingsBlock(42, 3, 60.0, 6, {2, 8}, 2), 0, {2, 8}},
        // A count promising more than the block holds: the list ends there.
        {SettingsBlock(42, 3, 60.0, 6, {2, 8}, 1000000), 0, {2, 8}},
        // An element cut short by the block's end.
        {SettingsBlock(40, 3, 60.0, 6, {2, 8}, 2), k7700::STREAM_BLOCK_OVERRUN, {}},
    };
    for (const Case& c : cases) {
        int code = -1;
        const Settings settings = ReadSettings(c.block, code);
        EXPECT_EQ(code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(settings.selectedDirections, c.list);
            EXPECT_EQ(settings.referenceDirection, 3);
            EXPECT_EQ(settings.hideMeasured, 1);
        }
    }
}

// A NaN never equals itself under plain ==, so settings holding one would always seem to differ
// from their own copy. The list is still compared, as the last check shows.
TEST(OwxProject, SettingsCompareNanAsEqual)
{
    Settings a, b;
    a.animationFrequency = b.animationFrequency = std::nan("");
    EXPECT_EQ(a, b);
    b.selectedDirections.push_back(2);
    EXPECT_NE(a, b);
}

class OwxProjectFolder : public testing::Test
{
  protected:
    std::wstring Folder(const std::string& name) const { return (dir_ / name).wstring(); }
    std::string Bytes(const std::string& name) const { return kr7test::read_bytes(dir_ / name); }

    kr7test::TempDir dir_;
};

// Missing settings and definition files are no error: defaults take their place, and the project
// does not count as changed.
TEST_F(OwxProjectFolder, FolderWithOnlyTheGeometryOpensWithDefaults)
{
    kr7test::write_bytes(dir_ / "p" / "mesh", "{}");
    Project project;
    project.Open(Folder("p"));
    EXPECT_EQ(project.GetSettings(), Settings::Default());
    EXPECT_EQ(project.GetDefinition().cell_type.dataType, k7700::DT_FRESP);
    EXPECT_EQ(project.GetPlaceItem().id, 1);
    EXPECT_EQ(project.GetMeasItem().id, 2);
    EXPECT_EQ(project.GetMeasItem().parent, 1);
    EXPECT_FALSE(project.HasData());
    EXPECT_TRUE(project.GetSensors().empty());
    EXPECT_FALSE(project.IsChanged());
}

TEST_F(OwxProjectFolder, CreatedProjectReadsBack)
{
    Project project;
    // A project that has been neither created nor opened counts as changed.
    EXPECT_TRUE(project.IsChanged());
    project.Create(Folder("a/b"));
    Settings settings = project.GetSettings();
    settings.animationFrequency = 33.0;
    settings.selectedDirections = {3};
    project.ApplySettings(settings);
    k7700::MeasDefinition definition = project.GetDefinition();
    definition.cell_type.dataType = k7700::DT_APS;
    definition.cell_type.params = k7700::default_params(k7700::DT_APS);
    project.SetDefinition(definition);

    EXPECT_EQ(Bytes("a/b/info").substr(0, 4), "INFO");
    // The length is passed because the literal contains zero bytes, and without it the string
    // would end at the first of them.
    EXPECT_EQ(Bytes("a/b/script").substr(0, 8), std::string("\5\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(Bytes("a/b/owx").substr(0, 4), std::string("\1\0\0\0", 4));

    Project back;
    back.Open(Folder("a/b"));
    EXPECT_EQ(back.GetSettings().animationFrequency, 33.0);
    // Only the list was set above. The single direction follows from its first element.
    EXPECT_EQ(back.GetSettings().selectedDirection, 3);
    EXPECT_EQ(back.GetDefinition(), definition);
}

TEST_F(OwxProjectFolder, WindowRecordsOfTheLiveMeasurementAreKept)
{
    Project created;
    created.Create(Folder("p")); // an FRF project
    Project project;
    project.Open(Folder("p"));
    const std::string script = Bytes("p/script");

    // Unchanged records write nothing.
    const k7700::DataCellTypeParam& own = project.GetDefinition().cell_type;
    project.SetSpeedParams(own.GetWindow(), own.GetWindow2());
    EXPECT_FALSE(project.IsChanged());
    EXPECT_EQ(Bytes("p/script"), script);

    // Works on copies, so the project's own windows stay as they are until SetSpeedParams is
    // called.
    k7700::SpecWindowParams first = *own.GetWindow();
    first.type = k7700::SPEC_WIN_RECTANGULAR;
    k7700::SpecWindowParams second = *own.GetWindow2();
    second.reserved = 7; // a carried word differs too
    // A null pointer leaves that window alone. Both changes are therefore present at the end,
    // although each call passes only one.
    project.SetSpeedParams(&first, nullptr);
    EXPECT_TRUE(project.IsChanged());
    project.SetSpeedParams(nullptr, &second);

    Project back;
    back.Open(Folder("p"));
    EXPECT_EQ(back.GetDefinition().cell_type.GetWindow()->type, k7700::SPEC_WIN_RECTANGULAR);
    EXPECT_EQ(back.GetDefinition().cell_type.GetWindow2()->reserved, 7u);
    EXPECT_EQ(back.GetDefinition(), project.GetDefinition());
}

TEST_F(OwxProjectFolder, BadVersionsAndTypesAreRefused)
{
    Project project;
    project.Create(Folder("p"));
    std::string owx = Bytes("p/owx");
    // The files begin with their version, low byte first. Changing 1 to 2 here, and 5 to 4 in the
    // script below, shows that a newer and an older number are both refused.
    owx[0] = 2;
    kr7test::write_bytes(dir_ / "p" / "owx", owx);
    EXPECT_EQ(CodeOf([&] { project.Open(Folder("p")); }), BadVersion);

    project.Create(Folder("q"));
    std::string script = Bytes("q/script");
    script[0] = 4;
    kr7test::write_bytes(dir_ / "q" / "script", script);
    EXPECT_EQ(CodeOf([&] { project.Open(Folder("q")); }), BadVersion);

    project.Create(Folder("r"));
    k7700::MeasDefinition definition = project.GetDefinition();
    definition.cell_type.dataType = k7700::DT_ZOKT_TIME;
    EXPECT_EQ(CodeOf([&] { project.SetDefinition(definition); }), CompatibilityError);
}

TEST_F(OwxProjectFolder, SettingsFileWithoutSensorSlotsHasNoSensors)
{
    Project project;
    project.Create(Folder("p"));
    const std::string owx = Bytes("p/owx");
    // The file now ends before the sensor slots. Opening must accept that and report no sensors.
    kr7test::write_bytes(dir_ / "p" / "owx", owx.substr(0, owx.size() - 2)); // both present bytes cut
    fs::create_directories(dir_ / "p" / "data");
    project.Open(Folder("p"));
    EXPECT_TRUE(project.GetSensors().empty());
}

TEST_F(OwxProjectFolder, ManagerCreatesAndCopiesWithoutData)
{
    Manager manager;
    manager.root = dir_.path().wstring();
    EXPECT_EQ(manager.Create(L"A"), 0);
    // 9 is the result for a name already in use, for Create as well as for Copy.
    EXPECT_EQ(manager.Create(L"A"), 9);
    EXPECT_EQ(manager.Create(L".."), k7700::kProjectInvalidName);
    kr7test::write_bytes(dir_ / "A" / "mesh", "{\"vertices\":[]}");
    // An empty data folder is enough for HasData to be true. Copy must then leave that folder out.
    fs::create_directories(dir_ / "A" / "data");
    EXPECT_TRUE(manager.HasData(L"A"));

    EXPECT_EQ(manager.Copy(L"A", L"B"), 0);
    for (const char* name : {"owx", "script", "info", "mesh"})
        EXPECT_TRUE(fs::exists(dir_ / "B" / name)) << name;
    EXPECT_FALSE(fs::exists(dir_ / "B" / "data"));
    EXPECT_EQ(Bytes("B/mesh"), "{\"vertices\":[]}");
    EXPECT_EQ(manager.Copy(L"A", L"B"), 9);

    // A refused Create must not touch the existing project, so its settings file is compared byte
    // for byte.
    const std::string before = Bytes("B/owx");
    EXPECT_EQ(manager.Create(L"B"), 9);
    EXPECT_EQ(Bytes("B/owx"), before);

    // Removes the measured data only; the geometry file has to survive.
    EXPECT_EQ(manager.ClearData(L"A"), 0);
    EXPECT_FALSE(manager.HasData(L"A"));
    EXPECT_TRUE(fs::exists(dir_ / "A" / "mesh"));
}

} // namespace
} // namespace owx
