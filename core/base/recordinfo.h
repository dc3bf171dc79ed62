#pragma once
// The description of a recorder record kept in its folder: the recorder's
// start and stop settings, the "header" content (requested source settings,
// the record header and two record settings) and the end-of-record status in
// "tail"; with the conversions of older sensor entries and older record
// headers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/recordheader.h"

namespace k7700
{

class Stream;

// The files of a record folder.
inline constexpr const wchar_t* kRecordHeaderName = L"header";
inline constexpr const wchar_t* kRecordDataName = L"data";
inline constexpr const wchar_t* kRecordPreviewName = L"preview";
inline constexpr const wchar_t* kRecordTailName = L"tail";
inline constexpr const wchar_t* kRecordNoticesName = L"notices.txt";

// The content of a record's "header" after its version word.
struct RecordInfo {
    static const RecordInfo& Default();

    bool Read(Stream& stream);
    bool Write(Stream& stream);
    uint32_t GetStoredSize() const { return header.GetStoredSize() + 96; }

    bool operator==(const RecordInfo& other) const;
    bool operator!=(const RecordInfo& other) const { return !(*this == other); }

    SignalSourceSettings source; // as requested for the recording
    RecordHeader header;
    RecordSettings settings;  // the recorder settings
    RecordSettings settings2; // copied from `settings` when writing starts
};

// End-of-record status flags in "tail". Stored as a 29-byte block.
struct RecordTail {
    static constexpr int32_t kGroups = 6;
    static constexpr uint32_t kStoredSize = 29;

    static const RecordTail& Default();

    bool Read(Stream& stream);
    bool Write(Stream& stream) const;
    // The tail stored in the file `path`; a missing or unreadable file
    // counts as none (the default).
    static RecordTail ReadFile(const std::wstring& path);

    bool operator==(const RecordTail& other) const;

    bool record = false;
    // Groups 1 to 6 by channel 0 to 3: group 4 overload, 5 warning of the
    // signal channels, 6 the DC channels' flag.
    bool flags[kGroups][4] = {};
};

// Older 21-byte sensor entry: u32, a byte, float sensitivity, u32 unit id,
// u32 prefix index, 4 unused bytes. The older formats keep the sensor's
// mounting angle (degrees) apart from the entry; it is passed in.
constexpr size_t kOldSensorEntrySize = 21;
bool ConvertOldSensor(const uint8_t* entry, float angle, Sensor& sensor);
bool ConvertOldCalib(double value, SensorCalib& calib);

// Older record headers: 262, 1024 and 2048 bytes. `size` must be at least
// the layout's size; false otherwise.
constexpr size_t kOldHeaderSizeV2 = 262;
constexpr size_t kOldHeaderSizeV3 = 1024;
constexpr size_t kOldHeaderSizeV4 = 2048;
bool ConvertHeaderV2(const uint8_t* data, size_t size, RecordInfo& info);
bool ConvertHeaderV3(const uint8_t* data, size_t size, RecordInfo& info);
bool ConvertHeaderV4(const uint8_t* data, size_t size, RecordInfo& info);

} // namespace k7700
