// JSON text made of arbitrary bytes: parsed as the program parses its
// settings files, the value handed to a few of the record readers, and the
// records written back. What the parser accepts, the writer's text parses
// again.

#include "core/base/json.h"
#include "core/base/sensor.h"
#include "core/base/units.h"
#include "model/celltype/datacellparams.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace k7700;
    if (size > 1u << 16)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    std::string errors;
    Json::Value value;
    if (!json_parse_text(errors, text, text + size, value))
        return 0;

    const std::string written = json_to_string(value);
    Json::Value again;
    KR7_FUZZ_CHECK(json_parse_text(errors, written.data(), written.data() + written.size(), again));

    Json::Value out;
    Sensor sensor;
    sensor.FromJson(value);
    sensor.ToJson(out);
    SensorTacho tacho;
    tacho.FromJson(value);
    tacho.ToJson(out);
    SensorLibrary library;
    library.FromJson(value);
    library.ToJson(out);
    Unit unit;
    unit.FromJson(value);
    unit.ToJson(out);
    SpecParams spec = SpecParams::Default();
    spec.FromJson(value);
    spec.ToJson(out);
    SorvuPointParams sorvu = SorvuPointParams::Default();
    sorvu.FromJson(value);
    sorvu.ToJson(out);
    (void)json_to_string(out);
    return 0;
}
