/*
 * Records the signal of a measurement cell into a project record on disc. PrepareReporting checks
 * the target folder beforehand; the first Poll makes the record, and that Poll and the later ones
 * let the writer process the input's current block. The record belongs either to a recorder the
 * buffer already has or to one this processor creates and owns. The end comes from Poll when the
 * writer has finished, or from Stop, and both pass through FreeBuffers.
 */
#include "engine/dataprocessorrecord.h"

#include <mutex>

#include "core/base/filetimes.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/trendname.h"
#include "model/project/projectnames.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/wintime.h"

namespace
{
// Held across both halves of a RecordPaths, because the directory lives here and the name lives
// with the trend name.
std::mutex pathsLock;
RecordPaths& record_paths()
{
    static RecordPaths global;
    return global;
}

// A file time counts steps of 100 ns, so 10,000 of them make one millisecond.
constexpr int64_t kTicksPerMillisecond = 10'000;
// How many later milliseconds a time-named record tries before it gives up.
constexpr int kNameAttempts = 1000;

// Fields are zero-padded from year down to millisecond, so names sort by time and two times within
// the same millisecond give the same name. A time that does not convert gives an empty string,
// which MakeRecord treats as a failure.
std::wstring name_of(uint64_t time)
{
    sys::SYSTEMTIME t{};
    if (!sys::FileTimeToSystemTime(sys::u64_to_filetime(time), t))
        return {};
    CString name;
    name.Format(L"%04d_%02d_%02d_%02d_%02d_%02d_%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
    return std::wstring(name.GetString());
}
} // namespace

// The name in the static copy is never set, so it is filled in from the current trend name on each
// call.
RecordPaths RecordPaths::Get()
{
    std::lock_guard guard(pathsLock);
    RecordPaths paths = record_paths();
    paths.name = k7700::current_trend_name();
    return paths;
}

void RecordPaths::Set(const RecordPaths& value)
{
    std::lock_guard guard(pathsLock);
    record_paths().directory = value.directory;
    k7700::set_current_trend_name(value.name);
}

DataProcessorRecord::DataProcessorRecord(const SignalAnalysis::CellSettings& cell,
                                         k7700::DataBufferRecord* buffer, RecordInput* input)
    : DataProcessor(cell), buffer_(buffer), input_(input)
{
}

DataProcessorRecord::~DataProcessorRecord() = default;

// A recorder the buffer already has decides the settings; otherwise they come from the buffer's
// item, read under its lock. buffer_ must not be null here.
void DataProcessorRecord::Settings(k7700::SignalSourceSettings& source, k7700::RecordSettings& record) const
{
    if (buffer_->recorder != nullptr) {
        source = buffer_->recorder->GetInfo().source;
        record = buffer_->recorder->GetInfo().settings;
        return;
    }
    std::lock_guard guard(buffer_->GetLock());
    source = buffer_->item.typeParam.params.recorder.signalSource;
    record = buffer_->item.typeParam.params.recorder.recordSettings;
}

k7700::SignalSourceSettings DataProcessorRecord::RecordedChannels() const
{
    k7700::SignalSourceSettings source;
    k7700::RecordSettings record;
    Settings(source, record);
    return source;
}

bool DataProcessorRecord::UsesAcChannel(int32_t channel) const
{
    // The range test comes first, so -1 or 4 gives false without indexing the array.
    return channel >= 0 && channel < 4 && RecordedChannels().acOn[channel];
}

bool DataProcessorRecord::UsesDcChannel(int32_t channel) const
{
    return channel >= 0 && channel < 4 && RecordedChannels().dcOn[channel];
}

bool DataProcessorRecord::UsesTacho() const
{
    return RecordedChannels().tachoOn;
}

bool DataProcessorRecord::Prepare()
{
    std::vector<CString> errors;
    return PrepareReporting(errors);
}

// A missing buffer or input returns false without an error text. The folder steps are skipped when
// the buffer brings its own recorder.
bool DataProcessorRecord::PrepareReporting(std::vector<CString>& errors)
{
    if (buffer_ == nullptr || input_ == nullptr)
        return false;
    if (!recorderMade_ && buffer_->recorder == nullptr) {
        const std::wstring project = RecordPaths::Get().directory;
        CString text;
        if (project.empty()) {
            errors.push_back(CString(L"rec dir not specified"));
            return false;
        }
        if (!k7700::exists(project)) {
            text.Format(L"%s not exists", project.c_str());
            errors.push_back(text);
            return false;
        }
        int32_t id = 0;
        {
            // The lock covers only the read of the id, so the folder is created without holding
            // it.
            std::lock_guard guard(buffer_->GetLock());
            id = buffer_->item.id;
        }
        recordDir_ = k7700::project_records_subdir(project, id);
        if (!k7700::ensure_dir(recordDir_)) {
            text.Format(L"%s not created", recordDir_.c_str());
            errors.push_back(text);
            return false;
        }
    }
    return true;
}

bool DataProcessorRecord::MakeRecord()
{
    // Set before anything can fail, so Poll does not try again after a failed attempt.
    recorderMade_ = true;
    // The writer is prepared here rather than with the cell: only once the
    // module runs does its source's record header hold the channels and
    // the rate of this measurement.
    k7700::SignalSourceSettings source;
    k7700::RecordSettings record;
    Settings(source, record);
    if (!writer_.Init(buffer_, input_, source, record))
        MainLog.LogFormat(0, L"DataProcessorRecord: no pretrigger buffer for %s", recordDir_.c_str());
    k7700::ProjectRecorder* recorder = buffer_->recorder;
    std::wstring dir = recordDir_;
    if (recorder == nullptr) {
        ownRecorder_ = std::make_unique<k7700::ProjectRecorder>();
        recorder = ownRecorder_.get();
        const std::wstring fixed = RecordPaths::Get().name;
        std::wstring name = fixed;
        if (!fixed.empty()) {
            // A fixed name gets one attempt: an existing record of that name is a failure too.
            if (k7700::ProjectRecorder::CreateRecordDir(dir, name) != 0)
                return false;
        } else {
            uint64_t time = input_->GetBlockTime();
            int32_t code = k7700::kRecordExists;
            // Only an existing record leads to another try, one millisecond later: a name ending
            // in 09_999 is followed by one ending in 10_000. Any other code ends the loop at once.
            for (int attempt = 0; attempt < kNameAttempts && code == k7700::kRecordExists; ++attempt) {
                name = name_of(time);
                code = name.empty() ? -1 : k7700::ProjectRecorder::CreateRecordDir(dir, name);
                time += kTicksPerMillisecond;
            }
            if (code != 0) {
                MainLog.LogFormat(0, L"DataProcessorRecord: record not created in %s (%d)", dir.c_str(),
                                  code);
                return false;
            }
        }
        if (recorder->Open(dir, name) != 0) {
            // Removes the record folder just created, so that a failed open leaves none behind.
            k7700::ProjectRecorder::DeleteRecord(dir, name);
            return false;
        }
        recorder->SetRecordSettings(&record);
        recorder->SetSignalSourceSettings(&source);
    }
    // Reached only on success; Poll takes a writer without a recorder as the sign that making the
    // record failed.
    writer_.SetRecorder(recorder);
    return true;
}

void DataProcessorRecord::Poll()
{
    if (done_)
        return;
    if (!recorderMade_ && !MakeRecord())
        return;
    if (writer_.GetRecorder() == nullptr)
        return; // the record could not be made: nothing is written
    sys::FILETIME now{};
    int32_t bias = 0;
    k7700::now_local_bias(now, bias);
    writer_.ProcessBlock(input_->GetBlockTime(), bias);
    // A flag rather than a count: it becomes 1 once any time has been recorded.
    header_.averagesDone = writer_.RecordedTime() > 0 ? 1 : 0;
    if (writer_.IsFinished()) {
        FreeBuffers();
        done_ = true;
    }
}

void DataProcessorRecord::Stop()
{
    // If Poll has already finished the record, FreeBuffers runs a second time from here, so its
    // steps must tolerate repetition.
    DataProcessor::Stop();
    FreeBuffers();
    done_ = true;
}

void DataProcessorRecord::FreeBuffers()
{
    // The tail is written before the buffers go, and the removal check comes last so that it sees
    // the tail's outcome.
    writer_.WriteTail();
    writer_.FreeBuffers();
    RemoveUnstartedRecord();
}

void DataProcessorRecord::RemoveUnstartedRecord()
{
    // Only a record this cell made itself, whose start failed before any
    // block reached it (a full disc): it holds nothing but its description.
    if (!ownRecorder_ || !ownRecorder_->IsOpen() || !writer_.HasWriteError() || ownRecorder_->HasData())
        return;
    // Copied before Close, because DeleteRecord needs them after the recorder is closed.
    const std::wstring dir = ownRecorder_->RootDir();
    const std::wstring name = ownRecorder_->Name();
    ownRecorder_->Close();
    const int32_t code = k7700::ProjectRecorder::DeleteRecord(dir, name);
    MainLog.LogFormat(0, L"DataProcessorRecord: record %s not started, removed (%d)", name.c_str(), code);
}
