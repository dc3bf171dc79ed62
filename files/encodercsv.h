#pragma once
// The signal table encoder: a recorded signal as semicolon-separated text,
// no byte-order mark, lines ending in CR LF.
//
// Head: "fs:" and the sample rate, then one heading per switched-on channel
// of the record: "AC<n>[unit]" for the signal channels (the unit of each
// channel's sensor), "DC<n>[unit]" for the DC channels (the unit of each
// channel's sensor type), "TRIG" for the trigger channel. Then one row per
// sample: the values of the AC channels switched on in the block, the DC
// readings of the block (scaled into their units; the same value for every
// sample of a block; "-" when the reading is missing) and "1" or "0" for
// the trigger mark, every field followed by ";". Numbers are written with
// six significant digits and a decimal point.
//
// The header's channel counts are read up to the four channels a record
// header describes.

#include <memory>
#include <string>

#include "core/fs/stagedfile.h"
#include "files/encoder.h"

class TransformLin1;

namespace Tools
{

class EncoderCsv : public Encoder
{
  public:
    EncoderCsv();
    ~EncoderCsv() override;

    // base + ".csv"
    std::wstring GetOutputName(const std::wstring& base) override;
    // 26 when the file cannot be created, 24 when the head cannot be
    // written, else 0.
    int Begin(const std::wstring& path, const k7700::RecordHeader& header) override;
    // 24 once writing failed, else 0.
    int Write(const DecodedBlock& block) override;
    bool End() override;

  private:
    k7700::StagedFile file_;
    // The scaling of each DC channel's reading, from its sensor-type record.
    std::shared_ptr<TransformLin1> dc_[DecodedBlock::kChannels];
};

class EcoderCsvCreator : public EncoderCreator
{
  public:
    std::shared_ptr<Encoder> Create() override;
};

} // namespace Tools
