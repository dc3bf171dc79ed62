/*
 * Keeps a project's item tree as one flat list in depth-first order: a parent comes before its
 * descendants, and a subtree is an unbroken run of items whose kind is greater than that of its
 * top item. Enumerators, lookups and edits rest on this order, and CheckTree restores it from the
 * parent ids. The list owns the items, while index_ maps ids to positions and is rewritten from
 * the first position an edit moves. Edits made by id check parent, kind and name first, then go
 * through the position-based methods, which also maintain the extension pointer and the modified
 * flags.
 */
#include "model/project/project.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include "core/fs/filesystem.h"
#include "model/celltype/datacelltype.h"
#include "model/project/projectnames.h"

namespace k7700
{

namespace
{

// The id -1 seen as unsigned. It stands for no single item, so IndexOf reports it as not found.
constexpr uint32_t kAllIds = 0xFFFFFFFFu;

// The numeric kind serves as the level in the tree: a child's kind is its parent's plus one, so
// comparing kinds tells whether an item lies deeper. Reordering the values of ItemKind would break
// the walks and the insert checks.
uint32_t kind_of(const k7700_item& item)
{
    return static_cast<uint32_t>(item.data.kind);
}

bool is_meas(const k7700_item& item)
{
    return item.data.kind == ItemKind::Meas;
}

// 16 for an absent parent, 17 for one that cannot have children, else 0.
int32_t CheckParent(const k7700_item* parent)
{
    if (parent == nullptr)
        return kProjectBadParent;
    return kind_of(*parent) > 2 ? kProjectParentIsMeas : kProjectOk;
}

} // namespace

std::wstring Project::Folder() const
{
    // Nothing is checked here; HasData tests both parts for being empty before it uses the folder.
    return join_path(root_, name_);
}

// ------------------------------------------------------------- enumerators

ProjectAnalyser::Enumerator::Enumerator(const ItemVector& items, uint32_t position)
    : items_(&items), position_(position)
{
    // A position past the end leaves the start item unset. The walks test for that, so an
    // enumerator made from a failed lookup is simply invalid from the beginning.
    if (position < items.size())
        start_ = items[position].get();
}

k7700_item* ProjectAnalyser::Enumerator::Current() const
{
    return Inside() ? (*items_)[position_].get() : nullptr;
}

bool ProjectAnalyser::EnumeratorItems::IsValid() const
{
    if (start_ == nullptr || !Inside())
        return false;
    // The start item itself belongs to the walk, after it just deeper items. With kinds 1, 2, 3,
    // 2, 1 and a start at position 0 the walk ends at position 4, where the kind is back at 1.
    const k7700_item& item = At(position_);
    return &item == start_ || kind_of(item) > kind_of(*start_);
}

ProjectAnalyser::EnumeratorChildren::EnumeratorChildren(const ItemVector& items, uint32_t position)
    : Enumerator(items, position)
{
    // In depth-first order a first child directly follows its parent. If the next item has another
    // parent, there are no children and the walk is invalid at once.
    ++position_;
}

bool ProjectAnalyser::EnumeratorChildren::IsValid() const
{
    return start_ != nullptr && Inside() && At(position_).parent == start_->id;
}

void ProjectAnalyser::EnumeratorChildren::Next()
{
    ++position_;
    if (start_ == nullptr)
        return;
    // Skips the descendants of the child just visited. For item 1 with children 2 and 4, where 3
    // lies under 2, the walk steps from 2 over 3 to 4. An item of the start's kind or a lesser one
    // ends the skipping, since the subtree is over there.
    while (Inside() && kind_of(At(position_)) > kind_of(*start_) && At(position_).parent != start_->id)
        ++position_;
}

ProjectAnalyser::EnumeratorSiblings::EnumeratorSiblings(const ItemVector& items, uint32_t position)
    : Enumerator(items, position)
{
    // Moves past the start item, so the walk yields only siblings that come later in the list. The
    // qualified name calls this class's own Next from the constructor.
    EnumeratorSiblings::Next();
}

bool ProjectAnalyser::EnumeratorSiblings::IsValid() const
{
    return start_ != nullptr && Inside() && At(position_).parent == start_->parent;
}

void ProjectAnalyser::EnumeratorSiblings::Next()
{
    ++position_;
    if (start_ == nullptr)
        return;
    // Siblings share the start's kind, so the comparison must let equal kinds pass; only a lesser
    // kind shows that the parent's subtree has ended.
    while (Inside() && kind_of(At(position_)) >= kind_of(*start_) && At(position_).parent != start_->parent)
        ++position_;
}

// ------------------------------------------------------------------ lookup

uint32_t ProjectAnalyser::IndexOf(int32_t id) const
{
    // The list size doubles as the answer for not found. Callers test for position >= size, and
    // ItemAt turns it into a null pointer.
    const auto size = static_cast<uint32_t>(items_.size());
    if (static_cast<uint32_t>(id) == kAllIds)
        return size;
    const auto it = index_.find(id);
    // The index entry is only a hint: it counts when it lies inside the list and the item there
    // really has this id. Otherwise the list is searched, which yields the first match when an id
    // occurs twice.
    if (it != index_.end() && it->second >= 0 && static_cast<uint32_t>(it->second) < size &&
        items_[it->second]->id == id)
        return static_cast<uint32_t>(it->second);
    for (uint32_t i = 0; i < size; ++i) {
        if (items_[i]->id == id)
            return i;
    }
    return size;
}

k7700_item* ProjectAnalyser::ItemAt(uint32_t position) const
{
    return position < items_.size() ? items_[position].get() : nullptr;
}

std::vector<k7700_item*> ProjectAnalyser::ItemPointers() const
{
    // The list keeps ownership. The pointers survive inserting or moving other items, as each item
    // has its own allocation, but not the removal of their item.
    std::vector<k7700_item*> pointers;
    pointers.reserve(items_.size());
    for (const auto& item : items_)
        pointers.push_back(item.get());
    return pointers;
}

k7700_item* ProjectAnalyser::GetItem(int32_t id) const
{
    return ItemAt(IndexOf(id));
}

k7700_item* ProjectAnalyser::GetChild(int32_t parentId, int32_t id) const
{
    // An item that exists under another parent counts as absent, so callers needn't compare the
    // parent again.
    k7700_item* item = GetItem(id);
    return item != nullptr && item->parent == parentId ? item : nullptr;
}

k7700_item* ProjectAnalyser::GetRoot() const
{
    return ItemAt(0);
}

k7700_item* ProjectAnalyser::GetParent(int32_t id) const
{
    const uint32_t position = IndexOf(id);
    // The root at position 0 has no parent, whatever its parent field holds.
    if (position == 0 || position >= items_.size())
        return nullptr;
    return GetItem(items_[position]->parent);
}

uint32_t ProjectAnalyser::SubtreeEnd(uint32_t position) const
{
    if (position >= items_.size())
        return static_cast<uint32_t>(items_.size());
    // A subtree walked to its end leaves the walk at the first position
    // after it.
    EnumeratorItems walk(items_, position);
    while (walk.IsValid())
        walk.Next();
    return walk.Position();
}

std::vector<k7700_item*> ProjectAnalyser::GetChildren(int32_t id) const
{
    std::vector<k7700_item*> children;
    // An unknown id gives an invalid enumerator and thus an empty list.
    for (EnumeratorChildren child(items_, IndexOf(id)); child.IsValid(); child.Next())
        children.push_back(child.Current());
    return children;
}

std::vector<k7700_item*> ProjectAnalyser::GetSubtree(int32_t id) const
{
    std::vector<k7700_item*> subtree;
    const uint32_t position = IndexOf(id);
    // The item itself is the first entry of the result. For an unknown id, position and end are
    // both the list size and the result is empty.
    const uint32_t end = SubtreeEnd(position);
    for (uint32_t i = position; i < end; ++i)
        subtree.push_back(items_[i].get());
    return subtree;
}

int32_t ProjectAnalyser::NewId() const
{
    // Gaps are not filled: ids 3, 9 and 4 give 10. An empty list gives 1.
    int32_t greatest = 0;
    for (const auto& item : items_)
        greatest = std::max(greatest, item->id);
    return greatest + 1;
}

uint32_t ProjectAnalyser::GetRootKind() const
{
    // An empty project reports the kind that can't have children.
    return items_.empty() ? static_cast<uint32_t>(ItemKind::Meas) : kind_of(*items_[0]);
}

bool ProjectAnalyser::NameExists(int32_t parentId, const char* name, uint32_t codePage) const
{
    // The name passes through a real item, so it is decoded and stored just as a child's name
    // would be before the two are compared.
    k7700_item probe;
    probe.SetName(name, codePage);
    return ChildNamed(parentId, probe.GetName());
}

bool ProjectAnalyser::ChildNamed(int32_t parentId, const std::wstring& name) const
{
    for (const k7700_item* child : GetChildren(parentId)) {
        // An exact comparison, upper and lower case included, among the direct children; the same
        // name deeper in the tree is no clash.
        if (child->GetName() == name)
            return true;
    }
    return false;
}

uint8_t ProjectAnalyser::GetSubtreeStatus(int32_t id) const
{
    MeasuredTally tally;
    for (const k7700_item* item : GetSubtree(id)) {
        // Only measurements have a state to add; the other kinds in the subtree are passed over.
        if (is_meas(*item))
            tally.Add(item->data.definition.state);
    }
    return tally.Status(1);
}

bool ProjectAnalyser::HasData(int32_t id, bool withRecords) const
{
    // Without both parts there is no project folder to look in.
    if (root_.empty() || name_.empty())
        return false;
    const std::wstring folder = Folder();
    if (withRecords && is_dir(project_records_subdir(folder, id)))
        return true;
    // A data file must have content; an empty one doesn't count. Records and images count as soon
    // as their folder exists, even if nothing is in it.
    if (file_size(project_data_file(folder, id)) > 0)
        return true;
    return is_dir(project_images_subdir(folder, id));
}

bool ProjectAnalyser::IsKept(const k7700_item& item) const
{
    // The disk is consulted last, so it is touched just for inactive measurements. Such a
    // measurement is kept as long as it still has data.
    return !is_meas(item) || item.data.definition.active || HasData(item.id, true);
}

bool ProjectAnalyser::SubtreeHasData(int32_t id, bool withRecords) const
{
    for (const k7700_item* item : GetSubtree(id)) {
        if (is_meas(*item) && HasData(item->id, withRecords))
            return true;
    }
    return false;
}

bool ProjectAnalyser::HasPlaceWithValue(int32_t id) const
{
    for (const k7700_item* child : GetChildren(id)) {
        if (child->data.kind == ItemKind::MeasPlace && child->data.point.diameter.IsAbove(0.0))
            return true;
    }
    return false;
}

bool ProjectAnalyser::GetReference(int32_t id, Stream*& stream)
{
    stream = nullptr;
    if (!references_.IsOpen())
        return false;
    const std::optional<uint64_t> offset = references_.Find(id);
    // The stored offset is unsigned but the seek takes a signed one, so a value above INT64_MAX is
    // refused before the cast could make it negative.
    if (!offset || *offset > static_cast<uint64_t>(INT64_MAX) ||
        !references_.SeekBegin(static_cast<int64_t>(*offset)))
        return false;
    // The stream is this object's own and is shared by all callers: the next call moves its
    // position, so read the reference before asking for another.
    stream = &references_;
    return true;
}

// ------------------------------------------------------------------ editing

void ProjectAnalyser::RewriteIndexFrom(uint32_t position)
{
    // Entries of items before the position are still right and stay. This only sets entries; one
    // that belongs to a removed id has to be erased by the caller.
    for (uint32_t i = position; i < items_.size(); ++i)
        index_[items_[i]->id] = static_cast<int32_t>(i);
}

void ProjectAnalyser::PushBack(std::unique_ptr<k7700_item> item)
{
    // An item refers to the extension of the project that holds it. A copy from elsewhere would
    // still point to the other project's.
    item->extension = &extension_;
    index_[item->id] = static_cast<int32_t>(items_.size());
    items_.push_back(std::move(item));
    SetStructureModified();
}

void ProjectAnalyser::InsertAt(std::unique_ptr<k7700_item> item, uint32_t position)
{
    // A position past the end means append.
    position = std::min(position, static_cast<uint32_t>(items_.size()));
    item->extension = &extension_;
    items_.insert(items_.begin() + position, std::move(item));
    RewriteIndexFrom(position);
    SetStructureModified();
}

void ProjectAnalyser::InsertRangeAt(std::vector<std::unique_ptr<k7700_item>> items, uint32_t position)
{
    position = std::min(position, static_cast<uint32_t>(items_.size()));
    for (auto& item : items)
        item->extension = &extension_;
    items_.insert(items_.begin() + position, std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
    // One pass after the whole range is in covers both the new items and those moved back.
    RewriteIndexFrom(position);
    SetStructureModified();
}

void ProjectAnalyser::AddItem(const k7700_item* item, int32_t parentId)
{
    if (item == nullptr)
        return;
    // The caller keeps its item. The copy goes to the end of the list, so the depth-first order
    // holds only if items are added in that order or CheckTree runs afterwards.
    auto copy = std::make_unique<k7700_item>(*item);
    copy->parent = parentId;
    PushBack(std::move(copy));
}

uint32_t ProjectAnalyser::RemoveAt(uint32_t position)
{
    if (position >= items_.size())
        return static_cast<uint32_t>(items_.size());
    // Read before erase, which destroys the item.
    const int32_t id = items_[position]->id;
    items_.erase(items_.begin() + position);
    // Another item may carry the same id only in a damaged tree; keep its entry.
    const auto it = index_.find(id);
    if (it != index_.end() && it->second == static_cast<int32_t>(position))
        index_.erase(it);
    // Later items have moved forward by one. Only this one item goes; its descendants, if it has
    // some, stay in the list.
    RewriteIndexFrom(position);
    SetStructureModified();
    return static_cast<uint32_t>(items_.size());
}

void ProjectAnalyser::ReplaceAt(const k7700_item& item, uint32_t position, bool structural)
{
    if (position >= items_.size())
        return;
    k7700_item& stored = *items_[position];
    // Replacing an item with an equal one changes nothing, so the project isn't marked as
    // modified.
    if (&stored == &item || (stored == item && stored.extension == item.extension))
        return;
    stored = item;
    stored.extension = &extension_;
    // Flag 0 records a change of the structure, flag 1 one of an item's contents alone.
    flags_[structural ? 0 : 1] = 1;
}

int32_t ProjectAnalyser::UpdateItem(const k7700_item& item, bool structural)
{
    const uint32_t position = IndexOf(item.id);
    if (position >= items_.size())
        return kProjectNoItem;
    const k7700_item& stored = *items_[position];
    // Kind and parent are fixed here: a change of either could break the depth-first order without
    // the item having moved.
    if (stored.data.kind != item.data.kind)
        return kProjectKindMismatch;
    if (stored.parent != item.parent)
        return kProjectBadParent;
    // Data already stored was measured with the present cell type, so only a compatible type may
    // take its place. Without data the type is free.
    if (is_meas(stored) && HasData(stored.id, true) &&
        !DataCellTypeParam::IsCompatible(stored.data.definition.cell_type, item.data.definition.cell_type))
        return kProjectDataNotShared;
    ReplaceAt(item, position, structural);
    return kProjectOk;
}

int32_t ProjectAnalyser::InsertItem(k7700_item** out, int32_t parentId, int32_t positionId,
                                    const k7700_item& templ, bool checkName)
{
    // Cleared first, so a caller never sees a stale pointer after an error.
    if (out != nullptr)
        *out = nullptr;
    const k7700_item* parent = GetItem(parentId);
    if (const int32_t code = CheckParent(parent); code != kProjectOk)
        return code;
    // Exactly one level deeper: a skipped level would break the walks that compare kinds.
    if (kind_of(templ) != kind_of(*parent) + 1)
        return kProjectKindMismatch;
    if (checkName && ChildNamed(parentId, templ.GetName()))
        return kProjectNameExists;
    const k7700_item* sibling = GetChild(parentId, positionId);
    // Inserting behind a whole subtree keeps subtrees unbroken. With the parent at 3 and its
    // subtree ending at 9, a new last child goes to 9; behind a sibling at 4 with one descendant
    // at 5 it goes to 6. A positionId that is no child of this parent also means last.
    const uint32_t point =
        sibling != nullptr ? SubtreeEnd(IndexOf(positionId)) : SubtreeEnd(IndexOf(parentId));

    auto item = std::make_unique<k7700_item>(templ);
    item->id = NewId();
    item->parent = parentId;
    if (is_meas(*item)) {
        // A new measurement starts without a result, even when the template has one.
        item->data.definition.active = true;
        item->data.definition.state = 0;
        item->data.definition.ResetLastValue();
    }
    k7700_item* raw = item.get();
    InsertAt(std::move(item), point);
    if (out != nullptr)
        *out = raw;
    return kProjectOk;
}

int32_t ProjectAnalyser::CreateItem(k7700_item** out, int32_t parentId, int32_t positionId, const char* name,
                                    uint32_t codePage, bool checkName)
{
    if (out != nullptr)
        *out = nullptr;
    const k7700_item* parent = GetItem(parentId);
    if (parent == nullptr)
        return kProjectBadParent;
    if (checkName && NameExists(parentId, name, codePage))
        return kProjectNameExists;
    // May reach 4 when the parent is a measurement. The clamp to 3 below keeps the cast within the
    // known kinds, and the check after the branches then refuses the item.
    const uint32_t kind = kind_of(*parent) + 1;
    k7700_item templ;
    if (kind == static_cast<uint32_t>(ItemKind::MeasPlace)) {
        k7700_item::MakeDefaultMeasPlace(templ);
    } else if (kind == static_cast<uint32_t>(ItemKind::Meas)) {
        k7700_item::MakeDefaultMeas(templ);
        templ.data.definition.ResetLastValue();
    } else {
        templ = k7700_item::Default();
        templ.data.kind = static_cast<ItemKind>(std::min<uint32_t>(kind, 3));
        templ.data.machine_flag = 0;
    }
    if (kind > 3)
        return kProjectParentIsMeas;
    // The id is needed here for SetNameFromId. InsertItem asks for a new id again and gets the
    // same one, since nothing is added in between.
    templ.id = NewId();
    if (name != nullptr && name[0] != '\0')
        templ.SetName(name, codePage);
    else
        templ.SetNameFromId(0);
    // InsertItem repeats the name check, this time on the final name, so a name made from the id
    // is covered too.
    return InsertItem(out, parentId, positionId, templ, checkName);
}

void ProjectAnalyser::FreeItems()
{
    // Items and index go together. The modified flags stay as they are, unlike in Clear.
    items_.clear();
    index_.clear();
}

void ProjectAnalyser::Clear()
{
    FreeItems();
    SetStructureModified();
}

int32_t ProjectAnalyser::CheckTree()
{
    if (items_.empty())
        return kTreeOrderNoRoot;
    ItemLinks links;
    links.reserve(items_.size());
    for (const auto& item : items_)
        links.emplace_back(item->id, item->parent);
    std::vector<int32_t> order;
    const int32_t code = tree_order(links, index_, order);
    // An empty order with code 0 leaves the list as it is. On an error the items haven't been
    // moved either, so the tree stays usable for the caller's report.
    if (code != 0 || order.empty())
        return code;
    std::vector<std::unique_ptr<k7700_item>> sorted;
    sorted.reserve(order.size());
    for (int32_t from : order)
        sorted.push_back(std::move(items_[from]));
    items_ = std::move(sorted);
    // Cleared in full, so that no entry from before the sorting remains.
    index_.clear();
    RewriteIndexFrom(0);
    return kProjectOk;
}

} // namespace k7700

namespace k7700
{

int32_t ProjectAnalyser::RenameItem(int32_t parentId, int32_t id, const char* name, uint32_t codePage,
                                    bool checkName)
{
    const k7700_item* item = GetItem(id);
    if (item == nullptr)
        return kProjectNoItem;
    if (item->parent != parentId || GetItem(parentId) == nullptr)
        return kProjectBadParent;
    // The item is itself a child of this parent, so with the check on, its present name counts as
    // taken.
    if (checkName && NameExists(parentId, name, codePage))
        return kProjectNameExists;
    // The change is made on a copy: UpdateItem compares it with the stored item to see whether
    // something changed.
    k7700_item renamed = *item;
    renamed.SetName(name, codePage);
    return UpdateItem(renamed, true);
}

void ProjectAnalyser::Renumber(std::vector<std::unique_ptr<k7700_item>>& copies, size_t position,
                               int32_t& nextId)
{
    k7700_item& item = *copies[position];
    // Direct children, found by the old id before it changes.
    std::vector<uint32_t> children;
    // Must run before the ids change, because a child is recognised by its parent field, which
    // still holds the old id.
    for (EnumeratorChildren child(copies, static_cast<uint32_t>(position)); child.IsValid(); child.Next())
        children.push_back(child.Position());
    const int32_t oldId = item.id;
    const int32_t newId = nextId++;
    item.id = newId;
    for (const uint32_t i : children) {
        // The child gets its id, and its own children theirs, before its parent field is set. A
        // subtree 5, 8, 9, each under the one before, with nextId 20 becomes 20, 21 under 20, and
        // 22 under 21.
        Renumber(copies, i, nextId);
        copies[i]->parent = newId;
    }
    if (extension_.isObject() && extension_.isMember("limits")) {
        Json::Value& limits = extension_["limits"];
        const std::string oldKey = std::to_string(oldId);
        // Limits are kept by item id, so the copy needs an entry of its own under the new id. The
        // source's entry stays, and the extension counts as modified only if something was copied.
        if (limits.isObject() && limits.isMember(oldKey) && !limits[oldKey].isNull()) {
            limits[std::to_string(newId)] = Json::Value(limits[oldKey]);
            extension_modified_ = true;
        }
    }
}

int32_t ProjectAnalyser::CopyItem(k7700_item** out, int32_t parentId, int32_t sourceId, const char* name,
                                  uint32_t codePage)
{
    if (out != nullptr)
        *out = nullptr;
    const k7700_item* parent = GetItem(parentId);
    if (const int32_t code = CheckParent(parent); code != kProjectOk)
        return code;
    if (NameExists(parentId, name, codePage))
        return kProjectNameExists;
    const uint32_t position = IndexOf(sourceId);
    if (position >= items_.size())
        return kProjectNoItem;
    const uint32_t end = SubtreeEnd(position);
    std::vector<std::unique_ptr<k7700_item>> copies;
    for (uint32_t i = position; i < end; ++i) {
        const k7700_item& item = *items_[i];
        // Inactive measurements are not copied. If the source is one itself, nothing is left and
        // the result is kProjectNoItem.
        if (is_meas(item) && !item.data.definition.active)
            continue;
        auto copy = std::make_unique<k7700_item>(item);
        // Drops the links of the source. FindByCellId returns the first match, so two items with
        // the same cell id could not be told apart.
        copy->link_id = 0;
        copy->cell_id = 0;
        copy->link_data = 0;
        if (is_meas(*copy))
            copy->data.definition.ClearOwned();
        copies.push_back(std::move(copy));
    }
    if (copies.empty())
        return kProjectNoItem;
    // The first id lies above all those in the list and the rest count up from it, so no new id
    // meets an old one.
    int32_t nextId = NewId();
    Renumber(copies, 0, nextId);
    copies[0]->SetName(name, codePage);
    // Taken before the move. The pointer stays valid, as only ownership passes to the list.
    k7700_item* first = copies[0].get();
    // The copies go in directly behind the source's subtree and in its order, so they form one
    // unbroken run.
    uint32_t at = end;
    for (auto& copy : copies) {
        copy->extension = &extension_;
        items_.insert(items_.begin() + at, std::move(copy));
        ++at;
    }
    RewriteIndexFrom(end);
    SetStructureModified();
    if (out != nullptr)
        *out = first;
    return kProjectOk;
}

void ProjectAnalyser::SwapAt(uint32_t position, uint32_t other)
{
    if (position >= items_.size() || other >= items_.size())
        return;
    std::swap(items_[position], items_[other]);
    // Both index entries are rewritten after the swap, each from the item now at that position, so
    // swapping an item with itself does no harm either.
    index_[items_[position]->id] = static_cast<int32_t>(position);
    index_[items_[other]->id] = static_cast<int32_t>(other);
    SetStructureModified();
}

int32_t ProjectAnalyser::SwapItems(int32_t parentId, int32_t id, int32_t otherId)
{
    const uint32_t a = IndexOf(id);
    const uint32_t b = IndexOf(otherId);
    if (a >= items_.size() || b >= items_.size())
        return kProjectNoItem;
    // Both have to be children of the same named parent; otherwise the swap would carry an item
    // into another subtree.
    if (items_[a]->parent != parentId || items_[b]->parent != parentId)
        return kProjectBadParent;
    SwapAt(a, b);
    return kProjectOk;
}

k7700_item* ProjectAnalyser::GetMachine(int32_t id) const
{
    uint32_t position = IndexOf(id);
    // Never more steps than items: a damaged parent chain may hold a cycle.
    for (size_t steps = 0; steps <= items_.size(); ++steps) {
        // Also ends the climb when a parent id names no item.
        if (position >= items_.size())
            return nullptr;
        const k7700_item& item = *items_[position];
        // Tested before climbing, so a machine is its own answer. If the root is reached and is no
        // machine, the result is null.
        if (item.data.kind == ItemKind::Machine)
            return items_[position].get();
        if (position == 0)
            return nullptr;
        position = IndexOf(item.parent);
    }
    return nullptr;
}

k7700_item* ProjectAnalyser::GetNextSibling(int32_t parentId, int32_t id) const
{
    const uint32_t position = IndexOf(id);
    if (position >= items_.size() || items_[position]->parent != parentId)
        return nullptr;
    for (EnumeratorSiblings sibling(items_, position); sibling.IsValid(); sibling.Next()) {
        k7700_item* item = sibling.Current();
        // Inactive measurements are passed over, so the result may be several places further on.
        if (is_meas(*item) && !item->data.definition.active)
            continue;
        return item;
    }
    return nullptr;
}

k7700_item* ProjectAnalyser::FindByCellId(int32_t cellId) const
{
    for (const auto& item : items_) {
        // Measurements are left out even if their cell_id matches.
        if (!is_meas(*item) && item->cell_id == cellId)
            return item.get();
    }
    return nullptr;
}

bool ProjectAnalyser::IsRootLinked() const
{
    const k7700_item* root = GetRoot();
    // Either of the two ids is enough to count as linked; an empty project is not linked.
    return root != nullptr && (root->cell_id != 0 || root->link_id != 0);
}

bool ProjectAnalyser::IsMachineTree() const
{
    const k7700_item* root = GetRoot();
    // True for a root of the two topmost kinds, 0 and 1; an empty project has no root and gives
    // false.
    return root != nullptr && kind_of(*root) < 2;
}

} // namespace k7700
