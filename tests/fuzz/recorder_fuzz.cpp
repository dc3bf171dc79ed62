// A record folder made of arbitrary bytes: the input is cut into "header",
// "tail", "preview" and "data" (two length bytes each for the first three,
// the rest is the data), the record opened as the recorder opens it, its
// sizes taken, its blocks and preview points walked. A header and a tail
// that read write and read back unchanged.

#include "core/io/stream.h"
#include "model/project/projectrecorder.h"
#include "platform/sys/codepage.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// The next part of the input: a 16-bit length (little-endian), then as many
// bytes as there are left of it.
std::string take_part(const uint8_t*& data, size_t& size)
{
    if (size < 2)
        return {};
    size_t length = size_t(data[0]) | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    if (length > size)
        length = size;
    std::string part(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return part;
}

void put_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<uint8_t> info_bytes(k7700::RecordInfo& info)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(info.GetStoredSize()); // a vector with storage grows as it is written
    k7700::StreamMem out;
    KR7_FUZZ_CHECK(out.AttachVector(&bytes));
    KR7_FUZZ_CHECK(info.Write(out));
    out.Detach();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size > 1u << 16)
        return 0;
    const std::filesystem::path folder = kr7fuzz::scratch_dir() / "rec";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    const std::string header = take_part(data, size);
    const std::string tail = take_part(data, size);
    const std::string preview = take_part(data, size);
    put_file(folder / "header", header);
    put_file(folder / "tail", tail);
    put_file(folder / "preview", preview);
    put_file(folder / "data", std::string(reinterpret_cast<const char*>(data), size));
    const std::wstring dir = sys::utf8_to_wide(kr7fuzz::scratch_dir().string());

    // The tail alone: what reads writes and reads back unchanged.
    RecordTail readTail = RecordTail::ReadFile(sys::utf8_to_wide((folder / "tail").string()));
    RecordTail tailBack;
    kr7fuzz::write_and_read_back(
        readTail, tailBack, [](const RecordTail& t, Stream& s) { return t.Write(s) ? 0 : 1; },
        [](RecordTail& t, Stream& s) { return t.Read(s) ? 0 : 1; }, RecordTail::kStoredSize);
    KR7_FUZZ_CHECK(tailBack == readTail);

    ProjectRecorder record;
    if (record.Open(dir, L"rec") != 0)
        return 0;
    // The header's description writes the same bytes after a write and a
    // read (compared as bytes: a stored NaN is not equal to itself).
    RecordInfo info = record.GetInfo();
    RecordInfo infoBack;
    kr7fuzz::write_and_read_back(
        info, infoBack, [](RecordInfo& i, Stream& s) { return i.Write(s) ? 0 : 1; },
        [](RecordInfo& i, Stream& s) { return i.Read(s) ? 0 : 1; }, info.GetStoredSize());
    KR7_FUZZ_CHECK(info_bytes(infoBack) == info_bytes(info));

    // Sizes come from the files; no count is trusted beyond them.
    const uint64_t blocks = record.GetBlockCount();
    const uint64_t blockSize = info.header.GetBlockSize();
    KR7_FUZZ_CHECK(blockSize == 0 || blocks * blockSize <= size);
    (void)record.GetPreviewCount();
    (void)record.GetLength();
    (void)record.GetBlockTime(blocks);
    if (record.OpenData() == 0) {
        for (uint64_t b = 0; b < blocks && b < 16; ++b) {
            if (!record.SeekBlock(b))
                break;
            (void)record.HasLeadingBlockHeader();
            (void)record.GetCurrentTime();
        }
        record.CloseData();
    }
    const int32_t pointSize = record.GetPreviewPointSize();
    if (record.OpenPreview() == 0 && pointSize > 0 && size_t(pointSize) <= preview.size()) {
        std::vector<float> point(size_t(pointSize) / sizeof(float));
        for (uint64_t p = 0; p < record.GetPreviewCount() && p < 16; ++p)
            if (!record.SeekPreview(p) || !record.ReadPreview(point.data(), uint32_t(point.size())))
                break;
        record.ClosePreview();
    }
    record.Close();
    return 0;
}
