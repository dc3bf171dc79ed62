#pragma once
// What the buffers and the data file ask of a data-cell type record: the
// values per record, the channels, the averaging count and the unit. The
// one place where the buffer family reaches into the type record's
// accessors, so that what a stored record's size depends on can be read at
// a glance.

#include <cstdint>
#include <vector>

#include "model/celltype/datacelltype.h"

namespace k7700
{

class Unit;

namespace bufferinfo
{

// The number of values one stored record holds.
uint32_t value_count(const DataCellTypeParam& type);
// How many channels the record measures (3 for motor current).
uint32_t channel_count(const DataCellTypeParam& type);
// The AC and DC channels the record uses, in order.
std::vector<uint8_t> ac_channels(const DataCellTypeParam& type);
std::vector<uint8_t> dc_channels(const DataCellTypeParam& type);
// The averaging count, or null when the type has none.
const uint32_t* avgnum(const DataCellTypeParam& type);
// The unit of the values, or null when the type has none.
const Unit* unit(const DataCellTypeParam& type);

} // namespace bufferinfo
} // namespace k7700
