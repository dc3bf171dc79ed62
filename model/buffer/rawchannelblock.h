#pragma once
// The decoder of the measurement boards' raw blocks: a 16-byte header and a
// data part of 24-bit samples of up to four AC channels, interleaved, with
// the tacho input as one bit per sample. Set up from the header record of a
// recorder record, it turns each raw block into channel values in physical
// units, pulse and speed arrays, DC values or board status readings, and
// per-channel status flags, and hands the values of every complete record
// (one or three raw blocks) to its listeners.
//
// Header (bytes): 0-2 "KR7"; 3 bit 0: the words carry board status; 4-5
// unused here; 6 sensor fault bits (0x80 channel 1 … 0x10 channel 4); 7-14
// four 16-bit words, most significant byte first; 15 XOR of bytes 0-14. It
// stands before or after the data part. A data group is eight frames of one
// 3-byte sample (least significant byte first) per switched-on channel in
// slot order, then one pulse byte whose bit f is the tacho input of frame f.
//
// Everything comes from files or boards: Setup refuses a header record whose
// slot table, group count, sample rate or pulse delay cannot describe a
// block, and Decode refuses a block shorter than the header record says. A
// channel whose sensitivity is 0 or below decodes to 0 and reports a sensor
// fault in every record. No lock: the decoder runs on the thread that
// delivers the blocks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/recordheader.h"
#include "dsp/signallisteners.h"
#include "dsp/tacho.h"

namespace SignalAnalysis
{
class DcBlocker;
}

namespace k7700
{

// A board status reading: battery voltage or a temperature.
struct BoardReading {
    static constexpr uint16_t kI2cError = 0xE12C;

    void Set(uint16_t word, double converted);

    uint16_t raw = 0;
    double value = 0.0;
    bool error = false;    // bit 15 of the word
    bool i2cError = false; // the word is 0xE12C
    bool failed = false;   // error and not an I2C error
};

// "%.2f V"
std::wstring voltage_text(const BoardReading& reading);
// "%.1f °C", or the error texts naming the raw word.
std::wstring temperature_text(const BoardReading& reading);

// A DC value that replaces a channel's DC word (read under the source's own
// lock); FLT_MAX or more means missing.
class RawDcSource
{
  public:
    virtual ~RawDcSource() = default;
    virtual float GetDcValue() = 0;
};

class RawChannelBlock
{
  public:
    static constexpr int32_t kChannels = RecordHeader::kChannels;
    static constexpr size_t kHeaderSize = 16;
    // Limits of what a header record may ask for.
    static constexpr uint32_t kMaxGroups = 16384;      // 131072 samples per raw block
    static constexpr int32_t kMaxPulseDelay = 1 << 20; // samples

    // Codes of CheckHeader.
    enum HeaderCheck : int32_t { HEADER_OK = 0, HEADER_SIGNATURE = 1, HEADER_CHECKSUM = 2 };

    struct ChannelStatus {
        bool fault = false;
        bool overload = false;
        bool dcMissing = false;
    };

    // False (and nothing decodes until a good Setup) when the record cannot
    // describe a block: a slot naming a channel outside 0-3, a switched-on
    // channel named by no slot or by two, no groups or more than kMaxGroups,
    // a sample rate of 0 or below, a pulse delay outside 0-kMaxPulseDelay.
    bool Setup(const RecordHeader& header, bool headerFirst, bool internalTacho, bool allowTriple);
    // False when not set up or when the block is shorter than its header and
    // data part; nothing changes then. With `cancellers`, the block's values
    // of each channel with a DC canceller (cancellers[channel], null for
    // none) go through it in place, as its FilterInPlace gives them (the
    // listeners of a complete record get the filtered values); with four
    // channels on, each with its canceller, the values are filtered as they
    // are decoded, in one pass.
    bool Decode(const uint8_t* block, size_t size,
                SignalAnalysis::DcBlocker* const cancellers[kChannels] = nullptr);

    // The header at the configured position (HEADER_SIGNATURE also for a
    // block too short to hold it).
    int32_t CheckHeader(const uint8_t* block, size_t size) const;
    static int32_t CheckHeaderAt(const uint8_t* header);
    static bool IsHeaderFirst(const uint8_t* block, size_t size);
    // The switched-on channels in slot order; false when a slot names a
    // channel outside 0-3 or a switched-on channel is named by no slot or by
    // two (the frames would not match the block size).
    static bool SlotChannels(const RecordHeader& header, int32_t channels[kChannels], int32_t& count);

    void Restart();

    void AddAcListener(std::shared_ptr<SignalAnalysis::AcSignalListener> listener);
    void AddDcListener(std::shared_ptr<SignalAnalysis::DcSignalListener> listener);
    void AddTachoListener(std::shared_ptr<SignalAnalysis::TachoSignalListener> listener);
    bool HasAcListener(int32_t channel) const;
    // Null removes the source; false for a channel outside 0-3.
    bool SetDcSource(int32_t channel, std::shared_ptr<RawDcSource> source);
    void SetTachoEvaluator(std::shared_ptr<TachoEvaluator> evaluator);
    // Both hold counts become 0: every status flag is its record's condition.
    void SetHoldCounts(int32_t) { holdFault_ = holdOverload_ = 0; }
    // The instrument's board-status setting: with it, a header with bit 0 of
    // byte 3 set carries voltage and temperatures instead of DC values.
    void SetBoardStatus(bool on) { boardStatus_ = on; }

    // The 24-bit sample of a value of a channel, least significant byte
    // first, clamped to ±8388607 counts; false (and 0) for a channel outside
    // 0-3 or one without a usable sensitivity.
    bool EncodeSample(int32_t channel, double value, uint8_t bytes[3]) const;
    // The counts of `count` values of a channel as EncodeSample gives them
    // (sign-extended to 32 bits), a block at a time; false (and all 0) for a
    // channel that EncodeSample refuses.
    bool EncodeSamples(int32_t channel, const double* values, uint32_t count, int32_t* counts) const;

    bool IsReady() const { return ready_; }
    uint32_t SamplesPerRecord() const { return samplesPerRecord_; }
    uint32_t SamplesPerBlock() const { return samplesPerBlock_; }
    int32_t SettlingCount() const { return settling_; }
    double Scale(int32_t channel) const;
    // The values of the current record of a channel (empty for a bad index).
    const std::vector<double>& Values(int32_t channel) const;
    // The same values, writable in place until the next record overwrites
    // them (nullptr for a bad index).
    double* ValuesData(int32_t channel);
    double DcValue(int32_t channel) const;
    bool DcMissing(int32_t channel) const;
    // The status of the last complete record.
    ChannelStatus Status(int32_t channel) const;
    const std::vector<uint8_t>& PulsesA() const { return pulsesA_; }
    const std::vector<uint8_t>& PulsesB() const { return pulsesB_; }
    const std::vector<double>& Speeds() const { return speeds_; }
    uint32_t TachoState() const { return tachoState_; }
    double ElapsedTime() const { return elapsed_; }
    const BoardReading& Voltage() const { return voltage_; }
    const BoardReading& Temperature1() const { return temperature1_; }
    const BoardReading& Temperature2() const { return temperature2_; }

  private:
    struct Channel {
        double scale = 0.0;
        bool usable = false; // sensitivity above 0
        std::vector<double> values;
        bool fault = false;
        bool overload = false;
        double dc = 0.0;
        bool dcMissing = false;
        std::shared_ptr<RawDcSource> dcSource;
        ChannelStatus status;
    };

    bool FaultCondition(int32_t c, uint8_t faultBits) const;
    void ReadWords(const uint8_t* header);
    void CompleteRecord();

    bool ready_ = false;
    RecordHeader header_;
    bool headerFirst_ = true;
    bool useInternal_ = false;
    bool boardStatus_ = false;
    uint32_t samplesPerBlock_ = 0;
    uint32_t samplesPerRecord_ = 0;
    uint32_t counter_ = 0;
    int32_t settling_ = 0;
    int32_t holdFault_ = 0;
    int32_t holdOverload_ = 0;
    size_t dataOffset_ = 0;
    size_t headerOffset_ = 0;
    size_t dataBytes_ = 0;
    int32_t slotChannels_[kChannels] = {}; // the switched-on channel of each slot in order
    int32_t slotCount_ = 0;
    Channel channels_[kChannels];
    std::vector<uint8_t> pulsesA_;
    std::vector<uint8_t> pulsesB_;
    std::vector<double> speeds_;
    SignalAnalysis::PulseDelayLine delay_;
    SignalAnalysis::TachoPulseEvaluator internal_;
    std::shared_ptr<TachoEvaluator> external_;
    uint32_t tachoState_ = 0;
    double elapsed_ = 0.0;
    double blockDuration_ = 0.0;
    BoardReading voltage_;
    BoardReading temperature1_{0, -273.15};
    BoardReading temperature2_{0, -273.15};
    std::vector<std::shared_ptr<SignalAnalysis::AcSignalListener>> ac_;
    std::vector<std::shared_ptr<SignalAnalysis::DcSignalListener>> dc_;
    std::vector<std::shared_ptr<SignalAnalysis::TachoSignalListener>> tacho_;
    std::vector<std::shared_ptr<SignalAnalysis::SignalListener>> all_;
};

} // namespace k7700
