/*
 * Turns a record folder into a position, a run of raw blocks and a scaled preview. Open must
 * succeed before StartReading, which picks the first block and seeks there; the reading loop then
 * takes blocks with ReadBlock. Two counters run side by side: readAt_ follows the file, while
 * position_ is what users see and moves with NextBlock. The stored header stays as opened, and a
 * second copy takes the playback settings; GetRowScale compares the two to rescale preview values
 * without recomputing them. The functions at the end convert a DC word and build a raw block from
 * counts.
 */
#include "model/buffer/recordplayer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/base/helpers.h"
#include "core/fs/filesystem.h"
#include "model/buffer/rawchannelblock.h"
#include "model/buffer/recordpreview.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"

namespace k7700
{

namespace
{

std::filesystem::path to_path(const std::wstring& path)
{
    return std::filesystem::path(sys::wide_to_utf8(path));
}

// One hook serves every player in the process. It is loaded anew for each read, so the pointed-to
// function must outlive any read that may still use it.
std::atomic<const RecordPlayer::ReadHook*> read_hook{nullptr};

// Fills `size` bytes from `fd`: the bytes read (fewer only at the end of
// the file), or -1 with errno set when a read fails.
long read_fully(int fd, uint8_t* destination, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const RecordPlayer::ReadHook* hook = read_hook.load();
        const long n = hook != nullptr ? (*hook)(fd, destination + done, size - done)
                                       : static_cast<long>(::read(fd, destination + done, size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes read before the failure are not reported; errno must reach ReadBlock unchanged.
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

} // namespace

RecordPlayer::RecordPlayer() : preview_(std::make_unique<RecordPreview>()) {}

RecordPlayer::~RecordPlayer()
{
    // The preview was handed a pointer to this player, so it is stopped while the members still
    // exist.
    Close();
}

uint64_t RecordPlayer::BlockSize(const RecordHeader& header)
{
    // As EncodeRecordBlock lays it out, four channels and 1024 groups take 1024 x (8 x 4 x 3 + 1)
    // + 16 = 99344 bytes.
    return header.DataBytes() + kBlockHeaderSize;
}

uint64_t RecordPlayer::BlockDuration(const RecordHeader& header)
{
    if (header.sampleRate <= 0)
        return 0;
    // Whole ticks, the fraction dropped: 8192 samples at 65536 Hz give 1250000 ticks, or 125 ms.
    return header.SamplesPerBlock() * 10000000ull / static_cast<uint64_t>(header.sampleRate);
}

bool RecordPlayer::Open(const std::wstring& folder, const RecordHeader& header, bool buildPreview)
{
    // Closing comes before the header check, so a refused header leaves the player closed, with an
    // empty dataPath_ that makes StartReading fail.
    Close();
    int32_t channels[RecordHeader::kChannels];
    int32_t count = 0;
    if (header.groups == 0 || header.groups > RawChannelBlock::kMaxGroups ||
        !RawChannelBlock::SlotChannels(header, channels, count))
        return false;
    {
        std::lock_guard lock(positionLock_);
        position_ = 0;
        savedStart_ = 0;
        // Counts as a position set by hand, so the first reading ignores the stop mode and starts
        // at block 0.
        positionSet_ = true;
    }
    header_ = header;
    playHeader_ = header;
    playTacho_ = header.calib.ToTacho();
    name_ = to_path(folder).filename().wstring();
    // A folder ending in a separator has an empty file name: "records/a/" gets its name "a" from
    // the parent path.
    if (name_.empty())
        name_ = to_path(folder).parent_path().filename().wstring();
    dataPath_ = join_path(folder, kRecordDataName);
    previewPath_ = join_path(folder, kRecordPreviewName);
    tail_ = RecordTail::ReadFile(join_path(folder, kRecordTailName));
    blockSize_ = BlockSize(header);
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(to_path(dataPath_), error);
    // Rounds down, so two and a half blocks count as 2 and lastBlock_ becomes 1. A missing file
    // gives 0 blocks and lastBlock_ -1, which makes GetLength 0.
    const uint64_t blocks = error ? 0 : size / blockSize_;
    lastBlock_ = static_cast<int64_t>(blocks) - 1;
    headerFirst_ = false;
    if (blocks > 0) {
        std::ifstream data(to_path(dataPath_), std::ios::binary);
        std::vector<uint8_t> first(blockSize_);
        // The first whole block decides for the entire record; if it cannot be read, the header is
        // taken to stand at the end.
        if (data.read(reinterpret_cast<char*>(first.data()), static_cast<std::streamsize>(first.size())))
            headerFirst_ = RawChannelBlock::IsHeaderFirst(first.data(), first.size());
    }
    if (buildPreview) {
        // The rows alone: the current row names the channel a replay is
        // heard on. Their values are read when a page shows the preview.
        std::lock_guard lock(rowLock_);
        preview_->Load(this, headerFirst_, false);
        row_ = preview_->FirstAcRow();
    }
    return true;
}

void RecordPlayer::Close()
{
    {
        std::lock_guard lock(rowLock_);
        preview_->Stop();
    }
    StopReading();
    dataPath_.clear();
    previewPath_.clear();
    lastBlock_ = -1;
    blockSize_ = 0;
}

bool RecordPlayer::StartReading(uint32_t back)
{
    StopReading();
    if (dataPath_.empty())
        return false;
    // A data file that is no file (a named pipe) is refused, never waited on.
    data_ = sys::open_regular_file(dataPath_);
    if (data_ < 0) {
        data_ = -1;
        return false;
    }
    idle_ = false;
    std::lock_guard lock(positionLock_);
    // The stop mode applies only if neither Open nor SetPosition has set a place since the last
    // start. RECORD_CONTINUE needs no branch, as position_ is already right.
    if (!positionSet_) {
        if (stopMode_ == RECORD_FROM_START)
            position_ = 0;
        else if (stopMode_ == RECORD_REPEAT_START)
            position_ = savedStart_;
    }
    if (position_ > lastBlock_)
        position_ = 0;
    // Saved before `back` is taken off, so a repeat returns to the chosen place and not to the
    // lead-in. With position 10 and back 3, reading begins at block 7 and savedStart_ is 10; with
    // position 2 and back 3 it begins at 0.
    savedStart_ = position_;
    position_ = std::max<int64_t>(0, position_ - static_cast<int64_t>(back));
    ::lseek(data_, static_cast<off_t>(static_cast<uint64_t>(position_) * blockSize_), SEEK_SET);
    readAt_ = position_;
    dataEnd_ = DataEnd::None;
    positionSet_ = false;
    return true;
}

void RecordPlayer::StopReading()
{
    // position_ and dataEnd_ are left alone, so a later start can continue from there and the way
    // the data ended can still be asked for.
    if (data_ >= 0)
        ::close(data_);
    data_ = -1;
    readError_ = 0;
    idle_ = true;
}

bool RecordPlayer::ReadBlock(uint8_t* destination, size_t size)
{
    readError_ = 0;
    if (data_ < 0)
        return false;
    const long n = read_fully(data_, destination, size);
    if (n < 0) {
        // Never 0 here, because a ReadError of 0 means that the data simply ended.
        readError_ = errno != 0 ? errno : EIO;
        return false;
    }
    if (static_cast<size_t>(n) == size) {
        // Counts blocks, so `size` has to be the block size. position_ does not move here; the
        // caller advances it with NextBlock.
        ++readAt_;
        return true;
    }
    // The end of the data: where the record ended when it was opened, or
    // short of it.
    dataEnd_ = n > 0 ? DataEnd::InsideBlock : readAt_ <= lastBlock_ ? DataEnd::Cut : DataEnd::Whole;
    return false;
}

// Moves the file alone back to block 0; position_ wraps separately in NextBlock, so looping
// playback needs both.
void RecordPlayer::RewindData()
{
    readError_ = 0;
    readAt_ = 0;
    dataEnd_ = DataEnd::None;
    if (data_ >= 0)
        ::lseek(data_, 0, SEEK_SET);
}

void RecordPlayer::SetReadHook(const ReadHook* hook)
{
    read_hook = hook;
}

void RecordPlayer::NextBlock()
{
    std::lock_guard lock(positionLock_);
    if (++position_ > lastBlock_)
        position_ = 0;
}

void RecordPlayer::SetPosition(int64_t block)
{
    if (!idle_)
        return;
    std::lock_guard lock(positionLock_);
    // The inner max matters for an empty record: lastBlock_ is -1 there, and std::clamp requires
    // an upper bound not below the lower one.
    position_ = std::clamp<int64_t>(block, 0, std::max<int64_t>(0, lastBlock_));
    positionSet_ = true;
    // Moved by hand: where the last play ended no longer tells where it
    // stands.
    dataEnd_ = DataEnd::None;
}

int64_t RecordPlayer::GetPosition() const
{
    std::lock_guard lock(positionLock_);
    return position_;
}

uint64_t RecordPlayer::GetPositionTime() const
{
    std::lock_guard lock(positionLock_);
    return static_cast<uint64_t>(position_) * BlockDuration(header_);
}

bool RecordPlayer::IsAtStart() const
{
    std::lock_guard lock(positionLock_);
    // savedStart_ changes only in Open and StartReading, so standing at block 0 after a play that
    // began at block 5 still answers false.
    return position_ == 0 && savedStart_ == 0;
}

bool RecordPlayer::IsPositionSet() const
{
    std::lock_guard lock(positionLock_);
    return positionSet_;
}

void RecordPlayer::SetSensor(int i, const Sensor* sensor)
{
    if (sensor && i >= 0 && i < RecordHeader::kChannels)
        playHeader_.sensors[i] = *sensor;
}

void RecordPlayer::SetSensorType(int i, const SensorType* type)
{
    if (type && i >= 0 && i < RecordHeader::kChannels)
        playHeader_.sensorTypes[i] = *type;
}

void RecordPlayer::SetAuxRecord(int i, const SensorCalib* calib)
{
    if (calib && i == 0) {
        playHeader_.calib = *calib;
        // Both forms change together, since GetRowScale reads the pulses per rotation from
        // playTacho_ while GetPlayHeader hands out the calibration form.
        playTacho_ = calib->ToTacho();
    }
}

void RecordPlayer::SetTachoRecord(int i, const SensorTacho* tacho)
{
    if (tacho && i == 0) {
        playTacho_ = *tacho;
        playHeader_.calib = SensorCalib::FromTacho(*tacho);
    }
}

// ------------------------------------------------------------ preview rows

void RecordPlayer::RebuildPreview()
{
    // The rows are made under the row lock: a measuring loop may ask for
    // the current row meanwhile.
    std::lock_guard lock(rowLock_);
    if (preview_->GetRowCount() > 0) {
        // Rows made when the record was opened get their values now.
        if (!preview_->HasView())
            preview_->ShowAll();
        return;
    }
    preview_->Load(this, headerFirst_);
    row_ = preview_->FirstAcRow();
}

void RecordPlayer::NextRow()
{
    std::lock_guard lock(rowLock_);
    if (row_ + 1 < preview_->GetRowCount())
        ++row_;
}

void RecordPlayer::PrevRow()
{
    std::lock_guard lock(rowLock_);
    if (row_ > 0)
        --row_;
}

const RecordPreviewTrace* RecordPlayer::GetRowItem(int32_t index) const
{
    return preview_->GetRow(index);
}

const RecordPreviewTrace* RecordPlayer::GetCurrentRowItem() const
{
    std::lock_guard lock(rowLock_);
    return preview_->GetRow(row_);
}

int32_t RecordPlayer::GetRow() const
{
    std::lock_guard lock(rowLock_);
    return row_;
}

std::optional<ListenEntry> RecordPlayer::Current()
{
    std::lock_guard lock(rowLock_);
    const RecordPreviewTrace* trace = preview_->GetRow(row_);
    if (!trace)
        return std::nullopt;
    // Kind and channel are copied under the lock, so the answer stays valid if the rows are
    // replaced afterwards.
    return ListenEntry{static_cast<uint32_t>(trace->kind), trace->channel};
}

void RecordPlayer::SetSpeedUnit(double factor, const std::wstring& label)
{
    std::lock_guard lock(rowLock_);
    speedFactor_ = factor;
    speedLabel_ = label;
}

bool RecordPlayer::GetRowScale(double& factor, double& offset, std::wstring& unit) const
{
    // GetRow releases rowLock_ before the overload takes it; holding it across the call would
    // deadlock, as std::mutex is not recursive.
    return GetRowScale(GetRow(), factor, offset, unit);
}

bool RecordPlayer::GetRowScale(int32_t row, double& factor, double& offset, std::wstring& unit) const
{
    factor = 1.0;
    offset = 0.0;
    unit.clear();
    std::lock_guard lock(rowLock_);
    const RecordPreviewTrace* trace = preview_->GetRow(row);
    if (!trace)
        return false;
    const int32_t c = trace->channel;
    switch (trace->kind) {
    case RecordPreviewTrace::KIND_AC: {
        const double played = playHeader_.sensors[c].GetSensitivity();
        // Written as a negated condition so that NaN and infinity are refused along with 0.
        if (!(played != 0.0 && std::isfinite(played)))
            return false;
        // The same signal read with another sensitivity: 100 mV stored at 50 mV per unit is 2, and
        // played at 100 it must show 1, so the factor is 0.5.
        factor = header_.sensors[c].GetSensitivity() / played;
        unit = playHeader_.sensors[c].GetUnit().ToString();
        return true;
    }
    case RecordPreviewTrace::KIND_DC: {
        // The preview holds (mV - stored offset) / stored sensitivity; the
        // playback record turns the same millivolts into
        // (mV - its offset) / its sensitivity.
        const SensorType& stored = header_.sensorTypes[c];
        const SensorType& played = playHeader_.sensorTypes[c];
        if (!(played.sensitivity != 0.0f && std::isfinite(played.sensitivity)))
            return false;
        factor = static_cast<double>(stored.sensitivity) / played.sensitivity;
        const double linearOffset = (static_cast<double>(stored.offset) - played.offset) / played.sensitivity;
        // Callers add the offset before multiplying, hence the division by the factor. Stored
        // offset 10 and sensitivity 20, played 0 and 10: 110 mV is 5 in the preview, factor 2,
        // offset 0.5, and (5 + 0.5) x 2 = 11 = 110 / 10. A stored sensitivity of 0 makes the
        // factor 0, and the offset then stays 0.
        offset = factor != 0.0 ? linearOffset / factor : 0.0;
        unit = played.unit.ToString();
        return true;
    }
    default: {
        // The preview's speeds were computed with the stored tacho record;
        // the played one reads the same pulses with its own pulses per
        // rotation.
        const double played = playTacho_.ppr;
        if (!(played != 0.0 && std::isfinite(played)))
            return false;
        // More pulses per rotation mean a slower shaft: stored 1, played 2 and a speed factor of
        // 60 give 30, so 100 Hz in the preview shows as 3000.
        factor = speedFactor_ * (header_.calib.ToTacho().ppr / played);
        unit = speedLabel_;
        return true;
    }
    }
}

const uint8_t* RecordPlayer::GetPreviewMarks() const
{
    return preview_->GetMarks();
}

float record_dc_value(const SensorType& type, uint16_t word)
{
    constexpr float kMilliVoltsPerCount = 0.73547363f; // 24100 / 32768
    // The word is signed: 0x8000 is -32768 counts, or -24100 mV before the offset.
    const float mv = static_cast<float>(static_cast<int16_t>(word)) * kMilliVoltsPerCount - type.offset;
    return type.sensitivity != 0.0f ? mv / type.sensitivity : 0.0f;
}

std::vector<uint8_t> EncodeRecordBlock(const RecordHeader& header, const std::vector<int32_t> samples[4],
                                       const std::vector<uint8_t>& tacho, const int16_t dc[4],
                                       uint8_t sequence)
{
    int32_t channels[RecordHeader::kChannels];
    int32_t count = 0;
    std::vector<uint8_t> block;
    // An empty vector tells the caller that the slot table cannot describe a block.
    if (!RawChannelBlock::SlotChannels(header, channels, count))
        return block;
    block.reserve(RecordPlayer::BlockSize(header));
    size_t k = 0;
    for (uint32_t g = 0; g < header.groups; ++g) {
        uint8_t bits = 0;
        // k runs on across the groups, so it indexes both the samples and the tacho list;
        // positions past the end of either are written as 0.
        for (int f = 0; f < 8; ++f, ++k) {
            for (int32_t slot = 0; slot < count; ++slot) {
                // Bytes follow slot order, while `samples` is indexed by channel number.
                const std::vector<int32_t>& s = samples[channels[slot]];
                const int32_t v = std::clamp(k < s.size() ? s[k] : 0, -8388607, 8388607);
                for (int b = 0; b < 3; ++b)
                    block.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
            }
            if (k < tacho.size() && tacho[k])
                bits = static_cast<uint8_t>(bits | (1u << f));
        }
        block.push_back(bits);
    }
    uint8_t head[kBlockHeaderSize] = {};
    init_block_header(head);
    head[3] = sequence;
    for (int c = 0; c < 4; ++c)
        set_block_dc_word(head, c, static_cast<uint16_t>(dc[c]));
    // Sealed last, because the checksum in byte 15 covers the sequence number and DC words set
    // above.
    seal_block_header(head);
    block.insert(block.end(), head, head + kBlockHeaderSize);
    return block;
}

} // namespace k7700
