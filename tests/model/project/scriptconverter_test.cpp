/*
 * Runs the conversion of an older project folder on a copy of a fixture and reads the result back
 * through the current project and buffer classes. The converter builds the new project in
 * "plant_tmp", moves the source to "plant_back" and then gives the copy the project's name.
 * Failing or cancelled runs must therefore end with the source under its old name and no copy
 * left. Records that cannot be converted do not fail a run but are listed by id. The tests at the
 * end call the single conversion functions on bytes laid out by hand, without any folder.
 */
#include "model/project/scriptconverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "core/io/packed.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "model/project/item.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/fixtures.h"

namespace
{

namespace fs = std::filesystem;
using namespace k7700;

class Listener : public ILongProcessListener
{
  public:
    void OnProgress() override
    {
        // The count goes up before the callback runs, so the callback sees the number of the
        // current call. It is handed the listener so that it can set the cancel flag on it.
        ++calls;
        if (onProgress)
            onProgress(*this);
    }
    int calls = 0;
    std::function<void(Listener&)> onProgress;
};

// Installs file-system hooks for one test.
class HookScope
{
  public:
    // The function is asked before a file-system step: 0 lets the step go ahead, another value
    // makes it fail with that code.
    explicit HookScope(std::function<uint32_t(FsStep, const std::wstring&)> before)
    {
        hooks_.beforeStep = std::move(before);
        // The address of a member is registered, so the hooks stay valid only as long as this
        // object lives, and the destructor has to take them out.
        set_fs_hooks(&hooks_);
    }
    // This clears the hooks and does not restore earlier ones, so two scopes must not be nested.
    ~HookScope() { set_fs_hooks(nullptr); }

  private:
    FsHooks hooks_;
};

// The older project "plant" that tools/old_project_fixtures.py wrote, copied
// into a fresh root folder.
class OlderProject : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        fs::copy(kr7test::fixture("project/old/plant"), dir_.path() / "plant", fs::copy_options::recursive);
        // Read before any conversion, as the measure for "unchanged". A test that edits the script
        // and then calls ExpectOriginalUntouched has to update this copy as well.
        originalScript_ = kr7test::read_bytes(dir_.path() / "plant" / "script");
    }
    std::wstring root() const { return dir_.path().wstring(); }
    fs::path path(const std::string& name) const { return dir_.path() / name; }
    std::wstring folder() const { return (dir_.path() / "plant").wstring(); }
    // The older project is where it was and as it was; no copy is left.
    void ExpectOriginalUntouched() const
    {
        EXPECT_EQ(kr7test::read_bytes(path("plant") / "script"), originalScript_);
        EXPECT_TRUE(fs::exists(path("plant") / "data" / "Data_00004.bin"));
        EXPECT_FALSE(fs::exists(path("plant_tmp")));
    }

    kr7test::TempDir dir_;
    std::string originalScript_;
};

TEST_F(OlderProject, ScriptsAndDataFilesAreCarriedOverAndTheRestStaysBehind)
{
    Listener listener;
    ScriptConverter converter(root(), L"plant", &listener);
    // The result is 0 although two records have no current form; callers learn of those through
    // Unconverted alone.
    ASSERT_EQ(converter.Run(), 0);
    EXPECT_FALSE(fs::exists(path("plant_tmp")));
    // The backup is the source folder under another name, so its script must match byte for byte.
    EXPECT_EQ(kr7test::read_bytes(path("plant_back") / "script"), originalScript_);
    EXPECT_FALSE(fs::exists(path("plant") / kMarkerName));
    EXPECT_GT(listener.done.load(), 0u);
    EXPECT_LE(listener.done.load(), listener.total.load());
    // The measurement of a type without a current form and the record of an
    // unknown kind are named; their older data stay in the backup.
    EXPECT_EQ(converter.Unconverted(), (std::vector<int32_t>{7, 9}));
    EXPECT_FALSE(fs::exists(path("plant") / "data" / "Data_00007.bin"));
    EXPECT_TRUE(fs::exists(path("plant_back") / "data" / "Data_00007.bin"));

    // The project's folders come over empty; their files, the references
    // and the older summary stay in the backup.
    for (const char* folder : {"images", "records", "ref", "notices"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::is_directory(path("plant") / folder));
        EXPECT_TRUE(fs::is_empty(path("plant") / folder));
    }
    for (const char* entry : {"images/Images_00004/shot.bmp", "records/Records_00004/header",
                              "ref/Ref_00004.bin", "references", "notices/Notices_00003.txt", "info"}) {
        SCOPED_TRACE(entry);
        EXPECT_FALSE(fs::exists(path("plant") / entry));
        EXPECT_TRUE(fs::exists(path("plant_back") / entry));
    }
    const std::string sub = kr7test::read_bytes(path("plant") / "sub" / "script");

    // The length is asserted first because load reads straight from the pointer. The subfolder has
    // a script of its own, which must begin with the number 5.
    ASSERT_GE(sub.size(), 8u);
    EXPECT_EQ(packed::load<uint32_t>(sub.data()), 5u);

    ProjectAnalyser project;
    ASSERT_EQ(project.Load(root(), L"plant", true), 0);
    EXPECT_EQ(project.Count(), 8u); // the second root is left out
    struct Expected {
        int32_t id;
        const wchar_t* name;
        int32_t parent;
        ItemKind kind;
    };
    // Item 7 keeps its name, parent and kind although its measurement type could not be converted.
    // The root is its own parent.
    for (const Expected& e :
         {Expected{1, L"Plant", 1, ItemKind::Root}, Expected{2, L"Pump", 1, ItemKind::Machine},
          Expected{3, L"Bearing", 2, ItemKind::MeasPlace}, Expected{4, L"Overall", 3, ItemKind::Meas},
          Expected{5, L"Wave", 3, ItemKind::Meas}, Expected{6, L"Speed", 3, ItemKind::Meas},
          Expected{7, L"Old kind", 3, ItemKind::Meas},
          // A record of an unknown kind: the default item with its name and place.
          Expected{9, L"Stray", 2, k7700_item::Default().data.kind}}) {
        SCOPED_TRACE(e.id);
        const k7700_item* item = project.GetItem(e.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetName(), e.name);
        EXPECT_EQ(item->parent, e.parent);
        EXPECT_EQ(item->data.kind, e.kind);
    }

    const MeasPointSettings& point = project.GetItem(3)->data.point;
    // The values sit at index 1 and 2 and not at 0, so a wrong distance between entries in the
    // older layout would show here.
    EXPECT_EQ(point.sensors[1].sensitivity, 101.0f);
    EXPECT_TRUE(point.sensors[1].icp);
    EXPECT_EQ(point.sensors[1].unit, Unit(UNIT_G, kNoPrefix));
    EXPECT_EQ(point.sensor_types[2].sensitivity, 12.0f);
    EXPECT_EQ(point.sensor_types[2].offset, 0.5f);
    EXPECT_STREQ(point.sensor_types[2].unit.name, "bar");
    EXPECT_EQ(point.calib.factor, 1.25f);
    EXPECT_EQ(point.meas_settings.trig_mode, 2u);
    EXPECT_EQ(point.meas_settings.pretrig, 10u);
    EXPECT_EQ(point.meas_settings.threshold_level, 0.5f);
    EXPECT_EQ(point.meas_settings.threshold_channel, 1);
    EXPECT_EQ(point.meas_settings.runup_time, 2.0f);

    const MeasDefinition& overall = project.GetItem(4)->data.definition;
    EXPECT_TRUE(overall.active);
    EXPECT_EQ(overall.state, 1);
    const DataCellTypeParam& t = overall.cell_type;
    EXPECT_EQ(t.dataType, DT_WIDEBAND);
    EXPECT_EQ(t.params.wideband.detectType, 2); // older code 3
    EXPECT_EQ(t.params.wideband.fmin, 10.0f);
    EXPECT_EQ(t.params.wideband.fmax, 1000.0f);
    EXPECT_EQ(t.params.wideband.channel, 1);
    EXPECT_EQ(t.params.wideband.samples, 1024u);
    EXPECT_EQ(t.params.wideband.avgnum, 4u);
    EXPECT_EQ(t.GetUnitOrNone(), Unit(UNIT_G, kNoPrefix));
    // The measurement without a current form gets the default cell type in place of its older one.
    EXPECT_EQ(project.GetItem(7)->data.definition.cell_type.dataType, DataCellTypeParam::Default().dataType);
}

TEST_F(OlderProject, ConvertedRecordsAreReadThroughTheProject)
{
    ScriptConverter converter(root(), L"plant", nullptr);
    ASSERT_EQ(converter.Run(), 0);
    ProjectAnalyser project;
    ASSERT_EQ(project.Load(root(), L"plant", true), 0);
    ProjectBufferLink link(project);
    const std::wstring data = project_data_dir(folder());
    // Uses EXPECT and not ASSERT because a fatal assertion can return only from a void function. A
    // failed Create thus gives a null pointer, which the callers assert on. The buffers use the
    // link, so it has to outlive them.
    auto open = [&](int32_t id) {
        std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(link.GetItem(id), &link));
        EXPECT_NE(buffer, nullptr);
        if (buffer) {
            EXPECT_TRUE(buffer->Open(data, folder()));
        }
        return buffer;
    };

    auto overall = open(4);
    ASSERT_TRUE(overall);
    ASSERT_EQ(overall->GetRecordCount(), 2u);
    // A cast to a reference throws on the wrong buffer kind, so a wrong kind ends the test here
    // and not with a bad read later.
    auto& s = dynamic_cast<DataBufferStatic&>(*overall);
    // The later record is loaded first and the earlier one after it, so value must follow the
    // record asked for and not the order in the file.
    ASSERT_TRUE(s.LoadRecord(1));
    EXPECT_EQ(s.value, 3.5);
    // Fields of the packed header are read by value.
    const uint32_t status = s.currentHeader->status;
    const double headerSpeed = s.currentHeader->speed;
    const uint32_t readings = s.currentHeader->readingsDone;
    EXPECT_EQ(status, 4u);
    EXPECT_EQ(headerSpeed, 25.5);
    EXPECT_EQ(readings, 4u);
    ASSERT_TRUE(s.LoadRecord(0));
    EXPECT_EQ(s.value, 2.5);

    auto wave = open(5);
    ASSERT_TRUE(wave);
    ASSERT_EQ(wave->GetRecordCount(), 1u);
    ASSERT_TRUE(wave->LoadRecord(0));
    auto& w = dynamic_cast<DataBufferTime&>(*wave);
    EXPECT_EQ(std::vector<double>(w.values.begin(), w.values.begin() + 4),
              (std::vector<double>{0.5, -1.0, 1.5, -2.0}));
    EXPECT_EQ(w.statusBytes[1], 2);
    // The older records had no DC values: the header's stay 0, and the
    // channel record of the waveform's probe carries the mounting angle -90.
    const float dc0 = w.currentHeader->dcValue0, dc1 = w.currentHeader->dcValue1;
    EXPECT_EQ(dc0, 0.0f);
    EXPECT_EQ(dc1, 0.0f);
    ASSERT_NE(w.currentSensors, nullptr);
    ASSERT_FALSE(w.currentSensors->sensors.empty());
    EXPECT_EQ(w.currentSensors->sensors[0].GetAngle(), -90.0f);

    auto speed = open(6);
    ASSERT_TRUE(speed);
    ASSERT_EQ(speed->GetRecordCount(), 1u);
    ASSERT_TRUE(speed->LoadRecord(0));
    EXPECT_DOUBLE_EQ(dynamic_cast<DataBufferStatic&>(*speed).value, 25.0); // 1500 rpm in Hz
}

TEST_F(OlderProject, AFailedStepLeavesTheOlderProjectUsable)
{
    // The hooks compare whole path texts, so these must be spelled as the converter spells them.
    // With another spelling no step would fail and Run would not give the expected code.
    const std::wstring tmp = root() + L"/plant_tmp";
    const std::wstring source = root() + L"/plant";
    // Both prepare and hook may be empty. The former changes the folders before the run, the
    // latter makes one step fail during it.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<uint32_t(FsStep, const std::wstring&)> hook;
        int expected;
        bool backRemains; // a "_back" folder that was there before stays
    };
    const std::vector<Case> cases = {
        {"a script of version 2",
         [&] {
             std::string bytes = originalScript_;
             // The first byte is the low end of the script's version number. The changed bytes
             // also become the expected ones, since the source must stay as it was before Run and
             // not as in the fixture.
             bytes[0] = 2;
             kr7test::write_bytes(path("plant") / "script", bytes);
             originalScript_ = bytes;
         },
         nullptr, kConvertStepFailed, false},
        {"a data folder that cannot be made", nullptr,
         [&](FsStep step, const std::wstring& p) -> uint32_t {
             // Only this one folder fails; every other step gets 0 and goes ahead.
             return step == FsStep::CreateDir && p == tmp + L"/data" ? 112 : 0;
         },
         kConvertStepFailed, false},
        {"a project folder that cannot be made", nullptr,
         [&](FsStep step, const std::wstring& p) -> uint32_t {
             return step == FsStep::CreateDir && p == tmp + L"/images" ? 112 : 0;
         },
         kConvertStepFailed, false},
        {"a backup from an earlier conversion", [&] { fs::create_directory(path("plant_back")); }, nullptr,
         kConvertRenameFailed, true},
        {"the copy cannot take the project's name", nullptr,
         [&](FsStep step, const std::wstring& p) -> uint32_t {
             // By now the source has already been moved to "plant_back", as the copy could not
             // take its name otherwise. The converter has to move it back, which the checks on
             // "plant" and "plant_back" below confirm.
             return step == FsStep::Rename && p == arrow_text(tmp, source) ? 5 : 0;
         },
         kConvertRenameFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh source without a backup, because an existing "plant_back"
        // alone makes Run fail.
        fs::remove_all(path("plant"));
        fs::remove_all(path("plant_back"));
        fs::copy(kr7test::fixture("project/old/plant"), path("plant"), fs::copy_options::recursive);
        // Read before prepare runs, so that a case which edits the script can replace it.
        originalScript_ = kr7test::read_bytes(path("plant") / "script");
        if (c.prepare)
            c.prepare();
        // The hooks go in after the preparation and come out before the checks, so they act on the
        // converter's own steps alone.
        std::unique_ptr<HookScope> hooks;
        if (c.hook)
            hooks = std::make_unique<HookScope>(c.hook);
        ScriptConverter converter(root(), L"plant", nullptr);
        EXPECT_EQ(converter.Run(), c.expected);
        hooks.reset();
        ExpectOriginalUntouched();
        // A backup that was there before the run is not the converter's to remove; in the other
        // cases none may be left.
        EXPECT_EQ(fs::exists(path("plant_back")), c.backRemains);
    }
}

TEST_F(OlderProject, AFolderWithRecordsThatCannotBeConvertedReportsThemAndKeepsTheRest)
{
    // Converting the project folder alone: the measurement of type 5 and the
    // record of kind 7 make the result false, every record is written.
    fs::create_directory(path("copy"));
    ScriptConverter converter(root(), L"plant", nullptr);
    // False here means "not everything", not "nothing": the records and data files that can be
    // converted are in the target folder all the same.
    EXPECT_FALSE(converter.ConvertFolder(folder(), path("copy").wstring()));
    EXPECT_EQ(converter.Unconverted(), (std::vector<int32_t>{7, 9}));
    ProjectAnalyser project;
    ASSERT_EQ(project.Load(root(), L"copy", true), 0);
    for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 9})
        EXPECT_NE(project.GetItem(id), nullptr) << id;
    EXPECT_TRUE(fs::exists(path("copy") / "data" / "Data_00004.bin"));

    // A folder of whole records gives true.
    fs::create_directory(path("subcopy"));
    // The same converter has already listed 7 and 9, yet this call gives true: the result speaks
    // for the folder just converted.
    EXPECT_TRUE(converter.ConvertFolder((path("plant") / "sub").wstring(), path("subcopy").wstring()));
    // A folder without an older script gives false and no script.
    fs::create_directory(path("none"));
    // The images folder has no script and so serves as a folder that is not a project.
    EXPECT_FALSE(converter.ConvertFolder((path("plant") / "images").wstring(), path("none").wstring()));
    EXPECT_FALSE(fs::exists(path("none") / "script"));
}

TEST_F(OlderProject, DensityAndSorvuMeasurementsAreNamedAndNeverWrittenEmpty)
{
    // The older format has no density or Sorvu point form: an older
    // measurement of those types (here the overall value, id 4, the fourth
    // record, with its two records) is named, its data stay in the backup
    // and the converted project holds no empty records for it.
    const std::string oldData = kr7test::read_bytes(path("plant") / "data" / "Data_00004.bin");
    // Skips the 8 bytes at the start of the script, the three records before id 4 and the kind
    // part; the type lies 2 bytes into the definition that follows.
    const size_t type = 8 + 3 * ScriptConverter::kOldItemSize + ScriptConverter::kOldKindPart + 2;
    for (uint32_t oldType : {uint32_t{DT_DENSITY}, uint32_t{DT_SORVU_POINT}}) {
        SCOPED_TRACE(oldType);
        // Each type gets a root of its own, as the "plant_back" left by the first run would block
        // the second. The source copied here is never converted itself. The name hides the
        // fixture's root function inside the loop.
        const fs::path root = path("root" + std::to_string(oldType));
        fs::create_directory(root);
        fs::copy(path("plant"), root / "plant", fs::copy_options::recursive);
        std::string script = originalScript_;
        packed::store<uint32_t>(script.data() + type, oldType);
        kr7test::write_bytes(root / "plant" / "script", script);

        ScriptConverter converter(root.wstring(), L"plant", nullptr);
        ASSERT_EQ(converter.Run(), 0);
        // Id 4 joins the two that the unchanged fixture already reports, and the run as a whole
        // still succeeds.
        EXPECT_EQ(converter.Unconverted(), (std::vector<int32_t>{4, 7, 9}));
        EXPECT_FALSE(fs::exists(root / "plant" / "data" / "Data_00004.bin"));
        EXPECT_EQ(kr7test::read_bytes(root / "plant_back" / "data" / "Data_00004.bin"), oldData);
        ProjectAnalyser project;
        ASSERT_EQ(project.Load(root.wstring(), L"plant", true), 0);
        const k7700_item* item = project.GetItem(4);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->data.definition.cell_type.dataType, DataCellTypeParam::Default().dataType);
    }
}

TEST_F(OlderProject, ALeftoverCopyIsNeitherReusedNorRemoved)
{
    fs::create_directory(path("plant_tmp"));
    // The empty file is a witness: if the converter cleared or replaced the folder, it would be
    // gone.
    kr7test::write_bytes(path("plant_tmp") / "error.kr7", "");
    ScriptConverter converter(root(), L"plant", nullptr);
    // Run refuses to start when its working folder exists, before anything in the source is moved.
    EXPECT_EQ(converter.Run(), kConvertNoTarget);
    EXPECT_TRUE(fs::exists(path("plant_tmp") / "error.kr7"));
    EXPECT_EQ(kr7test::read_bytes(path("plant") / "script"), originalScript_);
}

TEST_F(OlderProject, AValueCountBeyondTheDataFileSizesNothing)
{
    // The time measurement (id 5, the fifth record) claims 2^28 samples.
    std::string script = originalScript_;
    // Four whole records come before id 5, and the sample count lies 36 bytes into its definition.
    const size_t samples = 8 + 4 * ScriptConverter::kOldItemSize + ScriptConverter::kOldKindPart + 36;
    packed::store<uint32_t>(script.data() + samples, 1u << 28);
    kr7test::write_bytes(path("plant") / "script", script);
    // Reset after the script is written, so the probe measures the conversion and not the
    // preparation.
    kr7test::reset_allocations();
    ScriptConverter converter(root(), L"plant", nullptr);
    EXPECT_EQ(converter.Run(), 0);
    // 2^28 samples would need 256 MiB even at one byte each, 64 times this limit of 4 MiB. A
    // buffer sized from the claimed count would therefore be noticed.
    EXPECT_LT(kr7test::largest_allocation(), size_t{1} << 22); // a copy chunk at most
    EXPECT_FALSE(fs::exists(path("plant") / "data" / "Data_00005.bin"));
    EXPECT_TRUE(fs::exists(path("plant") / "data" / "Data_00004.bin")); // the others are converted
}

TEST_F(OlderProject, CancellingDropsTheCopy)
{
    Listener listener;
    // Cancelled once the script's first records are converted.
    listener.onProgress = [](Listener& l) {
        // The listener counts before it calls back, so this is true during the fourth call.
        if (l.calls == 4)
            l.cancel = true;
    };
    ScriptConverter converter(root(), L"plant", &listener);
    // A cancelled run returns 0 just as a finished one does, so the result alone does not tell a
    // caller whether the project was converted.
    EXPECT_EQ(converter.Run(), 0);
    ExpectOriginalUntouched();
    EXPECT_FALSE(fs::exists(path("plant_back")));
}

// ----------------------------------------------------- small conversions

TEST(OlderCodes, ConvertAsTheirTablesSay)
{
    struct Case {
        uint32_t code;
        int32_t detection;
        uint32_t fromOld;
        uint32_t toOld;
    };
    // For 1, 2 and 3 the two code functions undo each other: older 2 gives 1, and 1 gives 2 again.
    // The other codes tried fall to 3 one way and to 1 the other. Detection has its own table, in
    // which 5 and 6 are known and give 3 and 4.
    for (const Case& c : {Case{0, 0, 3, 1}, Case{1, 0, 3, 2}, Case{2, 1, 1, 3}, Case{3, 2, 2, 1},
                          Case{5, 3, 3, 1}, Case{6, 4, 3, 1}, Case{7, 0, 3, 1}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ConvertOldDetection(c.code), c.detection);
        EXPECT_EQ(ConvertOldCode(c.code), c.fromOld);
        EXPECT_EQ(ToOldCode(c.code), c.toOld);
    }

    struct SpeedCase {
        uint32_t mode;
        uint32_t newMode;
        float level;
    };
    // Mode 9 is unknown and is treated as mode 0, including its level of 100. Modes 2 and 3 get
    // level 0.
    for (const SpeedCase& c : {SpeedCase{0, 0, 100.0f}, SpeedCase{1, 1, 100.0f}, SpeedCase{2, 2, 0.0f},
                               SpeedCase{3, 3, 0.0f}, SpeedCase{9, 0, 100.0f}}) {
        SCOPED_TRACE(c.mode);
        uint8_t record[20];
        // Filled with a pattern so that a field the conversion leaves unwritten would not pass for
        // zero; the words at 8 and 12 really have to be set.
        std::memset(record, 0xEE, sizeof record);
        ASSERT_TRUE(ConvertOldSpeedMode(c.mode, record));
        // The record begins with its own size, 20 bytes.
        EXPECT_EQ(packed::load<uint32_t>(record), 20u);
        EXPECT_EQ(packed::load<uint32_t>(record + 4), c.newMode);
        EXPECT_EQ(packed::load<uint32_t>(record + 8), 0u);
        EXPECT_EQ(packed::load<uint32_t>(record + 12), 0u);
        EXPECT_EQ(packed::load<float>(record + 16), c.level);
    }

    Unit unit;
    // Two little-endian numbers, the unit's id 8 and its prefix 5.
    const uint8_t pair[8] = {8, 0, 0, 0, 5, 0, 0, 0};
    ASSERT_TRUE(ConvertOldUnit(pair, unit, "a name longer than nineteen"));
    EXPECT_EQ(unit.id, 8);
    EXPECT_EQ(unit.prefix, 5);
    // The name is cut to 19 characters, which here leaves the blank after "than" at the end.
    EXPECT_EQ(std::string(unit.name), "a name longer than ");
    uint32_t triple[3];
    // The older form holds id, prefix and the number passed in, in this order; the name is not
    // carried back.
    ASSERT_TRUE(ToOldUnit(unit, triple, 77));
    EXPECT_EQ(triple[0], 8u);
    EXPECT_EQ(triple[1], 5u);
    EXPECT_EQ(triple[2], 77u);
}

TEST(OlderCodes, PointSettingsKeepTheMountingAngles)
{
    // Sensor i's angle at 142 + 4 i, sensor type i's in its entry at 158 + 48 i + 40.
    uint8_t part[950] = {};
    // Angles are kept as stored and not folded into one turn: -90 and 400 must come back as they
    // are, and so must the largest float value.
    const float sensorAngles[4] = {-90.0f, 0.0f, 45.5f, 400.0f};
    const float typeAngles[4] = {180.0f, -45.0f, 3.402823466e38f, 90.0f};
    for (uint32_t i = 0; i < 4; ++i) {
        // For i = 2 the two places are 142 + 8 = 150 and 158 + 96 + 40 = 294. They are not
        // multiples of four, hence the packed store.
        packed::store<float>(part + 142 + 4 * i, sensorAngles[i]);
        packed::store<float>(part + 158 + 48 * i + 40, typeAngles[i]);
    }
    MeasPointSettings settings;
    ASSERT_TRUE(ScriptConverter::ConvertPointSettings(part, settings));
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(settings.sensors[i].GetAngle(), sensorAngles[i]);
        EXPECT_EQ(settings.sensor_types[i].GetAngle(), typeAngles[i]);
    }
}

TEST(OlderCodes, DefinitionsKeepKnownSubtypesAndRefuseTypesWithoutAForm)
{
    struct Case {
        uint32_t oldType;
        uint32_t subtype;
        bool converted;
        int32_t newSubtype;
    };
    // An unknown subtype does not refuse a definition: type 1 with subtype 20 is converted with
    // subtype 0, while 1000 is kept. Types 5, 8 and 17 are refused.
    for (const Case& c : {Case{1, 1000, true, 1000}, Case{1, 20, true, 0}, Case{2, 15, true, 15},
                          Case{5, 3, false, 3}, Case{8, 0, false, 0}, Case{17, 0, false, 0}}) {
        SCOPED_TRACE(c.oldType);
        uint8_t definition[950] = {};
        packed::store<uint32_t>(definition + 2, c.oldType);
        packed::store<uint32_t>(definition + 155, c.subtype);
        DataCellTypeParam type;
        EXPECT_EQ(ScriptConverter::ConvertMeasDefinition(definition, type), c.converted);
        // A refused type still hands over its subtype, as type 5 with subtype 3 shows, while the
        // data type stays at the default. A caller must therefore go by the returned flag.
        EXPECT_EQ(static_cast<int32_t>(type.subtype), c.newSubtype);
        const uint32_t expectedType =
            c.converted ? c.oldType : static_cast<uint32_t>(DataCellTypeParam::Default().dataType);
        EXPECT_EQ(static_cast<uint32_t>(type.dataType), expectedType);
    }
}

} // namespace
