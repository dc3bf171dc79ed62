// The helper of `scripts/run` without arguments: prepares the demonstration
// of the record run in the work directory and reports what it measured.
//
//   kr7_demo prepare [SECONDS] [--fresh] [--record-cell]
//                             makes the generator record (60 s long unless
//                             SECONDS says) and the demo project when they
//                             are missing (with --fresh, anew: what was
//                             measured into the project is lost); prints the
//                             record name, the project folder and the point
//                             id, one a line. With --record-cell a missing
//                             project's point gets one cell only, "Record 1",
//                             a recording of channel 1 a second long
//   kr7_demo summary FOLDER   prints what the project's cells hold
//   kr7_demo status FOLDER    prints the status word of each cell's last record

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/units.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "dsp/octavebank.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/densityhistogram.h"
#include "model/project/item.h"
#include "model/project/project.h"
#include "model/project/projectbufferlink.h"
#include "model/project/projectnames.h"
#include "modules/analyzer/recordrundemo.h"
#include "modules/analyzer/recordrunner.h"
#include "platform/sys/codepage.h"
#include "platform/sys/namedlock.h"

namespace
{

constexpr const wchar_t* kRecordName = L"RecordRunDemo";
constexpr const wchar_t* kProjectName = L"RecordRunDemo";
constexpr double kDefaultSeconds = 60.0;
constexpr uint32_t kWholeRecordAverages = 100000;

std::string narrow(const std::wstring& text)
{
    return sys::wide_to_utf8(text);
}

// The demo project's point: the first measuring point of the project.
int32_t demo_point(const std::wstring& analyserDir)
{
    k7700::ProjectAnalyser project;
    if (project.Load(analyserDir, kProjectName, true) != 0)
        return -1;
    for (uint32_t i = 0; i < project.Count(); ++i) {
        const k7700::k7700_item* item = project.ItemAt(i);
        if (item->data.kind == k7700::ItemKind::MeasPlace)
            return static_cast<int32_t>(item->id);
    }
    return -1;
}

int prepare(double seconds, bool fresh, bool recordCell)
{
    const k7700::AppPaths& paths = k7700::app_paths();
    const std::wstring generators = k7700::CombinePath(paths.work_dir, L"generators");
    k7700::create_dirs(generators);
    k7700::create_dirs(paths.recorder_dir);
    k7700::create_dirs(paths.analyser_dir);
    const std::wstring record = k7700::CombinePath(paths.recorder_dir, kRecordName);
    const std::wstring project = k7700::CombinePath(paths.analyser_dir, kProjectName);
    // A project that another record run measures into is left alone.
    sys::SingleInstance lock(RecordRunner::ProjectLockName(project));
    if (lock.AlreadyRunning()) {
        std::fprintf(stderr, "the demo project %s is in use by another record run\n",
                     narrow(project).c_str());
        return 1;
    }
    if (fresh) {
        k7700::ProjectAnalyser::DeleteProjectDir(paths.analyser_dir, kProjectName);
        k7700::delete_dir(nullptr, record, nullptr);
    }
    if (!k7700::exists(record)) {
        std::fprintf(
            stderr,
            "making the demo record \"%s\" (%g s of 4 channels at %d samples/s; once, a few seconds)...\n",
            narrow(kRecordName).c_str(), seconds, recordrundemo::kSampleRate);
        if (int32_t code = recordrundemo::MakeRecord(generators, paths.recorder_dir, kRecordName, seconds)) {
            std::fprintf(stderr, "the record could not be made (code %d)\n", code);
            return 1;
        }
    }
    // The project is kept with what was measured into it; only a missing
    // one is made.
    int32_t point = k7700::exists(project) ? demo_point(paths.analyser_dir) : -1;
    if (point < 0) {
        k7700::ProjectAnalyser::DeleteProjectDir(paths.analyser_dir, kProjectName);
        std::fprintf(stderr, "making the demo project %s...\n", narrow(project).c_str());
        // Every reading averages more than the record holds (a 400-line
        // spectrum takes 3840 frames of 60 s), so each runs until the
        // record ends and the whole record is measured; channel 3's run-up
        // is followed by its speed over the whole record.
        recordrundemo::CellPlan plan;
        plan.averages = kWholeRecordAverages;
        plan.runUpSeconds = static_cast<uint32_t>(seconds);
        if (recordCell) {
            // The recording alone: the first graph of the point, so that the
            // exports of a record are offered once it has recorded.
            plan.spectrum = plan.time = plan.overall = false;
            plan.channels = 1;
            plan.runUpSeconds = 0;
            plan.recordSeconds = 1.0;
        }
        if (int32_t code = recordrundemo::MakeProject(paths.analyser_dir, kProjectName, point, plan)) {
            std::fprintf(stderr, "the project could not be made (code %d)\n", code);
            return 1;
        }
    }
    std::printf("%s\n%s\n%d\n", narrow(kRecordName).c_str(), narrow(project).c_str(), point);
    return 0;
}

// The unit of the buffer's values as text ("" without one).
std::string unit_of(k7700::DataBuffer& buffer)
{
    const k7700::Unit* unit = buffer.GetValueUnit(0);
    return unit != nullptr ? unit->ToStringA() : std::string();
}

void describe(k7700::DataBuffer& buffer)
{
    const std::string name = narrow(buffer.item.name);
    const std::string unit = unit_of(buffer);
    if (auto* spec = dynamic_cast<k7700::DataBufferSpec*>(&buffer)) {
        spec->FormDeferredValues();
        const uint32_t n = spec->currentHeader->valueCount;
        const double df = spec->currentHeader->resolution;
        // Lines that stand out: local maxima above a tenth of the highest.
        const double top = n > 0 ? *std::max_element(spec->values.begin(), spec->values.begin() + n) : 0.0;
        std::printf("  %-16s peaks (RMS):", name.c_str());
        for (uint32_t k = 1; k + 1 < n; ++k) {
            const double v = spec->values[k];
            if (v >= 0.1 * top && v > spec->values[k - 1] && v >= spec->values[k + 1])
                std::printf(" %.0f Hz %.3f %s;", k * df, v, unit.c_str());
        }
        std::printf("\n");
    } else if (auto* time = dynamic_cast<k7700::DataBufferTime*>(&buffer)) {
        std::printf("  %-16s %u samples from %.3f %s to %.3f %s\n", name.c_str(),
                    unsigned(time->currentHeader->valueCount), time->minimum, unit.c_str(), time->maximum,
                    unit.c_str());
    } else if (auto* value = dynamic_cast<k7700::DataBufferStatic*>(&buffer)) {
        std::printf("  %-16s %.4f %s\n", name.c_str(), value->value, unit.c_str());
    } else if (auto* octave = dynamic_cast<k7700::DataBufferOctave*>(&buffer)) {
        // Every band's level at its centre frequency, lowest band first.
        const k7700::DataCellTypeParam& cell = octave->item.typeParam;
        const k7700::OctRanges* range = cell.GetOctRange();
        const k7700::OctResolutions* resolution = cell.GetOctResolution();
        const auto n = static_cast<int>(octave->currentHeader->valueCount);
        std::vector<double> centres(static_cast<size_t>(n));
        SignalAnalysis::OctaveBandCenters(range ? k7700::octave_range_sample_rate(*range) : 0,
                                          resolution ? k7700::octave_bands_per_octave(*resolution) : 1,
                                          centres.data(), n);
        std::printf("  %-16s bands (RMS):", name.c_str());
        for (int k = 0; k < n && octave->bands != nullptr; ++k)
            std::printf(" %.2f Hz %.4f %s;", centres[static_cast<size_t>(k)], octave->bands[k], unit.c_str());
        std::printf("\n");
    } else if (auto* density = dynamic_cast<k7700::DataBufferDensity*>(&buffer)) {
        // The share of the readings in each band of values.
        const k7700::DensityHistogram& histogram = density->histogram;
        const std::string innerUnit = density->inner ? unit_of(*density->inner) : unit;
        const k7700::DensityStep step(histogram);
        const double total = histogram.Total();
        std::printf("  %-16s %u readings, their share in each band:\n", name.c_str(),
                    unsigned(histogram.Total()));
        for (const auto& [band, count] : histogram.positive)
            std::printf("  %16s %8.0f to %8.0f %s: %5.1f %%\n", "", step.Edge(band), step.Edge(band + 1),
                        innerUnit.c_str(), total > 0 ? 100.0 * count / total : 0.0);
    }
}

// Runs `show` on the last record of every measurement cell of the project
// (a line "no record" for a cell without one); 1 when the project cannot be
// read or a cell holds no record.
template <class Show> int each_cell(const std::wstring& folder, Show&& show)
{
    const std::wstring root = k7700::GetParentDirectory(folder);
    const std::wstring name = k7700::GetFileNamePart(folder);
    k7700::ProjectAnalyser project;
    if (int32_t code = project.Load(root, name, true); code != 0) {
        std::fprintf(stderr, "the project %s cannot be read (code %d)\n", narrow(folder).c_str(), code);
        return 1;
    }
    k7700::ProjectBufferLink link(project);
    int measured = 0;
    int cells = 0;
    for (uint32_t i = 0; i < project.Count(); ++i) {
        const k7700::k7700_item* item = project.ItemAt(i);
        if (item->data.kind != k7700::ItemKind::Meas)
            continue;
        ++cells;
        const k7700::MeasItem meas = k7700::ProjectBufferLink::ToMeasItem(*item);
        std::unique_ptr<k7700::DataBuffer> buffer(k7700::DataBuffer::Create(&meas, &link));
        if (!buffer || !buffer->Open(k7700::project_data_dir(folder), folder) ||
            buffer->GetRecordCount() == 0) {
            std::printf("  %-16s no record\n", narrow(meas.name).c_str());
            continue;
        }
        ++measured;
        buffer->LoadRecord(buffer->GetRecordCount() - 1);
        show(*buffer);
    }
    std::printf("%d of %d measurements hold a record; the project is %s\n", measured, cells,
                narrow(folder).c_str());
    return measured == cells ? 0 : 1;
}

int summary(const std::wstring& folder)
{
    return each_cell(folder, describe);
}

// The status word of each cell's last record, with its data type and
// channels: what a test checks the readings' marks by.
int status(const std::wstring& folder)
{
    return each_cell(folder, [](k7700::DataBuffer& buffer) {
        std::string channels;
        for (uint8_t c : buffer.item.typeParam.GetAcChannels())
            channels += (channels.empty() ? "" : ",") + std::to_string(c + 1);
        std::printf(
            "  %-16s type %d channels %s status 0x%08X\n", narrow(buffer.item.name).c_str(),
            static_cast<int>(buffer.item.typeParam.dataType), channels.c_str(),
            static_cast<unsigned>(buffer.currentHeader != nullptr ? buffer.currentHeader->status : 0));
    });
}

} // namespace

int main(int argc, char** argv)
{
    k7700::InitPaths(L"");
    if (argc >= 2 && std::strcmp(argv[1], "prepare") == 0) {
        double seconds = kDefaultSeconds;
        bool fresh = false, recordCell = false;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--fresh") == 0) {
                fresh = true;
                continue;
            }
            if (std::strcmp(argv[i], "--record-cell") == 0) {
                recordCell = true;
                continue;
            }
            char* end = nullptr;
            seconds = std::strtod(argv[i], &end);
            if (end == argv[i] || *end != '\0' || !(seconds >= 1.0 && seconds <= 3600.0)) {
                std::fprintf(stderr, "kr7_demo: the record's length must be 1 to 3600 seconds\n");
                return 2;
            }
        }
        return prepare(seconds, fresh, recordCell);
    }
    if (argc == 3 && std::strcmp(argv[1], "summary") == 0)
        return summary(sys::utf8_to_wide(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "status") == 0)
        return status(sys::utf8_to_wide(argv[2]));
    std::fprintf(stderr,
                 "usage: kr7_demo prepare [SECONDS] [--fresh] [--record-cell] | kr7_demo summary|status "
                 "PROJECT_FOLDER\n");
    return 2;
}
