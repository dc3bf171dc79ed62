#pragma once
// An export written into a hidden folder inside its target folder and moved
// into place only when it is whole. Moving never deletes anything: a name
// that is free is taken (and never one that was taken meanwhile); a name
// that holds a regular file is replaced only when the caller says so (the
// user agreed), and a folder of the export joins a real folder of its name
// file by file under the same rule, so whatever else the user keeps in it
// stays. A link, a pipe or a device under a name, or a folder where the
// export has a file (and the reverse), stops the whole move before anything
// is moved. A stage that is abandoned or destroyed is removed with
// everything in it, so a cancelled or failed export leaves the target
// folder as it was.

#include <cstdint>
#include <string>
#include <vector>

namespace k7700
{

// What stands under a name an export is to take.
enum class ExportNameUse {
    Free,    // nothing
    File,    // a regular file: replaced only with the user's consent
    Folder,  // a real folder: the export's files join it with consent
    Foreign, // a link, a pipe, a device: never replaced, never written through
};
ExportNameUse export_name_use(const std::wstring& path);

class ExportStage
{
  public:
    ExportStage() = default;
    ~ExportStage();
    ExportStage(const ExportStage&) = delete;
    ExportStage& operator=(const ExportStage&) = delete;

    // Makes the stage in `targetDir` (which must exist): 0 or the file
    // layer's error code.
    int Open(const std::wstring& targetDir);
    bool IsOpen() const { return !stage_.empty(); }
    // Where the writers put their entries until Commit.
    const std::wstring& Path() const { return stage_; }
    const std::wstring& Target() const { return target_; }
    // The stage's entry of the name `name`.
    std::wstring In(const std::wstring& name) const;
    // The names of the stage's entries, sorted.
    std::vector<std::wstring> Entries() const;
    // Gives a staged entry another name (one the user chose): 0, or 9 when
    // the stage holds that name already, or the file layer's code.
    int Rename(const std::wstring& from, const std::wstring& to);
    // The first path, below the target folder, that keeps the stage's entry
    // `name` from moving in (with `replace`: a link, a pipe, a folder where
    // the export has a file or the reverse; without it: any entry); empty
    // when the entry can move in.
    std::wstring Blocker(const std::wstring& name, bool replace) const;
    // Moves every entry into the target folder. When some entry cannot
    // move in (Blocker), nothing moves and the result is 9 (item exists)
    // with FailedName. Otherwise 0, or the code of the first move that
    // failed (a full or read-only volume); what moved before stays whole.
    // The stage is removed in every case.
    int Commit(bool replace);
    void Abandon();
    // The path in the target folder that blocked or failed the commit.
    const std::wstring& FailedName() const { return failed_; }
    // The system's error (a Win32 code) of the step that failed in Open or
    // Commit; 0 when none did.
    uint32_t SystemError() const { return systemError_; }

  private:
    std::wstring target_;
    std::wstring stage_;
    std::wstring failed_;
    uint32_t systemError_ = 0;
};

} // namespace k7700
