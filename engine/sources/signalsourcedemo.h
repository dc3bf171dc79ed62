#pragma once
// The demo signal source: measures without a board by synthesising board
// data blocks whose channel 0 is a sum of up to three sine waves. Each wave
// follows a demo table, a piecewise-linear schedule of frequency and
// amplitude: table A from the user's demo file (in the demo folder), tables
// B and C from "demo1.txt" and "demo2.txt" in the work directory when they
// are there. Channels 1 to 3 carry zeros; the tacho byte marks each rising
// zero crossing of channel 0.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sources/signalsourcesynth.h"

// A demo file's rows, one per line: milliseconds (an integer), frequency
// (Hz) and amplitude, separated by blanks; what follows the third number is
// ignored. A row's milliseconds are the time to move from the previous
// row's values to its own; after the last row the schedule starts again
// with the first.
class DemoTable
{
  public:
    struct Row {
        int32_t ms;
        double frequency;
        double amplitude;
    };
    struct Pair {
        double frequency = 0.0;
        double amplitude = 0.0;
    };

    // Parses the whole text; throws std::runtime_error "error reading line
    // <n>" for the first line (1-based) that holds no row, an empty one
    // included (also the one after a final line break).
    DemoTable(double sampleRate, const std::string& text);

    // The (frequency, amplitude) for the next sample.
    Pair Next();
    // Starts the schedule again from its beginning at another rate.
    void Restart(double sampleRate);

    double SampleRate() const { return sampleRate_; }
    const std::vector<Row>& Rows() const { return rows_; }

  private:
    uint64_t StepsOf(const Row& row) const;
    void StartSegment();

    std::vector<Row> rows_;
    double sampleRate_ = 0.0;
    size_t row_ = 0;
    uint64_t step_ = 0;
    uint64_t steps_ = 0;
    Pair start_;
    Pair slope_;
    Pair current_;
    bool hold_ = false; // every row takes 0 ms: the values stay
};

class SignalSourceDemo : public SignalSourceSynth
{
  public:
    // The scale of the table amplitudes: 1000 · √2 AC units per unit.
    static constexpr double kAmplitudeScale = 1414.213562373095;

    SignalSourceDemo();
    ~SignalSourceDemo() override;

    void GetKindText(CString& text) override { text = L"DEMO"; }
    // Loads the three tables; false (logged) when the module names no demo
    // file or table A cannot be read. B and C keep their previous content
    // when they cannot be read.
    bool Connect() override;
    bool StartTransfer(int32_t argument) override;

    // The folders the tables are read from (the demo folder and the work
    // directory unless set).
    void SetFolders(const std::wstring& demoFolder, const std::wstring& workFolder)
    {
        demoFolder_ = demoFolder;
        workFolder_ = workFolder;
    }
    const DemoTable* Table(int index) const { return tables_[index].get(); }

  protected:
    bool ReadBlock(uint8_t* buffer, uint32_t length) override;

  private:
    std::unique_ptr<DemoTable> tables_[3];
    double phases_[3] = {};
    double previous_ = -1.0;
    double sampleRate_ = 0.0;
    std::wstring demoFolder_;
    std::wstring workFolder_;
};
