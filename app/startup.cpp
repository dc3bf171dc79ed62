#include "app/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/crashdump.h"
#include "app/iniconfig.h"
#include "app/inireaders.h"
#include "app/loghousekeeping.h"
#include "app/sysops.h"
#include "core/base/stamptext.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/links/devcon.h"
#include "dsp/fftwplans.h"
#include "files/datadisc.h"
#include "files/fsutils.h"
#include "files/utilserror.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "platform/sys/namedlock.h"
#include "platform/sys/process.h"
#include "platform/sys/safesave.h"
#include "platform/sys/systemrunner.h"
#include "platform/sys/wformat.h"
#include "platform/sys/wholefile.h"
#include "text/langstore.h"

namespace
{

constexpr const char* kInstanceLockName = "Global\\K7700_RUNNING";

std::wstring& record_path()
{
    static std::wstring path;
    return path;
}

void call(const std::function<void()>& step)
{
    if (step)
        step();
}

std::vector<std::wstring> split_arguments(const std::wstring& text)
{
    std::vector<CString> pieces;
    SplitString(text, L" \t", pieces);
    return std::vector<std::wstring>(pieces.begin(), pieces.end());
}

bool names_bootloader(const std::wstring& text)
{
    std::wstring squeezed;
    for (const wchar_t c : text) {
        if (c != L' ')
            squeezed += sys::to_upper(c);
    }
    return squeezed.find(L"STM32BOOTLOADER") != std::wstring::npos;
}

// Why the data folder of the work folder cannot hold the program's files;
// empty when it can. The paths service has tried to make it already.
std::string unusable_reason(const std::wstring& dataDir)
{
    const std::string path = sys::wide_to_utf8(dataDir);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path)) {
        const std::string why = ec ? ec.message() : std::string("it is no folder");
        return "\"" + path + "\" cannot be made (" + why + ")";
    }
    if (access(path.c_str(), W_OK | X_OK) != 0)
        return "\"" + path + "\" cannot be written (" + std::strerror(errno) + ")";
    return {};
}

// The fall-backs to a file's previous version, each recorded in the main
// log; those noted before the log opened wait for LogOpened.
class FallbackRecord
{
  public:
    void Note(const std::wstring& path, const std::wstring& keptAs)
    {
        if (keptAs.empty())
            NoteLine(
                sys::wformat(L"%s was damaged and its previous version was loaded; the damaged file could "
                             L"not be set aside",
                             path.c_str()));
        else
            NoteLine(sys::wformat(
                L"%s was damaged and its previous version was loaded; the damaged file is kept as %s",
                path.c_str(), keptAs.c_str()));
    }
    void NoteOversized(const std::wstring& path, const std::wstring& keptAs, uint64_t limit)
    {
        NoteLine(sys::wformat(L"%s is larger than %llu bytes and was not read; it is kept as %s",
                              path.c_str(), static_cast<unsigned long long>(limit), keptAs.c_str()));
    }
    // Once a path: a reader and its fall-back may each meet the same name.
    void NoteNotRegular(const std::wstring& path, sys::FileKind kind)
    {
        {
            std::lock_guard lock(lock_);
            if (!notRegular_.insert(path).second)
                return;
        }
        NoteLine(sys::wformat(L"%s is %s, not a file; it was not read and is left as it is", path.c_str(),
                              sys::file_kind_words(kind).c_str()));
    }
    void AwaitLog()
    {
        std::lock_guard lock(lock_);
        logOpen_ = false;
    }
    void LogOpened()
    {
        std::lock_guard lock(lock_);
        logOpen_ = true;
        for (const std::wstring& line : waiting_)
            MainLog.Log(0, line);
        waiting_.clear();
    }

  private:
    void NoteLine(std::wstring line)
    {
        std::lock_guard lock(lock_);
        if (logOpen_)
            MainLog.Log(0, line);
        else
            waiting_.push_back(std::move(line));
    }
    std::mutex lock_; // logOpen_, waiting_, notRegular_
    bool logOpen_ = false;
    std::vector<std::wstring> waiting_;
    std::set<std::wstring> notRegular_; // the paths refused as no file, named once
};

} // namespace

void ExitFlags::Reset()
{
    ShutdownBlocked = false;
    RestartRequested = false;
    LogOffRequested = false;
    MachineIsInstrument = false;
    ShutdownTaken = false;
}

void PendingUpdate::Reset()
{
    Program.clear();
    Parameters.clear();
    Arguments.clear();
    ScriptArgument.clear();
}

KR7App::KR7App(StartupServices services) : services_(std::move(services)) {}

int32_t KR7App::Run(int argc, const char* const* argv)
{
    KR7CCommandLineInfo commandLine;
    commandLine.Parse(argc, argv);
    InitInstance(commandLine, RawCommandLine(argc, argv));
    return ExitInstance();
}

bool KR7App::PrepareFoldersAndLog(const KR7CCommandLineInfo& commandLine)
{
    k7700::InitPaths(commandLine.workDir);
    const k7700::AppPaths& paths = k7700::app_paths();
    if (const std::string reason = unusable_reason(paths.data_dir); !reason.empty()) {
        std::fprintf(stderr, "kr7: the work folder %s cannot be used: %s\n",
                     sys::wide_to_utf8(paths.work_dir).c_str(), reason.c_str());
        return false;
    }

    for (const std::wstring* dir :
         {&paths.data_dir, &paths.log_dir, &paths.analyser_dir, &paths.balancer_dir, &paths.route_dir,
          &paths.runup_dir, &paths.recorder_dir, &paths.octave_dir})
        k7700::create_dir(nullptr, *dir);
    k7700::WriteVersionFile(paths.data_dir);
    try {
        utils::RemoveEmptySubdirectories(paths.log_dir);
    } catch (const utils::UtilsError&) {
        // Logged where it was raised; the start-up goes on.
    }

    // A file found damaged and read from its previous version is recorded,
    // with where the damaged one was kept; one found before the main log
    // opens (the settings file itself) is recorded once it is open.
    static FallbackRecord fallbacks;
    static const sys::FallbackNotice fallback = [](const std::wstring& path, const std::wstring& keptAs) {
        fallbacks.Note(path, keptAs);
    };
    fallbacks.AwaitLog();
    sys::set_fallback_notice(&fallback);
    static const sys::OversizeNotice oversize = [](const std::wstring& path, const std::wstring& keptAs,
                                                   uint64_t limit) {
        fallbacks.NoteOversized(path, keptAs, limit);
    };
    sys::set_oversize_notice(&oversize);
    // Whatever stands where a file is read and is none (a named pipe, a
    // device, a folder) is refused by the file layer; the refusal is
    // recorded with the name.
    static const sys::NotRegularNotice notRegular = [](const std::wstring& path, sys::FileKind kind) {
        fallbacks.NoteNotRegular(path, kind);
    };
    sys::set_not_regular_notice(&notRegular);

    IniConfig& config = GlobalConfig();
    config.SetPaths(paths.settings_file, paths.profiles_dir);
    config.LoadLogSettings();
    MainLog.Open(k7700::join_path(paths.log_dir, paths.run_log_name + L".log"), 100000,
                 MainLog.IsEnabledLocked(1) ? 10 : 2);
    MainLog.Log(-1, L"Instrument started...");
    MainLog.LogFormat(-1, L"Version: %s", services_.versionText.c_str());
    // Transform plans measured once on this machine (kr7_plans); lengths it
    // does not hold are estimated.
    const std::wstring plans = SignalAnalysis::fftw::stored_plans_file();
    if (SignalAnalysis::fftw::use_stored_plans(plans))
        MainLog.LogFormat(-1, L"Transform plans read from %s", plans.c_str());
    fallbacks.LogOpened();
    return true;
}

void KR7App::InitInstance(const KR7CCommandLineInfo& commandLine, const std::wstring& rawCommandLine)
{
    const bool batch = commandLine.IsBatchRun();
    if (!PrepareFoldersAndLog(commandLine)) {
        exitCode_ = kExitWorkFolderUnusable;
        return;
    }
    const k7700::AppPaths& paths = k7700::app_paths();
    // Only the instrument powers itself off and asks for its data disc; a
    // desktop keeps running and uses a data disc only when one is named.
    ExitFlags::MachineIsInstrument =
        ReadInstrumentSetting(k7700::join_path(k7700::parent_path(paths.settings_file), L"layout.cfg"));
    const char* namedDisc = std::getenv("KR7_DATA_DISC");
    data_disc_settings().discConfigured =
        ExitFlags::MachineIsInstrument || (namedDisc != nullptr && namedDisc[0] != 0);
    // Only the instrument is ever restarted by the program (a board or port
    // that does not come back), and not while its power-off is blocked.
    sys::set_restart_gate(
        +[] { return ExitFlags::MachineIsInstrument.load() && !ExitFlags::ShutdownBlocked.load(); });
    MainLog.Log(-1, ExitFlags::MachineIsInstrument
                        ? L"This machine is the instrument: its end powers it off"
                        : L"This machine is not the instrument: the program ends without powering it off");

    // A device waiting for its firmware takes over the instrument before
    // any other way of running, the batch run included.
    const bool pending = services_.checkUpdatePending ? services_.checkUpdatePending() : CheckUpdatePending();
    if (pending) {
        PendingUpdate::ScriptArgument = k7700::GetOriginalExtifPath();
        UpdateHandOff();
        return;
    }

    LogDirHousekeeping(paths.log_dir, 250, 500, 250000000, 500000000, kLogAge100Days);
    call(services_.loadFtdiDriver);
    Instrument& instrument = GlobalInstrument();
    instrument.LoadBrand(instrument.GetBrand());
    if (!batch)
        call(services_.setStartupVolume);
    lang::language_store();

    // The interactive run takes the single-instance lock before it imports
    // from the data disc: a second start, which stops at the lock, leaves
    // the disc's settings files to the running instance instead of taking
    // them off the disc into a settings file that the running one then
    // writes over.
    std::unique_ptr<sys::SingleInstance> instance;
    if (!batch && services_.runMainDialog)
        instance = std::make_unique<sys::SingleInstance>(kInstanceLockName);
    const bool another = instance && instance->AlreadyRunning();
    const std::wstring discRoot =
        GlobalSettings().useFlash && !another ? k7700::find_data_disc() : std::wstring();
    SetCrashDumpFolders(discRoot, paths.log_dir);
    GlobalConfig().ImportAtStartUp(discRoot, paths.base_dir);

    call(services_.createSerialPorts);
    commandLine.LogArgs(rawCommandLine);

    if (batch) {
        RunBatch(commandLine);
        return;
    }
    if (!services_.runMainDialog)
        return; // no interactive instrument in this build
    record_path() = commandLine.recordPath;
    RunInteractive(std::move(instance));
}

void KR7App::RunBatch(const KR7CCommandLineInfo& commandLine)
{
    GlobalConfig().Save();
    if (!services_.runBatch)
        return;
    // The run's record, when a kill cut its making before its header, is
    // settled before it is opened: put back from its previous header, or
    // removed when it holds nothing. Only that record: the instrument may be
    // making others at this moment.
    const std::wstring& record = commandLine.recordPath;
    if (k7700::is_valid_file_name(record))
        k7700::ProjectRecorder::SettleRecordDir(k7700::app_paths().recorder_dir, record);
    // Two runs into one project take turns: the second waits for the first
    // to end instead of writing the same files at the same time.
    sys::NamedLock lock(ProjectLockName(commandLine.projectPath));
    const bool locked = lock.IsValid() && lock.Lock();
    exitCode_ = services_.runBatch(commandLine);
    if (locked)
        lock.Unlock();
}

void KR7App::RunInteractive(std::unique_ptr<sys::SingleInstance> lock)
{
    const k7700::AppPaths& paths = k7700::app_paths();
    if (lock->AlreadyRunning()) {
        const wchar_t* text = L"Another instance of the application is already running";
        MainLog.Log(-1, text);
        if (services_.showError)
            services_.showError(text, L"Error");
        return;
    }
    // Record folders whose making a kill cut before their header are
    // settled before anything lists or opens records (the signal sources,
    // the pages, the exports). This is the only instance that makes
    // records, so none is being made now.
    k7700::ProjectRecorder::SettleRecordDirs(paths.recorder_dir);
    if (sys::system_control().RaisePriority())
        MainLog.Log(-1, L"Set priority ok");
    else
        MainLog.LogWinError(L"Set priority error");

    // Another instance holds the boards: the discovery comes after the
    // instance check, before the main window reads the signal sources.
    call(services_.discoverBoards);
    services_.runMainDialog();

    call(services_.destroySerialPorts);
    call(services_.unloadFtdiDriver);
    utils::DeleteTmpDirectories(paths.recorder_dir);
    MainLog.Log(-1, L"App Endpoint");
    // The window's own shutdown (idle count-down, critical battery) has
    // run: where it left the machine on, the program simply ends.
    if (ExitFlags::ShutdownTaken)
        return;

    if (ExitFlags::RestartRequested) {
        MainLog.Log(-1, L"Restarting...");
        SystemShutdown(true);
        return;
    }
    if (ExitFlags::LogOffRequested) {
        MainLog.Log(-1, L"Logging off...");
        if (!sys::system_control().RequestLogOff())
            LogLastError(L"Error while ExitWindowsEx");
        return;
    }
    lock.reset();
    UpdateHandOff();
}

void KR7App::UpdateHandOff()
{
    const k7700::AppPaths& paths = k7700::app_paths();
    const std::wstring workingDir =
        paths.program_drive.empty() ? std::wstring(L"/") : paths.program_drive + L"/";
    if (!PendingUpdate::Program.empty() && !PendingUpdate::Parameters.empty()) {
        MainLog.LogFormat(-1, L"Updating %s %s...", PendingUpdate::Program.c_str(),
                          PendingUpdate::Parameters.c_str());
        const bool restore = UpdateNeedsDisplayRestore(PendingUpdate::Parameters);
        if (restore && services_.powerManagementLoaded && services_.powerManagementLoaded()) {
            MainLog.Log(-1, L"Downgrade which needs restoring display turn off");
            if (services_.setDisplayTurnoffMinutes)
                services_.setDisplayTurnoffMinutes(0);
        }
        std::vector<std::wstring> argv{PendingUpdate::Program};
        if (!PendingUpdate::Arguments.empty())
            argv.insert(argv.end(), PendingUpdate::Arguments.begin(), PendingUpdate::Arguments.end());
        else
            for (std::wstring& a : split_arguments(PendingUpdate::Parameters))
                argv.push_back(std::move(a));
        if (!sys::system_control().StartDetached(argv, workingDir))
            LogLastError(L"Error while starting the update");
        return;
    }
    if (!PendingUpdate::ScriptArgument.empty()) {
        MainLog.LogFormat(-1, L"Updating %s...", PendingUpdate::ScriptArgument.c_str());
        const std::vector<std::wstring> argv{k7700::join_path(paths.program_dir, L"u45exsfx.bat"),
                                             PendingUpdate::ScriptArgument};
        if (!sys::system_control().StartDetached(argv, workingDir))
            LogLastError(L"Error while starting the update");
        return;
    }
    SystemShutdown(false);
}

const std::wstring& CommandLineRecordPath()
{
    return record_path();
}

std::string ProjectLockName(const std::wstring& projectPath)
{
    std::error_code ec;
    std::filesystem::path project = std::filesystem::absolute(sys::wide_to_utf8(projectPath), ec);
    std::string name = project.lexically_normal().string();
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return "KR7_PROJECT_" + name;
}

bool ReadInstrumentSetting(const std::wstring& layoutFile)
{
    sys::ProfileFile file;
    if (!file.Load(layoutFile))
        return false;
    // "1" as the layout file's other switches are written; "on" and "true"
    // read as well.
    return IniReadBool(file, L"globals", L"instrument", IniReadInt(file, L"globals", L"instrument", 0) != 0);
}

bool SystemShutdown(bool reboot)
{
    MainLog.Log(-1, L"System shutdown");
    if (ExitFlags::ShutdownBlocked) {
        MainLog.Log(-1, L"Shutdown blocked");
        return false;
    }
    if (!ExitFlags::MachineIsInstrument) {
        MainLog.Log(-1, L"Not the instrument: the machine stays on");
        return false;
    }
    return ShutdownSystem(reboot);
}

bool UpdateNeedsDisplayRestore(const std::wstring& parameters)
{
    std::wstring version;
    const std::size_t ver = parameters.find(L"ver");
    if (ver != std::wstring::npos) {
        const std::size_t from = ver + 3;
        const std::size_t up = parameters.find(L".up", from);
        version = parameters.substr(from, up == std::wstring::npos ? std::wstring::npos : up - from);
    }
    MainLog.LogFormat(-1, L"Updating version %s", version.c_str());
    // Pieces of two digits; the first two are the major and minor number.
    if (version.size() < 3 || CountNumericDigits(version) != static_cast<int>(version.size()))
        return false;
    const int major = std::stoi(version.substr(0, 2));
    const int minor = std::stoi(version.substr(2, 2));
    return major == 2 && minor < 83;
}

bool CheckUpdatePending(const std::string& usbDevices)
{
    bool pending = false;
    for (const PresentDevice& device : ListUsbDevices(usbDevices)) {
        MainLog.LogFormat(-1, L"USB device: %s", device.instanceId.c_str());
        for (const std::wstring* text : {&device.description, &device.friendlyName}) {
            if (!text->empty())
                MainLog.LogFormat(-1, L"            %s", text->c_str());
        }
        if (!pending)
            pending = names_bootloader(device.description) || names_bootloader(device.friendlyName);
    }
    return pending;
}
