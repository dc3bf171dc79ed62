// The record preview of the graph container: the overlay of the record the
// instrument plays back, laid across the top of the container while the
// live set is shown, and the four soft-key handlers that act on it.

#include <string>

#include "device/instrument/instrument.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "graphs/gui/historytimestate.h"
#include "graphs/gui/layerwnd.h"
#include "ui/widgets/softkeys.h"

void CGraphWnd::DestroyPreview()
{
    // Does nothing without a preview, so it may be called repeatedly; the pointer is cleared at
    // the end because the key handlers test it.
    if (preview == nullptr)
        return;
    preview->DestroyWindow();
    delete preview;
    preview = nullptr;
}

void CGraphWnd::CreatePreview()
{
    // The old preview goes first, so each early return below leaves the container without one.
    DestroyPreview();
    if (HistoryTicks::Load().mode == 1 || m_hWnd == nullptr)
        return;
    std::wstring name;
    k7700::RecordPlayer* record = GlobalInstrument().GetRecordSource(&name);
    if (record == nullptr)
        return;
    // Until Create succeeds the local pointer owns the window object and frees it on failure;
    // after release() DestroyPreview is responsible for deleting it.
    auto made = std::make_unique<LayerWndRecPreview>();
    if (!made->Create(record, name, this, RECT{0, 0, width, RecordPreviewHeight()}, 0))
        return;
    preview = made.release();
    preview->SetMode(mode == kModePreview, frameOn);
}

void CGraphWnd::RelayoutAndTitle()
{
    // The preview is rebuilt before the layout, so that PreviewTop() already gives its new height.
    CreatePreview();
    Relayout();
}

bool CGraphWnd::IsGraphInFront() const
{
    return PeekSelectedGraph() != nullptr && (preview == nullptr || !preview->IsShowingAll());
}

int CGraphWnd::PreviewTop() const
{
    if (preview == nullptr || preview->m_hWnd == nullptr)
        return 0;
    return preview->height;
}

Ftion* CGraphWnd::KeyHandler(int number) const
{
    // Numbers start at 1: with eight handlers, 1 to 8 are valid, and 0 or 9 give null. The list
    // keeps ownership of the handler.
    if (number < 1 || number > static_cast<int>(keyHandlers.size()))
        return nullptr;
    return keyHandlers[static_cast<size_t>(number) - 1].get();
}

void CGraphWnd::KeyPreviewSeekBack()
{
    // The key has no effect without a preview; otherwise the repeat count sets how far it steps.
    if (preview != nullptr)
        preview->StepBack(SoftKeyRepeatCount());
}

void CGraphWnd::KeyPreviewSeekForward()
{
    if (preview != nullptr)
        preview->StepForward(SoftKeyRepeatCount());
}

void CGraphWnd::KeyPreviewPrevRecord()
{
    if (preview != nullptr)
        preview->PrevRecord(SoftKeyRepeatCount());
}

void CGraphWnd::KeyPreviewNextRecord()
{
    if (preview != nullptr)
        preview->NextRecord(SoftKeyRepeatCount());
}
