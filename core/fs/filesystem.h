#pragma once
// The file-system layer of the core: the error record and result codes, the
// progress receiver of long file operations, a folder iterator, the primitive
// operations (copy, move, delete, create, clear, recursive copy and delete,
// sizes and free space) in a boolean and an integer-coded style, path
// builders and name rules; then the crash-safe protocols built from them
// (marker file "error.kr7", ".err", ".tmp" and ".bck" names), the listings
// that tidy up what an interrupted operation left, the space checks and the
// lookup of the data volume.
//
// Paths are wide; the separator is '/'. Nothing here throws, keeps shared
// state of its own or takes a lock. A boolean operation given an FsError
// fills it on failure and leaves it untouched on success.
//
// Symbolic links: no delete, clear, copy, listing or size walk goes through
// a link found inside the folder it works in. A link is removed as a link
// (delete_dir of a link removes the link, never what it leads to), is never
// taken for a sub-folder of a walk or a listing, and is not copied. Every
// recursive delete of the program goes through delete_dir.
//
// Single-file copies never leave a half-written file under the target's
// name: the content goes into a temporary name ending in ".err" in the
// target's folder, is flushed to the disc, and then takes the target's name.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "core/io/stream.h"
#include "platform/sys/fileapi.h"

class CString;

namespace k7700
{

// ----------------------------------------------------------- result codes

constexpr int kResultOk = 0;
// The codes shared with the streams keep the streams' numbers.
constexpr int kResultEndOfData = STREAM_END_OF_DATA;
constexpr int kResultExists = 9;
constexpr int kResultPathNotFound = 11;
constexpr int kResultInvalidName = 12;
constexpr int kResultNothingToDo = 13; // a long process given an empty list
constexpr int kResultDirMissing = 14;  // a listing of a folder that does not exist
constexpr int kResultContainingDirMissing = 19;
constexpr int kResultNoSpace = 23;
// A long process stopped by its user: not done, and no failure to report.
constexpr int kResultCancelled = -2;
constexpr int kResultFailure = STREAM_WRITE_FAILURE;
constexpr int kResultReadFailure = STREAM_READ_FAILURE;
constexpr int kResultOpenFailure = STREAM_OPEN_FAILURE;

// The code for the thread's last Win32 error: 3 gives 11, 80 and 183 give 9,
// 112 gives 23, 123 gives 12; every other error `fallback` (callers pass 24).
int win_error_code(int fallback);

// ----------------------------------------------------------- error record

struct FsError {
    uint32_t error = 0;   // Win32 code of the failing call
    std::string function; // "k7700::copy_file" ...
    int32_t line = 0;     // diagnostics only
    std::string file;     // diagnostics only
    std::wstring paths;   // the path, or source " -> " destination

    bool IsSet() const { return !function.empty(); }
};

// ------------------------------------------------------ progress receiver

// The receiver of progress of long file operations. The owner's thread sets
// `cancel` (and clears it where it starts a run); the working thread reads it
// between steps and updates the counters, then OnProgress. Counters in bytes.
class ILongProcessListener
{
  public:
    virtual ~ILongProcessListener() = default;
    // Called on the working thread after the counters changed.
    virtual void OnProgress() = 0;

    // total set, done and current 0; a cancel already given kept. No notice.
    void Reset(uint64_t newTotal);
    // done += n, then OnProgress.
    void AddDone(uint64_t n);
    // When n differs from done: done = n, then OnProgress.
    void SetDone(uint64_t n);
    // total += n, no notification.
    void AddTotal(uint64_t n);
    // (done + current) x 100 / total as a whole percentage; 0 when total is 0.
    int Percent() const;

    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<uint64_t> current{0}; // bytes of the file being copied now
};

// -------------------------------------------------------- test injection

// The steps of this layer that change the disc.
enum class FsStep {
    CreateDir,
    RemoveDir,
    CreateFile, // an empty file (marker) or a new file
    DeleteFile,
    Rename,
    CopyData,   // before each chunk written by a copy (path: the target)
    CopyCommit, // before a finished copy takes the target's name
};

// Hooks through which tests make the layer fail or stop at a chosen step and
// give it a free-space figure. Installed for the whole process; not owned.
struct FsHooks {
    // Called before each step with the path concerned. A non-zero result
    // makes the step fail with that Win32 code. A hook may throw to leave
    // the disc exactly as a power cut at that point would.
    std::function<uint32_t(FsStep, const std::wstring&)> beforeStep;
    // Replaces the free-space query of a folder; false: cannot be read.
    std::function<bool(const std::wstring& dir, uint64_t& freeToCaller, uint64_t& total)> diskSpace;
    // Bytes per chunk of a copy; 0 for the default (1 MiB).
    uint32_t copyChunk = 0;
};
void set_fs_hooks(const FsHooks* hooks);

// ------------------------------------------------------- folder iterator

// One pass over the entries of a folder other than "." and "..", in the
// order the system lists them.
class DirIterator
{
  public:
    explicit DirIterator(const std::wstring& dir);
    DirIterator(const DirIterator&) = delete;
    DirIterator& operator=(const DirIterator&) = delete;

    // The next entry; false at the end. An end caused by an error (not by
    // the end of the list) sets the failed flag.
    bool Next();
    const std::wstring& GetName() const { return name_; }
    const std::wstring& GetPath() const { return path_; }
    const sys::WIN32_FIND_DATAW& GetFindData() const { return data_; }
    // A folder itself, read afresh from the disc: a link to a folder is not
    // one, so no walk goes through it.
    bool IsDirectory() const;
    bool IsFile() const;
    // A symbolic link: the walks of this layer never follow one into a
    // folder, so a deletion removes the link and not what it leads to.
    bool IsLink() const { return (data_.dwFileAttributes & sys::FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool NameIs(const std::wstring& text) const { return name_ == text; }
    bool Failed() const { return failed_; }

  private:
    sys::FindFile find_;
    sys::WIN32_FIND_DATAW data_;
    std::wstring dir_;
    std::wstring name_;
    std::wstring path_;
    bool failed_ = false;
    bool pending_ = false; // the entry of the search's start is not yet delivered
};

// ---------------------------------------------------- boolean primitives

bool copy_file(FsError* err, const std::wstring& src, const std::wstring& dst, bool failIfExists,
               ILongProcessListener* listener);
// Replaces an existing file; an existing folder is not replaced.
bool move_file(FsError* err, const std::wstring& src, const std::wstring& dst);
bool delete_file(FsError* err, const std::wstring& path);
// An existing folder is a failure.
bool create_dir(FsError* err, const std::wstring& path);
// A missing folder is created, an existing one is success, an existing file
// a failure with error 80.
bool create_dir_inoexist(FsError* err, const std::wstring& path);
// Copies the content of src into dst (created first when createDst is set;
// an existing dst is then a failure; a dst that is a link is refused).
// Links inside src are left out. A set cancel flag ends it with true.
bool copy_dir(FsError* err, const std::wstring& src, const std::wstring& dst, bool createDst,
              ILongProcessListener* listener);
// Deletes everything inside dir (a link inside it as a link); a set cancel
// flag ends it with true. A dir that is a link is not cleared: false with
// ERROR_DIRECTORY, nothing touched.
bool clear_dir(FsError* err, const std::wstring& dir, ILongProcessListener* listener);
// The same, keeping every entry of dir itself named keepName.
bool clear_dir(FsError* err, const std::wstring& dir, const std::wstring& keepName,
               ILongProcessListener* listener);
// The program's one recursive delete: a folder with everything in it, or a
// link (to a folder or not) as the link alone.
bool delete_dir(FsError* err, const std::wstring& dir, ILongProcessListener* listener);
// Adds the sizes of all files below dir to sum (not reset first).
bool sum_dir_size(FsError* err, const std::wstring& dir, uint64_t& sum);
// Bytes free to the caller on the volume of dir.
bool space(FsError* err, const std::wstring& dir, uint64_t& freeBytes);
bool dir_size(uint64_t& sum, const std::wstring& path);
// An existing file is first cut to its folder; null outputs are skipped.
bool free_space(const std::wstring& path, uint64_t* freeBytes, uint64_t* totalBytes);

// ---------------------------------------------------------------- queries

bool exists(const std::wstring& path);
bool exists(const wchar_t* path);
bool exists(const CString& path);
// A folder or a link to one: for the places a user names (the work folder,
// the data disc). Entries inside the program's folders are judged with
// is_real_dir.
bool is_dir(const std::wstring& path);
// A folder itself, not a link to one.
bool is_real_dir(const std::wstring& path);
// A symbolic link, whatever it leads to (a dangling one included).
bool is_link(const std::wstring& path);
bool is_file(const std::wstring& path);
bool is_dot(const std::wstring& name);
bool is_dot_dot(const std::wstring& name);
// The path is missing, or a folder with no entry.
bool is_dir_empty(const std::wstring& path);
// 0 when it cannot be read.
uint64_t file_size(const std::wstring& path);
// Missing adds nothing, a file its size, a folder sum_dir_size.
void add_path_size(uint64_t& sum, const std::wstring& path);
bool exists_in(const std::wstring& dir, const std::wstring& name);
// The record of a folder itself (a link to a folder is not one).
bool is_dir_entry(const sys::WIN32_FIND_DATAW& entry);
// The record of a symbolic link.
bool is_link_entry(const sys::WIN32_FIND_DATAW& entry);
// A folder's sum_dir_size (failures ignored), else the record's size.
uint64_t entry_size(const std::wstring& path, const sys::WIN32_FIND_DATAW& entry);

// ------------------------------------------------- integer-coded wrappers

// On success with a listener: current = 0, done += the file's size, OnProgress.
int copy_file_code(const std::wstring& src, const std::wstring& dst, bool failIfExists,
                   ILongProcessListener* listener, FsError* err);
int copy_file_code(const std::wstring& src, const std::wstring& dst, ILongProcessListener* listener,
                   FsError* err);
int copy_dir_code(const std::wstring& src, const std::wstring& dst, ILongProcessListener* listener,
                  FsError* err);
int clear_dir_code(const std::wstring& dir, const std::wstring& keepName, FsError* err,
                   ILongProcessListener* listener);
int delete_dir_code(const std::wstring& dir, ILongProcessListener* listener);
int delete_file_code(const std::wstring& path, ILongProcessListener* listener);
// Missing: 0; a file or a folder tree.
int delete_any(const std::wstring& path, ILongProcessListener* listener);
int delete_dir_if_empty(const std::wstring& path);
// Missing entry: 0 when dir exists, 19 when it does not.
int delete_in(const std::wstring& dir, const std::wstring& name);
int require_path(const std::wstring& path);
// A folder with its missing parents; 12 for an empty name or one ending in a
// blank or a dot; 9 for an existing one.
int create_dirs(const std::wstring& path);
bool ensure_dir(const std::wstring& path);
int ensure_dir_code(const std::wstring& path);
// A new empty file; 9 when it exists.
int create_file_new(const std::wstring& path);

// Text-mode C files ("r" and "w"); null when opening fails.
std::FILE* open_read(const std::wstring& path);
std::FILE* open_write(const std::wstring& path);
void close_file(std::FILE* file);

// ------------------------------------------------ paths and name helpers

constexpr wchar_t kPathSeparator = L'/';

// One separator between two non-empty parts; an empty part gives the other.
std::wstring join_path(const std::wstring& a, const std::wstring& b);
std::wstring join_path3(const std::wstring& a, const std::wstring& b, const std::wstring& c);
std::wstring join_path4(const std::wstring& a, const std::wstring& b, const std::wstring& c,
                        const std::wstring& d);
void make_path(const wchar_t* dir, const wchar_t* name, std::wstring& out);
// path += separator + part (empty parts are not skipped).
void append_path(std::wstring& path, const std::wstring& part);
// path += separator + a + separator + b.
void append_path(std::wstring& path, const std::wstring& a, const std::wstring& b);
// a + separator + b.
std::wstring append_path(const std::wstring& a, const std::wstring& b);
std::wstring parent_path(const std::wstring& path);
std::wstring file_name(const std::wstring& path);
std::wstring stem(const std::wstring& path);
std::wstring arrow_text(const std::wstring& a, const std::wstring& b);
std::wstring with_suffix(const std::wstring& text, const std::wstring& suffix);
std::wstring copy_name(const std::wstring& text);
// dir / base + "%02d" for the first n from 1 whose path does not exist.
std::wstring unique_name(const std::wstring& dir, const std::wstring& base);
bool is_valid_name(const std::wstring& name);
bool is_valid_file_name(const std::wstring& name);
bool is_blank(const wchar_t* chars, size_t count);
bool first_nonblank_is(const wchar_t* chars, size_t count, wchar_t ch);

std::wstring analyser_dir(const std::wstring& base);
std::wstring balancer_dir(const std::wstring& base);
std::wstring recorder_dir(const std::wstring& base);
std::wstring route_dir(const std::wstring& base);
std::wstring runup_dir(const std::wstring& base);

// ============================================= crash-safe protocols

inline constexpr const wchar_t* kMarkerName = L"error.kr7";
inline constexpr const wchar_t* kUnvalidatedSuffix = L".err";
inline constexpr const wchar_t* kTempSuffix = L".tmp";
inline constexpr const wchar_t* kBackupSuffix = L".bck";
inline constexpr const wchar_t* kDataDiscLabel = L"KRx_DISC";
inline constexpr const wchar_t* kLabelPrefixSource = L"KR7_DISC";
constexpr uint64_t kSpaceReserve = 100000000;    // bytes kept free on a target volume
constexpr uint64_t kFat32FileLimit = 4000000000; // first file size refused for FAT32

using DirEntries = std::vector<sys::WIN32_FIND_DATAW>;

// An empty file dir/name unless it exists; 0 or 26 (also for a link in its
// place, which is never written through).
int touch_file(const std::wstring& dir, const std::wstring& name);
// The marker's content in a folder that was there before an operation began
// and keeps what is not the program's (a project on the disc holding the
// user's files): a listing leaves such a folder out as unfinished but
// deletes nothing of it. An empty marker marks a folder the program made or
// empties whole, which a listing deletes.
inline constexpr char kKeptFolderMark[] = "kept\r\n";
// The marker in dir, holding kKeptFolderMark and on the disc before it
// returns; 0 or the code (26 for a link in its place).
int mark_kept_folder(const std::wstring& dir);
// Whether dir's marker is one of mark_kept_folder.
bool marked_as_kept(const std::wstring& dir);
// dir becomes an existing, empty folder holding only the marker.
int prepare_dir(const std::wstring& dir, FsError* err);
// Removes the marker: 0; 24 when that fails; 19 when dir is missing.
int validate_dir(const std::wstring& dir);
// Deletes a folder tree, marked first, so an interruption leaves it marked.
int delete_path(const std::wstring& dir, ILongProcessListener* listener);
// Deletes a file through its ".err" name.
int delete_file_safe(const std::wstring& path, ILongProcessListener* listener);
int delete_path_safe(const std::wstring& path, ILongProcessListener* listener);
// Moves dst + ".err" onto dst when it is present.
int validate_file(const std::wstring& dst);
bool has_suffix(const std::wstring& path, const std::wstring& suffix);
int mark_file(const std::wstring& path, std::wstring& marked, const std::wstring& suffix);
int unmark_file(const std::wstring& path, const std::wstring& suffix);

// Replaces dst with a copy of src so that either the old or the new content
// survives an interruption.
int copy_file_safe(const std::wstring& src, const std::wstring& dst, ILongProcessListener* listener);
// Settles what an interrupted copy_file_safe of dst left.
void cleanup_safe_copy(const std::wstring& dst);

// Listings: 0, or 14 when dir does not exist. list_dir lists every entry as
// it is. The other three leave links to folders out of their results (a
// link is no sub-folder) and never delete a link; they delete only what the
// program marked as unfinished (a folder of dir holding the marker, a file
// ending in ".err"); list_files leaves every other sub-folder out without
// deleting it.
int list_dir(DirEntries& entries, const std::wstring& dir, const std::wstring& pattern);
int list_subdirs(DirEntries& entries, const std::wstring& dir, const wchar_t* requiredName,
                 const std::wstring& pattern);
int list_entries(DirEntries& entries, const std::wstring& dir, const std::wstring& pattern);
int list_files(DirEntries& entries, const std::wstring& dir, const std::wstring& pattern);
// By name, UTF-16 code unit by code unit.
void sort_dir_entries(DirEntries& entries);
// By last-write time.
void sort_dir_entries_by_time(DirEntries& entries);

// Whether the volume of dst takes src with the reserve; false when its free
// space cannot be read.
bool enough_space(const std::wstring& src, const std::wstring& dst);
bool has_space(uint64_t size, const std::wstring& path);
// Every file below path (or the file itself) is below 4000000000 bytes.
bool fits_fat32(const std::wstring& path);

// Where the system's volume tables are read. Tests point them at files of
// their own; set before use, not while a lookup runs.
struct VolumeSources {
    std::wstring mountInfo = L"/proc/self/mountinfo";
    std::wstring byLabel = L"/dev/disk/by-label";
};
void set_volume_sources(const VolumeSources& sources);
const VolumeSources& volume_sources();

// The mount point of the first mounted volume (in mount order) whose label
// equals `label`, or with n > 0 whose label's first n characters equal
// those of `label` (case-sensitive); empty when none.
std::wstring find_volume(const std::wstring& label, int n);
// The folder named by $KR7_DATA_DISC when set and present; else the volume
// labelled exactly "KRx_DISC"; else the first whose label begins with "KR".
std::wstring find_data_disc();

// One line of a text file without its LF or CR LF; false at the end of the
// file (a last line without a line end is still returned).
bool read_text_line(std::FILE* file, std::string& line);

} // namespace k7700
