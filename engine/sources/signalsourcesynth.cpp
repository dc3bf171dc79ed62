/*
 * Turns computed values into the boards' block format and fills the record header a board would
 * otherwise fill. SetChannels copies rate and switches into the header, ApplySettings then
 * corrects them, and PrepareBlocks sizes the ring from the result, so the calls need that order.
 * For each block the samples go out through AcCount and PutAc, and FinishBlock closes it with the
 * shared block header.
 */
#include "engine/sources/signalsourcesynth.h"

#include <cmath>
#include <cstring>

#include "core/base/filetimes.h"
#include "core/base/helpers.h"
#include "device/instrument/modulsettings.h"
#include "platform/sys/wintime.h"

namespace
{

uint32_t float_bits(float value)
{
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer; 1.0f gives 0x3F800000.
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace

bool SignalSourceSynth::SetModul(ModulSettings* modul)
{
    if (!SignalSource::SetModul(modul))
        return false;
    name_ = L"KR7_" + std::to_wstring(modul->boardNumber);
    return true;
}

bool SignalSourceSynth::Connect()
{
    Disconnect();
    return true;
}

void SignalSourceSynth::Disconnect()
{
    StopReading();
}

bool SignalSourceSynth::SetChannels(const k7700::SignalSourceSettings& settings)
{
    settings_ = settings;
    header_.sampleRate = settings.sampleRate;
    for (int c = 0; c < kInputs; ++c)
        header_.channelOn[c] = settings.acOn[c] ? 1 : 0;
    return true;
}

bool SignalSourceSynth::ApplySettings()
{
    header_.groups = kBlockGroups;
    k7700::round_up_board_rate(header_.sampleRate);
    CopyModulRecords();
    if (header_.ChannelsOn() == 0)
        header_.channelOn[0] = 1;
    boardInfo_.rateCode = 0;
    for (uint32_t& value : boardInfo_.boardValues)
        value = float_bits(1.0f);
    for (int c = 0; c < kInputs; ++c)
        boardInfo_.channelStates[c] = c;
    sys::FILETIME now{};
    k7700::now_local(now);
    boardInfo_.startTime = sys::filetime_to_u64(now);
    return true;
}

int32_t SignalSourceSynth::AcCount(double value)
{
    // The upper limit jumps: 12000 itself gives 7294441, anything above it the 24-bit maximum.
    if (value > 12000.0)
        return 8388607;
    if (value < -12000.0)
        return -7294441;
    // NaN fails both comparisons above and must be caught here, since converting it to an integer
    // is undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(value * 4194304.0 / 6900.0);
}

void SignalSourceSynth::PutAc(uint8_t*& out, int32_t count)
{
    out[0] = static_cast<uint8_t>(count & 0xFF);
    out[1] = static_cast<uint8_t>((count >> 8) & 0xFF);
    out[2] = static_cast<uint8_t>((count >> 16) & 0xFF);
    out += 3;
}

void SignalSourceSynth::PutRestStatus(uint8_t* header)
{
    static constexpr uint16_t kWords[4] = {1359, 2719, 4079, 5438};
    for (int i = 0; i < 4; ++i)
        k7700::set_block_dc_word(header, i, kWords[i]);
}

void SignalSourceSynth::PrepareBlocks()
{
    std::memset(blockHeader_, 0, sizeof blockHeader_);
    k7700::init_block_header(blockHeader_);
    const uint32_t length = DataBlockLength();
    AllocBlocks(length, 15 * length, 0, 0);
}

void SignalSourceSynth::FinishBlock(uint8_t* out)
{
    // The check byte must be set before the copy and the number raised after it, or the sealed
    // byte would not match the block; the 8-bit number wraps from 255 to 0.
    k7700::seal_block_header(blockHeader_);
    std::memcpy(out, blockHeader_, kBlockHeaderSize);
    ++blockHeader_[3];
}
