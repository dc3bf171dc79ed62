#pragma once
// A basic measurement: a named measurement definition kept for reuse in the
// list of basic measurements.

#include <cstdint>
#include <string>

#include "model/celltype/datacelltype.h"

struct BasicMeasurement {
    // Names compared byte for byte (no case folding), then the definitions;
    // `id` takes no part.
    bool operator==(const BasicMeasurement& other) const;
    bool operator!=(const BasicMeasurement& other) const { return !(*this == other); }

    int32_t id = 0;   // 0 for every record the program makes; never stored
    std::string name; // UTF-8
    k7700::DataCellTypeParam definition = k7700::DataCellTypeParam::Default();
};
