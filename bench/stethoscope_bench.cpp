// The stethoscope's audio path as the page runs it: the listening engine on
// the demonstration generator (channel 1 silent, channel 2 a tone) playing
// through the program's player into the null output, which consumes the
// sound at the format's pace by the clock.
//
// BM_ChannelChangeLatency: from the channel key (the routing handed to the
// running engine) to the moment the new channel's first samples leave the
// output, i.e. the time until they are written plus the sound queued before
// them (the running player drops the old channel's queued sound at the key).
// Counter "latency_ms" and its ratio to the 100 ms goal,
// "latency_per_limit" (below 1 meets it).
//
// BM_UnderrunsOverAMinute: 60 s of playing; "underruns" counts the times the
// output ran dry (it had played everything written to it) before a block
// arrived, after playing had begun. The latency benchmark counts them too,
// over its channel keys.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/instrument/modulsettings.h"
#include "device/links/audiooutput.h"
#include "device/links/audioplayer.h"
#include "engine/hwmodul.h"
#include "engine/measenginestethoscope.h"
#include "engine/sources/signalsourcegenerator.h"

namespace
{

using Clock = std::chrono::steady_clock;
constexpr double kLatencyLimitMs = 100.0;

// Shared with the player the engine makes: when the tone of channel 2
// first reaches the output after the channel key.
struct Watch {
    std::mutex lock;
    class WatchedOutput* output = nullptr;
    int underruns = 0;
    bool armed = false;
    Clock::time_point keyTime;
    double latencyMs = -1.0;
    // The new channel is written but its output has not begun to play.
    bool waitingForPlay = false;
};

// The null output, watched: every write's time, where it lands ahead of
// the play position (a player may write over queued sound it drops), and
// whether the output had played past that place before it.
class WatchedOutput : public NullAudioOutput
{
  public:
    explicit WatchedOutput(Watch& watch) : watch_(watch) {}
    bool Create(uint32_t rate, uint32_t channels, uint32_t bufferBytes) override
    {
        bytesPerSecond_ = rate * channels * 2;
        bufferBytes_ = bufferBytes;
        end_ = 0;
        started_ = false;
        return NullAudioOutput::Create(rate, channels, bufferBytes);
    }
    bool Play() override
    {
        if (!started_) {
            started_ = true;
            playStart_ = Clock::now();
            std::lock_guard<std::mutex> guard(watch_.lock);
            if (watch_.waitingForPlay && watch_.output == this) {
                // What was queued before it plays first.
                watch_.latencyMs = Seconds(playStart_ - watch_.keyTime) * 1000.0;
                watch_.waitingForPlay = false;
            }
        }
        return NullAudioOutput::Play();
    }
    bool SetPlayPosition(uint32_t bytes) override
    {
        if (!started_)
            end_ = bytes; // pre-buffering starts over there
        return NullAudioOutput::SetPlayPosition(bytes);
    }
    bool Write(uint32_t offset, const uint8_t* data, uint32_t bytes) override
    {
        // The write's place in the endless stream: at the end of what was
        // written, or that far before it.
        const uint64_t back =
            bufferBytes_ == 0 ? 0 : (end_ % bufferBytes_ + bufferBytes_ - offset) % bufferBytes_;
        const double start = static_cast<double>(end_ - back);
        if (started_) {
            const double played = Seconds(Clock::now() - playStart_) * bytesPerSecond_;
            if (played > start)
                ++underruns;
            queuedSeconds = std::max(0.0, (start - played) / bytesPerSecond_);
        } else {
            queuedSeconds = start / std::max(bytesPerSecond_, 1u);
        }
        end_ = end_ - back + bytes;
        return NullAudioOutput::Write(offset, data, bytes);
    }
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    std::atomic<int> underruns{0};
    double queuedSeconds = 0.0; // sound ahead of the last write

    bool Started() const { return started_; }

  private:
    Watch& watch_;
    uint32_t bytesPerSecond_ = 0;
    uint32_t bufferBytes_ = 0;
    uint64_t end_ = 0; // the end of the written sound, counted from the start of play
    bool started_ = false;
    Clock::time_point playStart_;
};

class WatchedPlayer : public AudioPlayer
{
  public:
    WatchedPlayer(Watch& watch, std::unique_ptr<WatchedOutput> output)
        : AudioPlayer(std::unique_ptr<AudioOutput>(output.get())), watch_(watch), output_(output.release())
    {
        std::lock_guard<std::mutex> guard(watch_.lock);
        watch_.output = output_;
    }
    ~WatchedPlayer() override
    {
        std::lock_guard<std::mutex> guard(watch_.lock);
        watch_.underruns += output_->underruns;
        if (watch_.output == output_)
            watch_.output = nullptr;
    }
    bool Start(uint32_t rate, double speed, uint32_t count, const double* samples, double scale,
               const double* samples2, double scale2, bool finite, AudioStatus& status) override
    {
        samples_ = samples;
        count_ = count;
        return AudioPlayer::Start(rate, speed, count, samples, scale, samples2, scale2, finite, status);
    }
    bool Reroute(const double* samples, double scale, const double* samples2, double scale2) override
    {
        const bool ok = AudioPlayer::Reroute(samples, scale, samples2, scale2);
        if (ok)
            samples_ = samples;
        return ok;
    }
    bool Feed(AudioStatus& status) override
    {
        double peak = 0.0;
        for (uint32_t i = 0; samples_ && i < count_; ++i)
            peak = std::max(peak, std::fabs(samples_[i]));
        const bool ok = AudioPlayer::Feed(status);
        std::lock_guard<std::mutex> guard(watch_.lock);
        if (watch_.armed && peak > 0.0) {
            // Playing already: the block leaves after the sound queued
            // before it; else when the output begins to play.
            const double written = WatchedOutput::Seconds(Clock::now() - watch_.keyTime);
            if (output_->Started())
                watch_.latencyMs = (written + output_->queuedSeconds) * 1000.0;
            else
                watch_.waitingForPlay = true;
            watch_.armed = false;
        }
        return ok;
    }

  private:
    Watch& watch_;
    WatchedOutput* output_; // owned by the player's base
    const double* samples_ = nullptr;
    uint32_t count_ = 0;
};

// The engine on the generator: channel 1 silent, channel 2 a tone.
struct Rig {
    std::filesystem::path folder;
    ModulSettings modul;
    Watch watch;
    std::unique_ptr<MeasEngineStethoscope> engine;

    bool Start()
    {
        folder =
            std::filesystem::temp_directory_path() / ("kr7_stethoscope_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "demo.json") << R"({"AC1": {"type": "sine", "ampl": 0, "freq": 640},)"
                                            << R"( "AC2": {"type": "sine", "ampl": 50, "freq": 1000}})";
        modul.SetGeneratorSource(L"demo.json");
        SetAudioPlayerFactory([this] {
            return std::make_unique<WatchedPlayer>(watch, std::make_unique<WatchedOutput>(watch));
        });
        std::unique_ptr<SignalSource> source = HwModul::CreateSource(modul);
        auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get());
        if (!generator)
            return false;
        generator->SetGeneratorFolder(folder.wstring());
        engine = std::make_unique<MeasEngineStethoscope>(false);
        std::vector<CString> errors;
        return engine->InitWithSource(errors, {0}, &modul, std::move(source)) && engine->Start();
    }
    // Stops the engine; the output's underruns since it started.
    int Underruns()
    {
        engine->Stop();
        std::lock_guard<std::mutex> guard(watch.lock);
        return watch.underruns + (watch.output ? watch.output->underruns.load() : 0);
    }
    ~Rig()
    {
        if (engine)
            engine->Stop();
        engine.reset();
        SetAudioPlayerFactory(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_ChannelChangeLatency(benchmark::State& state)
{
    Rig rig;
    if (!rig.Start()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // playing, channel 1
    double total = 0.0, worst = 0.0;
    int changes = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> guard(rig.watch.lock);
            rig.watch.armed = true;
            rig.watch.waitingForPlay = false;
            rig.watch.latencyMs = -1.0;
            rig.watch.keyTime = Clock::now();
        }
        rig.engine->SetSelection({1});
        double latency = -1.0;
        const auto limit = Clock::now() + std::chrono::seconds(5);
        while (latency < 0.0 && Clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> guard(rig.watch.lock);
            latency = rig.watch.latencyMs;
        }
        if (latency < 0.0) {
            state.SkipWithError("the new channel never reached the output");
            return;
        }
        state.SetIterationTime(latency / 1000.0);
        total += latency;
        worst = std::max(worst, latency);
        ++changes;
        // Back to the silent channel for the next key.
        rig.engine->SetSelection({0});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    state.counters["underruns"] = rig.Underruns();
    state.counters["latency_ms"] = total / std::max(changes, 1);
    state.counters["worst_ms"] = worst;
    state.counters["latency_per_limit"] = total / std::max(changes, 1) / kLatencyLimitMs;
}
BENCHMARK(BM_ChannelChangeLatency)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_UnderrunsOverAMinute(benchmark::State& state)
{
    Rig rig;
    if (!rig.Start()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(60));
    state.counters["underruns"] = rig.Underruns();
}
BENCHMARK(BM_UnderrunsOverAMinute)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
