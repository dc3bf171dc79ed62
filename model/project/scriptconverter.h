#pragma once
// Converts a project folder of the older format (a script of version 3 or 4
// with fixed 1024-byte item records, data files with records in the older
// flat form) into the current format.
//
// The converted copy is built in name + "_tmp" beside the project, marked
// unfinished ("error.kr7") for its whole life. Only when the whole copy is
// complete does the older folder become name + "_back" and the copy take the
// project's name. Any failure on the way - a project script that cannot be
// read, anything of the copy that cannot be written, a rename - removes the
// copy and leaves the older folder as it was (a failed second rename moves
// it back), so the user never loses the project.
//
// Only the scripts and the data files of the project folder and of its
// direct subfolders are carried over; the subfolders come over empty when
// they hold no older script. Everything else (pictures, recorder records,
// references, notices, the summary "info") stays in the "_back" folder.
//
// An older measurement of a type that has no current form (5, 8 and every
// type outside 1 to 16, density and Sorvu points among them: the older
// format has no record of theirs), and a record of an unknown kind, are kept
// as default items with their older id, parent, links and name and no
// records; their data stay in the "_back" folder, and their ids are listed
// by Unconverted().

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

    // Converts the script and the data files of one folder; nothing else of
    // it is carried over. False when the folder has no older script or a
    // record could not be converted or written; the records after it are
    // converted all the same.
    bool ConvertFolder(const std::wstring& source, const std::wstring& target);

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
    void Progress(uint64_t bytes);

    std::wstring rootDir_;
    std::wstring name_;
    uint32_t itemStep_ = kOldItemSize; // progress per item record
    std::vector<int32_t> unconverted_;
    // Something of the copy could not be written: it is not whole.
    bool incomplete_ = false;
};

} // namespace k7700
