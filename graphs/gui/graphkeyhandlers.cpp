// The soft-key handlers of the graph container and its properties key.

#include <exception>

#include "device/links/audioplayer.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "text/langtexts.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

// The operation is a template argument, so each instantiation is a plain void() member that fits
// the table in BuildKeyHandlers. With no current graph the key does nothing.
template <void (CGraph::*Op)()> void CGraphWnd::OnCurrent()
{
    if (current != nullptr)
        (current->*Op)();
}

// Counterpart of OnCurrent for operations that take a step count. The repeat count is read when
// the handler runs, not when the table is built.
template <void (CGraph::*Op)(int)> void CGraphWnd::OnCurrentStep()
{
    if (current != nullptr)
        (current->*Op)(SoftKeyRepeatCount());
}

// Shift picks limit A, otherwise limit B, and Raise picks the direction: OnCurrentLimit<1, true,
// false> lowers limit A of channel 1 by the repeat count.
template <int Channel, bool Shift, bool Raise> void CGraphWnd::OnCurrentLimit()
{
    if (current == nullptr)
        return;
    const int step = SoftKeyRepeatCount();
    if (Shift)
        Raise ? current->RaiseLimitAChecked(step, Channel) : current->LowerLimitAChecked(step, Channel);
    else
        Raise ? current->RaiseLimitBChecked(step, Channel) : current->LowerLimitBChecked(step, Channel);
}

// The target index is handed on unclipped, so selected 0 gives -1; the ends of the list are left
// to SelectGraph. The arrow keys differ: they ask CanArrowKey first.
void CGraphWnd::KeySelectPrevious()
{
    SelectGraph(selected - 1);
}

void CGraphWnd::KeySelectNext()
{
    SelectGraph(selected + 1);
}

void CGraphWnd::KeyMoveGraphUp()
{
    MoveGraphPosition(selected - 1);
}

void CGraphWnd::KeyMoveGraphDown()
{
    MoveGraphPosition(selected + 1);
}

void CGraphWnd::KeyPageBack()
{
    PageBack(SoftKeyRepeatCount());
}

void CGraphWnd::KeyPageForward()
{
    PageForward(SoftKeyRepeatCount());
}

// Outside -50 .. 100 the volume does not change.
void CGraphWnd::KeyVolumeUp()
{
    AudioVolume::Instance().SetVolume(AudioVolume::Instance().GetVolume() + 1);
}

void CGraphWnd::KeyVolumeDown()
{
    AudioVolume::Instance().SetVolume(AudioVolume::Instance().GetVolume() - 1);
}

// A handler's position in keyHandlers follows the order of the table, so an entry inserted in the
// middle shifts every handler after it. The table holds the void handlers only; its size leaves
// out the two bool ones appended at the end.
void CGraphWnd::BuildKeyHandlers()
{
    using W = CGraphWnd;
    using V = void (W::*)();
    // Channel value for both channels at once, the same coding as sub-mode 2 of the limit modes in
    // IsSubModeAvailable.
    constexpr int both = 2;
    const V table[kKeyHandlerCount - 2] = {
        &W::OnCurrentStep<&CGraph::MoveCursorLeftChecked>,
        &W::OnCurrentStep<&CGraph::MoveCursorRightChecked>,
        &W::KeySelectPrevious,
        &W::KeySelectNext,
        &W::OnCurrent<&CGraph::ZoomInXChecked>,
        &W::OnCurrent<&CGraph::ZoomOutXChecked>,
        &W::OnCurrent<&CGraph::ZoomInYChecked>,
        &W::OnCurrent<&CGraph::ZoomOutYChecked>,
        &W::OnCurrentStep<&CGraph::MoveLeftChecked>,
        &W::OnCurrentStep<&CGraph::MoveRightChecked>,
        &W::OnCurrentStep<&CGraph::MoveDownChecked>,
        &W::OnCurrentStep<&CGraph::MoveUpChecked>,
        // Seek back and forward, previous and next record of the preview.
        &W::KeyPreviewSeekBack,
        &W::KeyPreviewSeekForward,
        &W::KeyPreviewPrevRecord,
        &W::KeyPreviewNextRecord,
        &W::KeyVolumeUp,
        &W::KeyVolumeDown,
        &W::KeyMoveGraphUp,
        &W::KeyMoveGraphDown,
        &W::OnCurrentStep<&CGraph::MoveSegmentLeftChecked>,
        &W::OnCurrentStep<&CGraph::MoveSegmentRightChecked>,
        &W::KeyPageBack,
        &W::KeyPageForward,
        &W::OnCurrent<&CGraph::ZoomInZChecked>,
        &W::OnCurrent<&CGraph::ZoomOutZChecked>,
        &W::OnCurrent<&CGraph::MoveZBackChecked>,
        &W::OnCurrent<&CGraph::MoveZForwardChecked>,
        &W::OnCurrentLimit<0, true, false>,
        &W::OnCurrentLimit<0, true, true>,
        &W::OnCurrentLimit<0, false, false>,
        &W::OnCurrentLimit<0, false, true>,
        &W::OnCurrentLimit<1, true, false>,
        &W::OnCurrentLimit<1, true, true>,
        &W::OnCurrentLimit<1, false, false>,
        &W::OnCurrentLimit<1, false, true>,
        &W::OnCurrentLimit<both, true, false>,
        &W::OnCurrentLimit<both, true, true>,
        &W::OnCurrentLimit<both, false, false>,
        &W::OnCurrentLimit<both, false, true>,
    };
    // Clearing first makes a second call replace the handlers instead of appending another set
    // behind them.
    keyHandlers.clear();
    for (const V f : table)
        keyHandlers.push_back(std::make_unique<FtionVoid<W>>(this, f));
    // These two return bool and need the other wrapper type, so they cannot sit in the table. They
    // must stay last and in this order to keep their positions.
    keyHandlers.push_back(std::make_unique<FtionBool<W>>(this, &W::ShowGraphProperties));
    keyHandlers.push_back(std::make_unique<FtionBool<W>>(this, &W::ToggleShowAll));
}

bool CGraphWnd::SelectedHasProperties()
{
    CGraph* g = PeekSelectedGraph();
    return mode != kModePreview && g != nullptr && g->HasProperties();
}

// Returns false on every path, also after the dialog was shown, so the result does not tell
// whether anything happened.
bool CGraphWnd::ShowGraphProperties()
{
    if (!SelectedHasProperties())
        return false;
    CGraph* g = PeekSelectedGraph();
    ShowStatusText(CString(lang::Buttons::GraphProperties()));
    // The pop-up goes also when the dialog fails.
    struct HidePopup {
        ~HidePopup() { HideStatusPopup(); }
    } hide;
    if (g->ShowProperties())
        Relayout();
    // Runs whether or not ShowProperties asked for a new layout. The pop-up is still up at this
    // point, since the guard object hides it only on leaving the function.
    UpdateKeyLegend();
    return false;
}
