#pragma once
// The data handler embedded in every device: cuts the raw byte chunks of a
// signal source into whole data blocks, lets the record decoder decode each
// one, and per block reports ICP faults and overloads to the device status,
// filters each channel's samples (DC canceller, coefficient-file filter),
// writes the DC log, hands the filtered samples to the AC listeners and
// prepares the one-byte-per-sample trigger stream.
//
// Used on the device's loop thread only (set-up, append, distribute, reset);
// the engine registers its listeners before the loop runs. Every buffer is
// allocated by Setup, none per block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/logger.h"
#include "dsp/hysteresis.h"
#include "dsp/iirfilter.h"
#include "dsp/tacho.h"
#include "model/buffer/rawchannelblock.h"

class InstrumentStatus;
class SignalSource;

// Which trigger input the module asked for, filled by the module from its
// trigger settings. All zero: free run.
struct TriggerInput {
    uint8_t external = 0;    // trigger source 1
    uint8_t tacho = 0;       // trigger source 4
    uint8_t manual = 0;      // trigger source 2 or 5
    uint8_t amplitude = 0;   // trigger source 3
    uint8_t channel = 0;     // the trigger channel of the module
    double level = 0.0;      // in the channel's unit
    uint8_t levelTacho = 0;  // derive the tacho stream from the trigger channel
    double hysteresis = 0.0; // of the level-tacho comparator
};

// A set-up failure of the data handler: a coefficient file that exists but
// cannot be used. texts() holds the headline first, then its causes.
class BoardSetupError : public std::runtime_error
{
  public:
    explicit BoardSetupError(std::vector<std::wstring> texts);
    const std::vector<std::wstring>& texts() const { return texts_; }

  private:
    std::vector<std::wstring> texts_;
};

// The DC log settings of section "LOG DC".
struct DcLogSettings {
    std::wstring channels; // global channel numbers from 0, separated by ","
    int32_t files = 2;
    int32_t intervalSec = 0;
    int32_t historySec = 3600;
};

// Reads section "LOG DC" from `hwIni`, then from `scriptEx`: a value present
// in the second wins; a number that cannot be read keeps its default.
DcLogSettings read_dc_log_settings(const std::wstring& hwIni, const std::wstring& scriptEx);

// The duration of a block of `samples` samples in 100-ns units; 0 for a
// sample rate of 0 or below.
int64_t block_duration_ticks(uint32_t samples, int32_t sampleRate);

class BoardDataHandler
{
  public:
    static constexpr int32_t kChannels = 4;

    BoardDataHandler();
    ~BoardDataHandler();
    BoardDataHandler(const BoardDataHandler&) = delete;
    BoardDataHandler& operator=(const BoardDataHandler&) = delete;

    // The files of the DC log settings and the folder of the DC log files;
    // by default "hw.ini" of the program folder, "scriptEx.cfg" and the log
    // folder of the application's paths.
    void SetDcLogFiles(const std::wstring& hwIni, const std::wstring& scriptEx, const std::wstring& logDir);

    // Throws BoardSetupError for a coefficient file that exists but cannot
    // be loaded. False when the decoder refuses the source's record header.
    bool Setup(SignalSource& source, InstrumentStatus* status, const TriggerInput* trigger, bool rateFactor);
    // The 16-byte block header at `header` has the signature and the right
    // check byte (its block number is not looked at).
    static bool IsHeaderValid(const uint8_t* header)
    {
        return k7700::RawChannelBlock::CheckHeaderAt(header) == k7700::RawChannelBlock::HEADER_OK;
    }
    // Copies bytes of the chunk into the block buffer. True when a block is
    // complete: the chunk pointer and length then point past the bytes
    // taken, and the caller distributes the block and calls again. A whole
    // block at the chunk's start is used where it lies, without a copy: the
    // chunk stays valid until that block is distributed.
    bool Append(const uint8_t*& chunk, uint32_t& length);
    // Processes the complete block; false when the decoder refused it.
    bool Distribute();
    bool NeedsSettling() const;
    // 3 with a coefficient-file filter on any channel, else 2 with a DC
    // canceller, else 0.
    int32_t InitSeconds() const;
    void SetBlocksPerSecond(int32_t n) { blocksPerSecond_ = n; }
    void ResetForStart();
    void Clear();
    // The data stopped: the AC listeners get no more values.
    void NotifyError();

    // Pass-through registrations of the engine.
    void AddAcListener(std::shared_ptr<SignalAnalysis::AcSignalListener> listener);
    void AddTachoListener(std::shared_ptr<SignalAnalysis::TachoSignalListener> listener);
    void AddDcListener(std::shared_ptr<SignalAnalysis::DcSignalListener> listener);
    bool SetDcSource(int32_t channel, std::shared_ptr<k7700::RawDcSource> source);
    void SetTachoEvaluator(std::shared_ptr<k7700::TachoEvaluator> evaluator);
    // The 24-bit counts of a block of values of a channel (RawChannelBlock).
    bool EncodeSamples(int32_t channel, const double* values, uint32_t count, int32_t* counts) const;

    // The block just appended (the header at its end, or at its start for a
    // source with a leading header).
    const uint8_t* Block() const { return block_.data(); }
    uint32_t BlockSize() const { return blockSize_; }
    const uint8_t* BlockHeader() const;
    // A whole processing block of samples is ready (the last Distribute
    // completed one; with a rate factor of 3 every third board block).
    bool HasFullBlock() const { return fullBlock_; }
    uint32_t SamplesPerBlock() const { return samplesPerBlock_; }
    int32_t RateFactor() const { return rateFactor_; }
    // The filtered samples of a channel, in physical units (writable: the
    // device windows them during the init period).
    double* Samples(int32_t channel);
    double DcValue(int32_t channel) const { return decoder_.DcValue(channel); }
    uint8_t* TriggerStream() { return trigger_.data(); }
    // The tacho input of the block: 1 at every sample whose tacho bit is
    // set, lined up with the samples by the decoder's delay line.
    const uint8_t* TachoStream() const { return samplesPerBlock_ != 0 ? decoder_.PulsesA().data() : nullptr; }
    const k7700::RawChannelBlock& Decoder() const { return decoder_; }
    // What the board said of a switched-on AC channel in the last block: its
    // sensor's ICP supply failed (only while the supply is on), and its
    // converter ran near full scale. False for a channel that is off.
    bool IcpError(int32_t channel) const
    {
        return ValidAc(channel) && icp_[channel] && decoder_.Status(channel).fault;
    }
    bool AcOverload(int32_t channel) const { return ValidAc(channel) && decoder_.Status(channel).overload; }
    // A DC channel of the kept settings whose block carried the overload
    // word (0x7FFF) or whose value provider had no value.
    bool DcOverload(int32_t channel) const
    {
        return channel >= 0 && channel < kChannels && dcOn_[channel] && decoder_.DcMissing(channel);
    }
    bool HasDcCanceller(int32_t channel) const;
    bool HasCoefFilter(int32_t channel) const;
    double DcCancellerPole(int32_t channel) const;
    int32_t DcChannelCount() const { return dcChannelCount_; }
    // The DC log's file (empty without a DC log), its interval in blocks and
    // its lines per file.
    const std::wstring& DcLogPath() const { return dcLogPath_; }
    int32_t DcLogInterval() const { return dcLogInterval_; }
    int32_t DcLogLinesPerFile() const { return dcLogLines_; }
    const std::vector<int32_t>& DcLogChannels() const { return dcLogChannels_; }

  private:
    void SetupDcLog(SignalSource& source);
    void WriteDcLog();
    void BuildTriggerStream();

    std::wstring hwIni_;
    std::wstring scriptEx_;
    std::wstring logDir_;
    bool filesSet_ = false;

    std::array<bool, kChannels> acOn_{};
    std::array<bool, kChannels> dcOn_{};
    bool ValidAc(int32_t channel) const { return channel >= 0 && channel < kChannels && acOn_[channel]; }
    k7700::RawChannelBlock decoder_;
    uint32_t fill_ = 0;
    uint32_t blockSize_ = 0;
    std::vector<uint8_t> block_;
    const uint8_t* current_ = nullptr; // the complete block: in block_ or in the caller's chunk
    bool headerFirst_ = false;
    InstrumentStatus* status_ = nullptr;
    TriggerInput trigger_input_;
    bool hasTrigger_ = false;
    std::array<bool, kChannels> icp_{};
    SignalAnalysis::Hysteresis level_;
    SignalAnalysis::Hysteresis levelTacho_;
    SignalAnalysis::TachoPulseEvaluator pulseRate_;
    bool frequencyValid_ = false;
    int32_t dcChannelCount_ = 0;
    std::array<std::unique_ptr<SignalAnalysis::DcBlocker>, kChannels> dcCancellers_;
    std::array<std::unique_ptr<SignalAnalysis::IirFilter>, kChannels> coefFilters_;
    std::unique_ptr<Logger> dcLogger_;
    std::wstring dcLogPath_;
    int32_t dcLogInterval_ = 0;
    int32_t dcLogLines_ = 0;
    int32_t dcLogCounter_ = 0;
    std::vector<int32_t> dcLogChannels_;
    uint32_t samplesPerBlock_ = 0;
    int32_t rateFactor_ = 1;
    int32_t boardBlocks_ = 0; // board blocks decoded towards the current processing block
    bool fullBlock_ = false;
    int32_t blocksPerSecond_ = 1;
    std::vector<uint8_t> trigger_;
    std::vector<uint8_t> levelBits_;
    std::vector<std::shared_ptr<SignalAnalysis::AcSignalListener>> acListeners_;
};
