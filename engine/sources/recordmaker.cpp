/*
 * Runs a signal source from set-up to disconnect and writes the blocks it delivers into a new
 * record. Once the folder exists, success and failure both pass through the same teardown, and a
 * non-zero code then removes the folder.
 */
#include "engine/sources/recordmaker.h"

#include "core/base/recordinfo.h"
#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"
#include "device/status/instrumentstatus.h"
#include "model/project/projectrecorder.h"

namespace
{

int32_t write_blocks(SignalSource& source, k7700::ProjectRecorder& recorder, uint32_t blocks)
{
    // The header is asked for only now, when the source has its settings and is started.
    const int32_t code = recorder.BeginWrite(source.GetRecordHeader());
    if (code != 0)
        return code;
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint8_t* block = nullptr;
        uint32_t length = 0;
        // An empty block counts as a failure too, so a source that ends early never yields a
        // shorter record.
        if (!source.GetBlock(block, length) || length == 0)
            return kRecordMakerSourceFailed;
        if (!recorder.WriteData(block, length))
            return k7700::STREAM_WRITE_FAILURE;
    }
    return recorder.EndWrite(k7700::RecordTail::Default());
}

} // namespace

int32_t RecordFromSource(SignalSource& source, ModulSettings& modul, const std::wstring& directory,
                         const std::wstring& name, int32_t sampleRate, uint32_t blocks)
{
    // Returns before any cleanup, so a folder that could not be created is not deleted either.
    if (int32_t code = k7700::ProjectRecorder::CreateRecordDir(directory, name); code != 0)
        return code;
    InstrumentStatus status;
    status.Reset(false, 0, L"Recorder", L"Source");
    // The status lives on this stack frame, so the source must let go of it before the return.
    source.SetListener(&status);
    k7700::SignalSourceSettings settings;
    settings.sampleRate = sampleRate;
    for (bool& on : settings.acOn)
        on = true;
    // Stays in force when any step of the chain below fails, as the later steps are then skipped.
    int32_t code = kRecordMakerSourceFailed;
    if (source.SetModul(&modul) && source.Connect() && source.SetChannels(settings) &&
        source.ApplySettings() && source.StartTransfer(0)) {
        k7700::ProjectRecorder recorder;
        code = recorder.Open(directory, name);
        if (code == 0)
            code = write_blocks(source, recorder, blocks);
        recorder.Close();
    }
    source.StopTransfer();
    source.Disconnect();
    source.SetListener(nullptr);
    // Comes after the recorder has been closed and destroyed.
    if (code != 0)
        k7700::ProjectRecorder::DeleteRecord(directory, name);
    return code;
}
