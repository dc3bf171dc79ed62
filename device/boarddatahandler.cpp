/*
 * Cuts a byte stream into blocks of fixed size, has the decoder turn each into samples, and feeds
 * status flags, a DC log, a trigger stream and the AC listeners from them. Setup must succeed
 * before Append accepts bytes, and each true from Append calls for one Distribute, which works on
 * the block that current_ points at. With a rate factor above 1, Distribute only decodes until
 * enough board blocks have come in, then does the remaining work once for the whole record.
 * ResetForStart and NotifyError drop partial data but keep the set-up; Clear empties the buffers
 * too.
 */
#include "device/boarddatahandler.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/fs/apppaths.h"
#include "device/instrument/modulsettings.h"
#include "device/status/instrumentstatus.h"
#include "engine/sources/signalsource.h"
#include "platform/sys/codepage.h"
#include "platform/sys/profile.h"

namespace
{

constexpr wchar_t kDcSection[] = L"LOG DC";
constexpr int64_t kTicksPerSecond = 10'000'000;

// Builds the what() text of BoardSetupError: "Err starting lin" and "Err initializing iir" become
// "Err starting lin: Err initializing iir".
std::string join_texts(const std::vector<std::wstring>& texts)
{
    std::string joined;
    for (const std::wstring& text : texts) {
        if (!joined.empty())
            joined += ": ";
        joined += sys::wide_to_utf8(text);
    }
    return joined;
}

// The whole text, apart from blanks and tabs around it, must be one decimal number: " 12 " gives
// 12, while "12a", an empty text or a number beyond 32 bits gives false. On false, value is left
// as it was, which read_number relies on to keep defaults.
bool parse_int(const std::wstring& text, int32_t& value)
{
    const std::string narrow = sys::wide_to_utf8(text);
    const char* begin = narrow.c_str();
    const char* end = begin + narrow.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin == end)
        return false;
    int32_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, parsed);
    if (ec != std::errc() || ptr != end)
        return false;
    value = parsed;
    return true;
}

// The key's text when the file holds the key.
bool read_key(const std::wstring& file, const wchar_t* key, std::wstring& text)
{
    if (file.empty())
        return false;
    // A default no file can hold tells a missing key from an empty one.
    static const wchar_t kMissing[] = L"\x1F<missing>\x1F";
    const std::wstring value = sys::GetPrivateProfileStringW(kDcSection, key, kMissing, file.c_str());
    if (value == kMissing)
        return false;
    text = value;
    return true;
}

// A key that is present but empty counts as found, so an empty entry in scriptEx blanks the text
// taken from hwIni.
void read_text(const std::wstring& hwIni, const std::wstring& scriptEx, const wchar_t* key,
               std::wstring& value)
{
    std::wstring text;
    if (read_key(hwIni, key, text))
        value = text;
    if (read_key(scriptEx, key, text))
        value = text;
}

void read_number(const std::wstring& hwIni, const std::wstring& scriptEx, const wchar_t* key, int32_t& value)
{
    // The order of the files gives scriptEx the last word. If its text is no number, parse_int
    // leaves the number from hwIni, or else the default, in place.
    for (const std::wstring* file : {&hwIni, &scriptEx}) {
        std::wstring text;
        if (read_key(*file, key, text))
            parse_int(text, value);
    }
}

} // namespace

int64_t block_duration_ticks(uint32_t samples, int32_t sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    // Widening before the multiplication keeps the product out of 32-bit range limits. 1024
    // samples at 51200 Hz give 200000 ticks, or 20 ms; fractions of a tick are cut off.
    return static_cast<int64_t>(samples) * kTicksPerSecond / sampleRate;
}

// The base class is initialised before texts_, so join_texts reads the vector before it is moved
// from.
BoardSetupError::BoardSetupError(std::vector<std::wstring> texts)
    : std::runtime_error(join_texts(texts)), texts_(std::move(texts))
{
}

DcLogSettings read_dc_log_settings(const std::wstring& hwIni, const std::wstring& scriptEx)
{
    DcLogSettings settings;
    read_text(hwIni, scriptEx, L"channels", settings.channels);
    read_number(hwIni, scriptEx, L"files", settings.files);
    read_number(hwIni, scriptEx, L"interval sec", settings.intervalSec);
    read_number(hwIni, scriptEx, L"history sec", settings.historySec);
    return settings;
}

BoardDataHandler::BoardDataHandler() = default;
BoardDataHandler::~BoardDataHandler() = default;

void BoardDataHandler::SetDcLogFiles(const std::wstring& hwIni, const std::wstring& scriptEx,
                                     const std::wstring& logDir)
{
    hwIni_ = hwIni;
    scriptEx_ = scriptEx;
    logDir_ = logDir;
    // Tells SetupDcLog to keep these paths instead of the application's defaults. The files are
    // read during Setup, so a later call has no effect until the next Setup.
    filesSet_ = true;
}

bool BoardDataHandler::Setup(SignalSource& source, InstrumentStatus* status, const TriggerInput* trigger,
                             bool rateFactor)
{
    // Clearing first sets blockSize_ to 0, so if the decoder refuses the header below, Append
    // takes no bytes.
    Clear();
    // Not owned, so the status object must outlive its use here. With null, Distribute skips the
    // status reports.
    status_ = status;
    hasTrigger_ = trigger != nullptr;
    // A copy is kept, so the caller's structure may go away after Setup; null becomes the all-zero
    // free run.
    trigger_input_ = trigger != nullptr ? *trigger : TriggerInput{};
    const k7700::SignalSourceSettings& kept = source.GetSourceSettings();
    for (int32_t c = 0; c < kChannels; ++c) {
        acOn_[c] = kept.acOn[c];
        dcOn_[c] = kept.dcOn[c];
    }

    const k7700::RecordHeader& header = source.GetRecordHeader();
    headerFirst_ = source.HasLeadingBlockHeader();
    // The tacho bit is the input's level, high for part of every turn: the
    // decoder's own evaluator turns its rising edges into one pulse each
    // (and a speed), which the tacho trigger and the tacho speed sources
    // read. An external trigger reads the raw bits, and a tacho taken from
    // the trigger channel's level makes its own pulses.
    const bool internalTacho = trigger_input_.external == 0 && trigger_input_.levelTacho == 0;
    if (!decoder_.Setup(header, headerFirst_, internalTacho, rateFactor))
        return false;
    // The decoder sets up its own DC and tacho listeners; the AC listeners
    // are the handler's, and see the header before the pass's first data.
    for (const auto& listener : acListeners_)
        listener->Setup(header);
    // One block is the header plus its data, whichever of the two comes first in the stream.
    blockSize_ = static_cast<uint32_t>(k7700::RawChannelBlock::kHeaderSize + header.DataBytes());
    block_.assign(blockSize_, 0);
    current_ = block_.data();
    samplesPerBlock_ = decoder_.SamplesPerRecord();
    // The number of board blocks that make up one processing record: 3 if the record holds three
    // times the samples of a board block. The test avoids a division by zero.
    rateFactor_ = decoder_.SamplesPerBlock() != 0
                      ? static_cast<int32_t>(decoder_.SamplesPerRecord() / decoder_.SamplesPerBlock())
                      : 1;
    trigger_.assign(samplesPerBlock_, 0);
    levelBits_.assign(samplesPerBlock_, 0);
    for (int32_t c = 0; c < kChannels; ++c)
        icp_[c] = header.sensors[c].GetIcp();
    dcChannelCount_ = 0;

    const double fs = header.sampleRate;
    if (source.NeedsCodecCanceller()) {
        // Clear has dropped the old cancellers, so channels without ICP end up with none, and
        // Distribute passes the decoder a null pointer for them. The count makes InitSeconds ask
        // for 2 seconds.
        for (int32_t c = 0; c < kChannels; ++c) {
            if (!source.HasIcp(c))
                continue;
            ++dcChannelCount_;
            dcCancellers_[c] = std::make_unique<SignalAnalysis::DcBlocker>();
            dcCancellers_[c]->Init(fs);
        }
    }

    // Two stages turn the trigger channel's level into tacho pulses: the comparator makes a bit
    // per sample and pulseRate_ evaluates the sequence of bits, both in BuildTriggerStream.
    if (trigger_input_.levelTacho) {
        levelTacho_.InitHysteresis(trigger_input_.level, trigger_input_.hysteresis);
        const double params[3] = {1.0, 1.0, static_cast<double>(source.GetBoardInfo().rateCode)};
        pulseRate_.Setup(params, fs, 10, 8);
    }
    level_.InitLevel(trigger_input_.level);

    if (source.IsHardware()) {
        for (int32_t c = 0; c < kChannels; ++c) {
            coefFilters_[c].reset();
            if (!acOn_[c])
                continue;
            // The name may fill its whole field without a closing zero, so strnlen bounds the read
            // to the field.
            const char* name = header.sensors[c].name;
            const std::wstring path =
                k7700::GetSensorLinFilePath(std::string(name, strnlen(name, sizeof header.sensors[c].name)));
            // A sensor without a coefficient file is a normal case: its channel runs without this
            // filter. Only a file that exists and fails to load ends the set-up.
            if (path.empty() || !std::filesystem::exists(std::filesystem::path(path)))
                continue;
            auto filter = std::make_unique<SignalAnalysis::IirFilter>();
            if (!filter->LoadFile(path, fs))
                throw BoardSetupError({L"Err starting lin", L"Err initializing iir"});
            coefFilters_[c] = std::move(filter);
        }
    }

    // Dropped before the test below, so a source without a DC log does not keep the previous one's
    // logger, path or channels.
    dcLogger_.reset();
    dcLogPath_.clear();
    dcLogChannels_.clear();
    if (source.IsBoard() && source.GetModul() != nullptr)
        SetupDcLog(source);
    return true;
}

// Picks the listed channels that belong to this module and opens a log named after them. If a
// module has 4 channels, the list "4,5" on module index 1 selects local channels 0 and 1 and gives
// the file name "dc_ch05&06.log", numbered from 1.
void BoardDataHandler::SetupDcLog(SignalSource& source)
{
    if (!filesSet_) {
        const k7700::AppPaths& paths = k7700::app_paths();
        hwIni_ = k7700::GetHwIniPath();
        scriptEx_ = k7700::GetScriptExCfgPath();
        logDir_ = paths.log_dir;
    }
    const DcLogSettings settings = read_dc_log_settings(hwIni_, scriptEx_);
    const int32_t perModule = static_cast<int32_t>(ModulSettings::kChannels);
    const int32_t modulIndex = static_cast<int32_t>(source.GetModul()->modulIndex);

    std::wstring namePart;
    size_t start = 0;
    // The <= lets a trailing comma yield one last empty piece, which is logged as a parse error.
    // An empty list is skipped without a message.
    while (start <= settings.channels.size() && !settings.channels.empty()) {
        size_t comma = settings.channels.find(L',', start);
        if (comma == std::wstring::npos)
            comma = settings.channels.size();
        const std::wstring piece = settings.channels.substr(start, comma - start);
        // Must move on before the continue statements below, or a bad or foreign entry would be
        // read again forever.
        start = comma + 1;
        int32_t global = 0;
        if (!parse_int(piece, global) || global < 0) {
            MainLog.LogFormat(0, L"Error while parsing %s / %s", settings.channels.c_str(), piece.c_str());
            continue;
        }
        if (global / perModule != modulIndex)
            continue;
        dcLogChannels_.push_back(global % perModule);
        namePart += dcLogChannels_.size() == 1 ? L"_ch" : L"&";
        wchar_t number[16];
        std::swprintf(number, 16, L"%02d", global + 1);
        namePart += number;
    }
    // Without a channel of this module or a log folder no logger is created, and Distribute then
    // writes no DC log.
    if (dcLogChannels_.empty() || logDir_.empty())
        return;

    // Blocks per second; a block duration of 0 (no rate) would divide by
    // zero and counts as one block per second.
    const int64_t duration = block_duration_ticks(samplesPerBlock_, source.GetRecordHeader().sampleRate);
    // Converts seconds to processing blocks: a block of 200000 ticks gives 50 per second, so an
    // interval of 10 s becomes 500 blocks.
    const int64_t perSecond = duration > 0 ? kTicksPerSecond / duration : 1;
    dcLogInterval_ = static_cast<int32_t>(settings.intervalSec * perSecond);
    // The lines per file cover the history: 3600 s at one line every 10 s need 360 lines. With
    // interval 0 each processing block writes a line, so 50 blocks per second need 180000.
    int64_t lines = dcLogInterval_ != 0 ? settings.historySec / settings.intervalSec
                                        : static_cast<int64_t>(settings.historySec) * perSecond;
    dcLogLines_ = static_cast<int32_t>(lines > 0 ? lines : 1);

    dcLogPath_ = (std::filesystem::path(logDir_) / (L"dc" + namePart + L".log")).wstring();
    dcLogger_ = std::make_unique<Logger>();
    dcLogger_->Open(dcLogPath_, dcLogLines_, settings.files > 0 ? settings.files : 1, true, std::wstring());
}

bool BoardDataHandler::Append(const uint8_t*& chunk, uint32_t& length)
{
    if (length == 0 || blockSize_ == 0 || chunk == nullptr)
        return false;
    // Only possible with no partial block waiting, since otherwise the chunk starts in the middle
    // of a block.
    if (fill_ == 0 && length >= blockSize_) {
        current_ = chunk;
        chunk += blockSize_;
        length -= blockSize_;
        return true;
    }
    // With a block size of 100 and 60 bytes collected, a chunk of 70 gives 40 to finish the block
    // and keeps 30 for the next call. A chunk of exactly 40 also completes it.
    const uint32_t room = blockSize_ - fill_;
    if (length < room) {
        std::memcpy(block_.data() + fill_, chunk, length);
        fill_ += length;
        // The chunk is used up; the caller must not hand it over again.
        chunk += length;
        length = 0;
        return false;
    }
    std::memcpy(block_.data() + fill_, chunk, room);
    current_ = block_.data();
    // The finished bytes stay in block_ until a later Append writes over them, so the block must
    // be distributed first.
    fill_ = 0;
    chunk += room;
    length -= room;
    return true;
}

const uint8_t* BoardDataHandler::BlockHeader() const
{
    if (blockSize_ < k7700::RawChannelBlock::kHeaderSize || current_ == nullptr)
        return nullptr;
    // A trailing header is found from the end: in a block of 1040 bytes a 16-byte header starts at
    // offset 1024.
    return headerFirst_ ? current_ : current_ + blockSize_ - k7700::RawChannelBlock::kHeaderSize;
}

double* BoardDataHandler::Samples(int32_t channel)
{
    // The decoder's own record: filtered and windowed in place, so that no
    // copy of every record is made.
    if (channel < 0 || channel >= kChannels || samplesPerBlock_ == 0)
        return nullptr;
    return decoder_.ValuesData(channel);
}

bool BoardDataHandler::Distribute()
{
    fullBlock_ = false;
    // The channels' DC cancellers run on each board block as the decoder
    // decodes it (a processing block of three board blocks goes through them
    // in three steps, which give the same values as one).
    SignalAnalysis::DcBlocker* cancellers[kChannels];
    for (int32_t c = 0; c < kChannels; ++c)
        cancellers[c] = dcCancellers_[c].get();
    // A refused block returns before the count below, so it does not count towards the current
    // record.
    if (!decoder_.Decode(current_, blockSize_, cancellers))
        return false;
    // With a rate factor of 3, two calls return true with HasFullBlock still false, and the third
    // goes on. Callers must therefore test HasFullBlock before using the samples.
    if (++boardBlocks_ < rateFactor_)
        return true;
    boardBlocks_ = 0;
    fullBlock_ = true;

    const int n = static_cast<int>(samplesPerBlock_);
    for (int32_t c = 0; c < kChannels; ++c) {
        if (acOn_[c] && status_ != nullptr) {
            status_->SetAcOverload(c, AcOverload(c));
            status_->SetIcpError(c, IcpError(c));
        }
        // A DC input that is not read carries no word worth reporting.
        if (dcOn_[c] && status_ != nullptr)
            status_->SetDcOverload(c, DcOverload(c));
    }
    // Then each channel's further filter.
    for (int32_t c = 0; c < kChannels; ++c)
        if (coefFilters_[c])
            coefFilters_[c]->FilterInPlace(decoder_.ValuesData(c), n);

    if (dcLogger_)
        WriteDcLog();
    // Runs after the coefficient filters, which work in place, so the level comparators see the
    // same filtered samples as the listeners. It also comes before them, so the trigger stream of
    // this record is ready when they are called.
    BuildTriggerStream();
    for (const auto& listener : acListeners_)
        if (listener->channel >= 0 && listener->channel < kChannels)
            listener->OnSamples(decoder_.ValuesData(listener->channel), samplesPerBlock_);
    return true;
}

void BoardDataHandler::WriteDcLog()
{
    // The counter is 0 after ResetForStart, so the first record is logged at once; an interval of
    // 3 then logs records 0, 3, 6 and so on. Each channel adds a field such as "     12.3;".
    if (dcLogCounter_ == 0) {
        std::string line;
        for (int32_t c : dcLogChannels_) {
            char field[64];
            std::snprintf(field, sizeof field, "%9.1f;", decoder_.DcValue(c));
            line += field;
        }
        dcLogger_->WriteLine(line);
    }
    ++dcLogCounter_;
    // With interval 0 this resets the counter after each record, so each one is logged.
    if (dcLogCounter_ >= dcLogInterval_)
        dcLogCounter_ = 0;
}

// Fills one byte per sample from a single input, in falling priority: external, tacho or
// level-tacho pulses, amplitude, and zeros for the rest.
void BoardDataHandler::BuildTriggerStream()
{
    const TriggerInput& t = trigger_input_;
    const uint32_t n = samplesPerBlock_;
    // A channel number out of range falls back to channel 0, which keeps the access to the
    // decoder's values in bounds.
    const int32_t channel = t.channel < kChannels ? t.channel : 0;
    const double* values = decoder_.ValuesData(channel);
    if (t.external)
        std::memcpy(trigger_.data(), decoder_.PulsesA().data(), n);
    // Done before the return for an external trigger, so the pulse evaluator and frequencyValid_
    // stay up to date in that case too. Both stages keep their state from block to block.
    if (t.levelTacho) {
        for (uint32_t j = 0; j < n; ++j) {
            const uint8_t bit = levelTacho_.Update(values[j]) ? 1 : 0;
            levelBits_[j] = pulseRate_.Add(bit) ? 1 : 0;
        }
        frequencyValid_ = pulseRate_.State() == 2;
    }
    if (t.external)
        return;
    // An amplitude trigger combined with a level tacho uses the pulses as well, not the plain
    // comparator output of level_.
    if (t.tacho || (t.amplitude && t.levelTacho)) {
        const uint8_t* filtered = t.levelTacho ? levelBits_.data() : decoder_.PulsesB().data();
        std::memcpy(trigger_.data(), filtered, n);
    } else if (t.amplitude) {
        for (uint32_t j = 0; j < n; ++j)
            trigger_[j] = level_.Update(values[j]) ? 1 : 0;
    } else {
        // The buffer is reused for each record, so it must be zeroed or old trigger marks would
        // remain.
        std::memset(trigger_.data(), 0, n);
    }
}

bool BoardDataHandler::NeedsSettling() const
{
    // Evaluated afresh after each record, so this can become true again if the evaluator leaves
    // state 2.
    return trigger_input_.levelTacho && !frequencyValid_;
}

int32_t BoardDataHandler::InitSeconds() const
{
    for (const auto& filter : coefFilters_)
        if (filter)
            return 3;
    return dcChannelCount_ != 0 ? 2 : 0;
}

// Prepares a new pass on the same set-up: buffers and listeners stay. Comparators and pulse
// evaluation start over, so a level tacho has to settle again.
void BoardDataHandler::ResetForStart()
{
    decoder_.Restart();
    level_.Rearm();
    levelTacho_.Rearm();
    pulseRate_.Restart();
    frequencyValid_ = false;
    fill_ = 0;
    boardBlocks_ = 0;
    fullBlock_ = false;
    dcLogCounter_ = 0;
}

// The zero sizes close the handler: Append refuses bytes, and Samples and TachoStream return null
// until the next Setup. Registered listeners stay.
void BoardDataHandler::Clear()
{
    block_.clear();
    block_.shrink_to_fit();
    current_ = nullptr;
    trigger_.clear();
    trigger_.shrink_to_fit();
    levelBits_.clear();
    fill_ = 0;
    blockSize_ = 0;
    samplesPerBlock_ = 0;
    dcChannelCount_ = 0;
    for (auto& canceller : dcCancellers_)
        canceller.reset();
    boardBlocks_ = 0;
    fullBlock_ = false;
}

void BoardDataHandler::NotifyError()
{
    // Bytes that arrive after a gap must not be joined to a half-filled block, nor later blocks to
    // a half-finished record.
    fill_ = 0;
    boardBlocks_ = 0;
    fullBlock_ = false;
}

void BoardDataHandler::AddAcListener(std::shared_ptr<SignalAnalysis::AcSignalListener> listener)
{
    // Null is dropped here because Setup and Distribute call through the stored pointers without a
    // test. A listener added after Setup sees no header until the next one.
    if (listener)
        acListeners_.push_back(std::move(listener));
}

void BoardDataHandler::AddTachoListener(std::shared_ptr<SignalAnalysis::TachoSignalListener> listener)
{
    decoder_.AddTachoListener(std::move(listener));
}

void BoardDataHandler::AddDcListener(std::shared_ptr<SignalAnalysis::DcSignalListener> listener)
{
    decoder_.AddDcListener(std::move(listener));
}

bool BoardDataHandler::SetDcSource(int32_t channel, std::shared_ptr<k7700::RawDcSource> source)
{
    return decoder_.SetDcSource(channel, std::move(source));
}

void BoardDataHandler::SetTachoEvaluator(std::shared_ptr<k7700::TachoEvaluator> evaluator)
{
    decoder_.SetTachoEvaluator(std::move(evaluator));
}

bool BoardDataHandler::EncodeSamples(int32_t channel, const double* values, uint32_t count,
                                     int32_t* counts) const
{
    return decoder_.EncodeSamples(channel, values, count, counts);
}

bool BoardDataHandler::HasDcCanceller(int32_t channel) const
{
    return channel >= 0 && channel < kChannels && dcCancellers_[channel] != nullptr;
}

bool BoardDataHandler::HasCoefFilter(int32_t channel) const
{
    return channel >= 0 && channel < kChannels && coefFilters_[channel] != nullptr;
}

double BoardDataHandler::DcCancellerPole(int32_t channel) const
{
    // The check covers both a bad channel number and a missing canceller; either gives 0.
    return HasDcCanceller(channel) ? dcCancellers_[channel]->Pole() : 0.0;
}
