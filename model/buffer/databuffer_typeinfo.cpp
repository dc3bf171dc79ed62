/*
 * Each function passes its question straight to the type record's own accessor and returns the
 * answer unchanged, so a null averaging count or unit reaches the caller, who must test for it.
 */
#include "model/buffer/databuffer_typeinfo.h"

#include "core/base/units.h"

namespace k7700::bufferinfo
{

uint32_t value_count(const DataCellTypeParam& type)
{
    return type.GetValueCount();
}

uint32_t channel_count(const DataCellTypeParam& type)
{
    return type.GetChannelCount();
}

std::vector<uint8_t> ac_channels(const DataCellTypeParam& type)
{
    return type.GetAcChannels();
}

std::vector<uint8_t> dc_channels(const DataCellTypeParam& type)
{
    return type.GetDcChannels();
}

const uint32_t* avgnum(const DataCellTypeParam& type)
{
    return type.GetAvgnum();
}

const Unit* unit(const DataCellTypeParam& type)
{
    return type.GetUnit();
}

} // namespace k7700::bufferinfo
