#pragma once
// The recorder's settings (core/base/recordsource.h). Preceded by a size
// word they form RecorderParams, the parameter record of the recording data
// type inside the data-cell type record; the recorder page and its dialog
// edit blocks of the same form. Each structure is stored as a block of its
// own; the word at +0 of either structure is not stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/recordsource.h"
#include "platform/sys/cstring.h"

namespace k7700
{

class Stream;
class Param;
struct RecorderLimits;

#pragma pack(push, 4)

// The parameter record of data type 25 (Record).
struct RecorderParams {
    // The rows that edit these settings (model/celltype/recorderlist.h);
    // this object must outlive them.
    std::vector<std::shared_ptr<Param>> ToParamList(const RecorderLimits& limits);
    // Every row valid and, with `requireChannel`, a channel on; with
    // `messages` every failure's message is appended, without it the check
    // stops at the first.
    bool Check(const RecorderLimits& limits, bool requireChannel, std::vector<CString>* messages) const;
    static bool Check(const SignalSourceSettings& source, const RecordSettings& record,
                      const RecorderLimits& limits, bool requireChannel, std::vector<CString>* messages);

    uint32_t size = 0; // in memory only
    SignalSourceSettings signalSource;
    RecordSettings recordSettings;
};

#pragma pack(pop)

static_assert(sizeof(RecorderParams) == 76);
static_assert(offsetof(RecorderParams, signalSource) == 4);
static_assert(offsetof(RecorderParams, recordSettings) == 44);

} // namespace k7700
