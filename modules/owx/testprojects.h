#pragma once
// The developer's generator of demonstration projects: "Test Orda",
// "Test Fresp" and "Test Aps" (orders, FRF, amplitude and phase), each with
// one synthetic record for the directions 1 to 4 whose deflection value is
// the direction number (amplitude d, phase 0).

#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "model/project/measdef.h"
#include "model/project/measpoint.h"
#include "modules/owx/owx_project.h"

namespace owx
{

// Told of every failed step; the generator goes on with the next one.
using ReportError = std::function<void(const std::exception&)>;

// Builds the scratch project "test debug" under `root` in `project` (which
// is left on it, not restored), stores the records for each data type and
// copies it to the three test projects; existing ones stay unchanged.
// `definition` and `pointSettings` are those of the page's project.
void GenerateTestProjects(Project& project, const std::wstring& root, const k7700::MeasDefinition& definition,
                          const k7700::MeasPointSettings& pointSettings, const ReportError& report);

// Stores for the directions 1 to 4, in random order, records whose array 0
// is zero but for the direction number at `line` (FRF: with the reference
// spectrum 1.0 there), then reloads the project.
void GenerateRecords(Project& project, unsigned line, const k7700::MeasPointSettings& pointSettings,
                     std::minstd_rand& random, const ReportError& report);

} // namespace owx
