/*
 * Fills a scratch project with synthetic records for one data type after another and copies it
 * after each, so a stage must copy before the next one changes the project. GenerateTestProjects
 * sets the definition and the settings; GenerateRecords then passes one reused live record through
 * LoadRecord and StoreRecord, one direction at a time. Guard wraps the stages and the single store
 * and reload steps, so a failed step is reported and the run goes on. The scratch folder is
 * deleted at the end.
 */
#include "modules/owx/testprojects.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "core/fs/filesystem.h"
#include "model/project/projectmanager.h"
#include "modules/owx/owxbinder.h"

namespace owx
{
namespace
{

constexpr int kDirections = 5; // 0 to 4; 0 is never drawn
constexpr uint8_t kSyntheticOption = 200;

// Runs one step; its failure goes to the report.
template <typename Step> void Guard(const ReportError& report, Step step)
{
    // An exception not derived from std::exception still leaves Guard; with an empty `report` a
    // caught one is dropped.
    try {
        step();
    } catch (const std::exception& error) {
        if (report)
            report(error);
    }
}

k7700::MeasDefinition WithType(k7700::MeasDefinition definition, k7700::DataType type)
{
    // `definition` is a by-value copy, so the caller's stays as it was; the parameters are reset
    // together with the type so that none set for another type remain.
    definition.cell_type.dataType = type;
    definition.cell_type.params = k7700::default_params(type);
    return definition;
}

} // namespace

void GenerateRecords(Project& project, unsigned line, const k7700::MeasPointSettings& pointSettings,
                     std::minstd_rand& random, const ReportError& report)
{
    std::unique_ptr<Binder> record = CreateBinder(project);
    if (record == nullptr)
        throw Exception(InvalidItem);
    k7700::Sensor sensor = k7700::Sensor::Default();
    sensor.option = kSyntheticOption;
    for (unsigned i = 0; i < record->GetChannelCount(); ++i)
        record->GetSensor(i) = sensor;
    const unsigned values = record->GetValueCount();
    const bool lineInside = line < values;
    // kDirections lies outside `marks` and so stands for no reference direction; the settings'
    // number replaces it only when the record has a reference spectrum.
    int reference = kDirections;
    if (double* spectrum = record->PrepareReferenceSpectrum()) {
        std::fill_n(spectrum, values, 0.0);
        if (lineInside)
            spectrum[line] = 1.0;
        reference = project.GetSettings().referenceDirection;
    }
    record->GetHeader().cellId = static_cast<uint32_t>(project.GetMeasItem().id);

    // Direction 0 counts as done from the start, so the loop ends once 1 to 4 are marked. A
    // direction drawn again, say 3 in the order 3, 1, 3, is loaded and stored once more.
    bool marks[kDirections] = {true, false, false, false, false};
    int done = 1;
    while (done < kDirections) {
        const int p = static_cast<int>(random() % kDirections);
        if (p == 0)
            continue;
        if (marks[p]) {
            Guard(report, [&] { project.LoadRecord(p, *record); });
        } else {
            marks[p] = true;
            try {
                project.LoadRecord(p, *record);
            } catch (const std::exception&) {
                // A direction without a record yet: the arrays are set below.
            }
            record->ClearArrays();
            if (lineInside) {
                if (double* spectrum = record->PrepareReferenceSpectrum())
                    spectrum[line] = 1.0;
                record->GetArrayForWrite(0)[line] = p;
            }
            ++done;
            // A reference direction within 0 to 4 is marked without a record being made for it
            // here; counting it in `done` is what lets the loop still end.
            if (reference >= 0 && reference < kDirections && !marks[reference]) {
                marks[reference] = true;
                ++done;
            }
        }
        Guard(report,
              [&] { project.StoreRecord({p}, *record, record->GetReferenceSpectrum(), pointSettings); });
    }
    Guard(report, [&] { project.Reload(); });
}

void GenerateTestProjects(Project& project, const std::wstring& root, const k7700::MeasDefinition& definition,
                          const k7700::MeasPointSettings& pointSettings, const ReportError& report)
{
    std::minstd_rand random(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    const std::wstring path = k7700::join_path(root, L"test debug");
    k7700::ProjectManagerForDirectories copier;
    copier.root = root;

    Guard(report, [&] {
        project.SetPath(path);
        project.DeleteFolder();
        project.Reload();
    });
    Guard(report, [&] {
        project.Create(path);
        project.Create(path);
        project.CloseAndForgetSensors();
        project.Open(path);
    });
    Settings settings = project.GetSettings();
    settings.animationFrequency = 100.0;
    settings.referenceDirection = 5;

    try {
        // The project refuses this type once the settings are applied.
        project.SetDefinitionAndSettings(WithType(definition, k7700::DT_ZOKT_TIME), settings);
    } catch (const std::exception&) {
    }

    Guard(report, [&] {
        project.SetDefinitionAndSettings(WithType(definition, k7700::DT_ORDERS), settings);
        GenerateRecords(project, 1, pointSettings, random, report);
        copier.CopyProject(L"test debug", L"Test Orda");
    });
    Guard(report, [&] {
        k7700::MeasDefinition fresp = WithType(definition, k7700::DT_FRESP);
        fresp.cell_type.params.fresp.fmax = 200.0f;
        fresp.cell_type.params.fresp.lines = 200;
        project.SetDefinitionAndSettings(fresp, settings);
        const double line =
            project.GetSettings().animationFrequency / project.GetDefinition().cell_type.GetDeltaX();
        // A line that no unsigned number holds lies beyond every record.
        const unsigned k = line >= 0.0 && line < 4294967295.0 ? static_cast<unsigned>(line) : 4294967295u;
        GenerateRecords(project, k, pointSettings, random, report);
        copier.CopyProject(L"test debug", L"Test Fresp");
    });
    Guard(report, [&] {
        project.ClearData();
        project.SetDefinitionAndSettings(WithType(definition, k7700::DT_APS), settings);
        GenerateRecords(project, 0, pointSettings, random, report);
        copier.CopyProject(L"test debug", L"Test Aps");
    });
    Guard(report, [&] { project.DeleteFolder(); });
}

} // namespace owx
