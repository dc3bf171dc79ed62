// The data file of a deflection-shape project made of arbitrary bytes: the
// first input byte picks the project's measurement type (FRF, orders or
// amplitude and phase), the rest is the data file. The project is opened
// (which scans the file), every measured direction's record loaded and the
// deflection values computed; failures are the project's exceptions.

#include "core/fs/filesystem.h"
#include "model/celltype/datacellparams.h"
#include "modules/owx/owx_project.h"
#include "modules/owx/owxrecord.h"
#include "platform/sys/codepage.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

// A project folder per measurement type, made once per run.
std::wstring project_of(k7700::DataType type)
{
    const std::filesystem::path folder = kr7fuzz::scratch_dir() / ("owx" + std::to_string(int(type)));
    const std::wstring path = sys::utf8_to_wide(folder.string());
    if (!std::filesystem::exists(folder / "script")) {
        owx::Project project;
        project.Create(path);
        k7700::MeasDefinition definition = project.GetDefinition();
        definition.cell_type.dataType = type;
        definition.cell_type.params = k7700::default_params(type);
        if (type == k7700::DT_FRESP) {
            definition.cell_type.params.fresp.fmax = 200.0f;
            definition.cell_type.params.fresp.lines = 200;
        }
        project.SetDefinition(definition);
        k7700::create_dirs(owx::DataDir(path));
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 17)
        return 0;
    const k7700::DataType types[] = {k7700::DT_FRESP, k7700::DT_ORDERS, k7700::DT_APS};
    const k7700::DataType type = types[data[0] % 3];
    const std::wstring path = project_of(type);
    {
        std::ofstream out(std::filesystem::path(sys::wide_to_utf8(owx::DataFileName(owx::DataDir(path), 2))),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    owx::Project project;
    try {
        project.Open(path);
        (void)project.GetValues();
        const unsigned values = project.GetDefinition().cell_type.GetValueCount();
        for (int direction : project.GetMeasuredDirections()) {
            std::unique_ptr<owx::Record> record;
            if (type == k7700::DT_FRESP)
                record = std::make_unique<owx::RecordFresp>(values);
            else
                record = std::make_unique<owx::RecordOrda>(values);
            record->GetTypeParam() = project.GetDefinition().cell_type;
            project.LoadRecord(direction, *record);
        }
    } catch (const owx::Exception&) {
    }
    project.Close();
    return 0;
}
