/*
 * Builds one shared default record, which default construction copies, and derives the effective
 * type and manual-entry status from the type fields.
 */
#include "model/celltype/datacelltype.h"

namespace k7700
{

DataCellTypeParam::DataCellTypeParam(Blank)
    : size(sizeof(DataCellTypeParam)), dataType(DT_WIDEBAND), subtype(KR7_SUBTYPE_MEASURED), reserved(0),
      innerType(DT_WIDEBAND), alignment{}
{
}

DataCellTypeParam::DataCellTypeParam() : DataCellTypeParam(Default()) {}

const DataCellTypeParam& DataCellTypeParam::Default()
{
    static const DataCellTypeParam record = [] {
        // Needs the Blank constructor: the public one copies Default() and would re-enter this
        // static during its own initialisation.
        DataCellTypeParam blank{Blank{}};
        blank.params = default_params(DT_WIDEBAND);
        return blank;
    }();
    return record;
}

DataType DataCellTypeParam::GetEffectiveType() const
{
    // Unwraps one level only; an inner DT_DENSITY would be returned as it is.
    if (dataType == DT_DENSITY || dataType == DT_MIN_MAX)
        return innerType;
    return dataType;
}

bool DataCellTypeParam::IsManualEntry() const
{
    if (subtype != KR7_SUBTYPE_MANUAL_ENTRY)
        return false;
    // A DT_DENSITY record over DT_SPEED gives false, because the wrapper type is not listed.
    switch (dataType) {
    case DT_WIDEBAND:
    case DT_SPEED:
    case DT_DEMOD_WIDEBAND:
    case DT_DC:
    case DT_SMAX:
    case DT_SOUND_LEVEL:
    case DT_EQ_SOUND_LEVEL:
    case DT_IR_TEMPERATURE:
    case DT_ZOKT_WIDEBAND:
    case DT_ZOKT_DEMOD_WIDEBAND:
    case DT_VFD_BEARING:
        return true;
    default:
        return false;
    }
}

} // namespace k7700
