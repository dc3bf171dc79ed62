#pragma once
// Helpers of the generator tests: descriptions from JSON text, and a
// context whose generators and templates folders lie in a temporary folder.

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "engine/generators/generator.h"
#include "tests/support/fixtures.h"

namespace gentest
{

inline Json::Value parse(const std::string& text)
{
    Json::Value value;
    k7700::json_parse(text, value);
    return value;
}

struct Folders {
    kr7test::TempDir dir;
    GeneratorContext context;

    Folders()
    {
        std::filesystem::create_directories(dir / "gen");
        std::filesystem::create_directories(dir / "templates");
        context.folder = (dir / "gen").wstring();
        context.root = context.folder;
        context.templates = (dir / "templates").wstring();
    }
    // The first `count` samples of the description at `fs`.
    std::vector<double> run(const std::string& json, double fs, size_t count) const
    {
        GeneratorPtr generator = CreateGenerator(parse(json), context);
        generator->Init(fs, nullptr);
        std::vector<double> out;
        for (size_t k = 0; k < count; ++k)
            out.push_back(generator->NextSample());
        return out;
    }
};

} // namespace gentest
