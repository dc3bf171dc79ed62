#pragma once
// Raw signal samples: little-endian signed integers of 1 to 4 bytes with a
// full-scale value, the physical value (mV for the measurement boards) that
// the largest positive code stands for. The boards deliver 3-byte samples
// with a full scale of 13800; recorded signals and WAV files of other sizes
// and scales are brought into that form sample by sample.
//
// Sample-format types: 0 = 4 bytes, 1 = 3 bytes, 2 = 2 bytes, 3 = 1 byte.

#include <cstdint>
#include <memory>

namespace k7700
{

constexpr int kBoardSampleSize = 3;
constexpr double kBoardFullScale = 13800.0;

class SampleEncoder
{
  public:
    virtual ~SampleEncoder() = default;
    virtual int GetSampleSize() const = 0;
    // One sample: the largest positive code when `flag` is set, else 0.
    virtual void WriteMarker(bool flag, uint8_t* destination) const = 0;
    virtual void EncodeFloat(float value, uint8_t* destination, bool& clipped) const = 0;
    // Sets `clipped` when the value lies outside the codes (a NaN as well);
    // never clears it.
    virtual void Encode(double value, uint8_t* destination, bool& clipped) const = 0;
    virtual void IsNonZero(const uint8_t* source, bool& nonZero) const = 0;
    virtual void DecodeFloat(const uint8_t* source, float& value, bool& clipped) const = 0;
    // Sets `clipped` when the code lies beyond the overload limits; never
    // clears it.
    virtual void Decode(const uint8_t* source, double& value, bool& clipped) const = 0;
};

class SampleEncoderPcm : public SampleEncoder
{
  public:
    // `sampleSize` 1 to 4 bytes (held within that range).
    SampleEncoderPcm(double fullScale, int sampleSize);

    int GetSampleSize() const override { return size_; }
    void WriteMarker(bool flag, uint8_t* destination) const override;
    void EncodeFloat(float value, uint8_t* destination, bool& clipped) const override;
    void Encode(double value, uint8_t* destination, bool& clipped) const override;
    void IsNonZero(const uint8_t* source, bool& nonZero) const override;
    void DecodeFloat(const uint8_t* source, float& value, bool& clipped) const override;
    void Decode(const uint8_t* source, double& value, bool& clipped) const override;

    int32_t largestCode() const { return largest_; }
    int32_t smallestCode() const { return smallest_; }
    int32_t overloadLimit() const { return overload_; }
    double step() const { return step_; }

  private:
    void Store(int32_t code, uint8_t* destination) const;

    int size_;         // bytes per sample
    int32_t largest_;  // 2^(8n-1) - 1
    int32_t smallest_; // -2^(8n-1)
    int32_t overload_; // 0x7E x 2^(8n-8): 98.4 % of full scale
    double step_;      // physical value of one code
};

class SampleConverter
{
  public:
    virtual ~SampleConverter() = default;
    // Converts one sample and advances both cursors by their sample sizes.
    virtual void Convert(const uint8_t*& source, uint8_t*& destination) = 0;
};

// Same full scale, different sizes: the code keeps its relation to full
// scale by padding low bytes with zeros or dropping them.
class SampleConverterPcm : public SampleConverter
{
  public:
    SampleConverterPcm(int sourceSize, int destinationSize);
    void Convert(const uint8_t*& source, uint8_t*& destination) override;

  private:
    int sourceSize_;
    int destinationSize_;
};

// Different full scales: decode, then encode. Clipping is not reported.
class SampleConverterGeneral : public SampleConverter
{
  public:
    SampleConverterGeneral(std::shared_ptr<SampleEncoder> source, std::shared_ptr<SampleEncoder> destination);
    void Convert(const uint8_t*& source, uint8_t*& destination) override;

  private:
    std::shared_ptr<SampleEncoder> source_;
    std::shared_ptr<SampleEncoder> destination_;
};

int sample_size_of_type(int type); // 0 for an invalid type
bool is_valid_sample_type(int type);
// Null for an invalid type.
std::shared_ptr<SampleEncoder> make_sample_encoder(double fullScale, int type);
// A plain byte converter when the scales are equal, else decode and encode.
// Null when a size lies outside 1 to 4.
std::unique_ptr<SampleConverter> make_sample_converter(double sourceFullScale, int sourceSize,
                                                       double destinationFullScale, int destinationSize);
// The same with format types; null when a type is invalid.
std::unique_ptr<SampleConverter> make_sample_converter_by_type(double sourceFullScale, int sourceType,
                                                               double destinationFullScale,
                                                               int destinationType);

// The WAV reader's header checks: 8, 16, 24 or 32 bits; one of the 13 rates
// 32, 64 ... 65536 and 196608.
bool is_valid_wav_bits(int bitsPerSample);
bool is_valid_wav_rate(int samplesPerSecond);

// full scale x sign-extended code / (2^(8n-1) - 1).
double decode_sample(const uint8_t* source, double fullScale, int sampleSize);

} // namespace k7700
