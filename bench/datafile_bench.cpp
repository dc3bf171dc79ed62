// Cost of the measurement data file: appending 10,000 spectrum records of
// 3200 lines (3201 values, 51,216 payload bytes each) through a buffer, and
// reopening the file (rebuilding the directory from the headers, skipping
// the payloads), beside a raw write and a raw read of the same bytes.
//
// Writing is mostly the kernel's work and the flush's wait for the disc, so
// the rates are taken from the wall time (UseRealTime), and the CPU column
// counts every thread of the process.

#include "bench/pairedruns.h"
#include "core/base/filetimes.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace k7700;

constexpr int kRecords = 10'000;
constexpr int32_t kCellId = 7;

struct Scratch {
    Scratch()
    {
        dir = std::filesystem::temp_directory_path() / ("kr7_datafile_bench_" + std::to_string(::getpid()));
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

DataCellTypeParam spectrum_type()
{
    DataCellTypeParam t;
    t.dataType = DT_SPEC;
    t.params = default_params(DT_SPEC);
    t.params.spec.lines = 3200;
    t.params.spec.fmax = 1600.0f;
    return t;
}

std::unique_ptr<DataBuffer> spectrum_buffer()
{
    MeasItem item;
    item.id = kCellId;
    item.typeParam = spectrum_type();
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

// Bytes of a stored record of n lines: its header, the amplitudes and the
// phases; the file's first record carries the type block and the channel
// block too.
size_t later_record_bytes(size_t n)
{
    return sizeof(DataRecordHeader) + 16 * n;
}
size_t first_record_bytes(size_t n)
{
    return later_record_bytes(n) + spectrum_type().StoredSize() + Sensor::Default().StoredSize();
}

// Writes the records through the buffer into `folder`; the bytes written.
uint64_t append_records(const std::wstring& folder)
{
    auto buffer = spectrum_buffer();
    auto& spec = dynamic_cast<DataBufferSpec&>(*buffer);
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(folder) / "Data_00007.bin", ignored);
    buffer->OpenDataFileAppend(folder);
    std::lock_guard guard(buffer->GetLock());
    const uint32_t n = buffer->header.valueCount;
    buffer->Allocate(n);
    DataRecordHeader h = buffer->header;
    h.readingsDone = 1;
    for (int r = 0; r < kRecords; ++r) {
        spec.values[r % n] = r;
        h.time = sys::FILETIME{} + int64_t{13'300'000'000'0000000} + int64_t{r} * kTicksPerSecond;
        if (!buffer->CommitRecord(h, true, false))
            return 0;
    }
    buffer->CloseDataFile();
    return std::filesystem::file_size(std::filesystem::path(folder) / "Data_00007.bin");
}

std::wstring folder_of(const char* name)
{
    const auto path = scratch().dir / name;
    std::filesystem::create_directories(path);
    return path.wstring();
}

// The file the reopening and the raw read work on, written once and
// committed to the disc before either is timed: both then find all of it in
// the page cache with nothing left to write back, whichever runs first.
const std::wstring& prepared_folder()
{
    static const std::wstring folder = [] {
        const std::wstring f = folder_of("prepared");
        append_records(f);
        const auto path = std::filesystem::path(f) / "Data_00007.bin";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return f;
    }();
    return folder;
}

void BM_AppendSpectra(benchmark::State& state)
{
    const std::wstring folder = folder_of("append");
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes = append_records(folder);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_AppendSpectra)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The same record sizes written with one system call each, then flushed.
void BM_RawWrite(benchmark::State& state)
{
    const auto path = scratch().dir / "raw_write.bin";
    const size_t n = spectrum_buffer()->header.valueCount;
    const size_t firstRecord = first_record_bytes(n);
    std::vector<uint8_t> record(firstRecord, 0x5A);
    const size_t later = later_record_bytes(n);
    uint64_t bytes = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        bytes = 0;
        for (int r = 0; r < kRecords; ++r) {
            const size_t size = r == 0 ? firstRecord : later;
            bytes += static_cast<uint64_t>(::write(fd, record.data(), size));
        }
        ::fdatasync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReopenDirectory(benchmark::State& state)
{
    const std::wstring folder = prepared_folder();
    auto buffer = spectrum_buffer();
    for (auto _ : state) {
        buffer->Open(folder, L"");
        if (buffer->GetRecordCount() != kRecords)
            state.SkipWithError("directory incomplete");
    }
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_ReopenDirectory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Opening the file (its directory rebuilt from the headers) and reading
// every record back through the buffer, in file order (what a trend over the
// file or an export does), beside BM_RawRead below.
// Opens the file, its directory rebuilt from the headers; the error, or null.
const char* reopen(DataBuffer& buffer, const std::wstring& folder)
{
    buffer.Open(folder, L"");
    return buffer.GetRecordCount() == kRecords ? nullptr : "directory incomplete";
}

// Reads every record of the open file back, in file order; the error, or
// null.
const char* walk_records(DataBuffer& buffer)
{
    const uint32_t records = buffer.GetRecordCount();
    for (uint32_t r = 0; r < records; ++r) {
        if (!buffer.LoadRecord(r))
            return "a record could not be read";
    }
    return nullptr;
}

// Opens the file and reads every record back; the error, or null.
const char* read_records(DataBuffer& buffer, const std::wstring& folder)
{
    if (const char* error = reopen(buffer, folder))
        return error;
    return walk_records(buffer);
}

void BM_ReadRecords(benchmark::State& state)
{
    const std::wstring folder = prepared_folder();
    auto buffer = spectrum_buffer();
    for (auto _ : state) {
        if (const char* error = read_records(*buffer, folder)) {
            state.SkipWithError(error);
            break;
        }
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(std::filesystem::file_size(std::filesystem::path(folder) / "Data_00007.bin")) *
        state.iterations());
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_ReadRecords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Reads the whole file sequentially in blocks of `block`'s size; the bytes.
uint64_t raw_read(const std::filesystem::path& path, std::vector<uint8_t>& block)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t bytes = 0;
    ssize_t got;
    while ((got = ::read(fd, block.data(), block.size())) > 0)
        bytes += static_cast<uint64_t>(got);
    ::close(fd);
    return bytes;
}

// Reading the whole file sequentially in 1 MiB blocks.
void BM_RawRead(benchmark::State& state)
{
    const auto path = std::filesystem::path(prepared_folder()) / "Data_00007.bin";
    std::vector<uint8_t> block(1 << 20);
    uint64_t bytes = 0;
    for (auto _ : state)
        bytes = raw_read(path, block);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime()->UseRealTime();

// BM_ReadRecords and BM_RawRead in pairs within each iteration
// (bench/pairedruns.h).
void BM_ReadRecordsOverRaw(benchmark::State& state)
{
    const std::wstring folder = prepared_folder();
    const auto path = std::filesystem::path(folder) / "Data_00007.bin";
    auto buffer = spectrum_buffer();
    std::vector<uint8_t> block(1 << 20);
    benchpairs::run_in_pairs(
        state, [] {}, [&] { return read_records(*buffer, folder) == nullptr; },
        [&] { return raw_read(path, block) > 0; }, "the records or the raw file could not be read");
}
BENCHMARK(BM_ReadRecordsOverRaw)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// Where the read-back's time goes beside the raw read: in every iteration
// the raw read, then the reopening (the directory rebuilt from every
// record's header, each on its own page, after the raw read has left none
// of them in the processor's caches), then the walk over the records. The
// counters are the medians over the iterations of reopening / raw read and
// walk / raw read.
void BM_ReadBackParts(benchmark::State& state)
{
    const std::wstring folder = prepared_folder();
    const auto path = std::filesystem::path(folder) / "Data_00007.bin";
    auto buffer = spectrum_buffer();
    std::vector<uint8_t> block(1 << 20);
    std::vector<double> reopening, walking;
    for (auto _ : state) {
        bool raw = false, opened = false, walked = false;
        const double rawTime = benchpairs::timed([&] { return raw_read(path, block) > 0; }, raw);
        const double openTime = benchpairs::timed([&] { return reopen(*buffer, folder) == nullptr; }, opened);
        const double walkTime = benchpairs::timed([&] { return walk_records(*buffer) == nullptr; }, walked);
        if (!raw || !opened || !walked) {
            state.SkipWithError("the records or the raw file could not be read");
            return;
        }
        reopening.push_back(openTime / rawTime);
        walking.push_back(walkTime / rawTime);
        state.SetIterationTime(rawTime + openTime + walkTime);
    }
    state.counters["reopen"] = benchpairs::median(std::move(reopening));
    state.counters["walk"] = benchpairs::median(std::move(walking));
}
BENCHMARK(BM_ReadBackParts)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// The walk's transfers without the program: the same file read with one
// system call for every 21 records (as the walk reads them), each record's
// bytes landing in `state.range(0)` pieces of its own memory: 3 as the walk
// lands them (the amplitudes, the phases, the next header), 1 for the whole
// record. In pairs with BM_RawRead's 1 MiB blocks; the counter `ratio` is
// the median of the pairs' ratios. The kernel copies into every piece
// separately, so what a piece costs shows beside the raw read.
void BM_RawReadInPieces(benchmark::State& state)
{
    const auto path = std::filesystem::path(prepared_folder()) / "Data_00007.bin";
    const auto pieces = static_cast<int>(state.range(0));
    const size_t n = spectrum_buffer()->header.valueCount;
    const size_t header = sizeof(DataRecordHeader);
    constexpr int kPerCall = 21;
    // Room for a whole record in the first array of each pair.
    std::vector<std::vector<double>> arrays(2 * kPerCall);
    for (int a = 0; a < 2 * kPerCall; ++a)
        arrays[a].resize(a % 2 == 0 ? 2 * n + (header + 7) / 8 : n);
    std::vector<uint8_t> headers(kPerCall * header);
    std::vector<iovec> vectors;
    for (int r = 0; r < kPerCall; ++r) {
        auto* values = reinterpret_cast<uint8_t*>(arrays[2 * r].data());
        if (pieces == 1) {
            vectors.push_back(iovec{values, 16 * n + header});
            continue;
        }
        vectors.push_back(iovec{values, 8 * n});
        vectors.push_back(iovec{arrays[2 * r + 1].data(), 8 * n});
        vectors.push_back(iovec{headers.data() + r * header, header});
    }
    const auto walk = [&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // From the first record's payload on, as the walk reads.
        auto at = static_cast<off_t>(first_record_bytes(n) - 16 * n);
        ssize_t got;
        while ((got = ::preadv(fd, vectors.data(), static_cast<int>(vectors.size()), at)) > 0)
            at += got;
        ::close(fd);
        return got == 0;
    };
    std::vector<uint8_t> block(1 << 20);
    benchpairs::run_in_pairs(
        state, [] {}, walk, [&] { return raw_read(path, block) > 0; }, "the file could not be read");
}
BENCHMARK(BM_RawReadInPieces)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace
