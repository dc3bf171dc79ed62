#pragma once
// The parameter list of the recorder settings and its check. The recorder
// dialog, the list of a recording data cell and the settings check build the
// same rows: sample rate, group, the on/off switch of every channel of the
// group, record length, start of recording, the trigger rows while the
// recording starts on an amplitude, and the pre-trigger.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/sensor.h"
#include "model/celltype/recordersettings.h"
#include "model/param/param.h"
#include "model/param/paramnumeric.h"
#include "platform/sys/cstring.h"

namespace k7700
{

// What bounds the recorder rows.
struct RecorderLimits {
    // The length check of the record-length row: the settings (read-only)
    // and, filled by the check, the bytes the record takes and its duration
    // in units of 100 ns.
    using LengthCheck = std::function<bool(const SignalSourceSettings&, const RecordSettings&, int64_t& bytes,
                                           int64_t& duration100ns)>;

    // The AC sensors of all groups, group after group (channel c of group g
    // is entry g x 4 + c); not owned.
    std::vector<const Sensor*> sensors;
    DisplayPrecision numberFormat;
    FreqDisplayUnit frequencyDisplay;
    int32_t maxGroup = 1; // highest selectable group
    uint8_t acCount = 4;  // channels per group
    uint8_t dcCount = 4;
    uint8_t tachoCount = 1;
    LengthCheck lengthCheck; // may be empty
    // The rows of a record measurement in the graph settings: the recording
    // time and the pretrigger in minutes, without a unit to choose.
    bool minutesRows = false;
};

// CheckCurrent of every row in order: with `messages` every failure's
// message is appended and the check goes on; without, false at the first.
bool check_param_rows(const ParamList& rows, std::vector<CString>* messages);

} // namespace k7700
