#pragma once
// Shared pieces of the engine tests: a generator-file folder that the
// module sources read, the cells of the processors the tests run and the
// peak of a stored spectrum.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/instrument/instrument.h"
#include "device/instrument/modulsettings.h"
#include "dsp/processors/dataprocessor.h"
#include "engine/hwmodul.h"
#include "engine/measengine.h"
#include "engine/sources/signalsourcegenerator.h"
#include "platform/sys/codepage.h"
#include "tests/dsp/processors/recordingoutput.h"
#include "tests/support/fixtures.h"

namespace enginetest
{

constexpr double kRate = 32768.0;
constexpr int kFrame = 1024;                // samples of a 400-line spectrum
constexpr double kSpacing = kRate / kFrame; // 32 Hz

// Sources are made by kind; generator sources read from `dir`.
struct GeneratorFolder {
    kr7test::TempDir dir;
    GeneratorFolder()
    {
        const std::wstring folder = dir.path().wstring();
        KR7Device::SetSourceFactory([folder](ModulSettings& modul) {
            std::unique_ptr<SignalSource> source = HwModul::CreateSource(modul);
            if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
                generator->SetGeneratorFolder(folder);
            return source;
        });
    }
    ~GeneratorFolder() { KR7Device::SetSourceFactory(nullptr); }
    void Use(ModulSettings& modul, const std::string& json, const std::string& name = "g.json")
    {
        kr7test::write_bytes(dir.path() / name, json);
        modul.SetGeneratorSource(std::wstring(name.begin(), name.end()));
    }
};

// An instrument's machine facts when the tests need none.
struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

// The engine's last error as text, for a failed check.
inline std::string last_error(const std::vector<CString>& errors)
{
    return errors.empty() ? std::string() : sys::wide_to_utf8(std::wstring(errors.back()));
}

// Adds every buffer of the set to the engine, each with the whole set.
inline ::testing::AssertionResult add_buffers(MeasEngine& engine, const std::vector<k7700::DataBuffer*>& set,
                                              std::vector<CString>& errors)
{
    std::vector<CString> warnings;
    for (k7700::DataBuffer* buffer : set) {
        int32_t code = -1;
        if (!engine.AddMeas(buffer, set, code, errors, warnings))
            return ::testing::AssertionFailure() << "code " << code << ": " << last_error(errors);
    }
    return ::testing::AssertionSuccess();
}

// Ends the engine's initialisation, starts it and waits until its pass has
// ended by itself; an engine still running after two minutes fails.
inline ::testing::AssertionResult run_to_end(MeasEngine& engine, std::vector<CString>& errors)
{
    if (!engine.EndInitialisation(errors))
        return ::testing::AssertionFailure() << "initialisation: " << last_error(errors);
    if (!engine.Start(errors))
        return ::testing::AssertionFailure() << "start: " << last_error(errors);
    for (int i = 0; i < 120000 && engine.IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (engine.IsRunning())
        return ::testing::AssertionFailure() << "still running after two minutes";
    return ::testing::AssertionSuccess();
}

inline SignalAnalysis::CellSettings spectrum_cell(int averages = 1)
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = 4;
    cell.sampleRate = kRate;
    cell.lines = 400;
    cell.valueCount = 401;
    cell.lineSpacing = kSpacing;
    cell.averages = averages;
    cell.recordDuration = kFrame / kRate;
    return cell;
}

inline SignalAnalysis::CellSettings time_cell()
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = 2;
    cell.sampleRate = kRate;
    cell.valueCount = 512;
    cell.timeRecordLength = 512;
    cell.recordDuration = 512 / kRate;
    return cell;
}

inline SignalAnalysis::CellSettings overall_cell()
{
    SignalAnalysis::CellSettings cell;
    cell.dataType = 1;
    cell.sampleRate = kRate;
    cell.valueCount = 1;
    cell.recordDuration = 4096 / kRate;
    return cell;
}

// The line of the highest amplitude of the last stored reading.
inline int peak_line(const RecordingOutput& output)
{
    const std::vector<double>& s = output.readings.back().spectrum;
    return static_cast<int>(std::max_element(s.begin(), s.end()) - s.begin());
}

} // namespace enginetest
