#pragma once
// The UFF export job: the time waveforms, spectra and frequency responses of
// one data buffer as dataset 58 files, either the buffer's current record
// into one file or every stored record into its own file in a folder. A
// frequency response gives two files per record, the FRF and its coherence
// ("_coh").
//
// Files are whole or absent: each file is written under a temporary name
// and renamed when complete, and the stored records go into a folder beside
// the target that replaces the target's folder only when the export has
// finished. A cancelled export stops before its next file and leaves the
// files of an earlier export as they were.

#include <string>

#include "files/processor.h"
#include "files/uffwriter.h"

namespace k7700
{
class DataBuffer;
}

class UffConvertor : public Processor
{
  public:
    UffConvertor() = default;
    ~UffConvertor() override;

    // False: the buffer's current record into `path` (a ".uff" file). True:
    // every stored record into the folder `path`. Set before Start.
    bool storedMode = false;

    // The buffer (not owned) and the file or folder path.
    bool SetJob(k7700::DataBuffer* buffer, const std::wstring& path);
    // The buffer holds a current or stored record of a type with a dataset.
    static bool CanExport(k7700::DataBuffer* buffer);

    void Run() override;

    // The file of kind 1 (coherence) of a current-mode path: "_coh" before
    // the last ".", or at the end without one.
    static std::wstring CoherencePath(const std::wstring& path);

  private:
    void RunCurrent();
    void RunStored();
    // Writes the current record of `source` (the buffer or its clone) as
    // dataset `kind` into `path`; false (the user told) when it failed.
    bool WriteRecord(k7700::DataBuffer& source, int kind, const std::wstring& path);
    void Report(const std::wstring& text);

    k7700::DataBuffer* buffer_ = nullptr;
    std::wstring path_;
    int kinds_ = 1;
    UffWriter writer_;
};
