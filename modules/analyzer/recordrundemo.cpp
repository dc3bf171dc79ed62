/*
 * Builds a self-contained demonstration: a recording synthesised from generated signals, and a
 * project whose cells are laid out to measure it. MakeRecord writes the text of GeneratorJson to a
 * file, points a signal generator at it and records the result. MakeProject builds the item tree
 * in memory, takes its cell definitions from CellRecord and SpeedRecord, and saves it as the last
 * step. The two halves share the channel layout and the sample rate, so a change to a signal may
 * need a matching change to a cell.
 */
#include "modules/analyzer/recordrundemo.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/base/sensor.h"
#include "core/base/units.h"
#include "core/fs/pathutils.h"
#include "core/io/stream.h"
#include "device/instrument/modulsettings.h"
#include "engine/sources/recordmaker.h"
#include "engine/sources/signalsourcegenerator.h"
#include "model/celltype/datacelltype.h"
#include "model/param/speedsource.h"
#include "model/project/item.h"
#include "model/project/project.h"

namespace recordrundemo
{

namespace
{

// Used both to write the file and to name it in the module settings, so the two cannot drift
// apart.
constexpr const wchar_t* kGeneratorFile = L"recordrun_demo.json";

} // namespace

// Band, unit and average count are set for whatever type is asked for; a spectrum then gets its
// line count and a time waveform its sample count, while a wideband cell needs nothing more.
k7700::DataCellTypeParam CellRecord(k7700::DataType type, uint8_t channel, uint32_t averages)
{
    k7700::DataCellTypeParam record;
    record.SetType(type, 0, true);
    record.SetChannel(&channel);
    // In the unit of the default sensor, so the values are the generator's
    // millivolts over its sensitivity.
    record.SetUnit(&k7700::Sensor::Default().unit);
    const float fmax = 25600.0f; // measured at 65536 samples a second
    record.SetFmax(&fmax);
    record.SetAvgnum(&averages);
    if (type == k7700::DT_SPEC) {
        const uint32_t lines = 400;
        record.SetLines(&lines);
    } else if (type == k7700::DT_TIME) {
        // A free-running time waveform is not averaged.
        const uint32_t samples = 1024;
        const uint32_t one = 1;
        record.SetSamples(&samples);
        // Replaces the caller's average count set above.
        record.SetAvgnum(&one);
    }
    return record;
}

// `kind` selects the statistic kept over the averages; MakeProject uses the minimum and maximum
// for the speed cells and the linear kind as the base of the density cell.
k7700::DataCellTypeParam SpeedRecord(uint8_t channel, k7700::StatAveragingTypes kind, uint32_t averages)
{
    k7700::DataCellTypeParam record;
    record.SetType(k7700::DT_SPEED, 0, true);
    record.SetChannel(&channel);
    record.SetUnit(&k7700::units::RPM);
    record.SetAvgnum(&averages);
    record.SetStatAvgType(&kind);
    return record;
}

std::string GeneratorJson(double seconds)
{
    // Tones on the lines of a 400-line spectrum (64 Hz apart), a run-up
    // from 100 Hz to 1000 Hz over the whole record, and a little noise. The
    // amplitudes are millivolts at the input: 100 mV is one unit of a
    // sensor of the default 100 mV a unit.
    const std::string runup = std::to_string(seconds);
    // The variable sine starts at 100 Hz, and its end value of 900 is the rise that brings it to
    // 1000 Hz. The step's length is the requested duration, so a longer record gives a slower
    // run-up, not a repeated one.
    return R"({
  "AC1": {"type": "sum", "generators": [
      {"type": "sine", "ampl": 100, "freq": 640},
      {"type": "sine", "ampl": 50, "freq": 1920}]},
  "AC2": {"type": "sum", "generators": [
      {"type": "sine", "ampl": 200, "freq": 1280},
      {"type": "normal", "ampl": 1}]},
  "AC3": {"type": "variable sine", "ampl": 150, "freq": 100,
      "freq variability generator": {"type": "steps", "steps": [{"length": )" +
           runup + R"(, "end value": 900}]}},
  "AC4": {"type": "sum", "generators": [
      {"type": "sine", "ampl": 80, "freq": 3200},
      {"type": "normal", "ampl": 1}]}
})";
}

int32_t MakeRecord(const std::wstring& generatorFolder, const std::wstring& recorderFolder,
                   const std::wstring& name, double seconds)
{
    const std::string json = GeneratorJson(seconds);
    k7700::StreamFile file;
    // The stream's own error code is preferred; when it is 0 the general write failure is
    // returned, so a failed write cannot look like success.
    if (!file.OpenTruncate(k7700::CombinePath(generatorFolder, kGeneratorFile)) ||
        !file.Write(json.data(), static_cast<uint32_t>(json.size())))
        return file.error != 0 ? file.error : k7700::STREAM_WRITE_FAILURE;
    // Closed before the generator is set up, so that the complete text is on disk when it is read.
    file.Close();
    ModulSettings modul;
    // The settings hold only the file name; the folder is given to the generator separately below.
    modul.SetGeneratorSource(kGeneratorFile);
    SignalSourceGenerator generator;
    generator.SetGeneratorFolder(generatorFolder);
    // A block of 1024 groups holds 8192 samples of every channel.
    const auto blocks = static_cast<uint32_t>(std::ceil(seconds * kSampleRate / 8192.0));
    return RecordFromSource(generator, modul, recorderFolder, name, kSampleRate, blocks);
}

// `pointId` is set as soon as the point exists, so it may hold a value even when a later step
// fails. The first non-zero code ends the work, and nothing is saved in that case.
int32_t MakeProject(const std::wstring& folder, const std::wstring& name, int32_t& pointId,
                    const CellPlan& plan)
{
    k7700::ProjectAnalyser project;
    k7700::k7700_item root = k7700::k7700_item::Default();
    root.id = 1;
    // The root names itself as its parent; the machine is then created under id 1.
    root.parent = 1;
    root.SetName("Demo", 0);
    project.NewInMemory(&root);
    k7700::k7700_item* machine = nullptr;
    k7700::k7700_item* point = nullptr;
    if (int32_t code = project.CreateItem(&machine, 1, -1, "Machine", 0, true); code != 0)
        return code;
    if (int32_t code = project.CreateItem(&point, machine->id, -1, "Point", 0, true); code != 0)
        return code;
    pointId = point->id;
    const struct {
        bool on;
        k7700::DataType type;
        const char* name;
    } kinds[] = {{plan.spectrum, k7700::DT_SPEC, "Spectrum"},
                 {plan.time, k7700::DT_TIME, "Time"},
                 {plan.overall, k7700::DT_WIDEBAND, "Overall"}};
    // The channel count is held between 1 and kChannels, so 0 still gives one channel. Two
    // channels with spectrum and time switched on give "Spectrum 1", "Time 1", "Spectrum 2" and
    // "Time 2", in that order.
    for (int c = 0; c < std::clamp(plan.channels, 1, kChannels); ++c)
        for (const auto& kind : kinds) {
            if (!kind.on)
                continue;
            const std::string cellName = std::string(kind.name) + " " + std::to_string(c + 1);
            k7700::k7700_item* cell = nullptr;
            if (int32_t code = project.CreateItem(&cell, pointId, -1, cellName.c_str(), 0, true); code != 0)
                return code;
            // The new item is edited as a copy and handed back through UpdateItem, the same way as
            // the point and the other cells below.
            k7700::k7700_item changed = *cell;
            // The record counts channels from 0 and the cell name from 1: "Spectrum 1" measures
            // channel 0, which is AC1 of the generator.
            changed.data.definition.cell_type = CellRecord(kind.type, static_cast<uint8_t>(c), plan.averages);
            if (int32_t code = project.UpdateItem(changed, true); code != 0)
                return code;
        }
    if (plan.runUpSeconds > 0) {
        // The point's speed is the frequency of channel 3's signal.
        constexpr uint8_t kRunUpChannel = 2;
        // Fetched again by id, since the cells created above have been added to the project in the
        // meantime.
        k7700::k7700_item changed = *project.GetItem(pointId);
        auto source = std::make_unique<k7700::SpeedSourceAcSignalParam>();
        source->channel = kRunUpChannel;
        // The edited copy takes over ownership of the speed source.
        changed.data.point.speed_source = std::move(source);
        if (int32_t code = project.UpdateItem(changed, true); code != 0)
            return code;
        // The density cell starts as a speed record of the run-up channel with one linear average
        // and is then retyped. Its duration and class settings are set after the type has changed.
        k7700::DataCellTypeParam density = SpeedRecord(kRunUpChannel, k7700::STAT_AVG_LINEAR, 1);
        density.SetType(k7700::DT_DENSITY, 0, true);
        const uint32_t seconds = plan.runUpSeconds;
        density.SetDuration(&seconds);
        density.extension.density.densityInterval = static_cast<k7700::DensityInterval>(plan.densityBase);
        density.extension.density.bandsPerInterval = plan.densityClasses;
        const struct {
            const char* name;
            k7700::DataCellTypeParam record;
        } cells[] = {{"Speed 3 min", SpeedRecord(kRunUpChannel, k7700::STAT_AVG_MINIMUM, plan.averages)},
                     {"Speed 3 max", SpeedRecord(kRunUpChannel, k7700::STAT_AVG_MAXIMUM, plan.averages)},
                     {"Speed 3 density", density}};
        // "Speed 3" in the names is channel index 2 counted from 1. These cells are made once for
        // the point, however many channels the plan asks for.
        for (const auto& c : cells) {
            k7700::k7700_item* cell = nullptr;
            if (int32_t code = project.CreateItem(&cell, pointId, -1, c.name, 0, true); code != 0)
                return code;
            k7700::k7700_item edited = *cell;
            edited.data.definition.cell_type = c.record;
            if (int32_t code = project.UpdateItem(edited, true); code != 0)
                return code;
        }
    }
    if (plan.recordSeconds > 0.0) {
        k7700::DataCellTypeParam record;
        record.SetType(k7700::DT_RECORD, 0, true);
        k7700::RecorderParams& recorder = record.params.recorder;
        // Only the first AC input is switched on here, whatever plan.channels says.
        recorder.signalSource.acOn[0] = true;
        recorder.signalSource.sampleRate = kSampleRate;
        // The plan gives seconds, so 90 becomes 1.5.
        recorder.recordSettings.length = static_cast<float>(plan.recordSeconds / 60.0); // minutes
        recorder.recordSettings.lengthTimeUnit = 1;
        k7700::k7700_item* cell = nullptr;
        if (int32_t code = project.CreateItem(&cell, pointId, -1, "Record 1", 0, true); code != 0)
            return code;
        k7700::k7700_item edited = *cell;
        edited.data.definition.cell_type = record;
        if (int32_t code = project.UpdateItem(edited, true); code != 0)
            return code;
    }
    // The tree has existed only in memory up to here; this call puts it on disk, and its code is
    // the result of the whole function.
    return project.SaveAsNew(folder, name);
}

} // namespace recordrundemo
