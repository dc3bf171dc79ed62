/*
 * Works out where a run finds its files, from the program's path, the work folder and the
 * environment. InitPaths fills one record shared by the whole process, and most getters below join
 * a name to its data or program folder. That record has no lock, so InitPaths must finish before
 * other threads read it, and until then its folders are empty. The coefficient folder is kept
 * apart under a lock of its own and can be found without InitPaths.
 */
#include "core/fs/apppaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "core/fs/filesystem.h"
#include "platform/sys/codepage.h"
#include "platform/sys/process.h"
#include "platform/sys/profile.h"
#include "platform/sys/wholefile.h"

namespace k7700
{

namespace
{

AppPaths& paths_of_run()
{
    static AppPaths paths;
    return paths;
}

const AppPaths& P()
{
    return paths_of_run();
}

// The text before the last separator; the whole text when there is none or
// it stands first.
std::wstring up_one(const std::wstring& path)
{
    // A path of a single leading separator and a name, such as /kr7, comes back unchanged, so
    // going up stops there.
    const size_t slash = path.rfind(kPathSeparator);
    if (slash == std::wstring::npos || slash == 0)
        return path;
    return path.substr(0, slash);
}

std::wstring default_work_dir()
{
    // An empty variable counts as unset. Without HOME the result is /.local/share/kr7, directly
    // below the root.
    if (const char* env = std::getenv("KR7_WORKDIR"); env != nullptr && env[0] != '\0')
        return sys::utf8_to_wide(env);
    const char* home = std::getenv("HOME");
    return sys::utf8_to_wide(std::string(home != nullptr ? home : "") + "/.local/share/kr7");
}

std::wstring assets_dir()
{
    // Unset and empty both give an empty text, which callers take as "no assets folder named".
    const char* env = std::getenv("KR7_ASSETS");
    return env != nullptr ? sys::utf8_to_wide(env) : std::wstring();
}

// The coefficient folder for a program in `programDir` (see
// GetCoefDirectory).
std::wstring find_coef_dir(const std::wstring& programDir)
{
    // A folder named by KR7_ASSETS wins without a check that it exists; only the search below
    // tests its candidates.
    const std::wstring assets = assets_dir();
    if (!assets.empty())
        return join_path(assets, L"KR7coef");
    const std::wstring beside = join_path(programDir, L"KR7coef");
    for (const std::wstring& folder : {beside, join_path3(programDir, L"assets", L"KR7coef"),
                                       join_path3(up_one(programDir), L"assets", L"KR7coef")})
        if (is_dir(folder))
            return folder;
    // Nothing was found: the caller still gets a definite path, though no folder stands there.
    return beside;
}

// The coefficient folder of the run and its lock: the first filter that
// asks for it finds it, and that may be any module's thread.
struct CoefDirOfRun {
    std::mutex lock;
    std::wstring folder;
};

CoefDirOfRun& coef_dir_of_run()
{
    static CoefDirOfRun dir;
    return dir;
}

std::wstring under_data(const wchar_t* name)
{
    return join_path(P().data_dir, name);
}

int64_t local_seconds(time_t t)
{
    struct tm local {
    };
    // Adding the zone's offset, summer time included, makes the count read as local clock time: at
    // one hour east of UTC, t = 0 gives 3600. A time that can't be converted, or lies before 1900,
    // gives 0.
    if (localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 1900)
        return 0;
    return static_cast<int64_t>(t) + local.tm_gmtoff;
}

} // namespace

const AppPaths& app_paths()
{
    return P();
}

void BuildPaths(AppPaths& paths, const std::wstring& programPath, const std::wstring& workdirOption)
{
    // Clears the record first, so nothing from an earlier build survives in a field that is set
    // only conditionally, such as the drive.
    paths = AppPaths{};
    paths.program_path = programPath.substr(0, 260);
    if (paths.program_path.size() >= 2 && paths.program_path[1] == L':')
        paths.program_drive = paths.program_path.substr(0, 2);
    // For /opt/kr7/bin/prog the program folder is /opt/kr7/bin, the base folder /opt/kr7 and the
    // ini file /opt/kr7/KR7.ini.
    paths.program_dir = up_one(paths.program_path);
    paths.base_dir = up_one(paths.program_dir);
    paths.ini_file = join_path(paths.base_dir, L"KR7.ini");

    // The order of choice is the option, then the ini file's workdir, then the base folder if the
    // ini file names none. KR7_WORKDIR and the home folder count only when there is neither an
    // option nor an ini file.
    std::wstring work = workdirOption;
    if (work.empty()) {
        if (is_file(paths.ini_file)) {
            work = sys::GetPrivateProfileStringW(L"PATHS", L"workdir", L"", paths.ini_file.c_str());
            if (work.empty())
                work = paths.base_dir;
        } else {
            work = default_work_dir();
        }
    }
    paths.work_dir = work;
    // Only the work folder and its data folder are created here; the paths below are just names
    // until other code creates them.
    if (!is_dir(paths.work_dir))
        create_dirs(paths.work_dir);
    paths.data_dir = join_path(paths.work_dir, L"data");
    if (!is_dir(paths.data_dir))
        create_dirs(paths.data_dir);

    // Reads data_dir when called, so data_dir must be set before the first use.
    const auto data = [&](const wchar_t* name) { return join_path(paths.data_dir, name); };
    paths.analyser_dir = data(L"KR7analyser");
    paths.route_dir = data(L"KR7route");
    paths.runup_dir = data(L"KR7runup");
    paths.octave_dir = data(L"KR7octave");
    paths.balancer_dir = data(L"KR7balancer");
    paths.recorder_dir = data(L"KR7recorder");
    paths.settings_file = data(L"KR7.cfg");
    paths.profiles_dir = data(L"Profiles");
    paths.colors_dir = data(L"KR7colors");
    paths.log_dir = data(L"KR7log");
    paths.data_bmp_dir = data(L"Bmp");
    paths.balancer_protocol_dir = data(L"KR7balancer_protocol");
    paths.bearing_dir = data(L"Dtb");
    paths.bearing_file = join_path(paths.bearing_dir, L"bdx01.kr7");

    const auto prog = [&](const wchar_t* name) { return join_path(paths.program_dir, name); };
    // The pictures, filter coefficients and report templates the program
    // ships: beside the program, or in the folder $KR7_ASSETS names (a
    // program run from its build folder reads them from the source tree's
    // assets).
    const std::wstring assets = assets_dir();
    const auto shipped = [&](const wchar_t* name) {
        return assets.empty() ? prog(name) : join_path(assets, name);
    };
    paths.bmp_dir = shipped(L"Bmp");
    paths.balancer_bmp_dir = join_path(paths.bmp_dir, L"balancer");
    paths.lang_dir = prog(L"KR7lang");
    paths.lang_brand_dir = prog(L"KR7langbrand");
    // A separate search from GetCoefDirectory's: a folder given to SetCoefDirectory does not show
    // up in this field.
    paths.coef_dir = find_coef_dir(paths.program_dir);
    paths.report_template_dir = shipped(L"KR7template");

    sys::SYSTEMTIME now{};
    sys::GetLocalTime(now);
    // Needs log_dir, set above, because the number continues from the logs already in that folder.
    paths.run_log_name = NextRunLogName(paths.log_dir, now);
}

void InitPaths(const std::wstring& workdirOption)
{
    BuildPaths(paths_of_run(), sys::module_file_name(), workdirOption);
}

std::wstring NextRunLogName(const std::wstring& logDir, const sys::SYSTEMTIME& now)
{
    uint32_t greatest = 0;
    DirIterator it(logDir);
    while (it.Next()) {
        const std::wstring& name = it.GetName();
        // The name built below has six underscores, so an entry counts only once its file name
        // adds at least one more.
        if (std::count(name.begin(), name.end(), L'_') < 7)
            continue;
        uint32_t number = 0;
        // Reads the leading digits: a name starting with 0000000041_ gives 41, one starting with a
        // letter gives 0.
        for (size_t i = 0; i < name.size() && name[i] >= L'0' && name[i] <= L'9'; ++i)
            number = number * 10 + static_cast<uint32_t>(name[i] - L'0');
        // Taking the greatest number rather than counting the files keeps numbers from being
        // reused when older logs are deleted. With no matching entry the first number is 1.
        greatest = std::max(greatest, number);
    }
    wchar_t text[160];
    std::swprintf(text, sizeof text / sizeof text[0], L"%010u_%04u_%02u_%02u_%02u_%02u_%02u", greatest + 1u,
                  now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}

std::wstring GetSensorsDir()
{
    return under_data(L"Sensors");
}
std::wstring GetSensorsJsonPath()
{
    return join_path(GetSensorsDir(), L"sensors.json");
}
std::wstring GetClaveJsonPath()
{
    return join_path(GetSensorsDir(), L"clave.json");
}
std::wstring GetScriptExCfgPath()
{
    return under_data(L"scriptEx.cfg");
}
std::wstring GetHwIniPath()
{
    const std::wstring& folder = app_paths().program_dir;
    // Without this check an unset program folder would give /hw.ini at the root.
    return folder.empty() ? std::wstring() : folder + L"/hw.ini";
}
std::wstring GetOnlineCfgPath()
{
    return under_data(L"online.cfg");
}
std::wstring GetRegulatorDir()
{
    return under_data(L"regulator");
}
std::wstring GetRegulatorsCfgPath(const std::wstring& name)
{
    // An empty result means the name was refused, so callers must check for it before opening the
    // file.
    if (!is_valid_file_name(name))
        return {};
    return under_data((L"regulators_" + name + L".cfg").c_str());
}
std::wstring GetOnlineCellLogDir()
{
    // The suffix extends the folder's name instead of going below it: the result is KR7log_meas,
    // next to KR7log.
    return P().log_dir + L"_meas";
}
std::wstring GetAveragingDir()
{
    return under_data(L"Averaging");
}
std::wstring GetBrandFilePath()
{
    return under_data(L"brand.txt");
}
std::wstring GetCalibCfgPath()
{
    return under_data(L"calib.cfg");
}
std::wstring GetDemoDir()
{
    return under_data(L"demo");
}
std::wstring GetGeneratorDir()
{
    return under_data(L"Generator");
}
std::wstring GetGeneratorTemplatesDir()
{
    return under_data(L"GeneratorTemplates");
}
std::wstring GetWavDir()
{
    return under_data(L"wav");
}
std::wstring GetModelsDir()
{
    return under_data(L"models");
}
std::wstring GetTestExtifPath()
{
    return under_data(L"testextif");
}
std::wstring GetOriginalExtifPath()
{
    return join_path(P().program_dir, L"original.extif");
}
std::wstring GetWifiDirectDir()
{
    return join_path(P().program_dir, L"kr7clave");
}
std::wstring GetTemplateDir()
{
    // The template folder in the data folder, not the shipped one in report_template_dir.
    return under_data(L"KR7template");
}
std::wstring GetUserNoticesPath()
{
    return join_path(GetTemplateDir(), L"user_notices.txt");
}
std::wstring GetMeasTemplatesDir()
{
    return join_path(GetTemplateDir(), L"meas_templates");
}
std::wstring GetHelpDir(int32_t helpVersion, const std::wstring& subFolder)
{
    // Versions below 2 share one folder, and subFolder is ignored for them.
    if (helpVersion < 2)
        return join_path(P().program_dir, L"help");
    return join_path3(P().program_dir, L"help2", subFolder);
}
std::wstring GetCoefDirectory()
{
    CoefDirOfRun& dir = coef_dir_of_run();
    std::lock_guard guard(dir.lock);
    // The search runs at the first request and its result is kept, even when it is only the
    // fallback path. The lock covers search and copy, so no thread sees a half-written text.
    if (dir.folder.empty())
        dir.folder = find_coef_dir(sys::module_folder());
    return dir.folder;
}
void SetCoefDirectory(const std::wstring& folder)
{
    CoefDirOfRun& dir = coef_dir_of_run();
    std::lock_guard guard(dir.lock);
    // An empty folder drops the kept one, so the next GetCoefDirectory searches again.
    dir.folder = folder;
}
std::wstring GetHpCoefPath(bool iso)
{
    return join_path(GetCoefDirectory(), iso ? L"hpiso.txt" : L"hp.txt");
}
std::wstring GetIhpCoefPath(bool iso)
{
    return join_path(GetCoefDirectory(), iso ? L"ihpiso.txt" : L"ihp.txt");
}
std::wstring GetLpCoefPath(bool iso)
{
    return join_path(GetCoefDirectory(), iso ? L"lpiso.txt" : L"lp.txt");
}
std::wstring GetIihpCoefPath()
{
    return join_path(GetCoefDirectory(), L"iihp.txt");
}
std::wstring GetSettingsFilePathIn(const std::wstring& dir)
{
    return join_path(dir, L"KR7.cfg");
}
std::wstring GetSensorLinFilePath(const std::string& utf8Name)
{
    const std::wstring name = sys::utf8_to_wide(utf8Name);
    // Checks the bare name, before the extension is added; a refused name gives an empty path.
    if (!is_valid_file_name(name))
        return {};
    return join_path(GetSensorsDir(), name + L".lin");
}

void WriteVersionFile(const std::wstring& dir)
{
    (void)sys::replace_whole_file(join_path(dir, L"kr7ver"), "2");
}

int64_t GetFileModTime(const std::wstring& path)
{
    struct stat st {
    };
    // A file that can't be examined gets the present time, so this result can't tell a missing
    // file from one just changed; GetFileModFileTime reports that case as false.
    if (::stat(sys::wide_to_utf8(path).c_str(), &st) != 0)
        return local_seconds(std::time(nullptr));
    return local_seconds(st.st_mtime);
}

bool GetFileModFileTime(const std::wstring& path, sys::FILETIME& time)
{
    struct stat st {
    };
    if (::stat(sys::wide_to_utf8(path).c_str(), &st) != 0)
        return false;
    struct tm local {
    };
    const time_t t = st.st_mtime;
    if (localtime_r(&t, &local) == nullptr)
        return false;
    sys::SYSTEMTIME fields{};
    // The C library counts years from 1900 and months from 0, so 100 becomes 2000 and month 0
    // becomes 1. The fields hold local time in whole seconds.
    fields.wYear = static_cast<uint16_t>(local.tm_year + 1900);
    fields.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    fields.wDay = static_cast<uint16_t>(local.tm_mday);
    fields.wHour = static_cast<uint16_t>(local.tm_hour);
    fields.wMinute = static_cast<uint16_t>(local.tm_min);
    fields.wSecond = static_cast<uint16_t>(local.tm_sec);
    return sys::SystemTimeToFileTime(fields, time);
}

bool FileTimeChanged(const std::wstring& path, sys::FILETIME& stored)
{
    sys::FILETIME now{};
    // The result may be ignored: on a failed stat the time stays zero, so a file that disappears
    // counts as changed once and then as unchanged while it is gone.
    GetFileModFileTime(path, now);
    if (sys::filetime_to_u64(now) == sys::filetime_to_u64(stored))
        return false;
    // Remembers the new time, so each change is reported once. An older time counts as a change
    // too, since the test is for inequality.
    stored = now;
    return true;
}

} // namespace k7700
