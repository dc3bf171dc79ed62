#include "model/project/projectrecorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

#include "core/base/helpers.h"
#include "core/fs/filesystem.h"
#include "core/fs/ownentries.h"
#include "core/fs/pathutils.h"
#include "core/fs/stagedfile.h"
#include "core/log/logger.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wholefile.h"
#include "platform/sys/winerror.h"

namespace k7700
{

namespace
{

constexpr size_t kOpenFlag = 2;

std::wstring record_folder(const std::wstring& dir, const std::wstring& name)
{
    return CombinePath(dir, name);
}

int32_t stream_code(const Stream& stream)
{
    return stream.error != 0 ? stream.error : STREAM_WRITE_FAILURE;
}

// The version word and the info, read from the stream `from`.
int32_t parse_header(Stream& from, RecordInfo& info)
{
    uint32_t version = 0;
    if (!from.Read(&version, 4))
        return stream_code(from);
    if (version != kRecordHeaderVersion)
        return kProjectOtherVersion;
    return info.Read(from) ? 0 : stream_code(from);
}

// The version word and the info of a header file as stored. The file is
// read in one piece and parsed in memory (its fields one by one from the
// file would each be a system call); a file that does not parse there is
// read again from the disc, so a damaged one is answered with the file's own
// code.
int32_t parse_header_file(const std::wstring& path, RecordInfo& info)
{
    std::string bytes;
    const int read = sys::read_whole_file(path, bytes);
    // One beyond the size limit of whole reads is no header: not parsed.
    if (read == EFBIG)
        return STREAM_READ_FAILURE;
    if (read == 0 && !bytes.empty() && bytes.size() <= UINT32_MAX) {
        StreamMem memory;
        RecordInfo parsed = info;
        if (memory.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())) &&
            parse_header(memory, parsed) == 0) {
            memory.Detach();
            info = std::move(parsed);
            return 0;
        }
        memory.Detach();
    }
    StreamFile file;
    if (!file.OpenRead(path))
        return stream_code(file);
    return parse_header(file, info);
}

// The first value of `h` that is not a finite number (a channel factor,
// one of the two board values, a sensitivity or offset of a sensor or
// sensor type, the calibration factor), named for a log line; null when all
// are finite. Such a header is damaged: its samples would all be NaN or
// infinite.
const wchar_t* non_finite_field(const RecordHeader& h)
{
    for (float factor : h.factors)
        if (!std::isfinite(factor))
            return L"channel factor";
    for (float value : h.floats)
        if (!std::isfinite(value))
            return L"board value";
    for (const Sensor& sensor : h.sensors)
        if (!std::isfinite(sensor.sensitivity) || !std::isfinite(sensor.sourceSensitivity))
            return L"sensor sensitivity";
    for (const SensorType& type : h.sensorTypes)
        if (!std::isfinite(type.sensitivity) || !std::isfinite(type.offset))
            return L"DC sensor sensitivity or offset";
    if (!std::isfinite(h.calib.factor))
        return L"calibration factor";
    return nullptr;
}

// The header file `path` read for use: one that parses but holds a value
// that is not a finite number is refused as damaged, with a log line, so
// that no NaN reaches a measurement. `info` is changed only when it is whole.
int32_t read_header(const std::wstring& path, RecordInfo& info)
{
    RecordInfo read = info;
    if (const int32_t code = parse_header_file(path, read); code != 0)
        return code;
    if (const wchar_t* field = non_finite_field(read.header)) {
        MainLog.LogFormat(0, L"Recorder: %s holds a %s that is not a finite number; refused as damaged",
                          path.c_str(), field);
        return kRecordHeaderDamaged;
    }
    info = std::move(read);
    return 0;
}

// Whether the blocks of the data file `dataPath` stand where `header` puts
// them: the first block, and the second where there is one, carries a whole
// block header at its start or at its end. Data without a whole block of
// this layout (none, or less than one) have no block to misread.
bool blocks_fit(const std::wstring& dataPath, const RecordHeader& header)
{
    const uint64_t size = is_file(dataPath) ? file_size(dataPath) : 0;
    const uint64_t blockSize = header.GetBlockSize();
    const uint64_t blocks = blockSize > kBlockHeaderSize ? size / blockSize : 0;
    if (blocks == 0)
        return true;
    StreamFile data;
    if (!data.OpenRead(dataPath))
        return false;
    for (uint64_t block = 0; block < std::min<uint64_t>(blocks, 2); ++block) {
        bool whole = false;
        for (const uint64_t at : {block * blockSize, (block + 1) * blockSize - kBlockHeaderSize}) {
            uint8_t head[kBlockHeaderSize];
            whole = whole || (data.SeekBegin(static_cast<int64_t>(at)) && data.Read(head, sizeof head) &&
                              check_block_header(head) == 0);
        }
        if (!whole)
            return false;
    }
    return true;
}

// The previous version of a record's header, read to stand in for a damaged
// or missing one: only where it describes the blocks the record's data hold.
// A previous version of another layout (one written before the recording)
// would make other blocks of the same bytes; the record is refused instead.
int32_t read_previous_header(const std::wstring& folder, const std::wstring& previous, RecordInfo& info)
{
    RecordInfo read = info;
    if (const int32_t code = read_header(previous, read); code != 0)
        return code;
    if (!blocks_fit(CombinePath(folder, kRecordDataName), read.header)) {
        MainLog.LogFormat(0, L"Recorder: %s does not describe the blocks of the record's data; not used",
                          previous.c_str());
        return kRecordBadLayout;
    }
    info = std::move(read);
    return 0;
}

// Replaces `path` with the version word and the info; the fresh file must
// parse before it takes the name. `keepPrevious` false for the previous
// version itself.
int32_t write_header(const std::wstring& path, RecordInfo& info, SaveFlushes flushes = {},
                     bool keepPrevious = true)
{
    return save_staged(
        path,
        [&](Stream& stream) {
            const uint32_t version = kRecordHeaderVersion;
            return stream.Write(&version, 4) && info.Write(stream) ? 0 : stream_code(stream);
        },
        [](const std::wstring& fresh) {
            RecordInfo check;
            return parse_header_file(fresh, check);
        },
        keepPrevious, flushes);
}

} // namespace

ProjectRecorder::ProjectRecorder() : info_(RecordInfo::Default()), tail_(RecordTail::Default()) {}

ProjectRecorder::~ProjectRecorder()
{
    data_.Close();
    preview_.Close();
}

std::wstring ProjectRecorder::RecordFile(const wchar_t* name) const
{
    return CombinePath(record_folder(root_, name_), name);
}

int32_t ProjectRecorder::Open(const std::wstring& dir, const std::wstring& name)
{
    Close();
    const std::wstring folder = record_folder(dir, name);
    if (is_file(folder))
        return kRecordIsFile;
    // Saves that were cut short left their fresh files here.
    sys::remove_stale_saves(folder);
    if (const int32_t code = ReadHeaderFile(dir, name, info_); code != 0)
        return code;
    root_ = dir;
    name_ = name;
    flags_[kOpenFlag] = 1;
    tail_ = RecordTail::ReadFile(RecordFile(kRecordTailName));
    return 0;
}

int32_t ProjectRecorder::Create()
{
    return CreateHeader({});
}

int32_t ProjectRecorder::CreateHeader(SaveFlushes flushes)
{
    if (root_.empty() || name_.empty())
        return kRecordEmptyName;
    const std::wstring folder = record_folder(root_, name_);
    if (!is_dir(folder))
        if (const int32_t code = create_dirs(folder); code != 0)
            return code;
    return write_header(RecordFile(kRecordHeaderName), info_, flushes);
}

void ProjectRecorder::Close()
{
    data_.Close();
    preview_.Close();
    flags_[kOpenFlag] = 0;
    root_.clear();
    name_.clear();
}

// ------------------------------------------------------------ folder level

int32_t ProjectRecorder::CreateRecordDir(const std::wstring& dir, const std::wstring& name)
{
    const std::wstring folder = record_folder(dir, name);
    if (exists(folder))
        return kRecordExists;
    if (const int32_t code = create_dirs(folder); code != 0)
        return code;
    ProjectRecorder recorder;
    recorder.root_ = dir;
    recorder.name_ = name;
    const int32_t code = recorder.Create();
    recorder.Close();
    // No folder without a header is left behind; the cause of the failed
    // write (a full disc) stays the thread's last error.
    if (code != 0) {
        const uint32_t cause = sys::GetLastError();
        delete_dir_code(folder, nullptr);
        sys::SetLastError(cause);
    }
    return code;
}

bool ProjectRecorder::IsHalfMade(const std::wstring& dir, const std::wstring& name)
{
    const std::wstring folder = record_folder(dir, name);
    return is_real_dir(folder) && !exists(CombinePath(folder, kRecordHeaderName));
}

bool ProjectRecorder::HoldsOnlyRecordFiles(const std::wstring& folder, const wchar_t* alsoAllowed)
{
    // A record file's own name, or a name the save protocol gives it: its
    // previous version, a damaged copy set aside, an unfinished save.
    std::vector<std::wstring> files = {kRecordHeaderName, kRecordDataName, kRecordPreviewName,
                                       kRecordTailName, kRecordNoticesName};
    std::vector<NamedEntries::Folder> folders;
    if (alsoAllowed != nullptr) {
        files.emplace_back(alsoAllowed);
        folders.push_back({alsoAllowed, &any_own_entries()});
    }
    return holds_only_own(folder, NamedEntries(std::move(files), std::move(folders)));
}

int ProjectRecorder::SettleRecordDirs(const std::wstring& dir)
{
    // The listing of the sub-folders removes those marked unfinished; every
    // entry left, links and files included, is then looked at once.
    DirEntries entries;
    if (list_subdirs(entries, dir, nullptr, L"*") != 0)
        return 0;
    entries.clear();
    list_dir(entries, dir, L"*");
    int removed = 0;
    for (const sys::WIN32_FIND_DATAW& entry : entries) {
        if (!is_link_entry(entry) && !is_dir_entry(entry)) {
            MainLog.LogFormat(0, L"Recorder: %s in the record folder is not a record; left as it is",
                              entry.cFileName);
            continue;
        }
        if (SettleRecordDir(dir, entry.cFileName))
            ++removed;
    }
    return removed;
}

bool ProjectRecorder::SettleRecordDir(const std::wstring& dir, const std::wstring& name)
{
    const std::wstring folder = record_folder(dir, name);
    if (is_link(folder)) {
        MainLog.LogFormat(0, L"Recorder: %s in the record folder is a link; not followed, left as it is",
                          name.c_str());
        return false;
    }
    if (!IsHalfMade(dir, name))
        return false;
    // Only what a recording makes is settled: a folder holding anything else
    // is the user's, whatever its name.
    if (!HoldsOnlyRecordFiles(folder)) {
        MainLog.LogFormat(0, L"Recorder: %s in the record folder is not a record; left as it is",
                          name.c_str());
        return false;
    }
    sys::remove_stale_saves(folder);
    const std::wstring header = CombinePath(folder, kRecordHeaderName);
    const std::wstring previous = header + sys::kPreviousSuffix;
    RecordInfo info;
    if (exists(previous) && read_previous_header(folder, previous, info) == 0 &&
        sys::rename_synced(previous, header) == 0) {
        MainLog.LogFormat(0, L"Recorder: record %s had no header; its previous header put back",
                          name.c_str());
        return false;
    }
    if (HasData(dir, name)) {
        MainLog.LogFormat(0, L"Recorder: record %s has data but no header; left as it is", name.c_str());
        return false;
    }
    const int32_t code = DeleteRecord(dir, name);
    MainLog.LogFormat(0, L"Recorder: record %s had no header and no data; removed (%d)", name.c_str(), code);
    return code == 0;
}

int32_t ProjectRecorder::CreateRecordLike(const std::wstring& dir, const std::wstring& source,
                                          const std::wstring& target)
{
    ProjectRecorder from;
    if (const int32_t code = from.Open(dir, source); code != 0)
        return code;
    ProjectRecorder to;
    to.SetInfo(&from.GetInfo());
    from.Close();
    if (exists(record_folder(dir, target)))
        return kRecordExists;
    to.root_ = dir;
    to.name_ = target;
    const int32_t code = to.Create();
    to.Close();
    return code;
}

int32_t ProjectRecorder::DeleteRecord(const std::wstring& dir, const std::wstring& name)
{
    const std::wstring path = record_folder(dir, name);
    const int32_t code = delete_dir_code(path, nullptr);
    if (code == 0 || delete_file_code(path, nullptr) == 0)
        return 0;
    return code;
}

int32_t ProjectRecorder::ClearRecordData(const std::wstring& dir, const std::wstring& name)
{
    return clear_dir_code(record_folder(dir, name), kRecordHeaderName, nullptr, nullptr) == 0
               ? 0
               : kProjectFailed;
}

int32_t ProjectRecorder::ReadHeaderFile(const std::wstring& dir, const std::wstring& name, RecordInfo& info)
{
    // A damaged header gives way to its previous version, where that one
    // describes the record's data.
    const std::wstring folder = record_folder(dir, name);
    const std::wstring path = CombinePath(folder, kRecordHeaderName);
    return load_file_safely(path, [&](const std::wstring& file) {
        return file == path ? read_header(file, info) : read_previous_header(folder, file, info);
    });
}

int32_t ProjectRecorder::WriteHeaderFile(const std::wstring& dir, const std::wstring& name, RecordInfo& info)
{
    return write_header(CombinePath(record_folder(dir, name), kRecordHeaderName), info);
}

bool ProjectRecorder::HasData(const std::wstring& dir, const std::wstring& name)
{
    const std::wstring path = CombinePath(record_folder(dir, name), kRecordDataName);
    return is_file(path) && file_size(path) > 0;
}

bool ProjectRecorder::HasNotices(const std::wstring& dir, const std::wstring& name)
{
    return exists(GetNoticesPath(dir, name));
}

std::wstring ProjectRecorder::GetNoticesPath(const std::wstring& dir, const std::wstring& name)
{
    return GetNoticesPath(record_folder(dir, name));
}

std::wstring ProjectRecorder::GetNoticesPath(const std::wstring& recordFolder)
{
    return CombinePath(recordFolder, kRecordNoticesName);
}

// ----------------------------------------------------------------- writing

int32_t ProjectRecorder::BeginWrite(const RecordHeader& header, const FILETIME& start, int32_t bias)
{
    data_.Close();
    preview_.Close();
    if (!IsOpen())
        return kRecordNotOpen;
    info_.header = header;
    info_.header.startTime = start;
    info_.header.bias = bias;
    info_.settings2 = info_.settings;
    // The new header and the clear tail must be on the disc before any
    // block is, so that a power cut never leaves blocks under a header or
    // a tail of another recording; no block is written before BeginWrite
    // returns.
    const std::wstring tailPath = RecordFile(kRecordTailName);
    // A record without a tail (a fresh one) reads a missing, empty or
    // damaged tail as the clear tail: its clear tail needs no flush of its
    // own. An earlier tail (a record written again) must give way for sure,
    // and before the old data does; the old data goes before the new header
    // comes: a kill at any moment leaves neither the old tail's "complete"
    // over emptied data nor the new header over the old recording's blocks.
    const bool hadTail = exists(tailPath) || exists(tailPath + sys::kPreviousSuffix);
    tail_ = RecordTail::Default();
    if (hadTail) {
        if (const int32_t code = WriteTail({true, true}); code != 0)
            return code;
    }
    if (!data_.OpenTruncate(RecordFile(kRecordDataName)))
        return stream_code(data_);
    if (!preview_.OpenTruncate(RecordFile(kRecordPreviewName)))
        return stream_code(preview_);
    // The previous version of "header" is this recording's header too, so
    // that a fall-back from a damaged header gives back this recording's
    // layout, not the description the folder had before: a flushed copy of
    // the header's bytes (the folder flush below makes its name durable),
    // or where that copy cannot be made, the header written again.
    int32_t headerCode = CreateHeader({true, false});
    if (headerCode == 0 && sys::keep_as_previous(RecordFile(kRecordHeaderName)) != 0)
        headerCode =
            write_header(RecordFile(kRecordHeaderName) + sys::kPreviousSuffix, info_, {true, false}, false);
    if (headerCode != 0) {
        data_.Close();
        preview_.Close();
        return headerCode;
    }
    // A record whose writer stops early keeps a clear tail. The folder is
    // flushed once more, after the last rename, which makes the header's
    // rename durable too.
    const int32_t code = hadTail ? 0 : WriteTail({false, true});
    if (code != 0 || hadTail)
        sys::flush_folder(record_folder(root_, name_));
    return code;
}

int32_t ProjectRecorder::BeginWrite(const RecordHeader& header)
{
    FILETIME start;
    int32_t bias = 0;
    now_local_bias(start, bias);
    return BeginWrite(header, start, bias);
}

bool ProjectRecorder::WriteData(const void* bytes, uint32_t count)
{
    return data_.Write(bytes, count);
}

bool ProjectRecorder::WritePreview(const float* values, uint32_t count)
{
    return preview_.Write(values, count * static_cast<uint32_t>(sizeof(float)));
}

int32_t ProjectRecorder::EndWrite(const RecordTail& tail)
{
    data_.Close();
    preview_.Close();
    tail_ = tail;
    return WriteTail({});
}

int32_t ProjectRecorder::WriteTail(SaveFlushes flushes)
{
    return save_staged(
        RecordFile(kRecordTailName),
        [&](Stream& stream) { return tail_.Write(stream) ? 0 : stream_code(stream); }, {}, true, flushes);
}

// ----------------------------------------------------------------- reading

int32_t ProjectRecorder::OpenData()
{
    data_.Close();
    if (!IsOpen())
        return kRecordNotOpen;
    return data_.OpenRead(RecordFile(kRecordDataName)) ? 0 : stream_code(data_);
}

int32_t ProjectRecorder::OpenPreview()
{
    preview_.Close();
    if (!IsOpen())
        return kRecordNotOpen;
    return preview_.OpenRead(RecordFile(kRecordPreviewName)) ? 0 : stream_code(preview_);
}

int32_t ProjectRecorder::ReadData(void* buffer, uint32_t count)
{
    return data_.Read(buffer, count) ? 0 : stream_code(data_);
}

bool ProjectRecorder::ReadPreview(float* values, uint32_t count)
{
    return preview_.Read(values, count * static_cast<uint32_t>(sizeof(float)));
}

bool ProjectRecorder::SeekBlock(uint64_t index)
{
    return data_.SeekBegin(static_cast<int64_t>(index * info_.header.GetBlockSize()));
}

bool ProjectRecorder::SeekPreview(uint64_t index)
{
    return preview_.SeekBegin(static_cast<int64_t>(index * static_cast<uint64_t>(GetPreviewPointSize())));
}

bool ProjectRecorder::HasLeadingBlockHeader()
{
    const uint64_t blockSize = info_.header.GetBlockSize();
    if (!data_.IsOpen() || blockSize == 0)
        return false;
    // A block size from the header is trusted only as far as the file reaches.
    const int64_t position = data_.Tell();
    const int64_t size = data_.Size();
    if (position < 0 || size < position || static_cast<uint64_t>(size - position) < blockSize)
        return false;
    std::vector<uint8_t> block(blockSize);
    return data_.Read(block.data(), static_cast<uint32_t>(blockSize)) &&
           header_at_start_only(block.data(), block.size());
}

uint64_t ProjectRecorder::GetCurrentBlock()
{
    const uint64_t blockSize = info_.header.GetBlockSize();
    if (!data_.IsOpen() || blockSize == 0)
        return 0;
    const int64_t position = data_.Tell();
    return position > 0 ? static_cast<uint64_t>(position) / blockSize : 0;
}

FILETIME ProjectRecorder::GetCurrentTime()
{
    return GetBlockTime(GetCurrentBlock());
}

// ------------------------------------------------------------ speed change

int32_t ProjectRecorder::WriteTachoPulses(double frequency, double& actual)
{
    actual = 0.0;
    if (!IsOpen())
        return kRecordNotOpen;
    const RecordHeader& h = info_.header;
    const double rate = h.GetSampleRate();
    const uint64_t blockSize = h.GetBlockSize();
    if (!(frequency > 0.0) || frequency > 2.0 * rate || blockSize == 0 || h.groups == 0)
        return kRecordBadSpeed;
    const int64_t step = std::llround(rate / frequency); // halves away from zero
    if (step < 1)
        return kRecordBadSpeed;
    actual = rate / static_cast<double>(step);
    const uint64_t whole = static_cast<uint64_t>(step) / 8; // groups per step
    const uint32_t rest = static_cast<uint32_t>(step % 8);  // bits per step
    const uint64_t groupSize = h.GetGroupSize();
    const uint64_t blockCount = GetBlockCount();
    const uint64_t fileSize = GetDataFileSize();

    data_.Close();
    if (!data_.OpenReadWrite(RecordFile(kRecordDataName)))
        return stream_code(data_);
    // Leading or trailing block headers; a first block that cannot be read
    // counts as trailing.
    const bool leading = data_.SeekBegin(0) && HasLeadingBlockHeader();
    data_.error = 0;
    const uint64_t shift = leading ? kBlockHeaderSize : 0;

    uint64_t position = shift + groupSize - 1; // the tacho byte of the first group
    uint32_t bit = 0;
    uint64_t moves = 0;
    uint64_t groupsInBlock = 0;
    uint64_t blocksDone = 0;
    uint8_t tacho = 0;
    for (;;) {
        if (position >= fileSize || data_.error != 0)
            return kRecordBadLayout;
        tacho = static_cast<uint8_t>(tacho | (1u << bit));
        bit += rest;
        moves += whole;
        if (bit >= 8) {
            bit -= 8;
            ++moves;
        }
        while (moves > 0) {
            if (position >= fileSize)
                return blocksDone == blockCount ? 0 : kRecordBadLayout;
            if ((position - shift) / blockSize >= blockCount)
                return kRecordPastLastBlock;
            if (((position - shift) % blockSize) % groupSize != groupSize - 1)
                return kRecordBadLayout;
            if (!data_.SeekBegin(static_cast<int64_t>(position)) || !data_.Write(&tacho, 1))
                return stream_code(data_);
            tacho = 0;
            if (++groupsInBlock == h.groups) {
                groupsInBlock = 0;
                if (++blocksDone > blockCount)
                    return kRecordPastLastBlock;
                if (blocksDone == blockCount)
                    return fileSize == position + 1 + kBlockHeaderSize - shift ? 0 : kRecordBadLayout;
                position += kBlockHeaderSize; // the header between two blocks
            }
            position += groupSize; // the next tacho byte
            --moves;
        }
    }
}

int32_t ProjectRecorder::SetPreviewSpeed(float value)
{
    if (!IsOpen())
        return kRecordNotOpen;
    if (!info_.header.HasTacho())
        return 0;
    const uint64_t pointSize = static_cast<uint64_t>(GetPreviewPointSize());
    preview_.Close();
    if (!preview_.OpenReadWrite(RecordFile(kRecordPreviewName)))
        return stream_code(preview_);
    if (pointSize < sizeof(value))
        return kRecordBadLayout;
    const uint64_t size = GetPreviewFileSize();
    uint64_t position = 0;
    while (position < size) {
        if (!preview_.SeekBegin(static_cast<int64_t>(position)) || !preview_.Write(&value, sizeof(value)))
            return stream_code(preview_);
        position += pointSize;
    }
    return position == size ? 0 : kRecordBadLayout;
}

int32_t ProjectRecorder::ChangeSpeed(double frequency, double& actual)
{
    const int32_t code = WriteTachoPulses(frequency, actual);
    if (code != 0)
        return code;
    // A preview that could not take the new speed is reported too, not only
    // the tacho bits.
    return SetPreviewSpeed(static_cast<float>(actual));
}

// ------------------------------------------------------ description, sizes

bool ProjectRecorder::SetInfo(const RecordInfo* info)
{
    if (info == nullptr)
        return false;
    info_ = *info;
    return true;
}

bool ProjectRecorder::SetHeader(const RecordHeader* header)
{
    if (header == nullptr)
        return false;
    info_.header = *header;
    return true;
}

bool ProjectRecorder::SetSignalSourceSettings(const SignalSourceSettings* settings)
{
    if (settings == nullptr)
        return false;
    info_.source = *settings;
    return true;
}

bool ProjectRecorder::SetRecordSettings(const RecordSettings* settings)
{
    if (settings == nullptr)
        return false;
    info_.settings = *settings;
    return true;
}

bool ProjectRecorder::GetDataPath(std::wstring& path) const
{
    path = IsOpen() ? RecordFile(kRecordDataName) : std::wstring();
    return IsOpen();
}

bool ProjectRecorder::GetPreviewPath(std::wstring& path) const
{
    path = IsOpen() ? RecordFile(kRecordPreviewName) : std::wstring();
    return IsOpen();
}

uint64_t ProjectRecorder::GetDataFileSize() const
{
    return IsOpen() ? file_size(RecordFile(kRecordDataName)) : 0;
}

uint64_t ProjectRecorder::GetPreviewFileSize() const
{
    return IsOpen() ? file_size(RecordFile(kRecordPreviewName)) : 0;
}

uint64_t ProjectRecorder::GetBlockCount() const
{
    const uint64_t blockSize = info_.header.GetBlockSize();
    return blockSize == 0 ? 0 : GetDataFileSize() / blockSize; // a partial block is not counted
}

uint64_t ProjectRecorder::GetPreviewCount() const
{
    const uint64_t pointSize = static_cast<uint64_t>(GetPreviewPointSize());
    return pointSize == 0 ? 0 : GetPreviewFileSize() / pointSize;
}

FILETIME ProjectRecorder::GetBlockTime(uint64_t index) const
{
    return sys::u64_to_filetime(sys::filetime_to_u64(GetStartTime()) + index * GetBlockDuration());
}

} // namespace k7700
