#pragma once
// The start-up work on the instrument's data volume: check it, prepare its
// folders, check the system date against the program's build date, import
// what the PC software or a service technician put on it, run its start-up
// command files, and tell whether the calibration marker lies on it.
//
// Every file import from the volume takes one checked path (ImportChecked;
// the settings files that are merged rather than replaced take its check,
// CheckImport, alone; a skin folder is copied as a folder): the file is
// read whole within the size limit of files read whole, an empty
// one is refused, the whole of it is checked for what its name says (JSON
// that parses, a sensor library that is one, a bearing database or table
// whose every entry reads and whose numbers are finite) before it replaces
// anything; the file it replaces is kept as its previous version and the
// imported file leaves the volume, so each is applied once. A file refused,
// or whose copy failed, stays on the volume and replaces nothing, and the
// log and the box say which file and why.
//
// What needs a window (message boxes, the busy note, the date dialog, the
// disc check, running the command files) the host provides. The bearing
// database's import, which belongs to a higher layer, is installed.

#include <functional>
#include <string>
#include <vector>

// Why an import refuses a file whose whole read failed with `err` (beyond
// the size limit, unreadable; with `source`, one that is no file: "it is a
// named pipe (FIFO), not a file"); empty for 0.
std::wstring ImportReadCause(int err, const std::wstring& source = {});
// Why an import refuses a file that is damaged or not what its name says.
inline constexpr const wchar_t* kNotOfItsKind = L"damaged or not of its kind";
// Why an import refuses a file of no bytes (a copy cut short leaves one).
inline constexpr const wchar_t* kEmptyImport = L"empty";
// The words of the box and the log line of a refused import; a file of the
// data disc is said to stay there.
std::wstring ImportRefusedText(const std::wstring& source, const std::wstring& cause, bool onDisc = true);

// What an import makes of the whole bytes of a file: empty when it takes
// them, with `stored` set to what replaces the instrument's file (the
// bytes themselves or what they convert into); else why it refuses them.
using ImportCheck = std::function<std::wstring(const std::string& bytes, std::string& stored)>;

struct ImportOutcome {
    bool imported = false;
    bool refused = false; // the check refused the file (else its copy failed)
    // The same bytes were imported before and stay on a read-only volume:
    // not imported again, and nothing to show.
    bool before = false;
    std::wstring words; // why it was not imported: the box's detail
    // Imported, but the source stays on the volume: the system's words of
    // the failed delete.
    std::wstring sourceKept;
};

// The checks of every import from the volume: `source` is read whole
// (refused beyond the size limit, unreadable, or empty) and handed to
// `check`. Empty with `stored` set when it is taken; else the words of its
// refusal, which are logged. A file merged from elsewhere than the disc
// (the program folder's "hw.ini") is not `onDisc`.
// `bytesRead`, when given, receives the bytes read.
std::wstring CheckImport(const std::wstring& source, const ImportCheck& check, std::string& stored,
                         bool onDisc = true, std::string* bytesRead = nullptr);

// The one checked path of every import from the volume that replaces a
// file: CheckImport, then what it gives replaces `destination` the safe way
// (read back before the rename), the replaced file kept as its previous
// version; then the source leaves the volume (ImportLeavesDisc). A file not
// imported stays on the volume as it was and its words are logged. The
// destination's folder must exist. The same bytes imported before and kept
// on a read-only volume are not imported again (ImportDoneBefore).
ImportOutcome ImportChecked(const std::wstring& source, const std::wstring& destination,
                            const ImportCheck& check);

// An import whose source cannot leave the volume (a write-protect switch, a
// volume the kernel remounted read-only) is remembered by its content, so
// that the next start-up does not import the same bytes again over what the
// user changed since. The memory is the work folder's "data/imports.done";
// one line per destination and source name, with the hash and the length of
// the bytes imported. Nothing is remembered before the program's paths are
// set.
//
// Whether these `bytes` of `source` were imported into `destination` before
// and stayed on the volume: then the source is deleted once more (forgotten
// when that works) and the log says why it is not imported again.
bool ImportDoneBefore(const std::wstring& source, const std::wstring& destination, const std::string& bytes);
// The source of an import done leaves the volume; when it cannot, it is
// remembered and the log says so (the volume is read-only, or the system's
// words). Empty, or the system's words of the failed delete.
std::wstring ImportLeavesDisc(const std::wstring& source, const std::wstring& destination,
                              const std::string& bytes);

class DataVolumeHost
{
  public:
    virtual ~DataVolumeHost() = default;
    // The volume's root, asking the user to insert it when missing; empty
    // when there is none or the user cancelled.
    virtual std::wstring GetVolumeRoot() = 0;
    virtual void ShowBusy(const std::wstring& text) = 0;
    virtual void CloseBusy() = 0;
    virtual void MsgOk(const std::wstring& text, const std::wstring& detail) = 0;
    virtual void MsgOkList(const std::wstring& text, const std::vector<std::wstring>& names) = 0;
    // The file-system check of the volume.
    virtual void CheckVolume(const std::wstring& root) = 0;
    // Removes applied updates and obsolete projects from the volume.
    virtual void ClearVolume(const std::wstring& root) = 0;
    // The date and time dialog; sets the time when confirmed.
    virtual void AskDateTime() = 0;
    // Offers and runs the command files of the root matching the pattern.
    virtual void RunVolumeCommands(const std::wstring& root, const std::wstring& pattern) = 0;
    // Whether "remote.bat" lies on the volume (the launcher's "Remote" key).
    virtual void SetRemoteFlag(bool present) = 0;
};

class DataVolumeStartup
{
  public:
    // Imports "BearTable.csv" and "bdx01.kr7" of the volume's root into the
    // instrument's bearing database, with the host's busy note and message
    // boxes. The program installs it; without one no bearing import runs.
    using BearingImport = std::function<void(const std::wstring& root, DataVolumeHost& host)>;
    static void InstallBearingImport(BearingImport import);

    // `buildDate`: the program's build date as "Aug 31 2026".
    DataVolumeStartup(DataVolumeHost& host, std::wstring dataDir, std::string buildDate);

    // The whole sequence; true when "kr7calibrationon" lies in the root.
    bool ProcessDataVolume();
    // "bg.jpg" of the root becomes the instrument's desktop picture
    // "KR7-desktop.jpg" of the data folder and leaves the volume.
    void ImportBackground(const std::wstring& root);
    // The imports and the start-up command files; nothing for an empty root.
    void RunStartupScripts(const std::wstring& root);
    // Nothing when a text is empty or the source file is missing.
    void ImportFile(const std::wstring& sourceDir, const std::wstring& name,
                    const std::wstring& destinationDir);
    // Every file of the source folder whose name ends with the pattern.
    void ImportFiles(const std::wstring& sourceDir, const std::wstring& pattern,
                     const std::wstring& destinationDir);

  private:
    void CheckDate();

    DataVolumeHost& host_;
    std::wstring dataDir_;
    std::string buildDate_;
};
