#include "graphs/gui/graphfactory.h"

#include <stdexcept>

#include "core/base/datatype.h"
#include "graphs/gui/graph.h"

namespace
{

const GraphFactoryRow* FindRow(int dataType)
{
    int count = 0;
    const GraphFactoryRow* rows = GraphFactoryRows(count);
    for (int i = 0; i < count; ++i)
        if (rows[i].dataType == dataType)
            return &rows[i];
    return nullptr;
}

} // namespace

std::unique_ptr<CGraph> CreateGraph(int measType, int innerType, bool views)
{
    if (measType == k7700::DT_MIN_MAX) {
        // The elements of a min/max measurement are shown by the class of
        // their own type; min/max elements would send this round forever.
        if (innerType == k7700::DT_MIN_MAX)
            throw std::invalid_argument("a min/max measurement cannot hold min/max elements");
        return CreateGraph(innerType, innerType, views);
    }
    const GraphFactoryRow* row = FindRow(measType);
    if (row == nullptr)
        return nullptr;
    const GraphMaker maker = views && row->withViews != nullptr ? row->withViews : row->plain;
    std::unique_ptr<CGraph> graph = maker();
    graph->RequestRangeReset();
    return graph;
}
