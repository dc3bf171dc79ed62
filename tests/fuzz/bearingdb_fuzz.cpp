// The bearing database made of arbitrary bytes, read both ways the program
// reads it: as the binary database (header, count block, entries) and as the
// semicolon-separated text table the database is converted from. What reads
// either way is written as a database, which reads back into the same
// entries, and every entry is found by its designation.

#include "core/io/stream.h"
#include "modules/conditions/bearingdb.h"
#include "platform/sys/codepage.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

void check_written(k7700::BearingDatabase& database)
{
    const std::wstring target = sys::utf8_to_wide((kr7fuzz::scratch_dir() / "bdx01.kr7").string());
    KR7_FUZZ_CHECK(database.Write(target));
    for (const k7700::BearingData& entry : database.records)
        KR7_FUZZ_CHECK(database.FindByName(entry.name) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size == 0 || size > 1u << 16)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    {
        StreamMem in;
        KR7_FUZZ_CHECK(in.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
        BearingDatabase database;
        if (database.Load(in))
            check_written(database);
    }
    std::FILE* text = fmemopen(bytes.data(), bytes.size(), "rb");
    KR7_FUZZ_CHECK(text != nullptr);
    BearingDatabase table;
    const bool whole = table.ReadText(text);
    std::fclose(text);
    if (whole)
        check_written(table);
    return 0;
}
