// The ready-made soft-key bindings of a page that shows one graph: its
// main keys in key context 0, and the graph's zoom and move (context 2),
// segment (context 3) and spectral-window (context 4) operations on the
// function-key pairs.

#include "graphs/gui/graph.h"
#include "graphs/gui/historytimestate.h"
#include "text/langtexts.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

namespace
{

// Indices of a graph's key actions (CGraph::keyActions).
enum GraphKeyAction : size_t {
    kZoomOutX = 0,
    kZoomInX = 1,
    kZoomInY = 2,
    kZoomOutY = 3,
    kCursorLeft = 4,
    kCursorRight = 5,
    kMoveLeft = 6,
    kMoveRight = 7,
    kMoveDown = 8,
    kMoveUp = 9,
    kSegmentLeft = 10,
    kSegmentRight = 11,
    kFirstLimit = 12, // per channel 0, 1, both: shift down, shift up, length down, length up
};

Ftion* action(CGraph* graph, size_t index)
{
    return graph && index < graph->keyActions.size() ? graph->keyActions[index].get() : nullptr;
}

Ftion* limit_action(CGraph* graph, int channel, bool shift, bool raise)
{
    return action(graph, kFirstLimit + 4 * static_cast<size_t>(channel) + (shift ? 0 : 2) + (raise ? 1 : 0));
}

// Captions of the pairs; the soft keys keep pointers to them.
struct PairCaptions {
    CString zoomX, zoomY, moveY, moveX, deltaX;
    CString limits[5];
};

PairCaptions& captions()
{
    static PairCaptions c;
    c.zoomX = lang::Graph::ZoomX();
    c.zoomY = lang::Graph::ZoomY();
    c.moveY = lang::Graph::MoveY();
    c.moveX = lang::Graph::MoveX();
    c.deltaX = lang::Graph::DeltaX();
    c.limits[0] = lang::Graph::Shift1();
    c.limits[1] = lang::Graph::Length1();
    c.limits[2] = lang::Graph::Shift2();
    c.limits[3] = lang::Graph::Length2();
    c.limits[4] = lang::Graph::Shift12();
    return c;
}

template <class Test> bool can(CGraph* graph, Test test)
{
    return graph != nullptr && (graph->*test)();
}

} // namespace

bool GraphOffersWindowKeys(CGraph* graph)
{
    // The window limits are offered in the live view only.
    return graph != nullptr && graph->buffer != nullptr && HistoryTicks::Load().mode == 0 &&
           graph->HasLimits();
}

void Screen::SetGraphKeys(CGraph* graph, int context, bool windowFirst, bool noWindowKey)
{
    SoftKeys::DisableKey(softkey::kUp);
    SoftKeys::DisableKey(softkey::kDown);
    SoftKeys::SetKeyText(softkey::kLeft, CString(), can(graph, &CGraph::CanMoveCursorLeft), nullptr,
                         action(graph, kCursorLeft));
    SoftKeys::SetKeyText(softkey::kRight, CString(), can(graph, &CGraph::CanMoveCursorRight), nullptr,
                         action(graph, kCursorRight));
    PairCaptions& c = captions();
    switch (context) {
    case 0:
        if (IsMeasuring())
            SoftKeys::SetKeyText(0, lang::Buttons::Stop(), true, nullptr, &escapeKey);
        else
            SoftKeys::SetKeyText(0, lang::Buttons::Start(), true, nullptr, &enterKey);
        SoftKeys::SetKeyText(1, lang::Graph::Zoom(), can(graph, &CGraph::CanZoom), nullptr,
                             contextKeys[2].get());
        if (windowFirst) {
            SoftKeys::SetKeyText(2, lang::Graph::SpectralWindow(), GraphOffersWindowKeys(graph), nullptr,
                                 contextKeys[4].get());
        } else {
            SoftKeys::SetKeyText(2, lang::Graph::Control(), can(graph, &CGraph::CanMoveSegment), nullptr,
                                 contextKeys[3].get());
            SoftKeys::SetKeyText(3, lang::Graph::SpectralWindow(),
                                 !noWindowKey && GraphOffersWindowKeys(graph), nullptr, contextKeys[4].get());
            SoftKeys::DisableKey(4);
        }
        SoftKeys::SetKeyText(5, lang::Buttons::GraphProperties(), can(graph, &CGraph::HasProperties), nullptr,
                             &f3Key);
        break;
    case 2:
        SoftKeys::SetKeyPairIconsA(0, &c.zoomX, can(graph, &CGraph::CanZoomInX), action(graph, kZoomInX),
                                   can(graph, &CGraph::CanZoomOutX), action(graph, kZoomOutX));
        SoftKeys::SetKeyPairIconsB(1, &c.zoomY, can(graph, &CGraph::CanZoomInY), action(graph, kZoomInY),
                                   can(graph, &CGraph::CanZoomOutY), action(graph, kZoomOutY));
        SoftKeys::SetKeyPairIconsB(2, &c.moveY, can(graph, &CGraph::CanMoveDown), action(graph, kMoveDown),
                                   can(graph, &CGraph::CanMoveUp), action(graph, kMoveUp));
        SoftKeys::SetKeyPairIconsA(3, &c.moveX, can(graph, &CGraph::CanMoveLeft), action(graph, kMoveLeft),
                                   can(graph, &CGraph::CanMoveRight), action(graph, kMoveRight));
        SoftKeys::DisableKey(8);
        SoftKeys::DisableKey(9);
        break;
    case 3:
        SoftKeys::DisableKey(0);
        SoftKeys::DisableKey(1);
        SoftKeys::SetKeyPairIconsA(1, &c.deltaX, can(graph, &CGraph::CanMoveSegmentLeft),
                                   action(graph, kSegmentLeft), can(graph, &CGraph::CanMoveSegmentRight),
                                   action(graph, kSegmentRight));
        for (int key = 4; key <= 9; ++key)
            SoftKeys::DisableKey(key);
        break;
    case 4:
        // Pairs: shift and length of channel 1, of channel 2, the shift of both.
        for (int pair = 0; pair < 5; ++pair) {
            const int channel = pair / 2;
            const bool shift = pair % 2 == 0;
            const bool lowerOk =
                graph && (shift ? graph->CanLowerLimitA(channel) : graph->CanLowerLimitB(channel));
            const bool raiseOk =
                graph && (shift ? graph->CanRaiseLimitA(channel) : graph->CanRaiseLimitB(channel));
            SoftKeys::SetKeyPairIconsA(pair, &c.limits[pair], lowerOk,
                                       limit_action(graph, channel, shift, false), raiseOk,
                                       limit_action(graph, channel, shift, true));
        }
        break;
    default:
        break;
    }
}
