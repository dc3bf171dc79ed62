#pragma once
// The reader of a record's "data" file: back-to-back raw blocks of the
// boards' layout (1024 groups of eight frames of 3-byte samples of every
// switched-on channel and one tacho byte, and a 16-byte block header after
// the groups, or before them in records converted from the older format).
// The player keeps the reading position for the record signal source, the
// recorder page and the exports: where the next reading starts, how a new
// reading continues after a stop, and playback that loops over the record.
//
// The header record comes from the record's "header" file, which the
// recorder project reads; the player is opened with it. Sizes and counts are
// derived from the file size and the header in 64-bit arithmetic; a partial
// last block is not counted (and is told apart when reading meets it).
//
// The player also owns the record's preview (the overview the recorder page
// draws) and the row of it chosen for display, with the factor and offset
// that bring the row's values, computed with the stored header, to the
// playback settings.
//
// The current row also names the channel heard while a module plays the
// record: as a listening selector the player answers with the row's kind
// and channel (kind 0, an AC channel, is the one a pacer plays).
//
// Threads: the reading thread calls StartReading, ReadBlock, NextBlock and
// StopReading; the user-interface thread sets and reads the position and
// the row; a measuring loop asks for the current row (Current).
// positionLock_ guards position_, savedStart_ and positionSet_; rowLock_
// guards row_, and the preview's rows are made and deleted under it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/recordheader.h"
#include "core/base/recordinfo.h"
#include "model/buffer/listenselector.h"

namespace k7700
{

// Where StartReading begins when the position was not set meanwhile.
enum RecordStopMode : int32_t {
    RECORD_CONTINUE = 0,     // where it stands
    RECORD_FROM_START = 1,   // the first block
    RECORD_REPEAT_START = 2, // where the last reading began
};

class RecordPreview;
struct RecordPreviewTrace;

class RecordPlayer : public ListenSelector
{
  public:
    RecordPlayer();
    RecordPlayer(const RecordPlayer&) = delete;
    RecordPlayer& operator=(const RecordPlayer&) = delete;
    ~RecordPlayer() override;

    // Bytes of one block of a header: its groups and the block header.
    static uint64_t BlockSize(const RecordHeader& header);
    // 100-ns units of one block; 0 for a rate of 0 or less.
    static uint64_t BlockDuration(const RecordHeader& header);

    // Opens the record folder's "data" with the record's header: counts its
    // blocks, finds where the block header stands and reads the "tail".
    // False when the header cannot describe a block; a missing "data" is an
    // empty record. With buildPreview the preview's rows are made (the
    // current row the first AC row) and their values wait for
    // RebuildPreview.
    bool Open(const std::wstring& folder, const RecordHeader& header, bool buildPreview = false);
    // Stops the preview's worker and closes the record.
    void Close();

    // Opens "data" and positions it (see RecordStopMode); `back` blocks
    // before the chosen place, not before the first. False when "data"
    // cannot be opened; the position is then unchanged.
    bool StartReading(uint32_t back);
    void StopReading();
    // The next BlockSize() bytes; false at the end of the data or on a read
    // error, which ReadError tells apart.
    bool ReadBlock(uint8_t* destination, size_t size);
    // The errno of the read that made the last ReadBlock fail: a record
    // that cannot be read further is not at its end. 0 when the data ended
    // there, or when the last ReadBlock did not fail.
    int ReadError() const { return readError_; }
    // Where the data ended for the last ReadBlock that failed without a
    // read error: at the end of the blocks counted when the record was
    // opened (Whole), before it (Cut: the data were cut since), or inside a
    // block (InsideBlock: the record ends in a part of a block, which its
    // header's block layout does not allow). None while no ReadBlock met the
    // end. A record that ends Cut or InsideBlock is shorter than it should be.
    enum class DataEnd { None, Whole, Cut, InsideBlock };
    DataEnd GetDataEnd() const { return dataEnd_; }
    void RewindData();
    // position + 1; after the last block, 0.
    void NextBlock();

    // Ignored while a reader runs; held within 0 .. last block.
    void SetPosition(int64_t block);
    int64_t GetPosition() const;
    uint64_t GetPositionTime() const;
    uint64_t GetLength() const { return static_cast<uint64_t>(lastBlock_ + 1) * BlockDuration(header_); }
    bool IsAtStart() const;
    bool IsPositionSet() const;
    void SetStopMode(int32_t mode) { stopMode_ = mode; }

    // Playback settings: a copy of the stored header made when the record
    // opens, whose sensor, sensor-type and calibration records can be
    // replaced without touching the stored one. Index i > 3 reads record 0;
    // a null record and an index i > 3 change nothing (the calibration
    // record has index 0 alone).
    const RecordHeader& GetPlayHeader() const { return playHeader_; }
    const Sensor* GetSensor(int i) const { return &playHeader_.sensors[i >= 0 && i < 4 ? i : 0]; }
    const SensorType* GetSensorType(int i) const { return &playHeader_.sensorTypes[i >= 0 && i < 4 ? i : 0]; }
    const SensorCalib* GetAuxRecord() const { return &playHeader_.calib; }
    void SetSensor(int i, const Sensor* sensor);
    void SetSensorType(int i, const SensorType* type);
    void SetAuxRecord(int i, const SensorCalib* calib);
    // The calibration record is the tacho record the record was made with,
    // in its stored form: this is the same record as a tacho record (the
    // pulses per rotation a played tacho is read with). Setting either form
    // sets both; index 0 alone, a null record changes nothing.
    const SensorTacho* GetTachoRecord() const { return &playTacho_; }
    void SetTachoRecord(int i, const SensorTacho* tacho);

    // ---- preview rows
    // Loads the preview when it has no rows; the row becomes the first AC
    // row (0 without one). Rows made by Open start computing their values.
    void RebuildPreview();
    // One row on or back; nothing at the ends.
    void NextRow();
    void PrevRow();
    const RecordPreviewTrace* GetRowItem(int32_t index) const;
    const RecordPreviewTrace* GetCurrentRowItem() const;
    int32_t GetRow() const;
    // The current row as a listening entry: its kind (0 AC, 1 DC, 2 tacho)
    // and channel; none without a current row (no preview, or closed).
    std::optional<ListenEntry> Current() override;
    // Converts the current row's values to the playback settings: shown
    // value = (value + offset) x factor, unit the playback unit's text.
    // False (factor 1, offset 0, empty text) without a current row or when
    // the playback record has no usable sensitivity.
    bool GetRowScale(double& factor, double& offset, std::wstring& unit) const;
    // The same for the preview row `row`.
    bool GetRowScale(int32_t row, double& factor, double& offset, std::wstring& unit) const;
    // The display tacho marks of the preview (one per column).
    const uint8_t* GetPreviewMarks() const;
    RecordPreview& GetPreview() { return *preview_; }
    // The speed unit of tacho rows: the factor from hertz and its label.
    // The global settings choose it; until they set it, hertz.
    void SetSpeedUnit(double factor, const std::wstring& label);

    const RecordHeader& GetHeader() const { return header_; }
    const RecordTail& GetTail() const { return tail_; }
    bool IsHeaderFirst() const { return headerFirst_; }
    int64_t GetLastBlock() const { return lastBlock_; }
    uint64_t GetBlockSize() const { return blockSize_; }
    const std::wstring& GetDataPath() const { return dataPath_; }
    // The record's name: the name of the folder it was opened from.
    const std::wstring& GetName() const { return name_; }
    const std::wstring& GetPreviewPath() const { return previewPath_; }

    // Test hook: when set, every read of a record's data goes through it
    // instead of read(2); it returns the bytes read or -1 with errno set.
    // Not owned; null removes it.
    using ReadHook = std::function<long(int fd, void* data, unsigned long count)>;
    static void SetReadHook(const ReadHook* hook);

  private:
    RecordHeader header_;
    RecordHeader playHeader_;
    SensorTacho playTacho_ = SensorTacho::Default(); // playHeader_.calib as a tacho record
    RecordTail tail_;
    std::wstring name_;
    std::wstring dataPath_;
    std::wstring previewPath_;
    uint64_t blockSize_ = 0;
    bool headerFirst_ = false;
    int64_t lastBlock_ = -1;
    int data_ = -1; // the data file while a reading runs
    std::atomic<int> readError_{0};
    std::atomic<DataEnd> dataEnd_{DataEnd::None};
    int64_t readAt_ = 0; // the block the reading thread reads next
    std::atomic<bool> idle_{true};
    std::atomic<int32_t> stopMode_{RECORD_CONTINUE};
    mutable std::mutex positionLock_;
    int64_t position_ = 0;
    int64_t savedStart_ = 0;
    bool positionSet_ = true;
    std::unique_ptr<RecordPreview> preview_;
    mutable std::mutex rowLock_;
    int32_t row_ = 0;
    double speedFactor_ = 1.0;
    std::wstring speedLabel_ = L"Hz";
};

// The value of a block header's DC word in the unit of the channel's sensor
// type: (word x 24100 / 32768 mV - offset) / sensitivity, in single
// precision as the record's preview stores it; 0 without a sensitivity.
float record_dc_value(const SensorType& type, uint16_t word);

// One raw block of a header's layout, header at the end: samples[c] holds
// the 8 x groups counts of switched-on channel c (clamped to +-8388607),
// tacho bit i of a group from tacho[8 g + i], the four DC words and the
// sequence number in the block header. For tests and tools that make
// records; `samples` of a channel that is off are not read.
std::vector<uint8_t> EncodeRecordBlock(const RecordHeader& header, const std::vector<int32_t> samples[4],
                                       const std::vector<uint8_t>& tacho, const int16_t dc[4],
                                       uint8_t sequence);

} // namespace k7700
