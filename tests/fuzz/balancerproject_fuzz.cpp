// A balancer project file made of arbitrary bytes: read from memory; a
// project that reads is written and reads again.

#include "core/io/stream.h"
#include "modules/balancer/projectbalancer.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size == 0 || size > 1u << 16)
        return 0;
    const auto read = [](ProjectBalancer& p, StreamMem& s) { return p.Read(s); };
    ProjectBalancer project;
    if (!kr7fuzz::read_input(project, data, size, read))
        return 0;
    ProjectBalancer back;
    kr7fuzz::write_and_read_back(
        project, back, [](ProjectBalancer& p, StreamMem& s) { return p.SaveToStream(s); }, read,
        4 * size + 4096);
    return 0;
}
