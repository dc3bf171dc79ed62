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
    WaitForEnd();
}

void Copy::OnProgress()
{
    Processor::SetDone(done + current);
}

void Copy::Run()
{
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
                SetNameFrom(target, name_);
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
    if (!k7700::exists(source))
        return;
    Check(!k7700::exists(target), 9);
    if (sizeCheck_)
        Check(!HasOversizedFile(source), 23);

    uint64_t size = 0;
    k7700::add_path_size(size, source);
    uint64_t freeBytes = 0;
    if (size > 0 && k7700::free_space(k7700::GetParentDirectory(target), &freeBytes, nullptr))
        Check(freeBytes > size + kSpaceReserve, 23);

    OnBeforeCopy(source, target);
    if (k7700::is_dir(source)) {
        Throw(k7700::prepare_dir(target, nullptr));
        Throw(k7700::copy_dir_code(source, target, this, nullptr));
        Throw(k7700::validate_dir(target));
    } else {
        const std::wstring partial = target + k7700::kUnvalidatedSuffix;
        Throw(k7700::delete_any(partial, nullptr));
        int code = k7700::copy_file_code(source, partial, this, nullptr);
        if (code == 0 && !k7700::move_file(nullptr, partial, target))
            code = 24;
        if (code != 0) {
            k7700::delete_any(partial, nullptr); // a reported failure leaves no partial copy
            Throw(code);
        }
    }
    OnAfterCopy(source, target);
}

void Copy::Skip(const std::wstring& source)
{
    uint64_t size = 0;
    k7700::add_path_size(size, source);
    current = 0;
    AddDone(size);
}

bool Copy::Rewrite(const std::wstring& source, const std::wstring& target)
{
    const int code = k7700::delete_any(target, nullptr);
    if (code == 0)
        return true;
    const int answer = Ask(ProblemText(lang::Messages::CannotRewriteItem(), code),
                           PROCESSOR_SKIP | PROCESSOR_CANCEL, std::wstring());
    if (answer == PROCESSOR_SKIP)
        Skip(source);
    else
        keepGoing = false;
    return false;
}

void Copy::SetNameFrom(const std::wstring& target, std::wstring& name)
{
    name = k7700::file_name(target);
}

bool Copy::Rename(std::wstring& target)
{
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
    if (code != 0)
        throw Exception{code};
}

bool Copy::HasOversizedFile(const std::wstring& source)
{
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
