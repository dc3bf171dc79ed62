#pragma once
// Helpers shared by the generator kinds' implementation files.

#include <json/json.h>

#include <cstdint>
#include <string>

#include "core/base/json.h"
#include "engine/generators/generator.h"

namespace generator_detail
{

// The member `key` into `target` when it is there and of a suiting type.
template <typename T> void take(const Json::Value& object, const char* key, T& target)
{
    if (const Json::Value* member = k7700::json_find(object, key))
        k7700::json_get(*member, target);
}

inline void put(Json::Value& object, const char* key, double value)
{
    k7700::json_set(object[key], value);
}

// A text member, UTF-8 turned wide.
void take_text(const Json::Value& object, const char* key, std::wstring& target);
void put_text(Json::Value& object, const char* key, const std::wstring& text);

// An array of generator objects (absent or not an array: empty), each built
// one level deeper in `context`; written back as null when empty.
void take_generators(const Json::Value& object, const char* key, const GeneratorContext& context,
                     std::vector<GeneratorPtr>& parts);
void put_generators(Json::Value& object, const char* key, const std::vector<GeneratorPtr>& parts);
// A nested generator object; a nul generator when absent or not an object.
void take_generator(const Json::Value& object, const char* key, const GeneratorContext& context,
                    GeneratorPtr& part);

// Radians of the normalised angle in degrees.
double radians(double degrees);
double phase_step(double freq, double fs);
// The effective amplitude and phase (degrees) of the sine kinds: coef x
// ampl and phase, integrated or derived at the source's frequency when it
// gives one other than 0, else at `freq`. An undefined result gives a silent
// sine instead of the no-value marker.
void effective_amp_phase(double ampl, double coef, double phase, double freq, int32_t integrations,
                         const Generator* source, double& effAmpl, double& effPhase);
// Integrating or deriving needs a frequency: refused without one.
void refuse_sine_without_frequency(const char* kind, double freq, int32_t integrations);

} // namespace generator_detail
