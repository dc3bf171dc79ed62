#pragma once
// The modules of the instrument play the generator files of one folder (the
// program's own sources otherwise), for the tests that measure generated
// signals through the engine.

#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "engine/hwmodul.h"
#include "engine/sources/signalsourcegenerator.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace modultest
{

// Holds the first block of the generators' readings for a test: while it
// is closed, every reading that starts waits before its first block until
// the test lets it through, so that the measurement a key started is still
// running when the test looks at it, however long the key's own handling
// took on a loaded machine. A stop of the reading ends its wait.
class FirstBlockGate
{
  public:
    // Readings that start from now on wait.
    void Close()
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        passes_ = 0;
    }
    // One reading, waiting now or the next to come, goes on; the gate stays
    // closed for the ones after it.
    void LetOneThrough()
    {
        std::lock_guard guard(lock_);
        ++passes_;
        changed_.notify_all();
    }
    // Every reading goes on, now and later.
    void Open()
    {
        std::lock_guard guard(lock_);
        closed_ = false;
        changed_.notify_all();
    }
    // Before a reading's first block (on its reading thread): returns when
    // the gate lets it through or `stopped` holds.
    void Pass(const std::function<bool()>& stopped)
    {
        std::unique_lock guard(lock_);
        while (closed_ && passes_ == 0) {
            if (stopped())
                return;
            changed_.wait_for(guard, std::chrono::milliseconds(5));
        }
        if (closed_)
            --passes_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool closed_ = false;
    int passes_ = 0;
};

// A generator that hands its blocks on no faster than `pace` times a
// board's rate (0: as fast as they are taken): a reading of some seconds of
// signal takes at least those seconds / `pace`. With a gate, each reading's
// first block waits for it, and the pace counts from there.
class PacedGenerator : public SignalSourceGenerator
{
  public:
    explicit PacedGenerator(double pace, std::shared_ptr<FirstBlockGate> gate = nullptr)
        : pace_(pace), gate_(std::move(gate))
    {
    }
    // The reading thread calls this class's ReadBlock: it stops here, before
    // the override is gone.
    ~PacedGenerator() override { StopReading(); }

    bool StartTransfer(int32_t argument) override
    {
        blocks_ = 0;
        return SignalSourceGenerator::StartTransfer(argument);
    }

  protected:
    bool ReadBlock(uint8_t* buffer, uint32_t length) override
    {
        using Clock = std::chrono::steady_clock;
        if (blocks_ == 0) {
            if (gate_)
                gate_->Pass([this] { return IsStopRequested(); });
            start_ = Clock::now();
        }
        if (!SignalSourceGenerator::ReadBlock(buffer, length))
            return false;
        ++blocks_;
        if (pace_ <= 0)
            return true;
        const double rate = pace_ * std::max<int32_t>(GetRecordHeader().sampleRate, 1);
        const std::chrono::duration<double> signal(static_cast<double>(blocks_) * DataBlockSamples() / rate);
        const Clock::time_point due = start_ + std::chrono::duration_cast<Clock::duration>(signal);
        // In short steps, so that a stop is not held up.
        for (Clock::time_point now = Clock::now(); now < due && !IsStopRequested(); now = Clock::now())
            std::this_thread::sleep_for(std::min<Clock::duration>(due - now, std::chrono::milliseconds(5)));
        return true;
    }

  private:
    const double pace_;
    const std::shared_ptr<FirstBlockGate> gate_;
    uint64_t blocks_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// `pace` above 0: the generators run at most at that many times the boards'
// rate (PacedGenerator); 0: as fast as the engine takes their blocks. With
// `gate`, each reading's first block waits for it.
inline void play_generators_from(const std::wstring& folder, double pace = 0,
                                 std::shared_ptr<FirstBlockGate> gate = nullptr)
{
    KR7Device::SetSourceFactory([folder, pace, gate](ModulSettings& modul) {
        std::unique_ptr<SignalSource> source;
        if ((pace > 0 || gate) && modul.sourceKind == SOURCE_GENERATOR)
            source = std::make_unique<PacedGenerator>(pace, gate);
        else
            source = HwModul::CreateSource(modul);
        if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
            generator->SetGeneratorFolder(folder);
        return source;
    });
}

} // namespace modultest
