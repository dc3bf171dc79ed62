#pragma once
// Encoders that turn a recorded signal, block by block, into a file of
// another format, and the creators through which the record converter gets
// a fresh encoder for every record.
//
// Calling order: Begin once with the output path and the record's header,
// Write for every decoded block, End once. An encoder writes its file under
// a temporary name and gives it the output name only in a successful End;
// an encoder that fails or is destroyed before End leaves the output name
// as it was.

#include <cstdint>
#include <memory>
#include <string>

namespace k7700
{
class RawChannelBlock;
struct RecordHeader;
} // namespace k7700

namespace Tools
{

// What an encoder reads of one decoded block: its samples, the switches of
// its channels, one DC reading per channel and one trigger mark per sample.
struct DecodedBlock {
    static constexpr int kChannels = 4;

    uint32_t samples = 0;
    const double* ac[kChannels] = {}; // values of each AC channel; null: off in this block
    bool dcOn[kChannels] = {};
    double dc[kChannels] = {};      // raw DC reading in mV; the no-value mark when missing
    int triggers = 0;               // switched-on trigger channels
    const uint8_t* marks = nullptr; // per sample, non-zero at a trigger; null: none
};

// The block that `decoder`, set up from `header` for records of one raw
// block, decoded last; channels the decoder holds no values for count as
// off.
DecodedBlock decoded_block(const k7700::RawChannelBlock& decoder, const k7700::RecordHeader& header);

class Encoder
{
  public:
    virtual ~Encoder() = default;
    // The output file name of a base name.
    virtual std::wstring GetOutputName(const std::wstring& base) = 0;
    // Opens the output and writes its head: 0 or a core error code.
    virtual int Begin(const std::wstring& path, const k7700::RecordHeader& header) = 0;
    // Writes one block: 0 or a core error code.
    virtual int Write(const DecodedBlock& block) = 0;
    // Closes the output; true when writing it failed (the output name is
    // then left as it was before Begin).
    virtual bool End() = 0;
};

class EncoderCreator
{
  public:
    virtual ~EncoderCreator() = default;
    virtual std::shared_ptr<Encoder> Create() = 0;
};

} // namespace Tools
