// The KR7 application: the start-up, then the batch run of a record when the
// command line names a project (the record runner of the analyser module),
// else the instrument window.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/batchrun.h"
#include "app/boarddriver.h"
#include "app/crashdump.h"
#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/gui/windowhooks.h"
#include "app/startup.h"
#include "device/links/alsaaudio.h"
#include "dsp/processors/sorvuprocessor.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "modules/analyzer/recordrunner.h"
#include "modules/conditions/bearingdb.h"
#include "modules/conditions/faultclassevaluator.h"
#include "modules/conditions/longtermaverager.h"
#include "modules/conditions/serialportregistry.h"
#include "platform/sys/codepage.h"

namespace
{

// Every measurement deletes the long-term averages' old backups, except
// those of the measurement's name.
// The Sorvu points evaluate their fault classes with long-term averages.
void InstallLongTermCleanUp()
{
    MeasEngine::InstallPreparation([](const std::wstring& name) { k7700::CleanLongTermBackups(name); });
    SignalAnalysis::DataProcessorSorvu::InstallEvaluators(k7700::long_term_evaluators());
}

// The batch run: the record of the command line into its project.
BatchRunResult run_record(const KR7CCommandLineInfo& commandLine)
{
    RecordRunner runner(commandLine.recordPath.c_str(), commandLine.projectPath.c_str(), commandLine.id);
    runner.Run();
    return {runner.GetError(), RecordRunner::ErrorText(runner.GetError())};
}

} // namespace

int main(int argc, char** argv)
{
    KR7CCommandLineInfo commandLine;
    commandLine.Parse(argc, argv);
    // --help, --version and a command line not understood end here.
    if (const std::optional<int32_t> answer = AnswerWithoutStarting(commandLine))
        return *answer;
    InstallCrashDumpFilter();
    // Every measurement's devices make their signal sources from the
    // modules' source kinds: the record run's and the window's alike.
    HwModul::InstallSourceFactory();
    StartupServices services;
    services.versionText = ProgramVersionText();
    SetRecordBatchRunner(run_record);
    services.runBatch = RunRecordBatch;
    InstallSoundCard();
    services.setStartupVolume = SetStartupVolume;
    InstallLongTermCleanUp();
    // The data volume's start-up imports the bearing database it carries.
    k7700::InstallVolumeBearingImport();
    // Every serial device reserves its port through the registry.
    SerialPortRegistry::Create();
    // The dialogs that graphs and pages open from the layers above them.
    InstallWindowHooks();
    // The boards' driver library: $KR7_FTDI_LIBRARY, else the default
    // name, else the adapter over libftdi1.
    services.loadFtdiDriver = LoadBoardDriver;
    services.unloadFtdiDriver = UnloadBoardDriver;
    services.discoverBoards = DiscoverInstrumentBoards;
    bool noDisplay = false;
    services.runMainDialog = [argc, argv, &noDisplay] { noDisplay = !RunMainDialog(argc, argv); };
    services.showError = ShowStartupError;
    services.powerManagementLoaded = PowerManagementLoaded;
    services.setDisplayTurnoffMinutes = SetDisplayTurnoffMinutes;
    InstallModulPages();
    // Outside the instrument (scripts/run on a desktop) the power-off at the
    // program's end must not reach the machine: it is only logged.
    if (const char* blocked = std::getenv("KR7_SHUTDOWN_BLOCKED"); blocked && std::strcmp(blocked, "1") == 0)
        ExitFlags::ShutdownBlocked = true;
    KR7App app(std::move(services));
    const int32_t code = app.Run(argc, argv);
    SerialPortRegistry::Destroy();
    return noDisplay ? kExitNoDisplay : code;
}
