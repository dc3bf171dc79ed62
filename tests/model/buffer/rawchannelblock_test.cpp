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

std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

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
    void OnValues(const double* v, uint32_t n) override { last.assign(v, v + n); }
    int32_t setupRate = 0;
    std::vector<double> last;
};

struct DcCollector : SignalAnalysis::DcSignalListener {
    using DcSignalListener::DcSignalListener;
    void Setup(const RecordHeader&) override {}
    void OnDcValue(double v) override { values.push_back(v); }
    std::vector<double> values;
};

// Blocks written by tools/raw_blocks.py from the byte layout, for one to four
// channels, with the values, DC words, board readings and flags in them.
TEST(RawChannelBlock, DecodesBlocksWrittenFromTheLayout)
{
    std::ifstream in(kr7test::fixture("buffer/rawblocks.json"));
    Json::Value root;
    in >> root;
    ASSERT_EQ(root["cases"].size(), 4u);
    for (const Json::Value& c : root["cases"]) {
        SCOPED_TRACE(c["name"].asString());
        const Json::Value& s = c["setup"];
        RawChannelBlock dec;
        auto ac = std::make_shared<AcCollector>(s["slots"][0].asInt());
        auto dc = std::make_shared<DcCollector>(0);
        dec.AddAcListener(ac);
        dec.AddDcListener(dc);
        dec.SetBoardStatus(s["board_status"].asBool());
        ASSERT_TRUE(dec.Setup(header_from(s), s["header_first"].asBool(), false, false));
        EXPECT_EQ(ac->setupRate, s["rate"].asInt());
        for (const Json::Value& b : c["blocks"]) {
            const std::vector<uint8_t> raw = from_hex(b["hex"].asString());
            EXPECT_EQ(dec.CheckHeader(raw.data(), raw.size()), RawChannelBlock::HEADER_OK);
            EXPECT_EQ(RawChannelBlock::IsHeaderFirst(raw.data(), raw.size()), s["header_first"].asBool());
            ASSERT_TRUE(dec.Decode(raw.data(), raw.size()));
            const Json::Value& e = b["expect"];
            for (const std::string& ch : e["values"].getMemberNames()) {
                const int32_t k = std::stoi(ch);
                const Json::Value& want = e["values"][ch];
                ASSERT_EQ(dec.Values(k).size(), want.size());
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
            if (e.isMember("dc")) {
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(dec.DcMissing(k), e["dc"][k].isNull()) << "channel " << k;
                    EXPECT_EQ(dec.Status(k).dcMissing, e["dc"][k].isNull()) << "channel " << k;
                    if (!e["dc"][k].isNull()) {
                        EXPECT_DOUBLE_EQ(dec.DcValue(k), e["dc"][k].asDouble()) << "channel " << k;
                    }
                }
                EXPECT_EQ(dc->values.back(), dec.DcValue(0));
            } else {
                expect_reading(dec.Voltage(), e["voltage"], "voltage");
                expect_reading(dec.Temperature1(), e["temperature1"], "temperature 1");
                expect_reading(dec.Temperature2(), e["temperature2"], "temperature 2");
            }
        }
    }
}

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
    EXPECT_EQ(h.BytesPerGroup(), 49u);
    EXPECT_EQ(h.DataBytes(), 6272u);
    ASSERT_TRUE(dec.Setup(h, true, false, false));
    EXPECT_EQ(dec.SamplesPerRecord(), 1024u);
    EXPECT_EQ(dec.SettlingCount(), 3); // 65536 Hz

    h.sampleRate = 196608;
    ASSERT_TRUE(dec.Setup(h, true, false, true));
    EXPECT_EQ(dec.SamplesPerRecord(), 3072u); // three raw blocks
    EXPECT_EQ(dec.SettlingCount(), 9);
    std::vector<uint8_t> block(6272 + 16, 0);
    block[6] = 0x80; // sensor fault on channel 1, which has ICP
    std::copy_n("KR7", 3, block.begin());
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
    EXPECT_NEAR(dec.ElapsedTime(), 12 * 1024.0 / 196608, 1e-12);
    dec.Restart();
    EXPECT_EQ(dec.ElapsedTime(), 0.0);
}

TEST(RawChannelBlock, HeaderChecksAndSampleCoding)
{
    uint8_t h[16] = {'K', 'R', '7', 0, 0, 0, 0x80, 1, 2, 3, 4, 5, 6, 7, 8};
    h[15] = XorChecksum(h, 15);
    EXPECT_EQ(RawChannelBlock::CheckHeaderAt(h), RawChannelBlock::HEADER_OK);
    h[15] ^= 1;
    EXPECT_EQ(RawChannelBlock::CheckHeaderAt(h), RawChannelBlock::HEADER_CHECKSUM);
    h[15] ^= 1;
    h[0] = 'X';
    EXPECT_EQ(RawChannelBlock::CheckHeaderAt(h), RawChannelBlock::HEADER_SIGNATURE);

    RawChannelBlock dec;
    ASSERT_TRUE(dec.Setup(two_channels(), true, false, false));
    const double s = dec.Scale(0);
    EXPECT_DOUBLE_EQ(s, 0.0016450881958007813 / 100.0);
    struct Case {
        double value;
        uint8_t bytes[3];
    } cases[] = {{8388607.0 * s, {0xFF, 0xFF, 0x7F}}, {9e9 * s, {0xFF, 0xFF, 0x7F}},
                 {-9e9 * s, {0x01, 0x00, 0x80}},      {-1.9 * s, {0xFF, 0xFF, 0xFF}},
                 {1.9 * s, {0x01, 0x00, 0x00}},       {std::nan(""), {0, 0, 0}}};
    for (const Case& c : cases) {
        uint8_t b[3];
        EXPECT_TRUE(dec.EncodeSample(0, c.value, b));
        EXPECT_EQ(std::vector<uint8_t>(b, b + 3), std::vector<uint8_t>(c.bytes, c.bytes + 3)) << c.value;
    }
    uint8_t b[3];
    EXPECT_FALSE(dec.EncodeSample(4, 1.0, b));

    BoardReading r;
    r.Set(0x7530, 0x7530 * 0.02 - 273.15);
    EXPECT_EQ(temperature_text(r), L"326.9 \u00B0C");
    r.Set(0xE12C, 0.0);
    EXPECT_EQ(temperature_text(r), L"error I2C (0xe12c)");
    r.Set(0x8123, 0.0);
    EXPECT_EQ(temperature_text(r), L"error (0x8123)");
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
    const std::vector<uint8_t> block(6272 + 16, 0);
    for (const SetupCase& c : refused) {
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
    EXPECT_EQ(dec.CheckHeader(block.data(), 6272 + 15), RawChannelBlock::HEADER_SIGNATURE);
    EXPECT_FALSE(RawChannelBlock::IsHeaderFirst(block.data(), 3));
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
        std::vector<uint8_t> b(2 * 49 + 16, 0x11);
        ASSERT_TRUE(bad.Decode(b.data(), b.size()));
        for (double v : bad.Values(1))
            EXPECT_EQ(v, 0.0);
        EXPECT_NE(bad.Values(0)[0], 0.0);
        EXPECT_TRUE(bad.Status(1).fault) << sensitivity;
        EXPECT_FALSE(bad.Status(0).fault);
        uint8_t s[3];
        EXPECT_FALSE(bad.EncodeSample(1, 1.0, s));
    }
    EXPECT_TRUE(dec.Values(7).empty());
    EXPECT_FALSE(dec.SetDcSource(-1, nullptr));
}

TEST(RawChannelBlock, DcSourcesAndDelayedTachoPulses)
{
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
    b[7] = 0x7F; // channel 1's word 0x7FFF: missing
    b[8] = 0xFF;
    b.back() = 0b00000011; // tacho high in frames 0 and 1
    ASSERT_TRUE(dec.Decode(b.data(), b.size()));
    EXPECT_TRUE(dec.DcMissing(0));
    EXPECT_TRUE(is_undef(dec.DcValue(0)));
    EXPECT_EQ(dec.DcValue(1), 2.5);
    EXPECT_EQ(dec.PulsesA(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(dec.PulsesB(), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0})); // one rising edge
    source->value = 3.402823466e38f;
    ASSERT_TRUE(dec.Decode(b.data(), b.size()));
    EXPECT_TRUE(dec.DcMissing(1));
    EXPECT_TRUE(dec.Status(1).dcMissing);
}

} // namespace
} // namespace k7700
