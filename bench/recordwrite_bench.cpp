// Cost of writing a recording through the record writer: 60 s of four AC
// and four DC channels at 65536 samples a second, and at 196608 (the
// board's highest rate), appended block by block with their preview points
// to a record's "data" and "preview" the way the recording processor
// appends them, header and tail included, beside two raw writes of the same
// bytes in the same pieces to two plain files: one left in the page cache
// (BM_RawWrite), one that forces both files to the disc once at the end
// (BM_RawWriteFlushed), and one that saves the same small files the same
// crash-safe way as the writer does at the record's start and end
// (BM_RawWriteSaves). The record writer's own forced flushes are those of
// its crash-safe header and tail saves, at the start and at the end of a
// record; it never flushes the data itself. Seven a record: the header made
// with the record folder (the file and the folder), the header rewritten
// when writing begins (the file), its previous version (a copy of its
// bytes, the file) and the clear tail of a fresh record beside them (one
// folder flush for the renames), the tail at the end (the file and the
// folder).
//
// The goals' ratios come from pairs (bench/pairedruns.h): in every
// iteration the writer's record and the raw write of the same bytes, one
// after the other, the two first by turns, into one scratch folder on one
// disc (BM_RecordWriteOverRaw, and beside the raw write with the same saves
// BM_RecordWriteOverSaves). A change of the machine's speed or of the
// disc's load between two benchmarks' own runs, a second or more apart,
// then mostly cancels; the separate benchmarks stay for the rates, the
// writer's CPU and the flushed write.
//
// Writing is mostly the kernel's work, so the rates are taken from the wall
// time (UseRealTime). "signal_s_per_s" is the seconds of recording written
// per second: at least 1 keeps up with the boards.

#include "core/base/recordheader.h"
#include "model/project/projectrecorder.h"

#include "bench/pairedruns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kSeconds = 60;

struct Scratch {
    Scratch()
    {
        const char* folder = std::getenv("KR7_BENCH_DIR");
        dir = std::filesystem::path(folder != nullptr && *folder ? folder
                                                                 : std::filesystem::temp_directory_path()) /
              ("kr7_recordwrite_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

Scratch& scratch()
{
    static Scratch s;
    return s;
}

k7700::RecordHeader eight_channels(int rate)
{
    k7700::RecordHeader header;
    header.sampleRate = rate;
    for (int c = 0; c < 4; ++c) {
        header.channelOn[c] = 1;
        header.dcOn[c] = true;
    }
    return header;
}

struct Blocks {
    explicit Blocks(int rate)
        : header(eight_channels(rate)), block(header.GetBlockSize()),
          preview(static_cast<size_t>(header.GetPreviewPointSize()) / sizeof(float))
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        for (size_t i = 0; i < preview.size(); ++i)
            preview[i] = static_cast<float>(i);
        count = static_cast<int>(static_cast<uint64_t>(kSeconds) * static_cast<uint64_t>(rate) /
                                 header.SamplesPerBlock());
    }
    k7700::RecordHeader header;
    std::vector<uint8_t> block;
    std::vector<float> preview;
    int count = 0;
};

const Blocks& blocks(int rate)
{
    static const Blocks base(65536);
    static const Blocks highest(196608);
    return rate == 196608 ? highest : base;
}

void set_counters(benchmark::State& state, const Blocks& b)
{
    const double bytes = static_cast<double>(b.count) * (b.block.size() + b.preview.size() * sizeof(float));
    state.counters["MB_per_s"] = benchmark::Counter(bytes * 1e-6 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["signal_s_per_s"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

double thread_cpu_seconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Writes one record `name` in `dir` through the record writer, the way the
// recording processor does: the folder with its header, then every block
// with its preview point, header and tail included. False when a step
// failed.
bool write_record(const Blocks& b, const std::wstring& dir, const std::wstring& name)
{
    if (k7700::ProjectRecorder::CreateRecordDir(dir, name) != 0)
        return false;
    k7700::ProjectRecorder record;
    if (record.Open(dir, name) != 0 || record.BeginWrite(b.header) != 0)
        return false;
    for (int i = 0; i < b.count; ++i)
        if (!record.WriteData(b.block.data(), static_cast<uint32_t>(b.block.size())) ||
            !record.WritePreview(b.preview.data(), static_cast<uint32_t>(b.preview.size())))
            return false;
    const bool ended = record.EndWrite(k7700::RecordTail::Default()) == 0;
    record.Close();
    return ended;
}

// "writer_cpu_percent": the writing thread's CPU time (user and system)
// per second of recording, in percent of one core: what the writer takes
// while it keeps up with the board.
void BM_RecordWrite(benchmark::State& state)
{
    const Blocks& b = blocks(static_cast<int>(state.range(0)));
    const std::wstring dir = scratch().dir.wstring();
    int run = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuStart = thread_cpu_seconds();
        const std::wstring name = L"rec" + std::to_wstring(run++);
        if (!write_record(b, dir, name)) {
            state.SkipWithError("record not written");
            return;
        }
        cpu += thread_cpu_seconds() - cpuStart;
        state.PauseTiming();
        k7700::ProjectRecorder::DeleteRecord(dir, name);
        state.ResumeTiming();
    }
    set_counters(state, b);
    state.counters["writer_cpu_percent"] = 100.0 * cpu / (kSeconds * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RecordWrite)
    ->Arg(65536)
    ->Arg(196608)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The sizes of the header and tail files the writer saves, from one record
// written once.
struct SavedSizes {
    size_t header = 0;
    size_t tail = 0;
};

const SavedSizes& saved_sizes()
{
    static const SavedSizes sizes = [] {
        SavedSizes s;
        const std::wstring dir = scratch().dir.wstring();
        if (k7700::ProjectRecorder::CreateRecordDir(dir, L"sizes") != 0)
            return s;
        k7700::ProjectRecorder record;
        if (record.Open(dir, L"sizes") == 0 && record.BeginWrite(blocks(65536).header) == 0) {
            record.EndWrite(k7700::RecordTail::Default());
            record.Close();
            const std::filesystem::path folder = scratch().dir / "sizes";
            s.header = static_cast<size_t>(std::filesystem::file_size(folder / "header"));
            s.tail = static_cast<size_t>(std::filesystem::file_size(folder / "tail"));
        }
        k7700::ProjectRecorder::DeleteRecord(dir, L"sizes");
        return s;
    }();
    return sizes;
}

// Replaces `name` in `folder` with `bytes` bytes the crash-safe way, as the
// writer's saves do: a new temporary file written and forced to the disc
// (`flushFile`), the previous file kept as "<name>.backup", the rename, and
// the folder forced to the disc (`flushFolder`).
bool raw_save(const std::filesystem::path& folder, const std::string& name, size_t bytes,
              bool flushFile = true, bool flushFolder = true)
{
    static const std::vector<uint8_t> content(4096, 0x5A);
    const std::filesystem::path file = folder / name;
    const std::filesystem::path temporary = folder / ("." + name + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok =
        ::write(fd, content.data(), std::min(bytes, content.size())) >= 0 && (!flushFile || ::fsync(fd) == 0);
    ::close(fd);
    std::error_code ignored;
    const std::filesystem::path backup = folder / (name + ".backup");
    std::filesystem::remove(backup, ignored);
    if (std::filesystem::exists(file))
        ok = ::link(file.c_str(), backup.c_str()) == 0 && ok;
    ok = ::rename(temporary.c_str(), file.c_str()) == 0 && ok;
    if (!flushFolder)
        return ok;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    ok = dir >= 0 && ::fsync(dir) == 0 && ok;
    if (dir >= 0)
        ::close(dir);
    return ok;
}

// The same bytes written raw into the new folder `folder`; `flush` forces
// both files to the disc before they are closed; `sizes` (when not null)
// saves the header and the tail around them with the writer's flushes: the
// header when the record is made and again when the writing starts with its
// copy as the previous version, the clear tail then (the folder flushed once
// for the three), the tail when the writing ends. The failed step, or null.
const char* write_raw(const Blocks& b, const std::filesystem::path& folder, bool flush,
                      const SavedSizes* sizes)
{
    std::filesystem::create_directories(folder);
    if (sizes != nullptr && !(raw_save(folder, "header", sizes->header) &&
                              raw_save(folder, "header", sizes->header, true, false) &&
                              raw_save(folder, "header.backup", sizes->header, true, false)))
        return "raw header save failed";
    const int data = ::open((folder / "data").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int preview = ::open((folder / "preview").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const char* failed = data < 0 || preview < 0 ? "raw files not made" : nullptr;
    if (failed == nullptr && sizes != nullptr && !raw_save(folder, "tail", sizes->tail, false, true))
        failed = "raw tail save failed";
    const size_t pointBytes = b.preview.size() * sizeof(float);
    for (int i = 0; failed == nullptr && i < b.count; ++i)
        if (::write(data, b.block.data(), b.block.size()) != static_cast<ssize_t>(b.block.size()) ||
            ::write(preview, b.preview.data(), pointBytes) != static_cast<ssize_t>(pointBytes))
            failed = "raw write failed";
    if (failed == nullptr && flush && (::fdatasync(data) != 0 || ::fdatasync(preview) != 0))
        failed = "raw flush failed";
    if (data >= 0)
        ::close(data);
    if (preview >= 0)
        ::close(preview);
    if (failed == nullptr && sizes != nullptr && !raw_save(folder, "tail", sizes->tail))
        failed = "raw tail save failed";
    return failed;
}

// The saved files' sizes for the raw side with the writer's saves, null
// for the plain raw write; false (and the state's error) when they could
// not be measured.
bool saves_of(benchmark::State& state, bool saves, const SavedSizes*& sizes)
{
    sizes = nullptr;
    if (!saves)
        return true;
    sizes = &saved_sizes();
    if (sizes->header != 0 && sizes->tail != 0)
        return true;
    state.SkipWithError("the writer's saved files could not be measured");
    return false;
}

void raw_write(benchmark::State& state, bool flush, bool saves = false)
{
    const Blocks& b = blocks(static_cast<int>(state.range(0)));
    const SavedSizes* sizes = nullptr;
    if (!saves_of(state, saves, sizes))
        return;
    int run = 0;
    for (auto _ : state) {
        const std::filesystem::path folder = scratch().dir / ("raw" + std::to_string(run++));
        if (const char* failed = write_raw(b, folder, flush, sizes)) {
            state.SkipWithError(failed);
            return;
        }
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    set_counters(state, b);
}

void BM_RawWrite(benchmark::State& state)
{
    raw_write(state, false);
}
BENCHMARK(BM_RawWrite)->Arg(65536)->Arg(196608)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawWriteFlushed(benchmark::State& state)
{
    raw_write(state, true);
}
BENCHMARK(BM_RawWriteFlushed)
    ->Arg(65536)
    ->Arg(196608)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_RawWriteSaves(benchmark::State& state)
{
    raw_write(state, false, true);
}
BENCHMARK(BM_RawWriteSaves)
    ->Arg(65536)
    ->Arg(196608)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The record writer and the raw write of the same bytes in pairs (the
// counter "ratio": the median of writer / raw over the pairs); `saves`
// gives the raw side the writer's saves. Both leave their files until the
// pair is done; both go before the next pair, untimed.
void record_over_raw(benchmark::State& state, bool saves)
{
    const Blocks& b = blocks(static_cast<int>(state.range(0)));
    const SavedSizes* sizes = nullptr;
    if (!saves_of(state, saves, sizes))
        return;
    const std::wstring dir = scratch().dir.wstring();
    int run = 0;
    std::wstring name;
    std::filesystem::path folder;
    const auto remove = [&] {
        if (!name.empty())
            k7700::ProjectRecorder::DeleteRecord(dir, name);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    };
    const bool ok = benchpairs::run_in_pairs(
        state,
        [&] {
            remove();
            name = L"pair" + std::to_wstring(run);
            folder = scratch().dir / ("pairraw" + std::to_string(run++));
        },
        [&] { return write_record(b, dir, name); },
        [&] { return write_raw(b, folder, false, sizes) == nullptr; }, "record or raw write failed");
    remove();
    if (ok)
        set_counters(state, b);
}

void BM_RecordWriteOverRaw(benchmark::State& state)
{
    record_over_raw(state, false);
}
BENCHMARK(BM_RecordWriteOverRaw)
    ->Arg(65536)
    ->Arg(196608)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RecordWriteOverSaves(benchmark::State& state)
{
    record_over_raw(state, true);
}
BENCHMARK(BM_RecordWriteOverSaves)
    ->Arg(65536)
    ->Arg(196608)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
