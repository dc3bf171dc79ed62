// Samples per second through the channel's filter stages, to hold against
// scipy.signal.sosfilt running the same chains (tools/filterbank_bench.py
// runs both in one go and prints the ratio).
//
// BM_DecimationChain: 65536 Hz down to 2048 Hz, five factor-2 decimators
// (the 87-tap anti-aliasing FIR, then every second sample).
// BM_ChannelFilterBank: one channel at 65536 Hz serving three requests:
// 8192 Hz high-passed at 10 Hz with single integration, 2048 Hz high-passed
// at 2 Hz, and 8192 Hz low-passed at 1000 Hz. That is the five decimators,
// an integrating high-pass, a high-pass and a low-pass stage.
// Both process blocks of 4096 channel samples; items are channel samples.
// BM_FourChannelsHighPass/together: the four channels of a module at
// 65536 Hz, each high-passed at 10 Hz, as the module runs them (the banks
// processed together, equal stages side by side); /alone: each bank on its
// own, as before. Items are channel samples of all four channels.

#include "dsp/filterbank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kBlock = 4096;

void fill(std::vector<double>& x, int block)
{
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(0.01 * double(i + size_t(block) * x.size())) + 0.1 * std::sin(1.3 * double(i));
}

FilterRequest request(int fs, float f1, int integration, float f2)
{
    FilterRequest r;
    r.fs = fs;
    r.f1 = f1;
    r.integration = integration;
    r.f2 = f2;
    return r;
}

void run(benchmark::State& state, const std::vector<FilterRequest>& requests)
{
    std::vector<double> block(kBlock);
    IntegrationScale scale;
    ChannelFilterBank bank;
    bank.Reset(&scale, 65536, 0, block.data(), kBlock);
    for (const FilterRequest& r : requests) {
        const FilterNode* node = nullptr;
        if (!bank.Connect(r, node) || !node) {
            state.SkipWithError("request not served");
            return;
        }
    }
    int b = 0;
    fill(block, b);
    for (auto _ : state) {
        bank.ProcessAll();
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_DecimationChain(benchmark::State& state)
{
    run(state, {request(2048, 0.0f, 0, 0.0f)});
}

void BM_ChannelFilterBank(benchmark::State& state)
{
    run(state,
        {request(8192, 10.0f, 1, 0.0f), request(2048, 2.0f, 0, 0.0f), request(8192, 0.0f, 0, 1000.0f)});
}

// Four channels through one request's filters at 65536 S/s, each bank
// alone or the four together: a high-pass alone, or (lowPass) the 10 Hz
// integrating high-pass and the 25600 Hz low-pass after it, as the
// measuring chain filters each channel.
void four_channels(benchmark::State& state, bool lowPass)
{
    constexpr int kChannels = 4;
    const bool together = state.range(0) != 0;
    IntegrationScale scale;
    std::vector<std::vector<double>> blocks(kChannels, std::vector<double>(kBlock));
    std::vector<ChannelFilterBank> banks(kChannels);
    std::vector<ChannelFilterBank*> all;
    for (int c = 0; c < kChannels; ++c) {
        banks[size_t(c)].Reset(&scale, 65536, uint8_t(c), blocks[size_t(c)].data(), kBlock);
        FilterRequest r = lowPass ? request(65536, 10.0f, 1, 25600.0f) : request(65536, 10.0f, 0, 0.0f);
        r.channel = uint8_t(c);
        const FilterNode* node = nullptr;
        if (!banks[size_t(c)].Connect(r, node) || !node || node == &banks[size_t(c)].Root()) {
            state.SkipWithError("request not served");
            return;
        }
        fill(blocks[size_t(c)], c);
        all.push_back(&banks[size_t(c)]);
    }
    for (auto _ : state) {
        if (together) {
            ChannelFilterBank::ProcessAll(all.data(), all.size());
        } else {
            for (ChannelFilterBank* bank : all)
                bank->ProcessAll();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kChannels);
}

void BM_FourChannelsHighPass(benchmark::State& state)
{
    four_channels(state, false);
}

void BM_FourChannelsHighAndLowPass(benchmark::State& state)
{
    four_channels(state, true);
}

BENCHMARK(BM_DecimationChain);
BENCHMARK(BM_ChannelFilterBank);
BENCHMARK(BM_FourChannelsHighPass)->ArgName("together")->Arg(0)->Arg(1);
BENCHMARK(BM_FourChannelsHighAndLowPass)->ArgName("together")->Arg(0)->Arg(1);

} // namespace
