#pragma once
// The common ground of the sources that compute their signal instead of
// measuring it (generators, demo tables, the maths signal): they write the
// boards' data block layout so that everything behind the source works as
// with a board. This base binds the module, keeps the channel settings,
// completes the record header like a board at a 1024-group block, and
// offers the sample encoding and the block header of that layout.
//
// Blocks are not paced: the reading thread fills the ring as fast as the
// consumer frees blocks, and waits for space when the ring is full.

#include <cstdint>

#include "engine/sources/signalsource.h"

class SignalSourceSynth : public SignalSource
{
  public:
    static constexpr int kInputs = 4;

    // The name becomes "KR7_<board number>".
    bool SetModul(ModulSettings* modul) override;
    // Disconnects; true.
    bool Connect() override;
    void Disconnect() override;
    // Keeps the settings and copies the rate and the AC switches into the
    // record header; true, without a channel check.
    bool SetChannels(const k7700::SignalSourceSettings& settings) override;
    // 1024 groups per block, the rate raised to a board rate, the module's
    // sensors, sensor types and tacho record, channel 0 on when no AC channel is, the board values of an
    // ideal board and the start time now.
    bool ApplySettings() override;
    void StopTransfer() override { RequestStop(); }

    // A value in the AC unit as a 24-bit board count: 6900 is 0x400000;
    // above +12000 the largest count, below -12000 the count of -12000.
    static int32_t AcCount(double value);
    // Writes the count as three bytes, least significant first.
    static void PutAc(uint8_t*& out, int32_t count);
    // Fills the four status words of a block header (bytes 7 to 14, most
    // significant byte first) with the values a board reports at rest.
    static void PutRestStatus(uint8_t* header);

  protected:
    bool OnReadingStart() override { return true; }
    void OnReadingStop() override {}
    bool OnInputBufferFull() override { return true; }

    // Clears the block header to its signature and sizes the ring for one
    // data block of the header's layout (15 blocks of data).
    void PrepareBlocks();
    // Sets the check byte, copies the header behind the samples at `out`
    // and counts the block number on.
    void FinishBlock(uint8_t* out);

    uint8_t blockHeader_[kBlockHeaderSize] = {};
};
