#pragma once
// The parameter list of a data cell: the rows through which a dialog edits a
// data-cell type record, each a parameter (model/param) that points straight
// into the record. What the list needs to know about the instrument and the
// dialog (channel lists, channel counts per board, number and frequency
// formats, options) comes in one shared ParamsConditions object, filled by
// whoever knows the instrument; the rows and their callbacks keep it alive.
//
// The rows a data type gets, their order, their links and the conditions
// under which they are made are tables (model/celltype/paramlist_table.cpp);
// one builder walks the table of the record's type.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/sensor.h"
#include "core/base/units.h"
#include "model/celltype/datacelltype.h"
#include "model/celltype/recorderlist.h"
#include "model/param/param.h"
#include "model/param/paramnumeric.h"
#include "platform/sys/cstring.h"

namespace k7700
{

struct DataCellTypeParam::ParamsConditions {
    bool hideDataType = false; // the outer list has no data-type row
    bool hideChannels = false; // no channel and no all-channels row
    // The set of offered types handed to the data-type row (its category);
    // every other use only asks whether it is non-zero (the "set flag").
    int32_t typeSet = 0;
    CString typeSetText;
    // The types the instrument can measure; every type when unset.
    std::function<bool(DataType)> typeSupported;
    bool typeSetOption = false;
    int32_t unitSystem = SYSTEM_METRIC; // 0 metric, 1 imperial

    // The instrument's inputs: the sensor of every AC channel, the
    // transducer of every DC channel and the record of every speed input,
    // board after board.
    std::vector<Sensor> acChannels;
    std::vector<SensorType> dcChannels;
    std::vector<SensorTacho> speedChannels;
    uint8_t acPerBoard = 4;
    uint8_t dcPerBoard = 4;
    uint8_t speedPerBoard = 1;

    DisplayPrecision numberFormat;    // of the float rows
    FreqDisplayUnit frequencyDisplay; // of the frequency rows
    FreqDisplayUnit orderDisplay;     // of the order-limited low-pass rows
    bool optionA = false;             // filter, range and averaging rows
    bool optionB = false;             // high-pass rows
    bool optionC = true;              // low-pass rows: a typed value is taken
    float bearingFilterLimit = 500.0f;
    // The kind of the measuring point whose averaging the overlap row
    // describes; null when the list is not shown for one.
    const int32_t* overlapSource = nullptr;
    // Divisor of the low-speed function of the order-limited low-pass rows;
    // the instrument's standard conditions set 4194304.
    uint32_t speedDivisor = 0;
    Unit speedUnit = units::Hz;
    Unit accelerationUnit = units::gAcc;
    Unit velocityUnit = units::mm_s;
    bool specAvgOption = false;  // exponential spectrum averaging offered
    bool* allChannels = nullptr; // destination of the all-channels row

    // Boards (groups) of the instrument, for the recorder rows.
    int32_t groupCount = 1;
    // The record-length check the recorder's length row shows; may be empty.
    RecorderLimits::LengthCheck recordLengthCheck;

    // The limits that bound the recorder rows, derived from these
    // conditions; fills and returns `limits`.
    RecorderLimits& GetRecorderLimits(RecorderLimits& limits) const;
};

// The parameters of `list`, in list order, that are applicable, visible and
// whose key is exactly `key` (the keys of model/param: "type", "ch", "Bmax",
// "L" and so on). The first of them, or null.
std::vector<std::shared_ptr<Param>> find_params_by_key(const ParamList& list, const CString& key);
std::shared_ptr<Param> find_param_by_key(const ParamList& list, const CString& key);

// The dialog row (1 to 62) of the record's field that `param` edits: the
// row by which the measurement's row texts (ParamNameText, ParamValueText)
// name the parameter and word its value. 0 for a parameter that edits no
// field of the record (the all-channels switch, the upper limit of the
// order types), and for one over another record.
int32_t param_row_id(const DataCellTypeParam& record, const Param& param);

} // namespace k7700
