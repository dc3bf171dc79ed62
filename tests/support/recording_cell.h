#pragma once
// A record made as the recording page makes it (its folder, then its
// settings) and the recording cell that writes into it: what the tests and
// benchmarks that record through the engine give the engine.

#include <memory>
#include <string>
#include <vector>

#include "device/instrument/instrument.h"
#include "engine/measengine.h"

#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"

namespace kr7test
{

struct RecordingCell {
    k7700::ProjectRecorder record;
    std::unique_ptr<k7700::DataBuffer> buffer;
    k7700::DataBufferRecord* cell = nullptr; // the buffer as a recording cell
};

// The record `name` in the folder `records`, of `source` and `seconds`
// long, and the cell given it. Empty on success, else what failed.
inline std::string make_recording_cell(const std::wstring& records, const std::wstring& name,
                                       const k7700::SignalSourceSettings& source, double seconds,
                                       RecordingCell& out)
{
    k7700::RecordSettings settings;
    // The stored length is in minutes whatever unit shows it (here seconds).
    settings.length = static_cast<float>(seconds / 60.0);
    settings.lengthTimeUnit = 1;
    k7700::ProjectRecorder& record = out.record;
    if (k7700::ProjectRecorder::CreateRecordDir(records, name) != 0 || record.Open(records, name) != 0 ||
        !record.SetSignalSourceSettings(&source) || !record.SetRecordSettings(&settings) ||
        record.Create() != 0)
        return "the record was not made";
    k7700::MeasItem item;
    item.id = 1;
    item.name = L"record";
    item.typeParam.SetType(k7700::DT_RECORD, 0, true);
    item.typeParam.params.recorder.signalSource = record.GetInfo().source;
    item.typeParam.params.recorder.recordSettings = record.GetInfo().settings;
    out.buffer.reset(k7700::DataBuffer::Create(&item, nullptr));
    out.cell = dynamic_cast<k7700::DataBufferRecord*>(out.buffer.get());
    if (out.cell == nullptr)
        return "no recording buffer";
    out.cell->recorder = &record;
    return {};
}

// `engine` on `instrument` prepared to run the recording cell alone, as
// `who` asks. Empty on success, else what failed with the engine's errors.
inline std::string prepare_recording_engine(MeasEngine& engine, Instrument& instrument, RecordingCell& made,
                                            const wchar_t* who)
{
    engine.SetInstrument(&instrument);
    std::vector<CString> errors, warnings;
    const std::vector<k7700::DataBuffer*> set{made.buffer.get()};
    int32_t code = 0;
    if (engine.BeginInit(errors, who) && engine.AddMeas(made.buffer.get(), set, code, errors, warnings) &&
        engine.EndInitialisation(errors))
        return {};
    std::string text = "the engine was not prepared (code " + std::to_string(code) + ")";
    for (const CString& e : errors)
        text += ": " + sys::wide_to_utf8(e.str());
    return text;
}

} // namespace kr7test
