#pragma once
// Keeps a measurement that runs from a finite signal source (a recording, a
// file, a generator) at real-time speed, and lets the user hear one channel
// of it. The measuring module calls Tick on every poll of its loop: while an
// audio player plays a channel, the player's output queue paces the loop;
// otherwise the pacer sleeps until one block's duration has passed since the
// previous poll.

#include "device/links/audioplayer.h"
#include "model/buffer/listenselector.h"
#include "platform/sys/sync.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What the pacer reads of the measuring module's record. Owned and kept
// current by the module; the sample buffers must hold the current block
// whenever Tick runs.
struct PacerModuleRecord {
    int32_t samplingRate = 0; // Hz, of the record header
    float rateDivisor = 1.0f;
    uint32_t blockLength = 0; // samples per block
    uint32_t sampleCount = 0; // samples in each channel buffer
    // Per channel of the module: its sample buffer and its sensor's
    // sensitivity (mV per unit); both lists have one entry per channel.
    std::vector<const double*> samples;
    std::vector<double> sensitivity;
};

class PlaybackPacer
{
  public:
    PlaybackPacer();
    ~PlaybackPacer();
    PlaybackPacer(const PlaybackPacer&) = delete;
    PlaybackPacer& operator=(const PlaybackPacer&) = delete;

    // At the start of a measurement. `module` and `selector` (may be null)
    // are not owned and must outlive the measurement.
    void Start(const PacerModuleRecord* module, ListenSelector* selector, bool enabled);
    // On every poll of the measuring loop.
    void Tick();
    void Pause();
    void Resume();
    void StopPlayer();

    static constexpr uint32_t SleepStepMs = 10;

  private:
    void DropPlayer();
    void ChoosePlayer();
    void MakePlayer(int32_t wanted);

    // `lock` guards every member below it; `enabled` is also read without it
    // by the early return of Tick.
    std::atomic<bool> enabled{false};
    sys::CriticalSection lock;
    bool paused = true;
    int32_t channel = -1;
    std::unique_ptr<AudioPlayer> player;
    bool failed = false;
    AudioStatus status;
    const PacerModuleRecord* module = nullptr;
    ListenSelector* selector = nullptr;
    uint32_t lastTick = 0;      // ms, tick count of the previous poll
    uint32_t blockDuration = 0; // ms
};
