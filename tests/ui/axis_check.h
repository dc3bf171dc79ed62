#pragma once
// The scale check over a drawn state: every axis laid out for drawing shows
// at least two labels (its top and bottom values at the least), so that the
// values along it can be read. Reads the axis log.

#include "graphs/axis/axislog.h"
#include "platform/sys/codepage.h"

#include <string>
#include <vector>

namespace uitest
{

// One line per axis with fewer than two labels.
inline std::vector<std::string> axis_faults(const AxisLog& log)
{
    std::vector<std::string> faults;
    for (const auto& [axis, laid] : log.axes) {
        if (laid.extent <= 0 || laid.labels.size() >= 2)
            continue;
        std::string shown;
        for (const std::wstring& label : laid.labels)
            shown += " \"" + sys::wide_to_utf8(label) + "\"";
        faults.push_back(std::string(laid.vertical ? "an ordinate" : "an abscissa") + " of " +
                         std::to_string(laid.extent) + " px shows " + std::to_string(laid.labels.size()) +
                         " label" + (laid.labels.size() == 1 ? "" : "s") + shown);
    }
    return faults;
}

} // namespace uitest
