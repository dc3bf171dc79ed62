/*
 * Passes the decoded blocks of one record to an exchangeable encoder. Run opens the record through
 * a player, then calls the encoder's Begin once, Write for each block and End after the last one.
 * The creator obtains the encoder, lets it form the output name and hands both to a new converter.
 */
#include "files/recordtableconverter.h"

#include <vector>

#include "core/base/recordinfo.h"
#include "core/fs/filesystem.h"
#include "files/recordconvert.h"
#include "model/buffer/rawchannelblock.h"
#include "model/buffer/recordplayer.h"
#include "model/project/projectrecorder.h"

namespace Tools
{

namespace
{

constexpr int kReadError = 25;
constexpr int kWriteError = 24;

} // namespace

RecordConverter::RecordConverter(const std::wstring& recordPath, const std::wstring& outputPath,
                                 k7700::ILongProcessListener* listener, std::shared_ptr<Encoder> encoder)
    : k7700::Converter(recordPath, outputPath, listener), encoder_(std::move(encoder))
{
}

uint64_t RecordConverter::Size()
{
    // Counted in bytes of the data file, the same unit in which Run adds its progress.
    return k7700::file_size(k7700::join_path(src_, k7700::kRecordDataName));
}

int RecordConverter::Run()
{
    // The creator passes a null encoder when it has no source for one; the job then ends here
    // before it touches a file.
    if (!encoder_)
        return kWriteError;
    // Without a callback an existing output is kept, and the job ends with 0.
    if (k7700::exists(dst_) && !(askOverwrite && askOverwrite(k7700::file_name(dst_))))
        return 0;

    k7700::RecordInfo info;
    k7700::RecordPlayer player;
    if (k7700::ProjectRecorder::ReadHeaderFile(k7700::parent_path(src_), k7700::file_name(src_), info) != 0 ||
        !player.Open(src_, info.header))
        return kReadError;
    player.SetPosition(0);
    if (!player.StartReading(0))
        return kReadError;

    const k7700::RecordHeader& header = player.GetPlayHeader();
    if (const int code = encoder_->Begin(dst_, header); code != 0)
        return code;
    k7700::RawChannelBlock decoder;
    if (!decoder.Setup(header, player.IsHeaderFirst(), false, false))
        return k7700::kConvertDamaged;

    // The last block is an index, so 9 means 10 blocks.
    const int64_t blocks = player.GetLastBlock() + 1;
    const size_t size = static_cast<size_t>(player.GetBlockSize());
    // The header is either the first or the last kHeaderSize bytes of a block, the same for all
    // blocks of the record.
    const size_t headerAt = player.IsHeaderFirst() ? 0 : size - k7700::RawChannelBlock::kHeaderSize;
    std::vector<uint8_t> block(size);
    for (int64_t b = 0; b < blocks; ++b) {
        if (!player.ReadBlock(block.data(), block.size()))
            return kReadError;
        // A block that a repeated preparation marked (first byte cleared)
        // still holds good samples.
        if (!k7700::is_record_block_header(block.data() + headerAt) ||
            !decoder.Decode(block.data(), block.size()))
            return k7700::kConvertDamaged;
        if (const int code = encoder_->Write(decoded_block(decoder, header)); code != 0)
            return code;
        if (listener_) {
            listener_->AddDone(size);
            // A cancel leaves with 0 and without calling End.
            if (listener_->cancel)
                return 0;
        }
    }
    return encoder_->End() ? kWriteError : 0;
}

std::shared_ptr<k7700::Converter> RecordConverterCreator::Create(const std::wstring& recordPath,
                                                                 const std::wstring& outputBase,
                                                                 k7700::ILongProcessListener* listener)
{
    std::shared_ptr<Encoder> encoder = encoders_ ? encoders_->Create() : nullptr;
    // The name must be asked for before the next statement moves the encoder away.
    const std::wstring output = encoder ? encoder->GetOutputName(outputBase) : outputBase;
    auto converter = std::make_shared<RecordConverter>(recordPath, output, listener, std::move(encoder));
    converter->askOverwrite = askOverwrite;
    return converter;
}

} // namespace Tools
