#include "model/project/projectbufferlink.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>

#include "model/param/speedsource.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/model/project/project_testutil.h"

namespace
{

namespace fs = std::filesystem;
using namespace buftest;

// A saved project: root 1 ─ machine 2 ─ place 3 ─ time measurement 4.
class BufferLink : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(projecttest::build_tree(project_, {{1, "m"}, {2, "p"}, {3, "t"}}));
        k7700_item meas = *project_.GetItem(4);
        meas.data.definition.cell_type = time_type();
        ASSERT_EQ(project_.UpdateItem(meas, false), 0);
        fs::create_directories(dir_.path() / "proj");
        ASSERT_EQ(project_.SaveAs(dir_.path().wstring(), L"proj"), 0);
    }
    std::wstring folder() const { return (dir_.path() / "proj").wstring(); }
    // Item 4 as an overall-value measurement, and its buffer.
    std::unique_ptr<DataBuffer> ValueBuffer()
    {
        k7700_item meas = *project_.GetItem(4);
        meas.data.definition.cell_type = type_record(DT_WIDEBAND);
        EXPECT_EQ(project_.UpdateItem(meas, false), 0);
        return std::unique_ptr<DataBuffer>(DataBuffer::Create(link_.GetItem(4), &link_));
    }
    // One stored record per value, at from + 1, from + 2, ... seconds.
    void StoreValues(DataBuffer& buffer, std::initializer_list<double> values, int64_t from = 0)
    {
        auto& s = dynamic_cast<DataBufferStatic&>(buffer);
        const std::wstring data = project_data_dir(folder());
        fs::create_directories(data);
        int64_t seconds = from;
        for (double v : values) {
            s.value = v;
            DataRecordHeader h = s.header;
            h.readingsDone = 1;
            ASSERT_TRUE(s.CommitRecord(h, true, false));
            ASSERT_TRUE(s.Save(data, at(++seconds), folder()));
        }
    }

    kr7test::TempDir dir_;
    ProjectAnalyser project_;
    ProjectBufferLink link_{project_};
};

TEST_F(BufferLink, StoredRecordsReachTheProjectItem)
{
    const MeasItem* item = link_.GetItem(4);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->typeParam.dataType, DT_TIME);
    EXPECT_EQ(item->name, L"t");
    EXPECT_EQ(item->parentId, 3);
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(item, &link_));
    ASSERT_NE(buffer, nullptr);

    fs::create_directories(project_data_dir(folder()));
    ASSERT_TRUE(commit_time(*buffer, 2.0, 5));
    ASSERT_TRUE(buffer->Save(project_data_dir(folder()), at(5), folder()));
    const k7700_item& stored = *project_.GetItem(4);
    EXPECT_EQ(stored.data.definition.state & 1, 1);
    EXPECT_TRUE(stored.data.definition.last_value.time == at(5));
    EXPECT_TRUE(project_.HasData(4, true));
    EXPECT_TRUE(project_.IsContentModified());

    // The item the project holds comes back with the state the buffer set.
    ASSERT_EQ(project_.Save(), 0);
    ProjectAnalyser reloaded;
    ASSERT_EQ(reloaded.Load(dir_.path().wstring(), L"proj", true), 0);
    EXPECT_EQ(reloaded.GetItem(4)->data.definition.state & 1, 1);

    ASSERT_TRUE(buffer->Open(project_data_dir(folder()), folder()));
    ASSERT_TRUE(buffer->RemoveLastRecord(at(5), folder()));
    EXPECT_EQ(project_.GetItem(4)->data.definition.state, 0);
    EXPECT_FALSE(project_.HasData(4, true));
}

TEST_F(BufferLink, UpdatesTheProjectRefusesAreReported)
{
    MeasItem absent = ProjectBufferLink::ToMeasItem(*project_.GetItem(4));
    absent.id = 99;
    EXPECT_EQ(link_.UpdateItem(absent, false), k7700::kProjectNoItem);
    EXPECT_EQ(link_.GetItem(99), nullptr);
    EXPECT_EQ(link_.GetItem(3), nullptr); // a place has no buffer

    // With data on disc the type record may not change to another type.
    fs::create_directories(project_data_dir(folder()));
    kr7test::write_bytes(project_data_file(folder(), 4), "x");
    MeasItem other = *link_.GetItem(4);
    other.typeParam = type_record(DT_SPEC);
    EXPECT_EQ(link_.UpdateItem(other, false), k7700::kProjectDataNotShared);
    EXPECT_EQ(project_.GetItem(4)->data.definition.cell_type.dataType, DT_TIME);

    // A new name that the item's code page cannot hold is kept whole.
    MeasItem renamed = *link_.GetItem(4);
    renamed.name = L"Mess \u0428";
    ASSERT_EQ(link_.UpdateItem(renamed, true), 0);
    EXPECT_EQ(project_.GetItem(4)->GetName(), L"Mess \u0428");
    EXPECT_TRUE(project_.IsStructureModified());
}

TEST_F(BufferLink, SpeedRangeTresholdAndLimitsOfTheItemReachTheBuffer)
{
    k7700_item meas = *project_.GetItem(4);
    meas.data.definition.threshold_id = 3;
    meas.data.definition.minimum_speed = 10.0;
    meas.data.definition.maximum_speed = 20.0;
    meas.data.definition.speed_coef = 2.0; // the bounds scaled: 20 to 40
    ASSERT_EQ(project_.UpdateItem(meas, false), 0);
    Json::Value limits;
    limits["level"] = 4.5;
    project_.SetLimits(4, limits, Json::Value());
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(link_.GetItem(4), &link_));
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->IsOutsideDefinitionRange(19.0));
    EXPECT_FALSE(buffer->IsOutsideDefinitionRange(30.0));
    EXPECT_TRUE(buffer->IsOutsideDefinitionRange(41.0));
    EXPECT_EQ(buffer->GetLimitsDefinition()["level"].asDouble(), 4.5);
    EXPECT_EQ(buffer->GetItem().tresholdId, 3);
    EXPECT_FALSE(link_.IsSpeedOutside(99, 100.0));   // no such item
    EXPECT_EQ(link_.GetReferenceStream(4), nullptr); // no stored references
}

TEST_F(BufferLink, SummariesFollowStoredAndRemovedRecords)
{
    std::unique_ptr<DataBuffer> buffer = ValueBuffer();
    ASSERT_NE(buffer, nullptr);
    StoreValues(*buffer, {1.0, 2.0, 3.0});
    const std::wstring data = project_data_dir(folder());
    const auto definition = [&]() -> const MeasDefinition& { return project_.GetItem(4)->data.definition; };
    EXPECT_EQ(definition().last_value.values[0], 3.0);
    ASSERT_NE(definition().previous_value, nullptr);
    EXPECT_EQ(definition().previous_value->values[0], 2.0);

    ASSERT_TRUE(buffer->Open(data, folder()));
    ASSERT_TRUE(buffer->RemoveLastRecord(at(3), folder()));
    EXPECT_EQ(definition().last_value.values[0], 2.0);
    ASSERT_NE(definition().previous_value, nullptr);
    EXPECT_EQ(definition().previous_value->values[0], 1.0);
    EXPECT_TRUE(definition().previous_value->time == at(1));

    ASSERT_TRUE(buffer->RemoveLastRecord(at(2), folder()));
    EXPECT_EQ(definition().last_value.values[0], 1.0);
    EXPECT_EQ(definition().previous_value, nullptr); // no record before the newest

    // The project keeps them across a save and a reload.
    ASSERT_EQ(project_.Save(), 0);
    ProjectAnalyser reloaded;
    ASSERT_EQ(reloaded.Load(dir_.path().wstring(), L"proj", true), 0);
    EXPECT_EQ(reloaded.GetItem(4)->data.definition.last_value.values[0], 1.0);
}

TEST_F(BufferLink, AfterClearedRecordsTheKeptValueIsThePreviousOneUntilARecordComesBefore)
{
    // Item 4's records were cleared: its summary reset, the newest value
    // (7) kept; the measurement is no longer measured.
    k7700_item meas = *project_.GetItem(4);
    meas.data.definition.cell_type = type_record(DT_WIDEBAND);
    ValueEntry kept;
    MeasDefinition::MakeValueEntry(kept, at(-100), std::array<double, 4>{7.0, 7.0, 7.0, 0.0}.data(), 0);
    meas.data.definition.SetKeptValue(kept);
    meas.data.definition.ResetLastValue();
    meas.data.definition.active = false;
    ASSERT_EQ(project_.UpdateItem(meas, false), 0);
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(link_.GetItem(4), &link_));
    EXPECT_EQ(buffer->GetItem().active, 0);
    EXPECT_EQ(buffer->GetPreviousValue().values[0], 7.0);

    // The first new record compares with the kept value, the second with
    // the first; the project's kept value stays as it was.
    StoreValues(*buffer, {10.0});
    EXPECT_EQ(buffer->GetPreviousValue().values[0], 7.0);
    StoreValues(*buffer, {20.0}, 1);
    EXPECT_EQ(buffer->GetPreviousValue().values[0], 10.0);
    const MeasDefinition& stored = project_.GetItem(4)->data.definition;
    ASSERT_NE(stored.kept_value, nullptr);
    EXPECT_EQ(stored.kept_value->values[0], 7.0);
    EXPECT_FALSE(stored.active);
}

TEST_F(BufferLink, RemovingUnderAnEmptyProjectPathTouchesNoFolder)
{
    std::unique_ptr<DataBuffer> buffer = ValueBuffer();
    ASSERT_NE(buffer, nullptr);
    StoreValues(*buffer, {1.0, 2.0});
    ASSERT_TRUE(buffer->Open(project_data_dir(folder()), folder()));
    // Folders named as the record's folders under an empty project path lie
    // under the working directory.
    kr7test::TempDir work;
    const fs::path saved = fs::current_path();
    fs::current_path(work.path());
    const fs::path records(project_record_dir(L"", 4, at(2)));
    const fs::path images(project_image_file(L"", 4, at(2)));
    fs::create_directories(records);
    fs::create_directories(images);
    const bool removed = buffer->RemoveLastRecord(at(2), L"");
    const bool kept = fs::exists(records) && fs::exists(images);
    fs::current_path(saved);
    EXPECT_TRUE(removed);
    EXPECT_TRUE(kept);
}

TEST_F(BufferLink, ItemSettingsAndSummariesGoThroughTheProject)
{
    std::unique_ptr<DataBuffer> buffer = ValueBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetItem().options, project_.GetItem(4)->data.definition.options);

    MeasOptions options = buffer->GetItem().options;
    options.int9 = 42;
    buffer->SetItemParams(options);
    EXPECT_EQ(project_.GetItem(4)->data.definition.options.int9, 42);
    EXPECT_FALSE(project_.IsStructureModified()); // told with the changed flag clear

    Json::Value limits;
    limits["level"] = 7.0;
    buffer->ForwardToProject(limits, Json::Value());
    EXPECT_EQ(project_.GetLimits(4)["level"].asDouble(), 7.0);
    EXPECT_EQ(buffer->GetLimitsDefinition()["level"].asDouble(), 7.0);

    // Two stored records: shown the newest, the graphs compare with the one
    // before; shown the older one, with the newest.
    StoreValues(*buffer, {10.0, 20.0});
    EXPECT_EQ(buffer->GetSummary().values[0], 10.0);
    ASSERT_TRUE(buffer->Open(project_data_dir(folder()), folder()));
    ASSERT_TRUE(buffer->LoadRecord(0));
    EXPECT_EQ(buffer->GetSummary().values[0], 20.0);
    EXPECT_TRUE(buffer->StoreItemInProject());
    EXPECT_EQ(project_.GetItem(4)->data.definition.last_value.values[0], 20.0);

    // A free buffer has no project to store into.
    auto unowned = make_buffer(type_record(DT_WIDEBAND));
    EXPECT_FALSE(unowned->StoreItemInProject());
    unowned->ForwardToProject(limits, Json::Value()); // reaches nothing
}

TEST_F(BufferLink, ChildrenFromADefinitionAndDurationsForAPointsTrigger)
{
    MeasDefinition definition = MeasDefinition::Default();
    definition.cell_type = time_type(8);
    BufferPtr slot;
    ReplaceChildFromDefinition(slot, definition, 12);
    ASSERT_TRUE(slot);
    EXPECT_NE(dynamic_cast<DataBufferTime*>(slot.Get()), nullptr);
    EXPECT_EQ(slot.GetItem()->id, 12);
    EXPECT_EQ(slot->project, nullptr);
    EXPECT_EQ(slot.GetTypeParam()->params.time.samples, 8u);

    // The trigger mode of a point's settings picks the averaging mode.
    PointMeasSettings point;
    for (uint32_t mode : {0u, 4u}) {
        point.trig_mode = mode;
        EXPECT_EQ(slot->GetChannelValue(point), slot->GetChannelValue(static_cast<int32_t>(mode)));
    }
}

} // namespace

TEST_F(BufferLink, SpeedSettingsComeFromTheItemsMeasurementDefinition)
{
    // The defaults: factor 1, every speed, no source; also for an absent
    // item or one that is no measurement.
    for (int32_t id : {4, 99, 3}) {
        SCOPED_TRACE(id);
        const MeasSpeedSettings settings = link_.GetSpeedSettings(id);
        EXPECT_EQ(settings.factor, 1.0);
        EXPECT_EQ(settings.minimum, 0.0);
        EXPECT_EQ(settings.maximum, std::numeric_limits<double>::infinity());
        EXPECT_EQ(settings.source, nullptr);
    }
    // The bounds come scaled by the factor, the source as a copy.
    k7700_item meas = *project_.GetItem(4);
    meas.data.definition.speed_coef = 2.0;
    meas.data.definition.minimum_speed = 10.0;
    meas.data.definition.maximum_speed = 30.0;
    auto source = std::make_unique<SpeedSourceValueParam>();
    source->value = 25.0;
    meas.data.definition.speed_source = std::move(source);
    ASSERT_EQ(project_.UpdateItem(meas, false), 0);
    const MeasSpeedSettings settings = link_.GetSpeedSettings(4);
    EXPECT_EQ(settings.factor, 2.0);
    EXPECT_EQ(settings.minimum, 20.0);
    EXPECT_EQ(settings.maximum, 60.0);
    const auto* copied = dynamic_cast<const SpeedSourceValueParam*>(settings.source.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->value, 25.0);
    EXPECT_NE(static_cast<const SpeedSourceParam*>(copied),
              project_.GetItem(4)->data.definition.speed_source.get());
}

namespace
{

// The graph settings of one stored item and the display parameter each
// must give its graphs once the project is opened again.
struct StoredChoice {
    const char* name;
    void (*store)(MeasOptions&);
    bool (*drawn)(const MeasParams&);
};

const StoredChoice kStoredChoices[] = {
    {"fixed range", [](MeasOptions& o) { o.enum21 = 2, o.real25 = 7.5; },
     [](const MeasParams& p) { return p.rangeMode == 2 && p.fullScale == 7.5; }},
    {"statistics table", [](MeasOptions& o) { o.flag82 = true; },
     [](const MeasParams& p) { return p.showStatistics == 1; }},
    {"trend in place of the value", [](MeasOptions& o) { o.enum101 = 1; },
     [](const MeasParams& p) { return p.trendView == 1; }},
    {"orders table", [](MeasOptions& o) { o.flag62 = true; },
     [](const MeasParams& p) { return p.showOrderTable == 1; }},
    {"spectrum output", [](MeasOptions& o) { o.binaryChoice = 1; },
     [](const MeasParams& p) { return p.outputKind == 1; }},
    {"orbit view and order selection",
     [](MeasOptions& o) {
         o.int9 = 2;
         o.enum117 = 1;
         o.flags125[0] = false;
     },
     [](const MeasParams& p) {
         return p.orbitView == 2 && p.filteredOrbitView == 1 && p.orderSelection[0] == 0;
     }},
    {"spectrum views and cursors",
     [](MeasOptions& o) {
         o.int17 = 2;
         o.mode64 = 3;
         o.enum45 = 2;
         o.real54 = 60.0;
     },
     [](const MeasParams& p) {
         return p.spectrumViews == 2 && p.spectrumCursorType == 3 && p.scaleKind == 2 &&
                p.decibelSpan == 60.0;
     }},
};

TEST_F(BufferLink, AReopenedProjectsItemsGiveTheirGraphsTheStoredChoices)
{
    for (const StoredChoice& c : kStoredChoices) {
        SCOPED_TRACE(c.name);
        k7700_item meas = *project_.GetItem(4);
        meas.data.definition.options = MeasOptions::Default();
        c.store(meas.data.definition.options);
        ASSERT_EQ(project_.UpdateItem(meas, false), 0);
        ASSERT_EQ(project_.SaveAs(dir_.path().wstring(), L"proj"), 0);

        ProjectAnalyser reopened;
        ASSERT_EQ(reopened.Load(dir_.path().wstring(), L"proj", true), 0);
        ProjectBufferLink link{reopened};
        std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(link.GetItem(4), &link));
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(c.drawn(buffer->item.measParams));
    }
}

TEST_F(BufferLink, AnUneditedItemDrawsAsItWillAfterItsFirstSave)
{
    // The defaults of the display parameters are those of the default
    // options: a Save of unchanged options, as the graph properties dialog
    // makes, changes nothing the graphs draw.
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(link_.GetItem(4), &link_));
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->item.measParams == MeasParams());
    buffer->SetItemParams(MeasOptions::Default());
    EXPECT_TRUE(buffer->item.measParams == MeasParams());
    EXPECT_EQ(buffer->item.measParams.rangeMode, 0);

    // A Save of changed options reaches the drawing at once.
    MeasOptions edited = MeasOptions::Default();
    edited.enum101 = 1;
    buffer->SetItemParams(edited);
    EXPECT_EQ(buffer->item.measParams.trendView, 1);
    EXPECT_EQ(project_.GetItem(4)->data.definition.options.enum101, 1u);
}

} // namespace
