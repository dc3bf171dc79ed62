#pragma once
// Every folder and file path of the application, built once at start-up
// from the program's location, the "workdir:" command-line option and
// "KR7.ini" in the folder above the program's folder, and only read
// afterwards. The work directory is the root of every data path; without the
// option and without "KR7.ini" it is $KR7_WORKDIR or ~/.local/share/kr7.
// The shipped pictures ("Bmp") and filter coefficients ("KR7coef") lie in the
// program's folder, or in the folder $KR7_ASSETS names.
//
// Also the version marker file and three small file-time functions.

#include <cstdint>
#include <string>

#include "platform/sys/wintime.h"

namespace k7700
{

struct AppPaths {
    std::wstring program_path;
    std::wstring program_drive; // "x:" when the program path begins with one, else empty
    std::wstring program_dir;
    std::wstring base_dir;
    std::wstring ini_file;
    std::wstring work_dir;
    std::wstring data_dir;

    // Under the data directory.
    std::wstring analyser_dir;
    std::wstring route_dir;
    std::wstring runup_dir;
    std::wstring octave_dir;
    std::wstring balancer_dir;
    std::wstring recorder_dir;
    std::wstring settings_file;
    std::wstring profiles_dir;
    std::wstring colors_dir;
    std::wstring log_dir;
    std::wstring data_bmp_dir;
    std::wstring balancer_protocol_dir;
    std::wstring bearing_dir;
    std::wstring bearing_file;

    // Under the program directory.
    std::wstring bmp_dir;
    std::wstring balancer_bmp_dir;
    std::wstring lang_dir;
    std::wstring lang_brand_dir;
    std::wstring coef_dir;
    std::wstring report_template_dir;

    std::wstring run_log_name;
};

// The values of this run (empty until InitPaths).
const AppPaths& app_paths();

// Computes every value for the program at `programPath` and creates the work
// and data directories when missing. `workdirOption` is the text of the
// "workdir:" option (empty without it).
void BuildPaths(AppPaths& paths, const std::wstring& programPath, const std::wstring& workdirOption);
// BuildPaths for the running program into app_paths().
void InitPaths(const std::wstring& workdirOption);

// "%010u_%s": one more than the greatest leading number of the entries of
// `logDir` whose names hold seven "_" at least, and the local time `now`
// as "%Y_%m_%d_%H_%M_%S".
std::wstring NextRunLogName(const std::wstring& logDir, const sys::SYSTEMTIME& now);

std::wstring GetSensorsDir();
std::wstring GetSensorsJsonPath();
std::wstring GetClaveJsonPath();
std::wstring GetScriptExCfgPath();
// "hw.ini" of the program folder (empty before InitPaths).
std::wstring GetHwIniPath();
std::wstring GetOnlineCfgPath();
std::wstring GetRegulatorDir();
// Empty for a name that is no plain file name (it would lead elsewhere).
std::wstring GetRegulatorsCfgPath(const std::wstring& name);
std::wstring GetOnlineCellLogDir();
std::wstring GetAveragingDir();
std::wstring GetBrandFilePath();
std::wstring GetCalibCfgPath();
std::wstring GetDemoDir();
std::wstring GetGeneratorDir();
std::wstring GetGeneratorTemplatesDir();
std::wstring GetWavDir();
std::wstring GetModelsDir();
std::wstring GetTestExtifPath();
std::wstring GetOriginalExtifPath();
std::wstring GetWifiDirectDir();
std::wstring GetTemplateDir();
std::wstring GetUserNoticesPath();
std::wstring GetMeasTemplatesDir();
std::wstring GetHelpDir(int32_t helpVersion, const std::wstring& subFolder);
// The folder of the filter coefficient files "KR7coef": the one
// SetCoefDirectory gave (a test sets it); until then $KR7_ASSETS/KR7coef
// when that variable is set, else the "KR7coef" folder next to the program,
// else the one in the "assets" folder beside or above the program's folder
// (a build tree), found at the first call, which any thread may make (both
// take a lock). The run's paths name the same folder.
std::wstring GetCoefDirectory();
void SetCoefDirectory(const std::wstring& folder);
// "hp.txt" / "hpiso.txt", "ihp.txt" / "ihpiso.txt", "lp.txt" / "lpiso.txt",
// "iihp.txt" (one variant) in the coefficient folder.
std::wstring GetHpCoefPath(bool iso);
std::wstring GetIhpCoefPath(bool iso);
std::wstring GetLpCoefPath(bool iso);
std::wstring GetIihpCoefPath();
std::wstring GetSettingsFilePathIn(const std::wstring& dir);
// Empty for a name that is no plain file name.
std::wstring GetSensorLinFilePath(const std::string& utf8Name);

// Writes "2" into dir/"kr7ver"; nothing when it cannot be written.
void WriteVersionFile(const std::wstring& dir);
// Last-write time as local calendar seconds since 1970; now when missing.
int64_t GetFileModTime(const std::wstring& path);
bool GetFileModFileTime(const std::wstring& path, sys::FILETIME& time);
// True (and `stored` updated) when the file's time differs from `stored`.
bool FileTimeChanged(const std::wstring& path, sys::FILETIME& stored);

} // namespace k7700
