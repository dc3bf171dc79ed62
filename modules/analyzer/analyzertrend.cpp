// Continuous saving of the analyser: while it is on, every completed record
// is appended to its cell's data file at once, in the actual project or, in
// run-up mode, in a time-stamped trend sub-project inside the project
// folder. The write budget decides when a new piece is due; the page
// switches pieces by stopping and starting again.

#include <algorithm>
#include <mutex>

#include "core/base/filetimes.h"
#include "core/base/textconv.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/trendname.h"
#include "model/buffer/writebudget.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "modules/analyzer/analyzer.h"
#include "modules/analyzer/analyzerset.h"
#include "text/langtexts.h"

using k7700::DataBuffer;
using k7700::ItemKind;
using k7700::k7700_item;
using k7700::ProjectAnalyser;

namespace
{

// Failures of continuous saving: logged, and the hardware modules stop.
void fail(const wchar_t* format, const std::wstring& detail = std::wstring())
{
    // The detail is passed for every format. A format without a placeholder simply leaves the
    // extra argument unused, but one that has a placeholder must have exactly one, for a wide
    // string.
    MainLog.LogFormat(0, format, detail.c_str());
    k7700::WriteBudget::Instance().SetWriteFailed(true);
}

sys::SYSTEMTIME calendar_of(const sys::FILETIME& t)
{
    sys::SYSTEMTIME st{};
    sys::FileTimeToSystemTime(t, st);
    return st;
}

std::wstring seconds_name(const sys::SYSTEMTIME& st)
{
    CString text;
    // The zero padding gives each field a fixed width, so comparing two names as text also
    // compares their times. ReadTrendList sorts by this.
    text.Format(L"%04d_%02d_%02d_%02d_%02d_%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
    return std::wstring(text);
}

std::wstring millis(const wchar_t* format, const sys::SYSTEMTIME& st)
{
    CString text;
    // The format must hold a single integer placeholder: 7 ms with "_%03d" gives "_007".
    text.Format(format, st.wMilliseconds);
    return std::wstring(text);
}

bool can_save_continuously(const DataBuffer* cell)
{
    // The cell's item is read under its lock, since the cell may be in use by other threads while
    // saving is switched on.
    std::lock_guard guard(cell->lock);
    return cell->GetItem().typeParam.dataType != k7700::DT_RECORD;
}

} // namespace

// Builds two names from the same times: the folder name stops at seconds, the current name adds
// milliseconds. For a split at 10:00:00.250 the folder ends in "10_00_00" and the current name in
// "10_00_00_250". With both times, the present time comes first and the split time second.
TrendNames make_trend_names(const sys::FILETIME& splitTime, bool bothTimes, const sys::FILETIME& nowLocal)
{
    const sys::SYSTEMTIME split = calendar_of(splitTime);
    TrendNames names;
    if (!bothTimes) {
        names.folder = seconds_name(split);
        names.current = names.folder + millis(L"_%03d", split);
        return names;
    }
    const sys::SYSTEMTIME now = calendar_of(nowLocal);
    names.folder = seconds_name(now) + L"_" + seconds_name(split);
    names.current =
        seconds_name(now) + millis(L"_%03d_", now) + seconds_name(split) + millis(L"_%03d", split);
    return names;
}

void Analyzer::StartContinuousSaving(bool runUp)
{
    // Stored before any check because StopContinuousSaving chooses its branch by this flag, even
    // after a start that gave up early.
    runUpSaving_ = runUp;
    if (treeActual_ == nullptr) {
        fail(L"ERR START CONT SAVING: m_treeActual == NULL");
        return;
    }
    if (setActual_ == nullptr) {
        fail(L"ERR START CONT SAVING: m_setActual == NULL");
        return;
    }
    k7700::WriteBudget& budget = k7700::WriteBudget::Instance();
    sys::FILETIME splitTime{};
    bool bothTimes = false;
    {
        // The time and the naming mode are copied together under the lock, so they belong to the
        // same split. The lock is released before the slow work on folders and files begins.
        std::lock_guard guard(budget.lock);
        if (!budget.enabled) {
            budget.writeFailed = 1;
            MainLog.LogFormat(0, L"ERR START CONT SAVING: runup checker not used");
            return;
        }
        splitTime = budget.reachedTime;
        bothTimes = budget.rangeNames != 0;
    }
    const std::wstring projectPath = treeActual_->Folder();

    if (!runUp) {
        const std::wstring dataFolder = k7700::project_data_dir(projectPath);
        if (!k7700::is_dir(dataFolder) && k7700::create_dirs(dataFolder) != 0)
            return;
        // Unmeasured cells and those of the DT_RECORD type get no file. One file that fails to
        // open raises the failure flag, but the loop goes on and the other cells are still opened.
        for (DataBuffer* cell : setActual_->Cells()) {
            if (!can_save_continuously(cell) || !setActual_->IsMeasured(cell))
                continue;
            if (!cell->OpenDataFileAppend(dataFolder))
                fail(L"ERR START CONT SAVING: datafile not opened (%s)", dataFolder);
        }
        if (treeActual_->IsStructureModified()) {
            const int32_t code = treeActual_->Save();
            // Set whatever code Save returned, so the project counts as changed even if the script
            // could not be written.
            projectChanged_ = true;
            if (code != k7700::kProjectOk) {
                // Building the error logs it; saving goes on without the
                // new script.
                if (const auto cause = utils::MakeError(code))
                    utils::UtilsError(lang::Messages::ErrSavingProject(),
                                      L"Error while saving project script", *cause);
            }
        }
        return;
    }

    sys::FILETIME now{};
    k7700::now_local(now);
    const TrendNames names = make_trend_names(splitTime, bothTimes, now);
    k7700::set_current_trend_name(names.current);
    // The piece lies directly inside the project folder under its timestamp name, which is where
    // ReadTrendList and OpenTrendReference look for it.
    const std::wstring folder = k7700::join_path(projectPath, names.folder);
    projectChanged_ = true;
    if (k7700::create_dirs(folder) != 0) {
        fail(L"ERR START CONT SAVING: datadir not created (%s)", folder);
        return;
    }
    const std::wstring dataFolder = k7700::project_data_dir(folder);
    if (!k7700::is_dir(dataFolder) && k7700::create_dirs(dataFolder) != 0)
        return;
    // The sub-project is built in memory with the point at its root, and the opened cells are
    // added below that point. It reaches the disk in one go through SaveAs at the end.
    treeTrend_ = std::make_unique<ProjectAnalyser>();
    k7700_item* point = setActual_->GetPoint();
    treeTrend_->NewInMemory(point);
    for (DataBuffer* cell : setActual_->Cells()) {
        if (!can_save_continuously(cell) || !setActual_->IsMeasured(cell))
            continue;
        if (!cell->OpenDataFileAppend(dataFolder)) {
            fail(L"ERR START CONT SAVING: datafile not opened (%s)", dataFolder);
            // A cell whose file did not open is left out of the sub-project, so the saved tree
            // lists no cell that lacks its data file.
            continue;
        }
        treeTrend_->AddItem(treeActual_->GetItem(AnalyzerSet::CellId(cell)), point->id);
    }
    if (treeTrend_->SaveAs(projectPath, names.folder) != k7700::kProjectOk)
        fail(L"ERR START CONT SAVING: trend not saved");
}

void Analyzer::StopContinuousSaving()
{
    if (setActual_ == nullptr)
        return;
    // The files are closed before the folder is inspected and perhaps deleted below; Windows does
    // not normally remove a directory while a file in it is open.
    for (DataBuffer* cell : setActual_->Cells())
        cell->CloseDataFile();
    if (runUpSaving_ && treeTrend_ != nullptr) {
        // The sub-project describes the cells as they are now.
        treeTrend_->Clear();
        const k7700_item* point = setActual_->GetPoint();
        // The point goes in first with parent 0, because the cells added next name its id as their
        // parent.
        treeTrend_->AddItem(point, 0);
        for (const DataBuffer* cell : setActual_->Cells()) {
            if (setActual_->IsMeasured(cell))
                treeTrend_->AddItem(treeActual_->GetItem(AnalyzerSet::CellId(cell)), point->id);
        }
        projectChanged_ = true;
        const std::wstring folder = treeTrend_->Folder();
        if (k7700::is_dir_empty(k7700::project_data_dir(folder))) {
            // A piece that received no data leaves nothing behind.
            k7700::delete_dir_code(folder, nullptr);
        } else if (treeTrend_->Save() != k7700::kProjectOk) {
            fail(L"ERR STOP CONT SAVING: trend not saved");
        }
        // Dropping the tree ends the piece. A second stop then closes the cells again but finds no
        // sub-project, and so neither saves nor deletes anything.
        treeTrend_.reset();
        return;
    }
    // In normal mode the start may have created the data folder without a record ever arriving. It
    // is removed only while empty, so stored data stays untouched.
    if (!runUpSaving_ && treeActual_ != nullptr) {
        const std::wstring dataFolder = k7700::project_data_dir(treeActual_->Folder());
        if (k7700::is_dir(dataFolder) && k7700::is_dir_empty(dataFolder))
            k7700::delete_dir_if_empty(dataFolder);
    }
}

// ------------------------------------------------------------ the trend list

void Analyzer::ReadTrendList()
{
    // The old list goes first, so a project that is closed or has no folder yet leaves an empty
    // list.
    trendList_.clear();
    if (treeActual_ == nullptr || treeActual_->Folder().empty())
        return;
    k7700::DirIterator it(treeActual_->Folder());
    while (it.Next()) {
        if (it.IsDirectory() && k7700::is_timestamp_name(it.GetName().c_str()))
            trendList_.push_back(CString(it.GetName()));
    }
    // The names are ASCII digits and underscores: code-unit order is time
    // order.
    std::stable_sort(trendList_.begin(), trendList_.end(),
                     [](const CString& a, const CString& b) { return std::wstring(a) < std::wstring(b); });
}

// Looks at the disk itself and stops at the first match, so the answer does not depend on an
// earlier call to ReadTrendList.
bool Analyzer::HasTrendSubprojects() const
{
    if (treeActual_ == nullptr || treeActual_->Folder().empty())
        return false;
    k7700::DirIterator it(treeActual_->Folder());
    while (it.Next()) {
        if (it.IsDirectory() && k7700::is_timestamp_name(it.GetName().c_str()))
            return true;
    }
    return false;
}

CString Analyzer::GetLastTrendName() const
{
    // The list is sorted by ascending time, so its last entry is the newest piece, as of the
    // latest ReadTrendList.
    return trendList_.empty() ? CString() : trendList_.back();
}

CString Analyzer::GetTrendName(size_t index) const
{
    return index < trendList_.size() ? trendList_[index] : CString();
}

// Loads a trend piece as the reference and fits it to the open set. The order is fixed: project,
// then its point, then the set, then the data. A failure before the data step closes whatever was
// built, so no half-open reference remains.
bool Analyzer::OpenTrendReference(const wchar_t* name)
{
    // The old reference is closed before the name is read, so the name must not point into text
    // that the old reference owns.
    CloseReference();
    if (treeActual_ == nullptr || setActual_ == nullptr || name == nullptr || name[0] == L'\0')
        return false;
    const std::wstring projectPath = treeActual_->Folder();
    if (projectPath.empty())
        return false;
    treeReference_ = std::make_unique<ProjectAnalyser>();
    if (treeReference_->Load(projectPath, name, false) != k7700::kProjectOk) {
        CloseReference();
        return false;
    }
    const k7700_item* first = treeReference_->ItemAt(0);
    k7700_item* point = first != nullptr ? treeReference_->GetItem(first->id) : nullptr;
    // The first item has to be a measurement place, the form in which StartContinuousSaving writes
    // a piece; other projects are refused.
    if (point == nullptr || point->data.kind != ItemKind::MeasPlace) {
        CloseReference();
        return false;
    }
    setReference_ = std::make_unique<AnalyzerSet>();
    if (!setReference_->Open(treeReference_.get(), point, false)) {
        CloseReference();
        return false;
    }
    // The result is kept and returned last. If loading fails the caller gets false, yet the
    // references and the matching still run and the reference stays open.
    const bool loaded = setReference_->LoadData();
    setReference_->LoadReferences(*treeActual_);
    setReference_->MatchTo(*setActual_);
    return loaded;
}

bool Analyzer::DeleteTrendSubproject(const wchar_t* name, std::vector<CString>* errors)
{
    if (treeActual_ == nullptr || name == nullptr)
        return false;
    // A piece that is open as the reference is refused without an error text; it has to be closed
    // before its folder can go.
    if (IsReferenceProject(name))
        return false;
    // Only a folder of the project itself: a name that leads elsewhere is
    // refused before anything is deleted.
    if (!k7700::is_valid_file_name(name)) {
        Report(k7700::kProjectInvalidName, errors);
        return false;
    }
    const int code = k7700::delete_dir_code(k7700::join_path(treeActual_->Folder(), name), nullptr);
    if (!Report(code, errors))
        return false;
    // trendList_ is left as it was, so a caller showing the list has to run ReadTrendList again.
    projectChanged_ = true;
    return true;
}

// Compares the text of the names, not the pointers, and needs both the reference project and its
// set to be present.
bool Analyzer::IsReferenceProject(const wchar_t* name) const
{
    return name != nullptr && setReference_ != nullptr && treeReference_ != nullptr &&
           treeReference_->Name() == name;
}

CString Analyzer::GetReferenceProjectName() const
{
    if (setReference_ == nullptr || treeReference_ == nullptr)
        return CString();
    return CString(treeReference_->Name());
}
