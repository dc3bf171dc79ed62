// An online script file made of arbitrary bytes: read from memory; a script
// that reads is written and reads again.

#include "core/io/stream.h"
#include "model/project/onlinescript.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size == 0 || size > 1u << 16)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    StreamMem in;
    KR7_FUZZ_CHECK(in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
    OnlineScript script;
    if (script.Read(in) != 0)
        return 0;

    std::vector<uint8_t> written;
    written.reserve(4 * size + 4096);
    StreamMem out;
    KR7_FUZZ_CHECK(out.AttachVector(&written));
    KR7_FUZZ_CHECK(script.Write(out) == 0);
    out.Detach();
    StreamMem again;
    KR7_FUZZ_CHECK(again.Attach(written.data(), static_cast<uint32_t>(written.size())));
    OnlineScript back;
    KR7_FUZZ_CHECK(back.Read(again) == 0);
    return 0;
}
