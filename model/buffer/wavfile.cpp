/*
 * Exports a signal as a two-channel PCM file and plays WAV files back as blocks in the form of a
 * recording. On export, WriteWavSignal builds header and interleaved samples in one byte string
 * and hands it over in a single call. On playback, Open calls Load, which reads the header and
 * makes one converter per channel; ReadBlock then delivers blocks until the count runs out, and
 * Rewind or Restart goes back to the first sample. A "brch" chunk carries each channel's full
 * scale, sensitivity and unit in both directions; files without it play with default values.
 */
#include "model/buffer/wavfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/base/helpers.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "platform/sys/codepage.h"
#include "platform/sys/fileapi.h"
#include "platform/sys/safesave.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "text/langtexts.h"

namespace k7700
{

namespace
{

// The sub-format GUID of an extensible file; bytes 0-1 carry the tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// RIFF numbers are little-endian; writing byte by byte makes the result independent of the host:
// 0x1234 becomes 34 12.
void put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The id must have at least four characters; exactly four are taken and no terminator is written.
void put_id(std::string& out, const char* id)
{
    out.append(id, 4);
}

uint16_t get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get32(const uint8_t* p)
{
    // Each byte is widened before the shift, since a plain uint8_t would become an int and the top
    // byte could reach its sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Writes the low bytes of the two's complement form, lowest first: -2 in three bytes is FE FF FF.
void store_count(int32_t count, int bytes, uint8_t* destination)
{
    for (int i = 0; i < bytes; ++i)
        destination[i] = static_cast<uint8_t>((static_cast<uint32_t>(count) >> (8 * i)) & 0xFF);
}

} // namespace

// ------------------------------------------------ channel records

WavChannelInfo::WavChannelInfo(double fullScale, double sensitivityValue, const Unit& unitValue)
    : scale(fullScale), sensitivity(sensitivityValue), unit(unitValue.ToString().substr(0, kUnitChars))
{
}

void WavChannelInfo::Store(uint8_t* bytes) const
{
    // The zeros left behind a short unit text are what Load later takes as its end.
    std::memset(bytes, 0, kStoredSize);
    std::memcpy(bytes, &scale, 8);
    std::memcpy(bytes + 8, &sensitivity, 8);
    std::string utf16 = sys::wide_to_utf16le(unit);
    // The constructor limits wide characters, not UTF-16 units. Where wchar_t has 32 bits, one
    // character can need two units, so the text may still be too long for its field.
    if (utf16.size() > 2 * kUnitChars) {
        utf16.resize(2 * kUnitChars);
        // Never half a surrogate pair.
        const auto last = static_cast<uint8_t>(utf16[2 * kUnitChars - 1]);
        // The high byte of a unit comes last here, and D8 to DB marks the first half of a pair, so
        // that unit is dropped.
        if (last >= 0xD8 && last <= 0xDB)
            utf16.resize(2 * kUnitChars - 2);
    }
    std::memcpy(bytes + 16, utf16.data(), utf16.size());
}

WavChannelInfo WavChannelInfo::Load(const uint8_t* bytes)
{
    WavChannelInfo info;
    // The numbers are taken as stored; RecordWav::Load is where a full scale that is not positive
    // and finite is refused.
    std::memcpy(&info.scale, bytes, 8);
    std::memcpy(&info.sensitivity, bytes + 8, 8);
    size_t length = 0;
    // A unit ends the text only if both its bytes are zero, as a plain letter already has a zero
    // high byte. A text that fills the field has no terminator, hence the length limit.
    while (length < kUnitChars && (bytes[16 + 2 * length] | bytes[17 + 2 * length]) != 0)
        ++length;
    info.unit = sys::utf16le_to_wide(std::string_view(reinterpret_cast<const char*>(bytes + 16), 2 * length));
    return info;
}

// ------------------------------------------------ sample format

WavSampleFormat::WavSampleFormat(double fullScale, int encoding) : fullScale_(fullScale)
{
    switch (encoding) {
    case 0:
        maxCount_ = 0x7FFFFF;
        minCount_ = -0x800000;
        bytesPerSample_ = 3;
        break;
    case 1:
        maxCount_ = 0x7FFF;
        minCount_ = -0x8000;
        bytesPerSample_ = 2;
        break;
    default:
        throw std::invalid_argument("WAV encoding must be 0 (PCM, 24 bit) or 1 (PCM, 16 bit)");
    }
    // Positive full scale maps to the largest count: 10 in 16 bits gives 10 / 32767, about
    // 0.000305 per count.
    valuePerCount_ = fullScale / maxCount_;
}

// The flag is set but not cleared here, so a caller can pass one flag through a whole run and
// learn whether anything was clipped.
void WavSampleFormat::Encode(double value, uint8_t* destination, bool& clipped) const
{
    const double q = value / valuePerCount_;
    int32_t count = 0;
    // The range is tested on the double, because converting a value outside int32 is undefined. A
    // quotient equal to either limit already counts as clipped.
    if (q >= maxCount_) {
        count = maxCount_;
        clipped = true;
    } else if (q <= minCount_) {
        count = minCount_;
        clipped = true;
    } else if (std::isnan(q)) {
        // A NaN fails both comparisons above and is caught here before the conversion; the count
        // stays 0.
        clipped = true; // nothing to write but silence
    } else {
        // With full scale 10 in 16 bits, a value of 1 gives 3276.7 and is stored as 3277.
        count = static_cast<int32_t>(std::round(q));
    }
    store_count(count, bytesPerSample_, destination);
}

// A mark that is on is written as the largest positive count, so the second channel swings between
// 0 and its full scale.
void WavSampleFormat::EncodeMark(bool on, uint8_t* destination) const
{
    store_count(on ? maxCount_ : 0, bytesPerSample_, destination);
}

std::wstring WavEncodingName(int encoding)
{
    switch (encoding) {
    case 0:
        return L"PCM, 24 bit";
    case 1:
        return L"PCM, 16 bit";
    // The format's constructor throws for an unknown encoding; this function answers with a text
    // instead, so it can be used for display.
    default:
        return L"???";
    }
}

// ------------------------------------------------ header

uint32_t WavHeader::Fill(int32_t rate, uint32_t dataBytes, const std::vector<WavChannelInfo>& list,
                         const WavSampleFormat& format)
{
    const auto n = static_cast<uint16_t>(list.size());
    const auto b = static_cast<uint16_t>(format.GetBytesPerSample());
    formatTag = WAV_TAG_EXTENSIBLE;
    channels = n;
    sampleRate = static_cast<uint32_t>(rate);
    // Two channels of 3 bytes make a frame of 6; at 48000 frames per second that is 288000 bytes
    // per second.
    blockAlign = static_cast<uint16_t>(n * b);
    avgBytesPerSec = sampleRate * blockAlign;
    bitsPerSample = static_cast<uint16_t>(8 * b);
    // Counts the format bytes that follow this field: 2 for the valid bits, 4 for the channel mask
    // and 16 for the sub-format.
    cbSize = 22;
    validBitsPerSample = bitsPerSample;
    channelMask = 0;
    subFormat[0] = 0x01;
    subFormat[1] = 0x00;
    std::memcpy(subFormat + 2, kSubFormatTail, sizeof kSubFormatTail);
    chInfo = list;
    // This size excludes the pad byte. In the sum below, 28 covers the four bytes of "WAVE" and
    // the eight-byte heads of the "fmt ", "brch" and "data" chunks.
    dataSize = dataBytes;
    // A data chunk of odd length is followed by a pad byte, which the RIFF
    // size counts.
    chunkSize = kWrittenFormatSize + static_cast<uint32_t>(WavChannelInfo::kStoredSize * n) + dataBytes +
                (dataBytes & 1u) + 28;
    return chunkSize;
}

// Starts from an empty header, so channel records of an earlier Fill or Read do not survive.
uint32_t WavHeader::FillPcm(int32_t rate, uint16_t channelCount, uint16_t bits, uint32_t dataBytes)
{
    *this = WavHeader{};
    formatTag = WAV_TAG_PCM;
    channels = channelCount;
    sampleRate = static_cast<uint32_t>(rate);
    blockAlign = static_cast<uint16_t>(channelCount * (bits / 8));
    avgBytesPerSec = sampleRate * blockAlign;
    bitsPerSample = bits;
    dataSize = dataBytes;
    // The 36 bytes are "WAVE", the format chunk of 8 + 16 and the head of the data chunk; 101 data
    // bytes give 138 because of the pad byte.
    chunkSize = 36 + dataBytes + (dataBytes & 1u);
    return chunkSize;
}

// The bytes end right behind the size of the data chunk; the caller appends the samples and, for
// an odd length, the pad byte.
std::string WavHeader::Bytes() const
{
    const bool plain = formatTag == WAV_TAG_PCM;
    std::string out;
    put_id(out, "RIFF");
    put32(out, chunkSize);
    put_id(out, "WAVE");
    put_id(out, "fmt ");
    // The size must match the fields put below: 16 bytes common to both forms, and 24 more in the
    // extensible one.
    put32(out, plain ? 16 : kWrittenFormatSize);
    put16(out, formatTag);
    put16(out, channels);
    put32(out, sampleRate);
    put32(out, avgBytesPerSec);
    put16(out, blockAlign);
    put16(out, bitsPerSample);
    if (plain) {
        put_id(out, "data");
        put32(out, dataSize);
        return out;
    }
    put16(out, cbSize);
    put16(out, validBitsPerSample);
    put32(out, channelMask);
    out.append(reinterpret_cast<const char*>(subFormat), 16);
    // The records go before the data chunk because Read stops there and would not see them behind
    // it.
    put_id(out, "brch");
    put32(out, static_cast<uint32_t>(WavChannelInfo::kStoredSize * chInfo.size()));
    for (const WavChannelInfo& info : chInfo) {
        uint8_t bytes[WavChannelInfo::kStoredSize];
        info.Store(bytes);
        out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    put_id(out, "data");
    put32(out, dataSize);
    return out;
}

// On success the stream stands at the first sample, which Load relies on to note the start of the
// data. The size passed in must be that of the whole file, as the chunk sizes are checked against
// it.
int WavHeader::Read(std::istream& in, uint64_t fileSize)
{
    chInfo.clear();
    uint8_t head[12];
    // The id can be judged only if four bytes arrived: a file of 3 bytes is reported as truncated,
    // one of 6 bytes that starts otherwise as not RIFF.
    if (!in.read(reinterpret_cast<char*>(head), 12))
        return fileSize >= 4 && std::memcmp(head, "RIFF", 4) != 0 ? WAV_READ_NOT_RIFF : WAV_READ_TRUNCATED;
    if (std::memcmp(head, "RIFF", 4) != 0)
        return WAV_READ_NOT_RIFF;
    // The RIFF size is stored but does not end the walk through the chunks; the real file size
    // does.
    chunkSize = get32(head + 4);
    if (std::memcmp(head + 8, "WAVE", 4) != 0)
        return WAV_READ_NOT_WAVE;
    uint64_t position = 12;
    bool haveFormat = false;
    for (;;) {
        uint8_t chunk[8];
        if (fileSize - position < 8 || !in.read(reinterpret_cast<char*>(chunk), 8))
            return haveFormat ? WAV_READ_NO_DATA : WAV_READ_NO_FORMAT;
        position += 8;
        const uint32_t size = get32(chunk + 4);
        const uint64_t remaining = fileSize - position;
        // Checked before the buffer below is allocated, so a wrong size cannot ask for more memory
        // than the file has bytes.
        if (size > remaining)
            return WAV_READ_TRUNCATED;
        if (std::memcmp(chunk, "data", 4) == 0) {
            // The format has to come first, since the samples cannot be interpreted without it.
            if (!haveFormat)
                return WAV_READ_NO_FORMAT;
            dataSize = size;
            return WAV_READ_OK;
        }
        // Every chunk before the data is read in full; one with an unknown id is simply dropped,
        // which moves the stream past it.
        std::vector<uint8_t> body(size);
        if (size && !in.read(reinterpret_cast<char*>(body.data()), size))
            return WAV_READ_TRUNCATED;
        position += size;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16)
                return WAV_READ_BAD_FORMAT;
            formatTag = get16(&body[0]);
            channels = get16(&body[2]);
            sampleRate = get32(&body[4]);
            avgBytesPerSec = get32(&body[8]);
            blockAlign = get16(&body[12]);
            bitsPerSample = get16(&body[14]);
            // A plain PCM format chunk may end after 16 bytes and then lacks this field.
            cbSize = size >= 18 ? get16(&body[16]) : 0;
            if (formatTag == WAV_TAG_EXTENSIBLE) {
                // The sub-format occupies bytes 24 to 39, so a shorter chunk cannot hold it.
                if (size < 40)
                    return WAV_READ_BAD_FORMAT;
                validBitsPerSample = get16(&body[18]);
                channelMask = get32(&body[20]);
                std::memcpy(subFormat, &body[24], 16);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "brch", 4) == 0) {
            // An incomplete record at the end of the chunk is ignored.
            for (size_t offset = 0; offset + WavChannelInfo::kStoredSize <= size;
                 offset += WavChannelInfo::kStoredSize)
                chInfo.push_back(WavChannelInfo::Load(&body[offset]));
        }
        // Chunks of odd size are padded to an even length.
        if ((size & 1u) && position < fileSize) {
            in.ignore(1);
            ++position;
        }
    }
}

// Reduces both header forms to one tag. An answer of 0 means samples that cannot be read here.
uint16_t WavHeader::SampleKind() const
{
    uint16_t tag = formatTag;
    if (tag == WAV_TAG_EXTENSIBLE) {
        // Only the first two bytes of the sub-format may differ from the standard GUID; with
        // another tail they are no format tag.
        if (std::memcmp(subFormat + 2, kSubFormatTail, sizeof kSubFormatTail) != 0)
            return 0;
        tag = get16(subFormat);
    }
    if (tag == WAV_TAG_PCM)
        return WAV_TAG_PCM;
    // Floating point is accepted with 32 bits only, matching the four bytes that Convert takes per
    // sample.
    if (tag == WAV_TAG_FLOAT && bitsPerSample == 32)
        return WAV_TAG_FLOAT;
    return 0;
}

bool WavHeader::IsBitsPerSampleSupported() const
{
    return is_valid_wav_bits(bitsPerSample);
}

bool WavHeader::IsSampleRateSupported() const
{
    return is_valid_wav_rate(static_cast<int>(sampleRate));
}

uint64_t WavHeader::GetDuration() const
{
    if (sampleRate == 0 || blockAlign == 0)
        return 0;
    // The result is in units of 100 ns, and an incomplete last frame is not counted: 576000 bytes
    // in frames of 6 are 96000 frames, at 48000 Hz 20000000 units or 2 s.
    return static_cast<uint64_t>(dataSize / blockAlign) * 10000000ull / sampleRate;
}

// ------------------------------------------------ writing

int WriteWavSignal(const std::wstring& path, int32_t sampleRate, const double* values, const uint8_t* marks,
                   size_t count, const Unit& unit, const WavSampleFormat& format)
{
    // A signal without a unit is labelled mV.
    const Unit channelUnit = unit.IsNone() ? units::mV : unit;
    // The first record describes the signal, the second the mark channel with a full scale of 1
    // mV.
    const std::vector<WavChannelInfo> list = {WavChannelInfo(format.GetFullScale(), 1.0, channelUnit),
                                              WavChannelInfo(1.0, 1.0, units::mV)};
    const size_t b = static_cast<size_t>(format.GetBytesPerSample());
    // Computed in 64 bits so that the limit is tested on the true size; at 24 bits a frame takes 6
    // bytes.
    const uint64_t dataBytes = static_cast<uint64_t>(count) * 2 * b;
    if (dataBytes + 200 > UINT32_MAX)
        return EFBIG; // beyond what a RIFF size can describe
    WavHeader header;
    header.Fill(sampleRate, static_cast<uint32_t>(dataBytes), list, format);
    std::string bytes = header.Bytes();
    const size_t start = bytes.size();
    // Two channels of equal width give an even size, so the pad term is 0 here. The pointer below
    // may be taken only after this resize, which can move the buffer.
    bytes.resize(start + dataBytes + (dataBytes & 1u), '\0');
    auto* out = reinterpret_cast<uint8_t*>(&bytes[start]);
    bool clipped = false;
    for (size_t i = 0; i < count; ++i) {
        format.Encode(values[i], out, clipped);
        // Each frame holds the signal sample and then the mark; only bit 0 of the mark byte
        // counts.
        format.EncodeMark((marks[i] & 1u) != 0, out + b);
        out += 2 * b;
    }
    return sys::replace_kept_file(path, bytes);
}

// ------------------------------------------------ reading as a record

std::shared_ptr<RecordWav> RecordWav::Open(const std::wstring& name)
{
    // Only a bare name is accepted, because a separator or a dot entry would make the joined path
    // leave the WAV folder.
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." || name == L"..") {
        MainLog.Log(0, L"RecordWav: not a file name of the WAV folder: " + name);
        return nullptr;
    }
    auto wav = std::make_shared<RecordWav>();
    try {
        wav->Load(join_path(GetWavDir(), name));
    } catch (const LoadError&) {
        return nullptr; // logged when made
    }
    return wav;
}

std::wstring RecordWav::GetFileName() const
{
    const size_t slash = path_.find_last_of(L'/');
    return slash == std::wstring::npos ? path_ : path_.substr(slash + 1);
}

void RecordWav::Load(const std::wstring& path)
{
    path_ = path;
    // What cut-short exports left is cleared, and a file whose RIFF/WAVE
    // header cannot be read gives way to its previous version; without a
    // whole one the file is read as it stands and its fault reported below.
    (void)sys::safe_load_path(
        path,
        [](const std::wstring& file) {
            // The test uses a stream and header of its own, so the members stay untouched. It asks
            // only for a readable structure: a file with an unsupported sample rate still counts
            // as whole and is refused further down.
            const std::filesystem::path native(sys::wide_to_utf8(file));
            std::error_code error;
            const uint64_t size = std::filesystem::file_size(native, error);
            std::ifstream in(native, std::ios::in | std::ios::binary);
            WavHeader header;
            return !error && in && header.Read(in, size) == WAV_READ_OK;
        },
        sys::kNoSizeLimit); // a data file, read in pieces below
    try {
        stream_.close();
        // Closing a stream that was not open sets its fail bit, which is removed here.
        stream_.clear();
        const std::filesystem::path file(sys::wide_to_utf8(path));
        std::error_code error;
        const uint64_t fileSize = std::filesystem::file_size(file, error);
        stream_.open(file, std::ios::in | std::ios::binary);
        if (error || !stream_)
            throw LoadError(lang::Messages::ErrOpenFile());
        const int result = wavHeader_.Read(stream_, fileSize);
        if (result == WAV_READ_TRUNCATED)
            throw LoadError(lang::Messages::ErrReadFile(),
                            LoadError(L"The file is cut short or a size in it is "
                                      L"larger than the file"));
        if (result != WAV_READ_OK)
            throw LoadError(
                lang::Messages::UnknownFormat(),
                LoadError(L"RIFF/WAVE structure not recognised (" + std::to_wstring(result) + L")"));
        const uint16_t kind = wavHeader_.SampleKind();
        if (kind == 0)
            throw LoadError(lang::Messages::UnknownFormat(),
                            LoadError(sys::wformat(L"Format tag 0x%04X is neither PCM nor IEEE float",
                                                   static_cast<unsigned>(wavHeader_.formatTag))));
        // Both possible faults are collected, so the user sees them in one message.
        std::wstring text;
        if (!wavHeader_.IsBitsPerSampleSupported())
            text = sys::wformat(L"%s (%d).", lang::Messages::UnsuportedValueBitsPerSample().c_str(),
                                static_cast<int>(wavHeader_.bitsPerSample));
        if (!wavHeader_.IsSampleRateSupported()) {
            if (!text.empty())
                text += L"\n";
            text += sys::wformat(L"%s (%d).", lang::Messages::UnsuportedValueSampleRate().c_str(),
                                 static_cast<int>(wavHeader_.sampleRate));
        }
        if (!text.empty())
            throw LoadError(text);
        const int n = wavHeader_.channels;
        if (n < 1 || n > RecordHeader::kChannels)
            throw LoadError(sys::wformat(L"Unsupported number of channels (%d); 1 to %d are possible.", n,
                                         static_cast<int>(RecordHeader::kChannels)));
        const int bytes = wavHeader_.bitsPerSample / 8;
        // ReadBlock steps through a frame by the sample size alone, so padding inside a frame
        // would shift all later channels. Two channels of 24 bits need exactly 6 bytes.
        if (wavHeader_.blockAlign != n * bytes)
            throw LoadError(lang::Messages::UnknownFormat(),
                            LoadError(L"Frame size does not match the channels and sample size"));
        // Rewind returns to this position.
        dataStart_ = stream_.tellg();

        header_ = RecordHeader{};
        // The signal's time is the file's last write, in UTC as the file
        // system gives it; the header's bias stays its default.
        if (sys::WIN32_FILE_ATTRIBUTE_DATA facts; sys::GetFileAttributesExW(path, facts))
            header_.startTime = facts.ftLastWriteTime;
        tacho_ = header_.calib.ToTacho();
        // All channels start switched off with a neutral sensor; the loop over the file's channels
        // then turns on those that exist.
        for (int c = 0; c < RecordHeader::kChannels; ++c) {
            header_.sensors[c] = Sensor(false, 1.0f, units::mV);
            header_.channelOn[c] = 0;
        }
        static const Unit kCommonUnits[] = {units::mV,  units::V,    units::gAcc, units::m_s2, units::mm_s,
                                            units::m_s, units::ips,  units::um,   units::mm,   units::mil,
                                            units::Pa,  units::degC, units::Hz,   units::RPM};
        converters_.clear();
        converters_.resize(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            header_.channelOn[c] = 1;
            Converter& converter = converters_[static_cast<size_t>(c)];
            converter.kind = kind;
            converter.bytes = bytes;
            // A file may have no records or fewer than channels; the remaining channels keep the
            // neutral sensor and the converter's initial scale.
            if (static_cast<size_t>(c) < wavHeader_.chInfo.size()) {
                const WavChannelInfo& info = wavHeader_.chInfo[static_cast<size_t>(c)];
                // The negated comparison also catches NaN, which a test for zero or less would let
                // through.
                if (!(info.scale > 0.0) || !std::isfinite(info.scale))
                    throw LoadError(lang::Messages::UnknownFormat(),
                                    LoadError(L"A channel's full scale is not a positive number"));
                converter.scale = info.scale;
                header_.sensors[c] = Sensor(false, static_cast<float>(info.sensitivity),
                                            parse_unit(info.unit, kCommonUnits, std::size(kCommonUnits)));
            }
            // Each channel gets one of two converters: float samples are scaled and encoded value
            // by value, PCM counts go through a count converter. If neither could be made, the
            // file is refused.
            if (kind == WAV_TAG_FLOAT)
                converter.board = make_sample_encoder(kBoardFullScale, 1);
            else
                converter.pcm =
                    make_sample_converter(converter.scale, bytes, kBoardFullScale, kBoardSampleSize);
            if (!converter.board && !converter.pcm)
                throw LoadError(lang::Messages::UnknownFormat());
        }
        header_.sampleRate = static_cast<int32_t>(wavHeader_.sampleRate);
        // ReadBlock writes 8 frames per group, so this must agree with the number of frames read
        // per block.
        header_.groups = kFramesPerBlock / 8;
        blockBuffer_.assign(static_cast<size_t>(kFramesPerBlock) * wavHeader_.blockAlign, 0);
        // Asked for only after the channels, the sample rate and the groups have their final
        // values.
        outputBytes_ = static_cast<size_t>(header_.DataBytes()) + kBlockHeaderSize;
        // The division drops an incomplete last block; a file shorter than one block gives 0, and
        // ReadBlock then returns false at once.
        blockCount_ = wavHeader_.dataSize / blockBuffer_.size();
        Restart();
    } catch (const LoadError& error) {
        // A failed load leaves the file closed and adds the path to the message, with the cause
        // attached; Open turns the exception into a null pointer.
        stream_.close();
        throw LoadError(sys::wformat(L"%s (%s)", lang::Messages::CannotOpenWav().c_str(), path.c_str()),
                        sys::wformat(L"Cannot open wav (%s)", path.c_str()), error);
    }
}

// Converts one sample and moves both pointers past it, which lets ReadBlock call it channel after
// channel without computing offsets.
void RecordWav::Convert(const Converter& converter, const uint8_t*& source, uint8_t*& destination) const
{
    if (converter.kind == WAV_TAG_FLOAT) {
        float value = 0.0f;
        std::memcpy(&value, source, 4);
        bool clipped = false;
        // A float sample of 1.0 stands for the channel's full scale: 0.5 with a scale of 10 is
        // encoded as 5.
        converter.board->Encode(static_cast<double>(value) * converter.scale, destination, clipped);
        source += 4;
        destination += kBoardSampleSize;
    } else if (converter.bytes == 1) {
        // 8-bit samples are unsigned around 128.
        const uint8_t signedByte = static_cast<uint8_t>(*source ^ 0x80u);
        // Flipping the top bit turns 0x80 into 0 and 0xFF into 127. The converter reads this local
        // copy, so the source has to be advanced by hand.
        const uint8_t* from = &signedByte;
        converter.pcm->Convert(from, destination);
        ++source;
    } else {
        converter.pcm->Convert(source, destination);
    }
}

// The destination must have room for the samples, one extra byte per group and the block header,
// which follows the samples. Returns false at the end of the data or on a read error.
bool RecordWav::ReadBlock(uint8_t* destination)
{
    // Only whole blocks of the data chunk: bytes after it belong to other chunks.
    if (blocksLeft_ == 0 || !stream_.read(reinterpret_cast<char*>(blockBuffer_.data()),
                                          static_cast<std::streamsize>(blockBuffer_.size())))
        return false;
    --blocksLeft_;
    const uint8_t* source = blockBuffer_.data();
    uint8_t* out = destination;
    for (uint32_t group = 0; group < header_.groups; ++group) {
        // With two channels a group is 16 samples, frame by frame, and then one byte.
        for (int frame = 0; frame < 8; ++frame)
            for (const Converter& converter : converters_)
                Convert(converter, source, out);
        *out++ = 0; // no tacho pulses
    }
    // Sealing comes last before the copy, so that it covers the header as it is delivered.
    seal_block_header(blockHeader_);
    std::memcpy(out, blockHeader_, kBlockHeaderSize);
    // Raised after the copy, so the first block carries the value set by init_block_header and
    // each later one the next.
    ++blockHeader_[3];
    return true;
}

void RecordWav::Rewind()
{
    // After a failed read the stream refuses to seek until its error bits are cleared.
    stream_.clear();
    stream_.seekg(dataStart_);
    // The block header is left alone, so its counter runs on after a plain Rewind; Restart begins
    // it anew.
    blocksLeft_ = blockCount_;
}

bool RecordWav::Restart()
{
    // Needed before the first ReadBlock, which copies this header into its output; Load ends with
    // this call.
    std::memset(blockHeader_, 0, sizeof blockHeader_);
    init_block_header(blockHeader_);
    Rewind();
    return stream_.good();
}

const Sensor* RecordWav::GetSensor(int i) const
{
    // An index outside the channels gives a null pointer; the setters below ignore such an index,
    // and a null argument too.
    return i >= 0 && i < RecordHeader::kChannels ? &header_.sensors[i] : nullptr;
}

void RecordWav::SetSensor(int i, const Sensor* sensor)
{
    if (sensor && i >= 0 && i < RecordHeader::kChannels)
        header_.sensors[i] = *sensor;
}

void RecordWav::SetSensorType(int i, const SensorType* type)
{
    if (type && i >= 0 && i < RecordHeader::kChannels)
        header_.sensorTypes[i] = *type;
}

void RecordWav::SetAuxRecord(int i, const SensorCalib* calib)
{
    // There is a single record, index 0. Calibration and tacho are two forms of the same setting,
    // so this setter and the next each update both.
    if (calib && i == 0) {
        header_.calib = *calib;
        tacho_ = calib->ToTacho();
    }
}

void RecordWav::SetTachoRecord(int i, const SensorTacho* tacho)
{
    if (tacho && i == 0) {
        tacho_ = *tacho;
        header_.calib = SensorCalib::FromTacho(*tacho);
    }
}

} // namespace k7700
