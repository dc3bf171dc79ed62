#pragma once
// The sets of a graph container over one wideband item whose project
// limits have the user borders 2 and 4.5 with the bands Ok, Warning and
// Danger, and whose stored records run from buftest::at(0) to at(lastSecond).

#include <string>
#include <vector>

#include <json/json.h>

#include "graphs/gui/graphcontainer.h"
#include "model/project/alarms.h"
#include "modules/conditions/limitparams.h"
#include "tests/model/buffer/databuffer_support.h"

namespace graphtest
{

class LimitSets : public GraphSets
{
  public:
    std::vector<k7700::DataBuffer*> actual;
    std::vector<k7700::DataBuffer*> reference;
    bool route = false;
    int64_t lastSecond = 70;

    std::vector<k7700::DataBuffer*>* ActualBuffers() override { return &actual; }
    std::vector<k7700::DataBuffer*>* ReferenceBuffers() override { return &reference; }
    void HistoryRange(uint64_t& first, uint64_t& last) override
    {
        first = sys::filetime_to_u64(buftest::at(0));
        last = sys::filetime_to_u64(buftest::at(lastSecond));
    }
    void NextTime(uint64_t, uint64_t&) override {}
    void PrevTime(uint64_t, uint64_t&) override {}
    void MarkBuffersAtTime(uint64_t) override {}
    std::wstring ProjectDirectory() override { return std::wstring(); }
    void SwapCells(int32_t, int32_t) override {}
    void RemoveCell(int32_t) override {}
    bool InRouteModule() override { return route; }
    Json::Value LimitsDefinitions() override
    {
        Json::Value limits;
        limits["alarms"] = k7700::default_alarm_list();
        Json::Value& item = limits[std::to_string(kItem)];
        item["type"] = "user";
        item["lim_vals"].append(2.0);
        item["lim_vals"].append(4.5);
        for (int id : {1, 2, 4})
            item["alarm_ids"].append(id);
        return limits;
    }

    static constexpr int32_t kItem = 7;
};

} // namespace graphtest
