// A recording through the measuring engine as the recorder page makes it:
// a record of four AC and four DC channels at 65536 samples a second, and
// at 196608 (the board's highest rate), KR7_BENCH_SECONDS long (60 unless
// set), made in a record folder, its recording cell given the record and
// run by the engine from the simulated board (loaded through the driver
// loader) until the record's length ends it. The board streams at its own
// pace (second argument 1: the run lasts the record's length) or as fast
// as the engine takes its blocks (0: the board waits on a full ring).
//
// Every figure is of the recording's span: from its first block written
// (seen in the cell's live values) to the engine's end, which the record's
// length makes; the engine's start before it (the board's set-up and the
// settling of its inputs) is not timed.
//
// Counters:
// - blocks_lost: the engine keeps no count of lost blocks, so they are
//   counted on both ends. The board numbers its blocks; the source the
//   engine reads is wrapped so that every data block it hands over is
//   counted (board_blocks_delivered, the whole run's, blocks before and
//   after the recording included) and a skipped block number is a lost
//   block (board_gaps). The record's blocks are read back from the record
//   folder (blocks_recorded); fewer than its length holds are lost too
//   (blocks_short). blocks_lost = board_gaps + blocks_short.
// - writer_cpu_percent: the recording side's own thread CPU time (building
//   and writing the blocks, their preview points and the tail, as the
//   recording cell reports it in its live values) per second of the span,
//   in percent of one core; engine_cpu_percent: the whole process's CPU
//   time (the board's reading thread, the device loop, the engine and the
//   writer) per second of the span; writer_share_percent: the writer's part
//   of the process's CPU time.
// - MB_per_s: bytes of the record (data and preview) written per second of
//   the span; signal_s_per_s: seconds recorded per second (1 when paced).
//   The raw writes of the same bytes are in recordwrite_bench.cpp;
//   scripts/bench sets them side by side.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentsettings.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/measengine.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "tests/support/recording_cell.h"

namespace
{

using Clock = std::chrono::steady_clock;

struct NoFacts : MachineFacts {
    bool ProcessorName(std::wstring&) const override { return false; }
    bool ComputerModel(std::wstring&, std::wstring&) const override { return false; }
};

struct Sim {
    Sim()
    {
        handle = dlopen(KR7_BOARDSIM_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        reset = reinterpret_cast<void (*)(int32_t)>(dlsym(handle, "kr7sim_reset"));
        pace = reinterpret_cast<void (*)(double)>(dlsym(handle, "kr7sim_set_pace"));
    }
    ~Sim()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    bool Ready() const { return reset != nullptr && pace != nullptr; }
    void* handle = nullptr;
    void (*reset)(int32_t) = nullptr;
    void (*pace)(double) = nullptr;
};

// The board's source, counting the data blocks it hands to the engine and
// the block numbers the board skipped. A data block is its sample part and
// then a 16-byte header that starts with "KR7" and the block's number.
class CountingBoard : public SignalSourceHw
{
  public:
    struct Counts {
        std::atomic<uint64_t> delivered{0};
        std::atomic<uint64_t> gaps{0};
        std::atomic<uint64_t> misaligned{0};
    };
    // `waitWhenFull`: the unpaced run. Without a clock the simulated board
    // outruns any reader, which no real board does; a board source ends its
    // reading on a full ring (the blocks a real board sent meanwhile are
    // lost), so unpaced the board waits for space as the file sources do,
    // and the run measures what the engine takes, not how far the simulation
    // can run ahead of it.
    CountingBoard(Counts& counts, bool waitWhenFull) : counts_(counts), waitWhenFull_(waitWhenFull) {}

    bool GetBlock(const uint8_t*& block, uint32_t& length) override
    {
        if (!SignalSourceHw::GetBlock(block, length))
            return false;
        Count(block, length);
        return true;
    }

  protected:
    bool OnInputBufferFull() override { return waitWhenFull_ || SignalSourceHw::OnInputBufferFull(); }

  private:
    static constexpr uint64_t kHead = kBlockHeaderSize;

    void Count(const uint8_t* bytes, uint32_t length)
    {
        const uint64_t size = DataBlockLength();
        if (size <= kHead)
            return;
        const uint64_t end = position_ + length;
        uint64_t p = position_;
        while (p < end) {
            const uint64_t offset = p % size;
            if (offset < size - kHead) {
                p += size - kHead - offset;
                continue;
            }
            const uint64_t take = std::min(size - offset, end - p);
            std::memcpy(head_ + (offset - (size - kHead)), bytes + (p - position_), take);
            p += take;
            if (p % size == 0)
                CheckHead();
        }
        position_ = end;
    }

    void CheckHead()
    {
        if (head_[0] != 'K' || head_[1] != 'R' || head_[2] != '7') {
            ++counts_.misaligned;
            return;
        }
        const uint8_t number = head_[3];
        if (counts_.delivered > 0)
            counts_.gaps += static_cast<uint8_t>(number - last_ - 1);
        last_ = number;
        ++counts_.delivered;
    }

    Counts& counts_;
    const bool waitWhenFull_;
    uint64_t position_ = 0;
    uint8_t head_[kHead] = {};
    uint8_t last_ = 0;
};

double run_seconds()
{
    const char* text = std::getenv("KR7_BENCH_SECONDS");
    const double s = text != nullptr ? std::atof(text) : 60.0;
    return s > 0.0 ? s : 60.0;
}

std::filesystem::path scratch_dir()
{
    const char* folder = std::getenv("KR7_BENCH_DIR");
    return std::filesystem::path(folder != nullptr && *folder ? folder
                                                              : std::filesystem::temp_directory_path()) /
           ("kr7_recordengine_bench_" + std::to_string(::getpid()));
}

double process_cpu_seconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string joined(const char* what, const std::vector<CString>& errors)
{
    std::string text = what;
    for (const CString& e : errors)
        text += ": " + sys::wide_to_utf8(e.str());
    return text;
}

// Arguments: the sample rate and the board's pace (1: its own, 0: as fast
// as the engine takes its blocks).
void BM_RecordThroughEngine(benchmark::State& state)
{
    const int32_t rate = static_cast<int32_t>(state.range(0));
    const double pace = static_cast<double>(state.range(1));
    const double seconds = run_seconds();
    Sim sim;
    if (!sim.Ready()) {
        state.SkipWithError("the simulated board is not loaded");
        return;
    }
    FtdiDriver::Load(KR7_BOARDSIM_PATH);
    if (!FtdiDriver::IsLoaded()) {
        state.SkipWithError("the driver loader did not load the simulated board");
        return;
    }
    const std::filesystem::path dir = scratch_dir();
    std::filesystem::create_directories(dir);
    const std::wstring records = dir.wstring();

    MultiplexerSettings mpx;
    InstrumentInputSettings input;
    Instrument instrument{NoFacts(), &mpx, &input};
    instrument.InitCnt(1, 1);
    instrument.GetModul(0)->SetBoardSource();
    instrument.SetStartMode(0);
    instrument.SetTriggerSlope(0);

    int run = 0;
    for (auto _ : state) {
        sim.reset(1);
        sim.pace(pace);
        BoardTable::Clear();
        CountingBoard::Counts counts;
        KR7Device::SetSourceFactory([&counts, pace](ModulSettings& m) -> std::unique_ptr<SignalSource> {
            if (m.sourceKind != SOURCE_BOARD)
                return nullptr;
            return std::make_unique<CountingBoard>(counts, pace == 0.0);
        });

        // The record as the page makes it: its folder, then its settings.
        const std::wstring name = L"rec" + std::to_wstring(run++);
        k7700::SignalSourceSettings source;
        source.sampleRate = rate;
        for (int c = 0; c < 4; ++c)
            source.acOn[c] = source.dcOn[c] = true;
        kr7test::RecordingCell made;
        if (const std::string failed = kr7test::make_recording_cell(records, name, source, seconds, made);
            !failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
        k7700::ProjectRecorder& record = made.record;
        k7700::DataBufferRecord* cell = made.cell;

        MeasEngine engine;
        if (const std::string failed = kr7test::prepare_recording_engine(engine, instrument, made, L"bench");
            !failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }
        std::vector<CString> errors;
        const Clock::time_point start = Clock::now();
        if (!engine.Start(errors)) {
            state.SkipWithError(joined("the engine did not start", errors).c_str());
            break;
        }
        // The recording's span: from its first written block (seen in the
        // cell's live values) to the engine's end, which its length makes.
        // The engine's start before it (the board's set-up and settling) is
        // not the recording's.
        const auto live = [cell](int64_t& recordedTime, int64_t& writerCpu) {
            std::lock_guard guard(cell->GetLock());
            recordedTime = cell->live.recordedTime;
            writerCpu = cell->live.writerCpuTime;
            return cell->live.hasData;
        };
        bool recording = false;
        Clock::time_point recordStart{};
        double cpuStart = 0.0;
        int64_t recordedStart = 0, writerStart = 0;
        // At most twice the record's length at the board's pace.
        const Clock::time_point limit = start + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(2.0 * seconds + 30.0));
        while (engine.IsRunning() && Clock::now() < limit) {
            if (!recording && live(recordedStart, writerStart)) {
                recording = true;
                recordStart = Clock::now();
                cpuStart = process_cpu_seconds();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(recording ? 5 : 1));
        }
        const bool ended = !engine.IsRunning();
        engine.StopAll();
        engine.Close();
        const double wall = std::chrono::duration<double>(Clock::now() - recordStart).count();
        const double cpu = process_cpu_seconds() - cpuStart;
        KR7Device::SetSourceFactory(nullptr);

        bool writeError = false;
        int64_t recordedEnd = 0, writerEnd = 0;
        live(recordedEnd, writerEnd);
        {
            std::lock_guard guard(cell->GetLock());
            writeError = cell->live.writeError;
        }
        const double writerCpu = static_cast<double>(writerEnd - writerStart) * 1e-7;
        record.Close();
        k7700::ProjectRecorder back;
        if (back.Open(records, name) != 0) {
            state.SkipWithError("the record does not open");
            break;
        }
        const k7700::RecordHeader& header = back.GetInfo().header;
        const uint64_t recorded = back.GetBlockCount();
        const uint64_t expected = static_cast<uint64_t>(seconds * rate + 0.5) / header.SamplesPerBlock();
        // The bytes written in the span timed (the first block before it).
        const double bytes = static_cast<double>(recorded > 0 ? recorded - 1 : 0) *
                             static_cast<double>(header.GetBlockSize() + header.GetPreviewPointSize());
        back.Close();
        k7700::ProjectRecorder::DeleteRecord(records, name);
        // The writer ends with the block that reaches the length: one block
        // more than the length holds when the block duration is rounded
        // down (196608 S/s), never more.
        const bool tooLong = recorded > expected + 1;
        if (!recording || !ended || tooLong || writeError || counts.misaligned > 0) {
            state.SkipWithError(!recording   ? "nothing was recorded"
                                : !ended     ? "the recording did not end by its length"
                                : tooLong    ? "the record is longer than its length"
                                : writeError ? "the recording failed to write"
                                             : "the board's blocks were not where they belong");
            break;
        }
        const uint64_t gaps = counts.gaps;
        state.SetIterationTime(wall);
        const uint64_t shortBy = expected > recorded ? expected - recorded : 0;
        state.counters["board_blocks_delivered"] = static_cast<double>(counts.delivered);
        state.counters["board_gaps"] = static_cast<double>(gaps);
        state.counters["blocks_recorded"] = static_cast<double>(recorded);
        state.counters["blocks_short"] = static_cast<double>(shortBy);
        state.counters["blocks_lost"] = static_cast<double>(gaps + shortBy);
        state.counters["writer_cpu_percent"] = 100.0 * writerCpu / wall;
        state.counters["engine_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["writer_share_percent"] = cpu > 0.0 ? 100.0 * writerCpu / cpu : 0.0;
        state.counters["MB_per_s"] = bytes * 1e-6 / wall;
        state.counters["signal_s_per_s"] = static_cast<double>(recordedEnd - recordedStart) * 1e-7 / wall;
    }
    std::filesystem::remove_all(dir);
    FtdiDriver::Unload();
}
BENCHMARK(BM_RecordThroughEngine)
    ->Args({65536, 1})
    ->Args({196608, 1})
    ->Args({65536, 0})
    ->Args({196608, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
