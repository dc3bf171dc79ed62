// An advanced balancer project file made of arbitrary bytes: read from
// memory; a project that reads has counts within the limits, survives the
// first edit (which sizes its lists from the counts) and reads back equal
// after it is written.

#include "core/io/stream.h"
#include "modules/advbalancer/advproject.h"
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
    AdvBalancerProject project;
    if (project.Read(in) != 0) {
        KR7_FUZZ_CHECK(project == AdvBalancerProject());
        return 0;
    }
    const AdvBalancerSettings& settings = project.GetSettings();
    KR7_FUZZ_CHECK(settings.planeCount <= AdvBalancerSettings::kMaxPlanes);
    KR7_FUZZ_CHECK(settings.pointCount <= AdvBalancerSettings::kMaxPoints);

    std::vector<uint8_t> written;
    written.reserve(2 * size + 4096);
    StreamMem out;
    KR7_FUZZ_CHECK(out.AttachVector(&written));
    KR7_FUZZ_CHECK(project.Write(out) == 0);
    out.Detach();
    StreamMem again;
    KR7_FUZZ_CHECK(again.Attach(written.data(), static_cast<uint32_t>(written.size())));
    AdvBalancerProject back;
    KR7_FUZZ_CHECK(back.Read(again) == 0);
    KR7_FUZZ_CHECK(back == project);

    project.SetPointChannel(0, 1);
    project.SetRemoveTrialWeight(1, false);
    KR7_FUZZ_CHECK(project.GetSettings().removeTrialWeight.size() == project.GetSettings().planeCount);
    return 0;
}
