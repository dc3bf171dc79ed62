// The JSON forms of the spectrum and Sorvu-point parameter records.

#include "core/base/json.h"
#include "model/celltype/datacellparams.h"

namespace k7700
{

// ---------------------------------------------------------------- SpecParams

void SpecParams::FromJson(const Json::Value& value)
{
    json_take(value, "fmin", fmin);
    json_take(value, "fmax", fmax);
    // The "channel" key takes a single number or an array. From [2, 3], channel gets 2 and
    // channel2 gets 3. An array of one element leaves channel2 as it was, an empty array changes
    // neither, and elements after the second are ignored.
    if (const Json::Value* member = json_find(value, "channel")) {
        if (member->isArray()) {
            if (member->size() > 0)
                json_get((*member)[0], channel);
            if (member->size() > 1)
                json_get((*member)[1], channel2);
        } else {
            json_get(*member, channel);
        }
    }
    // The "window" key takes an object for the first window alone, or an array for both. A value
    // of another kind, such as a number, is passed over without an error and both windows keep
    // what they had.
    if (const Json::Value* member = json_find(value, "window")) {
        if (member->isArray()) {
            if (member->size() > 0)
                window.FromJson((*member)[0]);
            if (member->size() > 1)
                window2.FromJson((*member)[1]);
        } else if (member->isObject()) {
            window.FromJson(*member);
        }
    }
    // The numbered keys win over the combined ones.
    json_take(value, "channel1", channel);
    json_take(value, "channel2", channel2);
    json_take_object(value, "window1", window);
    json_take_object(value, "window2", window2);
    json_take(value, "lines", lines);
    json_take(value, "overlap", overlap);
    json_take_object(value, "unit", unit);
    json_take_enum(value, "avgtype", avgtype);
    json_take(value, "truezoom", truezoom);
    json_take(value, "avgnum", avgnum);
    json_take(value, "fcenter", fcenter);
    json_take(value, "full", full);
    json_take(value, "fs", fs);
    // The legacy count has no JSON key of its own. It is set to 1 here whatever avgnum was read,
    // and ToJson does not write it.
    avgnumLegacy = 1;
}

void SpecParams::ToJson(Json::Value& value) const
{
    json_set(value["fmin"], fmin);
    json_set(value["fmax"], fmax);
    // The full flag picks the key set. With it, both channels and windows go out under numbered
    // keys. Without it, channel2 and window2 are left out of the JSON altogether. FromJson accepts
    // either set without looking at the flag.
    if (full) {
        json_set(value["channel1"], uint32_t(channel));
        json_set(value["channel2"], uint32_t(channel2));
        json_put_object(value, "window1", window);
        json_put_object(value, "window2", window2);
    } else {
        json_set(value["channel"], uint32_t(channel));
        json_put_object(value, "window", window);
    }
    json_set(value["lines"], static_cast<int32_t>(lines));
    json_set(value["overlap"], uint32_t(overlap));
    json_put_object(value, "unit", unit);
    json_set(value["avgtype"], static_cast<uint32_t>(avgtype));
    json_set(value["avgnum"], avgnum);
    json_set(value["truezoom"], truezoom);
    // The centre frequency is written for a zoomed spectrum only, so a reader must not count on
    // the key being there.
    if (truezoom)
        json_set(value["fcenter"], fcenter);
    json_set(value["full"], full);
    json_set(value["fs"], fs);
}

// ---------------------------------------------------------- SorvuPointParams

void SorvuPointParams::FromJson(const Json::Value& value)
{
    *this = Default();
    // The reset to Default() just before this line means nothing of the earlier record survives
    // the read. SpecParams::FromJson has no such reset.
    json_take(value, "machine_id", machine_id);
    json_take(value, "machine_part_id", machine_part_id);
    json_take(value, "channel", channel);
    json_take_enum(value, "direction", direction);
    json_take(value, "bearing_type", bearing_type);
    json_take(value, "machine_type", machine_type);
    json_take_object(value, "machine_severity", machine_severity);
    json_take_object(value, "bearing_severity", bearing_severity);
    json_take_object(value, "vel_spec", vel_spec);
    json_take_object(value, "acc_spec", acc_spec);
    json_take(value, "diagnostic_type", diagnostic_type);
    json_take(value, "vel_th", vel_th);
    json_take(value, "acc_th", acc_th);
}

void SorvuPointParams::ToJson(Json::Value& value) const
{
    // These keys are the ones FromJson reads, and each is written unconditionally. A field added
    // to one method needs its counterpart in the other.
    json_set(value["machine_id"], machine_id);
    json_set(value["machine_part_id"], machine_part_id);
    json_set(value["channel"], uint32_t(channel));
    json_set(value["direction"], static_cast<uint32_t>(direction));
    json_set(value["bearing_type"], bearing_type);
    json_set(value["machine_type"], machine_type);
    json_put_object(value, "machine_severity", machine_severity);
    json_put_object(value, "bearing_severity", bearing_severity);
    json_put_object(value, "vel_spec", vel_spec);
    json_put_object(value, "acc_spec", acc_spec);
    json_set(value["diagnostic_type"], diagnostic_type);
    json_set(value["vel_th"], vel_th);
    json_set(value["acc_th"], acc_th);
}

} // namespace k7700
