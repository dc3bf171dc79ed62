#pragma once
// The one save protocol for the files the program keeps for the user, and
// the reader that goes with it.
//
// A save writes the new content into a fresh file in the target's folder
// (hidden name ".<name>.tmp<pid>_<n>"), flushes it to the disc, hands it to
// the caller's check, keeps the previous file as "<name>.backup" (a second
// name of the replaced file, so the target never goes missing; the target
// then takes the fresh file, so the two are never the same), renames the
// fresh file over the target and flushes the folder. Whatever moment the
// process dies at, the target holds either its old or its new content; a
// save that fails removes its fresh file and leaves the target as it was.
//
// A load reads the target and asks the caller whether it is whole; a
// damaged target is set aside as "<name>.damaged", a copy of the previous
// version takes its place (the previous version keeps its own file), and the
// fall-back is reported (to the caller and to the installed notice hook).

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

namespace sys
{

inline constexpr const wchar_t* kPreviousSuffix = L".backup";
inline constexpr const wchar_t* kDamagedSuffix = L".damaged";

// The size limit of every file the program reads whole (settings, layouts,
// profiles, project scripts, record headers, libraries, language texts,
// summaries): far above any real one. A file beyond it is damage (a runaway
// write, a broken file system), is never read into memory and is set aside.
inline constexpr uint64_t kWholeFileLimit = uint64_t{64} << 20;
// For the few readers that take a data file through the load protocol and
// read it in pieces.
inline constexpr uint64_t kNoSizeLimit = UINT64_MAX;

// The step of a save that failed.
enum class SaveStep {
    None,   // saved
    Create, // the fresh file could not be made
    Write,  // writing or flushing it failed (a full disc lands here)
    Verify, // the caller's check refused the fresh file
    Keep,   // the previous version could not be kept
    Rename, // the fresh file could not take the target's name
};

struct SaveResult {
    SaveStep step = SaveStep::None;
    int error = 0; // errno of the failed call; 0 for a refused check
    bool Ok() const { return step == SaveStep::None; }
    // 0 when saved, else an errno: EIO for a refused check.
    int Errno() const { return Ok() ? 0 : error != 0 ? error : EIO; }
};

struct SaveOptions {
    // Keep the replaced file as "<name>.backup" for the fall-back of a load.
    bool keepPrevious = true;
    // Called with the path of the fresh file once it is on the disc; false
    // refuses the save (nothing replaced, the fresh file removed).
    std::function<bool(const std::wstring& freshPath)> verify;
    // Called just before the rename that replaces an existing target (the
    // file layer's test hooks); a non-zero errno fails the rename with it.
    std::function<int()> beforeRename;
    // Force the fresh file to the disc before the rename. Only a caller for
    // whom an empty or missing target reads the same as the new content
    // may leave it out (a power cut may then leave the target empty).
    bool flushFresh = true;
    // Force the folder to the disc after the rename. A caller that saves
    // several files into one folder in a row may leave it to the last of
    // them: one folder flush makes every rename before it durable.
    bool flushFolder = true;
    // Replace a target that is a symbolic link itself, by a regular file of
    // its own, instead of the file the link leads to (an import replaces
    // the instrument's file, never one outside its folder); what the link
    // leads to stays as it is, and no previous version is kept of it.
    bool replaceLink = false;
};

// Replaces (or creates) `path` with `bytes` by the protocol above. A target
// that is a symbolic link is replaced where the link leads (unless
// `replaceLink` is set); the owner and permissions of an existing target
// are kept. A target that is a device or a pipe is written in place (a
// rename would put a file in its stead), never waiting: a pipe without a
// reader fails at once; a folder is refused.
SaveResult safe_save(const std::wstring& path, const std::string& bytes, const SaveOptions& options = {});

// Where a load found its content.
enum class LoadSource {
    Current,  // the target was whole
    Previous, // the target was damaged or empty; the previous version was
    None,     // neither is there and whole (`error` says why)
};

struct LoadResult {
    LoadSource source = LoadSource::None;
    int error = 0;           // errno when the target could not be read; 0 when damaged
    bool readFailed = false; // it opened, but reading it failed
    bool Ok() const { return source != LoadSource::None; }
};

// Reads `path` into `bytes` and asks `whole` about them. Fresh files of
// the target left by ended processes are removed first. When the target is
// missing (ENOENT) nothing else is tried. When it is there but `whole`
// refuses it, the previous version is tried: if that one is whole, the
// damaged target is set aside as "<name>.damaged", a copy of the previous
// version is put back under the target's name (restore_previous) and the
// fall-back is announced through the notice hook. A target that cannot be
// read for another reason (rights, a failing disc) is left alone: it may
// well be whole. A target (or a previous version) larger than `limit` is
// not read at all: it is set aside at once (set_aside_oversized) and the
// previous version tried; without a whole one the result is None with
// EFBIG.
LoadResult safe_load(const std::wstring& path, std::string& bytes,
                     const std::function<bool(const std::string& bytes)>& whole,
                     uint64_t limit = kWholeFileLimit);

// The same for readers that take a path: `whole` reads the file it is
// given and keeps what it read when it answers true. A data file read in
// pieces passes kNoSizeLimit.
LoadResult safe_load_path(const std::wstring& path,
                          const std::function<bool(const std::wstring& file)>& whole,
                          uint64_t limit = kWholeFileLimit);

// Makes the file `path` holds now its own previous version too:
// "<name>.backup" becomes a copy of its bytes (never a second name of the
// same file, which damage done to the file in place would reach), written
// whole and flushed under a fresh name, then renamed over the previous
// version, so the previous version is whole at every moment. The folder is
// not flushed: the caller's next folder flush makes the rename durable.
// 0, or the errno of the failed read, write or rename.
int keep_as_previous(const std::wstring& path);

// Puts the previous version ("<name>.backup") of the damaged file `path`
// in its place. The damaged file is set aside under the first free name of
// "<name>.damaged", "<name>.damaged1", ... (as set_aside_damaged does) and
// the previous version takes its name in one rename, so the name holds a
// whole file at every moment (but on a file system without second names).
// With `keepPrevious` the file put back is a copy of the previous version's
// bytes, written and flushed under a fresh name first, and the previous
// version stays: two files, never two names of one (where the copy cannot
// be made, the previous version itself is moved). Without it the previous
// version is moved. The folder is flushed. 0 with the damaged file's name in
// `keptAs` (when given and the file was there), or the errno of the failure.
int restore_previous(const std::wstring& path, bool keepPrevious, std::wstring* keptAs = nullptr);

// Called after a load fell back to the previous version of `path`, with the
// name the damaged file was kept under (empty when it could not be set
// aside); the application installs one that tells the user. Not owned; null
// removes it.
using FallbackNotice = std::function<void(const std::wstring& path, const std::wstring& keptAs)>;
void set_fallback_notice(const FallbackNotice* notice);
// Tells the installed notice that a reader with its own fall-back used the
// previous version of `path`, the damaged one kept as `keptAs`.
void announce_fallback(const std::wstring& path, const std::wstring& keptAs);

// Removes the fresh files that interrupted saves left in `dir`: those whose
// process is gone (a running process may still be saving its own). Returns
// how many were removed.
int remove_stale_saves(const std::wstring& dir);

// Sets the damaged file `path` aside under the first free name of
// "<name>.damaged", "<name>.damaged1", "<name>.damaged2", ...: a damaged copy
// kept before is never overwritten, and the file is moved, not copied (a
// sparse or huge file costs nothing). The folder is flushed. 0 with the
// name in `keptAs` (when given), or the errno of the failed rename.
int set_aside_damaged(const std::wstring& path, std::wstring* keptAs = nullptr);

// Keeps a copy of `bytes`, the content of the damaged file `path` that stays
// where it is (its readable part is still in use), under the first free name
// of the same series. A damaged name that already holds these very bytes is
// the copy: opening the same damaged file again adds none. The copy is
// written whole under a fresh name first and only then given its damaged
// name, never over another. 0 with the name in `keptAs` (when given), or the
// errno of the failure.
int keep_damaged_copy(const std::wstring& path, const std::string& bytes, std::wstring* keptAs = nullptr);

// Whether `path` is a regular file of more than `limit` bytes.
bool is_oversized(const std::wstring& path, uint64_t limit = kWholeFileLimit);

// Sets the file `path`, found larger than `limit`, aside as
// set_aside_damaged does, and tells the installed oversize notice. 0 or
// the errno of the failed rename.
int set_aside_oversized(const std::wstring& path, uint64_t limit = kWholeFileLimit,
                        std::wstring* keptAs = nullptr);

// Called after a file beyond its size limit was set aside; the application
// installs one that records it. Not owned; null removes it.
using OversizeNotice =
    std::function<void(const std::wstring& path, const std::wstring& keptAs, uint64_t limit)>;
void set_oversize_notice(const OversizeNotice* notice);

// Removes `path` with its previous version and its damaged copies.
void remove_saved_file(const std::wstring& path);
// Renames `from` to `to` together with its previous version (a damaged copy
// stays where it is); errno of the failed rename of `from`, or 0.
int rename_saved_file(const std::wstring& from, const std::wstring& to);

// Forces `dir` to the disc: the renames and new names in it become durable.
void flush_folder(const std::wstring& dir);

// Whether `name` (a file name without folder) is one the protocol makes
// beside a target: a previous version, a damaged copy or a fresh file.
// Listings that show the user's files leave these out.
bool is_save_protocol_name(const std::wstring& name);

// Test hook: when set, every write of a save's fresh file goes through it
// instead of write(2); it returns the bytes written or -1 with errno set.
using SaveWriteHook = std::function<long(int fd, const char* data, unsigned long count)>;
void set_save_write_hook(const SaveWriteHook* hook);

// Test hook: when set, it is told the path of every file or folder the
// protocol forces to the disc (a save's fresh file, a folder after a
// rename), in the order they are forced.
using SaveFlushHook = std::function<void(const std::wstring& path)>;
void set_save_flush_hook(const SaveFlushHook* hook);

} // namespace sys
