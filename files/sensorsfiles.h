#pragma once
// The sensor library ("sensors.json") and the common parameters of the AC
// measuring-point dialog ("clave.json") in the "Sensors" folder of the data
// directory. All four operations throw utils::UtilsError on failure; a
// missing file is no failure for the readers.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/base/sensor.h"

namespace k7700
{
// Named sensors by name (UTF-8 bytes, compared byte by byte); never an
// entry without a name.
using SensorList = std::map<std::string, SensorEntry>;
using ClaveCommonParams = std::vector<uint32_t>;
} // namespace k7700

namespace utils
{

// Why the parsed content of "sensors.json" is no sensor library, as the
// reader (and the import from the data volume) takes it: one object whose
// "sensors" is an array of whole entries (sensor_entry_fault), or null for
// an empty library, as the writer leaves one. Empty when it is a library.
std::string SensorLibraryFault(const Json::Value& root);

// `sensorsFolder` is the "Sensors" folder of the data directory.
void ReadSensorsList(const std::wstring& sensorsFolder, k7700::SensorList& list);
void WriteSensorsList(const std::wstring& sensorsFolder, const k7700::SensorList& list);
void ReadClaveCommonParams(const std::wstring& sensorsFolder, k7700::ClaveCommonParams& params);
void WriteClaveCommonParams(const std::wstring& sensorsFolder, const k7700::ClaveCommonParams& params);

} // namespace utils
