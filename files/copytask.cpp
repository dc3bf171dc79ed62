/*
 * Copies the pairs one after another and turns each failed step into a question. Run totals the
 * sources' sizes, then tries a pair until it is copied, skipped or given up. CopyItem reports
 * trouble by throwing an Exception; Run catches it, gets an answer from OnError and skips,
 * renames, rewrites or stops. A rewrite is carried by replacing_, set between two tries so that
 * the second CopyItem accepts the existing target and swaps the whole copy in.
 */
#include "files/copytask.h"

#include "core/fs/pathutils.h"
#include "core/log/logger.h"
#include "files/utilserror.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wintime.h"
#include "text/langtexts.h"

namespace fstask
{

Copy::Copy(bool sizeCheck, bool skipExisting, bool overwriteExisting, Pairs pairs)
    : sizeCheck_(sizeCheck), skipExisting_(skipExisting), overwriteExisting_(overwriteExisting),
      pairs_(std::move(pairs))
{
}

Copy::~Copy()
{
    // Waits while pairs_, name_ and this class's overrides still exist; the base destructor runs
    // only after they are gone.
    WaitForEnd();
}

void Copy::OnProgress()
{
    Processor::SetDone(done + current);
}

void Copy::Run()
{
    // The same size measure serves here and in Skip, so a skipped pair fills its full share of the
    // total.
    uint64_t sum = 0;
    for (const auto& pair : pairs_)
        k7700::add_path_size(sum, pair.first);
    SetTotal(sum);
    Reset(sum);
    OnProgress();

    for (const auto& pair : pairs_) {
        if (!KeepGoing())
            break;
        const std::wstring source = pair.first;
        std::wstring target = pair.second;
        // Cleared for each pair, so that leave to rewrite one target never reaches the next.
        replacing_ = false;
        // Only a rewrite or a rename goes round again; all other outcomes leave the loop.
        for (;;) {
            if (MainLog.IsEnabled(0))
                MainLog.LogFormat(0, L"Copy %s to %s", source.c_str(), target.c_str());
            try {
                CopyItem(source, target);
                if (MainLog.IsEnabled(0))
                    MainLog.Log(0, L"Copy ok");
                break;
            } catch (const Exception& e) {
                MainLog.LogFormat(0, L"Copy exception %d", e.code);
                // Set before any question, because ExistsText and ProblemText read name_; after a
                // rename it is the new name.
                SetNameFrom(target, name_);
                if (e.rewrite) {
                    // The whole copy could not take the old target's place;
                    // the old target is still there.
                    if (AskCannotRewrite(e.code) == PROCESSOR_SKIP)
                        Skip(source);
                    else
                        keepGoing = false;
                    break;
                }
                const int answer = OnError(e.code);
                if (answer == PROCESSOR_SKIP) {
                    Skip(source);
                    break;
                }
                if (answer == PROCESSOR_REWRITE) {
                    if (Rewrite(source, target))
                        continue;
                    break;
                }
                if (answer == PROCESSOR_RENAME) {
                    // The new name may be taken too; with the flag cleared, CopyItem raises code 9
                    // again instead of replacing that item unasked.
                    replacing_ = false;
                    Rename(target);
                    continue;
                }
                keepGoing = false;
                break;
            } catch (const std::exception& e) {
                MainLog.LogFormat(0, L"Copy exception unknown: %hs", e.what());
                OnError(13);
                break;
            }
        }
    }
    sys::Sleep(1000);
    Finish();
}

void Copy::CopyItem(const std::wstring& source, const std::wstring& target)
{
    // A source that no longer exists ends the pair without an error or a question.
    if (!k7700::exists(source))
        return;
    // If the old target has vanished since the question, this becomes a plain copy.
    const bool replacing = replacing_ && k7700::exists(target);
    Check(replacing || !k7700::exists(target), 9);
    if (sizeCheck_)
        Check(!HasOversizedFile(source), 23);

    // A source of 500000000 bytes needs more than 600000000 free. An empty source, or a volume
    // whose free space cannot be read, passes without this test.
    uint64_t size = 0;
    k7700::add_path_size(size, source);
    uint64_t freeBytes = 0;
    if (size > 0 && k7700::free_space(k7700::GetParentDirectory(target), &freeBytes, nullptr))
        Check(freeBytes > size + kSpaceReserve, 23);

    OnBeforeCopy(source, target);
    const uint64_t doneBefore = done;
    const std::wstring partial = target + k7700::kUnvalidatedSuffix;
    if (k7700::is_dir(source)) {
        // A target being rewritten stays whole until its replacement is.
        const std::wstring fresh = replacing ? partial : target;
        // Remains of an interrupted rewrite must go first, or they would mix with the new copy.
        if (replacing)
            Throw(k7700::delete_any(partial, nullptr));
        int code = k7700::prepare_dir(fresh, nullptr);
        if (code == 0)
            code = k7700::copy_dir_code(source, fresh, this, nullptr);
        if (code == 0)
            code = k7700::validate_dir(fresh);
        if (code != 0 && replacing)
            k7700::delete_any(partial, nullptr);
        Throw(code);
    } else {
        Throw(k7700::delete_any(partial, nullptr));
        int code = k7700::copy_file_code(source, partial, this, nullptr);
        // When replacing, the copy keeps its partial name here and PutInPlace does the move below.
        if (code == 0 && !replacing && !k7700::move_file(nullptr, partial, target))
            code = 24;
        if (code != 0) {
            k7700::delete_any(partial, nullptr); // a reported failure leaves no partial copy
            Throw(code);
        }
    }
    if (replacing && !PutInPlace(partial, target)) {
        k7700::delete_any(partial, nullptr);
        done = doneBefore; // the item's bytes are counted once, by Skip
        current = 0;
        throw Exception{24, true};
    }
    OnAfterCopy(source, target);
}

bool Copy::PutInPlace(const std::wstring& fresh, const std::wstring& target)
{
    // A file takes a file's place in one step.
    if (!k7700::is_dir(fresh) && !k7700::is_dir(target))
        return k7700::move_file(nullptr, fresh, target);
    // Otherwise the old target steps aside first, and comes back when the
    // new one cannot take its name.
    const std::wstring aside = target + k7700::kBackupSuffix;
    // The order matters: a stale backup is removed first, and the old target is moved only if that
    // succeeded.
    if (k7700::delete_any(aside, nullptr) != 0 || !k7700::move_file(nullptr, target, aside))
        return false;
    if (!k7700::move_file(nullptr, fresh, target)) {
        k7700::move_file(nullptr, aside, target);
        return false;
    }
    // The result is ignored because the new target is already in place; a backup left behind is
    // deleted by the next rewrite.
    k7700::delete_any(aside, nullptr);
    return true;
}

void Copy::Skip(const std::wstring& source)
{
    uint64_t size = 0;
    k7700::add_path_size(size, source);
    // The bytes of a half-copied file are dropped before its full size is added, or they would
    // count twice.
    current = 0;
    AddDone(size);
}

bool Copy::Rewrite(const std::wstring& /*source*/, const std::wstring& /*target*/)
{
    // The old target is not deleted here: the next copy goes to a name
    // beside it and replaces it only once it is whole.
    replacing_ = true;
    return true;
}

int Copy::AskCannotRewrite(int code)
{
    return Ask(ProblemText(lang::Messages::CannotRewriteItem(), code), PROCESSOR_SKIP | PROCESSOR_CANCEL,
               std::wstring());
}

void Copy::SetNameFrom(const std::wstring& target, std::wstring& name)
{
    name = k7700::file_name(target);
}

bool Copy::Rename(std::wstring& target)
{
    // The folder comes from the present target, so repeated renames stay in the same folder.
    target = k7700::GetParentDirectory(target) + L"/" + GetText();
    return true;
}

std::wstring Copy::ExistsText()
{
    return sys::wformat(lang::Common::Exists().c_str(), name_.c_str());
}

int Copy::OnError(int code)
{
    if (code == 9) {
        // Overwriting wins when both flags are set. It cannot loop: Rewrite sets replacing_, and
        // the next try no longer raises code 9 for this target.
        if (overwriteExisting_)
            return PROCESSOR_REWRITE;
        if (skipExisting_)
            return PROCESSOR_SKIP;
        const int buttons = CanRename()
                                ? PROCESSOR_RENAME | PROCESSOR_REWRITE | PROCESSOR_SKIP | PROCESSOR_CANCEL
                                : PROCESSOR_REWRITE | PROCESSOR_SKIP | PROCESSOR_CANCEL;
        return Ask(ExistsText(), buttons, std::wstring());
    }
    return Ask(ProblemText(lang::Messages::CannotCopyItem(), code), PROCESSOR_SKIP | PROCESSOR_CANCEL,
               std::wstring());
}

void Copy::Check(bool condition, int code)
{
    if (!condition)
        Throw(code);
}

void Copy::Throw(int code)
{
    // Zero means success and passes, so the result of a core call can be handed in directly.
    if (code != 0)
        throw Exception{code};
}

bool Copy::HasOversizedFile(const std::wstring& source)
{
    // Exactly 3999999999 bytes pass, 4000000000 do not. Folders are searched to any depth up to
    // the first hit, leaving out links found inside them.
    if (!k7700::is_dir(source))
        return k7700::file_size(source) > kMaxFileSize;
    k7700::DirIterator it(source);
    while (it.Next()) {
        if (it.IsLink())
            continue;
        if (it.IsDirectory() ? HasOversizedFile(it.GetPath()) : k7700::file_size(it.GetPath()) > kMaxFileSize)
            return true;
    }
    return false;
}

std::wstring Copy::ProblemText(const std::wstring& headline, int code) const
{
    return sys::wformat(L"%s (%s)\n%s", headline.c_str(), name_.c_str(),
                        utils::InterfaceErrorText(code).c_str());
}

} // namespace fstask
