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
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace modultest
{

// A generator that hands its blocks on no faster than `pace` times a
// board's rate: a reading of some seconds of signal takes at least those
// seconds / `pace`, so a test can see it running after the key that started
// it, however fast the machine.
class PacedGenerator : public SignalSourceGenerator
{
  public:
    explicit PacedGenerator(double pace) : pace_(pace) {}
    // The reading thread calls this class's ReadBlock: it stops here, before
    // the override is gone.
    ~PacedGenerator() override { StopReading(); }

    bool StartTransfer(int32_t argument) override
    {
        blocks_ = 0;
        start_ = std::chrono::steady_clock::now();
        return SignalSourceGenerator::StartTransfer(argument);
    }

  protected:
    bool ReadBlock(uint8_t* buffer, uint32_t length) override
    {
        if (!SignalSourceGenerator::ReadBlock(buffer, length))
            return false;
        ++blocks_;
        using Clock = std::chrono::steady_clock;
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
    uint64_t blocks_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// `pace` above 0: the generators run at most at that many times the boards'
// rate (PacedGenerator); 0: as fast as the engine takes their blocks.
inline void play_generators_from(const std::wstring& folder, double pace = 0)
{
    KR7Device::SetSourceFactory([folder, pace](ModulSettings& modul) {
        std::unique_ptr<SignalSource> source;
        if (pace > 0 && modul.sourceKind == SOURCE_GENERATOR)
            source = std::make_unique<PacedGenerator>(pace);
        else
            source = HwModul::CreateSource(modul);
        if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
            generator->SetGeneratorFolder(folder);
        return source;
    });
}

} // namespace modultest
