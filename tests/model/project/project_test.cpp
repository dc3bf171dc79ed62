/*
 * Exercises the in-memory project tree and its saved form: creating, updating, copying, moving and
 * removing records, walking them, and fetching stored reference spectra. The records live in one
 * flat list in pre-order, so a record's subtree is the run that follows it, and most tests state
 * the expected result as a list of ids. The shared fixture builds the same seven records before a
 * test body starts, and later steps in a body depend on the ids and positions that earlier steps
 * left. Tests that touch the disk work in a temporary folder and save or create the project there
 * before they look for its files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "tests/model/buffer/databuffer_support.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/fixtures.h"

namespace
{

using k7700::k7700_item;
using k7700::ProjectAnalyser;

// root 1 ─ machine 2 ─ place 3 ─ meas 4, meas 5
//        └ machine 6 ─ place 7
class ProjectTree : public ::testing::Test
{
  protected:
    // Ids are handed out in creation order after root 1, so the first number in a pair must name a
    // record that already exists. {6, "p2"} works because "m2" was the fifth item created and so
    // got id 6. A fatal failure here makes GoogleTest skip the test body, so no test runs on a
    // half-built tree.
    void SetUp() override
    {
        ASSERT_TRUE(projecttest::build_tree(
            project_, {{1, "m1"}, {2, "p1"}, {3, "a"}, {3, "b"}, {1, "m2"}, {6, "p2"}}));
    }
    // Appends under the parent, since position -1 matches no child. It uses EXPECT because ASSERT
    // macros need a function returning void; a refused item is reported by name and yields -1.
    int32_t add(int32_t parent, const char* name)
    {
        k7700_item* item = nullptr;
        EXPECT_EQ(project_.CreateItem(&item, parent, -1, name, 0, true), 0) << name;
        return item != nullptr ? item->id : -1;
    }
    // Lists ids in stored order, not sorted, so comparing the result checks the position of the
    // records as well as their presence.
    std::vector<int32_t> ids() const
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < project_.Count(); ++i)
            out.push_back(project_.ItemAt(i)->id);
        return out;
    }
    static std::vector<int32_t> ids_of(const std::vector<k7700_item*>& items)
    {
        std::vector<int32_t> out;
        for (const k7700_item* item : items)
            out.push_back(item->id);
        return out;
    }

    // GoogleTest constructs a new fixture object per test, so changes made here never reach
    // another test.
    ProjectAnalyser project_;
};

// No kind is passed when the tree is built; it follows from the parent: under the root a machine,
// under a machine a place, under a place a measurement.
TEST_F(ProjectTree, CreatedItemsFormAPreOrderTreeWithKindsByDepth)
{
    EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(project_.GetItem(2)->data.kind, k7700::ItemKind::Machine);
    EXPECT_EQ(project_.GetItem(3)->data.kind, k7700::ItemKind::MeasPlace);
    EXPECT_EQ(project_.GetItem(4)->data.kind, k7700::ItemKind::Meas);
    EXPECT_EQ(ids_of(project_.GetChildren(1)), (std::vector<int32_t>{2, 6}));
    EXPECT_EQ(ids_of(project_.GetSubtree(2)), (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(project_.GetParent(4)->id, 3);
    // The root is stored with its own id as parent, so a plain lookup of that id would return the
    // root itself. Null is what ends a climb.
    EXPECT_EQ(project_.GetParent(1), nullptr);
    EXPECT_EQ(project_.GetChild(3, 4)->id, 4);
    EXPECT_EQ(project_.GetChild(2, 4), nullptr);
    // An unknown id gives the record count, one past the last index, rather than a negative
    // number.
    EXPECT_EQ(project_.IndexOf(-1), 7u);
    EXPECT_EQ(project_.IndexOf(99), 7u);
    EXPECT_TRUE(project_.IsStructureModified());
}

TEST_F(ProjectTree, InsertionPointFollowsThePositionItem)
{
    // After machine 2's whole subtree, before machine 6.
    k7700_item* item = nullptr;
    // The third argument is the id of the sibling to insert after. The new record must clear items
    // 3 to 5 as well, or it would split machine 2's subtree and break the pre-order.
    ASSERT_EQ(project_.CreateItem(&item, 1, 2, "m3", 0, true), 0);
    EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 8, 6, 7}));
    // A position id that is no child of the parent appends as the last child.
    ASSERT_EQ(project_.CreateItem(&item, 1, 4, "m4", 0, true), 0);
    EXPECT_EQ(ids().back(), 9);
    // Item 8 pushed these two up by one, from 5 and 6 to 6 and 7, while item 9 at the end moved
    // nothing. The id lookup has to follow such shifts.
    EXPECT_EQ(project_.IndexOf(6), 6u);
    EXPECT_EQ(project_.IndexOf(7), 7u);
}

TEST_F(ProjectTree, InsertionErrorsCreateNothing)
{
    struct Case {
        const char* what;
        int32_t parent;
        const char* name;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"absent parent", 42, "x", k7700::kProjectBadParent},
        {"under a measurement", 4, "x", k7700::kProjectParentIsMeas},
        {"name taken", 3, "a", k7700::kProjectNameExists},
    };
    for (const Case& c : cases) {
        // The pointer starts as a non-null dummy that is never dereferenced, so finding null
        // afterwards proves that the refused call cleared it.
        k7700_item* item = reinterpret_cast<k7700_item*>(&project_);
        EXPECT_EQ(project_.CreateItem(&item, c.parent, -1, c.name, 0, true), c.code) << c.what;
        EXPECT_EQ(item, nullptr) << c.what;
        EXPECT_EQ(project_.Count(), 7u) << c.what;
    }
    // Names compare case included.
    EXPECT_EQ(add(3, "A"), 8);
    // A machine record offered under place 3, where a measurement belongs. A null out pointer is
    // accepted here.
    k7700_item wrongKind = *project_.GetItem(2);
    EXPECT_EQ(project_.InsertItem(nullptr, 3, -1, wrongKind, false), k7700::kProjectKindMismatch);
}

// The next id is the greatest present plus one, or 1 in an empty project. Ids are therefore not
// unique over a project's lifetime: once item 7 is gone, the next record takes 7 again.
TEST_F(ProjectTree, NewIdReusesTheGreatestAfterItsRemoval)
{
    ProjectAnalyser empty;
    EXPECT_EQ(empty.NewId(), 1);
    EXPECT_EQ(empty.GetRootKind(), 3u);
    EXPECT_EQ(project_.NewId(), 8);
    EXPECT_EQ(project_.RemoveAt(project_.IndexOf(7)), 6u);
    EXPECT_EQ(project_.NewId(), 7);
    // A position outside the list removes nothing and yields 6 again, the number of records left.
    EXPECT_EQ(project_.RemoveAt(99), 6u);
}

TEST_F(ProjectTree, UpdateItemChecksAndSetsTheRightFlag)
{
    // The stored record itself: nothing changes.
    ProjectAnalyser& p = project_;
    k7700_item* stored = p.GetItem(4);
    // The flag is compared with its earlier value, not with false, because building the tree may
    // already have set it.
    const bool before = p.IsContentModified();
    EXPECT_EQ(p.UpdateItem(*stored, false), 0);
    EXPECT_EQ(p.IsContentModified(), before);

    // The edit is made on a copy. Editing through the stored pointer would change the project
    // before UpdateItem could compare or refuse anything.
    k7700_item changed = *stored;
    changed.SetName("renamed", 0);
    EXPECT_EQ(p.UpdateItem(changed, false), 0);
    EXPECT_TRUE(p.IsContentModified());
    EXPECT_EQ(p.GetItem(4)->GetName(), L"renamed");
    // Pointers obtained earlier stay valid after an update, which callers holding a record rely
    // on.
    EXPECT_EQ(p.GetItem(4), stored); // assigned in place

    // The three copies that follow start from an acceptable record and break one thing apiece: the
    // id, the parent, then the kind. Each error code is thus tied to a single cause.
    k7700_item absent = changed;
    absent.id = 77;
    EXPECT_EQ(p.UpdateItem(absent, false), k7700::kProjectNoItem);
    k7700_item moved = changed;
    moved.parent = 7;
    EXPECT_EQ(p.UpdateItem(moved, false), k7700::kProjectBadParent);
    k7700_item kind = changed;
    kind.data.kind = k7700::ItemKind::MeasPlace;
    EXPECT_EQ(p.UpdateItem(kind, false), k7700::kProjectKindMismatch);
}

// The same changed record is offered twice. It is refused while the item's data file exists and
// accepted once the file is deleted, so the file's presence decides and not the record.
TEST_F(ProjectTree, UpdateRefusesAnIncompatibleCellOnlyWhileDataExist)
{
    kr7test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "proj" / "data");
    ASSERT_EQ(project_.SaveAs(dir.path().wstring(), L"proj"), 0);
    k7700_item changed = *project_.GetItem(4);
    // Adding one is enough to make the type differ from the stored one; the test does not depend
    // on which type results.
    changed.data.definition.cell_type.dataType =
        static_cast<k7700::DataType>(changed.data.definition.cell_type.dataType + 1);
    const std::wstring data = k7700::project_data_file((dir.path() / "proj").wstring(), 4);
    // One byte of content is enough, as the check asks whether the file exists and does not need a
    // readable record.
    kr7test::write_bytes(std::filesystem::path(data), "x");
    EXPECT_TRUE(project_.HasData(4, true));
    EXPECT_EQ(project_.UpdateItem(changed, true), k7700::kProjectDataNotShared);
    EXPECT_NE(*project_.GetItem(4), changed);
    std::filesystem::remove(std::filesystem::path(data));
    EXPECT_FALSE(project_.HasData(4, true));
    EXPECT_EQ(project_.UpdateItem(changed, true), 0);
}

// Bit 1 of the status is set when either measurement has it. Bit 0 is set when both have it, and
// if just one does, 4 is reported instead. States 0 and 3 give 2 + 4 = 6, and states 3 and 1 give
// 2 + 1 = 3.
TEST_F(ProjectTree, SubtreeStatus)
{
    struct Case {
        uint8_t a, b;
        uint8_t status;
    };
    const std::vector<Case> cases = {{0, 0, 0}, {1, 0, 4}, {1, 1, 1}, {3, 1, 3}, {2, 0, 2}, {0, 3, 6}};
    for (const Case& c : cases) {
        for (auto [id, state] : {std::pair{4, c.a}, std::pair{5, c.b}}) {
            k7700_item m = *project_.GetItem(id);
            m.data.definition.state = state;
            ASSERT_EQ(project_.UpdateItem(m, false), 0);
        }
        // The root must give the same answer as place 3, so place 7, which has no measurements,
        // does not count as unmeasured.
        EXPECT_EQ(project_.GetSubtreeStatus(1), c.status) << int(c.a) << "," << int(c.b);
        EXPECT_EQ(project_.GetSubtreeStatus(3), c.status);
    }
    EXPECT_EQ(project_.GetSubtreeStatus(7), 0);
    EXPECT_EQ(project_.GetSubtreeStatus(99), 0);
}

} // namespace

namespace
{

TEST_F(ProjectTree, CopyItemCopiesActiveItemsWithFreshIdsAfterTheSource)
{
    // Item 5 is switched off to show that the copy omits it. Item 4 gets a cell id and a state so
    // that their reset in the copy can be seen.
    k7700_item inactive = *project_.GetItem(5);
    inactive.data.definition.active = false;
    inactive.cell_id = 9;
    ASSERT_EQ(project_.UpdateItem(inactive, true), 0);
    k7700_item linked = *project_.GetItem(4);
    linked.cell_id = 12;
    linked.data.definition.state = 1;
    ASSERT_EQ(project_.UpdateItem(linked, true), 0);
    Json::Value limits(Json::objectValue);
    // Limits are kept in the extension under the item's id written as text, so a copy with a new
    // id needs an entry of its own.
    limits["4"]["alarm_ids"].append(2);
    project_.SetExtension("limits", limits);

    k7700_item* copy = nullptr;
    // Parent first, then the record to copy. The copy lands after the source's whole subtree, and
    // the new name applies to its top record.
    ASSERT_EQ(project_.CopyItem(&copy, 1, 2, "m1 copy", 0), 0);
    ASSERT_NE(copy, nullptr);
    // Machine 8, place 9 under it, measurement 10 (copy of 4); 5 left out.
    EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 8, 9, 10, 6, 7}));
    EXPECT_EQ(copy->GetName(), L"m1 copy");
    EXPECT_EQ(copy->parent, 1);
    EXPECT_EQ(project_.GetItem(9)->parent, 8);
    EXPECT_EQ(project_.GetItem(10)->parent, 9);
    // The link to a cell and the measured state belong to the source's own data, so the copy
    // starts with both at 0.
    EXPECT_EQ(project_.GetItem(10)->cell_id, 0);
    EXPECT_EQ(project_.GetItem(10)->data.definition.state, 0);
    EXPECT_EQ(project_.GetLimits(10), project_.GetLimits(4));
    EXPECT_TRUE(project_.IsExtensionModified());

    EXPECT_EQ(project_.CopyItem(&copy, 1, 2, "m1 copy", 0), k7700::kProjectNameExists);
    EXPECT_EQ(project_.CopyItem(&copy, 1, 99, "new", 0), k7700::kProjectNoItem);
    EXPECT_EQ(project_.CopyItem(&copy, 4, 4, "new", 0), k7700::kProjectParentIsMeas);
    // The pointer still held the successful copy before these refusals, so null shows that a
    // failed copy clears it.
    EXPECT_EQ(copy, nullptr);
}

TEST_F(ProjectTree, NavigationSkipsWhatItShould)
{
    // The search climbs from the given item and may stop at the item itself. The root lies above
    // the machines, so it has none.
    EXPECT_EQ(project_.GetMachine(4)->id, 2);
    EXPECT_EQ(project_.GetMachine(2)->id, 2);
    EXPECT_EQ(project_.GetMachine(1), nullptr);
    EXPECT_EQ(project_.GetNextSibling(1, 2)->id, 6);
    EXPECT_EQ(project_.GetNextSibling(1, 6), nullptr);
    EXPECT_EQ(project_.GetNextSibling(2, 6), nullptr); // wrong parent
    k7700_item inactive = *project_.GetItem(5);
    inactive.data.definition.active = false;
    ASSERT_EQ(project_.UpdateItem(inactive, true), 0);
    // Item 5 still follows item 4 in the list but is inactive, so it is passed over and no sibling
    // remains.
    EXPECT_EQ(project_.GetNextSibling(3, 4), nullptr);

    // Unlike the sibling search, a swap accepts the inactive item. Both ids must be children of
    // the given parent; item 7 below is not.
    EXPECT_EQ(project_.SwapItems(3, 4, 5), 0);
    EXPECT_EQ(project_.IndexOf(5), 3u);
    EXPECT_EQ(project_.IndexOf(4), 4u);
    EXPECT_EQ(project_.SwapItems(3, 4, 7), k7700::kProjectBadParent);
    // Inactive measurements still hold their names.
    EXPECT_EQ(project_.RenameItem(3, 4, "b", 0, true), k7700::kProjectNameExists);
    EXPECT_EQ(project_.RenameItem(3, 4, "c", 0, true), 0);
    EXPECT_EQ(project_.GetItem(4)->GetName(), L"c");
    EXPECT_EQ(project_.RenameItem(1, 6, "m1", 0, true), k7700::kProjectNameExists);
    EXPECT_TRUE(project_.IsMachineTree());
}

// The first record becomes the root with id 0 and loses its cell id. Of the others, those whose
// parent is the first record's old id are kept.
TEST(ProjectFromPoint, OnePlaceAndItsMeasurements)
{
    k7700_item place;
    k7700_item::MakeDefaultMeasPlace(place);
    place.id = 20;
    place.cell_id = 3;
    k7700_item meas;
    k7700_item::MakeDefaultMeas(meas);
    meas.id = 21;
    meas.parent = 20;
    k7700_item stranger = meas;
    stranger.parent = 99;
    ProjectAnalyser project;
    project.NewFromPoint({&place, &stranger, &meas});
    EXPECT_TRUE(project.IsOpen());
    ASSERT_EQ(project.Count(), 2u);
    EXPECT_EQ(project.GetRoot()->id, 0);
    EXPECT_EQ(project.GetRoot()->cell_id, 0);
    // The stranger at index 1 is dropped but still uses up its number, so the measurement at index
    // 2 gets id 2 although it is stored at position 1. Ids made this way can have gaps.
    EXPECT_EQ(project.ItemAt(1)->id, 2); // its place in the list
    EXPECT_EQ(project.ItemAt(1)->parent, 0);
    EXPECT_THROW(project.NewFromPoint({}), std::out_of_range);
}

} // namespace

namespace
{

// Takes the enumerator by value, so walking it leaves a caller's own enumerator where it was. It
// works with whichever type offers IsValid, Next and Current.
template <typename Enum> std::vector<int32_t> walk(Enum e)
{
    std::vector<int32_t> out;
    for (; e.IsValid(); e.Next())
        out.push_back(e.Current()->id);
    return out;
}

TEST_F(ProjectTree, EnumeratorsWalkSubtreesChildrenAndLaterSiblings)
{
    // root 1 ─ machine 2 ─ place 3 ─ 4, 5
    //                    └ place 8 ─ 9
    //        └ machine 6 ─ place 7
    const int32_t place = add(2, "p1b");
    add(place, "c");
    ASSERT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 8, 9, 6, 7}));
    const auto& items = project_.Items();
    using E = ProjectAnalyser;
    struct Case {
        const char* what;
        std::vector<int32_t> got;
        std::vector<int32_t> want;
    };
    // Kept apart from the table because its resting position is checked after the walk. Machine
    // 2's subtree fills positions 1 to 6, so it must stop at 7, where machine 6 stands.
    E::EnumeratorItems subtree(items, project_.IndexOf(2));
    const std::vector<Case> cases = {
        {"subtree of machine 2", walk(E::EnumeratorItems(items, project_.IndexOf(2))), {2, 3, 4, 5, 8, 9}},
        {"subtree of a leaf", walk(E::EnumeratorItems(items, project_.IndexOf(9))), {9}},
        {"children of root", walk(E::EnumeratorChildren(items, 0)), {2, 6}},
        {"children of machine 2", walk(E::EnumeratorChildren(items, project_.IndexOf(2))), {3, 8}},
        {"children of a measurement", walk(E::EnumeratorChildren(items, project_.IndexOf(4))), {}},
        {"siblings after place 3", walk(E::EnumeratorSiblings(items, project_.IndexOf(3))), {8}},
        {"siblings after machine 2", walk(E::EnumeratorSiblings(items, project_.IndexOf(2))), {6}},
        {"siblings after the last child", walk(E::EnumeratorSiblings(items, project_.IndexOf(9))), {}},
        {"outside the vector", walk(E::EnumeratorItems(items, 99)), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // A finished subtree walk stands at the first position after it.
    while (subtree.IsValid())
        subtree.Next();
    EXPECT_EQ(subtree.Position(), project_.IndexOf(6));
}

TEST_F(ProjectTree, InsertRangeAndAddItemKeepOrderIndexAndExtension)
{
    std::vector<std::unique_ptr<k7700_item>> range;
    for (int32_t id : {20, 21}) {
        auto item = std::make_unique<k7700_item>(*project_.GetItem(4));
        item->id = id;
        // Cleared so that the later check proves the insertion itself attaches the project's
        // extension.
        item->extension = nullptr;
        range.push_back(std::move(item));
    }
    // The vector is moved in, so the project owns the records from here on. Position 5 keeps the
    // pre-order, because the copies still name place 3 as parent.
    project_.InsertRangeAt(std::move(range), 5); // after 4 and 5
    EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3, 4, 5, 20, 21, 6, 7}));
    EXPECT_EQ(project_.IndexOf(21), 6u);
    // Item 7 moved from 6 to 8, so the lookup is renewed for records behind the inserted range
    // too.
    EXPECT_EQ(project_.IndexOf(7), 8u);
    EXPECT_EQ(project_.GetItem(20)->extension, &project_.Extension());
    EXPECT_TRUE(project_.IsStructureModified());

    // A position beyond the end appends.
    std::vector<std::unique_ptr<k7700_item>> tail;
    tail.push_back(std::make_unique<k7700_item>(*project_.GetItem(7)));
    tail.back()->id = 30;
    project_.InsertRangeAt(std::move(tail), 1000);
    EXPECT_EQ(project_.IndexOf(30), 9u);

    // The copy goes to the end under the given parent and keeps its id, so from here on two
    // records carry id 4. Keeping ids unique is up to the caller.
    project_.AddItem(project_.GetItem(4), 7);
    EXPECT_EQ(project_.ItemAt(10)->parent, 7);
    EXPECT_EQ(project_.ItemAt(10)->id, 4); // no checks, no new id
    project_.AddItem(nullptr, 7);
    EXPECT_EQ(project_.Count(), 11u);
}

// The value looked at is the place's diameter, which must be above zero. Place 3 counts for
// machine 2 but not for the root two levels up.
TEST_F(ProjectTree, PlaceWithValueLooksAtDirectChildPlacesOnly)
{
    EXPECT_FALSE(project_.HasPlaceWithValue(2));
    k7700_item place = *project_.GetItem(3);
    place.data.point.diameter = k7700::ValueWithUnit(0.0, k7700::units::m);
    ASSERT_EQ(project_.UpdateItem(place, false), 0);
    EXPECT_FALSE(project_.HasPlaceWithValue(2)); // not above 0
    place.data.point.diameter = k7700::ValueWithUnit(0.2, k7700::units::m);
    ASSERT_EQ(project_.UpdateItem(place, false), 0);
    EXPECT_TRUE(project_.HasPlaceWithValue(2));
    EXPECT_FALSE(project_.HasPlaceWithValue(1)); // a grandchild
    EXPECT_FALSE(project_.HasPlaceWithValue(6));
    EXPECT_FALSE(project_.HasPlaceWithValue(99));
}

} // namespace

namespace
{

// Writes the references file by hand to pin its layout: an 8-byte offset of the index, the
// records, then the index itself. An index entry takes 12 bytes, a 4-byte id followed directly by
// the 8-byte offset of its record.
TEST(ProjectReferences, IndexedRecordIsHandedOutAtItsOffset)
{
    using namespace buftest;
    kr7test::TempDir dir;
    const std::wstring rootDir = dir.path().wstring();
    k7700_item root;
    k7700_item::MakeDefaultMeasPlace(root);
    root.id = 1;
    ASSERT_EQ(ProjectAnalyser::CreateNew(rootDir, L"p", root), 0);

    // "references": offset word, one spectrum record of two floats for id 4
    // at offset 8, and the index.
    HeaderFields f;
    f.valueCount = 2;
    // Both values are exact in binary floating point, so they can be compared for equality after
    // widening to double.
    const float values[2] = {1.5f, 2.5f};
    Bytes floats(sizeof values);
    std::memcpy(floats.data(), values, sizeof values);
    const Bytes record = join({header_bytes(f), floats});
    // The record starts right after the 8-byte offset word, so the index begins at 8 plus the
    // record's length.
    const uint64_t indexAt = 8 + record.size();
    Bytes offsetWord(8);
    std::memcpy(offsetWord.data(), &indexAt, 8);
    // Filled field by field, since a struct with these two members would usually be padded to 16
    // bytes.
    Bytes index(12);
    const int32_t id = 4;
    const uint64_t recordAt = 8;
    std::memcpy(index.data(), &id, 4);
    std::memcpy(index.data() + 4, &recordAt, 8);
    write_file(dir.path() / "p" / "references", join({offsetWord, record, index}));

    ProjectAnalyser project;
    k7700::Stream* stream = nullptr;
    EXPECT_FALSE(project.GetReference(4, stream)); // not open yet
    ASSERT_EQ(project.Load(rootDir, L"p", true), 0);
    // Id 5 has no index entry, so the request fails and leaves the stream null.
    EXPECT_FALSE(project.GetReference(5, stream));
    EXPECT_EQ(stream, nullptr);
    ASSERT_TRUE(project.GetReference(4, stream));
    const k7700::DataCellTypeParam spec = type_record(k7700::DT_SPEC);
    k7700::ReferenceSpectrum reference;
    ASSERT_TRUE(reference.ReadFloats(*stream, &spec));
    EXPECT_EQ(reference.values, (std::vector<double>{1.5, 2.5}));
    // A second request rewinds to the record again.
    ASSERT_TRUE(project.GetReference(4, stream));
    ASSERT_TRUE(reference.ReadFloats(*stream, &spec));
    EXPECT_EQ(reference.values.size(), 2u);

    // Saving the tree and its extension data leaves the references usable.
    project.SetExtension("limits", Json::Value(Json::objectValue));
    ASSERT_EQ(project.Save(), 0);
    ASSERT_EQ(project.SaveExtension(), 0);
    project.Close();
    EXPECT_FALSE(project.GetReference(4, stream));
    ASSERT_EQ(project.Load(rootDir, L"p", false), 0);
    EXPECT_TRUE(project.GetExtension("limits").isObject());
    ASSERT_TRUE(project.GetReference(4, stream));
    ASSERT_TRUE(reference.ReadFloats(*stream, &spec));
    EXPECT_EQ(reference.values, (std::vector<double>{1.5, 2.5}));

    // Saved into another folder, the project no longer hands out the
    // references of the folder it left; saved in place again it does.
    std::filesystem::create_directories(dir.path() / "q");
    ASSERT_EQ(project.SaveAs(rootDir, L"q"), 0);
    // The stream was set by the earlier request, so null here shows that a failed request clears
    // it and leaves no handle to the old folder's file.
    EXPECT_FALSE(project.GetReference(4, stream));
    EXPECT_EQ(stream, nullptr);
    ASSERT_EQ(project.SaveAs(rootDir, L"p"), 0);
    ASSERT_TRUE(project.GetReference(4, stream));
}

} // namespace
