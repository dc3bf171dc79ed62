#pragma once
// What the analyser page needs around the CSV, UFF and WAV writers when it
// exports measured data to the data disc: the default file names built from
// a graph's data type, number and record time, the channel text of a
// measurement, the notes of a day, and the staging folder that makes an
// export appear whole in its target folder or not at all.

#include <cstdint>
#include <string>

#include "platform/sys/wintime.h"

namespace k7700
{
struct DataCellTypeParam;
}

// "<type>_<n>_<yyyy_mm_dd_hh_mm_ss_mmm>": the type text loses the
// characters a file name cannot hold (/ \ | ? * < > : ").
std::wstring TimedTypeName(const std::wstring& typeText, int number, const sys::FILETIME& time);
// "<type>_<nnn>": the type text loses the same characters and every ".".
std::wstring IndexedTypeName(const std::wstring& typeText, int number);
// The measurement's channels as three-digit numbers (counted from 1), a
// second channel joined by "and": "001", "001and002".
std::wstring MeasChannelText(const k7700::DataCellTypeParam& type);

// An export written into a hidden folder inside its target folder. Commit
// moves every entry of it into the target folder, replacing entries of the
// same names; a stage that is abandoned or destroyed before Commit is
// removed with everything in it, so a cancelled or failed export leaves
// the target folder as it was.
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
    // Where the writers put their files until Commit.
    const std::wstring& Path() const { return stage_; }
    // The entry of the stage's name `name`.
    std::wstring In(const std::wstring& name) const;
    // 0, or the error code of the first move that failed (the stage is then
    // removed; entries moved before stay).
    int Commit();
    void Abandon();
    // The name of the entry whose move failed.
    const std::wstring& FailedName() const { return failed_; }

  private:
    std::wstring target_;
    std::wstring stage_;
    std::wstring failed_;
};
