/*
 * Reduces a stretch of a recorded measurement to at most 1000 columns of minima and maxima, in the
 * background, while the caller polls for what is ready. Load prepares decoder and traces; Compute
 * trims the requested range and starts a worker, which fills the working arrays from the
 * point-per-block file or from decoded raw blocks. The worker publishes its progress through
 * SetColumnsDone, and TakeSnapshot copies the published columns for drawing. Load, Compute and
 * Stop join a running worker before changing what it uses, so these and TakeSnapshot have to be
 * called from one thread.
 */
#include "model/buffer/recordpreview.h"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <fstream>

#include "core/base/helpers.h"
#include "model/buffer/recordplayer.h"
#include "platform/sys/codepage.h"
#include "text/langtexts.h"

namespace k7700
{

namespace
{

std::filesystem::path to_path(const std::wstring& path)
{
    return std::filesystem::path(sys::wide_to_utf8(path));
}

// A missing or unreadable file counts as empty, so that Load finds no preview points and Compute
// falls back to the raw data.
uint64_t file_size_or_zero(const std::wstring& path)
{
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(to_path(path), error);
    return error ? 0 : size;
}

// Widens column u to cover low and high; a single value is passed as both. u has to lie within the
// arrays, since it is not checked here. A NaN leaves the column as it was, because both
// comparisons with it are false.
void take_in(RecordPreviewTrace& trace, int64_t u, double low, double high)
{
    const auto i = static_cast<size_t>(u);
    trace.workMin[i] = std::min(trace.workMin[i], low);
    trace.workMax[i] = std::max(trace.workMax[i], high);
}

} // namespace

// ------------------------------------------------------------------ trace

RecordPreviewTrace::RecordPreviewTrace(int32_t kindValue, int32_t channelValue, bool icp, bool over,
                                       size_t columns)
    : kind(kindValue), channel(channelValue), icpError(icp), overload(over), workMin(columns),
      workMax(columns), shownMin(columns, 0.0), shownMax(columns, 0.0)
{
    Reset();
}

void RecordPreviewTrace::Reset()
{
    std::fill(workMin.begin(), workMin.end(), DBL_MAX);
    std::fill(workMax.begin(), workMax.end(), -DBL_MAX);
}

std::wstring RecordPreviewTrace::GetFlagsText() const
{
    if (icpError && overload)
        return lang::Error::Icp() + L", " + lang::Error::Overload();
    if (icpError)
        return lang::Error::Icp();
    if (overload)
        return lang::Error::Overload();
    return std::wstring();
}

// ---------------------------------------------------------------- preview

RecordPreview::~RecordPreview()
{
    StopWorker();
}

void RecordPreview::StopWorker()
{
    // The readers test this flag before each block, so the join waits for at most the block in
    // hand. A worker that has finished by itself is still joinable and has to be joined before
    // worker_ is assigned again.
    keepRunning_ = false;
    if (worker_.joinable())
        worker_.join();
    running_ = false;
}

void RecordPreview::ClearView()
{
    viewStart_ = viewEnd_ = viewLength_ = 0;
    firstBlock_ = lastBlock_ = blocksInView_ = 0;
    columns_ = 0;
    usePreviewFile_ = false;
    columnsShown_ = 0;
    std::lock_guard lock(lock_);
    columnsDone_ = 0;
}

void RecordPreview::Stop()
{
    StopWorker();
    acTraces_.clear();
    dcTraces_.clear();
    tachoTraces_.clear();
    ClearView();
}

bool RecordPreview::Load(const RecordPlayer* player, bool headerFirst, bool showAll)
{
    Stop();
    viewStarted_ = false;
    errorText_.clear();
    if (!player) {
        errorText_ = L"invalid arg";
        return false;
    }
    if (player->GetDataPath().empty() || player->GetPreviewPath().empty()) {
        errorText_ = L"record not opened";
        return false;
    }
    header_ = player->GetHeader();
    headerFirst_ = headerFirst;
    dataPath_ = player->GetDataPath();
    previewPath_ = player->GetPreviewPath();
    blockCount_ = player->GetLastBlock() + 1;
    blockBytes_ = player->GetBlockSize();
    samplesPerBlock_ = static_cast<int64_t>(header_.SamplesPerBlock());
    previewPointBytes_ = static_cast<uint64_t>(header_.GetPreviewPointSize());
    // Division drops an incomplete point at the end: 2410 bytes at 24 bytes a point give 100.
    // Compute wants exactly one point per block, so a short preview file is not used.
    previewCount_ = previewPointBytes_ == 0
                        ? 0
                        : static_cast<int64_t>(file_size_or_zero(previewPath_) / previewPointBytes_);
    blockDuration_ = static_cast<int64_t>(RecordPlayer::BlockDuration(header_));
    totalSamples_ = samplesPerBlock_ * blockCount_;
    if (totalSamples_ <= 0 || !decoder_.Setup(header_, headerFirst, true, false)) {
        totalSamples_ = 0;
        errorText_ = L"no data";
        return false;
    }

    workMarks_.assign(kColumns, 0);
    shownMarks_.assign(kColumns, 0);
    // The tail's groups 4 and 5 hold a signal channel's ICP-error and
    // overload flags, group 6 a DC channel's overload flag.
    const RecordTail& tail = player->GetTail();
    for (int32_t c = 0; c < RecordHeader::kChannels; ++c)
        if (header_.IsChannelOn(c))
            acTraces_.push_back(std::make_unique<RecordPreviewTrace>(
                RecordPreviewTrace::KIND_AC, c, tail.flags[3][c], tail.flags[4][c], kColumns));
    for (int32_t c = 0; c < RecordHeader::kChannels; ++c)
        if (header_.IsDcChannelOn(c))
            dcTraces_.push_back(std::make_unique<RecordPreviewTrace>(RecordPreviewTrace::KIND_DC, c, false,
                                                                     tail.flags[5][c], kColumns));
    if (header_.tachoOn)
        tachoTraces_.push_back(
            std::make_unique<RecordPreviewTrace>(RecordPreviewTrace::KIND_TACHO, 0, false, false, kColumns));
    if (GetRowCount() == 0) {
        errorText_ = L"no measurements in preview";
        Stop();
        return false;
    }
    if (showAll)
        ShowAll();
    return true;
}

void RecordPreview::ShowAll()
{
    int64_t first = 0;
    int64_t last = totalSamples_ - 1;
    Compute(first, last);
}

void RecordPreview::Compute(int64_t& first, int64_t& last)
{
    StopWorker();
    columnsShown_ = 0;
    SetColumnsDone(0);
    if (GetRowCount() == 0 || totalSamples_ <= 0)
        return;
    first = std::max<int64_t>(first, 0);
    if (last >= totalSamples_)
        last = totalSamples_ - 1;
    // An empty or reversed range means the whole record: with 5000 samples, 6000 to 7000 becomes
    // 6000 to 4999 and so 0 to 4999. A range of one sample ends here too.
    if (first >= last) {
        first = 0;
        last = totalSamples_ - 1;
    }
    std::fill(workMarks_.begin(), workMarks_.end(), 0);
    for (auto* list : {&acTraces_, &dcTraces_, &tachoTraces_})
        for (auto& trace : *list)
            trace->Reset();

    viewStart_ = first;
    viewEnd_ = last;
    viewLength_ = last - first + 1;
    firstBlock_ = std::min(first / samplesPerBlock_, blockCount_ - 1);
    lastBlock_ = std::min(last / samplesPerBlock_, blockCount_ - 1);
    blocksInView_ = lastBlock_ - firstBlock_ + 1;
    const bool wanted = blocksInView_ > kColumns;
    // A view shorter than 1000 samples gets one column per sample, 300 samples giving 300 columns.
    // Either way each column has at least one sample or block to take in, so no finished column
    // keeps the start values of Reset.
    columns_ = wanted || viewLength_ >= kColumns ? kColumns : viewLength_;
    usePreviewFile_ = wanted && previewCount_ == blockCount_;

    viewStarted_ = true;
    keepRunning_ = true;
    // Set before the thread exists: a worker that finishes at once would otherwise have its false
    // overwritten and appear to run on.
    running_ = true;
    try {
        worker_ = std::thread([this] {
            if (usePreviewFile_)
                ReadPreviewFile();
            else
                ReadDataFile();
            running_ = false;
        });
    } catch (const std::system_error&) {
        keepRunning_ = false;
        running_ = false;
    }
}

void RecordPreview::SetColumnsDone(int64_t value)
{
    std::lock_guard lock(lock_);
    columnsDone_ = value;
}

// Each point holds one block: a float per tacho trace, one per DC trace, then a minimum and a
// maximum per AC trace, in the order in which Load filled the lists. With a tacho, one DC and two
// AC channels k runs over 1 + 1 + 4 = 6 floats. The tacho marks stay 0 in this mode.
void RecordPreview::ReadPreviewFile()
{
    std::ifstream in(to_path(previewPath_), std::ios::binary);
    if (in)
        in.seekg(static_cast<std::streamoff>(static_cast<uint64_t>(firstBlock_) * previewPointBytes_));
    std::vector<float> point(previewPointBytes_ / sizeof(float));
    int64_t u = -1;
    for (int64_t i = firstBlock_; in && keepRunning_ && i <= lastBlock_; ++i) {
        if (!in.read(reinterpret_cast<char*>(point.data()), static_cast<std::streamsize>(previewPointBytes_)))
            break;
        // With 2500 blocks in view, the blocks 5, 6 and 7 after the first all fall into column 2,
        // as 5 * 1000 / 2500 = 2.
        u = std::clamp<int64_t>((i - firstBlock_) * columns_ / blocksInView_, 0, columns_ - 1);
        size_t k = 0;
        for (auto& trace : tachoTraces_) {
            take_in(*trace, u, point[k], point[k]);
            ++k;
        }
        for (auto& trace : dcTraces_) {
            take_in(*trace, u, point[k], point[k]);
            ++k;
        }
        for (auto& trace : acTraces_) {
            take_in(*trace, u, point[k], point[k + 1]);
            k += 2;
        }
        // The count stays short of column u, which may still take in further blocks.
        SetColumnsDone(u - 1);
    }
    // Every column up to the last one filled is complete now.
    SetColumnsDone(u + 1);
}

void RecordPreview::ReadDataFile()
{
    std::ifstream in(to_path(dataPath_), std::ios::binary);
    if (in)
        in.seekg(static_cast<std::streamoff>(static_cast<uint64_t>(firstBlock_) * blockBytes_));
    decoder_.Restart();
    std::vector<uint8_t> block(blockBytes_);
    // k counts samples from the start of the record. With 1000 samples a block and a view from
    // 2500, it starts at 2000 and the first 500 samples are skipped.
    int64_t k = firstBlock_ * samplesPerBlock_;
    int64_t c = -1;
    for (int64_t b = firstBlock_; in && keepRunning_ && b <= lastBlock_; ++b) {
        if (!in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size())) ||
            !decoder_.Decode(block.data(), block.size()))
            break;
        double dc[RecordHeader::kChannels] = {};
        const uint8_t* words =
            headerFirst_ ? block.data() : block.data() + block.size() - RawChannelBlock::kHeaderSize;
        // A DC channel has one value per block; it is taken in for each sample below, so the trace
        // is flat across a block.
        for (auto& trace : dcTraces_)
            dc[trace->channel] =
                record_dc_value(header_.sensorTypes[trace->channel], block_dc_word(words, trace->channel));
        const std::vector<uint8_t>& pulses = decoder_.PulsesA();
        const std::vector<double>& speeds = decoder_.Speeds();
        bool passed = false;
        for (int64_t l = 0; l < samplesPerBlock_; ++l, ++k) {
            if (k < viewStart_)
                continue; // before the stretch
            const int64_t u = (k - viewStart_) * columns_ / viewLength_;
            // Reached at the first sample after viewEnd_, where k - viewStart_ equals viewLength_
            // and u becomes columns_.
            if (u >= columns_) {
                passed = true;
                break;
            }
            const auto i = static_cast<size_t>(l);
            if (pulses[i])
                workMarks_[static_cast<size_t>(u)] = pulses[i];
            for (auto& trace : tachoTraces_)
                take_in(*trace, u, speeds[i], speeds[i]);
            for (auto& trace : dcTraces_)
                take_in(*trace, u, dc[trace->channel], dc[trace->channel]);
            for (auto& trace : acTraces_) {
                const double v = decoder_.Values(trace->channel)[i];
                take_in(*trace, u, v, v);
            }
            c = u;
        }
        if (passed) {
            c = columns_;
            break;
        }
        SetColumnsDone(c - 1);
    }
    // Every column up to the last one filled is complete now.
    SetColumnsDone(std::min(c + 1, columns_));
}

int32_t RecordPreview::TakeSnapshot()
{
    std::lock_guard lock(lock_);
    // The worker publishes -1 while it is in column 0, so nothing is copied then. It no longer
    // writes the columns below the published count, and taking the lock makes their values visible
    // here. Entries beyond the returned count may be left from an earlier view.
    const int64_t a = columnsDone_;
    if (a > 0) {
        const auto n = static_cast<size_t>(a);
        std::copy_n(workMarks_.begin(), n, shownMarks_.begin());
        for (auto* list : {&acTraces_, &dcTraces_, &tachoTraces_})
            for (auto& trace : *list) {
                std::copy_n(trace->workMin.begin(), n, trace->shownMin.begin());
                std::copy_n(trace->workMax.begin(), n, trace->shownMax.begin());
            }
        columnsShown_ = std::max(columnsShown_, static_cast<int32_t>(a));
    }
    columnsShown_ = static_cast<int32_t>(std::min<int64_t>(columnsShown_, columns_));
    if (!running_ && columnsDone_ < columnsShown_)
        columnsShown_ = static_cast<int32_t>(std::max<int64_t>(columnsDone_, 0));
    return columnsShown_;
}

// Looks through the lists in display order, taking each list's size off the index: with a tacho
// and two DC traces, row 4 becomes 3 and then 1, the second AC trace. The pointer is good until
// Stop or the next Load.
const RecordPreviewTrace* RecordPreview::GetRow(int32_t index) const
{
    if (index < 0)
        return nullptr;
    auto i = static_cast<size_t>(index);
    for (const auto* list : {&tachoTraces_, &dcTraces_, &acTraces_}) {
        if (i < list->size())
            return (*list)[i].get();
        i -= list->size();
    }
    return nullptr;
}

int32_t RecordPreview::GetRowCount() const
{
    return static_cast<int32_t>(tachoTraces_.size() + dcTraces_.size() + acTraces_.size());
}

int32_t RecordPreview::FirstAcRow() const
{
    return acTraces_.empty() ? 0 : static_cast<int32_t>(tachoTraces_.size() + dcTraces_.size());
}

// ------------------------------------------------------------ coordinates

int64_t RecordPreview::BlockOfSample(int64_t t) const
{
    if (samplesPerBlock_ <= 0)
        return 0;
    return std::min(t / samplesPerBlock_, blockCount_ - 1);
}

int64_t RecordPreview::ColumnOfSample(int64_t t) const
{
    if (viewLength_ <= 0)
        return 0;
    return std::clamp<int64_t>((t - viewStart_) * columns_ / viewLength_, 0, columns_ - 1);
}

int64_t RecordPreview::ColumnOfBlock(int64_t b) const
{
    if (blocksInView_ <= 0)
        return 0;
    return std::clamp<int64_t>((b - firstBlock_) * columns_ / blocksInView_, 0, columns_ - 1);
}

int64_t RecordPreview::BlockOfColumn(int64_t x) const
{
    if (columns_ <= 0)
        return 0;
    // Undoes ColumnOfBlock: with 3000 blocks in view from block 10, column 7 gives 10 + 21 = 31,
    // and block 31 gives column 7 again.
    return std::clamp<int64_t>(firstBlock_ + x * blocksInView_ / columns_, 0, blockCount_ - 1);
}

int64_t RecordPreview::TimeOfSample(int64_t t) const
{
    if (samplesPerBlock_ <= 0)
        return 0;
    // Whole blocks and the rest are converted apart, which keeps the product small and puts each
    // block start at an exact multiple of blockDuration_. With 1000 samples and 200000 units a
    // block, sample 2500 gives 400000 + 100000 = 500000, which is 50 ms.
    return (t / samplesPerBlock_) * blockDuration_ +
           (t % samplesPerBlock_) * blockDuration_ / samplesPerBlock_;
}

void RecordPreview::TimesOfRange(int64_t t1, int64_t t2, int64_t& start, int64_t& end, int64_t& length) const
{
    start = TimeOfSample(t1);
    end = TimeOfSample(t2);
    length = end - start;
}

} // namespace k7700
