#pragma once
// What a data buffer knows of the project that owns its cell: the item it
// copies (id, parent, kind, name, the type record, the save flag and the
// data state of its measurement definition, the summary of its newest
// record), and the few calls it makes into the project. The project storage
// implements `IBufferProject`; a free buffer has none.

#include <cstdint>
#include <string>
#include <vector>

#include <json/json.h>

#include "core/base/measoptions.h"
#include "core/celltype/datacelltype.h"
#include "core/io/stream.h"
#include "platform/sys/wintime.h"

namespace k7700
{

// Item kinds; a buffer is made only for a measurement.
constexpr int32_t kItemKindMeasurement = 3;

// Data state of a measurement definition.
constexpr uint8_t kDataStateNone = 0;
constexpr uint8_t kDataStateHasData = 1;
constexpr uint8_t kDataStateHasDataWithStatus = 3; // the newest record has a status word

// The summary of one record of a value-type buffer (kind 3): its start time,
// speed, up to three values (no value where a class has fewer) and status.
struct ValueEntry {
    // Kind 3, time 0, speed and the three values no value, status 0.
    ValueEntry();

    int32_t kind;
    sys::FILETIME time;
    double speed;
    double values[3];
    int32_t status;
};

// The display settings a frequency-response cell's measurement definition
// holds.
struct FrespView {
    int32_t viewMode = 0;  // 0-7: amplitude and phase … amplitude spectra
    int32_t kind = 0;      // 0-6: the units of the displayed ratio
    int32_t amplScale = 0; // 2: dB
    int32_t detection = 0; // 0: none chosen
};

// The buffer's copy of a measurement item of the project.
struct MeasItem {
    int32_t GetId() const { return id; }
    int32_t GetParentId() const { return parentId; }

    int32_t id = 0;
    int32_t parentId = 0; // the root names itself
    int32_t kind = kItemKindMeasurement;
    std::wstring name;
    DataCellTypeParam typeParam; // the cell's own type record
    uint8_t saveFlag = 1;        // 0: records of the cell are not saved
    uint8_t dataState = kDataStateNone;
    ValueEntry summary; // of the newest stored record
    // Of the record before the newest; an entry without a first value
    // stands for none.
    ValueEntry previousSummary;
    FrespView frespView;
    MeasOptions options; // the measurement and display options of the item
};

class IBufferProject
{
  public:
    virtual ~IBufferProject() = default;

    // Replaces the project's item by the buffer's copy; 0 on success.
    virtual int32_t UpdateItem(const MeasItem& item, bool changed) = 0;
    // Stores the buffer's copy as the project's item; `summaryOutOfDate`
    // says that the item's summary belongs to another record than the one
    // the buffer shows. 0 on success.
    virtual int32_t StoreItem(const MeasItem& item, bool /*summaryOutOfDate*/)
    {
        return UpdateItem(item, false);
    }
    // The item's settings in the project's extension data: its "limits"
    // entry and the alarms a new entry starts from.
    virtual void SetItemSettings(int32_t /*id*/, const Json::Value& /*limits*/,
                                 const Json::Value& /*defaultAlarms*/)
    {
    }
    // The project's own item with that id, or null.
    virtual const MeasItem* GetItem(int32_t id) = 0;
    // Folders kept beside the data file for the record of `time`: its
    // pictures and its recorder data. Empty when the project keeps none.
    virtual std::wstring ImageFolder(const std::wstring& projectDir, int32_t id,
                                     const sys::FILETIME& time) = 0;
    virtual std::wstring RecordFolder(const std::wstring& projectDir, int32_t id,
                                      const sys::FILETIME& time) = 0;
    // The project's stored reference of the item, positioned at its record;
    // null when the project keeps none for it.
    virtual Stream* GetReferenceStream(int32_t /*id*/) { return nullptr; }
    // The item's border files (paths in the project's border folder).
    virtual std::vector<std::wstring> GetBorderFiles(int32_t /*id*/) { return {}; }
    // The project's "limits" entry of the item; a null value without one.
    virtual Json::Value GetLimits(int32_t /*id*/) { return Json::Value(); }
    // True when the speed lies outside the speed range of the item's
    // measurement definition.
    virtual bool IsSpeedOutside(int32_t /*id*/, double /*speed*/) { return false; }
};

} // namespace k7700
