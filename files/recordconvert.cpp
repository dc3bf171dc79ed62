/*
 * Converts recorder records in two ways: RecConverter rebuilds an old single-file record as a
 * folder, and RecordConverter exports record folders as WAV files. Both step through blocks of a
 * fixed size described by BlockLayout and test each header before they use the samples. The folder
 * is filled under a temporary name and swapped in at the end; the WAV data goes through a staged
 * file that is committed last. With an automatic scale the export reads the data twice, first for
 * the peak and then to write. A cancel is noticed between blocks and reported as 0.
 */
#include "files/recordconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/base/helpers.h"
#include "core/base/recordinfo.h"
#include "core/fs/filesystem.h"
#include "core/fs/stagedfile.h"
#include "dsp/tacho.h"
#include "model/buffer/rawchannelblock.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fileapi.h"

namespace k7700
{

namespace
{

// The largest positive 24-bit count, 2^23 - 1. The export maps it to kBoardFullScale.
constexpr double kBoardCountsFull = 8388607.0;

std::filesystem::path to_path(const std::wstring& path)
{
    return std::filesystem::path(sys::wide_to_utf8(path));
}

// Where a block's samples and header stand, and the channels of its frames.
struct BlockLayout {
    // Must return true before the other members are used, since they rely on count and blockSize.
    // A group count of 0 or above the decoder's limit is refused.
    bool Setup(const RecordHeader& h)
    {
        header = h;
        if (h.groups == 0 || h.groups > RawChannelBlock::kMaxGroups ||
            !RawChannelBlock::SlotChannels(h, channels, count))
            return false;
        blockSize = RecordPlayer::BlockSize(h);
        return true;
    }
    // From a block of the record: header at the end when its last 16 bytes
    // are a header, else at the start when its first 16 are; false else.
    bool FindHeader(const uint8_t* block)
    {
        // The end is tested first, so a block that matches at both ends is read as header last.
        // The result stays in headerFirst and steers Header and Frames for the later blocks.
        if (is_record_block_header(block + blockSize - kBlockHeaderSize)) {
            headerFirst = false;
            return true;
        }
        headerFirst = is_record_block_header(block);
        return headerFirst;
    }
    const uint8_t* Header(const uint8_t* block) const
    {
        return headerFirst ? block : block + blockSize - kBlockHeaderSize;
    }
    const uint8_t* Frames(const uint8_t* block) const
    {
        return headerFirst ? block + kBlockHeaderSize : block;
    }

    RecordHeader header;
    int32_t channels[RecordHeader::kChannels] = {};
    int32_t count = 0;
    uint64_t blockSize = 0;
    bool headerFirst = false;
};

// Calls f(counts, tachoBit) for every sample instant of a block, counts[s]
// the sign-extended 24-bit count of slot s.
template <class F> void for_each_instant(const BlockLayout& layout, const uint8_t* block, F f)
{
    const uint8_t* p = layout.Frames(block);
    int32_t counts[RecordHeader::kChannels] = {};
    for (uint32_t g = 0; g < layout.header.groups; ++g) {
        // A group is 8 instants of count 3-byte samples, followed by one status byte. With 4 slots
        // that byte is p[96]; it is fetched ahead of the samples because its bit i goes with
        // instant i.
        const uint8_t bits = p[24 * layout.count];
        for (int i = 0; i < 8; ++i) {
            for (int32_t s = 0; s < layout.count; ++s, p += 3) {
                int32_t v = p[0] | p[1] << 8 | p[2] << 16;
                // Samples are little-endian two's complement. The bytes FF FF FF give 0xFFFFFF,
                // and taking off 0x1000000 leaves -1; 00 00 80 gives -8388608.
                if (v & 0x800000)
                    v -= 0x1000000;
                counts[s] = v;
            }
            f(counts, static_cast<uint8_t>((bits >> i) & 1u));
        }
        ++p; // the status byte
    }
}

bool read_exact(std::ifstream& in, uint8_t* buffer, uint64_t count)
{
    // A short read at the end of the file counts as failure and leaves the stream's error bits
    // set, so a caller must clear them before it seeks again.
    in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
    return static_cast<uint64_t>(in.gcount()) == count;
}

// From `start` on, the position of the first block header; false when the
// file holds none. Headers that straddle two reads are found too.
bool find_first_header(std::ifstream& in, uint64_t start, uint64_t chunk, uint64_t& at)
{
    in.clear();
    in.seekg(static_cast<std::streamoff>(start));
    std::vector<uint8_t> window;
    uint64_t windowStart = start;
    for (;;) {
        const size_t kept = window.size();
        window.resize(kept + chunk);
        in.read(reinterpret_cast<char*>(window.data() + kept), static_cast<std::streamsize>(chunk));
        const auto got = static_cast<size_t>(in.gcount());
        window.resize(kept + got);
        // After a short read the stream stays in its failed state, so the next read delivers 0
        // bytes and the search ends here.
        if (got == 0)
            return false;
        for (size_t i = 0; i + kBlockHeaderSize <= window.size(); ++i) {
            if (is_record_block_header(&window[i])) {
                at = windowStart + i;
                return true;
            }
        }
        // The tail kept is one byte shorter than a header: too short to have matched already, yet
        // enough to complete a header with the next read. With 16-byte headers, a window of 1000
        // bytes from position 0 keeps 15 bytes, and windowStart becomes 985, the file position of
        // window[0].
        const size_t keep = std::min(window.size(), kBlockHeaderSize - 1);
        windowStart += window.size() - keep;
        window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

FILETIME last_write_time(const std::wstring& path)
{
    sys::WIN32_FILE_ATTRIBUTE_DATA data{};
    // A failed query gives a zero time, not an error, so a conversion goes on without the file's
    // time.
    if (!sys::GetFileAttributesExW(path, data))
        return FILETIME{};
    return data.ftLastWriteTime;
}

} // namespace

bool is_record_block_header(const uint8_t* header)
{
    if (check_block_header(header) == 0)
        return true;
    if (header[0] != 0 || header[1] != 'R' || header[2] != '7')
        return false;
    // The first byte is restored in a copy, so the check covers the bytes it was computed for
    // while the caller's block keeps its mark. RecConverter relies on this, as it writes the same
    // buffer to the new file.
    uint8_t sealed[kBlockHeaderSize];
    std::memcpy(sealed, header, kBlockHeaderSize);
    sealed[0] = 'K';
    return check_block_header(sealed) == 0;
}

// ------------------------------------------------------ in-place conversion

RecConverter::RecConverter(const std::wstring& directory, const std::wstring& name,
                           ILongProcessListener* listener)
    : LongProcess(listener), directory_(directory), name_(name)
{
}

int RecConverter::Run()
{
    const std::wstring old = join_path(directory_, name_);
    const std::wstring tmp = unique_name(directory_, name_ + L"_tmp");
    const std::wstring marker = join_path(tmp, kUnfinishedMarker);
    if (create_dirs(tmp) != 0 || create_file_new(marker) != 0)
        return kConvertNoTempDir;
    if (listener_) {
        // The total is the size of the old file; Convert adds the old header and then each block
        // against it.
        listener_->Reset(file_size(old));
        listener_->OnProgress();
    }
    const bool converted = Convert(tmp);
    // The cancel is tested before the result, because Convert leaves its loop on a cancel and can
    // still return true. Without this test a partly filled folder would take the record's place.
    if (Cancelled()) {
        delete_any(tmp, nullptr);
        return 0;
    }
    // The marker goes only after a complete conversion and before the swap, so a folder that takes
    // the record's name no longer carries it.
    if (!converted || !delete_file(nullptr, marker))
        return kConvertDamaged;
    // The old file goes aside first; when either rename fails the record
    // keeps its old file under its own name and the failure is reported.
    const std::wstring back = unique_name(directory_, name_ + L"_back");
    return swap_in_copy(&error_, old, tmp, back) ? 0 : kConvertDamaged;
}

bool RecConverter::Convert(const std::wstring& tmp)
{
    const std::wstring old = join_path(directory_, name_);
    std::ifstream in(to_path(old), std::ios::binary);
    uint8_t word[4];
    if (!in || !read_exact(in, word, 4))
        return false;
    // The version is the file's first four bytes, low byte first: 02 00 00 00 is version 2. It
    // selects the header size, the header reader and the position where the search for blocks
    // starts.
    const uint32_t version =
        static_cast<uint32_t>(word[0]) | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
    size_t headerSize = 0;
    uint64_t blocksStart = 0;
    bool (*convert)(const uint8_t*, size_t, RecordInfo&) = nullptr;
    switch (version) {
    case 2:
        headerSize = kOldHeaderSizeV2;
        blocksStart = 183;
        convert = ConvertHeaderV2;
        break;
    case 3:
        headerSize = blocksStart = kOldHeaderSizeV3;
        convert = ConvertHeaderV3;
        break;
    case 4:
        headerSize = blocksStart = kOldHeaderSizeV4;
        convert = ConvertHeaderV4;
        break;
    default:
        return false;
    }
    std::vector<uint8_t> oldHeader(headerSize);
    in.seekg(0);
    RecordInfo info;
    if (!read_exact(in, oldHeader.data(), headerSize) || !convert(oldHeader.data(), headerSize, info))
        return false;
    // Set after the header has been converted, so that the conversion cannot overwrite it, and
    // before WriteHeaderFile, so that it is stored.
    if (version == 2)
        info.header.startTime = last_write_time(old);
    BlockLayout layout;
    RawChannelBlock decoder;
    // The loop below makes one preview point from each decoded block, so a layout whose decoder
    // record is not exactly one block is refused.
    if (!layout.Setup(info.header) || !decoder.Setup(info.header, true, true, false) ||
        decoder.SamplesPerRecord() != decoder.SamplesPerBlock())
        return false;
    if (ProjectRecorder::WriteHeaderFile(directory_, file_name(tmp), info) != 0)
        return false;
    if (listener_)
        listener_->AddDone(headerSize);

    // Both files are created before the search for blocks, so a record without blocks still gets
    // its empty data and preview files.
    std::ofstream data(to_path(join_path(tmp, kRecordDataName)), std::ios::binary | std::ios::trunc);
    std::ofstream preview(to_path(join_path(tmp, kRecordPreviewName)), std::ios::binary | std::ios::trunc);
    if (!data || !preview)
        return false;
    uint64_t first = 0;
    if (!find_first_header(in, blocksStart, 3 * layout.blockSize, first))
        return true; // no block: an empty record
    // The search may have run into the end of the file; with the fail bit still set the seek would
    // not take place.
    in.clear();
    in.seekg(static_cast<std::streamoff>(first));

    const RecordHeader& h = info.header;
    std::vector<uint8_t> block(layout.blockSize);
    // One point is reused for all blocks: the speed if the tacho is on, one value per DC channel
    // that is on, then lowest and highest value per slot. Tacho, 2 DC channels and 4 slots fill 1
    // + 2 + 8 = 11 floats.
    std::vector<float> point(static_cast<size_t>(h.GetPreviewValueCount()));
    // Blocks of the old file are read with the header first, which is also what the decoder was
    // set up for.
    layout.headerFirst = true;
    // An incomplete block at the end of the file ends the loop without an error and is not copied.
    // A complete block with a bad header fails the whole conversion.
    while (!Cancelled() && read_exact(in, block.data(), block.size())) {
        if (!is_record_block_header(block.data()) || !decoder.Decode(block.data(), block.size()))
            return false;
        size_t k = 0;
        const uint32_t n = decoder.SamplesPerBlock();
        // The speed at the last sample of the block stands for the whole block.
        if (h.tachoOn)
            point[k++] = static_cast<float>(decoder.Speeds()[n - 1]);
        for (int32_t c = 0; c < RecordHeader::kChannels; ++c) {
            if (!h.dcOn[c])
                continue;
            point[k++] = record_dc_value(h.sensorTypes[c], block_dc_word(layout.Header(block.data()), c));
        }
        for (int32_t s = 0; s < layout.count; ++s) {
            const std::vector<double>& v = decoder.Values(layout.channels[s]);
            const auto [lo, hi] = std::minmax_element(v.begin(), v.begin() + n);
            point[k++] = static_cast<float>(*lo);
            point[k++] = static_cast<float>(*hi);
        }
        // The block is copied byte for byte, header first; the export finds that order through
        // FindHeader.
        data.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
        preview.write(reinterpret_cast<const char*>(point.data()),
                      static_cast<std::streamsize>(point.size() * sizeof(float)));
        if (!data || !preview)
            return false;
        if (listener_)
            listener_->AddDone(layout.blockSize);
    }
    // Closing flushes the buffered bytes, so a late write error shows in the stream state only
    // after this.
    data.close();
    preview.close();
    return static_cast<bool>(data) && static_cast<bool>(preview);
}

// ----------------------------------------------------------- WAV export

RecordConverter::RecordConverter(const std::wstring& recordDirectory, const std::wstring& outputDirectory,
                                 const std::vector<std::wstring>* names, const WavExportSettings& settings,
                                 ILongProcessListener* listener)
    : LongProcess(listener), recordDirectory_(recordDirectory), outputDirectory_(outputDirectory),
      names_(names), settings_(settings)
{
}

namespace
{

bool automatic_scale(const WavExportSettings& s)
{
    // Has to agree with the branches in ConvertRecord that choose the scale, because it decides
    // whether the progress total counts the data twice. Mode 0 with value 2.5 is fixed, mode 0
    // with value 0 is automatic, and so is mode 2.
    return !(s.mode == 0 && s.value > 0.0) && s.mode != 1;
}

} // namespace

int RecordConverter::Run()
{
    if (!names_)
        return kConvertNothing;
    if (listener_) {
        uint64_t total = 0;
        for (const std::wstring& name : *names_)
            total += file_size(join_path3(recordDirectory_, name, kRecordDataName));
        listener_->Reset(automatic_scale(settings_) ? 2 * total : total);
        listener_->OnProgress();
    }
    // Stays at this code when no record has data. Otherwise it takes the code of each converted
    // record, and the first one that is not 0 ends the run.
    int result = kConvertNothing;
    for (const std::wstring& name : *names_) {
        if (!ProjectRecorder::HasData(recordDirectory_, name))
            continue;
        result = ConvertRecord(name);
        if (Cancelled())
            return 0;
        if (result != 0)
            return result;
    }
    return result;
}

int RecordConverter::ConvertRecord(const std::wstring& name)
{
    ProjectRecorder record;
    if (const int32_t code = record.Open(recordDirectory_, name); code != 0)
        return code;
    const RecordHeader& h = record.GetInfo().header;
    BlockLayout layout;
    if (!layout.Setup(h))
        return kConvertDamaged;
    // The division drops an incomplete block at the end, so both passes read whole blocks only.
    const uint64_t blocks = record.GetDataFileSize() / layout.blockSize;
    const uint64_t instants = h.SamplesPerBlock();

    // Channels by slot: selected when its factor is not 0.
    double factor[RecordHeader::kChannels] = {};
    bool selected[RecordHeader::kChannels] = {};
    std::vector<WavChannelInfo> channels;
    for (int32_t s = 0; s < layout.count; ++s) {
        const int32_t c = layout.channels[s];
        factor[s] = static_cast<size_t>(c) < settings_.factors.size() ? settings_.factors[c] : 1.0;
        selected[s] = factor[s] != 0.0;
        // The channel list follows slot order, with left-out slots skipped, because the encoding
        // loop writes its samples in that same order.
        if (selected[s] && !settings_.sum)
            channels.emplace_back(kBoardFullScale, h.sensors[c].GetSensitivity(), h.sensors[c].GetUnit());
    }
    if (settings_.sum)
        channels.emplace_back(kBoardFullScale, 1.0, units::mV);
    // A sum export has one channel only, so the tacho setting has no effect there.
    const bool tacho = settings_.tacho && !settings_.sum;
    SignalAnalysis::TachoPulseEvaluator pulses;
    if (tacho) {
        // The mark channel is appended last, matching its place after the slot samples in each
        // instant.
        channels.emplace_back(1.0, 1.0, Unit());
        channels.back().unit.clear();
        pulses.Setup(h.tacho, h.sampleRate, 0, 0);
    }
    // Another encoding index than 1 writes the default, 24-bit samples.
    const WavSampleFormat format(kBoardFullScale, settings_.encoding == 1 ? 1 : 0);
    const auto bytesPerSample = static_cast<uint64_t>(format.GetBytesPerSample());
    // With 3-byte samples, 4 channels and 800 instants, a block becomes 9600 bytes of WAV data.
    const uint64_t wavBlockBytes = bytesPerSample * channels.size() * instants;
    const uint64_t dataBytes = wavBlockBytes * blocks;
    WavHeader wav;
    // This first fill serves to measure the header for the size test; the scale is not known yet,
    // so the header is filled again before it is written.
    wav.Fill(h.sampleRate, static_cast<uint32_t>(dataBytes), channels, format);
    // RIFF chunks are padded to an even length, so an odd data size costs one more byte.
    const uint64_t fileBytes = wav.Bytes().size() + dataBytes + (dataBytes & 1u);
    uint64_t freeBytes = 0;
    // WAV size fields have 32 bits, so a file of 4 GiB or more is refused. The disk must also keep
    // more than 100,000,000 bytes free beyond the file.
    if (fileBytes >= (1ull << 32) || !space(nullptr, outputDirectory_, freeBytes) ||
        freeBytes <= fileBytes + 100000000ull)
        return kConvertNoRoom;

    const std::wstring path = join_path(outputDirectory_, name + L".wav");
    // A file there is replaced only when the user agreed; the record is
    // then written beside it and takes its name only when whole, so a
    // cancel or a failure leaves the earlier file as it was.
    const bool taken = exists(path) || is_link(path);
    // A missing callback counts as a refusal. Returning 0 lets Run go on with the next record.
    if (taken && !(askOverwrite && askOverwrite(name))) {
        kept_.push_back(name);
        return 0;
    }
    StagedFile out;
    if (!out.Open(path))
        return kConvertNotCreated;
    std::ifstream data(to_path(join_path3(recordDirectory_, name, kRecordDataName)), std::ios::binary);
    if (!data)
        return kConvertDamaged;
    std::vector<uint8_t> block(layout.blockSize);
    // This first block settles where the headers stand for the whole file; a file shorter than one
    // block ends here as damaged.
    if (!read_exact(data, block.data(), block.size()) || !layout.FindHeader(block.data()))
        return kConvertDamaged;

    constexpr double kCountScale = kBoardFullScale / kBoardCountsFull;
    // Each pass starts at block 0, and the probe above has already consumed one block.
    auto rewind = [&] {
        data.clear();
        data.seekg(0);
    };
    // Full scale and gain by the rule.
    double gain = 1.0;
    double fullScale = kBoardFullScale;
    if (settings_.mode == 0 && settings_.value > 0.0) {
        // The setting is in volts and the scale in millivolts: 2.5 gives 2500. The gain then lifts
        // a signal of 2500 to kBoardFullScale.
        fullScale = settings_.value * 1000.0;
        gain = kBoardFullScale / fullScale;
    } else if (settings_.mode != 1) {
        double peak = 0.0;
        rewind();
        for (uint64_t b = 0; b < blocks; ++b) {
            if (Cancelled())
                return 0;
            if (!read_exact(data, block.data(), block.size()) ||
                !is_record_block_header(layout.Header(block.data())))
                return kConvertDamaged;
            for_each_instant(layout, block.data(), [&](const int32_t* counts, uint8_t) {
                // The peak is taken from what will be written: single channels, or their sum. Two
                // channels at +5 and -5 have a peak of 5 apart but add up to 0.
                double sum = 0.0;
                for (int32_t s = 0; s < layout.count; ++s) {
                    if (!selected[s])
                        continue;
                    const double v = counts[s] * kCountScale * factor[s];
                    sum += v;
                    if (!settings_.sum)
                        peak = std::max(peak, std::fabs(v));
                }
                if (settings_.sum)
                    peak = std::max(peak, std::fabs(sum));
            });
            if (listener_)
                listener_->AddDone(layout.blockSize);
        }
        // A silent record has no peak: it is written at the raw scale.
        if (peak > 0.0) {
            // A peak of 3000 gives gain 4 and is written as 12000, while the full scale shrinks to
            // a quarter. Gain times full scale stays kBoardFullScale, so the header matches the
            // scaled samples.
            gain = 12000.0 / peak;
            fullScale = kBoardFullScale / gain;
        }
    }
    for (WavChannelInfo& channel : channels)
        channel.scale = fullScale;
    wav.Fill(h.sampleRate, static_cast<uint32_t>(dataBytes), channels, format);
    if (!out.Write(wav.Bytes()))
        return kConvertWriteError;

    rewind();
    std::vector<uint8_t> output(wavBlockBytes);
    for (uint64_t b = 0; b < blocks; ++b) {
        if (Cancelled())
            return 0;
        if (!read_exact(data, block.data(), block.size()))
            return kConvertDamaged;
        // Tested in this pass too, since with a fixed or raw scale no earlier pass has looked at
        // the blocks.
        if (!is_record_block_header(layout.Header(block.data())))
            return kConvertDamaged;
        uint8_t* o = output.data();
        for_each_instant(layout, block.data(), [&](const int32_t* counts, uint8_t bit) {
            double sum = 0.0;
            for (int32_t s = 0; s < layout.count; ++s) {
                if (!selected[s])
                    continue;
                const double v = gain * counts[s] * kCountScale * factor[s];
                if (settings_.sum) {
                    sum += v;
                } else {
                    format.Encode(v, o, clipped_);
                    o += bytesPerSample;
                }
            }
            if (settings_.sum) {
                format.Encode(sum, o, clipped_);
                o += bytesPerSample;
            }
            if (tacho) {
                // The evaluator is set up once per record and gets the tacho bit of every instant
                // in order, across block borders.
                format.EncodeMark(pulses.Add(bit), o);
                o += bytesPerSample;
            }
        });
        // The instants come from the group count but the buffer size from SamplesPerBlock. Both
        // must agree, or the data would not have the length given in the header.
        if (o != output.data() + output.size())
            return kConvertDamaged;
        if (listener_)
            listener_->AddDone(layout.blockSize);
        if (!out.Write(output.data(), output.size()))
            return kConvertWriteError;
    }
    // The pad byte already counted in fileBytes; it is not part of the data size in the header.
    if ((dataBytes & 1u) && !out.Write("\0", 1))
        return kConvertWriteError;
    if (out.Commit(taken) != 0)
        return kConvertWriteError;
    return 0;
}

} // namespace k7700
