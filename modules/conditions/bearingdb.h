#pragma once
// The bearing database: the binary file "bdx01.kr7" (magic "BEAR", version
// 2, a count block, one entry block per bearing in designation order), its
// conversion from the semicolon-separated table "BearTable.csv", the import
// of a ready database, and the process-wide cached copy that the bearing
// search reads.
//
// A conversion never writes the live database in place: it goes through the
// save protocol (a fresh file beside it, read back, and only then renamed over
// the database).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/project/measpoint.h"
#include "platform/sys/cstring.h"

class DataVolumeHost;

namespace k7700
{

class Stream;

// Error codes; their texts are BearingDbErrorText's.
enum BearingDbError : int32_t {
    BEARDB_OK = 0,
    BEARDB_CANNOT_OPEN = 1,
    BEARDB_CANNOT_READ = 2, // also: bytes after the last entry
    BEARDB_CANNOT_WRITE = 3,
    BEARDB_BAD_MAGIC = 4,
    BEARDB_BAD_VERSION = 5,
    BEARDB_DAMAGED = 6, // a broken text line, or a count that does not match
    BEARDB_VERIFY = 7,  // not set
    BEARDB_VERIFY_READING = 8,
};

class BearingDatabase
{
  public:
    static constexpr uint32_t kVersion = 2;

    // Magic and version; sets error 2, 4 or 5.
    bool CheckHeader(Stream& stream);
    // The header, the count and every entry; sorted by designation.
    bool Load(Stream& stream);
    // One bearing per line of a text table; a broken line (missing fields,
    // a number that is not finite) sets error 6 and stops (the entries
    // before it stay, `brokenLine` holds its text).
    bool ReadText(std::FILE* file);
    // The same over the whole bytes of a table.
    bool ReadTable(const std::string& bytes);
    // The whole bytes of a database as an import takes them: Load (bytes
    // after the last entry are error 2, fewer entries than counted error
    // 6), with every number finite (else error 6).
    bool LoadWhole(const std::string& bytes);
    // The stored form of the records.
    std::string Bytes() const;
    // Replaces `target` with the records through the save protocol; the
    // fresh file must read back into the same records (else error 8 and
    // nothing replaced).
    bool Write(const std::wstring& target);
    // The first entry of that designation, ignoring case; null when none.
    const BearingData* FindByName(const std::wstring& designation) const;

    std::vector<BearingData> records;
    int32_t error = BEARDB_OK;
    uint32_t version = 0;
    std::string brokenLine; // the line that stopped ReadText

  private:
    void Sort();
};

// Converts a text table (read whole, within the size limit of files read
// whole) into a database at `target` (through the save protocol, so a
// failure leaves the previous database) and leaves a message for the user.
// True on success.
bool ConvertBearingTable(const std::wstring& source, const std::wstring& target, CString& message);

// What the start-up import shows: a busy note around each import and a
// message box for each failure.
class BearingImportUi
{
  public:
    virtual ~BearingImportUi() = default;
    virtual void ShowBusy(const std::wstring& text) = 0;
    virtual void CloseBusy() = 0;
    virtual void MsgOk(const std::wstring& text, const std::wstring& detail) = 0;
};

// The start-up import from the data volume's import folder into the
// database "bdx01.kr7" of `databaseDir` (made when missing), each file
// through the volume's checked import (ImportChecked): a table
// "BearTable.csv" there is converted whole, then a ready "bdx01.kr7" there
// is checked whole; what is taken replaces the database (the one replaced
// kept as its previous version) and leaves the volume. A file refused, or
// whose copy failed, stays on the volume, the database as it was, and a
// box says which file and why.
void ImportBearingDatabase(const std::wstring& importDir, const std::wstring& databaseDir,
                           BearingImportUi& ui);

// The same import from a data volume's root, with the volume host's busy
// note and message boxes.
void ImportVolumeBearings(const std::wstring& root, const std::wstring& databaseDir, DataVolumeHost& host);

// Makes the data volume's start-up import the bearing database of the
// volume into the instrument's bearing folder (the "Dtb" folder of the
// program's paths, read when the import runs).
void InstallVolumeBearingImport();

// The database that the bearing search reads: loaded from `path` on the
// first request and kept, with its error, for the rest of the run.
class BearDtbReader
{
  public:
    explicit BearDtbReader(std::wstring path) : path_(std::move(path)) {}
    const BearingDatabase& GetDatabase();

  private:
    std::wstring path_;
    std::unique_ptr<BearingDatabase> database_;
};

} // namespace k7700
