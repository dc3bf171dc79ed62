/*
 * Turns decoded blocks into rows of semicolon-separated text. decoded_block gathers one block as
 * pointers into the decoder's own buffers, so the block must be written before the decoder changes
 * them. Begin derives the DC scalings kept in dc_ and writes the head; Write then applies them to
 * each block and appends its rows through file_, and End commits the file.
 */
#include "files/encodercsv.h"

#include <algorithm>

#include "core/base/recordheader.h"
#include "core/base/undef.h"
#include "dsp/dcscaling.h"
#include "dsp/valuetransform.h"
#include "files/csvtext.h"
#include "model/buffer/rawchannelblock.h"
#include "text/textencoding.h"
#include "text/unittexts.h"

namespace Tools
{

namespace
{

constexpr const char* kLineEnd = "\r\n";

// A channel count of the header, at most the channels it describes.
int described(uint32_t count)
{
    // The minimum is taken unsigned, before the cast, so a huge count cannot turn negative: 7
    // gives 4, and so does 4294967295.
    return static_cast<int>(std::min<uint32_t>(count, DecodedBlock::kChannels));
}

std::string unit_text(const k7700::Unit& unit)
{
    return ToUtf8(UnitText(&unit).GetString());
}

} // namespace

DecodedBlock decoded_block(const k7700::RawChannelBlock& decoder, const k7700::RecordHeader& header)
{
    DecodedBlock block;
    block.samples = decoder.SamplesPerBlock();
    for (int c = 0; c < DecodedBlock::kChannels; ++c) {
        // The block carries no lengths, and Write reads `samples` values through each pointer. A
        // shorter vector therefore leaves the pointer null, and the channel gets no field in the
        // rows.
        const std::vector<double>& values = decoder.Values(c);
        if (header.IsChannelOn(c) && values.size() >= block.samples)
            block.ac[c] = values.data();
        block.dcOn[c] = header.IsDcChannelOn(c);
        block.dc[c] = decoder.DcValue(c);
    }
    for (int t = 0; t < described(header.tachoCount); ++t)
        if (header.IsTachoOn(t))
            ++block.triggers;
    if (decoder.PulsesB().size() >= block.samples)
        block.marks = decoder.PulsesB().data();
    return block;
}

EncoderCsv::EncoderCsv() = default;
EncoderCsv::~EncoderCsv() = default;

std::wstring EncoderCsv::GetOutputName(const std::wstring& base)
{
    return base + L".csv";
}

int EncoderCsv::Begin(const std::wstring& path, const k7700::RecordHeader& header)
{
    std::string head = "fs:" + std::to_string(header.sampleRate) + ";" + kLineEnd;
    for (int c = 0; c < described(header.acCount); ++c)
        if (header.IsChannelOn(c))
            head += "AC" + std::to_string(c + 1) + "[" + unit_text(header.sensors[c].GetUnit()) + "];";
    for (int c = 0; c < DecodedBlock::kChannels; ++c) {
        double factor = 1.0;
        double offset = 0.0;
        DcScaling(nullptr, &header.sensorTypes[c], factor, offset);
        dc_[c] = std::make_shared<TransformLin1>(factor, offset);
        if (c < described(header.dcCount) && header.IsDcChannelOn(c))
            head += "DC" + std::to_string(c + 1) + "[" + unit_text(header.sensorTypes[c].unit) + "];";
    }
    for (int t = 0; t < described(header.tachoCount); ++t)
        if (header.IsTachoOn(t))
            head += "TRIG;";
    head += kLineEnd;

    if (!file_.Open(path))
        return k7700::STREAM_OPEN_FAILURE;
    return file_.Write(head) ? 0 : k7700::STREAM_WRITE_FAILURE;
}

int EncoderCsv::Write(const DecodedBlock& block)
{
    // The DC fields are the same for the whole block, so their text is built once and appended to
    // every row.
    std::string dc;
    for (int c = 0; c < DecodedBlock::kChannels; ++c) {
        if (!block.dcOn[c])
            continue;
        const double value = dc_[c] ? dc_[c]->ApplyForward(block.dc[c]) : block.dc[c];
        dc += k7700::is_undef(value) ? std::string("-") : csv_number(value);
        dc += ';';
    }
    std::string trigger;
    std::string rows;
    // Only a starting size; longer rows make the string grow. Widening first keeps the product
    // from wrapping where size_t has 64 bits: 268435456 samples times 16 would be 0 in 32 bits.
    rows.reserve(static_cast<size_t>(block.samples) * 16);
    for (uint32_t s = 0; s < block.samples; ++s) {
        for (const double* values : block.ac)
            if (values != nullptr) {
                rows += csv_number(values[s]);
                rows += ';';
            }
        rows += dc;
        // All trigger channels share the one mark: with two switched on, a marked sample ends in
        // "1;1;" and an unmarked one in "0;0;".
        const char* mark = block.marks != nullptr && block.marks[s] != 0 ? "1;" : "0;";
        for (int t = 0; t < block.triggers; ++t)
            rows += mark;
        rows += kLineEnd;
    }
    file_.Write(rows);
    return file_.GetError() != 0 ? k7700::STREAM_WRITE_FAILURE : 0;
}

bool EncoderCsv::End()
{
    return file_.Commit() != 0;
}

std::shared_ptr<Encoder> EcoderCsvCreator::Create()
{
    return std::make_shared<EncoderCsv>();
}

} // namespace Tools
