// An online script file made of arbitrary bytes: read from memory; a script
// that reads is written and reads again.

#include "core/io/stream.h"
#include "model/project/onlinescript.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size == 0 || size > 1u << 16)
        return 0;
    const auto read = [](OnlineScript& o, StreamMem& s) { return o.Read(s); };
    OnlineScript script;
    if (!kr7fuzz::read_input(script, data, size, read))
        return 0;
    OnlineScript back;
    kr7fuzz::write_and_read_back(
        script, back, [](OnlineScript& o, StreamMem& s) { return o.Write(s); }, read, 4 * size + 4096);
    return 0;
}
