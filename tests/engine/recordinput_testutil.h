/*
 * Plays the module for the record processor with blocks whose content a test can work out
 * beforehand. The constructor switches four channels on and leaves samples and marks at zero;
 * SetBlock then fills one block, and the getters hand out the object's own arrays or the values a
 * test has put into its public fields. SetBlock must therefore run before each block is processed,
 * and it overwrites the arrays of the block before.
 */
#pragma once
// A module input for the recording tests: 1024 samples a second in blocks
// of 128 (16 frames, 0.125 s). Sample i of AC channel c in block b is
// b + 1000·c + i/1000, so a block's raw samples tell which block they came
// from; a sample is stored as its rounded value in 3 bytes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/base/recordheader.h"
#include "engine/recordprocessor.h"

namespace kr7test
{

class FakeRecordInput : public RecordInput
{
  public:
    static constexpr int32_t kRate = 1024;
    static constexpr int32_t kSamples = 128;
    static constexpr uint64_t kStart = 134'000'000'000'000'000ull;

    FakeRecordInput()
    {
        for (int c = 0; c < 4; ++c) {
            header.channelOn[c] = 1;
            samples[size_t(c)].assign(kSamples, 0.0);
        }
        header.sampleRate = kRate;
        header.groups = kSamples / 8;
        blockHeader.fill(0);
        blockHeader[0] = 0x11;
        blockHeader[1] = 0xA5;
        marks.assign(kSamples, 0);
        inputMarks.assign(kSamples, 0);
        // The connector points into the vector, so tests may change single marks but must not
        // resize it.
        connector.marks = marks.data();
        connector.count = kSamples;
    }

    // Times count 100 ns ticks: 128 samples at 1024 a second last 0.125 s, which is 1,250,000
    // ticks, so block 2 starts 2,500,000 after kStart.
    static uint64_t TimeOf(int block) { return kStart + uint64_t(block) * 1'250'000; }
    // Reads the least significant byte first and extends the sign from bit 23: FF FF FF gives
    // 0xFFFFFF - 0x1000000 = -1.
    static int Decode(const uint8_t* bytes)
    {
        int32_t v = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return v;
    }

    void SetBlock(int b)
    {
        block = b;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < kSamples; ++i)
                samples[size_t(c)][size_t(i)] = b + 1000.0 * c + i * 0.001;
        std::fill(inputMarks.begin(), inputMarks.end(), uint8_t(0));
        // One block at most carries the mark, at sample 5. The default of -1 matches no block
        // counted from 0.
        if (b == inputMarkAtBlock)
            inputMarks[5] = 1;
    }

    const k7700::RecordHeader& GetRecordHeader() const override { return header; }
    int32_t GetSampleRate() const override { return kRate; }
    int32_t GetSamplesPerBlock() const override { return kSamples; }
    // A frame is eight instants: 128 × 1024 / 1024 / 8 = 16, and half the rate gives 8. The
    // product is taken in 64 bits so that a high rate cannot overflow it.
    uint32_t GetFramesPerBlock(int32_t rate) override
    {
        return uint32_t(int64_t(kSamples) * rate / kRate / 8);
    }
    const TriggerConnector1& GetMarksConnector(int32_t) override { return connector; }
    const double* GetAcSamples(int32_t c) const override
    {
        return c >= 0 && c < 4 ? samples[size_t(c)].data() : nullptr;
    }
    bool GetIcpError(int32_t c) const override { return icpError[size_t(c)]; }
    bool GetOverload(int32_t c) const override { return overload[size_t(c)]; }
    // Channel 2 gives 2.5, and each channel differs from the next by 1.
    double GetDcValue(int32_t c) const override { return 2.5 + c - 2; }
    bool GetDcOverload(int32_t c) const override { return dcOverload[size_t(c)]; }
    double GetSpeed() const override { return 25.0; }
    uint64_t GetBlockTime() const override { return TimeOf(block); }
    const uint8_t* GetInputMarks() const override { return inputMarks.data(); }
    const uint8_t* GetBlockHeader() const override { return blockHeader.data(); }
    // The fraction within a block stays below 0.128 and rounds away: block 3 of channel 1 stores
    // 1003 for each sample.
    bool EncodeSamples(int32_t, const double* values, uint32_t count, int32_t* counts) const override
    {
        for (uint32_t i = 0; i < count; ++i)
            counts[i] = static_cast<int32_t>(std::lround(values[i]));
        return true;
    }

    k7700::RecordHeader header;
    std::array<std::vector<double>, 4> samples;
    std::array<bool, 4> icpError{};
    std::array<bool, 4> overload{};
    std::array<bool, 4> dcOverload{};
    std::array<uint8_t, 16> blockHeader{};
    std::vector<uint8_t> marks;      // the recording's, per sample instant
    std::vector<uint8_t> inputMarks; // the module's
    TriggerConnector1 connector;
    int block = 0;
    int inputMarkAtBlock = -1;
};

} // namespace kr7test
