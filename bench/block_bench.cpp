// Cost of the versioned-block layer per field: one million 4-byte and 8-byte
// fields written and read through BlockWriter/BlockReader on the buffered
// file stream and on the memory stream, beside plain fwrite/fread and memcpy
// of the same fields one by one. The block layer on a memory stream is meant
// to stay within 3x the memcpy loops.

#include "core/io/block.h"
#include "core/io/stream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr uint32_t kFields = 1'000'000;

// A scratch folder for the benchmark's files, removed at exit.
struct Scratch {
    Scratch()
    {
        // The process id in the folder name keeps two benchmark processes running at the same time
        // from overwriting or removing each other's files.
        dir = std::filesystem::temp_directory_path() / ("kr7_block_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Scratch()
    {
        // With an error code remove_all reports a failed removal without throwing, which matters
        // because an exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

const std::filesystem::path& scratch_dir()
{
    // Created at the first call and destroyed at normal program exit, so every benchmark shares
    // one folder and runs that use no files never create it.
    static Scratch scratch;
    return scratch.dir;
}

// Four bytes for the size field plus the fields themselves: 4,000,004 for int32_t and 8,000,004
// for double, both well within uint32_t.
template <typename T> uint32_t block_size()
{
    return 4 + kFields * uint32_t(sizeof(T));
}

// Every index below one million is exact in both int32_t and double, so the conversion loses
// nothing.
template <typename T> T value_of(uint32_t i)
{
    return static_cast<T>(i);
}

// Writes one block of kFields values between Begin and End. The first failing call ends it with
// false and without End, so a caller must not use the stream's content after that.
template <typename T> bool write_fields(k7700::Stream& stream)
{
    k7700::BlockWriter w;
    if (!w.Begin(stream, block_size<T>()))
        return false;
    for (uint32_t i = 0; i < kFields; ++i) {
        bool ok;
        // The width of T picks the call, so double travels through the 64-bit pair WriteInt64 and
        // ReadInt64. The branch that is not taken is not instantiated for that T.
        if constexpr (sizeof(T) == 4)
            ok = w.WriteInt32(value_of<T>(i));
        else
            ok = w.WriteInt64(value_of<T>(i));
        if (!ok)
            return false;
    }
    return w.End();
}

template <typename T> bool read_fields(k7700::Stream& stream)
{
    k7700::BlockReader r;
    if (!r.Begin(stream))
        return false;
    T value{};
    for (uint32_t i = 0; i < kFields; ++i) {
        bool ok;
        if constexpr (sizeof(T) == 4)
            ok = r.ReadInt32(value);
        else
            ok = r.ReadInt64(value);
        if (!ok)
            return false;
        // Makes the compiler treat each value as used; otherwise it could drop work whose result
        // nobody looks at.
        benchmark::DoNotOptimize(value);
    }
    return r.End();
}

// The field width is part of the name, so the int32_t and double runs do not share a file:
// "block_write_" with double gives block_write_8.bin.
template <typename T> std::wstring file_for(const char* what)
{
    return (scratch_dir() / (std::string(what) + std::to_string(sizeof(T)) + ".bin")).wstring();
}

// ----------------------------------------------------- block layer, file

template <typename T> void BM_BlockWrite_BufferedFile(benchmark::State& state)
{
    const std::wstring path = file_for<T>("block_write_");
    // Opening, writing and closing all lie inside the timed loop, so the figure includes the cost
    // of the file handling and not only of the fields. Each iteration writes the same path again.
    for (auto _ : state) {
        k7700::StreamFileBuffered s;
        if (!s.OpenWrite(path) || !write_fields<T>(s))
            state.SkipWithError("write failed");
        s.Close();
    }
    // Only the fields count, 4,000,000 or 8,000,000 bytes per iteration, without the size field,
    // so the rates of the block and raw runs compare directly. The cast comes first because the
    // product soon passes 32 bits: 1000 iterations of double are 8,000,000,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

template <typename T> void BM_BlockRead_BufferedFile(benchmark::State& state)
{
    const std::wstring path = file_for<T>("block_read_");
    {
        // The inner scope destroys the writing stream before the timed loop opens the same path
        // for reading.
        k7700::StreamFileBuffered s;
        if (!s.OpenWrite(path) || !write_fields<T>(s))
            state.SkipWithError("preparing the file failed");
    }
    for (auto _ : state) {
        k7700::StreamFileBuffered s;
        if (!s.OpenRead(path) || !read_fields<T>(s))
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

// --------------------------------------------------- block layer, memory

template <typename T> void BM_BlockWrite_Memory(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    // Reserved to the full block size before the timing, so that growth up to that size need not
    // reallocate within the loop. The clear in each iteration keeps this capacity.
    bytes.reserve(block_size<T>());
    for (auto _ : state) {
        bytes.clear();
        k7700::StreamMem s;
        if (!s.AttachVector(&bytes) || !write_fields<T>(s))
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

template <typename T> void BM_BlockRead_Memory(benchmark::State& state)
{
    // The block is built once, outside the timing, and has to stay unchanged during the loop
    // because each iteration attaches a new stream to these same bytes.
    std::vector<uint8_t> bytes;
    bytes.reserve(block_size<T>());
    {
        k7700::StreamMem s;
        if (!s.AttachVector(&bytes) || !write_fields<T>(s))
            state.SkipWithError("preparing the block failed");
    }
    for (auto _ : state) {
        k7700::StreamMem s;
        if (!s.Attach(bytes.data(), uint32_t(bytes.size())) || !read_fields<T>(s))
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

// ------------------------------------------------ plain C file and memcpy

template <typename T> void BM_RawFwrite(benchmark::State& state)
{
    const std::string path = (scratch_dir() / ("raw_" + std::to_string(sizeof(T)) + ".bin")).string();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "wb");
        const uint32_t size = block_size<T>();
        // The size field goes first, as in a block, and a failure here or in the loop stops
        // further writes through ok.
        bool ok = f != nullptr && std::fwrite(&size, 4, 1, f) == 1;
        for (uint32_t i = 0; ok && i < kFields; ++i) {
            const T value = value_of<T>(i);
            ok = std::fwrite(&value, sizeof(T), 1, f) == 1;
        }
        // The order of the tests matters: fclose runs for every opened file, even after a failed
        // write, and its result counts because buffered data may reach the file only then.
        if (f == nullptr || std::fclose(f) != 0 || !ok)
            state.SkipWithError("fwrite failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

template <typename T> void BM_RawFread(benchmark::State& state)
{
    const std::wstring wpath = file_for<T>("raw_read_");
    {
        // The block layer writes the file, so the plain fread loop takes its fields from the same
        // kind of file as the block reader does.
        k7700::StreamFileBuffered s;
        if (!s.OpenWrite(wpath) || !write_fields<T>(s))
            state.SkipWithError("preparing the file failed");
    }
    const std::string path = std::filesystem::path(wpath).string();
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        uint32_t size = 0;
        bool ok = f != nullptr && std::fread(&size, 4, 1, f) == 1;
        T value{};
        for (uint32_t i = 0; ok && i < kFields; ++i) {
            ok = std::fread(&value, sizeof(T), 1, f) == 1;
            benchmark::DoNotOptimize(value);
        }
        // Closed before ok is tested, so a short read does not leave the file open.
        if (f != nullptr)
            std::fclose(f);
        if (!ok)
            state.SkipWithError("fread failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

// The fields copied one by one into a block. With `opaque`, each value
// reaches the copy as an opaque field, the way the block writer receives
// them; without it the compiler may turn the loop into a few wide stores of
// a counting pattern.
template <typename T, bool opaque> void RawMemcpyWrite(benchmark::State& state)
{
    // Sized rather than reserved, because the loop stores through a plain pointer. The pointer
    // moves by exactly the block size: the last int32_t starts at offset 4,000,000 and ends at
    // 4,000,004, the end of the vector.
    std::vector<uint8_t> bytes(block_size<T>());
    for (auto _ : state) {
        uint8_t* p = bytes.data();
        const uint32_t size = block_size<T>();
        std::memcpy(p, &size, 4);
        p += 4;
        for (uint32_t i = 0; i < kFields; ++i) {
            T value = value_of<T>(i);
            if constexpr (opaque)
                benchmark::DoNotOptimize(value);
            // The fields start at offset 4, which need not be aligned for an 8-byte double; memcpy
            // copes with that, while a store through a cast pointer would not be valid.
            std::memcpy(p, &value, sizeof(T));
            p += sizeof(T);
        }
        // A compiler barrier: stores to memory that other code could reach have to be made before
        // it, not put off into the next iteration.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

template <typename T> void BM_RawMemcpyWrite(benchmark::State& state)
{
    RawMemcpyWrite<T, false>(state);
}

template <typename T> void BM_RawMemcpyWriteFields(benchmark::State& state)
{
    RawMemcpyWrite<T, true>(state);
}

template <typename T> void BM_RawMemcpyRead(benchmark::State& state)
{
    // Filled with a non-zero byte before the timing, which also touches every page, so the loop
    // does not pay for first use of the memory. The values read are of no interest here.
    std::vector<uint8_t> bytes(block_size<T>(), 1);
    for (auto _ : state) {
        const uint8_t* p = bytes.data() + 4;
        T value{};
        for (uint32_t i = 0; i < kFields; ++i) {
            std::memcpy(&value, p, sizeof(T));
            p += sizeof(T);
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFields * sizeof(T));
}

} // namespace

// Each file-based block benchmark stands next to its plain C counterpart so that the report lists
// them together; the memory runs follow in the same way.
BENCHMARK_TEMPLATE(BM_BlockWrite_BufferedFile, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawFwrite, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockRead_BufferedFile, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawFread, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockWrite_Memory, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockRead_Memory, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawMemcpyWrite, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawMemcpyWriteFields, int32_t)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawMemcpyRead, int32_t)->Unit(benchmark::kMillisecond);

// The same set again with 8-byte fields: the number of calls stays at one million while the bytes
// double, which helps to tell the cost per call from the cost per byte.
BENCHMARK_TEMPLATE(BM_BlockWrite_BufferedFile, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawFwrite, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockRead_BufferedFile, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawFread, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockWrite_Memory, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BlockRead_Memory, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawMemcpyWrite, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawMemcpyWriteFields, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RawMemcpyRead, double)->Unit(benchmark::kMillisecond);
