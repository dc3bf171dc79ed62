#pragma once
// The processor of a recording cell: it computes nothing but records the
// module's raw channels into a record folder of a recorder project while
// the measurement runs. It checks and makes the record folder when the
// measurement is prepared, makes the record at the first poll, drives the
// record writer at every poll and ends the record with its tail. Its
// buffer may carry the recorder module's recorder; otherwise it makes its
// own in the project's record folder of the buffer's item.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/recordsource.h"
#include "dsp/processors/dataprocessor.h"
#include "engine/recordprocessor.h"

namespace k7700
{
class DataBufferRecord;
class ProjectRecorder;
} // namespace k7700

// The folder of the open project whose record folders the recording cells
// fill, set by the analyser page before a measurement starts, and the name
// the next record takes: the current trend name that the analyser's
// continuous saving publishes for its piece (k7700::current_trend_name;
// empty: a record is named after its start time). The engine clears the
// name when it closes.
struct RecordPaths {
    std::wstring directory;
    std::wstring name;

    static RecordPaths Get();
    static void Set(const RecordPaths& paths);
};

class DataProcessorRecord : public SignalAnalysis::DataProcessor
{
  public:
    // Records from `input` (the hardware module's) into `buffer`'s record.
    DataProcessorRecord(const SignalAnalysis::CellSettings& cell, k7700::DataBufferRecord* buffer,
                        RecordInput* input);
    ~DataProcessorRecord() override;

    // The cell records AC channel `channel` (of its module), or DC channel
    // `channel`.
    bool UsesAcChannel(int32_t channel) const override;
    bool UsesDcChannel(int32_t channel) const override;
    // The tacho is recorded.
    bool UsesTacho() const;

    void ProcessSample(double, uint8_t) override {}
    void Poll() override;
    // Ends the measurement: the record gets its tail.
    void Stop() override;
    // Ends the record (its tail) and frees the writer's arrays.
    void FreeBuffers();

    bool IsIdle() const override { return false; }
    bool IsRecording() const override { return true; }
    bool HasNewResult() const { return done_ && writer_.IsFinished(); }
    const std::wstring& RecordDirectory() const { return recordDir_; }
    const RecordProcessor& Writer() const { return writer_; }

  protected:
    bool Prepare() override;
    bool PrepareReporting(std::vector<CString>& errors) override;
    void Restart() override {}

  private:
    bool MakeRecord();
    // Removes the record this cell made when its start failed and no block
    // reached it.
    void RemoveUnstartedRecord();
    // The signal-source and record settings the record is written with:
    // the buffer's recorder's, else the cell's.
    void Settings(k7700::SignalSourceSettings& source, k7700::RecordSettings& record) const;
    // The channels the record holds (of those settings).
    k7700::SignalSourceSettings RecordedChannels() const;

    k7700::DataBufferRecord* buffer_;
    RecordInput* input_;
    std::wstring recordDir_;
    bool recorderMade_ = false;
    std::unique_ptr<k7700::ProjectRecorder> ownRecorder_;
    RecordProcessor writer_;
};
