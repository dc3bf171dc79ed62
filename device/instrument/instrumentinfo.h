#pragma once
// The "info" file: a small JSON file that tells a PC program what instrument
// this is and how its hardware is built. Rewritten only when its content
// would change, so a PC program can watch its time stamp.

#include <cstdint>
#include <string>

namespace Json
{
class Value;
}

struct InstrumentInfo {
    void Clear() { *this = InstrumentInfo(); }
    // "About" and "Hardware" when present; inside them each key only when
    // present; a key of another type keeps the field.
    void FromJson(const Json::Value& value);
    void ToJson(Json::Value& value) const;
    bool Equals(const InstrumentInfo& other) const { return *this == other; }
    bool operator==(const InstrumentInfo&) const = default;

    // Clears, then reads the file: 0, or 26 it cannot be opened, 25 read,
    // 27 it is no JSON (the record then stays cleared).
    int Load(const std::wstring& path);
    // Writes directory/"info" unless it already holds this record: 0, or 26
    // the file cannot be opened, 24 writing failed.
    int WriteIfChanged(const std::wstring& directory) const;

    // Texts are UTF-8.
    std::string type;              // "About"/"Type"
    std::string serialNumber;      // "About"/"SN"
    std::string firmware;          // "About"/"FW"
    int32_t acChannelsOnBoard = 0; // "Hardware"/"AcChannelsOnBoard"
    int32_t dcChannelsOnBoard = 0; // "Hardware"/"DcChannelsOnBoard"
    int32_t boards = 0;            // "Hardware"/"Boards"
    int32_t mpx = 0;               // "Hardware"/"Mpx"
    std::string cpu;               // "Hardware"/"Cpu"
    std::string hwVersion;         // "Hardware"/"HwVersion"
    std::string charger;           // "Hardware"/"Charger"
};
