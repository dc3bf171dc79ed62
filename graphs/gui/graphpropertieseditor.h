#pragma once
// What a graph tells its properties dialog, and the dialog as the graph runs
// it. The dialog belongs to the dialog layer above the graphs, so the graph
// reaches it through an editor that the window side installs at start-up
// (CGraph::InstallPropertiesEditor); without one a graph offers no dialog.

#include "core/base/measoptions.h"
#include "platform/sys/cstring.h"

#include <functional>
#include <memory>

class Axe;
namespace k7700
{
class DataBuffer;
} // namespace k7700

// What the opener collects from the graph and its buffer.
struct GraphPropertiesInput {
    bool statisticsAllowed = false;
    int cursorIndex = 0;
    int dataFirst = 0;
    int dataLast = 0;
    int deltaCount = 0;
    int dataSpan = 0;
    CString xUnitText;
    const Axe* xAxis = nullptr; // null: the graph has no plot window
    // The band centres (ascending) and labels of an octave graph.
    const double* bandCentres = nullptr;
    int bandCentreCount = 0;
    const CString* bandLabels = nullptr;
    int bandLabelCount = 0;
    int secondCursorIndex = 0;
    int secondDataFirst = 0;
    int secondDataLast = 0;
    CString secondXUnitText;
    const Axe* secondXAxis = nullptr;
    bool trendDisplay = false;
    bool maximumAllowed = false;
    bool runup = false;
    bool rangeResetPending = false;
};

// The properties dialog of one graph, as the graph opens it.
class GraphPropertiesEditor
{
  public:
    virtual ~GraphPropertiesEditor() = default;
    // Fills the dialog from the graph; the caller holds the buffer's lock.
    virtual void Init(k7700::DataBuffer* buffer, const GraphPropertiesInput& input) = 0;
    // Runs the dialog; true when it ended with Save.
    virtual bool Edit() = 0;

    virtual int GetCursorIndex() const = 0;
    virtual bool IsCursorWriteBack() const = 0;
    virtual int GetDeltaCount() const = 0;
    virtual int GetSecondCursorIndex() const = 0;
    virtual const k7700::MeasOptions& GetItemParams() const = 0;
};

using GraphPropertiesEditorFactory = std::function<std::unique_ptr<GraphPropertiesEditor>()>;
