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
#include <vector>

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
    SpeedDetection() = default;
    ~SpeedDetection() = default;

    // Decides what the buffers need. A Merol buffer (or a page that needs a
    // speed) without a usable speed needs one; with `enterByHand` it is
    // asked for at once (cancel: 0 Hz, or 0 m/s when linear). Without hand
    // entry, and for motor-current buffers, the value would be measured:
    // that is not offered here and counts as a failed preparation ("Speed
    // could not be detected" with "Improper sensor"). False on failure.
    bool Prepare(const std::vector<k7700::DataBuffer*>& buffers, bool pageNeedsSpeed, bool enterByHand,
                 bool linear, const k7700::ValueWithUnit& currentSpeed, const SpeedSetting& setting);
    // No detection measurement is offered: always empty.
    void GetDetectionBuffers(std::vector<k7700::DataBuffer*>& out) const { out.clear(); }
    void TakeResults(k7700::ValueWithUnit* speedOut, uint8_t* speedSet, k7700::ValueWithUnit* lineOut,
                     uint8_t* lineSet) const;
    bool NeedsSpeedAndLineFrequency() const { return speedNeeded_ && lineNeeded_; }
    bool HasRequiredValues() const
    {
        return !(speedNeeded_ && !speed_.HasUnit()) && !(lineNeeded_ && !line_.HasUnit());
    }
    bool SpeedNeeded() const { return speedNeeded_; }
    bool LineFrequencyNeeded() const { return lineNeeded_; }

  private:
    bool linear_ = false;
    k7700::ValueWithUnit speed_;
    uint8_t speedMeasured_ = 0;
    k7700::ValueWithUnit line_;
    uint8_t lineMeasured_ = 0;
    bool speedNeeded_ = false;
    bool lineNeeded_ = false;
};
