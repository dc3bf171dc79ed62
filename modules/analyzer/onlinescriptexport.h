#pragma once
// The online script of a measuring place of an analyser project: what an
// online-monitoring instrument is to measure and with which hardware
// set-up, written as "script.q52" into the data directory.

#include <cstdint>
#include <string>

class Instrument;

namespace k7700
{
class ProjectAnalyser;
} // namespace k7700

// The script's file name in the data directory.
inline constexpr const wchar_t* kOnlineScriptFile = L"script.q52";

// Fills an online script from the measuring place `placeId` of `project`
// and from the instrument, and saves it as "script.q52" in `dataDir` (the
// program's data directory, app_paths().data_dir): one module record per
// module of the instrument with the module's current point settings and
// every AC, DC and tacho input enabled, the place's measurements in tree
// order, the place's name and flag 5 clear. The save reads the file back to
// verify it. 0; kProjectNoItem when the project holds no item `placeId`,
// kProjectKindMismatch when it is no measuring place; else the save's code,
// the previous file then staying as it was with nothing left beside it.
int32_t write_online_script(const k7700::ProjectAnalyser& project, int32_t placeId,
                            const Instrument& instrument, const std::wstring& dataDir);
