// A byte stream as the online server frames it: 32-byte request headers,
// each checked and answered, and the id list of the accepted cell commands
// read only when its count is within the bound. The answer always carries
// the signature; a refused request always carries a valid check byte and
// echoes every field after the signature.

#include "online/onlinepacket.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace online;
    constexpr uint32_t kMaxIds = 64;
    size_t at = 0;
    while (size - at >= kHeaderSize) {
        Header request;
        std::memcpy(request.data(), data + at, kHeaderSize);
        at += kHeaderSize;
        Status status;
        const Header answer = StartAnswer(request, status);
        KR7_FUZZ_CHECK(CheckSignature(answer));
        KR7_FUZZ_CHECK(answer[kOffStatus] == status);
        KR7_FUZZ_CHECK(std::memcmp(answer.data() + 5, request.data() + 5, kOffStatus - 5) == 0);
        if (status != STATUS_OK) {
            KR7_FUZZ_CHECK(CheckCheckByte(answer));
            continue;
        }
        KR7_FUZZ_CHECK(CheckSignature(request) && CheckCheckByte(request) &&
                       request[kOffCommand] <= kLastCommand);
        size_t idBytes = 0;
        if (!IdListBytes(request, kMaxIds, idBytes))
            return 0; // the connection ends
        KR7_FUZZ_CHECK(idBytes <= size_t{kMaxIds} * 4);
        if (size - at < idBytes)
            return 0;
        const auto ids = ReadIds(data + at, idBytes);
        KR7_FUZZ_CHECK(ids.size() * 4 == idBytes);
        at += idBytes;
        (void)Crc32(data, at);
    }
    return 0;
}
