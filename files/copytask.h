#pragma once
// The file copy job: copies a list of files and folders, each source to its
// own target, with byte progress, and settles conflicts and failures with
// the user through questions: an existing target is skipped, rewritten or
// given another name; a failed copy is skipped or ends the task.
//
// Each copy can be recognised when it was interrupted: a file is copied
// under its target name + ".err" and renamed when complete; a folder holds
// the marker "error.kr7" while it is filled.
//
// Derived tasks (the deflection-shape exporter and importer) override the
// steps; every error code passes through Throw, so a step can end a copy by
// throwing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/fs/filesystem.h"
#include "files/processor.h"

namespace fstask
{

class Copy : public Processor, public k7700::ILongProcessListener
{
  public:
    // Carries a core error code out of a copy step.
    struct Exception {
        int code;
        // The copy was whole but could not replace the target being rewritten.
        bool rewrite = false;
    };
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

    // The largest source file that sizeCheck lets through, in bytes.
    static constexpr uint64_t kMaxFileSize = 3999999999ull;
    // Bytes that must stay free on the target's volume beyond the source.
    static constexpr uint64_t kSpaceReserve = 100000000ull;

    Copy(bool sizeCheck, bool skipExisting, bool overwriteExisting, Pairs pairs);
    ~Copy() override;

    bool HasPairs() const { return !pairs_.empty(); }

    const wchar_t* GetName() override { return name_.c_str(); }
    void Run() override;
    // Stops the copy in progress through the listener's cancel flag.
    void OnCancel() override { cancel = true; }
    // The bytes done and the bytes of the file in progress.
    void OnProgress() override;

  protected:
    virtual void CopyItem(const std::wstring& source, const std::wstring& target);
    // Counts the source's bytes as done.
    virtual void Skip(const std::wstring& source);
    // Makes the next copy of this pair replace the existing target once the
    // copy is whole; true when the copy is to be tried again.
    virtual bool Rewrite(const std::wstring& source, const std::wstring& target);
    virtual void SetNameFrom(const std::wstring& target, std::wstring& name);
    // The target becomes its folder and the name chosen by the user.
    virtual bool Rename(std::wstring& target);
    virtual std::wstring ExistsText();
    virtual bool CanRename() { return true; }
    // The answer (a button bit) to a failure with a core error code.
    virtual int OnError(int code);
    void Check(bool condition, int code);
    void Throw(int code);
    virtual void OnBeforeCopy(const std::wstring& /*source*/, const std::wstring& /*target*/) {}
    virtual void OnAfterCopy(const std::wstring& /*source*/, const std::wstring& /*target*/) {}

    const bool sizeCheck_;
    const bool skipExisting_;
    const bool overwriteExisting_;
    const Pairs pairs_;
    std::wstring name_; // the file name of the target in trouble
    // The pair's target exists and is to be replaced by the next copy.
    bool replacing_ = false;

  private:
    // Moves the whole copy `fresh` to `target`, which it replaces; the old
    // target stays when that fails.
    static bool PutInPlace(const std::wstring& fresh, const std::wstring& target);
    // "Cannot rewrite item" with Skip and Cancel; the answer.
    int AskCannotRewrite(int code);
    // A file of the source (itself or below it) above kMaxFileSize.
    static bool HasOversizedFile(const std::wstring& source);
    // "%s (%s)\n%s": headline, name, the code's text.
    std::wstring ProblemText(const std::wstring& headline, int code) const;
};

} // namespace fstask
