/*
 * Turns raw little-endian samples of 1 to 4 bytes into physical values and back, and rewrites
 * samples from one size and scale to another. An encoder derives its code limits and step from
 * size and full scale in its constructor; Encode divides by that step and Decode multiplies by it.
 * The factories check sizes or types first, then choose a converter: byte moves for equal full
 * scales, otherwise a decode into a double and an encode. Converters advance the caller's cursors,
 * so a block is converted by one call per sample.
 */
#include "core/io/sampleencoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace k7700
{

namespace
{

// The n bytes of a sample, least significant first, sign-extended.
int32_t read_code(const uint8_t* source, int size)
{
    uint32_t raw = 0;
    for (int i = 0; i < size; ++i)
        raw |= static_cast<uint32_t>(source[i]) << (8 * i);
    if (size < 4) {
        // For one byte 0xFE the sign bit is 0x80, so 0xFFFFFF00 is added and the result is -2.
        const uint32_t signBit = 1u << (8 * size - 1);
        if (raw & signBit)
            raw |= ~((signBit << 1) - 1);
    }
    return static_cast<int32_t>(raw);
}

bool valid_size(int size)
{
    return size >= 1 && size <= 4;
}

} // namespace

SampleEncoderPcm::SampleEncoderPcm(double fullScale, int sampleSize) : size_(std::clamp(sampleSize, 1, 4))
{
    // For 2 bytes this gives 32767, -32768 and an overload limit of 0x7E00, which is 32256. The
    // shifts are unsigned, so the 4-byte case does not overflow a signed int.
    const int bits = 8 * size_;
    largest_ = static_cast<int32_t>((1u << (bits - 1)) - 1);
    smallest_ = -largest_ - 1;
    overload_ = static_cast<int32_t>(0x7Eu << (bits - 8));
    step_ = fullScale / largest_;
}

void SampleEncoderPcm::Store(int32_t code, uint8_t* destination) const
{
    // The unsigned copy gives the two's complement bytes: -2 in 2 bytes is stored as FE FF.
    const auto raw = static_cast<uint32_t>(code);
    for (int i = 0; i < size_; ++i)
        destination[i] = static_cast<uint8_t>(raw >> (8 * i));
}

void SampleEncoderPcm::WriteMarker(bool flag, uint8_t* destination) const
{
    Store(flag ? largest_ : 0, destination);
}

void SampleEncoderPcm::EncodeFloat(float value, uint8_t* destination, bool& clipped) const
{
    Encode(static_cast<double>(value), destination, clipped);
}

void SampleEncoderPcm::Encode(double value, uint8_t* destination, bool& clipped) const
{
    const double x = value / step_;
    int32_t code = 0;
    // The limits are tested before the cast, because converting a double outside int32_t is
    // undefined. An x equal to either limit also counts as clipped. A NaN fails both comparisons
    // and so reaches its own branch.
    if (x >= largest_) {
        code = largest_;
        clipped = true;
    } else if (x <= smallest_) {
        code = smallest_;
        clipped = true;
    } else if (std::isnan(x)) {
        // No code stands for a missing value: write silence and say so.
        clipped = true;
    } else {
        code = static_cast<int32_t>(std::round(x)); // halves away from zero
    }
    Store(code, destination);
}

void SampleEncoderPcm::IsNonZero(const uint8_t* source, bool& nonZero) const
{
    // A code is zero exactly when its bytes are, so nothing is decoded. Unlike `clipped`, the
    // result is overwritten either way.
    nonZero = std::any_of(source, source + size_, [](uint8_t b) { return b != 0; });
}

void SampleEncoderPcm::DecodeFloat(const uint8_t* source, float& value, bool& clipped) const
{
    double wide = 0.0;
    Decode(source, wide, clipped);
    value = static_cast<float>(wide);
}

void SampleEncoderPcm::Decode(const uint8_t* source, double& value, bool& clipped) const
{
    const int32_t code = read_code(source, size_);
    // The flag is a report and does not change the value. With 2 bytes, code 32256 passes and
    // 32257 sets it.
    if (code > overload_ || code < -overload_)
        clipped = true;
    value = code * step_;
}

SampleConverterPcm::SampleConverterPcm(int sourceSize, int destinationSize)
    : sourceSize_(sourceSize), destinationSize_(destinationSize)
{
}

void SampleConverterPcm::Convert(const uint8_t*& source, uint8_t*& destination)
{
    // Keeping the most significant bytes keeps the ratio to full scale: 0x1234 widened to 3 bytes
    // becomes 0x123400, and 0x123456 cut to 2 bytes becomes 0x1234. Equal sizes take the second
    // branch and copy the whole sample.
    if (sourceSize_ < destinationSize_) {
        const int pad = destinationSize_ - sourceSize_;
        std::memset(destination, 0, static_cast<size_t>(pad));
        std::memcpy(destination + pad, source, static_cast<size_t>(sourceSize_));
    } else {
        // The most significant bytes are the last ones in memory.
        std::memcpy(destination, source + (sourceSize_ - destinationSize_),
                    static_cast<size_t>(destinationSize_));
    }
    source += sourceSize_;
    destination += destinationSize_;
}

SampleConverterGeneral::SampleConverterGeneral(std::shared_ptr<SampleEncoder> source,
                                               std::shared_ptr<SampleEncoder> destination)
    : source_(std::move(source)), destination_(std::move(destination))
{
}

void SampleConverterGeneral::Convert(const uint8_t*& source, uint8_t*& destination)
{
    bool clipped = false;
    double value = 0.0;
    // The physical value is kept, not the code. With 1-byte samples, source scale 200 and
    // destination scale 100, code 30 becomes 60, and codes from 64 up are stored as 127.
    source_->Decode(source, value, clipped);
    destination_->Encode(value, destination, clipped);
    source += source_->GetSampleSize();
    destination += destination_->GetSampleSize();
}

int sample_size_of_type(int type)
{
    return is_valid_sample_type(type) ? 4 - type : 0;
}

bool is_valid_sample_type(int type)
{
    return type >= 0 && type < 4;
}

std::shared_ptr<SampleEncoder> make_sample_encoder(double fullScale, int type)
{
    // Checked here because the encoder's constructor would turn the size 0 of an invalid type into
    // 1 byte instead of refusing it.
    if (!is_valid_sample_type(type))
        return nullptr;
    return std::make_shared<SampleEncoderPcm>(fullScale, sample_size_of_type(type));
}

std::unique_ptr<SampleConverter> make_sample_converter(double sourceFullScale, int sourceSize,
                                                       double destinationFullScale, int destinationSize)
{
    if (!valid_size(sourceSize) || !valid_size(destinationSize))
        return nullptr;
    if (sourceFullScale == destinationFullScale)
        return std::make_unique<SampleConverterPcm>(sourceSize, destinationSize);
    return std::make_unique<SampleConverterGeneral>(
        std::make_shared<SampleEncoderPcm>(sourceFullScale, sourceSize),
        std::make_shared<SampleEncoderPcm>(destinationFullScale, destinationSize));
}

std::unique_ptr<SampleConverter> make_sample_converter_by_type(double sourceFullScale, int sourceType,
                                                               double destinationFullScale,
                                                               int destinationType)
{
    if (!is_valid_sample_type(sourceType) || !is_valid_sample_type(destinationType))
        return nullptr;
    return make_sample_converter(sourceFullScale, sample_size_of_type(sourceType), destinationFullScale,
                                 sample_size_of_type(destinationType));
}

bool is_valid_wav_bits(int bitsPerSample)
{
    return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

bool is_valid_wav_rate(int samplesPerSecond)
{
    if (samplesPerSecond == 196608)
        return true;
    // Doubling from 32 to 65536 tries 12 rates. 196608 is 3 x 65536, which doubling cannot reach,
    // hence its own test above.
    for (int rate = 32; rate <= 65536; rate *= 2)
        if (rate == samplesPerSecond)
            return true;
    return false;
}

double decode_sample(const uint8_t* source, double fullScale, int sampleSize)
{
    const int size = std::clamp(sampleSize, 1, 4);
    const double largest = static_cast<double>((1u << (8 * size - 1)) - 1);
    // The smallest code lies one step beyond the negative full scale: for 1 byte, -128 gives
    // -128/127 of it.
    return fullScale * read_code(source, size) / largest;
}

} // namespace k7700
