#pragma once
// The settings of a sensor calibration (what and how to measure, how the
// results are shown, the expected output) and the link to the calibration
// station, with their two text forms: the sections of "calib.cfg" and the
// comma-separated settings text the station sends. Both go through one key
// map codec that never fails as a whole: a missing key or a value that does
// not parse leaves its field as it was.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sys/cstring.h"

struct KpSensor {
    std::wstring file;        // sensitivities table; empty: the fixed sensitivity
    double sensitivity = 1.0; // board signal per one unit of `unit`
    std::wstring unit = L"mV";
};

struct KpBoard {
    int32_t fsc = 32768; // Hz
    uint8_t channel = 0; // global channel index
    bool icp = false;
    bool turnOffHipass = false;
    bool operator==(const KpBoard&) const = default;
};

struct KpFilters {
    bool useDcCanceler = false;
    bool useFir = false;
    double hp = 0.0; // Hz, 0 none
    double lp = 0.0; // Hz, 0 none
    bool useEnvelope = false;
};

struct KpProc {
    int32_t settlingLen = 65536;
    uint32_t measLen = 32768;
    uint32_t measCnt = 5; // 1: continuous
    int32_t useSettlingHann = 0;
    uint32_t viewPeriods = 4; // carried along only
};

struct KpDevice {
    KpSensor sensor;
    KpBoard board;
    KpFilters filters;
    KpProc proc;
};

struct KpView {
    int32_t view = 0; // 1 the frequencies, else the amplitudes
    bool exportCsv = false;
    std::wstring csvPath;
};

struct KpOutput {
    double value = 0.0;
    std::wstring unit = L"mV";
    double tolerance = 10.0;
    double maxDvt = 0.1;
};

struct KpSettings {
    int32_t stamp = 0; // equal stamps: equal settings
    KpDevice meas;
    KpView view;
    KpOutput output;

    // Copies `source` into `target` when their stamps differ; true then.
    static bool CopyIfNewer(const KpSettings& source, KpSettings& target);
};

struct KpConnection {
    std::string descriptor = "USB Serial Converter"; // ANSI code page
    uint32_t baud = 115200;
};

// A new change stamp: the tick count, moved past the last stamp handed out
// when the clock has not advanced since, so two changes never share one.
int32_t KpNewStamp();

using KpKeyMap = std::map<CString, CString>;
// Lines "key=value"; a key seen again replaces the earlier value.
KpKeyMap MakeKpKeyMap(const std::vector<CString>& lines);
// The "," items of one text, as lines.
KpKeyMap MakeKpKeyMap(const CString& text);

void ReadKpConnection(const KpKeyMap& map, const std::wstring& prefix, KpConnection& connection);
void ReadKpDevice(const KpKeyMap& map, const std::wstring& prefix, KpDevice& device);
void ReadKpOutput(const KpKeyMap& map, const std::wstring& prefix, KpOutput& output);
void ReadKpView(const KpKeyMap& map, const std::wstring& prefix, KpView& view);
// "meas", "kr7" and "output" under the prefix.
void ReadKpSettings(const KpKeyMap& map, const std::wstring& prefix, KpSettings& settings);

// Append one line "key<separator>value" per field, in field order.
void WriteKpConnection(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                       const KpConnection& connection);
void WriteKpDevice(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                   const KpDevice& device);
void WriteKpOutput(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                   const KpOutput& output);
void WriteKpView(std::vector<CString>& lines, const std::wstring& prefix, const wchar_t* separator,
                 const KpView& view);

// The station's settings text (UTF-8): a new stamp, then the keys it
// carries; the others keep their values.
void ParseKpSettingsText(KpSettings& settings, const std::string& utf8);

// "calib.cfg": sections [connection], [device], [output] and [kr7]. A
// missing file or section leaves the records unchanged. The file is
// replaced whole, keeping the replaced one as its previous version, which
// a read takes when the file holds none of the sections.
void ReadKpConfigFile(const std::wstring& path, KpConnection& connection, KpSettings& settings);
bool WriteKpConfigFile(const std::wstring& path, const KpConnection& connection, const KpSettings& settings);
