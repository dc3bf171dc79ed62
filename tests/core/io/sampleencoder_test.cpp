/*
 * Pins down how sample values in mV become little-endian signed codes of 1 to 4 bytes and how they
 * come back. Encoding and decoding run from tables of edge cases, with an encoder built for the
 * sample size of each row. The two directions judge overload differently: encoding flags a value
 * that reaches the end of the code range, decoding already flags codes above a lower limit.
 * Converters between formats come from factories, which choose byte moving for equal full scales
 * and rescaling for different ones.
 */
#include "core/io/sampleencoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr double kScale = 13800.0;             // board full scale
// Full scale lands on the largest code, 2^23 - 1, so one step is about 0.001645 mV.
constexpr double kStep3 = 13800.0 / 8388607.0; // one 3-byte code

struct EncodeCase {
    int size;
    double value;
    Bytes bytes;
    bool clipped;
};

// The clipping edges of each sample size: the largest and most negative
// codes, the values just beyond them, and rounding halves away from zero.
TEST(SampleEncoder, EncodeClipsAtTheCodeRange)
{
    // Each size divides full scale by its largest positive code, which puts the most negative code
    // one step beyond -kScale.
    const double step1 = kScale / 127, step2 = kScale / 32767, step4 = kScale / 2147483647.0;
    // The flag depends on the scaled value before rounding: with 1 byte, 126.6 rounds to 127
    // unflagged, while 127 itself is flagged. The two ends differ: -13800 in 3 bytes is code
    // -8388607, one short of the lowest, and passes; -13801 is cut to -8388608 and flagged. NaN
    // gives code 0 with the flag set.
    const EncodeCase cases[] = {
        {3, 13800, {0xFF, 0xFF, 0x7F}, true},
        {3, -13800, {0x01, 0x00, 0x80}, false},
        {3, -13801, {0x00, 0x00, 0x80}, true},
        {3, 0.5 * kStep3, {0x01, 0x00, 0x00}, false},
        {3, -0.5 * kStep3, {0xFF, 0xFF, 0xFF}, false},
        {3, 0.49 * kStep3, {0x00, 0x00, 0x00}, false},
        {3, 8388606.4 * kStep3, {0xFE, 0xFF, 0x7F}, false},
        {3, 1e300, {0xFF, 0xFF, 0x7F}, true},
        {3, std::nan(""), {0x00, 0x00, 0x00}, true},
        {1, 126.6 * step1, {0x7F}, false},
        {1, 127 * step1, {0x7F}, true},
        {1, -128 * step1, {0x80}, true},
        {1, -127.6 * step1, {0x80}, false},
        {2, 32767 * step2, {0xFF, 0x7F}, true},
        {2, -1 * step2, {0xFF, 0xFF}, false},
        {4, -2 * step4, {0xFE, 0xFF, 0xFF, 0xFF}, false},
        {4, 2 * kScale, {0xFF, 0xFF, 0xFF, 0x7F}, true},
        {4, -2 * kScale, {0x00, 0x00, 0x00, 0x80}, true},
    };
    for (const EncodeCase& c : cases) {
        const k7700::SampleEncoderPcm encoder(kScale, c.size);
        // The 0xAA fill exposes a byte that Encode leaves unwritten, which a zero fill would hide
        // in the rows that expect zeros.
        Bytes out(c.size, 0xAA);
        bool clipped = false;
        encoder.Encode(c.value, out.data(), clipped);
        EXPECT_EQ(out, c.bytes) << c.size << " bytes, " << c.value;
        EXPECT_EQ(clipped, c.clipped) << c.size << " bytes, " << c.value;
    }

    // The flag is never cleared.
    const k7700::SampleEncoderPcm encoder(kScale, 3);
    std::array<uint8_t, 3> out{};
    // The flag goes in set and the value is well in range, so the flag has to come out unchanged.
    // One flag can thus gather the overloads of a whole run of samples.
    bool clipped = true;
    encoder.Encode(0.0, out.data(), clipped);
    EXPECT_TRUE(clipped);
    clipped = false;
    encoder.EncodeFloat(20000.0f, out.data(), clipped);
    EXPECT_TRUE(clipped);
}

struct DecodeCase {
    int size;
    Bytes bytes;
    double value;
    bool clipped;
};

// Overload above 0x7E x 2^(8n-8) (98.4 % of full scale).
TEST(SampleEncoder, DecodeReportsOverload)
{
    // For 3 bytes the limit is 0x7E0000 = 8257536, and the code must exceed it in magnitude: 00 00
    // 82 is -8257536 and passes, FF FF 81 is -8257537 and is flagged.
    const DecodeCase cases[] = {
        {3, {0x00, 0x00, 0x7E}, 8257536 * kStep3, false},
        {3, {0x01, 0x00, 0x7E}, 8257537 * kStep3, true},
        {3, {0x00, 0x00, 0x82}, -8257536 * kStep3, false},
        {3, {0xFF, 0xFF, 0x81}, -8257537 * kStep3, true},
        {3, {0x00, 0x00, 0x80}, -13800.0 * 8388608 / 8388607, true},
        {3, {0xFF, 0xFF, 0xFF}, -kStep3, false},
        {4, {0xFE, 0xFF, 0xFF, 0xFF}, -2 * kScale / 2147483647.0, false},
        {4, {0x01, 0x00, 0x00, 0x7E}, 0x7E000001 * kScale / 2147483647.0, true},
        {1, {0x7F}, kScale, true},
        {1, {0x7E}, 126 * kScale / 127, false},
        {2, {0x00, 0x80}, -32768 * kScale / 32767, true},
    };
    for (const DecodeCase& c : cases) {
        const k7700::SampleEncoderPcm encoder(kScale, c.size);
        double value = 0;
        bool clipped = false;
        encoder.Decode(c.bytes.data(), value, clipped);
        EXPECT_DOUBLE_EQ(value, c.value) << c.size << " bytes";
        EXPECT_EQ(clipped, c.clipped) << c.size << " bytes, " << c.value;
        // The free function has to agree with the encoder on the value; it reports no overload.
        EXPECT_DOUBLE_EQ(k7700::decode_sample(c.bytes.data(), kScale, c.size), c.value);
    }
    EXPECT_NEAR(8257536 * kStep3, 13584.3766, 1e-4);
}

TEST(SampleEncoder, MarkersAndZeroTest)
{
    const k7700::SampleEncoderPcm encoder(kScale, 3);
    std::array<uint8_t, 3> out{};
    encoder.WriteMarker(true, out.data());
    EXPECT_EQ(out, (std::array<uint8_t, 3>{0xFF, 0xFF, 0x7F}));
    encoder.WriteMarker(false, out.data());
    EXPECT_EQ(out, (std::array<uint8_t, 3>{0, 0, 0}));
    // Starts as true so that the call has to write false: this result is assigned both ways,
    // unlike the clip flag.
    bool nonZero = true;
    encoder.IsNonZero(out.data(), nonZero);
    EXPECT_FALSE(nonZero);
    // Only the top byte is non-zero now, so a check of the low bytes alone would miss it. The same
    // bytes are code -8388608 for the decoding below.
    out[2] = 0x80;
    encoder.IsNonZero(out.data(), nonZero);
    EXPECT_TRUE(nonZero);
    float f = 0;
    bool clipped = false;
    encoder.DecodeFloat(out.data(), f, clipped);
    EXPECT_FLOAT_EQ(f, static_cast<float>(-13800.0 * 8388608 / 8388607));
    EXPECT_EQ(encoder.GetSampleSize(), 3);
    EXPECT_EQ(encoder.overloadLimit(), 0x7E0000);
}

TEST(SampleEncoderConverters, PcmMovesBytesGeneralRescales)
{
    {
        auto up = k7700::make_sample_converter(kScale, 2, kScale, 3);
        // Widening adds the zero byte at the low end: 0x1234 becomes 0x123400 and keeps its place
        // relative to full scale. Convert moves both pointers on by one sample, so calls can
        // simply follow one another.
        const Bytes source = {0x34, 0x12, 0x78, 0x56};
        Bytes target(6, 0xAA);
        const uint8_t* s = source.data();
        uint8_t* d = target.data();
        up->Convert(s, d);
        up->Convert(s, d);
        EXPECT_EQ(target, (Bytes{0x00, 0x34, 0x12, 0x00, 0x78, 0x56}));
        EXPECT_EQ(s, source.data() + 4);
        EXPECT_EQ(d, target.data() + 6);
    }
    {
        auto down = k7700::make_sample_converter(kScale, 4, kScale, 3);
        // 0x12345678 loses its lowest byte and becomes 0x123456.
        const Bytes source = {0x78, 0x56, 0x34, 0x12};
        Bytes target(3);
        const uint8_t* s = source.data();
        uint8_t* d = target.data();
        down->Convert(s, d);
        EXPECT_EQ(target, (Bytes{0x56, 0x34, 0x12}));
    }
    {
        auto copy = k7700::make_sample_converter(kScale, 3, kScale, 3);
        ASSERT_NE(dynamic_cast<k7700::SampleConverterPcm*>(copy.get()), nullptr);
        const Bytes source = {1, 2, 3};
        Bytes target(3);
        const uint8_t* s = source.data();
        uint8_t* d = target.data();
        copy->Convert(s, d);
        EXPECT_EQ(target, source);
    }
    {
        // 16-bit samples with a full scale of 1000 mV onto the board format:
        // each sample keeps its value in mV.
        auto general = k7700::make_sample_converter(1000.0, 2, kScale, 3);
        ASSERT_NE(dynamic_cast<k7700::SampleConverterGeneral*>(general.get()), nullptr);
        const Bytes source = {0x00, 0x40, 0xFF, 0x7F}; // 16384, 32767
        Bytes target(6);
        const uint8_t* s = source.data();
        uint8_t* d = target.data();
        general->Convert(s, d);
        general->Convert(s, d);
        // 16384 stands for about 500.015 mV, which is code 303944 on the board scale; 32767 is
        // 1000 mV, code 607870. Both are positive, so the bytes can be joined below without sign
        // extension.
        const double expected = 16384 * 1000.0 / 32767; // mV
        const int code = static_cast<int>(std::round(expected / kStep3));
        EXPECT_EQ(target[0] | target[1] << 8 | target[2] << 16, code);
        EXPECT_EQ(target[3] | target[4] << 8 | target[5] << 16,
                  static_cast<int>(std::round(1000.0 / kStep3)));
    }
    // The first factory takes sizes in bytes, the second type numbers: 4 is a valid size but lies
    // past the last type. An unknown format yields a null pointer.
    EXPECT_EQ(k7700::make_sample_converter(kScale, 5, kScale, 3), nullptr);
    EXPECT_EQ(k7700::make_sample_converter_by_type(kScale, 4, kScale, 1), nullptr);
    EXPECT_NE(dynamic_cast<k7700::SampleConverterPcm*>(
                  k7700::make_sample_converter_by_type(kScale, 2, kScale, 1).get()),
              nullptr);
}

TEST(SampleEncoderFormats, TypesAndWavHeaders)
{
    // Types 0 to 3 have a size of 4 - type bytes; 4 and 5 are the first numbers past the end and
    // give 0 and no encoder.
    const int sizes[] = {4, 3, 2, 1, 0, 0};
    for (int type = 0; type < 6; ++type) {
        EXPECT_EQ(k7700::sample_size_of_type(type), sizes[type]);
        EXPECT_EQ(k7700::is_valid_sample_type(type), type < 4);
        EXPECT_EQ(k7700::make_sample_encoder(kScale, type) != nullptr, type < 4);
    }
    EXPECT_EQ(k7700::sample_size_of_type(-1), 0);
    EXPECT_EQ(k7700::make_sample_encoder(kScale, 1)->GetSampleSize(), 3);

    for (const int bits : {8, 16, 24, 32})
        EXPECT_TRUE(k7700::is_valid_wav_bits(bits));
    for (const int bits : {0, 12, 20, 64})
        EXPECT_FALSE(k7700::is_valid_wav_bits(bits));
    int valid = 0;
    // Counting over the whole range notices a rate that is added or dropped, which the single
    // checks below could miss.
    for (int rate = 1; rate <= 200000; ++rate)
        valid += k7700::is_valid_wav_rate(rate);
    EXPECT_EQ(valid, 13);
    EXPECT_TRUE(k7700::is_valid_wav_rate(196608));
    EXPECT_TRUE(k7700::is_valid_wav_rate(32));
    EXPECT_FALSE(k7700::is_valid_wav_rate(44100));
    EXPECT_FALSE(k7700::is_valid_wav_rate(131072));
}

} // namespace
