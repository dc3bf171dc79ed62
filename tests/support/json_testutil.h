#pragma once
// Helpers of the JSON writer tests: values of every kind other than an
// object, for a key that a writer is to fill with a nested record.

#include <json/json.h>

#include <vector>

namespace jsontest
{

inline std::vector<Json::Value> values_not_objects()
{
    Json::Value array(Json::arrayValue);
    array.append(1);
    array.append("two");
    return {Json::Value(7), Json::Value(-2.5), Json::Value("text"), Json::Value(true), array};
}

} // namespace jsontest
