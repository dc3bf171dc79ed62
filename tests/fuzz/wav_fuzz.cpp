// A WAV file made of arbitrary bytes: its header read as the recorder reads
// it (a header that reads describes no more data than the file holds), then
// the file loaded as a recorder record and every block of it read.

#include "core/base/loaderror.h"
#include "model/buffer/wavfile.h"
#include "platform/sys/codepage.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size > 1u << 16)
        return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    WavHeader header;
    if (header.Read(in, size) != WAV_READ_OK)
        return 0;
    const std::streamoff at = in.tellg();
    KR7_FUZZ_CHECK(at >= 0 && uint64_t(at) + header.dataSize <= size);
    (void)header.GetDuration();
    (void)header.SampleKind();

    const std::wstring path = sys::utf8_to_wide(kr7fuzz::write_input("input.wav", data, size).string());
    RecordWav record;
    try {
        record.Load(path);
    } catch (const LoadError&) {
        return 0;
    }
    std::vector<uint8_t> block(record.BlockSize());
    for (int i = 0; i < 64 && record.ReadBlock(block.data()); ++i) {
    }
    return 0;
}
