#include "engine/sources/signalsourcedemo.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/modulsettings.h"
#include "platform/sys/codepage.h"
#include "platform/sys/wholefile.h"

namespace
{

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// One row from a line; false when the line holds none.
bool parse_row(const std::string& line, DemoTable::Row& row)
{
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    in >> row.ms >> row.frequency >> row.amplitude;
    // A negative duration would never end its segment.
    return !in.fail() && row.ms >= 0 && std::isfinite(row.frequency) && std::isfinite(row.amplitude);
}

// Reads a table file; a file that cannot be read is an empty one.
std::unique_ptr<DemoTable> load_table(const std::wstring& path, double sampleRate)
{
    std::string text;
    if (sys::read_whole_file(path, text) != 0)
        text.clear();
    return std::make_unique<DemoTable>(sampleRate, text);
}

} // namespace

// ------------------------------------------------ DemoTable

DemoTable::DemoTable(double sampleRate, const std::string& text) : sampleRate_(sampleRate)
{
    size_t begin = 0;
    for (int32_t line = 1;; ++line) {
        const size_t end = text.find('\n', begin);
        Row row{};
        if (!parse_row(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin), row))
            throw std::runtime_error("error reading line " + std::to_string(line));
        rows_.push_back(row);
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    Restart(sampleRate);
}

uint64_t DemoTable::StepsOf(const Row& row) const
{
    const double steps = static_cast<double>(row.ms) / 1000.0 * sampleRate_;
    return steps > 0.0 ? static_cast<uint64_t>(steps) : 0;
}

void DemoTable::Restart(double sampleRate)
{
    sampleRate_ = sampleRate;
    row_ = 0;
    step_ = 0;
    current_ = Pair{};
    start_ = Pair{};
    slope_ = Pair{};
    hold_ = false;
    steps_ = StepsOf(rows_[0]);
    if (steps_ > 0)
        StartSegment();
}

void DemoTable::StartSegment()
{
    const Row& row = rows_[row_];
    const double n = static_cast<double>(steps_);
    start_ = current_;
    slope_.frequency = (row.frequency - start_.frequency) / n;
    slope_.amplitude = (row.amplitude - start_.amplitude) / n;
}

DemoTable::Pair DemoTable::Next()
{
    if (hold_)
        return current_;
    if (step_ == steps_) {
        // Rows of 0 ms are taken over at once; a schedule of nothing but
        // such rows stays at the last one instead of looping for ever.
        for (size_t tries = 0; tries < rows_.size() && step_ == steps_; ++tries) {
            current_ = {rows_[row_].frequency, rows_[row_].amplitude};
            row_ = (row_ + 1) % rows_.size();
            step_ = 0;
            steps_ = StepsOf(rows_[row_]);
            if (steps_ > 0)
                StartSegment();
        }
        if (steps_ == 0) {
            hold_ = true;
            return current_;
        }
    }
    current_.frequency = start_.frequency + slope_.frequency * static_cast<double>(step_);
    current_.amplitude = start_.amplitude + slope_.amplitude * static_cast<double>(step_);
    ++step_;
    return current_;
}

// ------------------------------------------------ SignalSourceDemo

SignalSourceDemo::SignalSourceDemo()
{
    name_ = L"DEMO";
}

SignalSourceDemo::~SignalSourceDemo()
{
    // The reading thread calls this class's overrides: it ends first.
    StopReading();
}

bool SignalSourceDemo::Connect()
{
    Disconnect();
    const std::wstring name = modul_ ? modul_->sourceName : std::wstring();
    if (name.empty()) {
        MainLog.Log(0, L"demo file not entered");
        return false;
    }
    const std::wstring demoFolder = demoFolder_.empty() ? k7700::GetDemoDir() : demoFolder_;
    const std::wstring workFolder = workFolder_.empty() ? k7700::app_paths().work_dir : workFolder_;
    const double rate = header_.sampleRate;
    try {
        // The name comes from the settings file: it must name a file in the
        // demo folder, not lead elsewhere.
        if (!k7700::is_valid_file_name(name))
            throw std::runtime_error("not a file name in the demo folder");
        tables_[0] = load_table(k7700::join_path(demoFolder, name), rate);
    } catch (const std::exception& error) {
        MainLog.LogFormat(0, L"demo file error %s", sys::utf8_to_wide(error.what()).c_str());
        return false;
    }
    const wchar_t* const extra[2] = {L"demo1.txt", L"demo2.txt"};
    for (int i = 0; i < 2; ++i) {
        try {
            tables_[i + 1] = load_table(k7700::join_path(workFolder, extra[i]), rate);
        } catch (const std::exception&) {
            // Optional tables: the previous content stays.
        }
    }
    return true;
}

bool SignalSourceDemo::StartTransfer(int32_t)
{
    StopReading();
    previous_ = -1.0;
    for (double& phase : phases_)
        phase = 0.0;
    sampleRate_ = header_.sampleRate;
    // The tables were read before the rate was set: their schedules start
    // at the rate of the transfer, so their milliseconds hold.
    for (auto& table : tables_)
        if (table && table->SampleRate() != sampleRate_)
            table->Restart(sampleRate_);
    PrepareBlocks();
    return StartReading();
}

bool SignalSourceDemo::ReadBlock(uint8_t* buffer, uint32_t length)
{
    // A ring block of another size cannot hold this layout.
    if (length != DataBlockLength())
        return false;
    uint8_t* out = buffer;
    for (uint32_t group = 0; group < kBlockGroups; ++group) {
        uint8_t tachoBits = 0;
        for (int k = 0; k < 8; ++k) {
            // The tables and phases advance whether channel 0 is on or not.
            double v = 0.0;
            for (int t = 0; t < 3; ++t) {
                if (!tables_[t])
                    continue;
                const DemoTable::Pair pair = tables_[t]->Next();
                v += std::sin(phases_[t]) * pair.amplitude * kAmplitudeScale;
                phases_[t] += kTwoPi * pair.frequency / sampleRate_;
                if (phases_[t] > kTwoPi)
                    phases_[t] -= kTwoPi;
            }
            for (int c = 0; c < kInputs; ++c) {
                if (!header_.channelOn[c])
                    continue;
                const int32_t count = AcCount(c == 0 ? v : 0.0);
                PutAc(out, count);
                if (c == 0) {
                    if (previous_ < 0.0 && count >= 0)
                        tachoBits = static_cast<uint8_t>(tachoBits | (1u << k));
                    previous_ = count;
                }
            }
        }
        *out++ = tachoBits;
    }
    PutRestStatus(blockHeader_);
    FinishBlock(out);
    return true;
}
