// A measured-data file made of arbitrary bytes: opened from a temporary
// folder, its directory walked with the type of its first record, and every
// listed payload read. The directory never lists a record that runs past the
// file's end.

#include "core/io/datarecordheader.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/datafile.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/codepage.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size > 1u << 20)
        return 0;
    const std::wstring path = sys::utf8_to_wide(kr7fuzz::write_input("Data_00001.bin", data, size).string());

    DataFileStream file;
    KR7_FUZZ_CHECK(file.OpenRead(path));
    DataRecordHeader first;
    DataCellTypeParam type;
    if (!DataBuffer::ReadFirstHeader(file, first, type))
        return 0;

    RecordDirectory directory;
    KR7_FUZZ_CHECK(file.SeekBegin(0));
    directory.ReadFile(file, type, Sensors(), first.cellId);
    KR7_FUZZ_CHECK(directory.DataEnd() >= 0 && uint64_t(directory.DataEnd()) <= size);

    PayloadBlock block;
    for (const DirectoryEntry& e : directory.entries) {
        KR7_FUZZ_CHECK(e.payloadOffset + e.header.payloadSize <= size);
        KR7_FUZZ_CHECK(block.Load(e, file));
    }
    return 0;
}
