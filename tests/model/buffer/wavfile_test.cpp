/*
 * Checks writing and reading of WAV files against values worked out by hand and against two
 * outside programs, sox and scipy. The writing tests encode doubles as sample counts, write a
 * signal with its marks, and compare header fields or the programs' own decoding with what was
 * encoded. The reading tests take files made by those programs or assembled in memory, load them
 * into a RecordWav, draw blocks from it and unpack the samples for comparison. Tests that need the
 * programs probe for them first and skip when one is absent.
 */
#include "model/buffer/wavfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/helpers.h"
#include "tests/support/fixtures.h"

namespace
{

using k7700::LoadError;
using k7700::RecordWav;
using k7700::WavChannelInfo;
using k7700::WavHeader;
using k7700::WavSampleFormat;

// Test data is sized in blocks because ReadBlock hands out whole blocks only; frames beyond the
// last full block are never delivered.
constexpr uint32_t kFrames = RecordWav::kFramesPerBlock;

// ------------------------------------------------ byte helpers

void put16(std::string& s, uint16_t v)
{
    // Appends the bytes in memory order, which gives the little-endian fields of a WAV file on a
    // little-endian machine: 0x0102 becomes 02 01. The other three helpers rest on the same
    // condition.
    s.append(reinterpret_cast<const char*>(&v), 2);
}
void put32(std::string& s, uint32_t v)
{
    s.append(reinterpret_cast<const char*>(&v), 4);
}
uint32_t get32(const std::string& s, size_t at)
{
    // memcpy instead of a pointer cast, since a field may start at an offset that is not aligned
    // for its type. Nothing checks the range here, so the tests assert the total size before they
    // read fields.
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
uint16_t get16(const std::string& s, size_t at)
{
    uint16_t v;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

// A WAV file built chunk by chunk, for files no writer here makes.
struct WavBytes {
    // The defaults describe one channel of 16-bit PCM, so a test changes just the fields it is
    // about.
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 32768;
    uint16_t bits = 16;
    std::string extra;          // chunks between "fmt " and "data"
    std::string data;           // sample bytes
    // 64 bits wide so that a false size such as 0xFFFFFFF0 stays positive and cannot be taken for
    // the -1 mark; Build narrows it to the 32-bit field.
    int64_t dataSizeField = -1; // -1: the real size

    // Builds from the inside out, because a size field stands before the bytes it counts: the
    // format fields first, then the body, then the RIFF size, which counts everything after its
    // own 8 bytes. The format part ends at offset 36, where extra begins; with extra empty the
    // samples start at 44.
    std::string Build() const
    {
        std::string fmt;
        put16(fmt, tag);
        put16(fmt, channels);
        put32(fmt, rate);
        // The division comes last so that widths that are not whole bytes are not cut early: 32768
        // * 1 * 12 / 8 is 49152, while 12 / 8 taken first would leave 32768.
        put32(fmt, rate * channels * bits / 8);
        put16(fmt, static_cast<uint16_t>(channels * bits / 8));
        put16(fmt, bits);
        std::string body = "WAVEfmt ";
        put32(body, static_cast<uint32_t>(fmt.size()));
        body += fmt + extra + "data";
        put32(body,
              dataSizeField < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(dataSizeField));
        body += data;
        std::string file = "RIFF";
        put32(file, static_cast<uint32_t>(body.size()));
        return file + body;
    }
};

// The id must supply at least 4 characters. The size field leaves out the pad byte that keeps the
// next chunk on an even offset: "LIST" with "abc" records size 3 but takes 4 + 4 + 3 + 1 = 12
// bytes.
std::string chunk(const char* id, const std::string& body)
{
    std::string s(id, 4);
    put32(s, static_cast<uint32_t>(body.size()));
    s += body;
    if (body.size() & 1u)
        s.push_back('\0');
    return s;
}

// The board samples of channel c in a raw block of n channels.
std::vector<int32_t> board_samples(const std::vector<uint8_t>& block, int n, int c)
{
    std::vector<int32_t> out;
    // A group is 8 frames of n channels at 3 bytes, plus 1 byte that is not a sample and is
    // stepped over: 25 bytes for one channel, 49 for two. The 1024 groups yield 8192 samples per
    // channel.
    const size_t groupBytes = static_cast<size_t>(24 * n + 1);
    for (size_t g = 0; g < 1024; ++g) {
        for (int f = 0; f < 8; ++f) {
            // Samples are interleaved by frame. With n = 2, frame 2 of channel 1 is sample 2 * 2 +
            // 1 = 5 and starts 15 bytes into its group.
            const uint8_t* p = &block[g * groupBytes + static_cast<size_t>((f * n + c) * 3)];
            int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            // Extends the sign of the 24-bit value: 0xFFFFFF is 16777215, and taking away 16777216
            // gives -1.
            if (v & 0x800000)
                v -= 0x1000000;
            out.push_back(v);
        }
    }
    return out;
}

// Runs an argument vector (no shell); its standard output into `out`. The
// exit status, or -1 when it cannot run.
int run(const std::vector<std::string>& args, std::string* out = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // From here on the child's standard output is the pipe, and its error output goes to
        // /dev/null so that messages of the programs do not mix with the test log.
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(fds[0]);
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which outlive the call; execvp wants
        // non-const pointers but does not write through them.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit ends the child without running exit handlers or
        // flushing stdio buffers copied from the parent, and the caller sees status 127.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would never report the end of the
    // output and the loop below would hang.
    close(fds[1]);
    char buffer[65536];
    ssize_t n;
    // Drains the pipe even when the caller wants no output, since a child that fills the pipe
    // would block and never exit. For the same reason waitpid comes after the loop.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        if (out)
            out->append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_sox()
{
    // A missing program ends the child with 127, so it reads as not installed rather than as an
    // error.
    return run({"sox", "--version"}) == 0;
}

bool have_scipy()
{
    // Imports both modules the scripts use; a failed import makes the interpreter exit with a
    // nonzero status. The path is the same one the tests run, so the probe speaks for that
    // interpreter.
    return run({"/usr/bin/python3", "-c", "import scipy.io.wavfile, numpy"}) == 0;
}

// ------------------------------------------------ writing

TEST(WavSampleFormat, CountsRoundClipAndMark)
{
    // With a full scale of 100, encoding 0 counts to 0x7FFFFF and encoding 1 to 0x7FFF. 50.0 is
    // 4194303.5 counts and becomes 4194304; 2.5 counts become 3 and -2.5 become -3, so halves go
    // away from zero. Values beyond the range stop at its end, which on the negative side is one
    // count below minus full scale.
    struct Case {
        int encoding;
        double value;
        int32_t count;
        bool clipped;
    } cases[] = {
        {0, 100.0, 0x7FFFFF, true},
        {0, -100.0, -0x7FFFFF, false},
        {0, 101.0, 0x7FFFFF, true},
        {0, -200.0, -0x800000, true},
        {0, 0.0, 0, false},
        {0, 50.0, 4194304, false},
        {1, 100.0, 0x7FFF, true},
        {1, -100.0, -0x7FFF, false},
        {1, 100.0 / 0x7FFF * 2.5, 3, false},
        {1, -100.0 / 0x7FFF * 2.5, -3, false},
    };
    for (const Case& c : cases) {
        const WavSampleFormat format(100.0, c.encoding);
        // The filler shows how far Encode writes: the byte just after the sample must still be
        // 0xAA. Four bytes leave room for that check with the 3-byte encoding.
        uint8_t bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        bool clipped = false;
        format.Encode(c.value, bytes, clipped);
        const int b = format.GetBytesPerSample();
        int32_t count = 0;
        std::memcpy(&count, bytes, static_cast<size_t>(b));
        // Moves the sample's top bit to bit 31 and back to extend its sign. For 3 bytes the shift
        // is 8, so 0x800001 becomes -0x7FFFFF.
        count = (count << (32 - 8 * b)) >> (32 - 8 * b);
        EXPECT_EQ(count, c.count) << c.encoding << " " << c.value;
        EXPECT_EQ(bytes[b], 0xAA) << "writes only its bytes";
        // Full scale clips; minus full scale is the negative of the largest
        // count, not the smallest, and does not.
        EXPECT_EQ(clipped, c.clipped) << c.encoding << " " << c.value;
    }
    // An unknown encoding is refused when a format is constructed, while the name lookup answers
    // with a placeholder text.
    EXPECT_THROW(WavSampleFormat(1.0, 2), std::invalid_argument);
    EXPECT_EQ(k7700::WavEncodingName(1), L"PCM, 16 bit");
    EXPECT_EQ(k7700::WavEncodingName(7), L"???");
}

TEST(WavWriter, HeaderLayoutChannelRecordsAndPadByte)
{
    kr7test::TempDir dir;
    const double values[] = {1.0, -2.0, 3.0};
    // Marks become a second channel, so this signal of 3 values is written as a two-channel file.
    const uint8_t marks[] = {1, 0, 3};
    k7700::Unit unit;
    unit.SetUser(L"a very long unit name of 27");
    ASSERT_EQ(k7700::WriteWavSignal((dir / "a.wav").wstring(), 32768, values, marks, 3, unit,
                                    WavSampleFormat(10.0, 0)),
              0);
    const std::string s = kr7test::read_bytes(dir / "a.wav");
    // Here n is the number of channels and d is 3 frames * 2 channels * 3 bytes. The fixed 76
    // bytes are 12 for RIFF and WAVE, 48 for the format chunk and 8 each for the heads of "brch"
    // and "data"; the file comes to 76 + 112 + 18 = 206.
    const size_t n = 2, d = 3 * 2 * 3; // 18 data bytes
    ASSERT_EQ(s.size(), 76 + 56 * n + d);
    EXPECT_EQ(s.substr(0, 4), "RIFF");
    EXPECT_EQ(get32(s, 4), s.size() - 8);
    EXPECT_EQ(s.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(get32(s, 16), 40u);
    // The extensible form of the format chunk: 40 bytes long, with 22 bytes declared at offset 36
    // as following the basic fields, and the valid bits repeated at 38.
    EXPECT_EQ(get16(s, 20), 0xFFFE);
    EXPECT_EQ(get16(s, 22), n);
    EXPECT_EQ(get32(s, 24), 32768u);
    EXPECT_EQ(get32(s, 28), 32768u * 6);
    EXPECT_EQ(get16(s, 32), 6);
    EXPECT_EQ(get16(s, 34), 24);
    EXPECT_EQ(get16(s, 36), 22);
    EXPECT_EQ(get16(s, 38), 24);
    // The explicit length is needed because the bytes contain zeros, at which a plain C string
    // would end.
    EXPECT_EQ(s.substr(44, 16),
              std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16));
    EXPECT_EQ(s.substr(60, 4), "brch");
    EXPECT_EQ(get32(s, 64), 56 * n);
    EXPECT_EQ(s.substr(68 + 56 * n, 4), "data");
    EXPECT_EQ(get32(s, 72 + 56 * n), d);

    // The channel records start at 68, right after the head of "brch", and are 56 bytes each,
    // which puts the second at 124. The first carries the signal's full scale and unit, the second
    // belongs to the marks and has scale 1 and mV.
    const WavChannelInfo first = WavChannelInfo::Load(reinterpret_cast<const uint8_t*>(s.data()) + 68);
    EXPECT_EQ(first.scale, 10.0);
    EXPECT_EQ(first.unit, L"a very long unit na"); // 19 characters
    const WavChannelInfo second = WavChannelInfo::Load(reinterpret_cast<const uint8_t*>(s.data()) + 124);
    EXPECT_EQ(second.scale, 1.0);
    EXPECT_EQ(second.unit, L"mV");

    // 1 frame of 2 channels of 1 byte each: 2 data bytes; 3 frames of one
    // 3-byte channel would be odd, so an odd data chunk gets its pad byte.
    WavHeader header;
    // The sum is "WAVE", the format chunk with its head, the "brch" head and one record, the
    // "data" head, 9 sample bytes and the pad: 134.
    header.Fill(32768, 9, {WavChannelInfo()}, WavSampleFormat(1.0, 0));
    EXPECT_EQ(header.chunkSize, 4u + 48u + 8u + 56u + 8u + 9u + 1u);
}

TEST(WavWriter, FilesAreReadBySoxAndScipyWithTheSameSamples)
{
    if (!have_sox() || !have_scipy())
        GTEST_SKIP() << "sox or /usr/bin/python3 with scipy is not installed";
    kr7test::TempDir dir;
    const size_t count = 1000;
    std::vector<double> values(count);
    std::vector<uint8_t> marks(count);
    for (size_t i = 0; i < count; ++i) {
        // The amplitude of 9 stays below the full scale of 10, so no sample clips, and the squared
        // index makes the frequency rise along the signal.
        values[i] = 9.0 * std::sin(0.01 * static_cast<double>(i) * static_cast<double>(i));
        marks[i] = i % 7 == 0;
    }
    for (int encoding : {0, 1}) {
        const WavSampleFormat format(10.0, encoding);
        const auto path = dir / ("w" + std::to_string(encoding) + ".wav");
        ASSERT_EQ(k7700::WriteWavSignal(path.wstring(), 65536, values.data(), marks.data(), count,
                                        k7700::units::gAcc, format),
                  0);
        const int b = format.GetBytesPerSample();
        // Holds the expected counts in file order, signal then mark for each frame. The signal
        // comes from Encode itself, so this test covers the layout and the header; the counts
        // themselves are checked in CountsRoundClipAndMark.
        std::vector<int32_t> expected;
        for (size_t i = 0; i < count; ++i) {
            uint8_t bytes[4] = {};
            bool clipped = false;
            format.Encode(values[i], bytes, clipped);
            int32_t v = 0;
            std::memcpy(&v, bytes, static_cast<size_t>(b));
            expected.push_back((v << (32 - 8 * b)) >> (32 - 8 * b));
            // A set mark is written as the largest count of the encoding, an unset one as 0.
            expected.push_back(marks[i] ? format.GetMaxCount() : 0);
        }
        // sox: every sample as a 32-bit integer, most significant bits first.
        std::string raw;
        ASSERT_EQ(run({"sox", path.string(), "-t", "raw", "-e", "signed-integer", "-b", "32", "-"}, &raw), 0);
        ASSERT_EQ(raw.size(), expected.size() * 4);
        // sox places the sample in the top bits, so the shift brings it back to its own width: 8
        // for 24-bit samples, 16 for 16-bit ones.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(static_cast<int32_t>(get32(raw, 4 * i)) >> (32 - 8 * b), expected[i]) << "sox " << i;
        // scipy: its own reading, printed as integers.
        std::string text;
        // Prints the rate and the item size first, then the samples. reshape(-1) flattens the
        // array frame by frame, which is the interleaved order of expected.
        ASSERT_EQ(run({"/usr/bin/python3", "-c",
                       "import sys, warnings; warnings.simplefilter('ignore'); import scipy.io.wavfile as w\n"
                       "r, d = w.read(sys.argv[1])\nprint(r, d.dtype.itemsize)\n"
                       "print(' '.join(str(int(x)) for x in d.reshape(-1)))",
                       path.string()},
                      &text),
                  0);
        std::istringstream in(text);
        int rate = 0, itemsize = 0;
        in >> rate >> itemsize;
        EXPECT_EQ(rate, 65536);
        // The item size tells how far scipy widened: 24-bit samples arrive in 4 bytes and are
        // shifted by 32 - 24 = 8, 16-bit ones in 2 bytes and are not shifted.
        for (size_t i = 0; i < expected.size(); ++i) {
            int64_t v = 0;
            ASSERT_TRUE(in >> v) << i;
            // scipy widens 24-bit samples to 32 bits by a zero low byte.
            ASSERT_EQ(v >> (8 * itemsize - 8 * b), expected[i]) << "scipy " << i;
        }
    }
}

// ------------------------------------------------ reading

struct Peer {
    const char* name;
    std::vector<std::string> args; // the command, "{in}" and "{out}" replaced
};

TEST(RecordWav, ReadsFilesWrittenBySoxAndScipyInEverySupportedFormat)
{
    if (!have_sox() || !have_scipy())
        GTEST_SKIP() << "sox or /usr/bin/python3 with scipy is not installed";
    kr7test::TempDir dir;
    // Two channels of 16-bit source samples, 1.5 blocks of frames.
    const size_t frames = kFrames + kFrames / 2;
    std::string raw;
    std::vector<int16_t> source;
    // Channel 1 runs at twice the frequency of channel 0, so swapped or mixed channels would show
    // up. 30000 stays within 16 bits.
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            const auto v = static_cast<int16_t>(
                std::lround(30000.0 * std::sin(0.001 * static_cast<double>(i * (c + 1)))));
            source.push_back(v);
            raw.append(reinterpret_cast<const char*>(&v), 2);
        }
    }
    kr7test::write_bytes(dir / "in.raw", raw);
    const std::string in = (dir / "in.raw").string();
    // Shared start of the scipy scripts, where argv[1] is the raw input and argv[2] the output.
    // The samples are widened to 64 bits so that the later shift by 16 for the 32-bit file cannot
    // overflow.
    const std::string scipy_prefix =
        "import sys, numpy as np, scipy.io.wavfile as w\n"
        "d = np.fromfile(sys.argv[1], dtype='<i2').reshape(-1, 2).astype(np.int64)\n";
    // One command per writer and sample format, all fed from the same raw file. WAV stores 8-bit
    // samples unsigned with 128 as zero, hence the + 128 in the scipy script and the unsigned
    // encoding asked of sox.
    struct Format {
        const char* name;
        std::vector<std::string> command;
        int shift; // board sample = source << shift (negative: >>), or
        bool floatSamples;
    } formats[] = {
        {"sox 8",
         {"sox", "-D", "-r", "32768", "-c", "2", "-e", "signed-integer", "-b", "16", "-t", "raw", in, "-e",
          "unsigned-integer", "-b", "8", "{out}"},
         8,
         false},
        {"sox 16",
         {"sox", "-r", "32768", "-c", "2", "-e", "signed-integer", "-b", "16", "-t", "raw", in, "{out}"},
         8,
         false},
        {"sox 24",
         {"sox", "-r", "32768", "-c", "2", "-e", "signed-integer", "-b", "16", "-t", "raw", in, "-b", "24",
          "{out}"},
         8,
         false},
        {"sox 32",
         {"sox", "-r", "32768", "-c", "2", "-e", "signed-integer", "-b", "16", "-t", "raw", in, "-b", "32",
          "{out}"},
         8,
         false},
        {"sox float",
         {"sox", "-r", "32768", "-c", "2", "-e", "signed-integer", "-b", "16", "-t", "raw", in, "-e",
          "floating-point", "-b", "32", "{out}"},
         8,
         true},
        {"scipy 8",
         {"/usr/bin/python3", "-c",
          scipy_prefix + "w.write(sys.argv[2], 32768, ((d >> 8) + 128).astype(np.uint8))", in, "{out}"},
         8,
         false},
        {"scipy 16",
         {"/usr/bin/python3", "-c", scipy_prefix + "w.write(sys.argv[2], 32768, d.astype(np.int16))", in,
          "{out}"},
         8,
         false},
        {"scipy 32",
         {"/usr/bin/python3", "-c", scipy_prefix + "w.write(sys.argv[2], 32768, (d << 16).astype(np.int32))",
          in, "{out}"},
         8,
         false},
        {"scipy float",
         {"/usr/bin/python3", "-c",
          scipy_prefix + "w.write(sys.argv[2], 32768, (d / 32768.0).astype(np.float32))", in, "{out}"},
         8,
         true},
    };
    for (const Format& f : formats) {
        const auto out = dir / (std::string(f.name) + ".wav");
        // Works on a copy, because the output path is known only now and the table entries are
        // const.
        std::vector<std::string> args = f.command;
        for (std::string& a : args)
            if (a == "{out}")
                a = out.string();
        ASSERT_EQ(run(args), 0) << f.name;
        RecordWav wav;
        ASSERT_NO_THROW(wav.Load(out.wstring())) << f.name;
        EXPECT_EQ(wav.GetHeader().sampleRate, 32768) << f.name;
        EXPECT_EQ(wav.GetHeader().ChannelsOn(), 2) << f.name;
        // The caller provides the memory and must size it with BlockSize: for two channels 1024
        // groups of 49 bytes and a 16-byte block header, which stands at the end of the block.
        std::vector<uint8_t> block(wav.BlockSize());
        ASSERT_EQ(block.size(), 1024u * 49u + 16u);
        ASSERT_TRUE(wav.ReadBlock(block.data())) << f.name;
        EXPECT_EQ(block[block.size() - 16], 'K');
        EXPECT_EQ(k7700::check_block_header(&block[block.size() - 16]), 0);
        // The space before the 8 matters: it picks "sox 8" and "scipy 8" and none of the other
        // names.
        const bool eightBit = std::string(f.name).find(" 8") != std::string::npos;
        for (int c = 0; c < 2; ++c) {
            const std::vector<int32_t> got = board_samples(block, 2, c);
            for (size_t i = 0; i < kFrames; ++i) {
                const int32_t s = source[2 * i + static_cast<size_t>(c)];
                // 8-bit files hold the top byte (sox dithering off rounds, scipy truncates).
                const int32_t want = eightBit ? (s >> 8) << 16 : s << f.shift;
                // One 8-bit step is 65536 on the 24-bit scale. A source value of 1000 is 3 after
                // >> 8, so 196608 is wanted; rounding up to 4 gives 262144, exactly one step away.
                // Float samples may differ by one count, integer ones must match.
                const int32_t slack = eightBit ? 65536 : f.floatSamples ? 1 : 0;
                ASSERT_LE(std::abs(got[i] - want), slack) << f.name << " channel " << c << " frame " << i;
            }
        }
        // Half a block remains: never delivered.
        EXPECT_FALSE(wav.ReadBlock(block.data())) << f.name;
    }
}

TEST(RecordWav, ChannelRecordsSequenceNumbersAndRewind)
{
    kr7test::TempDir dir;
    WavBytes bytes;
    bytes.channels = 1;
    // A ramp in which each sample holds its own frame index. The 5 frames past two blocks are
    // never delivered but do count in the duration.
    for (uint32_t i = 0; i < 2 * kFrames + 5; ++i)
        put16(bytes.data, static_cast<uint16_t>(i));
    // Unknown chunks (odd size with its pad byte) are skipped; the channel
    // record gives scale, sensitivity and unit.
    std::string brch(56, '\0');
    const double scale = 2 * 13800.0, sensitivity = 5.0;
    // Record layout used here: scale at byte 0, sensitivity at 8 and the unit text from 16, ended
    // by the zeros already in place. The scale is twice 13800, which makes the expected samples
    // below twice as large.
    std::memcpy(&brch[0], &scale, 8);
    std::memcpy(&brch[8], &sensitivity, 8);
    brch[16] = 'g';
    bytes.extra = chunk("LIST", "abc") + chunk("brch", brch) + chunk("fact", "1234");
    kr7test::write_bytes(dir / "a.wav", bytes.Build());
    // Read-only files open: the reader never asks for writing.
    chmod((dir / "a.wav").c_str(), 0444);
    RecordWav wav;
    ASSERT_NO_THROW(wav.Load((dir / "a.wav").wstring()));
    EXPECT_EQ(wav.GetSensor(0)->sensitivity, 5.0f);
    EXPECT_EQ(wav.GetSensor(0)->unit, k7700::units::gAcc);
    EXPECT_EQ(wav.GetSensor(4), nullptr);
    // Sensor types by channel (record 0 beyond 3), one calibration record.
    k7700::SensorType type;
    type.offset = 9.0f;
    // Index 4 has no record of its own. Reading such an index falls back to record 0, but setting
    // it must not change record 0, whose offset is still 0 below. A null type is accepted for
    // channel 1.
    wav.SetSensorType(4, &type);
    wav.SetSensorType(2, &type);
    wav.SetSensorType(1, nullptr);
    EXPECT_EQ(wav.GetSensorType(2)->offset, 9.0f);
    EXPECT_EQ(wav.GetSensorType(5), wav.GetSensorType(0));
    EXPECT_EQ(wav.GetSensorType(0)->offset, 0.0f);
    k7700::SensorCalib calib;
    calib.factor = 2.0f;
    // Setting works through index 0 only, so this call leaves the factor at 1; reading gives the
    // one record for every index tried here.
    wav.SetAuxRecord(1, &calib);
    EXPECT_EQ(wav.GetAuxRecord(0)->factor, 1.0f);
    wav.SetAuxRecord(0, &calib);
    EXPECT_EQ(wav.GetAuxRecord(3)->factor, 2.0f);
    // The calibration record is the tacho record (a file records none: the
    // default until it is set), one whatever the index, set in either form.
    EXPECT_EQ(wav.GetTachoRecord(2)->trigThreshold, 2.0f);
    k7700::SensorTacho tacho = *wav.GetTachoRecord(0);
    tacho.ppr = 4.0;
    // Ignored as well, so ppr stays 1 until index 0 is set. After that the same number is seen
    // from the other side as real_a of the calibration record.
    wav.SetTachoRecord(1, &tacho);
    EXPECT_EQ(wav.GetTachoRecord(0)->ppr, 1.0);
    wav.SetTachoRecord(0, &tacho);
    EXPECT_EQ(*wav.GetTachoRecord(3), tacho);
    EXPECT_EQ(wav.GetAuxRecord(0)->real_a, 4.0);
    // The duration is in units of 100 ns, 10000000 to the second, and is rounded down by the
    // integer division.
    EXPECT_EQ(wav.GetDuration(), (2ull * kFrames + 5) * 10000000ull / 32768);
    std::vector<uint8_t> block(wav.BlockSize());
    ASSERT_EQ(block.size(), 1024u * 25u + 16u);
    std::vector<uint8_t> sequence;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(wav.ReadBlock(block.data()));
        // The sequence number is the byte at offset 3 of the 16-byte header that ends the block.
        sequence.push_back(block[block.size() - 13]);
        // Full scale twice the board's: the 16-bit sample lands 7 bits up.
        const std::vector<int32_t> got = board_samples(block, 1, 0);
        for (size_t k = 0; k < 20; ++k) {
            const int32_t s = static_cast<int16_t>(static_cast<uint16_t>(i * kFrames + k));
            // One 16-bit count is 2 * 8388607 / 32767, about 512.016 board counts. The tolerance
            // allows rounding to the nearest integer and a little floating-point error.
            EXPECT_NEAR(got[k], s * 2 * 8388607.0 / 32767.0, 0.5001) << k;
        }
    }
    EXPECT_FALSE(wav.ReadBlock(block.data()));
    // Rewind makes the data readable again after the end but lets the numbering run on, so the
    // next block is number 2. Restart also starts the numbering over, which gives the final 0.
    wav.Rewind();
    ASSERT_TRUE(wav.ReadBlock(block.data()));
    sequence.push_back(block[block.size() - 13]);
    ASSERT_TRUE(wav.Restart());
    ASSERT_TRUE(wav.ReadBlock(block.data()));
    sequence.push_back(block[block.size() - 13]);
    EXPECT_EQ(sequence, (std::vector<uint8_t>{0, 1, 2, 0}));
}

TEST(RecordWav, WithoutChannelRecordsSixteenBitsShiftByEight)
{
    kr7test::TempDir dir;
    WavBytes bytes;
    for (uint32_t i = 0; i < kFrames; ++i)
        put16(bytes.data, static_cast<uint16_t>(i * 7919));
    kr7test::write_bytes(dir / "a.wav", bytes.Build());
    RecordWav wav;
    wav.Load((dir / "a.wav").wstring());
    EXPECT_EQ(wav.GetSensor(0)->unit, k7700::units::mV);
    EXPECT_EQ(wav.GetSensor(0)->sensitivity, 1.0f);
    std::vector<uint8_t> block(wav.BlockSize());
    ASSERT_TRUE(wav.ReadBlock(block.data()));
    const std::vector<int32_t> got = board_samples(block, 1, 0);
    for (uint32_t i = 0; i < kFrames; ++i)
        ASSERT_EQ(got[i], static_cast<int16_t>(static_cast<uint16_t>(i * 7919)) * 256) << i;
}

TEST(RecordWav, MalformedFilesAreRefusedWithAClearError)
{
    kr7test::TempDir dir;
    // Starts from a sound file with 4 * kFrames zero bytes, two blocks of one channel, and lets
    // the case spoil one thing, so that the error can be traced to that change.
    const auto with = [](auto change) {
        WavBytes b;
        b.data.assign(4 * kFrames, '\0');
        change(b);
        return b.Build();
    };
    // The cut positions follow from the layout: 30 falls inside the format fields, 36 is just
    // after them with no data chunk, and 1000 leaves 956 of the promised sample bytes. Strings
    // holding zero or size bytes are given with an explicit length. When bits and rate are both
    // wrong, one text reports both, the bits first.
    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {"not riff", "RIFX" + with([](WavBytes&) {}).substr(4), L"Unknown format"},
        {"not wave", with([](WavBytes&) {}).replace(8, 4, "AVI "), L"Unknown format"},
        {"cut in the header", with([](WavBytes&) {}).substr(0, 30), L"Error while reading file"},
        {"cut in the data", with([](WavBytes&) {}).substr(0, 1000), L"Error while reading file"},
        {"huge data size", with([](WavBytes& b) { b.dataSizeField = 0xFFFFFFF0; }),
         L"Error while reading file"},
        {"huge chunk size", with([](WavBytes& b) { b.extra = std::string("JUNK\xF0\xFF\xFF\xFF", 8); }),
         L"Error while reading file"},
        {"0 channels", with([](WavBytes& b) { b.channels = 0; }), L"channels (0)"},
        {"5 channels", with([](WavBytes& b) { b.channels = 5; }), L"channels (5)"},
        {"mp3 tag", with([](WavBytes& b) { b.tag = 0x55; }), L"0x0055"},
        {"float of 16 bits", with([](WavBytes& b) { b.tag = 3; }), L"Unknown format"},
        {"12 bits", with([](WavBytes& b) { b.bits = 12; }), L"Unsuported value for bits per sample (12)."},
        {"44100 Hz", with([](WavBytes& b) { b.rate = 44100; }), L"Unsuported value for sample rate (44100)."},
        {"both", with([](WavBytes& b) {
             b.rate = 48000;
             b.bits = 12;
         }),
         L"Unsuported value for bits per sample (12).\nUnsuported value for sample rate (48000)."},
        {"data before format", std::string("RIFF\x10\0\0\0WAVEdata\0\0\0\0", 20), L"Unknown format"},
        {"no data", with([](WavBytes&) {}).substr(0, 36), L"Unknown format"},
        {"empty", "", L"Error while reading file"},
    };
    for (const Case& c : cases) {
        const auto path = dir / "bad.wav";
        kr7test::write_bytes(path, c.bytes);
        RecordWav wav;
        try {
            // Load has to throw; getting past this line is the failure. An exception of another
            // type is not caught here and fails the test too.
            wav.Load(path.wstring());
            ADD_FAILURE() << c.name << " loaded";
        } catch (const LoadError& error) {
            // The first text names the file and the ones after it give the reason. Messages are
            // matched letter by letter, so a change of wording must be made here as well.
            ASSERT_GE(error.GetTexts().size(), 2u) << c.name;
            EXPECT_EQ(error.GetTexts()[0], L"Cannont open wav (" + path.wstring() + L")") << c.name;
            bool found = false;
            for (const std::wstring& text : error.GetTexts())
                found = found || text.find(c.text) != std::wstring::npos;
            EXPECT_TRUE(found) << c.name << ": " << error.what();
        }
    }
    RecordWav wav;
    // Load reports a missing file by throwing, while Open answers with a null pointer for the path
    // tried here.
    EXPECT_THROW(wav.Load((dir / "missing.wav").wstring()), LoadError);
    EXPECT_EQ(RecordWav::Open(L"../bad.wav"), nullptr);
}

} // namespace
