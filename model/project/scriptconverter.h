#pragma once
// Converts a project folder of the older format (a script of version 3 or 4
// with fixed 1024-byte item records, data files with records in the older
// flat form) into the current format.
//
// The converted copy is built in name + "_tmp" beside the project, marked
// unfinished ("error.kr7") for its whole life. Only when the whole copy is
// complete does the older folder become name + "_back" and the copy take the
// project's name. Any failure on the way - a script that cannot be read or
// written, a data record that cannot be written, an entry that cannot be
// copied, a rename - removes the copy and leaves the older folder as it was
// (a failed second rename moves it back), so the user never loses the
// project. What the older folder holds beside the script and the data files
// (pictures, recorder records, references, notices, further folders) is
// copied over as it is; the project summary "info" is left to be built
// afresh from the new script.
//
// An older measurement of a type that has no current form (5 and 8) is kept
// with the default definition and no records; its data stay in the "_back"
// folder, and its id is listed by Unconverted().

#include <cstdint>
#include <string>
#include <vector>

#include "core/fs/longprocess.h"

namespace k7700
{

class k7700_item;
class Unit;
struct DataCellTypeParam;
struct MeasPointSettings;

// Results of Run beside 0 (done, or cancelled with the project untouched).
constexpr int kConvertNoTarget = 14;      // "_tmp" or its marker cannot be made (also: it exists)
constexpr int kConvertMarkerRemains = 22; // the marker of the finished copy cannot be removed
constexpr int kConvertRenameFailed = 1;   // the copy could not take the project's place
constexpr int kConvertStepFailed = 24;    // a script, a record or an entry could not be converted or copied

// ---------------------------------------------------- small conversions
// Also used by the balancer project converter.

// The older unit pair (u32 id, u32 prefix index) as a unit record; the name
// (narrow, at most 19 bytes) only when given.
bool ConvertOldUnit(const uint8_t* pair, Unit& unit, const char* name = nullptr);
// The older triple: id, prefix index, extra value.
bool ToOldUnit(const Unit& unit, uint32_t triple[3], uint32_t extra);
// Older detection codes: 2 -> 1, 3 -> 2, 5 -> 3, 6 -> 4, others -> 0.
int32_t ConvertOldDetection(uint32_t code);
// 2 -> 1, 3 -> 2, others -> 3; and back: 1 -> 2, 2 -> 3, others -> 1.
uint32_t ConvertOldCode(uint32_t code);
uint32_t ToOldCode(uint32_t code);
// The 20-byte speed-mode record (u32 20, u32 mode, two u32, float) of an
// older mode 0 to 3.
bool ConvertOldSpeedMode(uint32_t mode, uint8_t record[20]);

class ScriptConverter : public LongProcess
{
  public:
    static constexpr uint32_t kOldItemSize = 1024;
    static constexpr uint32_t kOldKindPart = 74; // offset of the kind part in an item record

    ScriptConverter(const std::wstring& rootDir, const std::wstring& name, ILongProcessListener* listener);

    int Run() override;

    // Converts the script and the data files of one folder and copies the
    // folder's other entries; with `subprojects`, a subfolder that holds a
    // script is converted the same way. False on any failure.
    bool ConvertFolder(const std::wstring& source, const std::wstring& target, bool subprojects = false);

    // One older item record (1024 bytes); false for a kind outside 0 to 3
    // or a measurement of a type without a current form (the item then
    // holds the defaults with the older id, parent, links and name).
    static bool ConvertItem(const uint8_t* record, k7700_item& item);
    static bool ConvertPointSettings(const uint8_t* part, MeasPointSettings& settings);
    static bool ConvertMeasDefinition(const uint8_t* definition, DataCellTypeParam& type);
    // The older data file of the record's measurement into the new data
    // folder. True when there is none or every whole record was written; the
    // file ends at its last whole record.
    bool ConvertDataFile(const uint8_t* record, const k7700_item& item, const std::wstring& oldDataDir,
                         const std::wstring& newDataDir);

    // Ids of older measurements whose data could not be carried over.
    const std::vector<int32_t>& Unconverted() const { return unconverted_; }

  private:
    bool ConvertScript(const std::wstring& source, const std::wstring& target);
    bool CopyRest(const std::wstring& source, const std::wstring& target, bool subprojects);
    void Progress(uint64_t bytes);

    std::wstring rootDir_;
    std::wstring name_;
    uint32_t itemStep_ = kOldItemSize; // progress per item record
    std::vector<int32_t> unconverted_;
};

} // namespace k7700
