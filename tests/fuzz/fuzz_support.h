#pragma once
// Shared by the fuzz targets: a stop that the fuzzer and the corpus replay
// both report as a failure, a file made of the input bytes for readers that
// take a path, and the read, write and read-back round of readers of streams.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "core/io/stream.h"

namespace kr7fuzz
{

// A broken invariant: reported with the condition, then abort().
#define KR7_FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// A folder of this process under the temporary directory, made on first use,
// kept for the run (the fuzzer calls a target millions of times) and removed
// at exit.
class ScratchDir
{
  public:
    ScratchDir() : path_(std::filesystem::temp_directory_path() / ("kr7-fuzz-" + std::to_string(::getpid())))
    {
        std::error_code error;
        std::filesystem::create_directories(path_, error);
    }
    ~ScratchDir()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& scratch_dir()
{
    static const ScratchDir dir;
    return dir.path();
}

// Writes the bytes to `name` in the scratch folder and returns its path.
inline std::filesystem::path write_input(const std::string& name, const uint8_t* data, size_t size)
{
    const std::filesystem::path file = scratch_dir() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

// Reads `object` from the input bytes with `read(object, stream)`, which
// answers 0 when the object read.
template <class T, class Read> bool read_input(T& object, const uint8_t* data, size_t size, Read read)
{
    std::vector<uint8_t> bytes(data, data + size);
    k7700::StreamMem in;
    KR7_FUZZ_CHECK(in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return read(object, in) == 0;
}

// Writes `object` into memory with `write(object, stream)` and reads the
// bytes back into `back` with `read`: what read once must write and read
// again.
template <class T, class Write, class Read>
void write_and_read_back(T& object, T& back, Write write, Read read, size_t sizeHint)
{
    std::vector<uint8_t> written;
    written.reserve(sizeHint);
    k7700::StreamMem out;
    KR7_FUZZ_CHECK(out.AttachVector(&written));
    KR7_FUZZ_CHECK(write(object, out) == 0);
    out.Detach();
    k7700::StreamMem again;
    KR7_FUZZ_CHECK(again.Attach(written.data(), static_cast<uint32_t>(written.size())));
    KR7_FUZZ_CHECK(read(back, again) == 0);
}

} // namespace kr7fuzz
