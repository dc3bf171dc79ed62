#pragma once
// The CSV export job: measured data buffers as semicolon-separated text for
// table-calculation programs. Each job is a buffer and a base path without
// extension; the export writes either every buffer's current record into
// its own file, or every buffer's stored records (one file, one file per
// record in a folder of the base path's name, or the trend table of a
// buffer of single values).
//
// Files start with the UTF-8 byte-order mark and end their rows in CR LF;
// names and units are UTF-8, the instrument's name, the channel names,
// abscissa labels and numbers are in the ANSI code page.
//
// Files are whole or absent: each file is written under a temporary name and
// renamed when complete, and a folder of per-record files is filled beside
// its final name and takes that name only when all its files are written.
// An export that fails leaves the files of an earlier export as they were
// (the files it completed before the failure stay).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/fs/stagedfile.h"
#include "files/processor.h"

namespace k7700
{
class DataBuffer;
}

class CsvConvertor : public Processor
{
  public:
    // currentOnly: each buffer's current record; otherwise its stored
    // records or its trend. The note goes into the header line when set.
    CsvConvertor(bool currentOnly, std::string note);
    ~CsvConvertor() override;

    // Appends a job (the buffer is not owned); true.
    bool AddJob(k7700::DataBuffer* buffer, const std::wstring& basePath);
    // currentOnly: an array buffer with a current record. Otherwise a trend
    // buffer with trend entries, or an array buffer with stored records.
    static bool HasExportData(k7700::DataBuffer* buffer, bool currentOnly);

    // Writes the jobs in order, skipping those without data or path. The
    // first error stops the export and is put to the user.
    void Run() override;

  private:
    // Abandons an unfinished file and starts base path + "." + extension
    // with the byte-order mark. Throws when the file cannot be made.
    void OpenFile(const std::wstring& basePath);
    // Gives the open file its final name; throws when that fails.
    void CommitFile();
    // Throws when a write into the open file failed.
    void CheckStream();
    void Put(const std::string& text);

    void WriteStored(k7700::DataBuffer& buffer, const std::wstring& basePath);
    void WriteTrend(k7700::DataBuffer& buffer);
    // The buffer's current record; ownFile: into a file of its own (A1, F1,
    // density text), else appended to the open file (A2, F2).
    void WriteRecord(k7700::DataBuffer& buffer, bool ownFile);
    void WriteHeaderLine(k7700::DataBuffer& buffer);
    void WriteArray(k7700::DataBuffer& buffer, bool ownFile);
    void WriteResponse(k7700::DataBuffer& buffer, bool ownFile);

    const bool currentOnly_;
    const std::string note_;
    std::vector<std::pair<k7700::DataBuffer*, std::wstring>> jobs_;
    k7700::StagedFile out_;
    bool headed_ = false; // the open file holds more than its byte-order mark
};
