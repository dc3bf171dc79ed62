/*
 * Carries out the file jobs as loops over their inputs: the work is sized for the progress bar,
 * then the inputs are taken in order until one fails or the user cancels. The folder copies check
 * the room, prepare the target, copy into it, and validate it only after the copy succeeded
 * without a cancel. The job's listener is handed down to the copy, delete and conversion calls,
 * and the loops read its cancel flag once a call is back. Inputs finished before a stop stay as
 * they are; nothing rolls them back.
 */
#include "core/fs/longprocess.h"

#include <sstream>

#include "core/fs/ownentries.h"
#include "core/log/logger.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

namespace k7700
{

bool swap_in_copy(FsError* err, const std::wstring& current, const std::wstring& copy,
                  const std::wstring& back)
{
    // When this first rename fails nothing has changed its name yet, so only the copy has to go.
    if (!move_file(err, current, back)) {
        delete_any(copy, nullptr);
        return false;
    }
    if (!move_file(err, copy, current)) {
        // Takes `current` back from `back`. No record is passed, so `err` keeps describing the
        // rename that failed first. The copy is deleted only when the way back worked; otherwise
        // both `back` and the copy stay on disc.
        if (move_file(nullptr, back, current))
            delete_any(copy, nullptr);
        return false;
    }
    return true;
}

namespace
{

// Lets a null list act as an empty one. The static vector lives until the program ends, so the
// returned reference stays valid, and a given list is passed on without being copied.
const std::vector<std::wstring>& or_empty(const std::vector<std::wstring>* list)
{
    static const std::vector<std::wstring> empty;
    return list != nullptr ? *list : empty;
}

// Null and empty both count as not given. Deleter uses this to skip a folder and Importer to leave
// out its trigger steps, so an empty folder or trigger name never reaches join_path or delete_in
// through them.
bool given(const std::wstring* dir)
{
    return dir != nullptr && !dir->empty();
}

// A single file to copy that is none (a named pipe, a device) is refused
// before its target is touched, in the words of what it is; 0 for a file.
int refuse_no_file(LongProcess& process, const std::wstring& src, const std::wstring& dst)
{
    const sys::FileKind kind = sys::file_kind(src);
    // A missing source passes as well and is left to the copy step to report; each other kind is
    // refused.
    if (kind == sys::FileKind::Regular || kind == sys::FileKind::Missing)
        return kResultOk;
    process.SetResultText(src, dst,
                          sys::wformat(L"it is %s, not a file", sys::file_kind_words(kind).c_str()));
    // The words above are the cause: no system message is added to them.
    sys::SetLastError(sys::ERROR_SUCCESS);
    return kResultOpenFailure;
}

} // namespace

// ================================================================ the base

void LongProcess::SetResultText(const std::wstring& src, const std::wstring& dst, const std::wstring& label)
{
    std::wostringstream text;
    text << src << L'\n' << dst << L'\n' << label;
    // Each call replaces the text as a whole, so after a run it names the step that was labelled
    // last.
    resultText_ = text.str();
}

void LongProcess::SetResultText(const std::wstring& path, const std::wstring& label)
{
    std::wostringstream text;
    text << path << L'\n' << label;
    resultText_ = text.str();
}

void LongProcess::SetResultText(const std::wstring& src, const std::wstring& dst, const std::wstring& label,
                                int64_t number)
{
    std::wostringstream text;
    text << src << L'\n' << dst << L'\n' << label << L' ' << number;
    resultText_ = text.str();
}

void LongProcess::CountPaths(const std::vector<std::wstring>& paths)
{
    // Without a listener nobody reads the total, so the sizes are not gathered at all.
    if (listener_ == nullptr)
        return;
    uint64_t total = 0;
    for (const std::wstring& path : paths)
        add_path_size(total, path);
    // Copier and ImporterFiles come here before they return for an empty list, so the bar is then
    // reset to a total of 0 rather than left at an earlier job's state.
    listener_->Reset(total);
    listener_->OnProgress();
}

// ================================================================== Copier

Copier::Copier(const std::wstring& srcDir, const std::wstring& dstDir, const std::vector<std::wstring>* names,
               bool checkFat32, ILongProcessListener* listener)
    : LongProcess(listener), srcDir_(srcDir), dstDir_(dstDir), names_(names), checkFat32_(checkFat32)
{
}

// Works through the names in order and stops at the first that cannot be copied. A name whose
// source is missing is skipped, and only when none exists is the result kResultNothingToDo. With
// names a, b and c of which only b is there, b is copied and the result is kResultOk.
int Copier::Run()
{
    const std::vector<std::wstring>& names = or_empty(names_);
    std::vector<std::wstring> sources;
    for (const std::wstring& name : names)
        sources.push_back(join_path(srcDir_, name));
    CountPaths(sources);
    if (names.empty())
        return kResultNothingToDo;

    bool anySource = false;
    int code = kResultOk;
    for (const std::wstring& name : names) {
        const std::wstring s = join_path(srcDir_, name);
        const std::wstring d = join_path(dstDir_, name);
        if (!exists(s))
            continue;
        anySource = true;
        // Room is checked for each item right before its copy, because the items before it have
        // used some by then. A refusal comes before this item's target is touched.
        if ((checkFat32_ && !fits_fat32(s)) || !enough_space(s, dstDir_))
            return kResultNoSpace;
        if (is_dir(s)) {
            // A folder this copy creates goes again when the copy stops; one
            // that was there before stays, marked unfinished.
            const bool existed = exists(d);
            // prepare_dir may create the folder, so `existed` has to be read before this call.
            code = prepare_dir(d, &error_);
            if (code == kResultOk)
                code = copy_dir_code(s, d, listener_, &error_);
            // Read once, so that the validation and the clean-up below act on the same answer even
            // if the user cancels in between.
            const bool cancelled = Cancelled();
            if (code == kResultOk && !cancelled)
                code = validate_dir(d);
            if (code != kResultOk || cancelled) {
                if (!existed)
                    delete_any(d, nullptr);
                if (cancelled)
                    return kResultCancelled;
                // The label covers the whole sequence: a failed preparation or validation is
                // reported as "CopyDir" too. A cancel returned above without a text, since no step
                // failed.
                SetResultText(s, d, L"CopyDir");
                return code;
            }
        } else {
            if ((code = refuse_no_file(*this, s, d)) != kResultOk)
                return code;
            code = delete_file_safe(d, nullptr);
            // Runs only when the old target is gone; a failed delete keeps its code and falls
            // through to the "CopyFile" text below.
            if (code == kResultOk)
                code = copy_file_code(s, d, true, listener_, &error_);
            // The cancel is asked before the code is judged, so whatever the interrupted copy
            // returned becomes kResultCancelled and the file is not validated.
            if (Cancelled())
                return kResultCancelled;
            if (code == kResultOk)
                code = validate_file(d);
            if (code != kResultOk) {
                SetResultText(s, d, L"CopyFile");
                return code;
            }
        }
    }
    return anySource ? code : kResultNothingToDo;
}

// ================================================================ CopierEx

int CopierEx::OnCopyBegin(const std::wstring&, const std::wstring&)
{
    return 0;
}

int CopierEx::OnCopyEnd(const std::wstring&, const std::wstring&)
{
    return 0;
}

// Runs Prepare, then takes each pair through OnCopyBegin, CopyItem and OnCopyEnd. The hooks are
// not strictly paired: after OnCopyBegin the run can still end for lack of room, a failed copy or
// a cancel, and then OnCopyEnd is not called.
int CopierEx::Run()
{
    if (listener_ != nullptr) {
        // An empty bar while the job prepares.
        listener_->Reset(0);
        listener_->OnProgress();
    }
    int code = Prepare();
    if (code != kResultOk)
        return code;
    // The sizes are summed only now, because Prepare may still fill or change `items`.
    std::vector<std::wstring> sources;
    for (const Item& item : items)
        sources.push_back(item.first);
    CountPaths(sources);

    // The loop keeps references into `items`, so OnCopyBegin and OnCopyEnd must not add or remove
    // pairs.
    for (const Item& item : items) {
        const std::wstring& src = item.first;
        const std::wstring& dst = item.second;
        if (!exists(src))
            continue;
        if (checkFat32 && !fits_fat32(src))
            return kResultNoSpace;
        if ((code = OnCopyBegin(src, dst)) != kResultOk) {
            SetResultText(src, dst, L"OnCopyBegin");
            return code;
        }
        // Asked after OnCopyBegin, so room that the hook freed or used is taken into account.
        if (!enough_space(src, dst))
            return kResultNoSpace;
        // A target this copy creates goes again when the copy stops; one
        // that was there before stays, marked unfinished.
        const bool existed = exists(dst);
        code = CopyItem(src, dst);
        const bool cancelled = Cancelled();
        // A cancel counts even when the copy finished just before it: a target created here is
        // deleted again. The text for a failed step has already been set inside CopyItem.
        if (code != kResultOk || cancelled) {
            if (!existed)
                delete_any(dst, nullptr);
            return cancelled ? kResultCancelled : code;
        }
        if ((code = OnCopyEnd(src, dst)) != kResultOk) {
            SetResultText(src, dst, L"OnCopyEnd");
            return code;
        }
    }
    return kResultOk;
}

namespace
{

// A rule that never counts the unfinished-copy marker as its own, so that
// clearing a target keeps the marker set before it.
class ExceptMarker : public OwnEntries
{
  public:
    explicit ExceptMarker(const OwnEntries& rule) : rule_(rule) {}
    bool IsOwnFile(const std::wstring& folder, const std::wstring& name) const override
    {
        return name != kMarkerName && rule_.IsOwnFile(folder, name);
    }
    const OwnEntries* OwnFolder(const std::wstring& path, const std::wstring& name) const override
    {
        // The inner rule is returned unwrapped, so only a marker lying directly in the target
        // folder is protected; one deeper down is judged by the rule of its own folder.
        return rule_.OwnFolder(path, name);
    }

  private:
    // Held by reference: the wrapped rule must outlive this object, which prepare_own_dir keeps
    // only for the length of one sort_own_entries call.
    const OwnEntries& rule_;
};

// prepare_dir for a target that keeps what is not the program's: marked
// unfinished first (as a folder that is kept: an interruption leaves it to
// the next copy, never to a listing's delete), then only the rule's own
// entries deleted.
int prepare_own_dir(const std::wstring& dir, const OwnEntries& rule, const std::wstring& src)
{
    if (!is_real_dir(dir))
        return prepare_dir(dir, nullptr); // made anew, or a link refused
    std::vector<std::wstring> own;
    std::vector<std::wstring> foreign;
    sort_own_entries(dir, ExceptMarker(rule), own, foreign);
    // The marker an interrupted copy left is kept, and is no user's entry.
    std::erase(foreign, join_path(dir, kMarkerName));
    // A copy that would write onto what is kept (a link it would write
    // through, a user's file or folder of a name it brings) is refused
    // before anything is marked or deleted.
    for (const std::wstring& path : foreign) {
        // Only paths below `dir` have a counterpart in the source. `dir` itself is in the list
        // when it could not be listed, and is passed over here.
        if (path.size() <= dir.size() || path.compare(0, dir.size(), dir) != 0)
            continue;
        // Swaps the target's root for the source's, the separator coming along with the rest. With
        // dir "T\m" and src "S\m", the kept "T\m\a.txt" is looked up as "S\m\a.txt".
        const std::wstring inSource = src + path.substr(dir.size());
        if (exists(inSource) || is_link(inSource)) {
            MainLog.LogFormat(0, L"%s is not the program's and the copy would write there; nothing is copied",
                              path.c_str());
            // Set after the log line, so that writing the log cannot replace the error the caller
            // reads.
            sys::SetLastError(sys::ERROR_DIRECTORY);
            return kResultFailure;
        }
    }
    const int code = mark_kept_folder(dir);
    if (code != kResultOk)
        return code;
    log_left_entries(foreign, L"copy target");
    // The first failed delete ends the preparation with the target marked and partly cleared; the
    // callers then do not start the copy.
    for (const std::wstring& path : own) {
        const int deleted = delete_any(path, nullptr);
        if (deleted != kResultOk)
            return deleted;
    }
    return kResultOk;
}

} // namespace

// Takes one pair through preparing, copying and validating, in one branch for a folder and one for
// a file. Each step's code passes through `run`, which only labels a failure; the decision to go
// on stays with the code after it.
int CopierEx::CopyItem(const std::wstring& src, const std::wstring& dst)
{
    struct Step {
        const wchar_t* label;
        // True for a step that gets the listener and so can fail merely because of a cancel. `run`
        // then writes no text, so a cancel does not read like a failed step.
        bool takesListener;
    };
    auto run = [&](const Step& step, int code) {
        if (code != kResultOk && !(step.takesListener && Cancelled()))
            SetResultText(src, dst, step.label);
        return code;
    };
    int code = kResultOk;
    if (is_dir(src)) {
        const int prepared =
            ownInTarget != nullptr ? prepare_own_dir(dst, *ownInTarget, src) : prepare_dir(dst, nullptr);
        if ((code = run({L"PrepDir", false}, prepared)) != kResultOk)
            return code;
        code = run({L"CopyDirContent", true}, copy_dir_code(src, dst, listener_, &error_));
        // The flag is asked even after kResultOk, because a cancelled copy must not be validated.
        // Run reads the flag again and turns the code into kResultCancelled.
        if (code != kResultOk || Cancelled())
            return code;
        return run({L"ValidateDir", false}, validate_dir(dst));
    }
    if ((code = refuse_no_file(*this, src, dst)) != kResultOk)
        return code;
    if ((code = run({L"DelFileSafe", false}, delete_file_safe(dst, nullptr))) != kResultOk)
        return code;
    code = run({L"CopyFileSafe", true}, copy_file_code(src, dst, true, listener_, &error_));
    if (code != kResultOk || Cancelled())
        return code;
    return run({L"ValidateFile", false}, validate_file(dst));
}

// ================================================================= Deleter

Deleter::Deleter(const std::wstring* dir1, const std::wstring* dir2, const std::vector<std::wstring>* names,
                 ILongProcessListener* listener)
    : LongProcess(listener), dir1_(dir1), dir2_(dir2), names_(names)
{
}

// Lists the paths name by name, not folder by folder: names a and b with folders X and Y give X\a,
// Y\a, X\b, Y\b. With neither folder given the list is empty and Run ends with kResultOk.
std::vector<std::wstring> Deleter::Targets() const
{
    std::vector<std::wstring> targets;
    for (const std::wstring& name : or_empty(names_)) {
        if (given(dir1_))
            targets.push_back(join_path(*dir1_, name));
        if (given(dir2_))
            targets.push_back(join_path(*dir2_, name));
    }
    return targets;
}

int Deleter::Run()
{
    // Built once, so the paths that are counted are the same ones that are deleted.
    const std::vector<std::wstring> targets = Targets();
    CountPaths(targets);
    for (const std::wstring& target : targets) {
        const int code = delete_path_safe(target, listener_);
        // Asked first, so a delete broken off by the user is reported as a cancel and not as a
        // failed "DeletePath".
        if (Cancelled())
            return kResultCancelled;
        if (code != kResultOk) {
            SetResultText(target, L"DeletePath");
            return code;
        }
    }
    return kResultOk;
}

// ============================================================ DeleterPaths

DeleterPaths::DeleterPaths(const std::vector<std::wstring>* paths, ILongProcessListener* listener)
    : LongProcess(listener), paths_(paths)
{
}

// The same loop as Deleter's over ready-made paths. It stops at the first failure; the paths after
// that one are not tried.
int DeleterPaths::Run()
{
    const std::vector<std::wstring>& paths = or_empty(paths_);
    CountPaths(paths);
    for (const std::wstring& path : paths) {
        const int code = delete_path_safe(path, listener_);
        if (Cancelled())
            return kResultCancelled;
        if (code != kResultOk) {
            SetResultText(path, L"DeletePath");
            return code;
        }
    }
    return kResultOk;
}

// ================================================================ Importer

Importer::Importer(const std::wstring& srcDir, const std::wstring& dstDir, const std::wstring* triggerName,
                   const DirEntries* entries, ILongProcessListener* listener)
    : LongProcess(listener), srcDir_(srcDir), dstDir_(dstDir), triggerName_(triggerName), entries_(entries)
{
}

int Importer::Run()
{
    static const DirEntries none;
    const DirEntries& entries = entries_ != nullptr ? *entries_ : none;
    if (listener_ != nullptr) {
        uint64_t total = 0;
        // cFileName holds the bare name without its folder, so it is joined to srcDir_ here and
        // again in the copy loop.
        for (const sys::WIN32_FIND_DATAW& entry : entries)
            dir_size(total, join_path(srcDir_, entry.cFileName));
        listener_->Reset(total);
        listener_->OnProgress();
    }
    if (entries.empty())
        return kResultNothingToDo;

    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        const std::wstring s = join_path(srcDir_, entry.cFileName);
        const std::wstring d = join_path(dstDir_, entry.cFileName);
        // Has to come before the preparation, which deletes entries of an existing target: a
        // refusal for lack of room then costs the user nothing.
        if (!enough_space(s, dstDir_))
            return kResultNoSpace;
        // The source path goes along so that prepare_own_dir can refuse a target whose kept
        // entries the copy would write onto.
        int code = ownInTarget != nullptr ? prepare_own_dir(d, *ownInTarget, s) : prepare_dir(d, nullptr);
        if (code != kResultOk) {
            SetResultText(s, d, L"PrepDir");
            return code;
        }
        code = copy_dir_code(s, d, listener_, nullptr);
        // Unlike Copier, the target is not deleted on a cancel or a failure. The source still has
        // its trigger at this point, so the import can be run again.
        if (Cancelled())
            return kResultCancelled;
        if (code != kResultOk) {
            SetResultText(s, d, L"CopyDirContent");
            return code;
        }
        // The copy loses its trigger and is validated before the source
        // loses its own: an interruption never leaves the source unoffered
        // without a complete copy.
        const bool trigger = given(triggerName_);
        if (trigger && (code = delete_in(d, *triggerName_)) != kResultOk)
            return code;
        // With no trigger name given, both deletions are skipped and this step alone completes the
        // entry. When it fails, the source keeps its trigger.
        if ((code = validate_dir(d)) != kResultOk)
            return code;
        if (trigger && (code = delete_in(s, *triggerName_)) != kResultOk)
            return code;
    }
    return kResultOk;
}

// =========================================================== ImporterFiles

ImporterFiles::ImporterFiles(const std::wstring& srcDir, const std::wstring& dstDir,
                             const std::vector<std::wstring>* names, ILongProcessListener* listener)
    : LongProcess(listener), srcDir_(srcDir), dstDir_(dstDir), names_(names)
{
}

int ImporterFiles::Run()
{
    const std::vector<std::wstring>& names = or_empty(names_);
    std::vector<std::wstring> sources;
    for (const std::wstring& name : names)
        sources.push_back(join_path(srcDir_, name));
    CountPaths(sources);
    if (names.empty())
        return kResultNothingToDo;

    for (const std::wstring& name : names) {
        const std::wstring s = join_path(srcDir_, name);
        const std::wstring d = join_path(dstDir_, name);
        if (!enough_space(s, dstDir_))
            return kResultNoSpace;
        // A missing source is not skipped as in Copier; it passes this check and goes on to the
        // copy.
        if (const int refused = refuse_no_file(*this, s, d); refused != kResultOk)
            return refused;
        const int code = copy_file_code(s, d, false, listener_, nullptr);
        if (Cancelled())
            return kResultCancelled;
        if (code != kResultOk) {
            SetResultText(s, d, L"CopyFile");
            return code;
        }
        // Done after the copy succeeded, so a failed or cancelled file keeps its companion. For
        // "a.txt" that is "a.txt.import" in the source folder.
        delete_file(nullptr, s + L".import"); // a missing companion is no failure
    }
    return kResultOk;
}

// ============================================================== Conversion

Conversion::Conversion(const std::wstring& srcDir, const std::wstring& dstDir,
                       const std::vector<std::wstring>& names, ConverterCreator& creator,
                       ILongProcessListener* listener)
    : LongProcess(listener)
{
    // The converters receive the listener now, at construction. A later SetListener changes only
    // the job's own pointer, not theirs.
    for (const std::wstring& name : names)
        converters_.push_back(creator.Create(join_path(srcDir, name), join_path(dstDir, name), listener));
}

int Conversion::Run()
{
    if (listener_ != nullptr) {
        // Every converter's size goes into the total before the first one runs, so the bar covers
        // the whole job from the start.
        for (const auto& converter : converters_)
            listener_->AddTotal(converter->Size());
        listener_->OnProgress();
    }
    for (const auto& converter : converters_) {
        // Worked out before Run, because the converter may move `done` itself. With `done` at 100
        // and a Size of 50 this gives 150; whether the converter reported 30 or 70 on the way,
        // SetDone then puts the bar at 150 and the next converter counts from there.
        const uint64_t expected = (listener_ != nullptr ? listener_->done.load() : 0) + converter->Size();
        const int code = converter->Run();
        if (Cancelled())
            return kResultCancelled;
        if (code != kResultOk) {
            SetResultText(converter->Source(), converter->Target(), L"Convert");
            return code;
        }
        if (listener_ != nullptr)
            listener_->SetDone(expected);
    }
    return kResultOk;
}

} // namespace k7700
