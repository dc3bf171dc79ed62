// A stored data-cell type record read from arbitrary bytes, then asked for
// the values the buffers and graphs derive from it. A record that reads must
// store again, and storing what was read back gives the same bytes.

#include "core/io/stream.h"
#include "model/celltype/datacelltype.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

using namespace k7700;

std::vector<uint8_t> stored_form(DataCellTypeParam& record)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(256); // an attached vector needs storage to grow from
    StreamMem out;
    KR7_FUZZ_CHECK(out.AttachVector(&bytes));
    KR7_FUZZ_CHECK(record.Write(out));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 20)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    StreamMem stream;
    stream.Attach(bytes.data(), static_cast<uint32_t>(bytes.size()));
    DataCellTypeParam record;
    if (!record.Read(stream))
        return 0;

    int32_t first = 0;
    int32_t second = 0;
    (void)record.GetSampleRate();
    record.GetSampleRates(first, second);
    record.GetProcessingRates(first, second);
    (void)record.GetValueCount();
    (void)record.GetDeltaX();
    (void)record.GetRecordDuration();
    (void)record.GetSamplingPeriod();

    std::vector<uint8_t> once = stored_form(record);
    StreamMem in;
    KR7_FUZZ_CHECK(in.Attach(once.data(), static_cast<uint32_t>(once.size())));
    DataCellTypeParam back;
    KR7_FUZZ_CHECK(back.Read(in));
    KR7_FUZZ_CHECK(stored_form(back) == once);

    record.LimitFmax();
    return 0;
}
