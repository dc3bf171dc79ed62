// The KR7 application: the start-up, then the batch run of a record when the
// command line names a project (the record runner of the analyser module).
// The interactive instrument (the main window and its pages) is not built
// yet.

#include <cstdio>
#include <optional>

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
BatchRunResult run_record(const KR7CCommandLineInfo& commandLine)
{
    HwModul::InstallSourceFactory();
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
    if (const std::optional<int32_t> answer = AnswerWithoutStarting(commandLine, KR7_VERSION))
        return *answer;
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

    if (!commandLine.IsBatchRun() && code == 0) {
        std::printf("kr7 %s\n", KR7_VERSION);
        std::printf("The measuring application is not available yet: without a project on the command line\n"
                    "this build prepares the work folder, the settings and the main log and stops, without\n"
                    "a window. kr7 --help tells how to measure a record into a project.\n");
    }
    return code;
}
