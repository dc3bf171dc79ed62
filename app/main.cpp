// The KR7 application: the start-up, then the batch run of a record when the
// command line names a project (the record runner of the analyser module).
// The interactive instrument (the main window and its pages) is not built
// yet.

#include <cstdio>
#include <cstring>

#include "app/batchrun.h"
#include "app/crashdump.h"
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
int32_t run_record(const KR7CCommandLineInfo& commandLine)
{
    HwModul::InstallSourceFactory();
    RecordRunner runner(commandLine.recordPath.c_str(), commandLine.projectPath.c_str(), commandLine.id);
    runner.Run();
    return runner.GetError();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kr7 %s\n", KR7_VERSION);
            return 0;
        }
    }
    InstallCrashDumpFilter();
    StartupServices services;
    services.versionText = sys::utf8_to_wide(KR7_VERSION);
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
    KR7App app(std::move(services));
    const int32_t code = app.Run(argc, argv);
    SerialPortRegistry::Destroy();

    KR7CCommandLineInfo commandLine;
    commandLine.Parse(argc, argv);
    if (!commandLine.IsBatchRun()) {
        std::printf("kr7 %s\n", KR7_VERSION);
        std::printf("The measuring application is not available yet: this build prepares the work folder,\n"
                    "the settings and the log, and runs no window. It cannot measure, show pages or open "
                    "projects.\n");
    }
    return code;
}
