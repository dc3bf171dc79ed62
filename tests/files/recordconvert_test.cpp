// Conversions of recorder records: the older single-file layout into a
// record folder in place, and records into WAV files.

#include "files/recordconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/helpers.h"
#include "core/base/recordinfo.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/wavfile.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"

namespace
{

namespace fs = std::filesystem;
using namespace k7700;
using fstest::W;

// The preview divides by 2^23, while the WAV tests further down divide by 8388607. The two scales
// differ slightly and must not be swapped in exact comparisons.
constexpr double kCountsToMv = 0.0016450881958007813; // 13800 / 2^23

// Channel 0: 1000 k - 50000 (+ 3 b); channel 2: -777 k; a tacho pulse of
// two samples every 20; k the instant within block b.
void block_samples(const RecordHeader& h, int b, std::vector<int32_t> (&samples)[4],
                   std::vector<uint8_t>& tacho)
{
    const size_t n = h.SamplesPerBlock();
    // Channels 1 and 3 stay at zero; the headers used here have them switched off.
    for (auto& s : samples)
        s.assign(n, 0);
    tacho.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        // The 3 * b term makes the blocks differ, so a repeated or swapped block shows up in a
        // comparison. In block 2, instant 50 gives 50000 - 50000 + 6 = 6.
        samples[0][k] = 1000 * static_cast<int32_t>(k) - 50000 + 3 * b;
        samples[2][k] = -777 * static_cast<int32_t>(k);
        tacho[k] = k % 20 < 2 ? 1 : 0;
    }
}

// EncodeRecordBlock puts the block header behind the samples, as record folders written by
// MakeRecord have it. With headerFirst the rotation brings those last kBlockHeaderSize bytes to
// the front and shifts the samples back, which is the order in the older files.
std::vector<uint8_t> make_block(const RecordHeader& h, int b, bool headerFirst = false)
{
    std::vector<int32_t> samples[4];
    std::vector<uint8_t> tacho;
    block_samples(h, b, samples, tacho);
    const int16_t dc[4] = {static_cast<int16_t>(100 * b + 7), -2000, 0, 0};
    std::vector<uint8_t> block = EncodeRecordBlock(h, samples, tacho, dc, static_cast<uint8_t>(b));
    if (headerFirst)
        std::rotate(block.begin(), block.end() - kBlockHeaderSize, block.end());
    return block;
}

std::string as_string(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// ------------------------------------------------ in-place conversion

// An older file of version 3: channels 0 and 2 and the tacho on, 1024
// groups at 65536 Hz, sensors of 10 and 2.5 mV per unit, factor 2 on
// channel 2; `blocks` blocks behind `junk` bytes after the old header.
struct OldFile {
    // Obtained by running the version 3 header through ConvertHeaderV3, so the blocks built here
    // have the layout that the converter itself derives from the old header. It stays at version 3
    // even when Bytes is asked for another version.
    static RecordHeader Header()
    {
        RecordInfo info;
        std::vector<uint8_t> bytes = OldHeader(3);
        ConvertHeaderV3(bytes.data(), bytes.size(), info);
        return info.header;
    }
    // The buffer has the size of a version 3 header whatever version is written into it; a test
    // that passes 4 has to append enough bytes itself.
    static std::vector<uint8_t> OldHeader(uint32_t version)
    {
        std::vector<uint8_t> h(kOldHeaderSizeV3, 0);
        std::memcpy(h.data(), &version, 4);
        h[8] = 1;  // channel 0
        h[10] = 1; // channel 2
        h[12] = 1; // tacho
        const float sens[4] = {10.0f, 1.0f, 2.5f, 1.0f};
        const float factors[4] = {1.0f, 1.0f, 2.0f, 1.0f};
        for (int i = 0; i < 4; ++i) {
            // One sensor entry takes 21 bytes with its sensitivity 5 bytes in, so channel 2 lands
            // at 272 + 42 + 5 = 319. The offset is not a multiple of 4, hence the memcpy.
            std::memcpy(&h[272 + 21 * i + 5], &sens[i], 4);
            std::memcpy(&h[480 + 4 * i], &factors[i], 4);
        }
        return h;
    }
    static std::string Bytes(uint32_t version, int blocks, size_t junk)
    {
        std::string out = as_string(OldHeader(version));
        // Junk between the header and the first block makes the converter search for the block
        // header instead of expecting it at a fixed offset.
        out.append(junk, '\x5A');
        const RecordHeader h = Header();
        for (int b = 0; b < blocks; ++b)
            out += as_string(make_block(h, b, true));
        return out;
    }
};

class RecConversion : public ::testing::Test
{
  protected:
    // The same path is a single file before a conversion and the record folder after a successful
    // one, so the tests read it as a file first and as a directory later.
    fs::path Old() const { return dir / "run"; }
    int Convert(ILongProcessListener* listener = nullptr)
    {
        RecConverter converter(W(dir.path()), L"run", listener);
        return converter.Run();
    }

    kr7test::TempDir dir;
};

TEST_F(RecConversion, BuildsARecordFolderWithTheBlocksAndTheirPreview)
{
    const std::string old = OldFile::Bytes(3, 3, 37);
    fstest::put(Old(), old);
    fstest::RecordingListener listener;

    ASSERT_EQ(Convert(&listener), 0);

    // Exactly two names may remain: the old file has moved to the backup name, the folder has
    // taken its place, and the temporary folder is gone.
    EXPECT_EQ(fstest::names_in(dir.path()), (std::vector<std::string>{"run", "run_back01"}));
    EXPECT_EQ(fstest::get(dir / "run_back01"), old);
    EXPECT_EQ(fstest::names_in(Old()), (std::vector<std::string>{"data", "header", "preview"}));
    ProjectRecorder record;
    ASSERT_EQ(record.Open(W(dir.path()), L"run"), 0);
    const RecordHeader h = OldFile::Header();
    EXPECT_EQ(record.GetInfo().header, h);

    std::string blocks;
    for (int b = 0; b < 3; ++b)
        blocks += as_string(make_block(h, b, true));
    // The blocks are carried over byte for byte, with their headers still in front; the junk
    // before them is dropped.
    EXPECT_EQ(fstest::get(Old() / "data"), blocks);

    // Tacho speed, then min and max of channel 0 and of channel 2 (slot
    // order 0, 2), in mV per unit: count x factor x 13800 / 2^23 / sensitivity.
    const std::string preview = fstest::get(Old() / "preview");
    // Three blocks of five floats of 4 bytes, 60 bytes in all.
    ASSERT_EQ(preview.size(), 3u * 5 * 4);
    const size_t n = h.SamplesPerBlock();
    for (int b = 0; b < 3; ++b) {
        float v[5];
        std::memcpy(v, preview.data() + 20 * b, 20);
        // One pulse every 20 samples at 65536 Hz gives 3276.8 pulses a second.
        EXPECT_FLOAT_EQ(v[0], 65536.0f / 20) << b;
        // The rising ramp has its minimum at the first instant: in block 0, -50000 counts are
        // -82.25 mV, or -8.225 units at 10 mV per unit.
        EXPECT_FLOAT_EQ(v[1], static_cast<float>((-50000 + 3 * b) * kCountsToMv / 10.0)) << b;
        // The ramp would pass the largest positive 24-bit count once a block has 8440 samples or
        // more, so the expected maximum is capped at 8388607.
        EXPECT_FLOAT_EQ(v[2], static_cast<float>(std::min<double>(1000.0 * (n - 1) - 50000 + 3 * b, 8388607) *
                                                 kCountsToMv / 10.0))
            << b;
        // Channel 2 falls from zero, so its minimum is at the last instant and its maximum is the
        // 0 at the first. The factor 2 and the 2.5 mV sensitivity both enter here.
        EXPECT_FLOAT_EQ(v[3], static_cast<float>(-777.0 * (n - 1) * 2.0 * kCountsToMv / 2.5)) << b;
        EXPECT_FLOAT_EQ(v[4], 0.0f) << b;
    }
    // Progress counts the header and the blocks but not the 37 junk bytes, so a finished
    // conversion ends 37 short of its total.
    EXPECT_EQ(listener.done.load(), kOldHeaderSizeV3 + 3 * RecordPlayer::BlockSize(h));
    EXPECT_EQ(listener.total.load(), old.size());
}

TEST_F(RecConversion, AFileWithoutAnyBlockHeaderGivesAnEmptyRecord)
{
    // The filler and the zeros make the file longer than a version 4 header, yet hold nothing that
    // passes for a block header. That counts as success with empty data, and the old file is still
    // kept as a backup.
    fstest::put(Old(), as_string(OldFile::OldHeader(4)) + std::string(5000, '\x11') +
                           std::string(kOldHeaderSizeV4, '\0'));
    ASSERT_EQ(Convert(), 0);
    EXPECT_EQ(fstest::get(Old() / "data"), "");
    EXPECT_EQ(fstest::get(Old() / "preview"), "");
    EXPECT_TRUE(fs::exists(dir / "run_back01"));
}

TEST_F(RecConversion, UnknownVersionsFailAndLeaveTheMarkedTemporaryFolder)
{
    for (uint32_t version : {1u, 5u}) {
        SCOPED_TRACE(version);
        // A fresh folder for each version: the failed run leaves run_tmp01 behind, and a second
        // run beside it would take the next number.
        kr7test::TempDir local;
        const std::string old = OldFile::Bytes(version, 1, 0);
        fstest::put(local / "run", old);
        RecConverter converter(W(local.path()), L"run", nullptr);
        EXPECT_EQ(converter.Run(), kConvertDamaged);
        EXPECT_EQ(fstest::get(local / "run"), old);
        EXPECT_TRUE(fs::exists(local / "run_tmp01" / "error.kr7"));
    }
}

TEST_F(RecConversion, TemporaryAndBackupNamesTakeTheFirstFreeNumber)
{
    // The occupied run_tmp01 must be passed over and left alone. The conversion's own temporary
    // folder has become the record by the end, so it is missing from the list below.
    fs::create_directories(dir / "run_tmp01");
    fstest::put(dir / "run_back01", "older backup");
    fstest::put(Old(), OldFile::Bytes(3, 1, 0));
    ASSERT_EQ(Convert(), 0);
    EXPECT_EQ(fstest::names_in(dir.path()),
              (std::vector<std::string>{"run", "run_back01", "run_back02", "run_tmp01"}));
    EXPECT_EQ(fstest::get(dir / "run_back01"), "older backup");
    EXPECT_TRUE(fs::is_directory(Old()));
}

// A failing rename is a failed conversion, and the record keeps its old
// file under its own name.
TEST_F(RecConversion, AFailedRenameIsReportedAndKeepsTheOldFile)
{
    // Refusing the second rename is the harder case: the first has already happened, and the old
    // file must still end up under its own name.
    for (int failing : {0, 1}) {
        SCOPED_TRACE(failing);
        kr7test::TempDir local;
        const std::string old = OldFile::Bytes(3, 2, 0);
        fstest::put(local / "run", old);
        fstest::HookScope hooks;
        int renames = 0;
        hooks.hooks.beforeStep = [&](FsStep step, const std::wstring&) -> uint32_t {
            // The counter moves on rename steps alone, and just one of them is refused. Later
            // renames pass, so one that puts the old file back can succeed.
            return step == FsStep::Rename && renames++ == failing ? 5u : 0u;
        };
        RecConverter converter(W(local.path()), L"run", nullptr);
        EXPECT_EQ(converter.Run(), kConvertDamaged);
        EXPECT_EQ(fstest::names_in(local.path()), (std::vector<std::string>{"run"}));
        EXPECT_EQ(fstest::get(local / "run"), old);
    }
}

TEST_F(RecConversion, ACancelRemovesTheTemporaryFolder)
{
    const std::string old = OldFile::Bytes(3, 3, 0);
    fstest::put(Old(), old);
    fstest::RecordingListener listener;
    listener.cancelAfter = 3;
    // A cancel returns 0 just as a success does, so the result code cannot tell them apart. The
    // folder contents do: no backup, no temporary folder and the old file unchanged.
    EXPECT_EQ(Convert(&listener), 0);
    EXPECT_EQ(fstest::names_in(dir.path()), (std::vector<std::string>{"run"}));
    EXPECT_EQ(fstest::get(Old()), old);
}

// ------------------------------------------------------------ WAV export

// Channels 0 and 2 and the tacho, 16 groups at 32768 Hz.
RecordHeader small_header()
{
    RecordHeader h = RecordHeader::Default();
    h.sampleRate = 32768;
    h.groups = 16;
    // Cleared first so that the channel count does not depend on what Default switches on.
    std::fill(std::begin(h.channelOn), std::end(h.channelOn), 0);
    h.channelOn[0] = 1;
    h.channelOn[2] = 1;
    h.tachoOn = true;
    h.sensors[0] = Sensor(false, 10.0f, units::mV);
    h.sensors[2] = Sensor(false, 2.5f, units::mV);
    return h;
}

struct Wav {
    WavHeader header;
    std::vector<std::vector<int32_t>> channels;
};

// Splits the interleaved samples into one vector per channel, in file order. It relies on
// WavHeader::Read leaving the stream at the first data byte, since the samples are read from there
// without a seek.
Wav read_wav(const fs::path& path)
{
    const std::string bytes = fstest::get(path);
    std::istringstream in(bytes);
    Wav wav;
    EXPECT_EQ(wav.header.Read(in, bytes.size()), WAV_READ_OK);
    const int b = wav.header.bitsPerSample / 8;
    const size_t n = wav.header.channels;
    wav.channels.resize(n);
    std::string data(wav.header.dataSize, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // A failed header check does not stop the function, so without the n > 0 test a header with no
    // channels would give a step of zero and an endless loop. An incomplete last group of samples
    // is ignored.
    for (size_t i = 0; n > 0 && i + n * b <= data.size(); i += n * b) {
        for (size_t c = 0; c < n; ++c) {
            int32_t v = 0;
            std::memcpy(&v, &data[i + c * b], b);
            // Moves the sample's sign bit to the top and back to extend it. For 24 bits the shift
            // is 8: 0xFFFFFF becomes 0xFFFFFF00 and then -1.
            v = (v << (32 - 8 * b)) >> (32 - 8 * b);
            wav.channels[c].push_back(v);
        }
    }
    return wav;
}

class WavExport : public ::testing::Test
{
  protected:
    // Writes a header file and a data file but no preview, which the export does without. Calling
    // it again for the same name rewrites the data, so a test can undo damage done in an earlier
    // round.
    void MakeRecord(const std::wstring& name, int blocks, const RecordHeader& h = small_header())
    {
        RecordInfo info = RecordInfo::Default();
        info.header = h;
        fs::create_directories(records / fs::path(name));
        ASSERT_EQ(ProjectRecorder::WriteHeaderFile(W(records.path()), name, info), 0);
        std::string data;
        for (int b = 0; b < blocks; ++b)
            data += as_string(make_block(h, b));
        fstest::put(records / fs::path(name) / "data", data);
    }
    // The converter gets a pointer to names, so the by-value parameter keeps the list alive until
    // Run returns. No askOverwrite is set, which means that an existing WAV file is kept.
    int Export(const WavExportSettings& settings, std::vector<std::wstring> names = {L"rec"},
               ILongProcessListener* listener = nullptr)
    {
        RecordConverter converter(W(records.path()), W(dir.path()), &names, settings, listener);
        return converter.Run();
    }
    // The counts of channels 0 and 2 and the tacho bits over `blocks` blocks.
    static void Expected(int blocks, std::vector<int32_t>& c0, std::vector<int32_t>& c2,
                         std::vector<uint8_t>& bits)
    {
        const RecordHeader h = small_header();
        for (int b = 0; b < blocks; ++b) {
            std::vector<int32_t> samples[4];
            std::vector<uint8_t> tacho;
            // The expected counts come straight from the generator and not from decoding a block,
            // so an error in the block format cannot cancel itself out.
            block_samples(h, b, samples, tacho);
            c0.insert(c0.end(), samples[0].begin(), samples[0].end());
            c2.insert(c2.end(), samples[2].begin(), samples[2].end());
            bits.insert(bits.end(), tacho.begin(), tacho.end());
        }
    }

    kr7test::TempDir records;
    kr7test::TempDir dir;
};

TEST_F(WavExport, RawScaleWritesTheBoardCountsAndTheTachoPulses)
{
    MakeRecord(L"rec", 3);
    WavExportSettings settings;
    settings.mode = 1;
    settings.tacho = true;
    ASSERT_EQ(Export(settings), 0);

    const Wav wav = read_wav(dir / "rec.wav");
    EXPECT_EQ(wav.header.sampleRate, 32768u);
    // Channels that are off take no slot: channel 0, channel 2 and the tacho become WAV channels
    // 0, 1 and 2, so chInfo[1] describes recorder channel 2.
    ASSERT_EQ(wav.header.channels, 3);
    EXPECT_EQ(wav.header.bitsPerSample, 24);
    ASSERT_EQ(wav.header.chInfo.size(), 3u);
    EXPECT_EQ(wav.header.chInfo[0].sensitivity, 10.0);
    EXPECT_EQ(wav.header.chInfo[1].sensitivity, 2.5);
    EXPECT_EQ(wav.header.chInfo[2].unit, L"");
    EXPECT_EQ(wav.header.chInfo[2].scale, kBoardFullScale);
    std::vector<int32_t> c0, c2;
    std::vector<uint8_t> bits;
    Expected(3, c0, c2, bits);
    EXPECT_EQ(wav.channels[0], c0);
    EXPECT_EQ(wav.channels[1], c2);
    for (size_t k = 0; k < bits.size(); ++k) {
        // A pulse is exported as a single full-scale sample at its rising edge. Of the pulse at
        // instants 0 and 1, the first gives 0x7FFFFF and the second 0. A pulse at the very start
        // counts as rising.
        const bool rising = bits[k] && (k == 0 || !bits[k - 1]);
        ASSERT_EQ(wav.channels[2][k], rising ? 0x7FFFFF : 0) << k;
    }
}

TEST_F(WavExport, FixedScaleFactorsSumAnd16BitSamples)
{
    MakeRecord(L"rec", 2);
    std::vector<int32_t> c0, c2;
    std::vector<uint8_t> bits;
    Expected(2, c0, c2, bits);
    // Full scale 0.15 V = 150 mV: a count x 13800 / 8388607 x factor mV is
    // written as that x 32767 / 150, clipped at full scale.
    auto expect16 = [](double mv) {
        // With 150 mV as full scale, 75 mV gives 16383.5, which rounds away from zero to 16384.
        const double q = mv * 32767.0 / 150.0;
        return q >= 32767.0 ? 32767 : q <= -32768.0 ? -32768 : static_cast<int32_t>(std::round(q));
    };
    const double countMv = kBoardFullScale / 8388607.0;

    WavExportSettings settings;
    settings.mode = 0;
    // Given in volts, while the header states its scale in millivolts: 0.15 is read back as 150.
    settings.value = 0.15;
    settings.encoding = 1;
    // A factor of 0 leaves its channel out of the file. The entries for channels 1 and 3 have no
    // effect, as those channels are off.
    settings.factors = {0.5, 1.0, 0.0, 1.0};
    ASSERT_EQ(Export(settings), 0);
    Wav wav = read_wav(dir / "rec.wav");
    ASSERT_EQ(wav.header.channels, 1); // channel 2 left out
    EXPECT_DOUBLE_EQ(wav.header.chInfo[0].scale, 150.0);
    for (size_t k = 0; k < c0.size(); ++k)
        ASSERT_EQ(wav.channels[0][k], expect16(c0[k] * countMv * 0.5)) << k;

    settings.sum = true;
    settings.factors = {1.0, 1.0, 2.0, 1.0};
    std::vector<std::wstring> names = {L"rec"};
    RecordConverter summing(W(records.path()), W(dir.path()), &names, settings, nullptr);
    // The first export left rec.wav in place, so without a yes the second would keep it and the
    // checks below would read the old samples.
    summing.askOverwrite = [](const std::wstring& name) { return name == L"rec"; };
    ASSERT_EQ(summing.Run(), 0);
    wav = read_wav(dir / "rec.wav");
    ASSERT_EQ(wav.header.channels, 1);
    for (size_t k = 0; k < c0.size(); ++k)
        ASSERT_EQ(wav.channels[0][k], expect16((c0[k] + 2.0 * c2[k]) * countMv)) << k;
    // The sum in block 0 is -554 k - 50000 counts and full scale is about 91180 counts, so it
    // clips from k = 75 on.
    EXPECT_TRUE(summing.IsClipped());
}

TEST_F(WavExport, AutomaticScaleReadsEveryBlockTwiceAndPutsThePeakAt12000)
{
    MakeRecord(L"rec", 2);
    fstest::RecordingListener listener;
    WavExportSettings settings; // automatic
    ASSERT_EQ(Export(settings, {L"rec"}, &listener), 0);
    const uint64_t dataBytes = 2 * RecordPlayer::BlockSize(small_header());
    // The automatic scale needs one pass to find the peak and a second to write, so the progress
    // total is twice the data size.
    EXPECT_EQ(listener.total.load(), 2 * dataBytes);
    EXPECT_EQ(listener.done.load(), 2 * dataBytes);

    std::vector<int32_t> c0, c2;
    std::vector<uint8_t> bits;
    Expected(2, c0, c2, bits);
    int32_t peak = 0;
    // The peak is taken over both channels together because they share one scale, which keeps
    // their levels comparable.
    for (size_t k = 0; k < c0.size(); ++k)
        peak = std::max({peak, std::abs(c0[k]), std::abs(c2[k])});
    const Wav wav = read_wav(dir / "rec.wav");
    // This comes to 1.15 times the peak in millivolts. A peak of 100000 counts is 164.5 mV and
    // would give a full scale of 189.2 mV.
    const double fullScale = kBoardFullScale / (12000.0 / (peak * kBoardFullScale / 8388607.0));
    EXPECT_DOUBLE_EQ(wav.header.chInfo[0].scale, fullScale);
    int32_t written = 0;
    for (const auto& channel : wav.channels)
        for (int32_t v : channel)
            written = std::max(written, std::abs(v));
    // 12000 / 13800 of 0x7FFFFF is 7294440.87, so the largest sample written is 7294441.
    EXPECT_EQ(written, static_cast<int32_t>(std::lround(12000.0 / kBoardFullScale * 0x7FFFFF)));
}

// A recording prepared again marks its next block by clearing the first
// byte of the block header; the export keeps that block and the rest.
TEST_F(WavExport, ARestartMarkedBlockIsExportedAndADamagedOneIsRefused)
{
    const RecordHeader h = small_header();
    const uint64_t size = RecordPlayer::BlockSize(h);
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart);
        MakeRecord(L"rec", 3);
        std::string data = fstest::get(records / "rec" / "data");
        if (restart) {
            // The header closes the block in this layout, so its first byte lies kBlockHeaderSize
            // before the block's end.
            data[size - kBlockHeaderSize] = 0;     // first block
            data[3 * size - kBlockHeaderSize] = 0; // and the last
        } else {
            data[2 * size - 1] ^= 0x01; // check byte of the second block
        }
        fstest::put(records / "rec" / "data", data);
        WavExportSettings settings;
        settings.mode = 1;
        std::vector<std::wstring> names = {L"rec"};
        RecordConverter exporter(W(records.path()), W(dir.path()), &names, settings, nullptr);
        // The restart round runs first and leaves rec.wav behind, so the damaged round needs the
        // yes to get as far as reading blocks.
        exporter.askOverwrite = [](const std::wstring&) { return true; };
        if (!restart) {
            EXPECT_EQ(exporter.Run(), kConvertDamaged);
            continue;
        }
        ASSERT_EQ(exporter.Run(), 0);
        std::vector<int32_t> c0, c2;
        std::vector<uint8_t> bits;
        Expected(3, c0, c2, bits);
        EXPECT_EQ(read_wav(dir / "rec.wav").channels[0], c0);
    }
}

TEST_F(WavExport, ChannelsLeftAndRecordsSkipped)
{
    MakeRecord(L"rec", 1);
    WavExportSettings settings;
    settings.mode = 1;
    // With all factors at 0 no measured channel is left, but the tacho is enough for a file of its
    // own.
    settings.factors = {0.0, 0.0, 0.0, 0.0};
    settings.tacho = true;
    ASSERT_EQ(Export(settings), 0);
    EXPECT_EQ(read_wav(dir / "rec.wav").header.channels, 1); // the tacho alone

    // An existing file is kept without a yes; records without data give 13.
    const std::string before = fstest::get(dir / "rec.wav");
    settings.tacho = false;
    EXPECT_EQ(Export(settings), 0);
    EXPECT_EQ(fstest::get(dir / "rec.wav"), before);
    // One record has an empty data file and the other has no folder at all; both count as having
    // nothing to export.
    MakeRecord(L"empty", 0);
    EXPECT_EQ(Export(settings, {L"empty", L"missing"}), kConvertNothing);
}

// An earlier export of the record stands and the user agreed to replace it:
// a damaged block, a cancel or a volume that refuses the file its name
// leave that earlier file byte for byte and no part of the new one, under
// its name or beside it. A "No" keeps it too, and names the record.
TEST_F(WavExport, AnExportThatDoesNotEndWholeLeavesTheEarlierFileAsItWas)
{
    enum class Stop { Damaged, Cancel, ReadOnly, Declined };
    const struct {
        Stop stop;
        int code;
    } cases[] = {{Stop::Damaged, kConvertDamaged},
                 {Stop::Cancel, 0},
                 {Stop::ReadOnly, kConvertWriteError},
                 {Stop::Declined, 0}};
    const uint64_t size = RecordPlayer::BlockSize(small_header());
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stop));
        // Starts each case from a folder holding just the earlier export, so a leftover from one
        // case cannot hide or cause a failure in the next.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        fstest::put(dir / "rec.wav", "the earlier export of ten seconds");
        MakeRecord(L"rec", 4);
        if (c.stop == Stop::Damaged) {
            std::string data = fstest::get(records / "rec" / "data");
            // Two whole blocks come before the damaged one, so the failure arrives after the
            // export has begun and its partial output has to be removed.
            data[3 * size - 1] ^= 0x01; // check byte of the third block
            fstest::put(records / "rec" / "data", data);
        }
        WavExportSettings settings;
        settings.mode = 1;
        std::vector<std::wstring> names = {L"rec"};
        fstest::RecordingListener listener;
        listener.cancelAfter = c.stop == Stop::Cancel ? 3 : 0;
        RecordConverter exporter(W(records.path()), W(dir.path()), &names, settings, &listener);
        exporter.askOverwrite = [&](const std::wstring& name) {
            EXPECT_EQ(name, L"rec");
            return c.stop != Stop::Declined;
        };
        fstest::HookScope hooks;
        if (c.stop == Stop::ReadOnly)
            hooks.hooks.beforeStep = [](k7700::FsStep step, const std::wstring&) -> uint32_t {
                // Refuses the rename and lets the other steps pass, so the new file fails at the
                // point where it would take its final name.
                return step == k7700::FsStep::Rename ? sys::ERROR_WRITE_PROTECT : 0;
            };
        EXPECT_EQ(exporter.Run(), c.code);
        hooks.hooks.beforeStep = nullptr;
        EXPECT_EQ(fstest::names_in(dir.path()), std::vector<std::string>{"rec.wav"});
        EXPECT_EQ(fstest::get(dir / "rec.wav"), "the earlier export of ten seconds");
        // Kept names the records whose file was retained because of a No. A damaged block, a
        // cancel or a write error does not add to it.
        EXPECT_EQ(exporter.Kept(), c.stop == Stop::Declined ? names : std::vector<std::wstring>{});
    }
    // Agreed and whole: the new file takes the name.
    WavExportSettings settings;
    settings.mode = 1;
    std::vector<std::wstring> names = {L"rec"};
    // The last case was the declined one, so the record is undamaged here and the earlier file
    // still stands to be replaced.
    RecordConverter exporter(W(records.path()), W(dir.path()), &names, settings, nullptr);
    exporter.askOverwrite = [](const std::wstring&) { return true; };
    ASSERT_EQ(exporter.Run(), 0);
    EXPECT_NE(fstest::get(dir / "rec.wav"), "the earlier export of ten seconds");
    EXPECT_FALSE(read_wav(dir / "rec.wav").channels.empty());
}

TEST_F(WavExport, TooLittleRoomIsRefusedBeforeAnythingIsWritten)
{
    MakeRecord(L"rec", 1);
    fstest::HookScope hooks;
    // Supplies the free space itself, so the refusal does not depend on the disk that the test
    // runs on.
    hooks.hooks.diskSpace = [](const std::wstring&, uint64_t& free, uint64_t& total) {
        free = 100000000;
        total = 1ull << 40;
        return true;
    };
    WavExportSettings settings;
    settings.mode = 1;
    EXPECT_EQ(Export(settings), kConvertNoRoom);
    EXPECT_FALSE(fs::exists(dir / "rec.wav"));
}

} // namespace
