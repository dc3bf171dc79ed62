// The sensors a measurement will use, held by its measuring point, against
// the sensors the instrument has on those channels: the user sees them the
// first time a channel is used and whenever they differ, and they become the
// instrument's.

#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "model/project/measpoint.h"
#include "text/channelnames.h"
#include "text/langtexts.h"
#include "text/sensortexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screen.h"

#include <cstring>
#include <vector>

namespace
{

// A point's slot holds a sensor when it names one or has a unit.
bool is_set(const k7700::Sensor& sensor)
{
    return sensor.name[0] != 0 || !sensor.unit.IsNone();
}

// The same rule for the DC side, whose slots hold sensor types.
bool is_set(const k7700::SensorType& sensor)
{
    return sensor.name[0] != 0 || !sensor.unit.IsNone();
}

// A named sensor is the same sensor by its name and direction; a nameless
// one only when every field agrees.
template <typename Record> bool equal_to_instrument(const Record& stored, const Record* present)
{
    // A channel for which the instrument has no sensor counts as different, so the point's sensor
    // is shown and taken over.
    if (present == nullptr)
        return false;
    return stored.name[0] != 0 ? stored.IsSame(*present) : stored == *present;
}

// Numbers the channels of all boards in one row, four to a board: slot 3 of board 2 is 4 * 2 + 3 =
// 11. The used sets hold these numbers, while the sensor arrays are indexed by slot.
uint8_t global_channel(uint32_t board, uint32_t slot)
{
    return static_cast<uint8_t>(4 * board + slot);
}

// Builds one message row: label, the word for "on", channel, colon and detail. An empty label adds
// no leading blank.
CString line(const CString& label, const CString& channel, const CString& detail)
{
    CString text = label;
    if (!label.IsEmpty())
        text += L" ";
    return text + CString(lang::Common::PrepositionOn_OnChannel()) + L" " + channel + L": " + detail;
}

} // namespace

void Screen::CheckUsedSensors(const k7700::MeasPointSettings& point, const std::set<uint8_t>& usedAc,
                              std::set<uint8_t>& usedDc, bool* shown)
{
    Instrument& instrument = GlobalInstrument();
    if (shown)
        *shown = false;
    bool same = true;
    // Walks the point's linked boards and the instrument's modules side by side and stops at the
    // first index missing on either side. A point with three links on an instrument with two
    // modules is visited for 0 and 1 only.
    const auto nodes = [&](auto&& step) {
        for (uint32_t b = 0;; ++b) {
            const k7700::MeasPointSettings* node = point.GetLink(static_cast<int>(b));
            ModulSettings* modul = instrument.GetModul(b);
            if (!node || !modul)
                return;
            step(b, *node, *modul);
        }
    };
    nodes([&](uint32_t b, const k7700::MeasPointSettings& node, ModulSettings& modul) {
        // Taken over on every call, even when the sensors agree and the method returns early.
        modul.settlingProlongation = node.settling_prolongation;
        // This loop must finish before the DC loop below, because it may add channels to usedDc.
        // The caller sees the additions too, as the set is passed by reference.
        for (uint32_t i = 0; i < ModulSettings::kChannels; ++i) {
            if (!usedAc.count(global_channel(b, i)))
                continue;
            const k7700::Sensor& s = node.sensors[i];
            // A probe's gap voltage comes with it: the DC channel of this
            // board that its option names is used too.
            if (s.unit.GetQuantityClass() == k7700::QUANTITY_DISPLACEMENT && s.GetOption() < 4)
                usedDc.insert(global_channel(b, s.GetOption()));
        }
        for (uint32_t i = 0; i < ModulSettings::kChannels; ++i) {
            if (!usedAc.count(global_channel(b, i)) || !is_set(node.sensors[i]))
                continue;
            const bool equal = equal_to_instrument(node.sensors[i], modul.GetSensor(i));
            // The flag is read before it is set. A channel used for the first time therefore makes
            // `same` false even if its sensor agrees; on the next call the flag is 1 and only a
            // real difference counts.
            same = same && modul.acConfirmed[i] && equal;
            modul.acConfirmed[i] = 1;
        }
        for (uint32_t k = 0; k < ModulSettings::kChannels; ++k) {
            if (!usedDc.count(global_channel(b, k)) || !is_set(node.sensor_types[k]))
                continue;
            const bool equal = equal_to_instrument(node.sensor_types[k], modul.GetSensorType(k));
            same = same && modul.dcConfirmed[k] && equal;
            modul.dcConfirmed[k] = 1;
        }
    });
    if (same)
        return;
    // Set before the measuring list is looked at, so it is true even when the message below is
    // left out.
    if (shown)
        *shown = true;

    // The message names every used sensor, not only those that differ. A second pass is needed
    // because the first one knows only at its end whether anything is to be shown.
    std::vector<CString> lines;
    nodes([&](uint32_t b, const k7700::MeasPointSettings& node, ModulSettings&) {
        for (uint32_t i = 0; i < ModulSettings::kChannels; ++i) {
            const k7700::Sensor& s = node.sensors[i];
            if (usedAc.count(global_channel(b, i)) && is_set(s))
                lines.push_back(
                    line(SensorLabel(&s), ChannelName(global_channel(b, i)), SensorText(s, nullptr, false)));
        }
        for (uint32_t k = 0; k < ModulSettings::kChannels; ++k) {
            const k7700::SensorType& s = node.sensor_types[k];
            if (usedDc.count(global_channel(b, k)) && is_set(s))
                lines.push_back(line(SensorLabel(&s),
                                     ModulDcChannelName(static_cast<int32_t>(k), static_cast<int32_t>(b)),
                                     SensitivityText(s, false)));
        }
    });
    // With a measuring list the message is skipped, but the sensors are still taken over below.
    if (!HasMeasList()) {
        UpdateTitle();
        MsgDlgOkJoined(lines.size() > 1 ? lang::Common::UsedSensors() : lang::Common::UsedSensor(), lines);
    }

    // The takeover does not depend on an answer: the message offers only OK and its result is not
    // used.
    nodes([&](uint32_t b, const k7700::MeasPointSettings& node, ModulSettings& modul) {
        for (uint32_t i = 0; i < ModulSettings::kChannels; ++i) {
            const k7700::Sensor& s = node.sensors[i];
            if (!usedAc.count(global_channel(b, i)) || !is_set(s))
                continue;
            const k7700::Sensor* present = modul.GetSensor(i);
            // A named sensor the instrument already has keeps the instrument's own record. A
            // nameless one is written each time this pass runs, even when it is equal.
            if (s.name[0] != 0 && present && s.IsSame(*present))
                continue;
            // The copy starts from the instrument's record, so whatever AssignKeepSource leaves
            // alone stays the instrument's. Without one it starts from the point's sensor.
            k7700::Sensor copy = present ? *present : s;
            copy.AssignKeepSource(s);
            modul.SetSensor(i, copy);
        }
        for (uint32_t k = 0; k < ModulSettings::kChannels; ++k) {
            const k7700::SensorType& s = node.sensor_types[k];
            if (!usedDc.count(global_channel(b, k)) || !is_set(s))
                continue;
            const k7700::SensorType* present = modul.GetSensorType(k);
            if (s.name[0] != 0 && present && s.IsSame(*present))
                continue;
            modul.SetSensorType(k, s);
        }
    });
    // Comes last, once all modules hold their new sensors, because these may ask for other ICP
    // supplies than the boards were last given.
    ApplyBoardChannels();
}
