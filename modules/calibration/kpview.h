#pragma once
// What the calibration page shows and reports of a set of results: the
// texts of the results window's eight rows and of its text panel, and the
// line the page appends to its report file after a run.

#include <array>
#include <string>

#include "modules/calibration/kpmeasurement.h"

struct KpWndTexts {
    // n, thd, f, f deviation, f %, RMS, RMS deviation, RMS %.
    std::array<std::wstring, 8> values;
    // The last ten values (frequencies with view 1, else amplitudes).
    std::wstring panel;
};

// Without measurements every row and the panel stay empty.
KpWndTexts MakeKpWndTexts(const KpResults& results, int32_t view);

// With view 1 every frequency, else the median frequency and then every
// amplitude; each value followed by ";" (six significant digits), then a
// CRLF line end.
std::string KpReportLine(const KpResults& results, int32_t view);
