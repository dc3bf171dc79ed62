#include "app/gui/programstartup.h"

#include "app/batchrun.h"
#include "app/boarddriver.h"
#include "app/commandline.h"
#include "app/cpuusage.h"
#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/gui/windowhooks.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/kr7device.h"
#include "device/links/alsaaudio.h"
#include "device/status/instrumentstatus.h"
#include "dsp/processors/sorvuprocessor.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "engine/onlineinterface.h"
#include "modules/analyzer/recordrunner.h"
#include "modules/conditions/bearingdb.h"
#include "modules/conditions/conditionreport.h"
#include "modules/conditions/faultclassevaluator.h"
#include "modules/conditions/longtermaverager.h"
#include "modules/conditions/tresholdgroup.h"
#include "platform/sys/codepage.h"
#include "ui/widgets/cpuusagetrigger.h"

namespace
{

// The batch run: the record of the command line into its project.
BatchRunResult run_record(const KR7CCommandLineInfo& commandLine)
{
    RecordRunner runner(commandLine.recordPath.c_str(), commandLine.projectPath.c_str(), commandLine.id);
    runner.Run();
    return {runner.GetError(), runner.ErrorMessage()};
}

} // namespace

void InstallProgramParts()
{
    // Every measurement's devices make their signal sources from the
    // modules' source kinds: the record run's and the window's alike.
    HwModul::InstallSourceFactory();
    // A module on the board starts only where the discovery found a board;
    // elsewhere its start is refused at once with the reason.
    KR7Device::SetBoardPresence([] { return GlobalInstrument().HasBoards(); });
    SetRecordBatchRunner(run_record);
    InstallSoundCard();
    // Every measurement deletes the long-term averages' old backups, except
    // those of the measurement's name; the Sorvu points evaluate their fault
    // classes with long-term averages.
    MeasEngine::InstallPreparation([](const std::wstring& name) { k7700::CleanLongTermBackups(name); });
    SignalAnalysis::DataProcessorSorvu::InstallEvaluators(k7700::long_term_evaluators());
    // Every measurement, the record run's and the window's, evaluates the
    // Sorvu points of one machine in that machine's threshold group.
    MeasEngine::InstallTresholdGroupFactory(
        [](int32_t machineId) { return std::make_shared<SignalAnalysis::TresholdGroup>(machineId, false); });
    // The monitoring system asks for the worded condition report of a node
    // of the point-value tree.
    OnlineInterface::InstallSorvuReport(k7700::SorvuReportText);
    // The data volume's start-up imports the bearing database it carries.
    k7700::InstallVolumeBearingImport();
    // A board that falls behind real time asks for the CPU usage report,
    // which the trigger runs on its worker at most once in ten minutes.
    cpu_usage_trigger().SetRun([] { CpuUsage().LogReport(); });
    InstrumentStatus::SetCpuReportRequest([] { cpu_usage_trigger().Fire(); });
    // The dialogs that graphs and pages open from the layers above them.
    InstallWindowHooks();
    InstallModulPages();
}

StartupServices ProgramServices(int argc, char** argv, bool* noDisplay)
{
    StartupServices services;
    services.versionText = ProgramVersionText();
    services.runBatch = RunRecordBatch;
    services.setStartupVolume = SetStartupVolume;
    // The boards' driver library: $KR7_FTDI_LIBRARY, else the default name,
    // else the adapter over libftdi1; then the boards it reaches.
    services.loadFtdiDriver = LoadBoardDriver;
    services.unloadFtdiDriver = UnloadBoardDriver;
    services.discoverBoards = DiscoverInstrumentBoards;
    services.runMainDialog = [argc, argv, noDisplay] {
        const bool shown = RunMainDialog(argc, argv);
        if (noDisplay != nullptr)
            *noDisplay = !shown;
    };
    services.showError = ShowStartupError;
    services.powerManagementLoaded = PowerManagementLoaded;
    services.setDisplayTurnoffMinutes = SetDisplayTurnoffMinutes;
    return services;
}
