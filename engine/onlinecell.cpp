/*
 * Every finished reading enters through CheckSave: OnlineData copies its header and values under
 * its own lock, then the regulator gets an input made from that copy and from the live buffer. The
 * regulator can ask for the full record through a callback into BuildRecord, and its Link carries
 * finished records to the queue and marks to the buffer's trend store. Commands from the
 * monitoring system take a separate path to the regulator, the listener or both. A cell without a
 * queue or without online saving has no regulator and only keeps the newest reading for
 * AppendActual.
 */
#include "engine/onlinecell.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <sys/resource.h>

#include "core/base/recordstatus.h"
#include "core/base/stamptext.h"
#include "core/io/stream.h"
#include "core/log/logger.h"
#include "core/log/syserror.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databufferold.h"
#include "model/celltype/windowops.h"
#include "model/project/item.h"
#include "online/onlinecfg.h"
#include "online/onlinequeue.h"
#include "platform/sys/wformat.h"
#include "platform/sys/winerror.h"

using k7700::DataBuffer;
using k7700::DataRecordHeader;

namespace
{

constexpr uint32_t kStatusNoData = 0x2000;

// The text is cut to kSavedIdentifierSize, the size of the identifier field that OnlineData later
// fills from it.
std::string id_text_of(const k7700::k7700_item& item)
{
    char text[kSavedIdentifierSize] = {};
    item.GetIdText(text, sizeof text, true);
    return text;
}

// The cells' logs keep their files open, one or two per cell: the process
// may hold 8192 open files. A lower limit is raised (as far as the system's
// hard limit allows); a higher one is left as it is.
void allow_open_files()
{
    // With a hard limit of 4096 the soft limit becomes 4096. The call then succeeds but misses
    // kWanted, so the outcome is logged as ret = 4096 with error 0.
    constexpr rlim_t kWanted = 8192;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kWanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kWanted : std::min(kWanted, limit.rlim_max);
    // Cleared first, because a successful setrlimit leaves errno alone and an old error would
    // otherwise be logged in the partly raised case.
    errno = 0;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur == kWanted) {
        MainLog.Log(0, L"_setmaxstdio OK");
        return;
    }
    // Saved before getrlimit, which may overwrite errno.
    const int err = errno;
    const int now = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? static_cast<int>(limit.rlim_cur) : -1;
    MainLog.LogFormat(0, L"_setmaxstdio ret = %d, %s", now,
                      GetWinErrorText(sys::win32_from_errno(err)).c_str());
}

} // namespace

// ------------------------------------------------------------ OnlineCellItem

OnlineCellItem OnlineCellItem::FromBuffer(const DataBuffer& buffer)
{
    // Starts from a default measurement so that fields the buffer cannot supply still have defined
    // values. Only the id and the cell type are replaced.
    k7700::k7700_item item;
    k7700::k7700_item::MakeDefaultMeas(item);
    item.id = buffer.GetItem().id;
    item.data.definition.cell_type = buffer.GetItem().typeParam;
    return FromProjectItem(item);
}

// ownLog and ownLogLevel are not taken from the project item. They keep their defaults, false and
// 0, unless the caller sets them on the result.
OnlineCellItem OnlineCellItem::FromProjectItem(const k7700::k7700_item& item)
{
    OnlineCellItem out;
    const k7700::MeasDefinition& definition = item.data.definition;
    out.id = item.id;
    out.cellNumber = item.cell_id;
    out.idText = id_text_of(item);
    out.onlineSaving = definition.online_saving;
    out.ctrlButton = static_cast<uint32_t>(definition.ctrl_button);
    out.paramsFromScript = definition.has_save_params;
    out.saveParams = definition.save_params;
    out.ownDelay = definition.own_delay;
    // A negative delay counts as none. Cast without the clamp, -1 would become 4294967295 seconds.
    out.delayAfterMin = static_cast<uint32_t>(std::max(definition.delay_after_min, 0));
    return out;
}

// The lettered flags and intervals of the project's parameters get their regulator names here, so
// a change on either side has to keep this pairing. The delay comes from the item itself, not from
// saveParams.
RegulatorScriptParams ToRegulatorScriptParams(const OnlineCellItem& item)
{
    const k7700::OnlineSaveParams& p = item.saveParams;
    RegulatorScriptParams s;
    s.allReadings = p.all_readings;
    s.checkChanges = p.check_changes;
    s.saveInterval = p.save_interval;
    s.abs = p.abs_limits;
    s.rel = p.rel_limits;
    s.min = p.min_limits;
    s.alwaysSaveFirst = p.flag_a;
    s.minInterval = p.interval_a;
    s.intervalIgnoresMin = p.flag_b;
    s.summaryInterval = p.interval_b;
    s.skipLowLines = p.flag_c;
    s.hasDelayAfterMin = item.ownDelay;
    s.delayAfterMin = item.delayAfterMin;
    return s;
}

// ---------------------------------------------------------------- OnlineData

OnlineData::OnlineData(DataBuffer* buffer, const std::string& idText) : buffer_(buffer)
{
    if (buffer == nullptr)
        throw std::runtime_error("OnlineData: null buf");
    k7700::DataCellTypeParam type = buffer->GetItem().typeParam;
    header_.cellId = static_cast<uint32_t>(buffer->GetItem().id);
    header_.payloadSize = 0;
    // Until the first Update the cell answers with a no-data header and no values.
    header_.status |= kStatusNoData;
    dataType_ = static_cast<int32_t>(type.dataType);
    values_ = k7700::DataBufferOld::Create(type.dataType, type.innerType);
    if (!values_)
        throw std::runtime_error("OnlineData: unknown data buffer");
    // At least one value is allocated, even for a type that reports a count of 0.
    values_->Allocate(std::max<uint32_t>(type.GetValueCount(), 1));
    // These types keep their values in Update even when the reading's status would strip them.
    keepsFlaggedData_ =
        dataType_ == 23 || dataType_ == 52 || dataType_ == 32 || type.IsStaticType() || type.IsBinaryInput();
    // Copies at most one byte less than the field holds. The array starts zeroed, so a longer text
    // is cut and stays terminated.
    std::memcpy(identifier_, idText.data(), std::min(idText.size(), sizeof identifier_ - 1));
    MainLog.LogFormat(0, L"OnlineData: id = %d, opcname = %hs", buffer->GetItem().id, identifier_);
    // The definition is serialized once, as it was at construction, and AppendActual repeats these
    // bytes in each record.
    definition_.resize(type.SerializedSize());
    k7700::StreamMem stream;
    if (definition_.empty() || !stream.AttachVector(&definition_))
        throw std::runtime_error("OnlineData: open stream memory");
    if (!type.Write(stream))
        throw std::runtime_error("OnlineData: write param");
    // Trimmed to the bytes really written, since the values follow the definition directly in the
    // actual record.
    definition_.resize(static_cast<size_t>(stream.Tell()));
}

OnlineData::~OnlineData() = default;

// Replaces the whole header, including the no-data mark set by the constructor. The values are
// converted into the storage allocated there.
bool OnlineData::Update()
{
    std::lock_guard guard(lock_);
    header_ = buffer_->currentHeader != nullptr ? *buffer_->currentHeader : buffer_->header;
    buffer_->ToOldBuffer(*values_);
    header_.payloadSize = static_cast<uint32_t>(std::max(values_->ByteSize(), 0));
    // A reading flagged by more than its channels' warnings and errors
    // carries no values, unless it was averaged or its type keeps them.
    if (!keepsFlaggedData_ && (header_.status & k7700::kStatusRecordBits) != 0 && header_.readingsDone == 0) {
        // The converted bytes stay in values_, but a payload size of 0 keeps them out of
        // AppendActual, and a value count of 0 makes BuildRecord save arrays of length 0.
        header_.valueCount = 0;
        header_.payloadSize = 0;
    }
    // An empty reading with status 0 would look valid, so it is marked 0x2000. An empty reading
    // that already has a status keeps it unchanged.
    if (header_.payloadSize == 0 && header_.status == 0)
        header_.status = kStatusNoData;
    return true;
}

// Takes no lock, so that methods already holding lock_ can use it. lock_ is a plain std::mutex,
// and calling HeaderBytes from AppendActual would lock it twice.
std::vector<uint8_t> OnlineData::BytesOf(const DataRecordHeader& header)
{
    std::vector<uint8_t> bytes(kSavedHeaderSize);
    k7700::StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    header.Write(stream);
    return bytes;
}

void OnlineData::AppendActual(std::vector<uint8_t>& out)
{
    std::lock_guard guard(lock_);
    // The identifier goes out at its full fixed size with its zero padding, so the header starts
    // at a constant offset after it.
    out.insert(out.end(), identifier_, identifier_ + sizeof identifier_);
    const std::vector<uint8_t> header = BytesOf(header_);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), definition_.begin(), definition_.end());
    // Bounded by both the header's size and the bytes present. A stripped reading has payload size
    // 0 and ends after the definition.
    const auto length =
        std::min<size_t>(header_.payloadSize, static_cast<size_t>(std::max(values_->ByteSize(), 0)));
    if (length != 0)
        out.insert(out.end(), values_->Data(), values_->Data() + length);
}

DataRecordHeader OnlineData::Header()
{
    std::lock_guard guard(lock_);
    return header_;
}

std::vector<uint8_t> OnlineData::HeaderBytes()
{
    std::lock_guard guard(lock_);
    return BytesOf(header_);
}

// Holds the regulator's code for the latest reading. The string stays empty until a reading has
// passed through a regulator.
void OnlineData::SetSaveCode(char code)
{
    std::lock_guard guard(lock_);
    saveCode_.assign(1, code);
}

std::string OnlineData::SaveCode()
{
    std::lock_guard guard(lock_);
    return saveCode_;
}

// ---------------------------------------------------------------- OnlineCell

// The regulator's way to the queue and to the buffer's trend store.
class OnlineCell::Link final : public OnlineRegulatorLink
{
  public:
    Link(DataBuffer& buffer, OnlineQueue* queue) : buffer_(buffer), queue_(queue) {}
    void PushRecord(const std::vector<uint8_t>& record) override
    {
        if (queue_ != nullptr)
            queue_->Push(record);
    }
    // The trend methods take the buffer's lock themselves and do nothing for a buffer without a
    // trend store.
    void AllocTrendMarks() override
    {
        std::lock_guard guard(buffer_.GetLock());
        if (buffer_.trendStore)
            buffer_.trendStore->AllocMarks();
    }
    void MarkTrendSaved(const sys::FILETIME& time) override
    {
        std::lock_guard guard(buffer_.GetLock());
        if (buffer_.trendStore)
            buffer_.trendStore->MarkSaved(time);
    }
    void SetTrendText(const std::string& text) override
    {
        std::lock_guard guard(buffer_.GetLock());
        if (buffer_.trendStore)
            buffer_.trendStore->text = text;
    }

  private:
    DataBuffer& buffer_;
    OnlineQueue* queue_;
};

namespace
{

// The level is set after opening, and the returned log belongs to the caller. The regulator gets
// only bare pointers to it.
std::unique_ptr<Logger> open_cell_log(const std::wstring& path, const OnlineRegulatorSettings& settings,
                                      int32_t level)
{
    auto log = std::make_unique<Logger>();
    log->Open(path, settings.logLines, 2);
    log->SetLevel(level);
    return log;
}

RegulatorDefinition definition_of(DataBuffer& buffer, const OnlineCellItem& item)
{
    const k7700::DataCellTypeParam& type = buffer.GetItem().typeParam;
    RegulatorDefinition d;
    // The second id wins when it is set: with id 12 and cellNumber 345 the regulator works as 345,
    // with cellNumber 0 as 12. The cell looks up its settings by the same rule, and the two must
    // agree.
    d.itemId = item.cellNumber != 0 ? item.cellNumber : item.id;
    d.isStatic = type.IsStaticType();
    d.dataType = static_cast<int32_t>(type.dataType);
    d.effectiveType = static_cast<int32_t>(type.GetEffectiveType());
    d.valueCount = type.GetValueCount();
    // Stays 0 for types other than 34 and 35, for which GetDuration is not even called.
    uint32_t duration = 0;
    d.hasResultDuration =
        (d.dataType == 34 || d.dataType == 35) && type.GetDuration(duration) && duration != 0;
    d.lineSpacing = type.GetDeltaX();
    d.enbw = k7700::window_noise_bandwidth(type.GetWindowType());
    std::lock_guard guard(buffer.GetLock());
    for (uint32_t i = 0; i < buffer.complexValues.size(); ++i) {
        const k7700::Unit* unit = buffer.GetValueUnit(i);
        // A value without a unit gets a default one, so that index i means the same value in both
        // lists.
        d.valueUnits.push_back(unit != nullptr ? *unit : k7700::Unit());
    }
    return d;
}

} // namespace

OnlineCell::OnlineCell(DataBuffer* buffer, IOnlineCellCmdListener* listener, const std::string& name,
                       const OnlineCellItem& item, OnlineQueue* queue, const OnlineQueueCfg& config,
                       const std::wstring& dataDirectory, const std::wstring& logDirectory)
    : item_(item), listener_(listener)
{
    if (buffer == nullptr)
        throw std::runtime_error("OnlineCell: null buf");
    data_ = std::make_unique<OnlineData>(buffer, item.idText);
    const OnlineRegulatorSettings& settings =
        config.FindSettings(item.cellNumber != 0 ? item.cellNumber : item.id);
    // With a settings level of 1 and an own level of 3 the cell logs at 3. An own level can raise
    // the settings' level but not lower it.
    const int32_t level = item.ownLog ? std::max(settings.log, item.ownLogLevel) : settings.log;
    if (level > 0 && !logDirectory.empty()) {
        // A failure to create the directory is not thrown, so it does not by itself stop the cell
        // from being made.
        std::error_code ec;
        std::filesystem::create_directories(logDirectory, ec);
        // Both ids go into the name, zero-padded to five digits: id 12 without a second id gives
        // "_id=00012_cellid=00000" after the cell's name.
        const std::wstring stem =
            logDirectory + L"/" +
            sys::wformat(L"%hs_id=%05d_cellid=%05d", name.c_str(), item.id, item.cellNumber);
        // Level 1 opens the summary alone, level 2 and above the detail log too, so detailLog_ may
        // be null while summaryLog_ exists.
        if (level > 1) {
            detailLog_ = open_cell_log(stem + L".log", settings, level);
            detailLog_->WriteRaw("***************************************************\n");
            detailLog_->WriteLine("");
            detailLog_->WriteRaw(item.idText + "\n");
        }
        summaryLog_ = open_cell_log(stem + L"_summary.csv", settings, level);
        allow_open_files();
    }
    if (queue != nullptr && item.onlineSaving) {
        // The link has to exist before the regulator, which is given a reference to it.
        link_ = std::make_unique<Link>(*buffer, queue);
        const RegulatorScriptParams script = ToRegulatorScriptParams(item);
        regulator_ = std::make_unique<OnlineRegulator>(
            definition_of(*buffer, item), item.paramsFromScript ? &script : nullptr, config, *link_,
            detailLog_.get(), summaryLog_.get(), dataDirectory);
    }
}

OnlineCell::~OnlineCell()
{
    // The regulator was given bare pointers to both logs, so it goes before them.
    regulator_.reset();
    summaryLog_.reset();
    detailLog_.reset();
}

void OnlineCell::OneReading()
{
    if (regulator_)
        regulator_->OneReading();
}

// Unlike OneReading, this needs a control-button mask on the item: with mask 0 neither the
// regulator nor the listener hears of the button.
void OnlineCell::OneReadingButton()
{
    if (item_.ctrlButton == 0)
        return;
    if (regulator_)
        regulator_->OneReading();
    if (listener_ != nullptr)
        listener_->OnOneReadingButton();
}

void OnlineCell::AllReadings(bool on, uint64_t stop)
{
    if (regulator_)
        regulator_->AllReadings(on, sys::u64_to_filetime(stop));
}

// With an item mask of 0x6, a press of 0x4 asks the regulator for one reading, while 0x1 does not.
// The listener gets the full mask and the stop time in both cases. The regulator gets no stop time
// here, only a single reading.
void OnlineCell::Button(uint32_t mask, uint64_t stop)
{
    if (item_.ctrlButton == 0)
        return;
    if (regulator_ && (mask & item_.ctrlButton) != 0)
        regulator_->OneReading();
    if (listener_ != nullptr)
        listener_->OnAllReadingsButton(mask, stop);
}

bool OnlineCell::IsAllReadings()
{
    return regulator_ && regulator_->IsAllReadings();
}

uint32_t OnlineCell::GetButton()
{
    return listener_ != nullptr ? listener_->OnAllReadingsButtonTimeout() : 0;
}

Logger* OnlineCell::GetDetailLog()
{
    return detailLog_ && detailLog_->GetLevel() > 3 ? detailLog_.get() : nullptr;
}

void OnlineCell::CheckSave()
{
    // Comes first, because the log line and MakeInput both take the header from the copy.
    data_->Update();
    if (detailLog_ && detailLog_->GetLevel() >= 4) {
        const DataRecordHeader header = data_->Header();
        detailLog_->LogFormat(3, L"%s; status: 0x%08x; buflen: %d; saving",
                              FileTimeToTextUtc(header.time).GetString(), header.status,
                              static_cast<int>(header.payloadSize));
    }
    // Bit 0 records that at least one reading has arrived, whether or not a regulator exists.
    flags_ |= 1u;
    if (regulator_) {
        regulator_->Check(MakeInput());
        data_->SetSaveCode(regulator_->SaveCode());
    }
}

// The header comes from the copy, with Update's corrections, but the values and spectra come
// straight from the buffer. The caller must therefore still hold the buffer's lock from the same
// reading.
RegulatorInput OnlineCell::MakeInput()
{
    DataBuffer& buffer = data_->Buffer();
    const DataRecordHeader header = data_->Header();
    RegulatorInput input;
    input.time = header.firstTime;
    input.status = header.status;
    input.averages = header.readingsDone;
    input.firstAfterCondition = header.proc81 != 0;
    input.values = buffer.complexValues;
    if (buffer.spectrumA != nullptr && buffer.spectrumACount > 0)
        input.amplitudes.assign(buffer.spectrumA, buffer.spectrumA + buffer.spectrumACount);
    // Phases are passed only together with amplitudes.
    if (!input.amplitudes.empty() && buffer.spectrumB != nullptr && buffer.spectrumBCount > 0)
        input.phases.assign(buffer.spectrumB, buffer.spectrumB + buffer.spectrumBCount);
    // The costly copying of the arrays is left to a callback, so it happens only if the regulator
    // asks for the record. The callback captures this cell and must not outlive it.
    input.buildRecord = [this](std::vector<uint8_t>& record) { return BuildRecord(record); };
    return input;
}

bool OnlineCell::BuildRecord(std::vector<uint8_t>& record)
{
    DataBuffer& buffer = data_->Buffer();
    // When called back within CheckSave the thread already holds this lock, so it has to be one
    // that the same thread can take again.
    std::lock_guard guard(buffer.GetLock());
    // Runs before the counts and channel pointers are read, so that what it forms gets into the
    // record.
    buffer.FormDeferredValues();
    const std::vector<uint8_t> header = data_->HeaderBytes();
    const DataRecordHeader copy = data_->Header();
    const DataRecordHeader& current = buffer.currentHeader != nullptr ? *buffer.currentHeader : buffer.header;
    SavedReadingData data;
    // The length of each array below. A value count of 400 with 1 extra value gives 401, but a
    // reading stripped by Update gives 0.
    data.m = copy.valueCount == 0 ? 0 : current.valueCount + buffer.extraValueCount;
    std::vector<std::vector<double>> arrays;
    // Channels come first, then each pair as two neighbouring arrays: 2 channels and 1 pair make 4
    // arrays.
    std::vector<const double*> starts(buffer.channelValues.begin(), buffer.channelValues.end());
    for (const auto& pair : buffer.channelPairs) {
        starts.push_back(pair.first);
        starts.push_back(pair.second);
    }
    arrays.reserve(starts.size());
    // A missing channel is saved as zeros, so the arrays after it keep their positions.
    for (const double* start : starts)
        arrays.push_back(start != nullptr ? std::vector<double>(start, start + data.m)
                                          : std::vector<double>(data.m, 0.0));
    // The addresses are taken only after arrays is complete, since a later push_back could move
    // its elements. Both vectors must live until BuildSavedRecord returns.
    for (const auto& values : arrays)
        data.valueArrays.push_back(&values);
    std::vector<std::vector<uint8_t>> bytes;
    bytes.reserve(buffer.channelStatus.size());
    for (const uint8_t* start : buffer.channelStatus)
        bytes.push_back(start != nullptr ? std::vector<uint8_t>(start, start + data.m)
                                         : std::vector<uint8_t>(data.m, 0));
    for (const auto& b : bytes)
        data.byteArrays.push_back(&b);
    // Each pointer must lead to at least 79 readable bytes, and in the next loop to 56. Both kinds
    // go into one list, the 79-byte ones first.
    for (const void* fixed : buffer.auxRecords) {
        const auto* p = static_cast<const uint8_t*>(fixed);
        data.records.emplace_back(p, p + 79);
    }
    for (const void* fixed : buffer.auxRecords2) {
        const auto* p = static_cast<const uint8_t*>(fixed);
        data.records.emplace_back(p, p + 56);
    }
    // The result is used as a byte count, and 0 or less leaves the block out. If the stream cannot
    // be attached, the block stays in the record as zeros.
    const int32_t extra = buffer.GetDensityInfo();
    if (extra > 0) {
        data.extra.assign(static_cast<size_t>(extra), 0);
        k7700::StreamMem stream;
        if (stream.Attach(data.extra.data(), static_cast<uint32_t>(extra)))
            buffer.SetDensityInfo(stream);
    }
    return BuildSavedRecord(data_->Identifier(), header.data(), data, record);
}
