// The analyser model's moves through the project tree and its edits of the
// tree, all relative to the current item.

#include <string>

#include "core/fs/filesystem.h"
#include "files/utilserror.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/analyzerset.h"
#include "platform/sys/codepage.h"

using k7700::ItemKind;
using k7700::k7700_item;
using k7700::ProjectAnalyser;

namespace
{

bool is_meas(const k7700_item* item)
{
    return item != nullptr && item->data.kind == ItemKind::Meas;
}

std::string utf8_of(const CString& text)
{
    return sys::wide_to_utf8(std::wstring(text));
}

// A new measurement takes the caller's definition when one is given.
void give_definition(ProjectAnalyser& project, const k7700_item* item,
                     const k7700::MeasDefinition* definition)
{
    if (!is_meas(item) || definition == nullptr)
        return;
    // The edit is made on a copy and handed to UpdateItem, so the project itself takes in the
    // change and the item is not altered behind its back.
    k7700_item updated = *item;
    updated.data.definition = *definition;
    project.UpdateItem(updated, true);
}

} // namespace

// Turns a project result code into a bool and, on failure, appends its text to the caller's list.
// The list may be null; the failure then shows in the return value alone.
bool Analyzer::Report(int32_t code, std::vector<CString>* errors)
{
    if (code == k7700::kProjectOk)
        return true;
    if (errors != nullptr)
        errors->push_back(CString(utils::InterfaceErrorText(code)));
    return false;
}

// ------------------------------------------------------------ navigation

k7700_item* Analyzer::EnterChild(int32_t id)
{
    // The set is closed before any check, so it is gone even when the move is refused and the
    // current item stays the same.
    CloseSet();
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return currentItem_;
    // A measurement place is the deepest level the current item can reach. Its measurements are
    // handled as children of it and are not entered, which the test on the child below enforces
    // too.
    if (currentItem_->data.kind == ItemKind::MeasPlace)
        return currentItem_;
    k7700_item* child = treeActual_->GetChild(currentItem_->id, id);
    if (child != nullptr && !is_meas(child))
        currentItem_ = child;
    return currentItem_;
}

k7700_item* Analyzer::GoToParent()
{
    CloseSet();
    if (treeActual_ == nullptr || currentItem_ == nullptr || IsAtRootLevel())
        return currentItem_;
    k7700_item* parent = treeActual_->GetParent(currentItem_->id);
    // The move is made only if the item returned really carries the id recorded as this item's
    // parent; otherwise the current item stays where it is.
    if (parent != nullptr && parent->id == currentItem_->parent && !is_meas(parent))
        currentItem_ = parent;
    return currentItem_;
}

// Compares kinds, not ids: an item of the same kind as the first item in the tree counts as root
// level, even if it is not that first item. GoToParent stops there.
bool Analyzer::IsAtRootLevel() const
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return false;
    const k7700_item* first = treeActual_->ItemAt(0);
    return first != nullptr && first->data.kind == currentItem_->data.kind;
}

k7700_item* Analyzer::GetChild(int32_t id) const
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return nullptr;
    return treeActual_->GetChild(currentItem_->id, id);
}

k7700_item* Analyzer::GetNextChild(int32_t id) const
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return nullptr;
    return treeActual_->GetNextSibling(currentItem_->id, id);
}

k7700_item* Analyzer::GetMachine() const
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return nullptr;
    return treeActual_->GetMachine(currentItem_->id);
}

void Analyzer::GetChildren(std::vector<k7700_item*>& children, int32_t parentId) const
{
    // Clearing first means that a caller who reuses a vector gets an empty list, not the old one,
    // when no project is open.
    children.clear();
    if (treeActual_ != nullptr)
        children = treeActual_->GetChildren(parentId);
}

void Analyzer::GetCurrentChildren(std::vector<k7700_item*>& children) const
{
    children.clear();
    if (treeActual_ != nullptr && currentItem_ != nullptr)
        children = treeActual_->GetChildren(currentItem_->id);
}

uint8_t Analyzer::GetMeasuredState(int32_t id) const
{
    return treeActual_ != nullptr ? treeActual_->GetSubtreeStatus(id) : 0;
}

bool Analyzer::ItemHasStoredData(int32_t id, bool deep) const
{
    return treeActual_ != nullptr && treeActual_->SubtreeHasData(id, deep);
}

// ------------------------------------------------------------ editing

k7700_item* Analyzer::AddChild(const CString& name, int32_t afterId, const k7700::MeasDefinition* definition,
                               std::vector<CString>* errors)
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return nullptr;
    k7700_item* created = nullptr;
    // The name travels as UTF-8 together with its code page. The temporary string behind c_str()
    // lives until the end of this full statement, so the pointer holds for the call but must not
    // be kept after it.
    const int32_t code = treeActual_->CreateItem(&created, currentItem_->id, afterId, utf8_of(name).c_str(),
                                                 sys::CP_UTF8, true);
    if (!Report(code, errors))
        return nullptr;
    // A success code without an item is turned into an error of its own, so the caller finds a
    // text in the list along with the null result.
    if (created == nullptr) {
        Report(k7700::kProjectNoItem, errors);
        return nullptr;
    }
    // The definition can be applied only now, because the item has to exist in the project before
    // UpdateItem can find it.
    give_definition(*treeActual_, created, definition);
    return created;
}

k7700_item* Analyzer::InsertItemCopy(const k7700_item& templ, int32_t afterId, std::vector<CString>* errors)
{
    if (currentItem_ == nullptr)
        return nullptr;
    return InsertItemCopyUnder(templ, currentItem_->id, afterId, errors);
}

k7700_item* Analyzer::InsertItemCopyUnder(const k7700_item& templ, int32_t parentId, int32_t afterId,
                                          std::vector<CString>* errors, bool checkName)
{
    // A current item is required even though the parent is passed explicitly, so nothing can be
    // inserted while the analyser has no position in the tree.
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return nullptr;
    k7700_item* created = nullptr;
    if (!Report(treeActual_->InsertItem(&created, parentId, afterId, templ, checkName), errors))
        return nullptr;
    return created;
}

// Places the copy under the current item, whatever parent the source has, and then replaces the
// copied definition if the caller supplies another one.
k7700_item* Analyzer::CopyItem(int32_t sourceId, const CString& name, const k7700::MeasDefinition* definition,
                               std::vector<CString>* errors)
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return nullptr;
    k7700_item* created = nullptr;
    const int32_t code =
        treeActual_->CopyItem(&created, currentItem_->id, sourceId, utf8_of(name).c_str(), sys::CP_UTF8);
    if (!Report(code, errors) || created == nullptr)
        return nullptr;
    give_definition(*treeActual_, created, definition);
    return created;
}

void Analyzer::SetMeasDefinition(int32_t id, const k7700::MeasDefinition& definition)
{
    k7700_item* item = GetChild(id);
    // GetChild returns null without a project or a current item, so passing this test also proves
    // that treeActual_ may be dereferenced below.
    if (!is_meas(item))
        return;
    k7700_item updated = *item;
    updated.data.definition = definition;
    treeActual_->UpdateItem(updated, true);
}

// The id is looked up together with the current item's id, as in the other edits here, so callers
// must first navigate to the parent of the item they want to change.
bool Analyzer::RenameChild(int32_t id, const CString& name, std::vector<CString>* errors)
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return false;
    return Report(treeActual_->RenameItem(currentItem_->id, id, utf8_of(name).c_str(), sys::CP_UTF8, true),
                  errors);
}

bool Analyzer::DeleteItem(int32_t id, std::vector<CString>* errors)
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return false;
    return Report(treeActual_->DeleteItemFully(currentItem_->id, id), errors);
}

bool Analyzer::DeleteItemData(int32_t id, std::vector<CString>* errors)
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return false;
    // The last argument tells the project whether a set is open at the moment, which is the one
    // thing this call passes beyond the two ids.
    return Report(treeActual_->DeleteMeasurementData(currentItem_->id, id, setActual_ != nullptr), errors);
}

bool Analyzer::ClearChecks(int32_t id, std::vector<CString>* errors)
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return false;
    return Report(treeActual_->ClearChecks(currentItem_->id, id), errors);
}

// Compares the names exactly, with no folding of case: next to a child "Pump", the name "pump" is
// still reported as free.
bool Analyzer::HasChildNamed(const CString& name) const
{
    if (treeActual_ == nullptr || currentItem_ == nullptr)
        return false;
    const std::wstring wanted(name);
    for (const k7700_item* child : treeActual_->GetChildren(currentItem_->id)) {
        if (child->GetName() == wanted)
            return true;
    }
    return false;
}

CString Analyzer::MakeUniqueChildName(const CString& base) const
{
    // The lambda lets the shared name generator test each candidate against the children of the
    // current item. Without a project or current item no name counts as taken.
    return make_unique_name(base, [this](const CString& name) { return HasChildNamed(name); });
}

bool Analyzer::HasCellNamed(const CString& name) const
{
    return setActual_ != nullptr && setActual_->HasCellNamed(name);
}

CString Analyzer::MakeUniqueCellName(const CString& base) const
{
    // With no set open there is nothing to collide with, so the base name comes back unchanged.
    return setActual_ != nullptr ? setActual_->MakeUniqueCellName(base) : base;
}

// ------------------------------------------------------------ names

CString Analyzer::GetProjectName() const
{
    return treeActual_ != nullptr ? CString(treeActual_->Name()) : CString();
}

CString Analyzer::GetProjectPath() const
{
    return treeActual_ != nullptr ? CString(treeActual_->Folder()) : CString();
}

// Climbs from the item towards the root, putting each name in front of the text so far. In a
// project "Plant", an item "Pump" below "Hall" gives "Pump", then "Hall/Pump", and finally
// "Plant/Hall/Pump". A null item, or one of the top-level kind, gives just "Plant".
CString Analyzer::GetItemPathText(const k7700_item* item) const
{
    if (treeActual_ == nullptr)
        return CString();
    const k7700_item* first = treeActual_->ItemAt(0);
    std::wstring path;
    // The top-level item stands for the project itself and adds no name.
    for (const k7700_item* at = item;
         at != nullptr && (first == nullptr || at->data.kind != first->data.kind);) {
        path = path.empty() ? at->GetName() : at->GetName() + L"/" + path;
        const k7700_item* parent = treeActual_->GetParent(at->id);
        // An item that is returned as its own parent ends the climb; without this test the loop
        // would run forever.
        at = parent != at ? parent : nullptr;
    }
    return path.empty() ? CString(treeActual_->Name()) : CString(treeActual_->Name() + L"/" + path);
}

CString Analyzer::GetSetPathText() const
{
    const k7700_item* point = GetSetPoint();
    // While no set is open the current item takes the place of the point, so the text still tells
    // where the user is.
    return GetItemPathText(point != nullptr ? point : currentItem_);
}

CString Analyzer::GetSetTitle() const
{
    const k7700_item* point = GetSetPoint();
    if (point == nullptr)
        return CString();
    // When the top level is itself a point, the project name is used as the title in place of the
    // point's own name.
    return topLevelNotAPoint_ ? CString(point->GetName()) : GetProjectName();
}

CString Analyzer::GetProjectTitle() const
{
    if (treeActual_ == nullptr)
        return CString();
    // Differs from GetSetTitle when no set is open: a project whose top level is a point still
    // gives its name here, while GetSetTitle gives an empty text.
    if (!topLevelNotAPoint_)
        return GetProjectName();
    const k7700_item* point = GetSetPoint();
    return point != nullptr ? CString(point->GetName()) : CString();
}

// ------------------------------------------------------------ extras

ProjectAnalyser* Analyzer::AlarmProject() const
{
    // An open reference project takes precedence, so limits are then read from it and written to
    // it, not to the actual project. Both GetItemAlarms and SetItemAlarms go through here and
    // therefore agree. GetAlarmDefinitions does not, and reads the actual project.
    return treeReference_ != nullptr ? treeReference_.get() : treeActual_.get();
}

Json::Value Analyzer::GetAlarmDefinitions() const
{
    return treeActual_ != nullptr ? treeActual_->GetAlarms() : Json::Value();
}

void Analyzer::GetItemAlarms(Json::Value& alarms, int32_t id) const
{
    const ProjectAnalyser* project = AlarmProject();
    // The output is overwritten in either case, so limits of a previously shown item cannot remain
    // when no project is open.
    alarms = project != nullptr ? project->GetLimits(id) : Json::Value();
}

void Analyzer::SetItemAlarms(int32_t id, const Json::Value& alarms, const Json::Value& definitions)
{
    if (ProjectAnalyser* project = AlarmProject())
        project->SetLimits(id, alarms, definitions);
}

void Analyzer::SetProjectExtra(const char* key, const Json::Value& value)
{
    if (treeActual_ != nullptr)
        treeActual_->SetExtension(key, value);
}

Json::Value Analyzer::GetProjectExtra(const char* key) const
{
    // A null JSON value stands for "no project"; callers have to accept it as well as real
    // content.
    return treeActual_ != nullptr ? treeActual_->GetExtension(key) : Json::Value();
}
