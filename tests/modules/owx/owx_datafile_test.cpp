/*
 * Exercises how a project stores measured records in its data file and gets them back, with a
 * temporary folder for each test. A test picks a data type with Make, builds a record in memory
 * with Live and stores it through the shared project. Several tests then open a second project on
 * the same folder, so that the values they check come from the disc and not from memory. Make has
 * to run before Live, because Live shapes its record by the project's current definition. Other
 * tests cut or replace files, change settings or hand in records that do not fit, and check the
 * error codes and what is left.
 */
#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "core/base/freqtables.h"
#include "core/fs/filesystem.h"
#include "modules/owx/owx_project.h"
#include "platform/sys/winerror.h"
#include "tests/modules/owx/owx_testutil.h"
#include "tests/support/allocation_probe.h"
#include "tests/support/fixtures.h"
#include "tests/support/save_faults.h"

namespace owx
{
namespace
{

namespace fs = std::filesystem;

class OwxDataFile : public testing::Test
{
  protected:
    // A project of the data type; FRF with 1 Hz lines up to 200 Hz.
    void Make(k7700::DataType type)
    {
        // The definition and the settings below are copies, so a change to them reaches the
        // project only through SetDefinition and ApplySettings.
        project_.Create(path_);
        k7700::MeasDefinition definition = project_.GetDefinition();
        definition.cell_type.dataType = type;
        definition.cell_type.params = k7700::default_params(type);
        if (type == k7700::DT_FRESP) {
            definition.cell_type.params.fresp.fmax = 200.0f;
            definition.cell_type.params.fresp.lines = 200;
        }
        project_.SetDefinition(definition);
        Settings settings = project_.GetSettings();
        // An FRF direction takes its value from the line at this frequency. With 1 Hz lines, 100
        // Hz is index 100, which is where the FRF tests put their numbers.
        settings.animationFrequency = 100.0;
        project_.ApplySettings(settings);
    }

    // The live record of a measurement with `value` at `line` of array 0 and
    // `phase` degrees in array 1.
    std::unique_ptr<Record> Live(unsigned line, double value, double phase = 0.0)
    {
        // The record takes its type, size and parameters from the definition as it stands now, so
        // a test that changes the definition must do so before calling this.
        const k7700::DataCellTypeParam& typeParam = project_.GetDefinition().cell_type;
        const unsigned n = typeParam.GetValueCount();
        std::unique_ptr<Record> record;
        if (typeParam.dataType == k7700::DT_FRESP)
            record = std::make_unique<RecordFresp>(n);
        else
            record = std::make_unique<RecordOrda>(n);
        record->GetTypeParam() = typeParam;
        record->GetHeader().valueCount = n;
        // Must equal the id of the project's measurement item, which is also the 2 in DataFile
        // below. A record with another id is refused with CompatibilityError.
        record->GetHeader().cellId = 2;
        record->GetHeader().speed = 25.0;
        // The index is not checked here, so the caller keeps `line` below n. In an FRF record the
        // two arrays are the real and the imaginary part, so `phase` is then no angle but the
        // imaginary part.
        record->GetArrayForWrite(0)[line] = value;
        record->GetArrayForWrite(1)[line] = phase;
        return record;
    }

    std::wstring DataFile() const { return DataFileName(DataDir(path_), 2); }
    int64_t DataSize() const { return static_cast<int64_t>(fs::file_size(fs::path(DataFile()))); }

    // The order of these members matters: path_ is initialised from dir_, and project_ is
    // destroyed before the folder object it works in.
    kr7test::TempDir dir_;
    std::wstring path_ = (dir_ / "p").wstring();
    Project project_;
    k7700::MeasPointSettings point_ = k7700::MeasPointSettings::Default();
};

// A measured record that cannot be stored on a full disc says why: the
// exception's text is the cause its write met, not an earlier one's.
TEST_F(OwxDataFile, AStoreOnAFullDiscThrowsWithTheCause)
{
    Make(k7700::DT_FRESP);
    const unsigned n = project_.GetDefinition().cell_type.GetValueCount();
    std::vector<double> spectrum(n, 1.0);
    auto record = Live(100, 3.0);
    // Plants a different error first. If the exception took its text from a stale last error, the
    // message compared below would be the one for a missing file.
    sys::SetLastError(sys::ERROR_FILE_NOT_FOUND);
    // Starts only after Make, because creating the project has to write its own files first.
    kr7test::FullDisc full(0);
    try {
        project_.StoreRecord({3}, *record, spectrum.data(), point_);
        ADD_FAILURE() << "stored";
    } catch (const Exception& e) {
        EXPECT_NE(e.Code(), 0);
        EXPECT_STREQ(e.what(), "There is not enough space on the disk.");
    }
}

// Each FRF store also writes the reference spectrum as a record of the reference direction, here
// 1. A second store of direction 3 averages into that reference and overwrites both records where
// they lie.
TEST_F(OwxDataFile, FrespStoresKeepTheReferenceFirstAndRewriteInPlace)
{
    Make(k7700::DT_FRESP);
    const unsigned n = project_.GetDefinition().cell_type.GetValueCount();
    ASSERT_GT(n, 100u);
    std::vector<double> spectrum(n, 0.0);
    spectrum[100] = -2.0;
    auto record = Live(100, 3.0, 0.0);
    record->GetArrayForWrite(1)[100] = 4.0; // H = 3 + 4i

    // An FRF store needs the reference spectrum, so null is refused. The next call is refused
    // because direction 1 is the reference itself and cannot also be a measured direction.
    EXPECT_EQ(CodeOf([&] { project_.StoreRecord({3}, *record, nullptr, point_); }), InvalidArgument);
    EXPECT_EQ(CodeOf([&] {
                  project_.StoreRecord({3, 1}, *record, spectrum.data(), point_);
              }),
              InvalidArgument);

    project_.StoreRecord({3, 4}, *record, spectrum.data(), point_);
    const IRecord* reference = project_.GetReferenceRecord();
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetHeader().readingsDone, 1u);
    // The spectrum holds -2.0 at this line, and the reference keeps its magnitude.
    EXPECT_EQ(reference->GetArray(0)[100], 2.0); // |spectrum|
    EXPECT_EQ(project_.GetMeasuredDirections(), (std::set<int>{1, 3, 4}));
    const int64_t size = DataSize();

    // The records follow each other: the reference record at 0, then 3, 4.
    Project reopened;
    reopened.Open(path_);
    const DirectionValues& values = reopened.GetValues();
    ASSERT_EQ(values.at(1).size(), 1u);
    EXPECT_DOUBLE_EQ(values.at(1)[0].amplitude, 2.0);
    EXPECT_EQ(values.at(1)[0].phase, 0.0);
    ASSERT_EQ(values.at(3).size(), 1u);
    // |3 + 4i| is 5, and 5 times the reference of 2 gives 10. The phase below is that of H alone,
    // in radians.
    EXPECT_DOUBLE_EQ(values.at(3)[0].amplitude, 10.0); // |H| x |reference|
    EXPECT_DOUBLE_EQ(values.at(3)[0].phase, std::atan2(4.0, 3.0));
    EXPECT_DOUBLE_EQ(values.at(3)[0].frequency, 100.0);
    EXPECT_EQ(reopened.GetSensors().size(), 2u);

    spectrum[100] = 4.0;
    project_.StoreRecord({3}, *record, spectrum.data(), point_);
    // An equal size shows that the records were replaced and not appended.
    EXPECT_EQ(DataSize(), size);
    EXPECT_EQ(project_.GetReferenceRecord()->GetHeader().readingsDone, 2u);
    // The average is taken over squares: sqrt((2² + 4²) / 2) = sqrt(10). A plain mean of 2 and 4
    // would give 3.
    EXPECT_DOUBLE_EQ(project_.GetReferenceRecord()->GetArray(0)[100], std::sqrt(10.0));
    EXPECT_EQ(project_.GetDefinition().state, 1);
}

TEST_F(OwxDataFile, RecordsRoundTripThroughTheFile)
{
    Make(k7700::DT_ORDERS);
    ASSERT_GT(project_.GetDefinition().cell_type.GetValueCount(), 4u);
    // The direction's value is expected from index 1, so the larger 7.0 put at index 4 must not be
    // picked up in its place.
    auto record = Live(1, 2.5, -90.0);
    record->GetArrayForWrite(0)[4] = 7.0;
    // 300 does not fit in a byte. The full counter must come back as 300, while readingsDoneByte
    // stops at 255 and does not wrap to 44.
    record->GetHeader().readingsDone = 300;
    // 200 is above 127, so reading it back as a signed byte would change it.
    record->GetSensor(0).option = 200;
    project_.StoreRecord({6}, *record, nullptr, point_);

    Project reopened;
    reopened.Open(path_);
    EXPECT_TRUE(reopened.IsMeasured(6));
    // Only supplies a record of the right type and size to load into. Its own value is zero, so
    // the numbers compared below must come from the file.
    auto loaded = Live(0, 0.0);
    reopened.LoadRecord(6, *loaded);
    for (unsigned a = 0; a < 2; ++a)
        for (unsigned i = 0; i < record->GetValueCount(); ++i)
            EXPECT_EQ(loaded->GetArray(a)[i], record->GetArray(a)[i]);
    // Live never sets this field. After loading it holds the direction the record was stored
    // under.
    EXPECT_EQ(loaded->GetHeader().proc82, 6u);
    EXPECT_EQ(loaded->GetHeader().readingsDone, 300u);
    EXPECT_EQ(loaded->GetHeader().readingsDoneByte, 255);
    EXPECT_EQ(loaded->GetSensor(0).option, 200);
    const std::vector<DirectionValue>& values = reopened.FindValues(6);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].amplitude, 2.5);
    EXPECT_DOUBLE_EQ(values[0].phase, -M_PI / 2);
    EXPECT_EQ(values[0].frequency, 25.0);
}

// A direction can be measured and still have no value: when its reading is DBL_MAX, or when the
// FRF animation frequency lies past the last line, here 1e6 Hz against 200 Hz. A direction that
// was never stored is a different case, and loading it fails with NoData.
TEST_F(OwxDataFile, DirectionsWithoutValues)
{
    Make(k7700::DT_ORDERS);
    project_.StoreRecord({2}, *Live(1, DBL_MAX), nullptr, point_);
    EXPECT_TRUE(project_.IsMeasured(2));
    EXPECT_TRUE(project_.FindValues(2).empty());

    EXPECT_FALSE(project_.IsMeasured(8));
    auto record = Live(0, 0.0);
    EXPECT_EQ(CodeOf([&] { project_.LoadRecord(8, *record); }), NoData);

    Make(k7700::DT_FRESP);
    Settings settings = project_.GetSettings();
    settings.animationFrequency = 1e6; // beyond the last line
    project_.ApplySettings(settings);
    std::vector<double> spectrum(project_.GetDefinition().cell_type.GetValueCount(), 1.0);
    project_.StoreRecord({3}, *Live(5, 1.0), spectrum.data(), point_);
    EXPECT_TRUE(project_.IsMeasured(3));
    EXPECT_TRUE(project_.FindValues(3).empty());
}

// The frequency a direction's value moves at: the speed of its record, or,
// for a reading at a typed frequency (whose record keeps the speed 0), that
// frequency; so the animation moves at the frequency that was measured.
TEST_F(OwxDataFile, AmplitudeAndPhaseMoveAtTheSpeedOrTheTypedFrequency)
{
    struct Case {
        const char* what;
        double recordSpeed;
        double typed;
        double frequency;
    };
    const Case cases[] = {
        {"a tacho's speed", 25.0, 0.0, 25.0},
        {"a typed frequency", 0.0, 50.0, 50.0},
        {"the record's speed before the typed one", 24.5, 50.0, 24.5},
        {"neither", 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty folder, so no record of the case before can supply the
        // value.
        project_.DeleteFolder();
        Make(k7700::DT_APS);
        // Has to follow Make, which resets the parameters to their defaults, and precede Live,
        // which copies them into the record.
        k7700::MeasDefinition definition = project_.GetDefinition();
        definition.cell_type.params.aps.frequency = c.typed;
        project_.SetDefinition(definition);
        auto record = Live(0, 11.6, -95.0);
        record->GetHeader().speed = c.recordSpeed;
        project_.StoreRecord({3}, *record, nullptr, point_);
        Project reopened;
        reopened.Open(path_);
        const std::vector<DirectionValue>& values = reopened.FindValues(3);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].amplitude, 11.6);
        EXPECT_DOUBLE_EQ(values[0].phase, -95.0 * M_PI / 180.0);
        EXPECT_EQ(values[0].frequency, c.frequency);
    }
}

// The animation frequency only selects which value is derived from a record, so changing it keeps
// the records. Changing the reference direction drops them all.
TEST_F(OwxDataFile, SettingChangesKeepOrDropTheRecords)
{
    Make(k7700::DT_APS);
    project_.StoreRecord({2}, *Live(0, 1.0), nullptr, point_);
    Settings settings = project_.GetSettings();
    settings.animationFrequency = 80.0;
    project_.ApplySettings(settings);
    EXPECT_TRUE(project_.HasData());
    EXPECT_EQ(project_.GetValues().count(2), 1u); // rebuilt on demand
    settings.referenceDirection = 4;
    project_.ApplySettings(settings);
    EXPECT_FALSE(project_.HasData());
    EXPECT_TRUE(project_.GetMeasuredDirections().empty());
}

TEST_F(OwxDataFile, RefusedRecords)
{
    Make(k7700::DT_APS);
    auto wrongItem = Live(0, 1.0);
    wrongItem->GetHeader().cellId = 5;
    EXPECT_EQ(CodeOf([&] { project_.StoreRecord({2}, *wrongItem, nullptr, point_); }), CompatibilityError);
    auto flagged = Live(0, 1.0);
    // A status other than zero makes the store fail with CorruptedData.
    flagged->GetHeader().status = 4;
    EXPECT_EQ(CodeOf([&] { project_.StoreRecord({2}, *flagged, nullptr, point_); }), CorruptedData);
    // Nothing of the failed measurement reached the file: it still opens.
    EXPECT_FALSE(project_.IsMeasured(2));
    // CodeOf gives 0 when nothing is thrown, so this asserts that the reload succeeds.
    EXPECT_EQ(CodeOf([&] { project_.Reload(); }), 0);

    // The first good store fixes the sensor's unit. A later record for the same direction in
    // another unit is refused.
    project_.StoreRecord({2}, *Live(0, 1.0), nullptr, point_);
    auto otherUnit = Live(0, 1.0);
    otherUnit->GetSensor(0).unit = k7700::Unit{k7700::UNIT_M_S, k7700::kNoPrefix};
    EXPECT_EQ(CodeOf([&] { project_.StoreRecord({2}, *otherUnit, nullptr, point_); }), CompatibilityError);
}

TEST_F(OwxDataFile, DataFolderWithoutFileGivesAnEmptyFile)
{
    Make(k7700::DT_APS);
    // The folder exists but holds no data file. Reload creates one of zero bytes, which reads as
    // no directions and is no error.
    fs::create_directories(fs::path(DataDir(path_)));
    project_.Reload();
    EXPECT_TRUE(fs::exists(fs::path(DataFile())));
    EXPECT_EQ(DataSize(), 0);
    EXPECT_TRUE(project_.GetMeasuredDirections().empty());
    EXPECT_TRUE(project_.GetValues().empty());
}

TEST_F(OwxDataFile, TruncatedFileFailsWithTheStreamCode)
{
    Make(k7700::DT_APS);
    project_.StoreRecord({2}, *Live(0, 1.0), nullptr, point_);
    // The project lets go of the file before it is cut. Losing three bytes leaves the last record
    // incomplete, and either of the two stream codes is accepted for that.
    project_.Close();
    fs::resize_file(fs::path(DataFile()), static_cast<uintmax_t>(DataSize() - 3));
    const int code = CodeOf([&] { project_.Reload(); });
    EXPECT_TRUE(code == k7700::STREAM_END_OF_DATA || code == k7700::STREAM_READ_FAILURE) << code;
}

// An FRF definition whose line count no measurement has, or one whose
// records cannot fit in the data file, is refused when the project opens,
// before the records are sized by it; the files stay as they were.
TEST_F(OwxDataFile, DefinitionsBeyondTheDataAreRefusedBeforeSizingRecords)
{
    Make(k7700::DT_FRESP);
    // The spectrum pointer belongs to a temporary record, which lives until the end of this
    // statement and so outlasts the call.
    project_.StoreRecord({3}, *Live(100, 2.0), Live(0, 0.0)->GetArray(0), point_);
    project_.Close();
    const std::string data = kr7test::read_bytes(fs::path(DataFile()));
    struct Case {
        const char* what;
        uint32_t lines;
        bool emptyData;
        int code;
    };
    // An FRF has one value more than it has lines, hence 134,218,529 values for 134,218,528 lines.
    // The maximum line count is valid in itself: it fails only against stored records that are too
    // short for it, and opens with an empty file. The last case is the unchanged project.
    const Case cases[] = {
        {"134,218,529 values", 134218528u, false, InvalidItem},
        {"lines beyond the most a measurement has", static_cast<uint32_t>(k7700::max_lines()) + 1, false,
         InvalidItem},
        {"the most lines, more than the file holds", static_cast<uint32_t>(k7700::max_lines()), false,
         k7700::STREAM_END_OF_DATA},
        {"the most lines, an empty data file", static_cast<uint32_t>(k7700::max_lines()), true, 0},
        {"the lines of the stored records", 200u, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stored = c.emptyData ? std::string() : data;
        kr7test::write_bytes(fs::path(DataFile()), stored);
        // The same project with another line count in its "script".
        const fs::path other = dir_ / "other";
        fs::remove_all(other);
        Project maker;
        maker.Create(other.wstring());
        // project_ is closed but still gives its definition, so the new script differs from the
        // stored one in the line count only.
        k7700::MeasDefinition definition = project_.GetDefinition();
        definition.cell_type.params.fresp.lines = c.lines;
        maker.SetDefinition(definition);
        const std::string script = kr7test::read_bytes(other / "script");
        kr7test::write_bytes(fs::path(path_) / "script", script);

        Project opened;
        // Reset directly before opening, so that the sum covers the opening and little else.
        kr7test::reset_allocations();
        EXPECT_EQ(CodeOf([&] {
                      opened.Open(path_);
                      EXPECT_EQ(opened.GetValues().empty(), c.emptyData);
                  }),
                  c.code);
        // Ties the memory used to the size of the files, not to the line count they claim. One
        // array of 134,218,529 doubles would alone take over a gigabyte.
        EXPECT_LT(kr7test::allocated_bytes(), 64 * (stored.size() + script.size()));
        opened.Close();
        EXPECT_EQ(kr7test::read_bytes(fs::path(DataFile())), stored);
        EXPECT_EQ(kr7test::read_bytes(fs::path(path_) / "script"), script);
    }
}

} // namespace
} // namespace owx
