#pragma once
// A record folder for the record preview tests, opened in a player: AC
// channels 1 and 3, DC channel 2 and the tacho, 8 groups (64 sample
// instants) per block. The AC channels carry a slow ramp with a ripple
// (channel 1) and its negative (channel 3); the "preview" file holds one
// point per block, so records of more than 1000 blocks are previewed from
// it. With blocks = 0 the folder has no "data".

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/recordheader.h"
#include "device/instrument/instrument.h"
#include "model/buffer/recordplayer.h"
#include "model/buffer/recordpreview.h"
#include "tests/support/discovered_instrument.h"
#include "tests/support/fixtures.h"

namespace kr7test
{

inline k7700::RecordHeader preview_record_header()
{
    k7700::RecordHeader header;
    header.sampleRate = 32768;
    header.groups = 8;
    header.channelOn[0] = 1;
    header.channelOn[2] = 1;
    header.slots[0] = 0;
    header.slots[1] = 2;
    header.slots[2] = 1;
    header.slots[3] = 3;
    header.dcOn[1] = true;
    header.sensorTypes[1].sensitivity = 2.0f;
    header.tachoOn = true;
    return header;
}

struct PreviewRecord {
    k7700::RecordHeader header = preview_record_header();
    TempDir dir;
    int64_t blocks;
    std::shared_ptr<k7700::RecordPlayer> player = std::make_shared<k7700::RecordPlayer>();

    explicit PreviewRecord(int64_t blockCount) : blocks(blockCount)
    {
        const int64_t s = static_cast<int64_t>(header.SamplesPerBlock());
        std::string data, preview;
        for (int64_t b = 0; b < blocks; ++b) {
            std::vector<int32_t> samples[4];
            std::vector<uint8_t> tacho;
            for (int64_t l = 0; l < s; ++l) {
                const int64_t k = b * s + l;
                const int32_t value = static_cast<int32_t>(k / 4 + (k % 16) * 40);
                samples[0].push_back(value);
                samples[2].push_back(-value);
                tacho.push_back(k % 50 == 3 ? 1 : 0);
            }
            const int16_t dc[4] = {0, static_cast<int16_t>(100 + b % 50), 0, 0};
            const std::vector<uint8_t> block =
                k7700::EncodeRecordBlock(header, samples, tacho, dc, static_cast<uint8_t>(b));
            data.append(block.begin(), block.end());
            // speed, DC 2, channel 1 min and max, channel 3 min and max
            const float point[6] = {float(b % 7),    float(b % 50),    float(b) - 3.0f,
                                    float(b) + 3.0f, -float(b) - 3.0f, -float(b) + 3.0f};
            preview.append(reinterpret_cast<const char*>(point), sizeof(point));
        }
        if (blocks > 0)
            write_bytes(dir / "data", data);
        write_bytes(dir / "preview", preview);
        player->Open(dir.path().wstring(), header);
    }

    // Builds the preview and waits until its columns are computed.
    void BuildPreview()
    {
        player->RebuildPreview();
        WaitForPreview();
    }
    void WaitForPreview()
    {
        while (player->GetPreview().IsRunning())
            std::this_thread::yield();
    }
};

// The record played back by the instrument's first module while the object
// lives, its preview computed; the module goes back to the board after.
struct PlayingRecord {
    PreviewRecord record;
    explicit PlayingRecord(int64_t blocks, const std::wstring& name = L"Rec_01") : record(blocks)
    {
        // An instrument without boards, as the program sizes one: its one
        // module plays the record.
        kr7test::discover_instrument(0);
        Instrument& instrument = GlobalInstrument();
        instrument.GetModul(0)->SetRecordSource(record.player, name);
        record.BuildPreview();
    }
    ~PlayingRecord() { GlobalInstrument().CloseSources(); }
    PlayingRecord(const PlayingRecord&) = delete;
    PlayingRecord& operator=(const PlayingRecord&) = delete;
    k7700::RecordPlayer& player() { return *record.player; }

  private:
};

} // namespace kr7test
