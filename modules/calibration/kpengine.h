#pragma once
// The device that measures for a sensor calibration: one channel of one
// module, measured with the calibration settings by the device's own
// measuring loop, each block going to the calibration measurement. Settings
// come in and results go out through two locked exchanges that the station
// thread and the calibration page use; the engine needs no measurement
// engine around it.
//
// Threads: the measuring loop (Prepare, OnSetupDone, OnBlock), the station
// thread and the page. settingsLock_ guards the pending settings, the
// pending flag and the shared results; errorLock_ the error text and the ok
// flag; the two are never held together. The active settings and the
// measurement belong to the loop alone.

#include <atomic>
#include <cstdint>
#include <string>

#include "device/kr7device.h"
#include "dsp/filterbank.h"
#include "modules/calibration/kpmeasurement.h"
#include "modules/calibration/kpsettings.h"
#include "platform/sys/sync.h"

class Instrument;

class KpEngine : public KR7Device
{
  public:
    explicit KpEngine(Instrument& instrument);
    ~KpEngine() override;

    void SetSettings(const KpSettings& settings);
    // Copies the pending settings and the shared results into the caller's
    // records when their stamps differ, telling which changed.
    void GetState(KpSettings& settings, KpResults& results, bool& settingsChanged, bool& resultsChanged);
    std::wstring GetErrorText();
    bool IsOk();
    // The measuring loop runs (from Start until its thread returns).
    bool IsRunning() const { return IsAlive(); }
    bool Start();
    void Stop();
    void SetError(const std::wstring& text);
    // Why the measurement of `settings` cannot filter as they ask: the
    // words of the first coefficient file its filters read that cannot
    // serve ("cannot read the filter coefficients PATH"); empty when every
    // one can (or the units do not relate, which the run itself reports).
    static std::string CoefFileFailure(const KpSettings& settings);

    // Where sensitivities files are read; empty: KpCalibrationFolder().
    void SetCalibrationFolder(const std::wstring& folder) { relation_.folder = folder; }
    // The integration constants of the board (the first also scales the
    // frequency estimate).
    IntegrationScale constants;

    void Prepare() override;
    void OnSetupDone() override;
    void OnBlock() override;

  private:
    void SetupMeasurement();

    Instrument& instrument_;
    sys::CriticalSection settingsLock_;
    KpSettings pending_;
    KpResults shared_;
    bool pendingFlag_ = true;
    uint8_t channelInModul_ = 0;
    KpSettings active_;
    const KpSettings reference_{};
    KpUnitRelation relation_;
    KpMeasurement measurement_;
    sys::CriticalSection errorLock_;
    std::wstring error_;
    bool ok_ = true;
};
