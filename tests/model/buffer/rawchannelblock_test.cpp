/*
 * Checks the decoding of raw blocks into scaled samples, tacho pulses, DC values, board readings
 * and status flags, and the encoding of values back into 24-bit counts. A RecordHeader describes
 * the layout, Setup takes it and refuses what does not fit, and Decode then takes one block per
 * call. A record may span three blocks, so some results are looked at only after its last block.
 * Expected results come from a JSON fixture, from small blocks built by hand, or from blocks
 * generated by a formula that the test evaluates a second time.
 */
#include "model/buffer/rawchannelblock.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <fstream>

#include "core/base/helpers.h"
#include "core/base/undef.h"
#include "tests/support/fixtures.h"

namespace k7700
{
namespace
{

// Takes two digits at a time, so "4b52" gives 0x4B and 0x52. The bound i + 1 < size drops an odd
// last digit and also ends the loop at once for an empty string, where size - 1 would wrap round.
std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Fills only the fields the fixture lists; the others, the pulse delay for instance, keep the
// defaults of RecordHeader. The index of slots is the place in the block and its value the channel
// stored there, while the other arrays are indexed by channel.
RecordHeader header_from(const Json::Value& s)
{
    RecordHeader h;
    h.sampleRate = s["rate"].asInt();
    h.groups = s["groups"].asUInt();
    for (int c = 0; c < 4; ++c) {
        h.channelOn[c] = static_cast<uint8_t>(s["on"][c].asInt());
        h.slots[c] = s["slots"][c].asInt();
        h.sensors[c].sensitivity = s["sens"][c].asFloat();
        h.sensors[c].icp = s["icp"][c].asBool();
        h.factors[c] = s["factors"][c].asFloat();
    }
    return h;
}

// The fixture has no entry for failed; it is derived here as an error that is not an I2C error. A
// reading with both error flags set must therefore have failed == false.
void expect_reading(const BoardReading& r, const Json::Value& e, const char* what)
{
    EXPECT_EQ(r.raw, e["raw"].asUInt()) << what;
    EXPECT_NEAR(r.value, e["value"].asDouble(), 1e-9) << what;
    EXPECT_EQ(r.error, e["error"].asBool()) << what;
    EXPECT_EQ(r.i2cError, e["i2c"].asBool()) << what;
    EXPECT_EQ(r.failed, e["error"].asBool() && !e["i2c"].asBool()) << what;
}

// Collects what the listeners receive.
struct AcCollector : SignalAnalysis::AcSignalListener {
    using AcSignalListener::AcSignalListener;
    void Setup(const RecordHeader& h) override { setupRate = h.sampleRate; }
    // Copies the samples so that they can still be compared after Decode has returned. Each call
    // replaces the previous samples, so last belongs to the latest delivery only.
    void OnSamples(const double* v, uint32_t n) override { last.assign(v, v + n); }
    int32_t setupRate = 0;
    std::vector<double> last;
};

struct DcCollector : SignalAnalysis::DcSignalListener {
    using DcSignalListener::DcSignalListener;
    void Setup(const RecordHeader&) override {}
    // Appends, unlike the AC collector, so back() is the value delivered last.
    void OnValue(double v) override { values.push_back(v); }
    std::vector<double> values;
};

// Blocks written by tools/raw_blocks.py from the byte layout, for one to four
// channels, with the values, DC words, board readings and flags in them.
TEST(RawChannelBlock, DecodesBlocksWrittenFromTheLayout)
{
    std::ifstream in(kr7test::fixture("buffer/rawblocks.json"));
    Json::Value root;
    in >> root;
    // With an empty case list the loop below would pass without having checked anything.
    ASSERT_EQ(root["cases"].size(), 4u);
    for (const Json::Value& c : root["cases"]) {
        SCOPED_TRACE(c["name"].asString());
        const Json::Value& s = c["setup"];
        RawChannelBlock dec;
        // The AC collector listens to the channel in the first slot, the DC collector to channel
        // 0. The comparisons further down must ask the decoder for the same channels.
        auto ac = std::make_shared<AcCollector>(s["slots"][0].asInt());
        auto dc = std::make_shared<DcCollector>(0);
        // The listeners are added before Setup because Setup is what hands them the header;
        // setupRate is checked right after it.
        dec.AddAcListener(ac);
        dec.AddDcListener(dc);
        dec.SetBoardStatus(s["board_status"].asBool());
        ASSERT_TRUE(dec.Setup(header_from(s), s["header_first"].asBool(), false, false));
        EXPECT_EQ(ac->setupRate, s["rate"].asInt());
        for (const Json::Value& b : c["blocks"]) {
            const std::vector<uint8_t> raw = from_hex(b["hex"].asString());
            EXPECT_EQ(dec.CheckHeader(raw.data(), raw.size()), RawChannelBlock::HEADER_OK);
            // IsHeaderFirst is static and sees only the bytes, so it has to find the header's
            // place without knowing what Setup was told.
            EXPECT_EQ(RawChannelBlock::IsHeaderFirst(raw.data(), raw.size()), s["header_first"].asBool());
            ASSERT_TRUE(dec.Decode(raw.data(), raw.size()));
            const Json::Value& e = b["expect"];
            // The keys are channel numbers written as text, and only the channels listed there are
            // compared.
            for (const std::string& ch : e["values"].getMemberNames()) {
                const int32_t k = std::stoi(ch);
                const Json::Value& want = e["values"][ch];
                // The sizes must agree before the loop indexes both sides.
                ASSERT_EQ(dec.Values(k).size(), want.size());
                // The tolerance is relative, 5e-5 for an expected 50, with 1e-12 added so that an
                // expected 0 still has a margin.
                for (Json::ArrayIndex i = 0; i < want.size(); ++i)
                    ASSERT_NEAR(dec.Values(k)[i], want[i].asDouble(),
                                1e-6 * std::fabs(want[i].asDouble()) + 1e-12)
                        << "channel " << k << " sample " << i;
            }
            EXPECT_EQ(ac->last, dec.Values(s["slots"][0].asInt()));
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(dec.Status(k).fault, e["fault"][k].asBool()) << "channel " << k;
                EXPECT_EQ(dec.Status(k).overload, e["overload"][k].asBool()) << "channel " << k;
            }
            for (Json::ArrayIndex i = 0; i < e["pulses"].size(); ++i)
                ASSERT_EQ(dec.PulsesA()[i], e["pulses"][i].asUInt()) << i; // no pulse delay
            // A block's expectations hold either DC words or the three board readings; the
            // presence of "dc" decides which are compared.
            if (e.isMember("dc")) {
                for (int k = 0; k < 4; ++k) {
                    // A null in the fixture stands for a missing DC word. The decoder reports that
                    // in two places, which must agree.
                    EXPECT_EQ(dec.DcMissing(k), e["dc"][k].isNull()) << "channel " << k;
                    EXPECT_EQ(dec.Status(k).dcMissing, e["dc"][k].isNull()) << "channel " << k;
                    if (!e["dc"][k].isNull()) {
                        EXPECT_DOUBLE_EQ(dec.DcValue(k), e["dc"][k].asDouble()) << "channel " << k;
                    }
                }
                // back() needs at least one element, so this relies on Decode having called
                // OnValue already.
                EXPECT_EQ(dc->values.back(), dec.DcValue(0));
            } else {
                expect_reading(dec.Voltage(), e["voltage"], "voltage");
                expect_reading(dec.Temperature1(), e["temperature1"], "temperature 1");
                expect_reading(dec.Temperature2(), e["temperature2"], "temperature 2");
            }
        }
    }
}

// Channels 0 and 1 switched on. The rate, the slot order and the sensors stay at the defaults of
// RecordHeader, which the sizes and scales expected below depend on.
RecordHeader two_channels(uint32_t groups = 128)
{
    RecordHeader h;
    h.channelOn[0] = h.channelOn[1] = 1;
    h.groups = groups;
    return h;
}

TEST(RawChannelBlock, LayoutSizesSettlingAndTripleRecords)
{
    RawChannelBlock dec;
    RecordHeader h = two_channels();
    // A group is 8 frames of one 3-byte sample per channel and one pulse byte: 8 x 2 x 3 + 1 = 49.
    // With 128 groups that makes 6272 bytes, and 128 x 8 = 1024 samples per channel.
    EXPECT_EQ(h.BytesPerGroup(), 49u);
    EXPECT_EQ(h.DataBytes(), 6272u);
    ASSERT_TRUE(dec.Setup(h, true, false, false));
    EXPECT_EQ(dec.SamplesPerRecord(), 1024u);
    EXPECT_EQ(dec.SettlingCount(), 3); // 65536 Hz

    h.sampleRate = 196608;
    // The last argument allows records of three blocks, which take effect at this rate. Settling
    // is counted in blocks: 9 blocks of 1024 samples at 196608 Hz last as long as 3 at 65536 Hz,
    // about 47 ms.
    ASSERT_TRUE(dec.Setup(h, true, false, true));
    EXPECT_EQ(dec.SamplesPerRecord(), 3072u); // three raw blocks
    EXPECT_EQ(dec.SettlingCount(), 9);
    std::vector<uint8_t> block(6272 + 16, 0);
    block[6] = 0x80; // sensor fault on channel 1, which has ICP
    std::copy_n("KR7", 3, block.begin());
    // Written last, because the checksum covers bytes 0 to 14 and so the fault byte and the
    // signature too.
    block[15] = XorChecksum(block.data(), 15);
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(dec.Decode(block.data(), block.size()));
        // Records complete after blocks 3, 6, 9 and 12; the fault counts only
        // once the nine settling blocks are over.
        if (i == 8) {
            EXPECT_FALSE(dec.Status(0).fault);
        }
    }
    EXPECT_TRUE(dec.Status(0).fault);
    // The time counts the settling blocks as well: 12 x 1024 / 196608 = 0.0625 s.
    EXPECT_NEAR(dec.ElapsedTime(), 12 * 1024.0 / 196608, 1e-12);
    dec.Restart();
    EXPECT_EQ(dec.ElapsedTime(), 0.0);
}

TEST(RawChannelBlock, HeaderChecksAndSampleCoding)
{
    // Only fifteen bytes are listed; the sixteenth starts as 0 and then takes the checksum of the
    // others.
    uint8_t h[16] = {'K', 'R', '7', 0, 0, 0, 0x80, 1, 2, 3, 4, 5, 6, 7, 8};
    h[15] = XorChecksum(h, 15);
    EXPECT_EQ(RawChannelBlock::CheckHeaderAt(h), RawChannelBlock::HEADER_OK);
    h[15] ^= 1;
    EXPECT_EQ(RawChannelBlock::CheckHeaderAt(h), RawChannelBlock::HEADER_CHECKSUM);
    // A second XOR with 1 restores the checksum. The changed first letter then spoils both the
    // signature and the checksum, and the expected answer shows that the signature is judged
    // first.
    h[15] ^= 1;
    h[0] = 'X';
    EXPECT_EQ(RawChannelBlock::CheckHeaderAt(h), RawChannelBlock::HEADER_SIGNATURE);

    RawChannelBlock dec;
    ASSERT_TRUE(dec.Setup(two_channels(), true, false, false));
    const double s = dec.Scale(0);
    EXPECT_DOUBLE_EQ(s, 0.0016450881958007813 / 100.0);
    // Each value is paired with its stored bytes, least significant first, in two's complement.
    // Fractions are cut towards zero: 1.9 counts give 1 and -1.9 give -1, stored as FF FF FF.
    // Values out of range, infinity included, are clamped to plus or minus 8388607, so the lowest
    // count is 0x800001 and not 0x800000. NaN becomes 0.
    struct Case {
        double value;
        uint8_t bytes[3];
    } cases[] = {{8388607.0 * s, {0xFF, 0xFF, 0x7F}},  {9e9 * s, {0xFF, 0xFF, 0x7F}},
                 {-9e9 * s, {0x01, 0x00, 0x80}},       {-1.9 * s, {0xFF, 0xFF, 0xFF}},
                 {1.9 * s, {0x01, 0x00, 0x00}},        {std::nan(""), {0, 0, 0}},
                 {-8388607.0 * s, {0x01, 0x00, 0x80}}, {HUGE_VAL, {0xFF, 0xFF, 0x7F}}};
    for (const Case& c : cases) {
        uint8_t b[3];
        // A clamped value or a NaN still returns true; false is for a channel that cannot be
        // encoded, such as index 4, one past the last.
        EXPECT_TRUE(dec.EncodeSample(0, c.value, b));
        EXPECT_EQ(std::vector<uint8_t>(b, b + 3), std::vector<uint8_t>(c.bytes, c.bytes + 3)) << c.value;
    }
    uint8_t b[3];
    EXPECT_FALSE(dec.EncodeSample(4, 1.0, b));
    // A block at a time: the same counts, and all 0 for a channel refused.
    std::vector<double> values;
    for (const Case& c : cases)
        values.push_back(c.value);
    // The 99 shows up any count that the call leaves unwritten.
    std::vector<int32_t> counts(values.size(), 99);
    ASSERT_TRUE(dec.EncodeSamples(0, values.data(), static_cast<uint32_t>(values.size()), counts.data()));
    for (size_t i = 0; i < values.size(); ++i) {
        // The cast to unsigned gives the two's complement bits, so -1 becomes 0xFFFFFFFF and its
        // low three bytes are FF FF FF. The top byte is not compared.
        const auto u = static_cast<uint32_t>(counts[i]);
        EXPECT_EQ(std::vector<uint8_t>({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16)}),
                  std::vector<uint8_t>(cases[i].bytes, cases[i].bytes + 3))
            << values[i];
    }
    EXPECT_FALSE(dec.EncodeSamples(4, values.data(), static_cast<uint32_t>(values.size()), counts.data()));
    // counts still held the results of the successful call, so the zeros prove that a refused call
    // overwrites them.
    EXPECT_EQ(counts, std::vector<int32_t>(values.size(), 0));
    // A whole block (the path a recording takes): each count as the single
    // value's, on both sides of whole counts, at the clamps, NaN and the
    // values of the cases above spread over the block; with this scale and
    // with one whose reciprocal is far from exact.
    RecordHeader odd = two_channels();
    // Only channel 1 gets the awkward factor, so the loop over both channels covers both scales.
    odd.factors[1] = 0.7318f;
    RawChannelBlock oddDec;
    ASSERT_TRUE(oddDec.Setup(odd, true, false, false));
    for (int32_t channel : {0, 1}) {
        SCOPED_TRACE(channel);
        const double scale = oddDec.Scale(channel);
        std::vector<double> block;
        for (int i = 0; i < 4099; ++i) {
            // The product wraps as unsigned and the remainder lies in 0 to 16777214, so whole
            // covers -8388607 to 8388607, the clamps at both ends included.
            const double whole = double((i * 2654435761u) % 16777215u) - 8388607.0;
            // The offsets put values on, just above and just below a whole count, where truncation
            // is decided: 5 - 1e-9 counts must give 4, while 5 + 0.999999999 must give 5.
            const double shade[] = {0.0,  0.5,   -0.5, 0.999999999, -0.999999999,
                                    1e-9, -1e-9, 3e-8, -3e-8,       1 - 3e-8};
            block.push_back((whole + shade[i % 10]) * scale);
        }
        // The largest index is 7 x 401 + 3 = 2810, inside the 4099 values generated above.
        for (size_t i = 0; i < values.size(); ++i)
            block[i * 401 + 3] = values[i];
        // Whole counts times the scale and the two doubles on each side,
        // whose quotients lie on a whole count or a rounding step from it.
        for (int k = 0; k < 20000; ++k) {
            const double x = (double((k * 40503u) % 16777215u) - 8388607.0) * scale;
            const double up = std::nextafter(x, HUGE_VAL);
            const double down = std::nextafter(x, -HUGE_VAL);
            block.insert(block.end(),
                         {x, up, std::nextafter(up, HUGE_VAL), down, std::nextafter(down, -HUGE_VAL)});
        }
        std::vector<int32_t> blockCounts(block.size(), 99);
        ASSERT_TRUE(oddDec.EncodeSamples(channel, block.data(), static_cast<uint32_t>(block.size()),
                                         blockCounts.data()));
        // The single-value call is the reference. A quotient that differs only in its last bit can
        // fall on the other side of a whole count and change the result by one, hence the
        // comparison of exact bytes.
        for (size_t i = 0; i < block.size(); ++i) {
            uint8_t one[3];
            oddDec.EncodeSample(channel, block[i], one);
            const auto u = static_cast<uint32_t>(blockCounts[i]);
            ASSERT_EQ(std::vector<uint8_t>({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16)}),
                      std::vector<uint8_t>(one, one + 3))
                << i << ": " << block[i];
        }
    }

    BoardReading r;
    // 0x7530 is 30000, and 30000 x 0.02 - 273.15 = 326.85, shown with one decimal as 326.9. For
    // the two error words below, the text shows the raw word in place of the value.
    r.Set(0x7530, 0x7530 * 0.02 - 273.15);
    EXPECT_EQ(temperature_text(r), L"326.9 \u00B0C");
    r.Set(0xE12C, 0.0);
    EXPECT_EQ(temperature_text(r), L"error I2C (0xe12c)");
    r.Set(0x8123, 0.0);
    EXPECT_EQ(temperature_text(r), L"error (0x8123)");
    // Only value changes here and raw stays 0x8123; the voltage text is made from value, with two
    // decimals.
    r.value = 7.8;
    EXPECT_EQ(voltage_text(r), L"7.80 V");
}

// Header records and blocks that cannot be decoded: refused or flagged,
// never read out of bounds (the suite also runs under ASan).
TEST(RawChannelBlock, DamagedInputIsRefusedOrFlagged)
{
    struct SetupCase {
        const char* name;
        void (*damage)(RecordHeader&);
    } refused[] = {
        {"slot_above_table", [](RecordHeader& h) { h.slots[1] = 4; }},
        {"negative_slot", [](RecordHeader& h) { h.slots[2] = -1; }},
        {"channel_named_twice",
         [](RecordHeader& h) {
             h.slots[2] = 0;
             h.channelOn[2] = 0;
             h.slots[1] = 0;
         }},
        {"channel_on_without_slot", [](RecordHeader& h) { h.slots[1] = 3; }},
        {"no_groups", [](RecordHeader& h) { h.groups = 0; }},
        {"too_many_groups", [](RecordHeader& h) { h.groups = 0xFFFFFFFF; }},
        {"no_sample_rate", [](RecordHeader& h) { h.sampleRate = 0; }},
        {"negative_pulse_delay", [](RecordHeader& h) { h.pulseDelay = -5; }},
        {"huge_pulse_delay", [](RecordHeader& h) { h.pulseDelay = 0x7FFFFFFF; }},
    };
    // As long as the undamaged header asks for, so the length gives Decode no reason to refuse; it
    // must refuse because Setup failed.
    const std::vector<uint8_t> block(6272 + 16, 0);
    for (const SetupCase& c : refused) {
        // Starting from a fresh header for each case keeps the damage of one out of the next.
        RecordHeader h = two_channels();
        c.damage(h);
        RawChannelBlock dec;
        EXPECT_FALSE(dec.Setup(h, true, false, false)) << c.name;
        EXPECT_FALSE(dec.Decode(block.data(), block.size())) << c.name;
    }

    // A block shorter than the header record says: refused, nothing changes.
    RawChannelBlock dec;
    ASSERT_TRUE(dec.Setup(two_channels(), false, false, false));
    EXPECT_FALSE(dec.Decode(block.data(), block.size() - 1));
    EXPECT_FALSE(dec.Decode(nullptr, 0));
    EXPECT_EQ(dec.ElapsedTime(), 0.0);
    // With the header at the end, its 16 bytes would start at 6272 and one of them is lacking
    // here. The answer is a signature error.
    EXPECT_EQ(dec.CheckHeader(block.data(), 6272 + 15), RawChannelBlock::HEADER_SIGNATURE);
    EXPECT_FALSE(RawChannelBlock::IsHeaderFirst(block.data(), 3));
    // The full length is accepted although the zeros carry no signature: Decode does not depend on
    // the result of CheckHeader.
    EXPECT_TRUE(dec.Decode(block.data(), block.size()));

    // A sensitivity of 0 or below does not divide: the channel decodes to
    // zeros and reports a sensor fault in every record, settling or not.
    for (float sensitivity : {0.0f, -10.0f}) {
        RecordHeader h = two_channels(2);
        h.sampleRate = 40000;
        h.sensors[1].sensitivity = sensitivity;
        RawChannelBlock bad;
        ASSERT_TRUE(bad.Setup(h, true, false, false));
        EXPECT_EQ(bad.Scale(1), 0.0);
        // Filled with 0x11 so that the samples are not zero; the zeros of channel 1 then come from
        // its scale, as the non-zero channel 0 confirms.
        std::vector<uint8_t> b(2 * 49 + 16, 0x11);
        ASSERT_TRUE(bad.Decode(b.data(), b.size()));
        for (double v : bad.Values(1))
            EXPECT_EQ(v, 0.0);
        EXPECT_NE(bad.Values(0)[0], 0.0);
        EXPECT_TRUE(bad.Status(1).fault) << sensitivity;
        EXPECT_FALSE(bad.Status(0).fault);
        uint8_t s[3];
        // Encoding divides by the scale, so a channel whose scale is 0 is refused.
        EXPECT_FALSE(bad.EncodeSample(1, 1.0, s));
    }
    EXPECT_TRUE(dec.Values(7).empty());
    EXPECT_FALSE(dec.SetDcSource(-1, nullptr));
}

// A sample count of the blocks below: spread over the 24-bit range but never
// near full scale (most significant byte 0x83-0x7D), so that only the edge
// samples a case places can overload.
int32_t background_count(int32_t channel, uint32_t sample)
{
    return static_cast<int32_t>((sample * 2654435761u + static_cast<uint32_t>(channel) * 40503u) %
                                0xFA0000u) -
           0x7D0000;
}

// Extends the sign of a 24-bit value, undoing the mask with 0xFFFFFF: 0x830000 is 8585216, less
// 16777216 gives -8192000.
int32_t signed_count(uint32_t raw24)
{
    return (raw24 & 0x800000) != 0 ? static_cast<int32_t>(raw24) - 0x1000000 : static_cast<int32_t>(raw24);
}

// Blocks of several channels in the slot order of each case, with chosen raw
// samples at chosen places: every value is its count times its channel's
// scale, bit for bit, in its place of the record, and a channel overloads in
// a record exactly when one of its samples there has 0x7E-0x82 as its most
// significant byte.
TEST(RawChannelBlock, DecodesEverySampleOfEverySlotIntoItsPlace)
{
    // slot is a position in slotChannels and not a channel number: with {1, 0}, slot 1 is channel
    // 0. The sample index runs on through the blocks of a record, so with 8 samples a block sample
    // 23 is the last one of the third block.
    struct Edge {
        int32_t slot;
        uint32_t sample; // in the record
        uint32_t raw;    // 24-bit sample as stored
    };
    struct Case {
        const char* name;
        std::vector<int32_t> slotChannels; // switched-on channels in slot order
        uint32_t groups;
        int32_t rate;
        bool headerFirst;
        std::vector<Edge> edges;
    } cases[] = {
        {"one_channel_one_group", {0}, 1, 65536, true, {{0, 0, 0x7E0000}}},
        {"one_channel_last_slot", {3}, 3, 65536, false, {{0, 23, 0x82FFFF}}},
        {"two_channels_reversed", {1, 0}, 5, 32768, true, {{1, 39, 0x7DFFFF}, {0, 17, 0x830000}}},
        {"three_channels_gaps", {3, 0, 2}, 7, 40000, false, {{1, 0, 0x7FFFFF}, {2, 55, 0x800000}}},
        {"four_channels_all_edges",
         {2, 3, 0, 1},
         13,
         65536,
         true,
         {{0, 0, 0x7DFFFF},
          {0, 103, 0x830000},
          {1, 1, 0x7E0000},
          {2, 50, 0x800001},
          {3, 103, 0x81FFFF},
          {3, 7, 0xFFFFFF}}},
        // 8 samples a block, not a multiple of three: records of three blocks
        // fill their values block after block.
        {"four_channels_triple_record",
         {0, 1, 2, 3},
         1,
         196608,
         false,
         {{1, 8, 0x7F0000}, {3, 23, 0x820000}}},
        {"two_channels_triple_record", {3, 1}, 1, 196608, true, {{0, 16, 0x800000}, {1, 7, 0x7D0000}}},
        // 256 groups: every value of the pulse byte once (g · 37 runs through
        // all of them).
        {"one_channel_every_pulse_byte", {2}, 256, 65536, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordHeader h;
        h.sampleRate = c.rate;
        h.groups = c.groups;
        const int32_t count = static_cast<int32_t>(c.slotChannels.size());
        for (int32_t k = 0; k < 4; ++k) {
            // A different scale for every channel.
            h.sensors[k].sensitivity = 10.0f + 7.0f * static_cast<float>(k);
            h.factors[k] = 1.0f + 0.125f * static_cast<float>(k);
        }
        bool named[4] = {};
        for (int32_t s = 0; s < count; ++s) {
            h.slots[s] = c.slotChannels[static_cast<size_t>(s)];
            h.channelOn[h.slots[s]] = 1;
            named[h.slots[s]] = true;
        }
        // Gives the channels that are off the remaining slots, since Setup refuses a header that
        // names a channel twice. With {3, 0, 2} the last slot gets channel 1. There are as many
        // unnamed channels as slots left, so k stays below 4.
        for (int32_t s = count, k = 0; s < 4; ++s) {
            while (named[k])
                ++k;
            h.slots[s] = k++;
        }
        RawChannelBlock dec;
        ASSERT_TRUE(dec.Setup(h, c.headerFirst, false, true));
        const uint32_t perBlock = c.groups * 8;
        const uint32_t perRecord = dec.SamplesPerRecord();
        const uint32_t blocks = perRecord / perBlock;
        // Three blocks per record are allowed in all the cases, but only the rate of 196608 Hz
        // leads to them.
        ASSERT_EQ(blocks, c.rate == 196608 ? 3u : 1u);

        std::vector<std::vector<uint32_t>> raw(static_cast<size_t>(count), std::vector<uint32_t>(perRecord));
        for (int32_t s = 0; s < count; ++s)
            for (uint32_t i = 0; i < perRecord; ++i)
                raw[static_cast<size_t>(s)][i] =
                    static_cast<uint32_t>(background_count(c.slotChannels[static_cast<size_t>(s)], i)) &
                    0xFFFFFF;
        bool overload[4] = {};
        for (const Edge& e : c.edges) {
            raw[static_cast<size_t>(e.slot)][e.sample] = e.raw;
            const uint32_t top = e.raw >> 16;
            // Collected by channel and not by slot, because Status is asked by channel. An edge of
            // 0x7DFFFF or 0x830000 lies just outside the range and must not set the flag.
            overload[c.slotChannels[static_cast<size_t>(e.slot)]] |= top >= 0x7E && top <= 0x82;
        }

        // Two records: the flags of the first must not reach the second,
        // which has no edge samples.
        for (int record = 0; record < 2; ++record) {
            for (uint32_t b = 0; b < blocks; ++b) {
                const size_t dataBytes = static_cast<size_t>(h.DataBytes());
                std::vector<uint8_t> block(dataBytes + RawChannelBlock::kHeaderSize, 0);
                uint8_t* head = block.data() + (c.headerFirst ? 0 : dataBytes);
                uint8_t* data = block.data() + (c.headerFirst ? RawChannelBlock::kHeaderSize : 0);
                std::copy_n("KR7", 3, head);
                head[15] = XorChecksum(head, 15);
                uint8_t* p = data;
                // Writes the layout the decoder has to undo: for each frame one sample per slot,
                // low byte first, and after eight frames one byte with their pulses.
                for (uint32_t g = 0; g < c.groups; ++g) {
                    for (uint32_t f = 0; f < 8; ++f) {
                        const uint32_t i = b * perBlock + g * 8 + f;
                        for (int32_t s = 0; s < count; ++s) {
                            // The second record takes the background one sample further on, and by
                            // slot instead of channel, so its values differ from the first and
                            // leftovers would be noticed.
                            const uint32_t v =
                                record == 0 ? raw[static_cast<size_t>(s)][i]
                                            : static_cast<uint32_t>(background_count(s, i + 1)) & 0xFFFFFF;
                            *p++ = static_cast<uint8_t>(v);
                            *p++ = static_cast<uint8_t>(v >> 8);
                            *p++ = static_cast<uint8_t>(v >> 16);
                        }
                    }
                    *p++ = static_cast<uint8_t>(0xA5 ^ (g * 37 + b));
                }
                // The bytes written must fill exactly what DataBytes() promises, or the test and
                // the header would disagree about the layout.
                ASSERT_EQ(p, data + dataBytes);
                ASSERT_TRUE(dec.Decode(block.data(), block.size()));
                // Bit f of the pulse byte belongs to frame f: for block 0 and group 0 it is 0xA5,
                // high in frames 0, 2, 5 and 7. Checked after each block, so the pulses must be in
                // place before a three-block record is complete.
                for (uint32_t g = 0; g < c.groups; ++g)
                    for (uint32_t f = 0; f < 8; ++f)
                        ASSERT_EQ(dec.PulsesA()[b * perBlock + g * 8 + f], ((0xA5 ^ (g * 37 + b)) >> f) & 1)
                            << "block " << b << " group " << g << " frame " << f;
            }
            // The values and flags are looked at only when all blocks of the record are decoded.
            for (int32_t s = 0; s < count; ++s) {
                const int32_t k = c.slotChannels[static_cast<size_t>(s)];
                const std::vector<double>& values = dec.Values(k);
                ASSERT_EQ(values.size(), perRecord);
                for (uint32_t i = 0; i < perRecord; ++i) {
                    const int32_t n =
                        record == 0
                            ? signed_count(raw[static_cast<size_t>(s)][i])
                            : signed_count(static_cast<uint32_t>(background_count(s, i + 1)) & 0xFFFFFF);
                    ASSERT_EQ(values[i], n * dec.Scale(k))
                        << "record " << record << " channel " << k << " sample " << i;
                }
                EXPECT_EQ(dec.Status(k).overload, record == 0 && overload[k])
                    << "record " << record << " channel " << k;
            }
        }
    }
}

TEST(RawChannelBlock, DcSourcesAndDelayedTachoPulses)
{
    // A DC source whose value the test can change between two blocks through the pointer it keeps.
    struct Source : RawDcSource {
        float GetDcValue() override { return value; }
        float value = 2.5f;
    };
    RecordHeader h = two_channels(1);
    h.sampleRate = 40000;
    h.pulseDelay = 3;
    RawChannelBlock dec;
    auto source = std::make_shared<Source>();
    ASSERT_TRUE(dec.SetDcSource(1, source));
    ASSERT_TRUE(dec.Setup(h, true, true, false));
    std::vector<uint8_t> b(49 + 16, 0);
    // DC words are stored high byte first, unlike the samples. The channel 1 named here is index 0
    // in the calls below; index 1 takes its value from the source.
    b[7] = 0x7F; // channel 1's word 0x7FFF: missing
    b[8] = 0xFF;
    // With the header first, the last byte of the block is the pulse byte of its only group.
    b.back() = 0b00000011; // tacho high in frames 0 and 1
    ASSERT_TRUE(dec.Decode(b.data(), b.size()));
    EXPECT_TRUE(dec.DcMissing(0));
    EXPECT_TRUE(is_undef(dec.DcValue(0)));
    EXPECT_EQ(dec.DcValue(1), 2.5);
    // The delay of 3 samples moves the high frames 0 and 1 to 3 and 4 and fills the start with 0.
    // PulsesB keeps only the first sample of the pulse.
    EXPECT_EQ(dec.PulsesA(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(dec.PulsesB(), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0})); // one rising edge
    // The largest finite float from a source means that there is no value. The next Decode asks
    // the source again, so channel 1 turns from 2.5 to missing.
    source->value = 3.402823466e38f;
    ASSERT_TRUE(dec.Decode(b.data(), b.size()));
    EXPECT_TRUE(dec.DcMissing(1));
    EXPECT_TRUE(dec.Status(1).dcMissing);
}

} // namespace
} // namespace k7700
