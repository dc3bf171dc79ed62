/*
 * Maps the instrument record to and from a JSON object with two sections, and keeps the copy on
 * disk current. Load goes from file to FromJson; WriteIfChanged loads the stored copy into a
 * second record, compares, and goes through ToJson to the file only on a difference.
 */
#include "device/instrument/instrumentinfo.h"

#include "core/base/json.h"
#include "core/fs/filesystem.h"

// An absent section is skipped whole, so its fields keep the values they had before the call; Load
// clears the record first for that reason.
void InstrumentInfo::FromJson(const Json::Value& value)
{
    if (const Json::Value* about = k7700::json_find(value, "About")) {
        k7700::json_take(*about, "Type", type);
        k7700::json_take(*about, "SN", serialNumber);
        k7700::json_take(*about, "FW", firmware);
    }
    if (const Json::Value* hw = k7700::json_find(value, "Hardware")) {
        k7700::json_take(*hw, "AcChannelsOnBoard", acChannelsOnBoard);
        k7700::json_take(*hw, "DcChannelsOnBoard", dcChannelsOnBoard);
        k7700::json_take(*hw, "Boards", boards);
        k7700::json_take(*hw, "Mpx", mpx);
        k7700::json_take(*hw, "Cpu", cpu);
        k7700::json_take(*hw, "HwVersion", hwVersion);
        k7700::json_take(*hw, "Charger", charger);
    }
}

void InstrumentInfo::ToJson(Json::Value& value) const
{
    // Every key is written, also empty texts and zeros, so that a reader finds the full set.
    k7700::json_make_object(value);
    Json::Value about(Json::objectValue);
    about["Type"] = type;
    about["SN"] = serialNumber;
    about["FW"] = firmware;
    Json::Value hw(Json::objectValue);
    hw["AcChannelsOnBoard"] = acChannelsOnBoard;
    hw["DcChannelsOnBoard"] = dcChannelsOnBoard;
    hw["Boards"] = boards;
    hw["Mpx"] = mpx;
    hw["Cpu"] = cpu;
    hw["HwVersion"] = hwVersion;
    hw["Charger"] = charger;
    value["About"] = std::move(about);
    value["Hardware"] = std::move(hw);
}

int InstrumentInfo::Load(const std::wstring& path)
{
    Clear();
    std::string errors;
    Json::Value root;
    const int code = k7700::json_load_file(errors, path, root, true);
    if (code == 0)
        FromJson(root);
    return code;
}

int InstrumentInfo::WriteIfChanged(const std::wstring& directory) const
{
    const std::wstring path = k7700::join_path(directory, L"info");
    InstrumentInfo stored;
    stored.Load(path); // a missing or damaged file counts as different
    // Fields are compared, not file text: other spacing or unknown keys in the stored file cause
    // no rewrite and leave its time stamp alone.
    if (stored == *this)
        return 0;
    Json::Value root(Json::objectValue);
    ToJson(root);
    return k7700::json_save_file(path, root);
}
