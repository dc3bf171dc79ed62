// Decoding of board data blocks through the data handler: eight channels
// (two boards of four) at the boards' top rate of 196608 Hz, each block
// handed over in chunks of the live sources' ring size, assembled, decoded,
// checked for overloads and ICP faults, and (second case) passed through the
// codec's DC canceller on every channel.
// The counter "x_realtime" is seconds of signal per second of processing;
// the target is at least 100.

#include "device/boarddatahandler.h"
#include "device/status/instrumentstatus.h"
#include "tests/device/boardblocks_testutil.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

constexpr int32_t kRate = 196608;
constexpr int kBoards = 2;
constexpr int kBlocksPerStream = 24; // eight processing blocks of three board blocks

int32_t tone(int channel, uint64_t sample)
{
    const double t = static_cast<double>(sample) / kRate;
    return static_cast<int32_t>(2000000.0 * std::sin(2.0 * M_PI * (120.0 + 37.0 * channel) * t)) +
           static_cast<int32_t>((sample * 2654435761u) % 64);
}

void BM_DecodeEightChannelsTopRate(benchmark::State& state)
{
    const k7700::RecordHeader header = boardtest::make_header(4, kRate);
    // One byte stream per board: blocks back to back.
    std::vector<uint8_t> stream;
    boardtest::BlockContent content;
    content.counts = tone;
    content.icpBits = 0x20;
    for (int n = 0; n < kBlocksPerStream; ++n) {
        content.number = static_cast<uint8_t>(n);
        const std::vector<uint8_t> block = boardtest::make_block(header, n * 8192u, content);
        stream.insert(stream.end(), block.begin(), block.end());
    }

    InstrumentStatus status[kBoards];
    BoardDataHandler handlers[kBoards];
    boardtest::ChunkSource first(header);
    boardtest::ChunkSource second(header);
    boardtest::ChunkSource* sources[kBoards] = {&first, &second};
    for (int b = 0; b < kBoards; ++b) {
        sources[b]->codecCanceller = state.range(0) != 0;
        status[b].Reset(true, b, L"Board", L"KR7_BENCH");
        if (!handlers[b].Setup(*sources[b], &status[b], nullptr, true)) {
            state.SkipWithError("set-up refused");
            return;
        }
        handlers[b].ResetForStart();
    }

    uint64_t samples = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBoards; ++b) {
            for (size_t at = 0; at < stream.size(); at += SignalSource::kLiveBlockLength) {
                const uint8_t* p = stream.data() + at;
                uint32_t left = static_cast<uint32_t>(
                    std::min<size_t>(SignalSource::kLiveBlockLength, stream.size() - at));
                while (handlers[b].Append(p, left))
                    handlers[b].Distribute();
            }
            benchmark::DoNotOptimize(handlers[b].Samples(3)[100]);
        }
        samples += static_cast<uint64_t>(kBlocksPerStream) * 8192u;
    }
    // Both boards run side by side: one board's samples are the signal time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(samples) / kRate, benchmark::Counter::kIsRate);
}
// Argument 0: decoding alone; 1: with the codec canceller on every channel.
BENCHMARK(BM_DecodeEightChannelsTopRate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
