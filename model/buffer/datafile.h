#pragma once
// The measurement data file of a cell, "Data_%05d.bin": a plain sequence of
// records, each appended at the end:
//
//   the 131-byte record header (core/io/datarecordheader.h)
//   the cell's type record block          when hasTypeBlock is 1
//   the record of channel 0, of channel 1 when hasChannelBlock0/1 is 1
//       (a SensorType block for the DC types 15 and 16, else a Sensor block)
//   the payload, payloadSize bytes (its layout belongs to the buffer class)
//
// A record without blocks shares the type record and channel records of the
// record before it. The file has no index: opening walks it once and builds
// an in-memory directory of the records, ordered by time.
//
// A crash may leave the last record cut short, and a record may be damaged
// (another cell's id, another data type, a broken block, a size that points
// past the end of the file). The reader stops before the first record it
// cannot take whole and remembers where the last whole record ends; writers
// append there, so nothing unreadable ever stands in front of new records.
// What lies behind that end is never simply thrown away when it could hold a
// record: it is moved into a side file beside the data file first
// (set_aside_tail). Only a fragment shorter than a record header, which
// cannot hold a record, is cut off.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/sensor.h"
#include "core/io/datarecordheader.h"
#include "core/io/stream.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/wintime.h"

namespace k7700
{

// The channel records of a measurement: AC sensors and DC sensor types.
struct Sensors {
    std::vector<Sensor> sensors;
    std::vector<SensorType> sensorTypes;

    bool operator==(const Sensors& other) const = default;
};

// "Data_%05d.bin" of the item id in the folder.
std::wstring data_file_in(const std::wstring& folder, int32_t id);

// A file stream whose descriptor may be shared by several streams, each
// with its own position: every transfer is a positioned read or write, so a
// stream never moves another's position. Reads go through a small cache of
// its own (records are read field by field).
class DataFileStream : public Stream
{
  public:
    DataFileStream() = default;
    ~DataFileStream() override;

    bool OpenRead(const std::wstring& path);
    // An existing file, for reading and writing.
    bool OpenReadWrite(const std::wstring& path);
    // Read-write, created when missing.
    bool OpenCreate(const std::wstring& path);
    // A new file for reading and writing; fails when the path exists, so it
    // never overwrites a file.
    bool OpenNew(const std::wstring& path);
    // A read-only view of another open stream's file, positioned at 0. The
    // file stays open until the last stream sharing it closes.
    bool ShareFrom(const DataFileStream& other);
    bool Close();
    bool IsOpen() const { return descriptor_ != nullptr; }
    bool IsWritable() const { return descriptor_ != nullptr && !readOnly_; }
    // The path the file was opened with (shared views keep it); empty when
    // closed.
    const std::wstring& Path() const { return path_; }
    // Commits what this stream wrote (or cut) to the disc; 0 on success. A
    // stream that changed nothing since its last flush has nothing to
    // commit and asks the disc for nothing.
    int Flush();
    // Forgets the read cache. The cache serves one walk over the file; the
    // file may change between two operations (another stream writes it, or
    // it is cut), so every operation starts without it.
    void DropCache()
    {
        cacheLength_ = 0;
        piecesCount_ = 0;
    }
    // Gathering: between BeginGather and EndGather the writes are collected
    // in memory and reach the file in one positioned write at EndGather (a
    // record's header, blocks and payload arrive in several small writes).
    // Reading, Size, SetSize, Flush and SeekEnd first write out what was
    // gathered, so they see the file as if every write had gone straight to
    // it; SetSize to at most where the gathered bytes start drops them
    // unwritten. A write failure shows at EndGather (or at the write that
    // found the gathered bytes too many) with STREAM_WRITE_FAILURE.
    // EndGather(false) and Close drop the gathered bytes unwritten.
    void BeginGather();
    bool EndGather(bool write = true);

    bool Write(const void* data, uint32_t count) override;
    bool Read(void* buffer, uint32_t count) override;
    // One stretch of a scattered read.
    struct ReadPart {
        void* data = nullptr;
        uint32_t count = 0;
    };
    // Reads the parts one after the other from the position, as Read would
    // one after another, but the bytes the cache does not hold come in one
    // positioned read (a record's arrays in one transfer). A walk forward
    // over the records reads ahead of its position in one transfer for many
    // records (one such read ahead per thread); what was read ahead serves
    // later reads until any data file of the process is written or cut
    // (DropCache leaves it).
    bool ReadParts(const ReadPart* parts, size_t count);
    // Reads up to `count` pieces of `length` bytes ahead, piece i at
    // first + i * stride, in one transfer where the system allows it (the
    // headers of the records a walk expects next, where they stand when the
    // records that follow are like the last one). Read serves a later read
    // that lies wholly inside one of them, until DropCache or any change to
    // a data file of the process; other reads go the ordinary way. The
    // pieces read whole, from the first on (0: none held).
    uint32_t ReadPiecesAhead(int64_t first, int64_t stride, uint32_t length, uint32_t count);
    // Reads the parts one after the other from `at` in one transfer, past
    // the read cache and what was read ahead, and leaves the position where
    // it is: for a reader that reads ahead into memory of its own. The bytes
    // read (fewer at the end of the file), -1 when the system refused.
    int64_t ReadPartsAt(int64_t at, const ReadPart* parts, size_t count);
    // This opening's number (0 when closed): what a reader read ahead from
    // it belongs to it alone.
    uint64_t Opening() const { return serial_; }
    // The count of the changes made to any data file of the process (writes
    // and cuts): what was read ahead stays valid while it stands.
    static uint64_t Changes();
    // The most parts ReadParts and ReadPartsAt take in one transfer.
    static constexpr size_t kMostParts = 64;
    int64_t Size() override;
    // The first stretch of the file at or after `at` that holds data, as
    // [start, end): a hole of a sparse file is skipped. False when none
    // follows (the rest is a hole or `at` is at the end).
    bool NextDataExtent(int64_t at, int64_t& start, int64_t& end);
    bool SeekBegin(int64_t position) override;
    bool SeekCurrent(int64_t offset) override;
    bool SeekEnd(int64_t offset) override;
    bool Rewind() override;
    int64_t Tell() override;
    bool SetSize(int64_t length) override;

  private:
    struct Descriptor;
    bool Open(const std::wstring& path, int flags);
    // Open, with the gathered bytes written out, so that a read sees them;
    // false with the error code set otherwise.
    bool ReadyToRead();
    // One positioned write of `count` bytes at `at`; the bytes written.
    uint32_t WriteAt(const uint8_t* bytes, uint32_t count, int64_t at);
    // Writes the gathered bytes out; false (no code set) when not all of
    // them could be written.
    bool WriteGathered();
    // ReadParts from what was read ahead, reading ahead first on a walk
    // forward; false (nothing read) when the parts go the ordinary way.
    bool ReadPartsAhead(const ReadPart* parts, size_t count, size_t total);
    // Read from the pieces read ahead; false (nothing read) when they do not
    // hold the whole range.
    bool ReadFromPieces(uint8_t* out, uint32_t count);

    std::shared_ptr<Descriptor> descriptor_;
    std::wstring path_;
    bool readOnly_ = false;
    bool unflushed_ = false; // written or cut since the last flush
    int64_t position_ = 0;
    std::vector<uint8_t> cache_;
    int64_t cacheStart_ = 0;
    uint32_t cacheLength_ = 0;
    bool gathering_ = false;
    std::vector<uint8_t> gathered_;
    int64_t gatheredAt_ = 0; // file position of gathered_[0]
    uint64_t serial_ = 0;    // this opening's number, for what was read ahead
    int64_t aheadNext_ = -1; // where the last scattered read ended
    // ReadPiecesAhead's pieces: piece i holds piecesLength_ bytes from
    // piecesFirst_ + i * piecesStride_; valid while data_file_changes
    // stands at piecesChanges_.
    std::vector<uint8_t> pieces_;
    int64_t piecesFirst_ = 0;
    int64_t piecesStride_ = 0;
    uint32_t piecesLength_ = 0;
    uint32_t piecesCount_ = 0;
    uint64_t piecesChanges_ = 0;
};

// One stored record, in memory only.
struct DirectoryEntry {
    uint64_t recordOffset = 0; // file position of the header
    DataRecordHeader header;
    // The type record and channel records in force for this record, shared
    // by consecutive entries until a record brings different ones.
    std::shared_ptr<const DataCellTypeParam> typeRecord;
    std::shared_ptr<const Sensors> sensors;
    uint64_t payloadOffset = 0;
    std::vector<double> staticValues; // static types: the leading values
    uint8_t binaryState = 0;          // binary input: the first payload byte

    // Value i of a stored static record; a missing one reads as 0.0.
    double StoredValue(size_t i) const { return i < staticValues.size() ? staticValues[i] : 0.0; }
};

// What follows the last whole record of a file that was read.
enum class FileTail {
    Clean,    // nothing: the file ends with a whole record
    Fragment, // a record cut short at the end (or whose sizes point past it)
    Damaged,  // a record that could not be read
};

class RecordDirectory
{
  public:
    void Reset();

    // Walks the file from its start and rebuilds the directory. False when a
    // record belongs to another cell, carries another data type or has a
    // broken block (the entries before it stay); a record cut short at the
    // end is left out and the result is true. In every case the entries are
    // left in time order (see SortByTime).
    bool ReadFile(Stream& file, const DataCellTypeParam& cellType, const Sensors& cellSensors,
                  uint32_t cellId);

    // Writes the header and the blocks that differ from `previous` (all of
    // them without one) at the file's position; sets the header's block
    // flags and readingsDoneByte. The bytes written, 0 on failure.
    static int32_t WriteRecord(Stream& file, DataRecordHeader& header, const DataCellTypeParam& type,
                               const Sensors& sensors, const DirectoryEntry* previous);

    // Sorts the entries by time, keeping the file order of equal times, and
    // makes equal times strictly increasing by one 100-ns unit each; at the
    // largest time, where one more unit does not exist, equal times stay
    // equal (they never wrap to the start of the time scale).
    void SortByTime();

    // The searches below need the entries in time order (SortByTime; the
    // reader leaves them so).
    // Binary search by time: `found` and `foundIndex`, the first entry of
    // that time when several share it, or `below` (last entry before t, -1)
    // and `above` (first entry after t, the count) with `found` 0.
    void FindTime(const sys::FILETIME& t);
    // Index of the first entry later than t / last entry earlier than t; -1.
    int32_t FindFirstAfter(const sys::FILETIME& t) const;
    int32_t FindLastBefore(const sys::FILETIME& t) const;
    // Widens from/to to the first and last entry's time.
    void ExtendRange(sys::FILETIME& from, sys::FILETIME& to) const;
    // Scrolling of a trend view: from the first entry after t (the last
    // before t) by `step` entries, a step above 10 growing to at least
    // count / max(200 - step, 1); `limit` moves to the target's time when
    // that lies before it (after it, going backward).
    void StepForward(const sys::FILETIME& t, sys::FILETIME& limit, int32_t step) const;
    void StepBackward(const sys::FILETIME& t, sys::FILETIME& limit, int32_t step) const;

    // Set by ReadFile: the end of the last whole record and what follows it.
    int64_t DataEnd() const { return dataEnd_; }
    FileTail Tail() const { return tail_; }

    uint8_t found = 0;
    int32_t foundIndex = 0;
    int32_t below = -1;
    int32_t above = 0;
    std::vector<DirectoryEntry> entries;

  private:
    int64_t dataEnd_ = 0;
    FileTail tail_ = FileTail::Clean;
};

// A payload read on demand (the UFF converter reads records through it).
class PayloadBlock
{
  public:
    // Reads the entry's payload from the file into `data`.
    bool Load(const DirectoryEntry& e, Stream& file);

    std::unique_ptr<uint8_t[]> data;
    uint32_t size = 0;
    uint32_t capacity = 0;
    const DirectoryEntry* entry = nullptr;
};

// Makes `end` the end of the data file `file` (opened read-write with a path)
// before a record is written there. Bytes behind `end` that may hold a
// record - a damaged record and all that follows it, or an incomplete last
// record at least a header long - are first copied whole into a new side
// file beside it ("Data_00001.bin.damaged", then ".damaged1", ...; an
// existing file is never overwritten), which is flushed to the disc before
// the data file is cut; the main log names it. A shorter fragment (a crash
// during the header's write) is cut off. False, with the data file as it
// was, when the side file cannot be written or the file cannot be cut.
bool set_aside_tail(DataFileStream& file, int64_t end);

// The data file's view of a type record: how many channel records a record
// carries (0 for speed and binary input, and at most two) and whether they
// are DC sensor types. Exposed for the tests and the script converter.
uint32_t stored_channel_count(const DataCellTypeParam& type);
bool stores_dc_channels(const DataCellTypeParam& type);

} // namespace k7700
