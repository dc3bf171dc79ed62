// The raw block decoder fed with arbitrary header records and blocks. The
// first eight bytes make the header record (channel mask, four slots as
// signed bytes, group count, flags: bit 0 header first, bit 1 board status,
// bit 2 triple records; a signed sensitivity for every channel), the rest is
// the block. Whatever the bytes, the decoder refuses or decodes within its
// arrays, and a block is decoded exactly when it is long enough.

#include "core/base/recordheader.h"
#include "model/buffer/rawchannelblock.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size < 8 || size > 1u << 20)
        return 0;
    RecordHeader h;
    h.sampleRate = (data[6] & 4) ? 196608 : 40000;
    for (int c = 0; c < 4; ++c) {
        h.channelOn[c] = (data[0] >> c) & 1;
        h.slots[c] = static_cast<int8_t>(data[1 + c]);
        h.sensors[c].sensitivity = static_cast<int8_t>(data[7]);
    }
    h.groups = data[5];
    h.pulseDelay = data[7] & 0x0F;
    const uint8_t* block = data + 8;
    const size_t blockSize = size - 8;

    RawChannelBlock dec;
    dec.SetBoardStatus((data[6] & 2) != 0);
    const bool ready = dec.Setup(h, (data[6] & 1) != 0, true, (data[6] & 4) != 0);
    const bool longEnough = blockSize >= h.DataBytes() + RawChannelBlock::kHeaderSize;
    // Four blocks complete at least one record, triple records included.
    for (int pass = 0; pass < 4; ++pass)
        KR7_FUZZ_CHECK(dec.Decode(block, blockSize) == (ready && longEnough));
    const int32_t check = dec.CheckHeader(block, blockSize);
    KR7_FUZZ_CHECK(check >= 0 && check <= 2);
    RawChannelBlock::IsHeaderFirst(block, blockSize);
    for (int c = 0; c < 4; ++c) {
        KR7_FUZZ_CHECK(!ready || dec.Values(c).size() == dec.SamplesPerRecord());
        // A channel without a usable sensitivity reports a sensor fault.
        if (ready && longEnough && dec.Scale(c) == 0.0)
            KR7_FUZZ_CHECK(dec.Status(c).fault);
    }
    return 0;
}
