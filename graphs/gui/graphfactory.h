#pragma once
// The one place that chooses a graph class by the measurement type of a
// buffer. The choice is a table (graphfactory_table.cpp): one row per data
// type with the class shown normally and, for spectra, the class shown
// with its alternative views (history sets).

#include <memory>

class CGraph;

// Makes one graph class; the graph is owned by the caller.
using GraphMaker = std::unique_ptr<CGraph> (*)();

struct GraphFactoryRow {
    int dataType;         // k7700::DataType
    GraphMaker plain;     // the graph class
    GraphMaker withViews; // with the alternative views; null: `plain`
};

template <typename Graph> std::unique_ptr<CGraph> MakeGraph()
{
    return std::make_unique<Graph>();
}

// The rows, one per data type that has a graph class.
const GraphFactoryRow* GraphFactoryRows(int& count);

// A new, not yet created graph for a buffer of measType, with its range
// reset requested; null for a type without a graph class. A min/max type
// takes the class of innerType; throws std::invalid_argument when that is
// min/max again (such a descriptor has no element type to show).
std::unique_ptr<CGraph> CreateGraph(int measType, int innerType, bool views);
