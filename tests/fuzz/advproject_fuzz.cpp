// An advanced balancer project file made of arbitrary bytes: read from
// memory; a project that reads has counts within the limits, survives the
// first edit (which sizes its lists from the counts) and reads back equal
// after it is written.

#include "core/io/stream.h"
#include "modules/advbalancer/advproject.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size == 0 || size > 1u << 16)
        return 0;
    const auto read = [](AdvBalancerProject& p, StreamMem& s) { return p.Read(s); };
    AdvBalancerProject project;
    if (!kr7fuzz::read_input(project, data, size, read)) {
        KR7_FUZZ_CHECK(project == AdvBalancerProject());
        return 0;
    }
    const AdvBalancerSettings& settings = project.GetSettings();
    KR7_FUZZ_CHECK(settings.planeCount <= AdvBalancerSettings::kMaxPlanes);
    KR7_FUZZ_CHECK(settings.pointCount <= AdvBalancerSettings::kMaxPoints);

    AdvBalancerProject back;
    kr7fuzz::write_and_read_back(
        project, back, [](AdvBalancerProject& p, StreamMem& s) { return p.Write(s); }, read, 2 * size + 4096);
    KR7_FUZZ_CHECK(back == project);

    project.SetPointChannel(0, 1);
    project.SetRemoveTrialWeight(1, false);
    KR7_FUZZ_CHECK(project.GetSettings().removeTrialWeight.size() == project.GetSettings().planeCount);
    return 0;
}
