#pragma once
// The export of a record into a table file: the record's blocks, decoded
// one by one with the playback settings of a record player, are handed to
// an encoder (the signal table encoder, or another), which writes the file.
// The recorder page runs one converter per record behind the long-process
// dialog, made by the creator for the records of a data-volume export.
//
// Result codes: 0 done or cancelled, 22 a block without a valid block
// header, 25 the record cannot be opened or read, else the encoder's code
// (24 when it could not finish its file). An encoder leaves the output name
// as it was unless it finished the whole table.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/fs/longprocess.h"
#include "files/encoder.h"

namespace Tools
{

class RecordConverter : public k7700::Converter
{
  public:
    // recordPath: the record folder; outputPath: the table file.
    RecordConverter(const std::wstring& recordPath, const std::wstring& outputPath,
                    k7700::ILongProcessListener* listener, std::shared_ptr<Encoder> encoder);
    int Run() override;
    // The size of the record's "data" in bytes.
    uint64_t Size() override;

    // Asked with the output file's name when it exists; true replaces it.
    // Without it an existing file is kept and nothing is written.
    std::function<bool(const std::wstring& name)> askOverwrite;

  private:
    std::shared_ptr<Encoder> encoder_;
};

class RecordConverterCreator : public k7700::ConverterCreator
{
  public:
    explicit RecordConverterCreator(std::shared_ptr<EncoderCreator> encoders) : encoders_(std::move(encoders))
    {
    }
    // A converter with a fresh encoder; the output is the encoder's output
    // name of `outputBase`.
    std::shared_ptr<k7700::Converter> Create(const std::wstring& recordPath, const std::wstring& outputBase,
                                             k7700::ILongProcessListener* listener) override;

    // Handed to every converter made.
    std::function<bool(const std::wstring& name)> askOverwrite;

  private:
    std::shared_ptr<EncoderCreator> encoders_;
};

} // namespace Tools
