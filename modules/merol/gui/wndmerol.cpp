/*
 * Arranges three graphs and a text field over one measurement buffer: the fault graph shows the
 * buffer itself, the spectrum and the order trend two of its inner buffers. The spectrum's range
 * and the condition text are read from the fault graph's result, so Refresh and Update deal with
 * that graph first. CreateOver sets the options, creates the parts and then places them through
 * Layout. Change flags and the visible range are handled under the lock of the buffer concerned.
 */
#include "modules/merol/gui/wndmerol.h"

#include "graphs/gui/graphmerol.h"
#include "graphs/gui/graphorda.h"
#include "graphs/gui/graphspectrum.h"
#include "graphs/gui/textwindow.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/buffer/viewrange.h"
#include "platform/gui/app.h"
#include "ui/widgets/displayrow.h"
#include "ui/widgets/theme.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

constexpr double kWidestTop = 800.0;
constexpr double kSpeedMultiple = 5.0;
constexpr int kResultLines = 4;
// The spectrum's least height in pixels.
constexpr int kLeastSpectrumHeight = 100;

} // namespace

double MerolSpectrumTop(double speedHz)
{
    // The negated test also turns away NaN. A negative speed must not reach the loop: c would
    // shrink to zero, stay above the bound and never end it.
    if (!(speedHz > 0.0))
        return 0.0;
    double top = kWidestTop;
    // At 25 Hz the bound is 125: 400 and 200 lie above it, 100 does not, so the top is 200. At 80
    // Hz the bound is 400, which 400 does not exceed, and the top stays 800.
    for (double c = kWidestTop / 2; c > kSpeedMultiple * speedHz; c /= 2)
        top = c;
    return top;
}

WndMerol::WndMerol(MerolItem* item)
    : item_(item), spectrum_(std::make_unique<CGraphSpectrum>()),
      orders_(std::make_unique<CGraphStaticOrda>()), merol_(std::make_unique<CGraphMerol>()),
      display_(std::make_unique<CGraphDisplay>())
{
}

WndMerol::~WndMerol()
{
    // Done in the destructor's body, while the graph objects still exist; the members are
    // destroyed only after it.
    if (m_hWnd)
        DestroyWindow();
}

bool WndMerol::CreateOver(CWnd* parent, const RECT& rect)
{
    spectrum_->showCursor = false;
    spectrum_->showNumber = false;
    // Clicks act in the spectrum, and its header counts no single average.
    spectrum_->simpleMode = true;
    spectrum_->showSpeedHarmonics = true;
    orders_->showNumber = false;
    merol_->showNumber = false;
    merol_->drawFrame = false;
    merol_->showTitle = false;
    Theme& t = theme();
    display_->framed = true;
    display_->textColour = t.graph.cursor;
    display_->font = &t.fontText;
    display_->drawFlags = DT_VCENTER;
    if (!Create(parent, rect, 1))
        return false;
    // Without a buffer the three graphs get no window of their own, which is why the other methods
    // test m_hWnd before placing or redrawing one.
    k7700::DataBufferMerol* buffer = item_ ? item_->measurement.Buffer() : nullptr;
    if (buffer != nullptr) {
        merol_->Create(this, buffer);
        spectrum_->Create(this, buffer->inner[2].Get());
        orders_->Create(this, buffer->inner[3].Get());
    }
    display_->Create(this, RECT{0, 0, 0, 0}, 4);
    EnableWindow(FALSE);
    Layout(rect.right - rect.left, rect.bottom - rect.top);
    return true;
}

void WndMerol::Layout(int cx, int cy)
{
    // The text field gives the height of the lines, so nothing can be placed before it exists.
    // CreateOver calls Layout itself once it does.
    if (cx <= 0 || cy <= 0 || !display_->m_hWnd)
        return;
    const int c = display_->GetHeightForLines(kResultLines);
    // The three rows of the fault classes give up height before the
    // spectrum falls below its least (a record preview strip above the
    // window takes its share); the 1x row keeps its own.
    const int h0 = DisplayRowHeight();
    // The known speed decides here whether the order row takes up space; a later change shows only
    // with the next layout.
    const bool ordersShown = orders_->m_hWnd && item_ && item_->speedKnown;
    // With 20-pixel rows, an 80-pixel text and the order row shown, a height of 240 leaves 34
    // spare. The fault rows shrink to 11 each, the order row ends at 56 and the spectrum runs from
    // 58 to 158, its 100 pixels. In a still lower window the rows stop at one pixel and the
    // spectrum gives way.
    const int spare = cy - c - kLeastSpectrumHeight - 4 - (ordersShown ? h0 + 2 : 0);
    const int h1 = std::max(1, std::min(h0, spare / 3));
    const int a = 3 * h1 + 1;
    // The lower edge of whatever lies above the spectrum; with the order row hidden it stays at
    // the fault graph's edge and the spectrum moves up.
    int b = a;
    if (merol_->m_hWnd)
        merol_->ShowAt(RECT{1, 1, cx - 1, a}, 0);
    if (orders_->m_hWnd) {
        if (item_ && item_->speedKnown) {
            orders_->ShowAt(RECT{1, a + 2, cx - 1, a + 2 + h0}, 1);
            b = a + 2 + h0;
        } else {
            orders_->Hide(1);
        }
    }
    if (spectrum_->m_hWnd)
        spectrum_->ShowAt(RECT{1, b + 2, cx - 1, cy - c - 2}, 2);
    display_->MoveWindow(1, cy - c, cx - 2, c, FALSE);
}

int WndMerol::MessageTop() const
{
    CWnd* main = AfxGetMainWnd();
    if (!spectrum_->m_hWnd || main == nullptr)
        return 0;
    RECT rect{};
    spectrum_->GetWindowRect(&rect);
    main->ScreenToClient(&rect);
    return rect.top + (rect.bottom - rect.top) / 4;
}

void WndMerol::Draw(CDC* dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillRect(&r, &theme().graph.backgroundBrush);
}

CString WndMerol::GetResultText()
{
    return CString(merol_->result.ConditionText().c_str());
}

void WndMerol::UpdateSpectrumRange()
{
    // Until the fault graph has data there is no speed to go by, and the spectrum keeps the range
    // it has.
    if (!spectrum_->m_hWnd || spectrum_->buffer == nullptr || merol_->buffer == nullptr || !merol_->HasData())
        return;
    const double top = MerolSpectrumTop(merol_->result.GetSpeed());
    if (top <= 0.0)
        return;
    std::lock_guard<sys::CriticalSection> guard(spectrum_->buffer->GetLock());
    spectrum_->SetVisibleRange(0.0, top);
}

void WndMerol::Refresh()
{
    if (merol_->m_hWnd)
        merol_->Refresh();
    // Comes after the fault graph's refresh, whose result supplies the speed, and before the
    // spectrum's, so that the spectrum is drawn with the new range.
    UpdateSpectrumRange();
    display_->SetText(GetResultText());
    if (spectrum_->m_hWnd)
        spectrum_->Refresh();
    if (orders_->m_hWnd)
        orders_->Refresh();
    Invalidate();
}

void WndMerol::RefreshIfChanged(CGraph& graph)
{
    if (!graph.m_hWnd || graph.buffer == nullptr)
        return;
    bool dirty = false;
    {
        // Only the flag is read under the lock. The redraw follows after its release, so drawing
        // does not hold up other users of the buffer.
        std::lock_guard<sys::CriticalSection> guard(graph.buffer->GetLock());
        dirty = graph.buffer->changed != 0;
    }
    if (dirty)
        graph.RedrawIfVisible(true, false);
}

void WndMerol::Update()
{
    k7700::DataBufferMerol* buffer = item_ ? item_->measurement.Buffer() : nullptr;
    if (buffer == nullptr)
        return;
    // Taken before the fault graph is redrawn, since that graph works on the same buffer and its
    // redraw may reset the flag.
    bool dirty = false;
    {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        dirty = buffer->changed;
    }
    RefreshIfChanged(*merol_);
    UpdateSpectrumRange();
    // Without a new result the inner buffers can still have changed, so each graph is judged by
    // its own flag and the text is left alone.
    if (!dirty) {
        RefreshIfChanged(*spectrum_);
        RefreshIfChanged(*orders_);
        return;
    }
    display_->SetTextIfChanged(GetResultText());
    // A new result brings its spectrum and orders with it.
    if (spectrum_->m_hWnd)
        spectrum_->Refresh();
    if (orders_->m_hWnd)
        orders_->Refresh();
}

double WndMerol::ResultSpeed() const
{
    return merol_->result.GetSpeed();
}

std::array<double, 4> WndMerol::Shares() const
{
    return merol_->result.GetShares();
}

bool WndMerol::OrdersShown() const
{
    return orders_->visible;
}

bool WndMerol::OrdersHaveData() const
{
    return orders_->m_hWnd && orders_->HasData();
}

k7700::DataBuffer* WndMerol::OrdersBuffer() const
{
    return orders_->buffer;
}

CString WndMerol::ShownResultText() const
{
    return display_->text;
}

k7700::DataBuffer* WndMerol::SpectrumBuffer() const
{
    return spectrum_->buffer;
}
