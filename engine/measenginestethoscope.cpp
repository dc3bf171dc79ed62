/*
 * Plays one or two channels of a module as sound while a measurement runs, and keeps a level and a
 * held peak per channel. Init or InitWithSource prepares the source and its channel request, Start
 * runs the loop, and the loop calls OnSetupDone, OnBlock and OnLoopEnd. Changes of selection or
 * speed do not touch the player's set-up directly: they raise dirty_, and the next OnBlock
 * rebuilds the playback on the loop thread before it feeds the player. lock_ is released wherever
 * one thread waits for the other.
 */
#include "engine/measenginestethoscope.h"

#include "core/base/unitconv.h"
#include "core/base/units.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "dsp/audioresample.h"
#include "dsp/coeffiles.h"
#include "engine/sources/signalsource.h"
#include "platform/sys/codepage.h"
#include "text/errortexts.h"
#include "text/langtexts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{

// The rate the samples play at: the header's sample rate divided by the
// board's rate divisor. A board reports 1.0 there and a source without a
// board keeps 1.0. A divisor that is not a number above 0, or that leaves a
// rate the player cannot play live as it is, is no board's: 0 then.
double played_rate(uint32_t sampleRate, float divisor)
{
    if (!std::isfinite(divisor) || !(divisor > 0.0f))
        return 0.0;
    // For example 65536 Hz with a divisor of 2.0 plays at 32768 Hz. The refusal value is an exact
    // 0.0, so RebuildPlayback can test for it with ==.
    const double rate = sampleRate / static_cast<double>(divisor);
    return rate >= AudioPlayer::kMinOutputRate && rate <= AudioPlayer::kMaxOutputRate ? rate : 0.0;
}

} // namespace

MeasEngineStethoscope::MeasEngineStethoscope(bool ultrasound) : ultrasound_(ultrasound) {}

MeasEngineStethoscope::~MeasEngineStethoscope()
{
    // The loop thread runs this object's hooks: it ends before the members go.
    StopMeasLoop();
    // Taken after the loop has been stopped, because OnBlock and OnLoopEnd need the same lock and
    // could not finish while it is held here.
    std::lock_guard<sys::CriticalSection> guard(lock_);
    ReleasePlaybackLocked();
    // Goes after the player, which in ultrasound mode was started on the demodulator's mixed
    // buffer.
    demodulator_.reset();
}

bool MeasEngineStethoscope::Init(std::vector<CString>& errors, const std::vector<uint8_t>& selection)
{
    Instrument& instrument = GlobalInstrument();
    ModulSettings* modul = instrument.GetModulCount() > 0 ? instrument.GetModul(0) : nullptr;
    std::lock_guard<sys::CriticalSection> guard(lock_);
    // The reset comes first, so a failed device init leaves the old playback gone and the new
    // selection already stored.
    ResetForInit(selection);
    int32_t code = 0;
    if (!KR7Device::Init(modul, false, 0, false, code, errors))
        return false;
    return PrepareSession(errors);
}

// Takes over the source. A refused binding gives the same error text as a refused channel request
// in PrepareSession.
bool MeasEngineStethoscope::InitWithSource(std::vector<CString>& errors,
                                           const std::vector<uint8_t>& selection, ModulSettings* modul,
                                           std::unique_ptr<SignalSource> source)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    ResetForInit(selection);
    if (!KR7Device::InitWithSource(modul, std::move(source))) {
        errors.push_back(DeviceErrorText(9));
        return false;
    }
    return PrepareSession(errors);
}

void MeasEngineStethoscope::ResetForInit(const std::vector<uint8_t>& selection)
{
    ReleasePlaybackLocked();
    selection_ = selection;
    speed_[0] = 1.0;
    // Must follow ReleasePlaybackLocked, which lowers the flag; otherwise the first block would
    // find nothing to build.
    dirty_ = true;
    for (int c = 0; c < kChannels; ++c) {
        peak_[c].Reset();
        current_[c].Reset();
    }
    playerStatus_ = AudioStatus{};
    audioError_.clear();
}

// Runs with lock_ held by both callers. Each check that fails adds its text to errors and returns
// before SetChannels, so the source is not given a request that cannot be served.
bool MeasEngineStethoscope::PrepareSession(std::vector<CString>& errors)
{
    SignalSource* source = Source();
    source->SetRepeat(true); // stored signals play in a loop
    TriggerInput& trigger = Trigger();
    trigger.external = 0;
    trigger.tacho = 0;
    trigger.manual = 0;
    trigger.amplitude = 0;

    k7700::SignalSourceSettings& request = SourceRequest();
    // The band filters of ultrasound are read from coefficient files: one
    // that cannot serve is said now, as a measurement's start says it,
    // instead of playing silence.
    if (ultrasound_) {
        const std::string failure = SignalAnalysis::check_coef_files(UltrasoundDemodulator::CoefFiles());
        if (!failure.empty()) {
            errors.push_back(CString(sys::utf8_to_wide(failure).c_str()));
            return false;
        }
    }
    // A stored signal plays at its own rate: one below what ultrasound
    // needs is said at once, with both rates.
    if (ultrasound_ && !source->CanDeliverSampleRate(kUltrasoundRate) &&
        source->GetDefaultSampleRate() < kUltrasoundRate) {
        // Both conditions count: a source fixed at 65536 Hz is refused, while one fixed at 204800
        // Hz passes although it cannot deliver exactly 196608 Hz. Playback later takes the rate
        // from the record header, not from the request.
        CString text;
        text.Format(L"The sampling rate of the signal source (%d Hz) is below what ultrasound needs (%d Hz)",
                    static_cast<int>(source->GetDefaultSampleRate()), static_cast<int>(kUltrasoundRate));
        errors.push_back(text);
        return false;
    }
    // An unpaced source keeps its own rate in stethoscope mode; other sources are asked for 65536
    // Hz.
    if (ultrasound_)
        request.sampleRate = kUltrasoundRate;
    else
        request.sampleRate = source->IsUnpaced() ? source->GetDefaultSampleRate() : kStethoscopeRate;
    bool any = false;
    for (int c = 0; c < kChannels; ++c) {
        // Ultrasound hears the channel the first entry names (not reduced
        // to the module); the stethoscope every channel the source has.
        const bool on =
            ultrasound_ ? !selection_.empty() && selection_[0] == c : source->IsAcChannelAvailable(c);
        request.acOn[c] = on;
        request.dcOn[c] = false;
        any = any || on;
    }
    request.tachoOn = false;
    // In ultrasound mode an empty selection ends here, and so does a first entry above 3: entry 5
    // equals no c from 0 to 3, so no channel is switched on.
    if (!any) {
        errors.push_back(CString(lang::Messages::RecordAllChannelsOff().c_str()));
        return false;
    }
    if (!source->SetChannels(request)) {
        errors.push_back(DeviceErrorText(9));
        return false;
    }
    return true;
}

bool MeasEngineStethoscope::Start()
{
    // Both flags are set before the loop starts, since its thread may run a block or even end
    // before StartMeasLoop returns. A failed start disarms the notice again, so the page is not
    // told of a loop that did not run.
    stopped_ = false;
    noticeArmed_ = true;
    if (!StartMeasLoop()) {
        noticeArmed_ = false;
        return false;
    }
    return true;
}

void MeasEngineStethoscope::Stop()
{
    {
        std::lock_guard<sys::CriticalSection> guard(lock_);
        if (player_)
            player_->Stop();
        // From here on OnBlock skips the wait for the player and writes zero levels.
        stopped_ = true;
    }
    // Called without lock_, because a block in progress and OnLoopEnd both need it; holding it
    // here could leave the two threads waiting for each other.
    Terminate(false);
    std::lock_guard<sys::CriticalSection> guard(lock_);
    // Covers the case that no block ran after stopped_ was set. Scale, unit and flags stay, so the
    // page shows zero in the right unit.
    for (int c = 0; c < kChannels; ++c) {
        peak_[c].value = 0.0;
        current_[c].value = 0.0;
    }
}

void MeasEngineStethoscope::SetSelection(const std::vector<uint8_t>& selection)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    // An unchanged selection must not raise dirty_, or the sound would be interrupted for nothing.
    if (selection != selection_) {
        selection_ = selection;
        MarkDirty();
    }
}

// A speed that differs from playerSpeed_ rules out Reroute, so the next block releases the running
// player and starts a new one.
void MeasEngineStethoscope::SetSpeed(double speed, double speed2)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    if (speed != speed_[0]) {
        speed_[0] = speed;
        speed_[1] = speed2;
        MarkDirty();
    }
}

// Call with lock_ held, as it reads player_.
void MeasEngineStethoscope::MarkDirty()
{
    dirty_ = true;
    // The loop thread may be waiting for room in the queue: it makes the
    // change at once instead of after the queued sound has played.
    if (player_)
        player_->Interrupt();
}

void MeasEngineStethoscope::GetPlayState(int32_t& state)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    SignalSource* source = Source();
    // The state is also -1 between Start and the first block, because the player is built in
    // RebuildPlayback.
    state = source == nullptr || source->IsUnpaced() || !player_ ? -1 : player_->GetState();
}

void MeasEngineStethoscope::GetUltrasoundResult(UltrasoundResult& result)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    result = result_;
}

// The peak is held from one call to the next: blocks with the levels 2, 7 and 3 report 7, and the
// hold then restarts at 3. A negative count copies nothing and one above 4 copies 4 records.
void MeasEngineStethoscope::GetChannelValues(ValueBarData* records, int count)
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    count = std::clamp(count, 0, kChannels);
    for (int c = 0; c < count; ++c) {
        records[c] = peak_[c];
        peak_[c].value = current_[c].value;
    }
}

CString MeasEngineStethoscope::GetAudioError()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return CString(audioError_.c_str());
}

void MeasEngineStethoscope::ReleasePlayback()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    ReleasePlaybackLocked();
}

// Call with lock_ held. The demodulator and audioError_ are left alone, so ultrasound values go on
// without sound and the reason for the end stays readable.
void MeasEngineStethoscope::ReleasePlaybackLocked()
{
    pacer_.reset();
    // Released explicitly, because OnBlock may hold a second reference during its wait and the
    // reset alone would then not end the player.
    if (player_)
        player_->Release();
    player_.reset();
    // With the flag down the following blocks do not try to build the playback again; a caller
    // that wants a rebuild raises it afterwards.
    dirty_ = false;
}

bool MeasEngineStethoscope::IsPlaybackDirty()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return dirty_;
}

bool MeasEngineStethoscope::HasPlayer()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return player_ != nullptr;
}

bool MeasEngineStethoscope::HasPacer()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return pacer_ != nullptr;
}

double MeasEngineStethoscope::GetUnitFactor()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    return unitFactor_;
}

void MeasEngineStethoscope::OnSetupDone()
{
    std::lock_guard<sys::CriticalSection> guard(lock_);
    dirty_ = true;
    initBlockCount = 0;
    initFullLevelBlocks = 0;
    icpSettlingTime = 1;
    const k7700::RecordHeader& header = Source()->GetRecordHeader();
    for (int c = 0; c < kChannels; ++c) {
        const k7700::Sensor& sensor = header.sensors[c];
        // Has to be in place before the first block, as RebuildPlayback hands this scale to the
        // player. A sensitivity of 100 gives 0.1.
        current_[c].scale = sensor.GetSensitivity() / 1000.0;
        current_[c].unitText = sensor.GetUnit().ToCString();
        peak_[c] = current_[c];
    }
}

// Runs on the loop thread with lock_ held. It ends in one of four ways: an error text, the running
// player rerouted, a new player, or no player and perhaps a pacer.
void MeasEngineStethoscope::RebuildPlayback()
{
    SignalSource* source = Source();
    BoardDataHandler& handler = Handler();
    const uint32_t n = handler.SamplesPerBlock();
    const k7700::RecordHeader& header = source->GetRecordHeader();
    // The board value carries the bits of a float, so it is reinterpreted and not converted: the
    // bits 0x3F800000 mean 1.0.
    const float divisor =
        std::bit_cast<float>(source->GetBoardInfo().boardValues[SourceBoardInfo::kRateDivisor]);
    const double fs = played_rate(header.GetSampleRate(), divisor);
    if (fs == 0.0) {
        // Nothing to divide by: no sound, and the page ends the listening
        // with the reason.
        ReleasePlaybackLocked();
        // Written once per rebuild and not once per block, because dirty_ is down when this
        // returns.
        MainLog.LogFormat(0,
                          L"PLAYBACK ERROR: rate divisor %g from the board: %u Hz / %g is no rate to play at "
                          L"(%g to %g Hz); nothing is played",
                          static_cast<double>(divisor), header.GetSampleRate(), static_cast<double>(divisor),
                          AudioPlayer::kMinOutputRate, AudioPlayer::kMaxOutputRate);
        CString text;
        text.Format(L"The board reports the rate divisor %g: %u Hz / %g is no rate to play at.",
                    static_cast<double>(divisor), header.GetSampleRate(), static_cast<double>(divisor));
        audioError_ = text.GetString();
        dirty_ = false;
        return;
    }
    const int perModul = kChannels;

    const double* arrays[2] = {nullptr, nullptr};
    double scales[2] = {0.0, 0.0};
    int channels[2] = {0, 0};
    for (std::size_t e = 0; e < 2 && e < selection_.size(); ++e) {
        // Entries are reduced to the module's four channels: entry 5 is heard on channel 1. A
        // missing second entry leaves a null array with scale 0.
        channels[e] = selection_[e] % perModul;
        arrays[e] = handler.Samples(channels[e]);
        scales[e] = current_[channels[e]].scale;
    }
    // Other channels at the same speed: the running player plays them from
    // this block on and drops the old channels' queued sound.
    if (!ultrasound_ && player_ && playerSpeed_ == speed_[0] &&
        player_->Reroute(arrays[0], scales[0], arrays[1], scales[1])) {
        dirty_ = false;
        return;
    }
    // Reached in ultrasound mode, without a player, after a change of speed, or when Reroute
    // refuses. The old player has to go before the demodulator whose buffer it was given is
    // replaced.
    ReleasePlaybackLocked();

    uint32_t count = n;
    double rate = fs;
    const double* play0 = arrays[0];
    const double* play1 = arrays[1];
    if (ultrasound_) {
        demodulator_ = std::make_unique<UltrasoundDemodulator>(arrays[0], static_cast<int>(n), fs);
        play0 = demodulator_->Mixed().data();
        play1 = nullptr;
        // Count and rate describe the mixed signal, which replaces the channel's own samples as
        // the player's input.
        count = static_cast<uint32_t>(demodulator_->MixedCount());
        rate = demodulator_->MixedRate();
        const k7700::Unit unit = header.sensors[channels[0]].GetUnit();
        unitFactor_ = 0.001 * k7700::unit_factor_or_one(&unit, &k7700::units::Pa);
    }
    player_ = MakeAudioPlayer();
    // Remembered so that the next rebuild can tell a mere change of channels from a change of
    // speed.
    playerSpeed_ = speed_[0];
    const bool unpaced = source->IsUnpaced();
    if (!player_ || !player_->Start(static_cast<uint32_t>(rate), speed_[0], count, play0, scales[0], play1,
                                    scales[1], unpaced, playerStatus_)) {
        // Without a player nothing in OnBlock waits, so an unpaced source would run unchecked;
        // with recPlaySpeed at 1 the pacer takes over that role. The pacer keeps the address of
        // pacerRecord_, which is therefore a member.
        ReleasePlaybackLocked();
        if (unpaced && GlobalSettings().recPlaySpeed == 1) {
            FillPacerRecord(pacerRecord_, divisor);
            pacer_ = std::make_unique<PlaybackPacer>();
            pacer_->Start(&pacerRecord_, nullptr, true);
        }
    }
    dirty_ = false;
}

void MeasEngineStethoscope::OnBlock()
{
    // The player's wait paces an unpaced source to the speed of playback;
    // it runs before the lock, so the page is never held up by it.
    {
        std::unique_lock<sys::CriticalSection> guard(lock_);
        // The copy keeps the player alive if the page calls ReleasePlayback during the wait.
        std::shared_ptr<AudioPlayer> player = player_;
        guard.unlock();
        if (!stopped_ && player) {
            // A local status, since playerStatus_ may not be written without lock_.
            AudioStatus status;
            player->WaitForRoom(status);
        }
    }
    std::lock_guard<sys::CriticalSection> guard(lock_);
    if (dirty_)
        RebuildPlayback();
    if (player_) {
        if (!player_->Feed(playerStatus_)) {
            // The error name is kept and the measurement goes on: levels are still updated, but no
            // block tries to restart the sound.
            audioError_ = sys::utf8_to_wide(audio_error_name(playerStatus_.code));
            ReleasePlaybackLocked();
        }
    } else if (pacer_) {
        pacer_->Tick();
    }

    const InstrumentStatus& status = Status();
    if (ultrasound_ && demodulator_) {
        demodulator_->Step(result_);
        const int first = selection_.empty() ? 0 : selection_[0];
        // The range test comes first, so the status is not asked for a channel beyond the module's
        // four.
        result_.icpError = first <= 3 && status.IcpError(first);
        result_.overload = first <= 3 && status.AcOverload(first);
    }

    BoardDataHandler& handler = Handler();
    const int n = static_cast<int>(handler.SamplesPerBlock());
    for (int c = 0; c < kChannels; ++c) {
        if (stopped_) {
            current_[c].value = 0.0;
            peak_[c].value = 0.0;
            continue;
        }
        const double* samples = handler.Samples(c);
        // A channel without samples has level 0.
        current_[c].value = samples ? SignalAnalysis::max_in_range(samples, 0, n - 1, n, 0.0) : 0.0;
        peak_[c].value = std::max(peak_[c].value, current_[c].value);
        // Unlike the peak value the flags are not held: they show the state of the latest block.
        current_[c].icpError = peak_[c].icpError = status.IcpError(c);
        current_[c].overload = peak_[c].overload = status.AcOverload(c);
    }
}

void MeasEngineStethoscope::OnLoopEnd()
{
    ReleasePlayback();
    // The exchange lets one Start give one notice at most. The notice is called after
    // ReleasePlayback has given lock_ back, so it may call into this object.
    if (noticeArmed_.exchange(false) && stoppedNotice_)
        stoppedNotice_();
}
