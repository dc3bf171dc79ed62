#pragma once
// The speed and line frequency a measurement needs before it starts
// (Merol fault identification: the running speed; motor-current analysis:
// the speed and the supply-line frequency). SpeedDetection decides what is
// missing for a set of buffers and asks the user to type it; the typed
// entry (EnterSpeedValue) is also offered on its own. A typed value is
// taken as its absolute value in the user's unit; values above 50000 Hz
// (or above 1000 m/s for a linear speed) and values that are not finite
// numbers are refused and asked again.

#include "core/base/unitconv.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <memory>
#include <vector>

class CNotifyWnd;
namespace k7700
{
class DataBuffer;
}

// A page's configured speed: a value (0 or less: none) and whether a page
// that needs a speed must acquire a new one anyway.
struct SpeedSetting {
    double value = 0.0;
    uint8_t acquireAlways = 0;
};

// The title, prompt and unit of the entry of one value.
struct SpeedEntryKind {
    CString title, prompt;
    k7700::Unit unit;
};
SpeedEntryKind SpeedEntryKindOf(bool isSpeed, bool linear);

// Checks a typed text in `unit`: true with its absolute value, else false
// with the detail of the refusal ("<title>: must be less or equal to
// <limit> <unit>", or "<title>: <text>" for a text that is no finite
// number).
bool CheckTypedSpeed(const CString& text, const k7700::Unit& unit, const CString& title, double& value,
                     CString& refusal);

// Asks for the value until it is accepted or the user cancels; `out` is
// changed only on success (its flag byte is the caller's).
bool EnterSpeedValue(bool isSpeed, bool linear, k7700::ValueWithUnit* out, bool withWarning);

class SpeedDetection
{
  public:
    SpeedDetection();
    ~SpeedDetection();
    SpeedDetection(const SpeedDetection&) = delete;
    SpeedDetection& operator=(const SpeedDetection&) = delete;

    // Decides what the buffers need and how it is found. A motor-current
    // buffer without a speed gets a speed measurement, one without a line
    // frequency a spectrum of its current channel. Otherwise a Merol buffer
    // (or a page that needs a speed) without a usable speed needs one: with
    // `enterByHand` it is asked for at once (cancel: 0 Hz, or 0 m/s when
    // linear), else a spectrum of the buffers' first velocity channel (or
    // displacement channel) is measured. A detection that cannot be built
    // ("Improper sensor") is said and fails the preparation, which then
    // leaves no detection buffer. False on failure.
    bool Prepare(const std::vector<k7700::DataBuffer*>& buffers, bool pageNeedsSpeed, bool enterByHand,
                 bool linear, const k7700::ValueWithUnit& currentSpeed, const SpeedSetting& setting);
    // The speed detection buffer, then the line-frequency one, each when
    // present.
    void GetDetectionBuffers(std::vector<k7700::DataBuffer*>& out) const;
    // Evaluates what the detection measured (the line frequency first, the
    // speed only when that succeeded: a spectrum's peaks are offered for a
    // choice, a failed reading is said and the value typed), then copies
    // both values with their measured flags out.
    void TakeResults(k7700::ValueWithUnit* speedOut, uint8_t* speedSet, k7700::ValueWithUnit* lineOut,
                     uint8_t* lineSet);
    bool NeedsSpeedAndLineFrequency() const { return speedNeeded_ && lineNeeded_; }
    bool HasRequiredValues() const
    {
        return !(speedNeeded_ && !speed_.HasUnit()) && !(lineNeeded_ && !line_.HasUnit());
    }
    bool SpeedNeeded() const { return speedNeeded_; }
    bool LineFrequencyNeeded() const { return lineNeeded_; }
    // "Speed Detection", "Line Frequency Detection", "Line Frequency and
    // Speed Detection", or empty without a detection buffer.
    CString NoticeText() const;
    // The text of the notice shown while the detection runs (made by
    // Prepare when there is something to measure, gone with this object);
    // null when none is shown.
    const CString* NoticeShown() const;
    // What a detection that could not run says: "Speed could not be
    // detected", "Line frequency could not be detected", or "Speed and line
    // frequency could not be detected", by the detection buffers in
    // `failed` (every detection buffer of this object when it is empty).
    CString NotDetectedText(const std::vector<const k7700::DataBuffer*>& failed = {}) const;
    // That text in a box, with the details (why) below it.
    void ShowNotDetected(const std::vector<CString>& details,
                         const std::vector<const k7700::DataBuffer*>& failed = {}) const;
    // Why Prepare failed ("<what> could not be detected: <detail>", as its
    // box said); empty when it did not.
    const CString& PreparationFailure() const { return failure_; }

  private:
    bool Evaluate(bool isSpeed);
    bool ChooseAmongPeaks(bool isSpeed, k7700::DataBuffer* buffer, k7700::ValueWithUnit& value);

    bool linear_ = false;
    k7700::ValueWithUnit speed_;
    uint8_t speedMeasured_ = 0;
    k7700::ValueWithUnit line_;
    uint8_t lineMeasured_ = 0;
    std::unique_ptr<k7700::DataBuffer> speedBuffer_;
    std::unique_ptr<k7700::DataBuffer> lineBuffer_;
    std::unique_ptr<CNotifyWnd> notice_;
    bool speedNeeded_ = false;
    bool lineNeeded_ = false;
    CString failure_;
};
