#pragma once
// Multi-channel WAV files: the system's own flavour (RIFF/WAVE with a
// WAVE_FORMAT_EXTENSIBLE format chunk, a "brch" chunk with every channel's
// full scale, sensitivity and unit, then the samples) written from signals,
// and WAV files of any common writer read as recorder records whose raw
// blocks have the boards' layout.
//
// Files come from outside: the reader walks the chunks (skipping those it
// does not know), checks the format tag, the sample size and the channel
// count, bounds every size by the bytes the file holds, and opens the file
// for reading only.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/loaderror.h"
#include "core/base/recordheader.h"
#include "core/base/units.h"
#include "core/io/sampleencoder.h"

namespace k7700
{

// One channel of the "brch" chunk: 8 + 8 + 40 bytes.
struct WavChannelInfo {
    static constexpr size_t kStoredSize = 56;
    static constexpr size_t kUnitChars = 19; // UTF-16 units before the NUL

    WavChannelInfo() = default;
    // The unit's display text, cut to 19 characters.
    WavChannelInfo(double fullScale, double sensitivityValue, const Unit& unitValue);

    void Store(uint8_t* bytes) const;
    static WavChannelInfo Load(const uint8_t* bytes);

    double scale = kBoardFullScale; // the physical value of the largest positive count
    double sensitivity = 1.0;
    std::wstring unit = L"mV";
};

// The codec of written samples: encoding 0 "PCM, 24 bit", 1 "PCM, 16 bit".
class WavSampleFormat
{
  public:
    // Throws std::invalid_argument for another encoding.
    WavSampleFormat(double fullScale, int encoding);

    // Rounded to the nearest count (halves away from zero); at or beyond
    // full scale the largest or smallest count and `clipped` set (never
    // cleared here).
    void Encode(double value, uint8_t* destination, bool& clipped) const;
    // The largest count when on, else 0.
    void EncodeMark(bool on, uint8_t* destination) const;

    int GetBytesPerSample() const { return bytesPerSample_; }
    int32_t GetMaxCount() const { return maxCount_; }
    double GetFullScale() const { return fullScale_; }

  private:
    double fullScale_;
    int32_t maxCount_;
    int32_t minCount_;
    double valuePerCount_;
    int bytesPerSample_;
};

// "PCM, 24 bit", "PCM, 16 bit", "???" for any other index.
std::wstring WavEncodingName(int encoding);

enum WavFormatTag : uint16_t {
    WAV_TAG_PCM = 1,
    WAV_TAG_FLOAT = 3,
    WAV_TAG_EXTENSIBLE = 0xFFFE,
};

// Results of WavHeader::Read.
enum WavReadResult : int {
    WAV_READ_OK = 0,
    WAV_READ_NOT_RIFF = 1,
    WAV_READ_NOT_WAVE = 2,
    WAV_READ_NO_FORMAT = 3, // no format chunk before the data
    WAV_READ_NO_DATA = 4,
    WAV_READ_TRUNCATED = 5, // a chunk or its size runs past the end of the file
    WAV_READ_BAD_FORMAT = 6 // a format chunk too short for its fields
};

struct WavHeader {
    static constexpr uint32_t kWrittenFormatSize = 40;

    // Every field for a file of the system's flavour; returns the RIFF size.
    uint32_t Fill(int32_t rate, uint32_t dataBytes, const std::vector<WavChannelInfo>& channels,
                  const WavSampleFormat& format);
    // Every field for a plain PCM file (a 16-byte format chunk, no channel
    // chunk), as any player reads it; returns the RIFF size.
    uint32_t FillPcm(int32_t rate, uint16_t channelCount, uint16_t bits, uint32_t dataBytes);
    // The bytes up to the first sample: 76 + 56 n, or 44 for a plain PCM
    // file.
    std::string Bytes() const;
    // Reads up to the first sample byte of `in`, whose whole size is
    // `fileSize`; WavReadResult.
    int Read(std::istream& in, uint64_t fileSize);

    // The samples' kind from the tag (and the sub-format of an extensible
    // file): WAV_TAG_PCM, WAV_TAG_FLOAT or 0 for anything else.
    uint16_t SampleKind() const;
    bool IsBitsPerSampleSupported() const;
    bool IsSampleRateSupported() const;
    // In 100-ns units; 0 for a rate or frame size of 0.
    uint64_t GetDuration() const;

    uint32_t chunkSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t cbSize = 0;
    uint16_t validBitsPerSample = 0;
    uint32_t channelMask = 0;
    uint8_t subFormat[16] = {};
    std::vector<WavChannelInfo> chInfo;
    uint32_t dataSize = 0;
};

// Writes one signal channel and a mark channel (bit 0 of each mark byte:
// full positive scale, else 0) as a WAV file of the system's flavour; the
// file is replaced whole or not at all. 0 or the errno of the failure
// (EFBIG for more data than a RIFF size can describe).
int WriteWavSignal(const std::wstring& path, int32_t sampleRate, const double* values, const uint8_t* marks,
                   size_t count, const Unit& unit, const WavSampleFormat& format);

// A WAV file read as a recorder record: one to four channels, blocks of 8192
// frames turned into the boards' raw blocks (block header at the end).
class RecordWav
{
  public:
    static constexpr uint32_t kFramesPerBlock = 8192;

    // Loads `name` from the WAV folder of the work directory; null when it
    // cannot be loaded (the error is logged). The name must not lead out of
    // the folder.
    static std::shared_ptr<RecordWav> Open(const std::wstring& name);
    // Throws LoadError ("Cannont open wav (path)" with its cause; the main
    // log gets "Cannot open wav (path)").
    void Load(const std::wstring& path);

    // One raw block of BlockSize() bytes; false (destination untouched) when
    // fewer frames than a block remain.
    bool ReadBlock(uint8_t* destination);
    size_t BlockSize() const { return outputBytes_; }
    // Back to the first frame; the sequence number goes on.
    void Rewind();
    // Back to the first frame with sequence number 0.
    bool Restart();
    uint64_t GetDuration() const { return wavHeader_.GetDuration(); }

    // The header describes the file in the block layout; its start time is
    // the file's last-write time.
    const RecordHeader& GetHeader() const { return header_; }
    const WavHeader& GetWavHeader() const { return wavHeader_; }
    // The name of the loaded file, without its folder.
    std::wstring GetFileName() const;
    // Null for i > 3.
    const Sensor* GetSensor(int i) const;
    // Copied for i < 4; a null record is ignored.
    void SetSensor(int i, const Sensor* sensor);
    // Record 0 for i > 3.
    const SensorType* GetSensorType(int i) const { return &header_.sensorTypes[i >= 0 && i < 4 ? i : 0]; }
    // Copied for i < 4; a null record is ignored.
    void SetSensorType(int i, const SensorType* type);
    // The header's one calibration record, whatever the index; copied in
    // for i = 0 alone.
    const SensorCalib* GetAuxRecord(int) const { return &header_.calib; }
    void SetAuxRecord(int i, const SensorCalib* calib);
    // The calibration record as the tacho record it holds (a WAV file
    // records no tacho: the default one until it is set), whatever the
    // index; setting either form sets both, for i = 0 alone.
    const SensorTacho* GetTachoRecord(int) const { return &tacho_; }
    void SetTachoRecord(int i, const SensorTacho* tacho);

  private:
    struct Converter {
        uint16_t kind = WAV_TAG_PCM;
        int bytes = 0;
        double scale = kBoardFullScale;
        std::unique_ptr<SampleConverter> pcm;
        std::shared_ptr<SampleEncoder> board;
    };
    void Convert(const Converter& converter, const uint8_t*& source, uint8_t*& destination) const;

    std::wstring path_;
    std::ifstream stream_;
    std::streamoff dataStart_ = 0;
    RecordHeader header_;
    SensorTacho tacho_ = SensorTacho::Default(); // header_.calib as a tacho record
    uint8_t blockHeader_[16] = {};
    std::vector<uint8_t> blockBuffer_;
    size_t outputBytes_ = 0;
    uint64_t blocksLeft_ = 0; // whole blocks between the position and the data's end
    uint64_t blockCount_ = 0;
    WavHeader wavHeader_;
    std::vector<Converter> converters_;
};

} // namespace k7700
