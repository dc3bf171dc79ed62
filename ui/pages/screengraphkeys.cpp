// The ready-made soft-key bindings of the pages that show graphs: for one
// graph, for a graph window of several graphs, for the record preview and
// for the 3-D animation view. Key context 0 holds the page's main keys,
// 1 the record preview, 2 zoom and move, 3 the segment, position, trend and
// Z keys, 4 the spectral window; the animation view has its own three modes.

#include "device/instrument/instrument.h"
#include "device/links/alsaaudio.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/graphstatic.h"
#include "graphs/gui/historytimestate.h"
#include "graphs/gui/layerwnd.h"
#include "text/langtexts.h"
#include "ui/pages/animationkeys.h"
#include "ui/pages/screen.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"

namespace
{

// Indices of a graph's key actions (CGraph::keyActions).
enum GraphKeyAction : size_t {
    // The values are positions in the graph's action table, so they must match the order in which
    // the table is filled. The pairs do not run the same way: X has zoom out at 0 and zoom in at
    // 1, Y has zoom in at 2 and zoom out at 3.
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
    // Four actions for each of three channel values take up 12 to 23. limit_action() computes the
    // position inside this block, so nothing else may be numbered into it.
    kFirstLimit = 12, // per channel 0, 1, both: shift down, shift up, length down, length up
    kKeyB = 25,       // the graph's action of the 'B' key
};

// Looks up one of the graph's own actions for a soft key. The result is a plain pointer into the
// graph's table, so a binding made with it must not be used after the graph is gone.
Ftion* action(CGraph* graph, size_t index)
{
    // A missing graph and a table too short for the index both give null, so callers can bind a
    // key without testing first.
    return graph && index < graph->keyActions.size() ? graph->keyActions[index].get() : nullptr;
}

// Finds the action that moves one spectral window limit: `shift` selects shift or length, `raise`
// up or down, and channel 2 stands for both channels.
Ftion* limit_action(CGraph* graph, int channel, bool shift, bool raise)
{
    // Channel 1 with length up gives 12 + 4 + 2 + 1 = 19; channel 2 with shift down gives 12 + 8 +
    // 0 + 0 = 20.
    return action(graph, kFirstLimit + 4 * static_cast<size_t>(channel) + (shift ? 0 : 2) + (raise ? 1 : 0));
}

// Captions of the pairs; the soft keys keep pointers to them.
struct PairCaptions {
    CString zoomX, zoomY, moveY, moveX, deltaX;
    // Ordered as bind_window_keys() walks the pairs: shift and length of the first channel, shift
    // and length of the second, then the common shift.
    CString limits[5];
    CString position, trend, zoomZ, moveZ;
    // The volume caption carries a changing value, so captions() leaves it alone and
    // SetPreviewKeys() fills it just before binding.
    CString cursor, channel, volume;
    CString owxZoom, owxMove, owxRotate, owxSpeed, owxScale;
};

// Reloads the texts on each call, so that a change of language reaches the captions the next time
// keys are bound. The returned object is the same one each time.
PairCaptions& captions()
{
    // Static because the soft keys hold pointers to these strings after the binding function has
    // returned; a local object would leave them dangling.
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
    c.position = lang::Graph::Position();
    c.trend = lang::Graph::Trend();
    c.zoomZ = lang::Graph::ZoomZ();
    c.moveZ = lang::Graph::MoveZ();
    c.cursor = lang::Graph::Cursor();
    c.channel = lang::Graph::Channel();
    c.owxZoom = lang::OWX::Zoom();
    c.owxMove = lang::OWX::Move();
    c.owxRotate = lang::OWX::Rotate();
    c.owxSpeed = lang::OWX::Speed();
    c.owxScale = lang::OWX::Scale();
    return c;
}

// Runs a yes/no member test on the graph and answers false when there is no graph. The key sets
// can thus be bound without a graph: their keys appear, but disabled.
template <class Test> bool can(CGraph* graph, Test test)
{
    return graph != nullptr && (graph->*test)();
}

// The "Record" key is offered while the instrument plays a record back.
bool has_records()
{
    return GlobalInstrument().GetRecordSource() != nullptr;
}

// Zoom and move of the graph on pairs 0 to 3 (context 2).
void bind_zoom_keys(CGraph* graph, PairCaptions& c)
{
    // A pair numbered p takes the keys 2p and 2p + 1, so this one fills keys 0 and 1. Each half is
    // enabled by its own test, for example when the graph can still zoom in but no longer out.
    SoftKeys::SetKeyPairIconsA(0, &c.zoomX, can(graph, &CGraph::CanZoomInX), action(graph, kZoomInX),
                               can(graph, &CGraph::CanZoomOutX), action(graph, kZoomOutX));
    SoftKeys::SetKeyPairIconsB(1, &c.zoomY, can(graph, &CGraph::CanZoomInY), action(graph, kZoomInY),
                               can(graph, &CGraph::CanZoomOutY), action(graph, kZoomOutY));
    SoftKeys::SetKeyPairIconsB(2, &c.moveY, can(graph, &CGraph::CanMoveDown), action(graph, kMoveDown),
                               can(graph, &CGraph::CanMoveUp), action(graph, kMoveUp));
    SoftKeys::SetKeyPairIconsA(3, &c.moveX, can(graph, &CGraph::CanMoveLeft), action(graph, kMoveLeft),
                               can(graph, &CGraph::CanMoveRight), action(graph, kMoveRight));
    // Pairs 0 to 3 cover keys 0 to 7; the two left over are switched off so that they keep nothing
    // from another key set.
    SoftKeys::DisableKey(8);
    SoftKeys::DisableKey(9);
}

// Shift and length of channel 1, of channel 2, the shift of both (context 4).
void bind_window_keys(CGraph* graph, PairCaptions& c)
{
    // Five pairs fill all ten keys. Pair 3 gives channel 1 and length, pair 4 gives channel 2 and
    // shift; the loop ends there, so the common length gets no key.
    for (int pair = 0; pair < 5; ++pair) {
        const int channel = pair / 2;
        const bool shift = pair % 2 == 0;
        // The A limits belong to the shift and the B limits to the length, and the enabling test
        // must follow the same choice as limit_action() below.
        const bool lowerOk =
            graph && (shift ? graph->CanLowerLimitA(channel) : graph->CanLowerLimitB(channel));
        const bool raiseOk =
            graph && (shift ? graph->CanRaiseLimitA(channel) : graph->CanRaiseLimitB(channel));
        SoftKeys::SetKeyPairIconsA(pair, &c.limits[pair], lowerOk, limit_action(graph, channel, shift, false),
                                   raiseOk, limit_action(graph, channel, shift, true));
    }
}

// The stored trend is shown and the graph draws a trend of it.
bool shows_trend(CGraph* graph)
{
    // The cast yields null both for a missing graph and for one of another kind, so a single test
    // further down covers both.
    auto* trend = dynamic_cast<CGraphStatic*>(graph);
    return HistoryTicks::Load().mode == 1 && trend != nullptr && trend->GetTrendWindow() != nullptr;
}

} // namespace

// Decides whether the key to context 4 is offered. It needs a graph with a buffer and limits, and
// the time state in mode 0; shows_trend() asks for mode 1, so the two are not true for the same
// state.
bool GraphOffersWindowKeys(CGraph* graph)
{
    // The window limits are offered in the live view only.
    return graph != nullptr && graph->buffer != nullptr && HistoryTicks::Load().mode == 0 &&
           graph->HasLimits();
}

// Binds the keys for a page with a single graph, where actions come straight from the graph.
// `windowFirst` puts the spectral window on key 2 in place of the control key, and `noWindowKey`
// withholds it, but only while `windowFirst` is false.
void Screen::SetGraphKeys(CGraph* graph, LayerWndRecPreview* preview, int context, bool windowFirst,
                          bool noWindowKey)
{
    // With one graph there is no other to select, so the vertical arrows are off;
    // SetGraphWndKeys() uses them to change the selected graph.
    SoftKeys::DisableKey(softkey::kUp);
    SoftKeys::DisableKey(softkey::kDown);
    SoftKeys::SetKeyText(softkey::kLeft, CString(), can(graph, &CGraph::CanMoveCursorLeft), nullptr,
                         action(graph, kCursorLeft));
    SoftKeys::SetKeyText(softkey::kRight, CString(), can(graph, &CGraph::CanMoveCursorRight), nullptr,
                         action(graph, kCursorRight));
    // Fetched before the switch since contexts 2, 3 and 4 all bind pairs whose captions must be
    // current.
    PairCaptions& c = captions();
    // With a record playing, F2 leads to the record preview's keys, and
    // START and STOP are on Enter and Escape. Where the panel has no right
    // column, Enter and Escape show nothing on the screen: F2 keeps START
    // and STOP, and the preview's key takes the spectral window's key when
    // the graph offers no spectral window.
    const bool windowOffered = (windowFirst || !noWindowKey) && GraphOffersWindowKeys(graph);
    // Both are needed: a preview window to operate and a record source in the instrument.
    const bool record = preview != nullptr && has_records();
    const bool noRightColumn = layout_metrics().rightButtonsWidth <= 0;
    // The Record key may take the spectral window's place only if that place is free. With a
    // record, no right column and `noWindowKey` set without `windowFirst`, windowOffered is false
    // and Record moves there.
    const bool recordOnWindowKey = record && noRightColumn && !windowOffered;
    switch (context) {
    case 0: {
        if (record && !noRightColumn)
            SoftKeys::SetKeyText(0, lang::SignalSource::Record(), true, nullptr, contextKeys[1].get());
        else if (IsMeasuring())
            SoftKeys::SetKeyText(0, lang::Buttons::Stop(), true, nullptr, &escapeKey);
        else
            SoftKeys::SetKeyText(0, lang::Buttons::Start(), true, nullptr, &enterKey);
        // Opens context 2. It is bound even when the graph cannot zoom, but disabled, and
        // RefreshKeys() counts only enabled keys when it collects the contexts that can be
        // reached.
        SoftKeys::SetKeyText(1, lang::Graph::Zoom(), can(graph, &CGraph::CanZoom), nullptr,
                             contextKeys[2].get());
        // With `windowFirst` key 2 belongs to the spectral window, and keys 3 and 4 are not
        // touched here, which leaves them to the caller.
        if (!windowFirst) {
            SoftKeys::SetKeyText(2, lang::Graph::Control(), can(graph, &CGraph::CanMoveSegment), nullptr,
                                 contextKeys[3].get());
            SoftKeys::DisableKey(4);
        }
        // Key 2 when the window comes first, otherwise key 3, next to the control key.
        const int windowKey = windowFirst ? 2 : 3;
        if (recordOnWindowKey)
            SoftKeys::SetKeyText(windowKey, lang::SignalSource::Record(), true, nullptr,
                                 contextKeys[1].get());
        else
            SoftKeys::SetKeyText(windowKey, lang::Graph::SpectralWindow(), windowOffered, nullptr,
                                 contextKeys[4].get());
        SoftKeys::SetKeyText(5, lang::Buttons::GraphProperties(), can(graph, &CGraph::HasProperties), nullptr,
                             &f3Key);
        break;
    }
    case 1:
        SetPreviewKeys(preview);
        break;
    case 2:
        bind_zoom_keys(graph, c);
        break;
    case 3:
        // A single graph offers only the segment move here. It stays on pair 1, keys 2 and 3, the
        // same place as in the graph window, and the keys around it are cleared.
        SoftKeys::DisableKey(0);
        SoftKeys::DisableKey(1);
        SoftKeys::SetKeyPairIconsA(1, &c.deltaX, can(graph, &CGraph::CanMoveSegmentLeft),
                                   action(graph, kSegmentLeft), can(graph, &CGraph::CanMoveSegmentRight),
                                   action(graph, kSegmentRight));
        for (int key = 4; key <= 9; ++key)
            SoftKeys::DisableKey(key);
        break;
    case 4:
        bind_window_keys(graph, c);
        break;
    default:
        break;
    }
}

// Binds the keys for a window of several graphs. Selection, cursor, segment and trend keys go
// through the window's own handlers, while zoom and spectral window keys act on the selected graph
// directly. `withEscape` false leaves the Escape binding as the caller made it.
void Screen::SetGraphWndKeys(CGraphWnd* window, int context, bool withEscape)
{
    if (window == nullptr)
        return;
    // May be null when nothing is selected; the tests through can() and action() then simply
    // disable the graph's keys.
    CGraph* graph = window->GetSelectedGraph();
    LayerWndRecPreview* preview = window->preview;
    PairCaptions& c = captions();
    const int index = window->GetSelectedIndex();
    const int count = static_cast<int>(window->shown.size());
    // One snapshot of the time state serves both trend tests, so back and forward are judged
    // against the same cursor.
    const HistoryTicks t = HistoryTicks::Load();
    // Paging is possible only in mode 1 and only towards stored data: with the cursor at dataStart
    // just forward is enabled, at dataEnd just back.
    const bool trendBack = t.mode == 1 && t.cursor > t.dataStart;
    const bool trendForward = t.mode == 1 && t.cursor < t.dataEnd;

    SoftKeys::SetKeyText(softkey::kEnter, CString(), true, nullptr, &enterKey);
    if (withEscape)
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey);
    SoftKeys::SetKeyText(softkey::kUp, CString(), index > 0, nullptr,
                         window->KeyHandler(CGraphWnd::kRowSelectPrevious));
    // The lower bound guards against a negative index when no graph is selected. With three
    // graphs, index 0 enables only Down, index 2 only Up.
    SoftKeys::SetKeyText(softkey::kDown, CString(), index >= 0 && index < count - 1, nullptr,
                         window->KeyHandler(CGraphWnd::kRowSelectNext));
    if (graph != nullptr)
        SoftKeys::MapKey('B', true, action(graph, kKeyB));
    // Left and Right page through the stored trend when the selected graph shows one, and
    // otherwise move its cursor.
    if (shows_trend(graph)) {
        SoftKeys::SetKeyText(softkey::kLeft, CString(), trendBack, nullptr,
                             window->KeyHandler(CGraphWnd::kRowPageBack));
        SoftKeys::SetKeyText(softkey::kRight, CString(), trendForward, nullptr,
                             window->KeyHandler(CGraphWnd::kRowPageForward));
    } else {
        SoftKeys::SetKeyText(softkey::kLeft, CString(), can(graph, &CGraph::CanMoveCursorLeft), nullptr,
                             window->KeyHandler(CGraphWnd::kRowCursorLeft));
        SoftKeys::SetKeyText(softkey::kRight, CString(), can(graph, &CGraph::CanMoveCursorRight), nullptr,
                             window->KeyHandler(CGraphWnd::kRowCursorRight));
    }

    // With a record playing, F2 leads to the record preview's keys, and
    // START and STOP are on Enter and Escape. Where the panel has no right
    // column, Enter and Escape show nothing on the screen: F2 keeps START
    // and STOP, and the preview's key moves to F5 unless the spectral window
    // takes F5.
    const bool record = preview != nullptr && has_records();
    // Uses the same test as the spectral window key in context 0, so key 3 gets exactly one of the
    // two.
    const bool recordOnF5 =
        record && layout_metrics().rightButtonsWidth <= 0 && !GraphOffersWindowKeys(graph);
    switch (context) {
    case 0:
        // With no right column but a spectral window offered, recordOnF5 is false and Record takes
        // this key in place of START or STOP.
        if (record && !recordOnF5)
            SoftKeys::SetKeyText(0, lang::Graph::Record(), true, nullptr, contextKeys[1].get());
        else if (IsMeasuring())
            SoftKeys::SetKeyText(0, lang::Buttons::Stop(), true, nullptr, &escapeKey);
        else if (graph != nullptr)
            SoftKeys::SetKeyText(0, lang::Buttons::Start(), true, nullptr, &enterKey);
        else
            SoftKeys::DisableKey(0);
        SoftKeys::SetKeyText(1, lang::Graph::Zoom(), can(graph, &CGraph::CanZoom), nullptr,
                             contextKeys[2].get());
        // Context 3 gathers several functions here, so its key is enabled as soon as one of them
        // can do something.
        SoftKeys::SetKeyText(2, lang::Graph::Control(),
                             can(graph, &CGraph::CanMoveSegment) || can(graph, &CGraph::CanZoomZ) ||
                                 trendBack || trendForward || window->CanMoveGraphPosition(),
                             nullptr, contextKeys[3].get());
        if (recordOnF5)
            SoftKeys::SetKeyText(3, lang::Graph::Record(), true, nullptr, contextKeys[1].get());
        else
            SoftKeys::SetKeyText(3, lang::Graph::SpectralWindow(), GraphOffersWindowKeys(graph), nullptr,
                                 contextKeys[4].get());
        // Showing all graphs or a single one makes a difference only from two graphs on.
        SoftKeys::SetKeyText(4, lang::Buttons::MinMaxGraph(), count >= 2, nullptr,
                             window->KeyHandler(CGraphWnd::kRowShowAll));
        SoftKeys::SetKeyText(5, lang::Buttons::GraphProperties(), window->SelectedHasProperties(), nullptr,
                             window->KeyHandler(CGraphWnd::kRowProperties));
        break;
    case 1:
        SetPreviewKeys(preview);
        break;
    case 2:
        bind_zoom_keys(graph, c);
        break;
    case 3: {
        const bool positions = window->CanMoveGraphPosition();
        // Moving a graph is limited like selecting one: the first cannot go up, the last cannot go
        // down, and the window must allow moves at all.
        SoftKeys::SetKeyPairIconsB(
            0, &c.position, positions && index > 0, window->KeyHandler(CGraphWnd::kRowMoveGraphUp),
            positions && index >= 0 && index < count - 1, window->KeyHandler(CGraphWnd::kRowMoveGraphDown));
        SoftKeys::SetKeyPairIconsA(1, &c.deltaX, can(graph, &CGraph::CanMoveSegmentLeft),
                                   window->KeyHandler(CGraphWnd::kRowSegmentLeft),
                                   can(graph, &CGraph::CanMoveSegmentRight),
                                   window->KeyHandler(CGraphWnd::kRowSegmentRight));
        SoftKeys::SetKeyPairIconsA(2, &c.trend, trendBack, window->KeyHandler(CGraphWnd::kRowPageBack),
                                   trendForward, window->KeyHandler(CGraphWnd::kRowPageForward));
        SoftKeys::SetKeyPairIconsB(
            3, &c.zoomZ, can(graph, &CGraph::CanZoomInZ), window->KeyHandler(CGraphWnd::kRowZoomInZ),
            can(graph, &CGraph::CanZoomOutZ), window->KeyHandler(CGraphWnd::kRowZoomOutZ));
        // Each key of the pair is enabled by the test of the move it runs.
        SoftKeys::SetKeyPairIconsA(4, &c.moveZ, can(graph, &CGraph::CanMoveZForward),
                                   window->KeyHandler(CGraphWnd::kRowMoveZForward),
                                   can(graph, &CGraph::CanMoveZBack),
                                   window->KeyHandler(CGraphWnd::kRowMoveZBack));
        break;
    }
    case 4:
        bind_window_keys(graph, c);
        break;
    default:
        break;
    }
}

// Binds the record preview's keys and marks the preview as active. Called without a preview it
// still sets captions and the mute key, with the other keys disabled.
void Screen::SetPreviewKeys(LayerWndRecPreview* preview)
{
    if (preview != nullptr) {
        // RefreshKeys() clears this flag before the keys are filled and looks at it afterwards; if
        // it is still clear, the preview has lost the keys and is made inactive.
        previewKeysBound_ = true;
        boundPreview_ = preview;
        preview->SetMode(true, true);
    }
    PairCaptions& c = captions();
    const bool on = preview != nullptr;
    SoftKeys::SetKeyPairIconsA(0, &c.cursor, on && preview->CanStepBack(),
                               on ? &preview->stepBackKey : nullptr, on && preview->CanStepForward(),
                               on ? &preview->stepForwardKey : nullptr);
    SoftKeys::SetKeyPairIconsB(1, &c.channel, on && preview->HasCurrent(),
                               on ? &preview->prevItemKey : nullptr, on && preview->HasNext(),
                               on ? &preview->nextItemKey : nullptr);
    // Must be set before the pair is bound, since the text contains the current volume and the key
    // only points to it.
    c.volume = VolumeText();
    SoftKeys::SetKeyPairIconsB(
        2, &c.volume, on && LayerWndRecPreview::CanVolumeUp(), on ? &preview->volumeUpKey : nullptr,
        on && LayerWndRecPreview::CanVolumeDown(), on ? &preview->volumeDownKey : nullptr);
    SoftKeys::SetKeyText(6, IsSpeakersMuted() ? lang::Stethoscope::Unmute() : lang::Stethoscope::Mute(), true,
                         nullptr, &muteKey);
    // Pairs 0 to 2 use keys 0 to 5 and mute uses 6, so these three are the rest of the ten.
    for (int key = 7; key <= 9; ++key)
        SoftKeys::DisableKey(key);
}

// Binds the keys of the 3-D view. Mode 0 is the main set and leads through contextKeys 1 and 2 to
// the modes 1 and 2; without a view all bindings stay as they are.
void Screen::SetAnimationKeys(AnimationKeyTarget* view, int mode)
{
    if (view == nullptr)
        return;
    using V = AnimationKeyTarget;
    // Enter is dark during a measurement, whereas Escape remains available throughout.
    SoftKeys::SetKeyText(softkey::kEnter, CString(), !IsMeasuring(), nullptr, &enterKey);
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey);
    for (int key : {softkey::kUp, softkey::kDown, softkey::kLeft, softkey::kRight})
        SoftKeys::DisableKey(key);
    PairCaptions& c = captions();
    switch (mode) {
    case 0:
        SoftKeys::SetKeyText(0, lang::OWX::ButtonFit(), true, nullptr, view->KeyAction(V::kFitToWindow));
        SoftKeys::SetKeyText(1, lang::OWX::Zoom(), true, nullptr, contextKeys[1].get());
        SoftKeys::SetKeyText(2, lang::WavAnimation::Control(), true, nullptr, contextKeys[2].get());
        // One key serves both directions and is chosen by the present state, so the keys must be
        // bound again once the animation starts or stops.
        if (view->IsAnimating())
            SoftKeys::SetKeyText(3, lang::OWX::ButtonStopAnimation(), true, nullptr,
                                 view->KeyAction(V::kStopAnimation));
        else
            SoftKeys::SetKeyText(3, lang::OWX::ButtonStartAnimation(), true, nullptr,
                                 view->KeyAction(V::kStartAnimation));
        SoftKeys::DisableKey(4);
        SoftKeys::DisableKey(5);
        break;
    case 1:
        SoftKeys::SetKeyPairIconsB(0, &c.owxZoom, true, view->KeyAction(V::kZoomIn), true,
                                   view->KeyAction(V::kZoomOut));
        // The move caption is used twice, here for up and down and on pair 3 for left and right;
        // the rotate caption likewise serves elevation and azimuth.
        SoftKeys::SetKeyPairIconsB(1, &c.owxMove, true, view->KeyAction(V::kMoveUp), true,
                                   view->KeyAction(V::kMoveDown));
        SoftKeys::SetKeyPairIconsB(2, &c.owxRotate, true, view->KeyAction(V::kElevationDown), true,
                                   view->KeyAction(V::kElevationUp));
        SoftKeys::SetKeyPairIconsA(3, &c.owxMove, true, view->KeyAction(V::kMoveLeft), true,
                                   view->KeyAction(V::kMoveRight));
        SoftKeys::SetKeyPairIconsA(4, &c.owxRotate, true, view->KeyAction(V::kAzimuthUp), true,
                                   view->KeyAction(V::kAzimuthDown));
        break;
    case 2:
        SoftKeys::SetKeyPairIconsB(0, &c.owxSpeed, true, view->KeyAction(V::kSpeedUp), true,
                                   view->KeyAction(V::kSpeedDown));
        SoftKeys::SetKeyPairIconsB(1, &c.owxScale, true, view->KeyAction(V::kVibrationScaleUp), true,
                                   view->KeyAction(V::kVibrationScaleDown));
        break;
    default:
        break;
    }
}
