/*
 * Turns the recorder's settings into a list of parameter rows that point straight into those
 * settings, and judges the settings by letting each row check its own field. The limits are
 * gathered first, from a measurement's conditions or by the caller, and then shape the list: how
 * many switches there are, which length and pre-trigger rows are used, and whose unit the trigger
 * level takes. The current group and start of recording shape it too, so a list matches the
 * settings as they were when it was built. Both forms of Check end in the same row check, run on a
 * copy, and can also demand that a channel is on.
 */
#include "model/celltype/recorderlist.h"

#include <algorithm>

#include "model/celltype/paramlist.h"
#include "model/param/paramchannel.h"
#include "model/param/paramenums.h"
#include "model/param/paramsampling.h"
#include "model/param/paramtrigger.h"
#include "text/langtexts.h"

namespace k7700
{

namespace
{

// One switch row per channel of the group, at most `most` of them.
void add_switches(ParamList& list, bool* switches, uint8_t count, int most, RecordChannelKind kind,
                  uint32_t firstIndex, const std::shared_ptr<ParamDstGroup>& group)
{
    // The second bound keeps the row's pointer inside what the caller passed: the speed switch is
    // a single bool, so its call allows one row whatever the count says.
    for (int i = 0; i < count && i < most; ++i) {
        RecordChannelDescription description;
        description.kind = kind;
        // The index counts over all groups: group 2 passes a first index of 8 for its AC channels,
        // so its last switch (i = 3) gets 11.
        description.index = static_cast<uint8_t>(firstIndex + static_cast<uint32_t>(i));
        description.numbered = count > 1;
        list.push_back(std::make_shared<ParamDstRecordChannel>(&switches[i], description, group));
    }
}

} // namespace

// A row reports a bad value by throwing, and this turns the throw into a message or a plain false.
// An exception of another family is not caught here and leaves the function. An empty list is
// valid.
bool check_param_rows(const ParamList& list, std::vector<CString>* messages)
{
    bool ok = true;
    for (const auto& param : list) {
        try {
            param->CheckCurrent();
        } catch (const Exceptions::Exception& e) {
            if (messages == nullptr)
                return false;
            CString text;
            messages->push_back(e.GetMessage(text));
            ok = false;
        }
    }
    return ok;
}

// Starts from fresh limits so nothing from an earlier use of the object remains; minutesRows
// therefore ends up false. The sensor pointers lead into acChannels, so the limits are usable only
// while these conditions live and that container keeps its elements in place.
RecorderLimits& DataCellTypeParam::ParamsConditions::GetRecorderLimits(RecorderLimits& limits) const
{
    limits = RecorderLimits();
    limits.sensors.clear();
    for (const Sensor& sensor : acChannels)
        limits.sensors.push_back(&sensor);
    limits.numberFormat = numberFormat;
    limits.frequencyDisplay = frequencyDisplay;
    // Three groups give 2 as the highest one. No groups give 0 and not -1, which ToParamList would
    // turn into a huge unsigned limit.
    limits.maxGroup = groupCount > 0 ? groupCount - 1 : 0;
    limits.acCount = acPerBoard;
    limits.dcCount = dcPerBoard;
    limits.tachoCount = speedPerBoard;
    limits.lengthCheck = recordLengthCheck;
    return limits;
}

ParamList RecorderParams::ToParamList(const RecorderLimits& limits)
{
    SignalSourceSettings& source = signalSource;
    RecordSettings& record = recordSettings;
    ParamList list;

    list.push_back(
        std::make_shared<ParamDstFsRecord>(&source.sampleRate, limits.numberFormat, limits.frequencyDisplay));
    // Made before the switches and the trigger channel, because those rows are linked to it.
    auto group = std::make_shared<ParamDstGroup>(&source.group, static_cast<uint32_t>(limits.maxGroup));
    list.push_back(group);

    // AC and DC channels are numbered four to a group even where a board has fewer, while the
    // speed input, one per group, uses the group number itself.
    const uint32_t group4 = source.group * 4;
    add_switches(list, source.acOn, limits.acCount, 4, RECORD_CHANNEL_AC, group4, group);
    add_switches(list, source.dcOn, limits.dcCount, 4, RECORD_CHANNEL_DC, group4, group);
    add_switches(list, &source.tachoOn, limits.tachoCount, 1, RECORD_CHANNEL_SPEED, source.group, group);

    RecordLengthOptions lengthOptions;
    if (limits.lengthCheck) {
        // Bound to copies: the row reports what the settings of now take.
        lengthOptions.available = [check = limits.lengthCheck, source, record](int64_t& bytes,
                                                                               int64_t& duration) {
            check(source, record, bytes, duration);
        };
    }
    // Both variants edit record.length. The minutes row gets neither the time unit nor
    // lengthOptions, so a length check in the limits has no effect on it.
    if (limits.minutesRows)
        list.push_back(std::make_shared<ParamDstRequiredTime>(&record.length, limits.numberFormat));
    else
        list.push_back(std::make_shared<ParamDstRecordLength>(
            &record.length, reinterpret_cast<int32_t*>(&record.lengthTimeUnit), limits.numberFormat,
            lengthOptions));

    // Kept by name because either pre-trigger row below is linked to it.
    auto start = std::make_shared<ParamDstStartOfRec>(&record.startOfRecording);
    list.push_back(start);

    // Decided once, from the present value: after the start of recording changes, the trigger rows
    // appear or vanish only in a newly built list.
    if (record.startOfRecording == KR7_REC_TRIGGER_AMPLITUDE) {
        ChannelDescription trigger;
        trigger.kind = CHANNEL_KIND_TRESHOLD;
        trigger.maxChannel = static_cast<uint8_t>(limits.acCount - 1);
        trigger.channelsPerBoard = limits.acCount;
        list.push_back(std::make_shared<ParamDstChannel>(&record.triggerChannel, trigger, group, nullptr,
                                                         nullptr, nullptr, 0));
        // The trigger channel counts within its group: channel 2 of group 1 is sensor 4 + 2 = 6.
        // An index past the sensors, or an empty entry, leaves the level with a default unit.
        const std::size_t index = static_cast<std::size_t>(group4) + record.triggerChannel;
        const Unit unit = index < limits.sensors.size() && limits.sensors[index] != nullptr
                              ? limits.sensors[index]->GetUnit()
                              : Unit();
        list.push_back(std::make_shared<ParamDstTrigLevel>(&record.triggerLevel, limits.numberFormat, unit));
    }

    if (limits.minutesRows)
        list.push_back(
            std::make_shared<ParamDstPretrigMinutes>(&record.pretrigger, limits.numberFormat, start));
    else
        list.push_back(
            std::make_shared<ParamDstPretrig>(&record.pretrigger, limits.numberFormat,
                                              reinterpret_cast<int32_t*>(&record.pretriggerTimeUnit), start));
    return list;
}

bool RecorderParams::Check(const RecorderLimits& limits, bool requireChannel,
                           std::vector<CString>* messages) const
{
    // The rows point into the settings; a copy keeps them untouched.
    RecorderParams copy = *this;
    // The list is a temporary that is gone after this statement, so its rows never outlive the
    // copy they point into.
    const bool rowsValid = check_param_rows(copy.ToParamList(limits), messages);
    if (!requireChannel)
        return rowsValid;
    // With messages the check goes on, so a missing channel is reported besides the row failures.
    if (messages == nullptr && !rowsValid)
        return false;
    const SignalSourceSettings& s = signalSource;
    // Looks at every stored switch, including those beyond the channel counts in the limits, for
    // which no row was made.
    const bool anyOn = std::any_of(std::begin(s.acOn), std::end(s.acOn), [](bool on) { return on; }) ||
                       std::any_of(std::begin(s.dcOn), std::end(s.dcOn), [](bool on) { return on; }) ||
                       s.tachoOn;
    // Some rows may have failed by now if messages are collected, so a channel being on is not
    // enough for true.
    if (anyOn)
        return rowsValid;
    if (messages != nullptr)
        messages->push_back(CString(lang::Messages::RecordAllChannelsOff().c_str()));
    return false;
}

// Joins two separately held blocks into one temporary record. Its size word stays 0, which the
// check never reads.
bool RecorderParams::Check(const SignalSourceSettings& source, const RecordSettings& record,
                           const RecorderLimits& limits, bool requireChannel, std::vector<CString>* messages)
{
    RecorderParams params;
    params.signalSource = source;
    params.recordSettings = record;
    return params.Check(limits, requireChannel, messages);
}

} // namespace k7700
