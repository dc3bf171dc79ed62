/*
 * Writes projects into a target folder in three jobs: one builds a new project from live buffers,
 * one copies projects by name, and one turns subtrees of an open project into projects. Init
 * stores the input and sets the progress total, so it has to precede Run, which ends with a short
 * pause and Finish on every path. The two copiers work item by item, stop between items when asked
 * to, and put each failure to the user as a choice between skip and cancel. They share
 * settle_existing for a name already taken, and reach it through CopyQuestions.
 */
#include "modules/analyzer/analyzerexport.h"

#include <functional>
#include <memory>
#include <mutex>

#include "core/fs/filesystem.h"
#include "files/utilserror.h"
#include "model/buffer/databuffer.h"
#include "model/project/project.h"
#include "model/project/projectnames.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"

using k7700::DataBuffer;
using k7700::ProjectAnalyser;

namespace
{

// WriteProject returns this one code whichever step failed; Run turns it into text for the user.
constexpr int32_t kWritingError = 24;
constexpr const wchar_t* kUnfinishedMarker = L"error.kr7";
// The pauses that leave the final percentage on screen.
constexpr uint32_t kExportPauseMs = 500;
constexpr uint32_t kCopyPauseMs = 1000;

// The name is the only argument passed, so the format may ask for no more than one string.
std::wstring formatted(const std::wstring& format, const std::wstring& name)
{
    CString text;
    text.Format(format.c_str(), name.c_str());
    return std::wstring(text);
}

// "<first line>\n<the code's text>".
std::wstring with_code(const std::wstring& line, int32_t code)
{
    return line + L"\n" + utils::InterfaceErrorText(code);
}

// What a copy does with a target that exists: true to go on (after
// deleting it, or under the new name in `name`), false to skip; `cancel`
// set ends the job. A target that is the source itself (`isSource`) is
// never deleted: Rewrite then skips.
template <class Job>
bool settle_existing(Job& job, const std::wstring& target, std::wstring& name, bool& cancel,
                     bool isSource = false)
{
    // A skip and a cancel both return false, so this flag is all that tells them apart for the
    // caller.
    cancel = false;
    const std::wstring path = k7700::join_path(target, name);
    if (!k7700::exists(path))
        return true;
    const uint32_t answer = job.AskExists(name);
    if (answer == PROCESSOR_CANCEL) {
        cancel = true;
        return false;
    }
    if (answer == PROCESSOR_REWRITE) {
        if (isSource)
            return false;
        k7700::delete_path(path, nullptr);
        return true;
    }
    if (answer == PROCESSOR_RENAME) {
        name = job.TakeNewName();
        return true;
    }
    // Any other answer, skip included, leaves the target untouched, with `cancel` still false.
    return false;
}

} // namespace

// ------------------------------------------------------------ export

AnalyzerBufExporter::~AnalyzerBufExporter()
{
    // Called here because the members that Run uses are destroyed before the base destructor
    // starts.
    Cancel();
}

// A null folder or name becomes empty, and WriteProject refuses an empty name. The whole export
// counts as one step, so the total is 1 however many buffers there are.
void AnalyzerBufExporter::Init(const wchar_t* folder, const wchar_t* name,
                               const k7700::MeasPointSettings& pointSettings,
                               const std::vector<DataBuffer*>& buffers)
{
    folder_ = folder != nullptr ? folder : L"";
    name_ = name != nullptr ? name : L"";
    pointSettings_ = pointSettings;
    buffers_ = buffers;
    SetDone(0);
    SetTotal(1);
}

void AnalyzerBufExporter::Run()
{
    if (buffers_.empty() || buffers_.front() == nullptr) {
        Ask(L"Error pointer", PROCESSOR_OK);
    } else {
        const int32_t code = WriteProject(folder_, name_, pointSettings_, buffers_);
        // Only success moves the progress, from 0 to 1 of 1; after a failure it stays at 0 while
        // the error is shown.
        if (code == k7700::kProjectOk)
            SetDone(1);
        else
            Ask(utils::InterfaceErrorText(code), PROCESSOR_OK);
    }
    sys::clock().sleep_ms(kExportPauseMs);
    Finish();
}

// The marker file goes in first and comes out last, so a run cut short in between leaves a folder
// that still carries it. Every pointer in `buffers` must be valid, because each one is
// dereferenced here.
int32_t AnalyzerBufExporter::WriteProject(const std::wstring& folder, const std::wstring& name,
                                          const k7700::MeasPointSettings& pointSettings,
                                          const std::vector<DataBuffer*>& buffers)
{
    const std::wstring project = k7700::join_path(folder, name);
    // A folder that exists already is someone else's: it is left alone.
    if (name.empty() || k7700::exists(project) || k7700::create_dirs(project) != 0)
        return kWritingError;
    // Deletes the whole folder, so it may be used only once the checks above have shown that this
    // call created it. It returns the code so that a failing step can leave in one statement.
    const auto failed = [&] {
        k7700::delete_dir_code(project, nullptr);
        return kWritingError;
    };
    // While the marker is there the folder counts as unfinished.
    if (k7700::touch_file(project, kUnfinishedMarker) != 0)
        return failed();
    const std::wstring dataFolder = k7700::project_data_dir(project);
    if (k7700::create_dirs(dataFolder) != 0)
        return failed();
    // Each buffer's item as the export stores it: its state after the save.
    std::vector<k7700::MeasItem> items;
    for (DataBuffer* buffer : buffers) {
        // Held for one buffer at a time, across the swap, the save and the restore, so that other
        // holders of this lock do not meet the buffer without its project.
        std::lock_guard guard(buffer->GetLock());
        // Saved without its project link, and with its item restored
        // afterwards: the export must not mark data in the buffer's own
        // project that only the export holds.
        k7700::IBufferProject* own = buffer->project;
        const k7700::MeasItem ownItem = buffer->item;
        buffer->project = nullptr;
        // The result is kept and tested only after the buffer has its project and item back;
        // returning at once would leave it cut off from its own project.
        const bool saved = buffer->Save(dataFolder, buffer->currentHeader->time, project);
        items.push_back(buffer->item);
        buffer->project = own;
        buffer->item = ownItem;
        // The export is not the buffer's own saving.
        buffer->modified = 1;
        if (!saved)
            return failed();
    }

    k7700::k7700_item top = k7700::k7700_item::Default();
    top.data.kind = k7700::ItemKind::MeasPlace;
    top.id = 0;
    top.parent = 0;
    top.data.point = pointSettings;
    ProjectAnalyser exported;
    exported.NewInMemory(&top);
    // Id, name, cell type, state and last value come from the item as the save left it; the rest
    // stays as MakeDefaultMeas sets it.
    for (const k7700::MeasItem& copy : items) {
        k7700::k7700_item item;
        k7700::k7700_item::MakeDefaultMeas(item);
        item.id = copy.id;
        item.SetName(sys::wide_to_utf8(copy.name).c_str(), sys::CP_UTF8);
        item.data.definition.cell_type = copy.typeParam;
        item.data.definition.state = copy.dataState;
        item.data.definition.last_value = copy.summary;
        exported.AddItem(&item, 0);
    }
    // The specific code from SaveAs is dropped, and the caller sees 24 like for any other failure.
    if (exported.SaveAs(folder, name) != k7700::kProjectOk)
        return failed();
    // A marker that cannot be removed fails the export even though everything is written, since
    // the folder would go on counting as unfinished.
    if (k7700::delete_in(project, kUnfinishedMarker) != 0)
        return failed();
    return k7700::kProjectOk;
}

// ------------------------------------------------------------ copies

namespace
{

// The questions both copies ask.
class CopyQuestions
{
  public:
    // Wraps the job's Ask and GetText so that settle_existing needs just two methods. The
    // callables capture the job's `this`, so this object must not outlive the job.
    CopyQuestions(std::function<uint32_t(const std::wstring&, uint32_t)> ask,
                  std::function<std::wstring()> newName)
        : ask_(std::move(ask)), newName_(std::move(newName))
    {
    }
    uint32_t AskExists(const std::wstring& name)
    {
        return ask_(formatted(lang::Common::Exists(), name),
                    PROCESSOR_CANCEL | PROCESSOR_SKIP | PROCESSOR_REWRITE | PROCESSOR_RENAME);
    }
    // Has a meaning only straight after a rename answer, which is when settle_existing calls it.
    std::wstring TakeNewName() { return newName_(); }

  private:
    std::function<uint32_t(const std::wstring&, uint32_t)> ask_;
    std::function<std::wstring()> newName_;
};

} // namespace

AnalyzerCopier::~AnalyzerCopier()
{
    Cancel();
}

// A null list gives a total of 0, and Run then copies nothing.
void AnalyzerCopier::Init(const std::vector<std::wstring>* names, const std::wstring* sourceFolder,
                          const std::wstring* targetFolder)
{
    names_ = names;
    sourceFolder_ = sourceFolder;
    targetFolder_ = targetFolder;
    SetDone(0);
    SetTotal(names != nullptr ? names->size() : 0);
}

// Looks at the disk on each call; with no target folder set, no name counts as free.
bool AnalyzerCopier::IsNameFree(const std::wstring& name)
{
    return targetFolder_ != nullptr && !k7700::exists(k7700::join_path(*targetFolder_, name));
}

void AnalyzerCopier::Run()
{
    CopyQuestions questions(
        [this](const std::wstring& text, uint32_t buttons) {
            return static_cast<uint32_t>(Ask(text, static_cast<int>(buttons)));
        },
        [this] { return GetText(); });
    // One missing input makes the count 0, so the loop never dereferences a null pointer, yet the
    // pause and Finish still follow.
    const size_t count =
        names_ != nullptr && sourceFolder_ != nullptr && targetFolder_ != nullptr ? names_->size() : 0;
    auto project = std::make_unique<ProjectAnalyser>();
    const int errorButtons = PROCESSOR_CANCEL | PROCESSOR_SKIP;
    for (size_t i = 0; i < count; ++i) {
        SetDone(i);
        // Tested once per project, so a stop takes effect before the next project begins.
        if (!KeepGoing())
            break;
        current_ = (*names_)[i];
        // Loading and the structure check come before the question about an existing target, so a
        // project that cannot be copied never costs the target its present folder.
        const int32_t loaded = project->Load(*sourceFolder_, current_, true);
        if (loaded != k7700::kProjectOk) {
            if (Ask(with_code(formatted(lang::AnalyzerExport::CannotOpen(), current_), loaded),
                    errorButtons) == PROCESSOR_CANCEL)
                break;
            SetDone(i + 1);
            continue;
        }
        if (project->IsMachineTree()) {
            const std::wstring text = formatted(lang::AnalyzerExport::CannotExport(), current_) + L"\n" +
                                      lang::AnalyzerExport::ProjectIsStructured();
            if (Ask(text, errorButtons) == PROCESSOR_CANCEL)
                break;
            SetDone(i + 1);
            continue;
        }
        bool cancel = false;
        std::wstring name = current_;
        // Rewriting a project onto itself would delete what is being copied.
        const bool isSource = *sourceFolder_ == *targetFolder_;
        if (!settle_existing(questions, *targetFolder_, name, cancel, isSource)) {
            if (cancel)
                break;
            SetDone(i + 1);
            continue;
        }
        current_ = name;
        const int32_t saved = project->SaveAsNew(*targetFolder_, current_);
        // After a failed save, skip falls through to SetDone, so the project still counts as dealt
        // with.
        if (saved != k7700::kProjectOk &&
            Ask(with_code(formatted(lang::AnalyzerExport::CannotSave(), current_), saved), errorButtons) ==
                PROCESSOR_CANCEL)
            break;
        SetDone(i + 1);
    }
    sys::clock().sleep_ms(kCopyPauseMs);
    // Frees the last loaded project before Finish announces the end.
    project.reset();
    Finish();
}

SetCopier::~SetCopier()
{
    Cancel();
}

void SetCopier::Init(const std::vector<int32_t>* ids, ProjectAnalyser* source,
                     const std::wstring* targetFolder)
{
    ids_ = ids;
    source_ = source;
    targetFolder_ = targetFolder;
    SetDone(0);
    SetTotal(ids != nullptr ? ids->size() : 0);
}

bool SetCopier::IsNameFree(const std::wstring& name)
{
    return targetFolder_ != nullptr && !k7700::exists(k7700::join_path(*targetFolder_, name));
}

void SetCopier::Run()
{
    CopyQuestions questions(
        [this](const std::wstring& text, uint32_t buttons) {
            return static_cast<uint32_t>(Ask(text, static_cast<int>(buttons)));
        },
        [this] { return GetText(); });
    const size_t count = ids_ != nullptr && source_ != nullptr && targetFolder_ != nullptr ? ids_->size() : 0;
    for (size_t i = 0; i < count; ++i) {
        SetDone(i);
        if (!KeepGoing())
            break;
        const std::vector<k7700::k7700_item*> items = source_->GetSubtree((*ids_)[i]);
        // Nothing was found for this id, so there is no first item to take a name from.
        if (items.empty())
            continue;
        std::wstring name = items.front()->GetName();
        // Set before the question, so that GetName already gives this point while the user is
        // being asked, and set again below in case of a rename.
        current_ = name;
        bool cancel = false;
        if (!settle_existing(questions, *targetFolder_, name, cancel)) {
            if (cancel)
                break;
            SetDone(i + 1);
            continue;
        }
        current_ = name;
        ProjectAnalyser copy;
        // A vector of plain pointers does not convert to one of const pointers, so a new one is
        // built from the range. The items still belong to the source project.
        copy.NewFromPoint(std::vector<const k7700::k7700_item*>(items.begin(), items.end()));
        const int32_t saved = copy.SaveAsNew(*targetFolder_, name);
        if (saved != k7700::kProjectOk &&
            Ask(with_code(formatted(lang::AnalyzerExport::CannotSave(), name), saved),
                PROCESSOR_CANCEL | PROCESSOR_SKIP) == PROCESSOR_CANCEL)
            break;
        SetDone(i + 1);
    }
    sys::clock().sleep_ms(kCopyPauseMs);
    Finish();
}
