#pragma once
// The unattended record run: measures a stored record into the set of one
// measuring point of an analyser project without any window, saves the
// results and ends with an error code. The start-up makes one when the
// command line names a project, runs it and keeps its error code as the
// program's result.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/sys/cstring.h"

class Analyzer;
class Instrument;
class MeasEngine;
namespace sys
{
class SingleInstance;
}

class RecordRunner
{
  public:
    // Error codes of a run.
    enum Error : int32_t {
        kNoError = 0,
        kRecordPathEmpty = 1,
        kRecordNotOpened = 2,
        kProjectPathEmpty = 3,
        kProjectNotOpened = 4,
        kSetNotLoaded = 5,
        kBeginInitFailed = 6,
        kNothingToMeasure = 7,
        kEndInitFailed = 8,
        kStartFailed = 9,
        kSaveFailed = 10,
        // Another record run measures into the same project (its own code:
        // 11 is the program's exit code for a work folder it cannot use).
        kProjectInUse = 12,
        // The record is damaged at a block, or its data end short of it (cut
        // while played, or inside a block): the whole blocks before it were
        // measured and saved (13 is the program's exit code without a
        // display).
        kRecordDamaged = 14,
        // The record could not be read at a block (a read error, not its
        // end): the whole blocks before it were measured and saved.
        kRecordUnreadable = 15,
    };

    // The instrument whose modules play the record (the program's one
    // unless given; not owned). The record is looked up in `recorderFolder`
    // (the data directory's recorder folder unless given).
    RecordRunner(const CString& recordPath, const CString& projectPath, uint32_t id,
                 Instrument* instrument = nullptr, const CString& recorderFolder = CString());
    ~RecordRunner();
    RecordRunner(const RecordRunner&) = delete;
    RecordRunner& operator=(const RecordRunner&) = delete;

    // Every step in order until one fails; the result is GetError.
    void Run();
    int32_t GetError() const { return error_; }
    bool IsEndOfRecord() const { return endOfRecord_; }
    // The text of a code ("Unknown error" off the table).
    static const wchar_t* ErrorText(int32_t code);
    // What the run failed with: the text of its code (for a damaged or
    // unreadable record the line that names the record and the block), and after ": " the
    // cause the failing step met when the system named one ("Data could not
    // be saved: There is not enough space on the disk."). Empty without a
    // failure.
    const std::wstring& ErrorMessage() const { return message_; }
    // The name of the machine-wide lock that a run holds on the project
    // folder `projectPath` while it measures into it (the same folder
    // however the path is spelt).
    static std::string ProjectLockName(const std::wstring& projectPath);

  private:
    // Keeps the code and its message (with `cause` when not empty) and logs
    // "Engine error: " with the message.
    void SetError(int32_t code, const std::wstring& cause = std::wstring());
    void OpenRecord();
    void OpenProject();
    void LoadSet();
    void SetEnvironment();
    void InitEngine();
    void StartMeasuring();
    void MeasLoop();
    void SaveData();
    void ReportDamage();

    CString recordPath_;
    CString projectPath_;
    uint32_t id_;
    int32_t error_ = kNoError;
    std::wstring message_;
    bool endOfRecord_ = false;
    // What the record's source said of a damaged block or of a block it
    // could not read, and the code the run ends with for it; empty for none.
    std::wstring damage_;
    int32_t damageCode_ = kNoError;
    Instrument* instrument_;
    CString recorderFolder_;
    // Held from the opening of the project to the end of the run.
    std::unique_ptr<sys::SingleInstance> projectLock_;
    std::unique_ptr<Analyzer> analyzer_;
    std::unique_ptr<MeasEngine> engine_;
};
