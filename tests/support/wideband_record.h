#pragma once
// A wideband-value data-cell record with the unit, band and detection the
// tests of limits and zones vary.

#include "model/celltype/datacelltype.h"

namespace kr7test
{

inline k7700::DataCellTypeParam wideband_record(k7700::Unit unit, float fmin, float fmax,
                                                k7700::DetectTypes detect = k7700::DETECT_RMS)
{
    k7700::DataCellTypeParam record;
    record.SetType(k7700::DT_WIDEBAND, k7700::SYSTEM_METRIC, true);
    record.params.wideband.unit = unit;
    record.params.wideband.fmin = fmin;
    record.params.wideband.fmax = fmax;
    record.params.wideband.detectType = detect;
    return record;
}

} // namespace kr7test
