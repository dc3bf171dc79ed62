#pragma once
// The start-up work on the instrument's data volume: check it, prepare its
// folders, check the system date against the program's build date, import
// what the PC software or a service technician put on it, run its start-up
// command files, and tell whether the calibration marker lies on it.
//
// Files are imported by moving them: a file imported successfully leaves the
// volume, so each is applied once; a zero-length file deletes the
// instrument's copy. Each file is read whole and checked (the size limit of
// files read whole, JSON that parses, a sensor library that is one) before
// it replaces anything; the file it replaces is kept as its previous
// version. A file refused, or whose copy failed, stays on the volume, and
// the box and the log say why.
//
// What needs a window (message boxes, the busy note, the date dialog, the
// disc check, running the command files) the host provides. The bearing
// database's import, which belongs to a higher layer, is installed.

#include <functional>
#include <string>
#include <vector>

// Why an import refuses a file whose whole read failed with `err` (beyond
// the size limit, unreadable); empty for 0.
std::wstring ImportReadCause(int err);
// Why an import refuses a file that is damaged or not what its name says.
inline constexpr const wchar_t* kNotOfItsKind = L"damaged or not of its kind";
// The words of the box and the log line of a refused import.
std::wstring ImportRefusedText(const std::wstring& source, const std::wstring& cause);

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
                    const std::wstring& destinationDir, bool emptyMeansDelete);
    // Every file of the source folder whose name ends with the pattern.
    void ImportFiles(const std::wstring& sourceDir, const std::wstring& pattern,
                     const std::wstring& destinationDir, bool emptyMeansDelete);

  private:
    void CheckDate();

    DataVolumeHost& host_;
    std::wstring dataDir_;
    std::string buildDate_;
};
