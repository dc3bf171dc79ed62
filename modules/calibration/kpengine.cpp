/*
 * Measures one AC channel of one module on the device's own loop and publishes the results.
 * Prepare takes the pending settings, binds the module and requests the signals; OnSetupDone
 * builds the unit relation and the measurement; OnBlock then feeds in the samples block by block
 * and copies the results out. Callers exchange records with the loop through SetSettings and
 * GetState, where stamps tell whether a record has to be copied. Failures of these stages go
 * through SetError, which keeps the first text and ends the run.
 */
#include "modules/calibration/kpengine.h"

#include <mutex>
#include <vector>

#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "dsp/coeffiles.h"
#include "engine/sources/signalsource.h"

KpEngine::KpEngine(Instrument& instrument) : instrument_(instrument)
{
    restart = false;
}

// The loop calls this class's overrides and uses its members, so it is ended here, before those
// members are destroyed.
KpEngine::~KpEngine()
{
    StopMeasLoop();
}

void KpEngine::SetSettings(const KpSettings& settings)
{
    std::lock_guard guard(settingsLock_);
    KpSettings::CopyIfNewer(settings, pending_);
    // The flag keeps OnBlock from publishing results of the old settings over the cleared ones
    // until the loop has taken the new settings. The fresh stamp lets GetState deliver the emptied
    // results.
    pendingFlag_ = true;
    shared_.Clear();
    shared_.stamp = KpNewStamp();
}

void KpEngine::GetState(KpSettings& settings, KpResults& results, bool& settingsChanged, bool& resultsChanged)
{
    std::lock_guard guard(settingsLock_);
    settingsChanged = KpSettings::CopyIfNewer(pending_, settings);
    resultsChanged = KpResults::CopyIfNewer(shared_, results);
}

std::wstring KpEngine::GetErrorText()
{
    std::lock_guard guard(errorLock_);
    return error_;
}

bool KpEngine::IsOk()
{
    std::lock_guard guard(errorLock_);
    return ok_;
}

bool KpEngine::Start()
{
    return StartMeasLoop();
}

void KpEngine::Stop()
{
    Terminate(false);
    // Before a source is bound the loop has nothing to stop through.
    if (Source() == nullptr)
        StopMeasLoop();
}

std::string KpEngine::CoefFileFailure(const KpSettings& settings)
{
    // The integration SetupMeasurement takes from the unit relation.
    double factor = 1.0;
    int32_t integration = 0;
    if (!KpRelateUnits(settings.meas.sensor.unit, settings.output.unit, factor, integration))
        return std::string();
    return SignalAnalysis::check_coef_files(KpFilterChain::CoefFiles(settings.meas.filters, integration));
}

void KpEngine::SetError(const std::wstring& text)
{
    MainLog.LogFormat(0, L"KpEngine error: %s", text.c_str());
    {
        std::lock_guard guard(errorLock_);
        // A later error changes nothing here, so a follow-up failure cannot hide the first cause.
        if (ok_) {
            if (error_.empty())
                error_ = text;
            ok_ = false;
        }
    }
    Terminate(false);
}

void KpEngine::Prepare()
{
    {
        std::lock_guard guard(settingsLock_);
        KpSettings::CopyIfNewer(pending_, active_);
        pendingFlag_ = false;
    }
    const uint32_t perModul = instrument_.GetAcPerModul();
    const uint32_t channels = instrument_.GetAcChannelCount();
    // Only the measured channel may have its ICP supply on. The channels'
    // own records are switched, not a played record's copies: the supply
    // belongs to the board's channel.
    for (uint32_t i = 0; i < channels; ++i) {
        const k7700::Sensor* sensor = instrument_.GetChannelRaw(i);
        if (sensor == nullptr)
            continue;
        // The whole record is copied and written back so that its other fields survive the switch.
        k7700::Sensor copy = *sensor;
        copy.icp = i == active_.meas.board.channel ? active_.meas.board.icp : false;
        instrument_.SetChannelRaw(i, copy);
    }
    const uint32_t c = active_.meas.board.channel;
    // The zero and range tests come before the division. With 4 channels per module, channel 5 is
    // channel 1 of module 1, both counted from 0.
    ModulSettings* modul = perModul == 0 || c >= channels ? nullptr : instrument_.GetModul(c / perModul);
    if (modul == nullptr) {
        SetError(L"error get modul");
        return;
    }
    channelInModul_ = static_cast<uint8_t>(c % perModul);
    int32_t code = 0;
    std::vector<CString> errors;
    if (!Init(modul, false, 0, false, code, errors) || Source() == nullptr) {
        // The device's reasons (no board found, say) follow the text.
        std::wstring text = L"error init device";
        for (const CString& error : errors)
            text += L": " + error.str();
        SetError(text);
        return;
    }
    k7700::SignalSourceSettings& request = SourceRequest();
    request.sampleRate = Source()->IsHardware() ? active_.meas.board.fsc : Source()->GetDefaultSampleRate();
    // The high-pass-off byte of the channel configuration: the board's
    // codec runs without its high-pass.
    request.flag = active_.meas.board.turnOffHipass;
    for (int32_t k = 0; k < 4; ++k) {
        request.acOn[k] = Source()->IsAcChannelAvailable(k) && k == channelInModul_;
        request.dcOn[k] = false;
    }
    request.tachoOn = true;
    request.group = modul->boardNumber;
    if (!Source()->SetChannels(request))
        SetError(L"error signal settings");
}

void KpEngine::OnSetupDone()
{
    initBlockCount = 0;
    icpSettlingTime = 10;
    SetupMeasurement();
}

void KpEngine::SetupMeasurement()
{
    // Amplitude and frequency are given as 0, so a sensitivity table is read at the row nearest
    // 0.1 Hz, the lower limit in Compute, and there at the entry nearest 0.
    relation_.Compute(active_.meas.sensor, active_.output.unit, 0.0, 0.0);
    if (!relation_.error.empty())
        SetError(relation_.error);
    const double rate =
        Source() != nullptr ? static_cast<double>(Source()->GetRecordHeader().sampleRate) : 0.0;
    if (!measurement_.Setup(active_.meas.proc, active_.meas.filters, rate, relation_.coefficient,
                            relation_.integration, constants.kSingle, constants.kDouble))
        SetError(L"error measurement length");
}

void KpEngine::OnBlock()
{
    bool changed = false;
    {
        // The lock ends with this block because SetupMeasurement can call SetError, which takes
        // errorLock_.
        std::lock_guard guard(settingsLock_);
        changed = KpSettings::CopyIfNewer(pending_, active_);
        pendingFlag_ = false;
    }
    if (changed) {
        if (active_.meas.board == reference_.meas.board)
            SetupMeasurement();
        else
            RequestNewPass();
        return;
    }
    const double* samples = Handler().Samples(channelInModul_);
    if (samples == nullptr)
        return;
    measurement_.ProcessBlock(samples, static_cast<int>(Handler().SamplesPerBlock()));
    std::lock_guard guard(settingsLock_);
    // Settings may have arrived while the block was being measured; its results then belong to the
    // old ones and are left out.
    if (!pendingFlag_)
        KpResults::CopyIfNewer(measurement_.Results(), shared_);
}
