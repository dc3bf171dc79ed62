#include "modules/mcsa/gui/wndmca.h"

#include "graphs/gui/graphmca.h"
#include "model/buffer/databuffer_kinds.h"
#include "ui/widgets/theme.h"

#include <mutex>

WndMca::WndMca(k7700::DataBuffer* buffer) : buffer_(buffer), graph_(std::make_unique<CGraphMca>()) {}

WndMca::~WndMca()
{
    if (m_hWnd)
        DestroyWindow();
}

bool WndMca::CreateOver(CWnd* parent, const RECT& rect)
{
    graph_->showNumber = false;
    if (!Create(parent, rect, 1))
        return false;
    if (buffer_ != nullptr)
        graph_->Create(this, buffer_);
    EnableWindow(FALSE);
    Layout(rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

void WndMca::Layout(int cx, int cy)
{
    if (cx <= 0 || cy <= 0 || !graph_->m_hWnd)
        return;
    graph_->ShowAt(RECT{1, 1, cx - 1, cy - 1}, 0);
}

void WndMca::Draw(CDC* dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillRect(&r, &theme().graph.backgroundBrush);
}

void WndMca::Refresh()
{
    if (buffer_ != nullptr) {
        std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
        shownRecord_ = buffer_->hasRecord != 0;
    }
    if (graph_->m_hWnd)
        graph_->Refresh();
    Invalidate();
}

void WndMca::Update()
{
    if (!graph_->m_hWnd || buffer_ == nullptr)
        return;
    bool dirty = false;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer_->GetLock());
        // The first result counts as a change even when its flag was
        // taken before this tick.
        dirty = buffer_->changed != 0 || (buffer_->hasRecord != 0) != shownRecord_;
        shownRecord_ = buffer_->hasRecord != 0;
    }
    if (dirty)
        graph_->Refresh();
}

WndMca::Shown WndMca::ShownResult() const
{
    Shown shown;
    auto* mca = dynamic_cast<k7700::DataBufferMca*>(buffer_);
    if (mca == nullptr)
        return shown;
    std::lock_guard<sys::CriticalSection> guard(mca->GetLock());
    if (mca->hasRecord == 0)
        return shown;
    const McaReading reading = ReadMcaResult(mca->result.data());
    shown.currents = reading.currents;
    shown.phasors = reading.phasors;
    shown.lineFrequency = reading.lineFrequency;
    shown.valid = true;
    return shown;
}
