#pragma once
// The log of laid-out axes: while an AxisLog lives, every axis whose labels
// are laid out for drawing leaves its latest labels there, under the axis;
// an axis that goes away takes its entry with it. The tests read it to check
// that every axis drawn shows a scale. Without a log nothing is kept. (The
// log lives in axis.cpp with the axis that fills it.)

#include <map>
#include <string>
#include <vector>

class Axe;

struct LaidOutAxis {
    int extent = 0;        // pixels along the axis
    bool vertical = false; // an ordinate: its start pixel below its end
    std::vector<std::wstring> labels;
};

class AxisLog
{
  public:
    AxisLog();
    ~AxisLog();
    AxisLog(const AxisLog&) = delete;
    AxisLog& operator=(const AxisLog&) = delete;

    std::map<const Axe*, LaidOutAxis> axes;
};

// Whether a log lives: the axis gathers its label texts only then.
bool axis_log_live();
// Called by the axis; nothing without a live log.
void axis_log_laid_out(const Axe* axis, int pixelStart, int pixelEnd,
                       const std::vector<std::wstring>& labels);
void axis_log_forget(const Axe* axis);
