#pragma once
// Board data blocks built in the tests: 1024 groups of eight frames of the
// switched-on channels (24-bit little-endian counts) and a tacho byte, then
// the 16-byte header ("KR7", block number, ICP fault bits, four big-endian DC
// words, XOR of bytes 0-14). And a signal source that only describes such
// blocks (no reading thread) for the data handler and the measuring loop.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/base/recordheader.h"
#include "engine/sources/signalsource.h"
#include "platform/sys/wintime.h"

namespace boardtest
{

// Physical units per count of a channel of 100 mV per unit (the decoder's
// quantisation step for the headers made here).
constexpr double kUnitsPerCount = 0.0016450881958007813 / 100.0;

// A tone of its own per channel plus a little seeded noise, in counts.
inline int32_t tone_counts(int channel, uint64_t sample)
{
    const double t = static_cast<double>(sample) / 65536.0;
    const double noise =
        static_cast<double>((sample * 2654435761u + static_cast<uint64_t>(channel) * 97u) % 201);
    return static_cast<int32_t>(
        std::lround(2500000.0 * std::sin(2.0 * M_PI * (50.0 + 100.0 * channel) * t) + noise - 100.0));
}

// A record header of `channels` switched-on channels (0 .. channels-1) at
// `rate`, 1024 groups per block, ICP on every channel, 100 mV per unit.
inline k7700::RecordHeader make_header(int channels, int32_t rate,
                                       uint32_t groups = SignalSource::kBlockGroups)
{
    k7700::RecordHeader header;
    header.sampleRate = rate;
    header.groups = groups;
    for (int c = 0; c < 4; ++c)
        header.channelOn[c] = c < channels ? 1 : 0;
    return header;
}

struct BlockContent {
    uint8_t number = 0;
    uint8_t icpBits = 0; // 0x80 channel 1 … 0x10 channel 4
    uint16_t dc[4] = {};
    // The count of a channel's sample (counted over the whole stream).
    std::function<int32_t(int channel, uint64_t sample)> counts;
    // The tacho byte of a group.
    std::function<uint8_t(uint64_t group)> tacho;
};

inline void seal(uint8_t* header)
{
    uint8_t x = 0;
    for (int i = 0; i < 15; ++i)
        x ^= header[i];
    header[15] = x;
}

// One block whose first sample is sample `first` of the stream; the header
// at the end.
inline std::vector<uint8_t> make_block(const k7700::RecordHeader& h, uint64_t first,
                                       const BlockContent& content)
{
    const uint32_t perGroup = h.BytesPerGroup();
    std::vector<uint8_t> block(16 + static_cast<size_t>(perGroup) * h.groups, 0);
    uint8_t* p = block.data();
    for (uint32_t g = 0; g < h.groups; ++g) {
        for (int f = 0; f < 8; ++f) {
            const uint64_t sample = first + g * 8u + static_cast<uint32_t>(f);
            for (int c = 0; c < 4; ++c) {
                if (!h.channelOn[c])
                    continue;
                const int32_t count = content.counts ? content.counts(c, sample) : 0;
                p[0] = static_cast<uint8_t>(count & 0xFF);
                p[1] = static_cast<uint8_t>((count >> 8) & 0xFF);
                p[2] = static_cast<uint8_t>((count >> 16) & 0xFF);
                p += 3;
            }
        }
        *p++ = content.tacho ? content.tacho(first / 8 + g) : 0;
    }
    uint8_t* header = p;
    header[0] = 'K';
    header[1] = 'R';
    header[2] = '7';
    header[3] = content.number;
    header[6] = content.icpBits;
    for (int c = 0; c < 4; ++c) {
        header[7 + 2 * c] = static_cast<uint8_t>(content.dc[c] >> 8);
        header[8 + 2 * c] = static_cast<uint8_t>(content.dc[c] & 0xFF);
    }
    seal(header);
    return block;
}

// A source that describes blocks of a given header and hands out the chunks
// the test queued, one per GetBlock; false once they are used up.
class ChunkSource : public SignalSource
{
  public:
    explicit ChunkSource(const k7700::RecordHeader& header)
    {
        name_ = L"KR7_0";
        header_ = header;
        for (int c = 0; c < 4; ++c)
            settings_.acOn[c] = header.channelOn[c] != 0;
        settings_.sampleRate = header.sampleRate;
    }

    bool Connect() override { return connectOk; }
    void Disconnect() override {}
    bool SetChannels(const k7700::SignalSourceSettings&) override { return true; }
    bool ApplySettings() override { return setupOk; }
    bool StartTransfer(int32_t) override { return startOk; }
    void StopTransfer() override {}
    bool GetBlock(const uint8_t*& block, uint32_t& length) override
    {
        if (next_ >= chunks_.size())
            return false;
        block = chunks_[next_].data();
        length = static_cast<uint32_t>(chunks_[next_].size());
        ++next_;
        return true;
    }
    void GetName(CString& text) override { text = name_.c_str(); }
    bool IsBoard() override { return board; }
    bool IsHardware() override { return board; }
    bool NeedsCodecCanceller() override { return codecCanceller; }
    bool HasIcp(int32_t channel) override { return header_.sensors[channel].icp; }
    bool IsUnpaced() override { return unpaced; }
    // Counts the calls and spends `prepareMs` of the program clock.
    void PrepareTransfer(uint64_t untilMs, const std::atomic<bool>&) override
    {
        ++prepareCalls;
        prepareUntilMs = untilMs;
        if (prepareMs > 0)
            sys::Sleep(prepareMs);
    }

    void Queue(std::vector<uint8_t> chunk) { chunks_.push_back(std::move(chunk)); }
    k7700::RecordHeader& Header() { return header_; }
    void SetAcOn(int channel, bool on) { settings_.acOn[channel] = on; }
    void SetDcOn(int channel, bool on) { settings_.dcOn[channel] = on; }
    void SetIcpSettling(bool on) { icpSettling_ = on; }
    // One of the six board values, as the board's set-up answer gives it.
    void SetBoardValue(int index, uint32_t bits) { boardInfo_.boardValues[index] = bits; }

    bool connectOk = true;
    bool setupOk = true;
    bool startOk = true;
    bool board = false;
    bool codecCanceller = false;
    bool unpaced = true;
    uint32_t prepareMs = 0;
    int prepareCalls = 0;
    uint64_t prepareUntilMs = 0;

  protected:
    bool ReadBlock(uint8_t*, uint32_t) override { return false; }
    bool OnReadingStart() override { return false; }
    void OnReadingStop() override {}
    bool OnInputBufferFull() override { return false; }

  private:
    std::vector<std::vector<uint8_t>> chunks_;
    size_t next_ = 0;
};

} // namespace boardtest
