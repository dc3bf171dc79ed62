// An exported text file made of arbitrary bytes, taken into a buffer by the
// text import (orbit and spectrum cells): the record it gives is saved into
// the project's data folder and reads back from there with the cell's value
// count.

#include "model/buffer/databuffer.h"
#include "model/celltype/datacelltype.h"
#include "platform/sys/codepage.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

k7700::MeasItem cell_of(k7700::DataType type)
{
    k7700::DataCellTypeParam typeParam;
    typeParam.dataType = type;
    typeParam.innerType = k7700::DT_WIDEBAND;
    typeParam.params = k7700::default_params(type);
    k7700::MeasItem item;
    item.id = 7;
    item.parentId = 1;
    item.typeParam = typeParam;
    return item;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size > 1u << 16)
        return 0;
    const std::filesystem::path source = kr7fuzz::scratch_dir() / "export";
    const std::filesystem::path project = kr7fuzz::scratch_dir() / "project";
    std::error_code error;
    std::filesystem::create_directories(source, error);
    kr7fuzz::write_input("export/record.txt", data, size);
    // The first byte picks the cell.
    const DataType type = size > 0 && (data[0] & 1) != 0 ? DT_SPEC : DT_ORBIT;
    const MeasItem item = cell_of(type);
    std::filesystem::remove_all(project, error);
    std::unique_ptr<DataBuffer> buffer(DataBuffer::Create(&item, nullptr));
    KR7_FUZZ_CHECK(buffer != nullptr);
    if (!buffer->ImportTextFile(project.wstring(), source.wstring(), L"record.txt"))
        return 0;
    const uint32_t values = buffer->header.valueCount;

    std::unique_ptr<DataBuffer> reader(DataBuffer::Create(&item, nullptr));
    KR7_FUZZ_CHECK(reader->Open((project / "data").wstring(), project.wstring()));
    KR7_FUZZ_CHECK(reader->GetRecordCount() == 1u);
    KR7_FUZZ_CHECK(reader->LoadRecord(0));
    KR7_FUZZ_CHECK(reader->currentHeader->valueCount == values);
    return 0;
}
