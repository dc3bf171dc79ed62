#pragma once
// The device behind the stethoscope and ultrasound pages: it measures the
// instrument's first module, lets the user listen to one or two of its
// channels and keeps a level per channel, without filling data buffers. In
// ultrasound mode the first selected channel is sampled at 196608 Hz and its
// 30 to 50 kHz band is mixed down into the audible range and played; the
// page also gets the band's peak, crest factor and sample lists.
//
// Threads: the page calls the public operations; the device's loop thread
// runs OnSetupDone, OnBlock and OnLoopEnd. lock_ serialises them and guards
// every member below it.

#include "core/base/valuebardata.h"
#include "device/kr7device.h"
#include "device/links/audioplayer.h"
#include "device/links/playbackpacer.h"
#include "engine/ultrasounddemodulator.h"
#include "platform/sys/cstring.h"
#include "platform/sys/sync.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MeasEngineStethoscope : public KR7Device
{
  public:
    static constexpr int kChannels = 4;
    static constexpr int32_t kUltrasoundRate = 196608;
    static constexpr int32_t kStethoscopeRate = 65536;
    static constexpr uint32_t kMsgMeasStopped = 0x8008; // wParam 0, lParam 1

    explicit MeasEngineStethoscope(bool ultrasound);
    ~MeasEngineStethoscope() override;

    // Called once the measuring loop has ended after Start: the page's main
    // window gets kMsgMeasStopped.
    void SetStoppedNotice(std::function<void()> notice) { stoppedNotice_ = std::move(notice); }

    // Makes the source of the instrument's first module and asks it for the
    // channels to hear; false with the error texts.
    bool Init(std::vector<CString>& errors, const std::vector<uint8_t>& selection);
    // Binds `modul` and `source` instead (tests and other owners).
    bool InitWithSource(std::vector<CString>& errors, const std::vector<uint8_t>& selection,
                        ModulSettings* modul, std::unique_ptr<SignalSource> source);
    bool Start();
    void Stop();
    void SetSelection(const std::vector<uint8_t>& selection);
    void SetSpeed(double speed, double speed2);
    void GetPlayState(int32_t& state);
    void GetUltrasoundResult(UltrasoundResult& result);
    // The peak-hold records of the first `count` channels; each peak then
    // restarts from the channel's current value.
    void GetChannelValues(ValueBarData* records, int count);
    void ReleasePlayback();
    // The name of the audio failure that ended the playback while it
    // played, or why the board's values left nothing to play; empty while
    // neither happened. A new Init forgets it.
    CString GetAudioError();

    void OnSetupDone() override;
    void OnBlock() override;
    void OnLoopEnd() override;

    bool IsUltrasound() const { return ultrasound_; }
    // For the page's and the tests' eyes.
    bool IsPlaybackDirty();
    bool HasPlayer();
    bool HasPacer();
    double GetUnitFactor();

  private:
    void ResetForInit(const std::vector<uint8_t>& selection);
    bool PrepareSession(std::vector<CString>& errors);
    void RebuildPlayback();
    void MarkDirty();
    void ReleasePlaybackLocked();

    const bool ultrasound_;
    std::function<void()> stoppedNotice_;
    std::atomic<bool> noticeArmed_{false};
    sys::CriticalSection lock_;
    bool dirty_ = true;
    std::atomic<bool> stopped_{false};
    std::vector<uint8_t> selection_;
    double speed_[2] = {1.0, 1.0};
    ValueBarData peak_[kChannels];
    ValueBarData current_[kChannels];
    std::shared_ptr<AudioPlayer> player_; // shared with the pacing wait of OnBlock
    double playerSpeed_ = 1.0;            // the speed player_ was started with
    AudioStatus playerStatus_;
    // Why the playback ended while it played, or why it could not start
    // (a board value that leaves no rate to play at); empty while neither.
    std::wstring audioError_;
    std::unique_ptr<PlaybackPacer> pacer_;
    PacerModuleRecord pacerRecord_;
    std::unique_ptr<UltrasoundDemodulator> demodulator_;
    UltrasoundResult result_;
    double unitFactor_ = 0.001;
};
