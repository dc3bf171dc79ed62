/*
 * Builds Win32-style windows on Qt. A CWnd with a live window owns a WndData record, which points
 * to a WindowWidget and holds the image the window draws into. Qt events become messages; deliver
 * puts them on the current-message stack and calls WindowProc, which picks a handler, and base
 * handlers fall back through Default to DefWindowProc. Invalidation collects an update region that
 * a paint pass or UpdateWindow turns into WM_PAINT. Since a handler may destroy windows, code that
 * sends messages keeps handles and looks them up again before going on.
 */
#include "platform/gui/wnd.h"

#include "platform/gui/ctrls.h"

#include "platform/gui/app.h"
#include "platform/gui/textlog.h"
#include "platform/gui/timers.h"
#include "platform/gui/wnd_internal.h"
#include "platform/gui/wnddc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace
{

// Internal WINDOWPOS flags: the client area did not move / change size.
constexpr UINT kNoClientSize = 0x0800;
// Set by SetWindowPos in the flags of WM_WINDOWPOSCHANGED, where DefWindowProc reads them to leave
// out WM_MOVE or WM_SIZE.
constexpr UINT kNoClientMove = 0x1000;
// SetTimer raises shorter periods to this value.
constexpr UINT kUserTimerMinimum = 10;

// Maps handle values to window objects. The lock covers the table only, not the life of the CWnd a
// lookup returns.
struct HandleTable {
    std::mutex m;
    std::unordered_map<uintptr_t, CWnd*> map; // guarded by m
    uintptr_t next = 0x10000;                 // guarded by m; handles are never reused
};

// Built on the first call; C++ guarantees that this happens once even when threads arrive
// together.
HandleTable& handles()
{
    static HandleTable table;
    return table;
}

// An inverted RECT becomes a QRect of zero width or height, which Qt treats as empty.
QRect to_qrect(const RECT& r)
{
    return QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

RECT to_rect(const QRect& r)
{
    if (r.isEmpty())
        return RECT{};
    // QRect::right() is the last pixel inside, so the exclusive side is computed from the width:
    // left 10 and width 5 give right 15, where r.right() would say 14.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

int width_of(const RECT& r)
{
    return r.right - r.left;
}
int height_of(const RECT& r)
{
    return r.bottom - r.top;
}

// A zero width or height gives a null image, so code that paints on a surface has to test isNull
// first.
QImage blank_surface(int cx, int cy)
{
    QImage img(std::max(cx, 0), std::max(cy, 0), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Keeps a message on the current stack for as long as its handler runs. The destructor pops it on
// any way out, so after a nested message the outer one is current again.
struct CurrentMessage {
    explicit CurrentMessage(const MSG& m) { gui::ui().current.push_back(m); }
    ~CurrentMessage() { gui::ui().current.pop_back(); }
    CurrentMessage(const CurrentMessage&) = delete;
    CurrentMessage& operator=(const CurrentMessage&) = delete;
};

// The screen position of a window's client origin.
POINT client_origin(const CWnd* wnd)
{
    // A child's rect is relative to its parent and a top-level rect to the screen, so adding them
    // up the chain gives the screen position: a child at 10 in a window at 100 starts at 110.
    POINT p{0, 0};
    for (const CWnd* w = wnd; w;) {
        const gui::WndData* d = gui::data_of(w);
        if (!d)
            break;
        p.x += d->rect.left;
        p.y += d->rect.top;
        if (!(d->style & WS_CHILD))
            break;
        w = CWnd::FromHandle(d->parent);
    }
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Layer state, handles, tree walks

namespace gui
{

// The state shared by the whole layer: focus, capture, z-order of top-level windows, modal stack
// and current messages. It has no lock, unlike the handle table, so it belongs to the UI thread.
UiState& ui()
{
    static UiState state;
    return state;
}

// Values only grow, in steps of 4 from 0x10000, so a stale handle cannot come to mean a newer
// window.
HWND register_handle(CWnd* wnd)
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> lock(t.m);
    const uintptr_t value = t.next;
    t.next += 4;
    t.map[value] = wnd;
    return reinterpret_cast<HWND>(value);
}

void unregister_handle(HWND hwnd)
{
    HandleTable& t = handles();
    std::lock_guard<std::mutex> lock(t.m);
    t.map.erase(reinterpret_cast<uintptr_t>(hwnd));
}

// Null for a null pointer and for a CWnd without a window. The record dies in detach, so a pointer
// to it must be fetched again after sending a message.
WndData* data_of(const CWnd* wnd)
{
    return wnd ? wnd->d_.get() : nullptr;
}

// Direct children, topmost first. The result is a copy, so callers can go on looping while widgets
// are removed, though the pointers in it may then be stale.
std::vector<CWnd*> children_of(const CWnd* wnd)
{
    std::vector<CWnd*> out;
    const WndData* d = data_of(wnd);
    if (!d || !d->widget)
        return out;
    const QObjectList& kids = d->widget->children();
    // Qt lists children bottom of the stack first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        // Skips other Qt children and widgets whose window has already let go of them.
        auto* w = dynamic_cast<WindowWidget*>(*it);
        if (w && w->owner && data_of(w->owner))
            out.push_back(w->owner);
    }
    return out;
}

// Breadth first, so a parent stands before its children. destroy_tree relies on this: forwards it
// reaches parents first, backwards children first.
std::vector<CWnd*> subtree_of(CWnd* wnd)
{
    std::vector<CWnd*> out;
    if (!data_of(wnd))
        return out;
    out.push_back(wnd);
    // The list grows while it is walked; an index stays valid when push_back moves the storage, an
    // iterator would not.
    for (std::size_t i = 0; i < out.size(); ++i)
        for (CWnd* c : children_of(out[i]))
            out.push_back(c);
    return out;
}

// Climbs parents up to the first window without WS_CHILD. A chain broken by a destroyed parent
// gives null.
CWnd* toplevel_of(CWnd* wnd)
{
    CWnd* w = wnd;
    while (WndData* d = data_of(w)) {
        if (!(d->style & WS_CHILD))
            return w;
        w = CWnd::FromHandle(d->parent);
    }
    return nullptr;
}

// Calls the window procedure directly and returns its result. The handler may delete wnd, so
// nothing here touches it after the call.
LRESULT deliver(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!wnd || !wnd->m_hWnd)
        return 0;
    MSG m;
    m.hwnd = wnd->m_hWnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    CurrentMessage current(m);
    return wnd->WindowProc(message, wParam, lParam);
}

// Called early in destroy_tree and again in detach, where the set is normally empty unless a
// handler started a timer in between.
void stop_window_timers(CWnd* wnd)
{
    WndData* d = data_of(wnd);
    if (!d)
        return;
    for (UINT_PTR id : d->timers)
        timer_source().stop(wnd->m_hWnd, id);
    d->timers.clear();
}

// Removes a dying window from the shared state without sending focus or capture messages. detach
// calls it while m_hWnd is still set, as the comparison with the main window needs.
void forget_window(HWND hwnd)
{
    UiState& s = ui();
    if (s.focus == hwnd)
        s.focus = nullptr;
    if (s.capture == hwnd)
        s.capture = nullptr;
    s.toplevels.erase(std::remove(s.toplevels.begin(), s.toplevels.end(), hwnd), s.toplevels.end());
    if (CWinApp* app = AfxGetApp()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd == hwnd)
            app->OnMainWindowDestroyed();
    }
}

// Sends WM_PAINT to visible windows that have something to repaint, parents before children.
// Windows that are hidden or have redraw off keep their update region for later.
void run_paint_pass()
{
    UiState& s = ui();
    // Cleared before any handler runs, so a pass requested during painting is not lost at the end.
    s.paint_scheduled = false;
    // The order is fixed as handles up front, since a paint handler may destroy or restack
    // windows.
    std::vector<HWND> order;
    for (HWND top : s.toplevels)
        for (CWnd* w : subtree_of(CWnd::FromHandle(top)))
            order.push_back(w->m_hWnd);
    for (HWND h : order) {
        CWnd* w = CWnd::FromHandle(h);
        WndData* d = data_of(w);
        if (!d || !d->redraw || d->update.isEmpty() || !w->IsWindowVisible())
            continue;
        MSG m;
        m.hwnd = h;
        m.message = WM_PAINT;
        dispatch_from_loop(m);
        // A handler that did not begin painting would be asked again and
        // again; what it left is taken as painted.
        if (CWnd* again = CWnd::FromHandle(h)) {
            WndData* d2 = data_of(again);
            d2->update = QRegion();
            d2->erase = false;
        }
    }
}

namespace
{

// Copies the window's surface and draws the visible children over it, recursively. Children
// reaching past the edge are cut off by the bounds of the image.
QImage composed_pixels(CWnd* wnd)
{
    WndData* d = data_of(wnd);
    if (!d)
        return QImage();
    QImage img = d->surface.copy();
    // A window of zero size has a null image, on which a QPainter cannot work.
    if (img.isNull())
        return img;
    QPainter p(&img);
    std::vector<CWnd*> kids = children_of(wnd);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) { // bottom first
        WndData* kd = data_of(*it);
        if (!kd || !(kd->style & WS_VISIBLE))
            continue;
        p.drawImage(QPoint(kd->rect.left, kd->rect.top), composed_pixels(*it));
    }
    return img;
}

} // namespace

QImage compose_window_image(CWnd* wnd)
{
    QImage img = composed_pixels(wnd);
    // The text log, when one lives, keeps what texts the picture shows.
    if (current_text_log())
        text_log_composed(img, wnd);
    return img;
}

// ---------------------------------------------------------------------------
// The widget

WindowWidget::WindowWidget(CWnd* o, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), owner(o)
{
    // paintEvent covers the whole exposed area from the surface, so Qt need not clear a background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Without tracking Qt reports moves only while a button is held, and WM_MOUSEMOVE would be
    // missing otherwise.
    setMouseTracking(true);
    // The layer keeps its own focus in ui().focus, so Qt must not move one among the widgets.
    setFocusPolicy(Qt::NoFocus);
}

// Covers a widget deleted by Qt itself, for example along with its parent widget. Clearing the
// pointer first keeps detach from hiding or deleting a widget that is already being destroyed.
// After a normal detach the owner is null and nothing is left to do.
WindowWidget::~WindowWidget()
{
    if (WndData* d = data_of(owner)) {
        d->widget = nullptr;
        owner->detach(false);
    }
}

bool WindowWidget::event(QEvent* e)
{
    // Keys are taken here, before QWidget refuses them for a disabled
    // widget: the layer decides where they go.
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        key_input(this, static_cast<QKeyEvent*>(e));
        e->accept();
        return true;
    case QEvent::ShortcutOverride:
        // An accepted override makes Qt send the key as an ordinary press instead of triggering a
        // shortcut.
        e->accept();
        return true;
    default:
        return QWidget::event(e);
    }
}

// Only copies finished pixels to the screen. The window draws into its surface in answer to
// WM_PAINT, so an exposed area costs no message.
void WindowWidget::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    WndData* d = data_of(owner);
    if (!d) {
        p.fillRect(e->rect(), Qt::black);
        return;
    }
    p.drawImage(e->rect(), d->surface, e->rect());
}

void WindowWidget::mousePressEvent(QMouseEvent* e)
{
    // Starts from the left button; buttons other than right and middle are reported as left too.
    // The release and double-click handlers below do the same.
    UINT m = WM_LBUTTONDOWN;
    if (e->button() == Qt::RightButton)
        m = WM_RBUTTONDOWN;
    else if (e->button() == Qt::MiddleButton)
        m = WM_MBUTTONDOWN;
    mouse_input(this, e, m);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* e)
{
    UINT m = WM_LBUTTONUP;
    if (e->button() == Qt::RightButton)
        m = WM_RBUTTONUP;
    else if (e->button() == Qt::MiddleButton)
        m = WM_MBUTTONUP;
    mouse_input(this, e, m);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    UINT m = WM_LBUTTONDBLCLK;
    if (e->button() == Qt::RightButton)
        m = WM_RBUTTONDBLCLK;
    else if (e->button() == Qt::MiddleButton)
        m = WM_MBUTTONDBLCLK;
    mouse_input(this, e, m);
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e)
{
    mouse_input(this, e, WM_MOUSEMOVE);
}

void WindowWidget::wheelEvent(QWheelEvent* e)
{
    wheel_input(this, e);
}

// Only top-level windows change geometry behind the layer's back (the user or
// the window manager moved or sized them).
void WindowWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    WndData* d = data_of(owner);
    // applying_geometry marks a change SetWindowPos is making itself; answering it would send the
    // messages twice.
    if (!d || applying_geometry || !isWindow())
        return;
    // Qt may hold back the resize event of a hidden widget until it is shown, when the guard flag
    // is no longer set. The comparison stops that late echo.
    if (width() == width_of(d->rect) && height() == height_of(d->rect))
        return;
    owner->SetWindowPos(nullptr, 0, 0, width(), height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowWidget::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    WndData* d = data_of(owner);
    if (!d || applying_geometry || !isWindow())
        return;
    // geometry() leaves out the window frame, which matches rect: it describes the client area.
    const QPoint p = geometry().topLeft();
    if (p.x() == d->rect.left && p.y() == d->rect.top)
        return;
    owner->SetWindowPos(nullptr, p.x(), p.y(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowWidget::closeEvent(QCloseEvent* e)
{
    // The window decides in its WM_CLOSE handler; by default it destroys
    // itself. A grayed close command asks nothing.
    e->ignore();
    // Posted instead of sent, so the handler runs from the message queue and not inside Qt's close
    // event.
    if (owner && owner->m_hWnd && !(owner->d_ && owner->d_->closeGrayed))
        ::PostMessage(owner->m_hWnd, WM_CLOSE, 0, 0);
}

} // namespace gui

using gui::data_of;
using gui::deliver;
using gui::ui;
using gui::WndData;

// ---------------------------------------------------------------------------
// CWnd

struct CWnd::ModalState {
    // Null until the loop object exists and again after it has ended. The whole state lives on the
    // stack of RunModalLoop, with modal_ pointing to it.
    QEventLoop* loop = nullptr;
    int result = -1;
    // Remembers an end requested before the loop started, which RunModalLoop then does not enter.
    bool ending = false;
};

// Markers without a window. SetWindowPos tells them apart by address, since their handles are all
// null.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

CWnd::CWnd() : alive_(std::make_shared<bool>(true)) {}

// The derived part of the object is already gone here, so messages sent from this point reach only
// the handlers of CWnd. A class that needs its own OnDestroy must destroy the window earlier.
CWnd::~CWnd()
{
    if (d_) {
        if (!d_->destroying)
            DestroyWindow();
        else
            detach(false); // deleted by a handler while its window was being destroyed
    }
    // Whichever way was taken, no handle may be left pointing at this object.
    if (d_)
        detach(false);
    *alive_ = false;
}

// Gives null for a handle that is null, unknown or already destroyed. The pointer may be used only
// until the next call that can destroy the window.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    HandleTable& t = handles();
    std::lock_guard<std::mutex> lock(t.m);
    auto it = t.map.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == t.map.end() ? nullptr : it->second;
}

// An override may change the fields of the structure, which CreateEx reads back, or return FALSE
// to cancel the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

// The last call for a window, made after its record and handle are gone, so an override may delete
// the object.
void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void* createParams)
{
    return CreateEx(0, className, windowName, style, rect, parent, id, createParams);
}

// Creates the record, the widget and the handle, then sends WM_CREATE, WM_SIZE and WM_MOVE and
// finally shows the window. Fails when this object already has a window, when there is no
// QApplication, or off the UI thread.
BOOL CWnd::CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* createParams)
{
    if (d_ || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !gui::is_ui_thread())
        return FALSE;

    // These copies must outlive cs, which points into them while PreCreateWindow and WM_CREATE
    // run.
    const std::wstring klass = className ? className : L"Window";
    const std::wstring name = windowName ? windowName : L"";
    CREATESTRUCT cs;
    cs.lpCreateParams = createParams;
    cs.hMenu = id;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = name.c_str();
    cs.lpszClass = klass.c_str();
    cs.dwExStyle = exStyle;
    if (!PreCreateWindow(cs))
        return FALSE;

    // Read back because PreCreateWindow may have changed it; the parent handle below is taken from
    // cs for the same reason.
    style = static_cast<DWORD>(cs.style);
    CWnd* parentWnd = FromHandle(cs.hwndParent);
    const bool child = (style & WS_CHILD) != 0;
    if (child && !data_of(parentWnd))
        return FALSE;

    auto d = std::make_unique<WndData>();
    d->style = style & ~WS_VISIBLE; // shown after WM_CREATE, as Windows does
    d->exStyle = cs.dwExStyle;
    // As on Windows, the menu field carries the control id for a child window.
    d->id = child ? static_cast<int>(cs.hMenu) : 0;
    d->text = cs.lpszName ? cs.lpszName : L"";
    d->className = cs.lpszClass ? cs.lpszClass : klass;
    d->rect = RECT{cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0)};
    // A child stores its parent. Any other window stores as owner the top-level window around the
    // given parent, so passing a control as parent still gives a sensible owner.
    if (child)
        d->parent = parentWnd->m_hWnd;
    else if (parentWnd)
        d->owner = gui::toplevel_of(parentWnd) ? gui::toplevel_of(parentWnd)->m_hWnd : nullptr;
    d->surface = blank_surface(width_of(d->rect), height_of(d->rect));

    Qt::WindowFlags flags = Qt::Widget;
    if (!child) {
        flags = Qt::Window;
        // WS_CAPTION consists of two bits, so the whole mask is compared; a border alone does not
        // earn a title bar.
        if ((style & WS_POPUP) || (style & WS_CAPTION) != WS_CAPTION)
            flags |= Qt::FramelessWindowHint;
    }
    // A child widget is owned by its parent's widget. Top-level widgets get no Qt parent; their
    // owner is known to the record only.
    auto* widget = new gui::WindowWidget(this, child ? data_of(parentWnd)->widget : nullptr, flags);
    widget->applying_geometry = true;
    widget->setGeometry(to_qrect(d->rect));
    widget->applying_geometry = false;
    widget->hide(); // stays hidden with its parent until shown
    if (child)
        widget->lower(); // a new child goes to the bottom of the z-order
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    if (!child)
        widget->setWindowTitle(QString::fromStdWString(d->text));
    d->widget = widget;
    // The record must be in place before the handle is published, so that a window found by handle
    // has its data.
    d_ = std::move(d);
    m_hWnd = gui::register_handle(this);
    // The list runs from top to bottom, so the newest window starts in front.
    if (!child)
        ui().toplevels.insert(ui().toplevels.begin(), m_hWnd);

    // Kept as a local: after a handler has destroyed the window, `this` may be deleted, and only
    // the handle can still be tested.
    const HWND self = m_hWnd;
    const LRESULT created = deliver(this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!::IsWindow(self))
        return FALSE;
    if (created == -1) {
        destroy_tree(false); // WM_NCDESTROY only, as for a failed creation on Windows
        return FALSE;
    }
    deliver(this, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(d_->rect), height_of(d_->rect)));
    if (!::IsWindow(self))
        return FALSE;
    deliver(this, WM_MOVE, 0, MAKELPARAM(d_->rect.left, d_->rect.top));
    if (!::IsWindow(self))
        return FALSE;
    // Uses the local style, since the record was stored without WS_VISIBLE. Had the bit been set
    // there, ShowWindow would see no change and do nothing.
    if (style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return ::IsWindow(self) ? TRUE : FALSE;
}

// The destroying flag turns away a second call made by a handler while the first is still at work.
BOOL CWnd::DestroyWindow()
{
    if (!d_ || d_->destroying)
        return FALSE;
    destroy_tree(true);
    return TRUE; // `this` may be gone now (PostNcDestroy)
}

// Takes the focus away from windows about to be hidden or destroyed. The parent gets it if it lies
// outside the set and accepts it; a disabled parent refuses, and then no window has the focus.
// Focus handlers run here, so callers must check their window afterwards.
void CWnd::move_focus_out_of(const std::vector<HWND>& windows)
{
    auto inside = [&](HWND h) { return h && std::find(windows.begin(), windows.end(), h) != windows.end(); };
    if (!inside(ui().focus))
        return;
    CWnd* parent = (d_->style & WS_CHILD) ? FromHandle(d_->parent) : nullptr;
    if (parent && !inside(parent->m_hWnd))
        parent->SetFocus();
    if (inside(ui().focus))
        ::SetFocus(nullptr);
}

// rect is in the parent's client coordinates, the same as d_->rect. A top-level window has no
// parent area to repaint.
void CWnd::invalidate_parent_area(const RECT& rect)
{
    if (!(d_->style & WS_CHILD))
        return;
    if (CWnd* parent = FromHandle(d_->parent))
        parent->InvalidateRect(&rect, TRUE);
}

// Tears down this window and its descendants: hide, give up focus and capture, stop loops and
// timers, send WM_DESTROY from the top down, then WM_NCDESTROY and detach from the bottom up. The
// set is remembered as handles, because handlers may destroy members of it on the way.
void CWnd::destroy_tree(bool send_destroy)
{
    d_->destroying = true;
    std::vector<CWnd*> all = gui::subtree_of(this);
    std::vector<HWND> hs;
    for (CWnd* w : all)
        hs.push_back(w->m_hWnd);

    if (d_->style & WS_VISIBLE) {
        d_->widget->hide();
        invalidate_parent_area(d_->rect);
    }
    move_focus_out_of(hs);
    if (std::find(hs.begin(), hs.end(), ui().capture) != hs.end())
        ::ReleaseCapture();
    for (HWND h : hs) {
        CWnd* w = FromHandle(h);
        // w may be null here, if a focus or capture handler destroyed the window; both calls
        // accept that.
        gui::abandon_modal_loop(w);
        gui::stop_window_timers(w);
    }

    if (send_destroy) {
        for (HWND h : hs) {
            CWnd* w = FromHandle(h);
            WndData* d = data_of(w);
            // The flag keeps WM_DESTROY to one per window, even when a handler destroys a child
            // that is also in this list.
            if (!d || d->destroy_sent)
                continue;
            d->destroy_sent = true;
            deliver(w, WM_DESTROY, 0, 0);
        }
    }
    // Children first; this window comes last, and may be deleted by its
    // PostNcDestroy, so nothing touches it afterwards.
    for (auto it = hs.rbegin(); it != hs.rend(); ++it) {
        CWnd* w = FromHandle(*it);
        WndData* d = data_of(w);
        // A descendant already being destroyed has its own destroy_tree further up the call stack,
        // which will finish it.
        if (!d || (w != this && d->destroying))
            continue;
        deliver(w, WM_NCDESTROY, 0, 0);
        // Looked up again, since the WM_NCDESTROY handler may have deleted the object.
        if (CWnd* again = FromHandle(*it))
            again->detach(true);
    }
}

// Cuts the tie between the object and its window. No messages are sent; descendants still attached
// are cut off the same way, without PostNcDestroy. Calling it without a window does nothing.
void CWnd::detach(bool call_post_nc_destroy)
{
    if (!d_)
        return;
    // Windows of children that are still attached go first: their widgets
    // belong to this one.
    for (CWnd* c : gui::children_of(this))
        c->detach(false);
    const HWND h = m_hWnd;
    gui::stop_window_timers(this);
    gui::abandon_modal_loop(this);
    // From here on ::IsWindow(h) is false, which is how callers further up the stack learn that
    // the window is gone.
    gui::unregister_handle(h);
    gui::forget_window(h);
    if (gui::WindowWidget* w = d_->widget) {
        // Cleared first, so that the widget's destructor does not call back into this object.
        w->owner = nullptr;
        w->hide();
        w->setParent(nullptr);
        // Deferred, because this may run inside one of the widget's own event handlers.
        w->deleteLater();
    }
    d_.reset();
    m_hWnd = nullptr;
    // Must stay last: an override may delete this object.
    if (call_post_nc_destroy)
        PostNcDestroy();
}

// ---------------------------------------------------------------------------
// Messages

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Goes through the global function, which hands calls from other threads over to the UI thread.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return FALSE;
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// The pointer goes into the stack's storage and may become invalid when a nested message is
// pushed.
const MSG* CWnd::GetCurrentMessage()
{
    auto& cur = ui().current;
    return cur.empty() ? nullptr : &cur.back();
}

// Passes the message being handled on to DefWindowProc with its original parameters; arguments a
// handler has changed are not seen. Outside a message it returns 0.
LRESULT CWnd::Default()
{
    const MSG* m = GetCurrentMessage();
    if (!m)
        return 0;
    // Copied because default processing may deliver further messages and so move the stack.
    const MSG copy = *m;
    return DefWindowProc(copy.message, copy.wParam, copy.lParam);
}

// Unpacks the parameters and calls the handler for the message; what is not listed, or a command
// OnCommand declines, goes to DefWindowProc. For keys, an lParam of 0x014B0001 splits into repeat
// 1 and flags 0x014B, with the scan code in the low byte.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT keyFlags = HIWORD(static_cast<uintptr_t>(lParam));
    const UINT repeat = LOWORD(static_cast<uintptr_t>(lParam));
    switch (message) {
    case WM_CREATE:
        // A result of -1 makes CreateEx undo the creation.
        return OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_NCDESTROY:
        OnNcDestroy();
        return 0;
    case WM_SIZE:
        // Sizes are taken as unsigned words, while the position of WM_MOVE is signed, because a
        // window can lie left of or above its origin.
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),
               HIWORD(static_cast<uintptr_t>(lParam)));
        return 0;
    case WM_MOVE:
        OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
    case WM_TIMER: {
        // A tick asked for from another thread counts only while the timer
        // still runs.
        const gui::WndData* d = gui::data_of(this);
        if (lParam == gui::kTickWhileTimerRuns && (d == nullptr || d->timers.count(wParam) == 0))
            return 0;
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    }
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), repeat, keyFlags);
        return 0;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), repeat, keyFlags);
        return 0;
    case WM_SYSKEYDOWN:
        OnSysKeyDown(static_cast<UINT>(wParam), repeat, keyFlags);
        return 0;
    case WM_SYSKEYUP:
        OnSysKeyUp(static_cast<UINT>(wParam), repeat, keyFlags);
        return 0;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), repeat, keyFlags);
        return 0;
    case WM_SYSCHAR:
        OnSysChar(static_cast<UINT>(wParam), repeat, keyFlags);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_RBUTTONDBLCLK:
        OnRButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        // The low word holds the key state and the high word the signed turn of the wheel.
        return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), CPoint(lParam));
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return 0;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

// The standard reaction to a message, which keeps the record up to date and sends follow-up
// messages. A message without a rule here gives 0.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler may destroy its window and then still call Default.
    if (!d_)
        return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        d_->text = text ? text : L"";
        if (!(d_->style & WS_CHILD))
            d_->widget->setWindowTitle(QString::fromStdWString(d_->text));
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        const std::size_t capacity = static_cast<std::size_t>(wParam);
        if (!buffer || capacity == 0)
            return 0;
        // The capacity includes the terminator: with 4, the text "Hello" is stored as "Hel" and 3
        // is returned.
        const std::size_t n = std::min(capacity - 1, d_->text.size());
        std::wmemcpy(buffer, d_->text.data(), n);
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(d_->text.size());
    case WM_SETFONT:
        d_->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            Invalidate();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(d_->font);
    case WM_CTLCOLORSTATIC:
        // Reflected to the control that asks, which may answer its own colours.
        if (CWnd* control = FromHandle(reinterpret_cast<HWND>(lParam)); control && control != this)
            return control->SendMessage(WM_REFLECT_BASE + message, wParam, lParam);
        return 0;
    case WM_SETREDRAW:
        d_->redraw = wParam != 0;
        // Parts invalidated before redraw was switched off are still pending. InvalidateRect
        // ignores requests made while it is off, so those are not caught up.
        if (d_->redraw && !d_->update.isEmpty())
            gui::request_paint_pass();
        return 0;
    // WM_MOVE and WM_SIZE are made here from the real rectangle. An override of OnWindowPosChanged
    // that does not call the base gets neither.
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        const HWND self = m_hWnd;
        if (!(wp->flags & (SWP_NOMOVE | kNoClientMove)))
            deliver(this, WM_MOVE, 0, MAKELPARAM(d_->rect.left, d_->rect.top));
        // The WM_MOVE handler may have destroyed the window, and d_ with it.
        if (!::IsWindow(self))
            return 0;
        if (!(wp->flags & (SWP_NOSIZE | kNoClientSize)))
            deliver(this, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(d_->rect), height_of(d_->rect)));
        return 0;
    }
    // Climbs from child to parent until a handler takes it or a top-level window ends the chain.
    case WM_MOUSEWHEEL:
        if (d_->style & WS_CHILD)
            if (CWnd* parent = FromHandle(d_->parent))
                return deliver(parent, message, wParam, lParam);
        return 0;
    case WM_PAINT: {
        CPaintDC dc(this);
        return 0;
    }
    default:
        return 0;
    }
}

// This and the base handlers below hand the message to Default. An override that calls its base
// version therefore gets the standard reaction, with the parameters as they were sent.
int CWnd::OnCreate(LPCREATESTRUCT)
{
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // Default has no rule for erasing and returns 0, meaning that the background was not erased.
    return static_cast<BOOL>(Default());
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnClose()
{
    // The default for WM_CLOSE destroys the window, so this object may be gone when the call
    // returns.
    Default();
}
BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
    // FALSE sends the command on to DefWindowProc.
    return FALSE;
}

// ---------------------------------------------------------------------------
// Placement

BOOL CWnd::IsWindow() const
{
    return d_ ? TRUE : FALSE;
}

// Follows the Windows rule: the parent of a child, the owner of a popup, null for any other
// window.
CWnd* CWnd::GetParent() const
{
    if (!d_)
        return nullptr;
    if (d_->style & WS_CHILD)
        return FromHandle(d_->parent);
    return (d_->style & WS_POPUP) ? FromHandle(d_->owner) : nullptr;
}

// An owner set by SetOwner comes first. If that window no longer exists its handle finds nothing,
// and the owner from creation or the parent is used.
CWnd* CWnd::GetOwner() const
{
    if (CWnd* owner = FromHandle(m_hWndOwner))
        return owner;
    if (d_ && !(d_->style & WS_CHILD))
        return FromHandle(d_->owner);
    return GetParent();
}

void CWnd::SetOwner(CWnd* owner)
{
    m_hWndOwner = owner ? owner->m_hWnd : nullptr;
}

// Returns the state before the call. The close box stays visible, but closeEvent drops the request
// while the command is off.
bool CWnd::EnableCloseCommand(bool enabled)
{
    if (!d_)
        return true;
    const bool before = !d_->closeGrayed;
    d_->closeGrayed = !enabled;
    return before;
}

bool CWnd::IsCloseCommandEnabled() const
{
    return !(d_ && d_->closeGrayed);
}

// True at any depth below this window, but not for the window itself. The climb stops at the first
// window without WS_CHILD, so owned popups do not count.
BOOL CWnd::IsChild(const CWnd* wnd) const
{
    if (!d_)
        return FALSE;
    for (const WndData* d = data_of(wnd); d && (d->style & WS_CHILD);) {
        if (d->parent == m_hWnd)
            return TRUE;
        d = data_of(FromHandle(d->parent));
    }
    return FALSE;
}

DWORD CWnd::GetStyle() const
{
    return d_ ? d_->style : 0;
}

// Returns FALSE when the bits already stand as asked, not only when there is no window.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    if (!d_)
        return FALSE;
    const DWORD old = d_->style;
    const DWORD now = (old & ~remove) | add;
    if (now == old)
        return FALSE;
    // Visibility and enabling keep the widget in step with the bits.
    constexpr DWORD kStateBits = WS_VISIBLE | WS_DISABLED;
    // Visibility and enabling keep their old bits for now, because EnableWindow compares with the
    // record and would otherwise see no change.
    d_->style = (now & ~kStateBits) | (old & kStateBits);
    if ((now ^ old) & WS_DISABLED)
        EnableWindow((now & WS_DISABLED) ? FALSE : TRUE);
    // Tested again because the WM_ENABLE handler may have destroyed the window. The visible bit is
    // set directly, without WM_SHOWWINDOW.
    if (d_ && ((now ^ old) & WS_VISIBLE)) {
        d_->style = (d_->style & ~WS_VISIBLE) | (now & WS_VISIBLE);
        d_->widget->setVisible((now & WS_VISIBLE) != 0);
    }
    return TRUE;
}

int CWnd::GetDlgCtrlID() const
{
    return d_ ? d_->id : 0;
}

int CWnd::SetDlgCtrlID(int id)
{
    if (!d_)
        return 0;
    const int old = d_->id;
    d_->id = id;
    return old;
}

// Searches direct children only; if two share an id, the one higher in the z-order is found.
CWnd* CWnd::GetDlgItem(int id) const
{
    for (CWnd* c : gui::children_of(this))
        if (data_of(c)->id == id)
            return c;
    return nullptr;
}

// Siblings are ordered from top to bottom, so GW_HWNDNEXT gives the window below this one and
// GW_HWNDPREV the one above. Past either end the result is null.
CWnd* CWnd::GetWindow(UINT relation) const
{
    if (!d_)
        return nullptr;
    if (relation == GW_CHILD) {
        std::vector<CWnd*> kids = gui::children_of(this);
        return kids.empty() ? nullptr : kids.front();
    }
    if (relation == GW_OWNER)
        return (d_->style & WS_CHILD) ? nullptr : FromHandle(d_->owner);

    std::vector<CWnd*> siblings;
    if (d_->style & WS_CHILD) {
        siblings = gui::children_of(FromHandle(d_->parent));
    } else {
        for (HWND h : ui().toplevels)
            if (CWnd* w = FromHandle(h))
                siblings.push_back(w);
    }
    if (siblings.empty())
        return nullptr;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

// Walks the children in z-order. CreateEx puts a new child at the bottom, so this is the order of
// creation unless windows were restacked. When no other child qualifies, ctl comes back.
CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, BOOL previous) const
{
    std::vector<CWnd*> kids = gui::children_of(this);
    if (kids.empty())
        return nullptr;
    if (previous)
        std::reverse(kids.begin(), kids.end());
    auto start = std::find(kids.begin(), kids.end(), ctl);
    const std::size_t n = kids.size();
    // Starts after ctl and wraps round: with A, B, C and ctl B, first is 2, and C then A are tried
    // before the loop meets B. An unknown ctl starts at the front.
    const std::size_t first = start == kids.end() ? 0 : static_cast<std::size_t>(start - kids.begin()) + 1;
    for (std::size_t i = 0; i < n; ++i) {
        CWnd* c = kids[(first + i) % n];
        if (c == ctl)
            break;
        const DWORD s = data_of(c)->style;
        if ((s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED))
            return c;
    }
    return ctl;
}

// Replaces the surface by one of the new size, keeping the old pixels that still fit; added area
// is white. The QImage member itself stays in place, so a pointer from GetSurface still leads to
// the current surface.
void CWnd::set_client_size(int cx, int cy)
{
    QImage next = blank_surface(cx, cy);
    if (!next.isNull() && !d_->surface.isNull()) {
        QPainter p(&next);
        p.drawImage(QPoint(0, 0), d_->surface);
    }
    d_->surface = std::move(next);
    d_->update &= QRect(0, 0, cx, cy);
    // What lay beyond the new size is gone with its pixels.
    const QRect far(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21);
    gui::text_log_covered(&d_->surface, QRegion(far) - QRegion(0, 0, std::max(cx, 0), std::max(cy, 0)));
}

// Moves, sizes, restacks, shows or hides in one call. WM_WINDOWPOSCHANGING goes out first and may
// alter the request; then record, widget, surface and z-order are brought in line, and
// WM_WINDOWPOSCHANGED reports the result, even if nothing changed.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!d_)
        return FALSE;
    const HWND self = m_hWnd;
    WINDOWPOS wp;
    wp.hwnd = self;
    wp.hwndInsertAfter = insertAfter ? insertAfter->m_hWnd : HWND_TOP;
    if (insertAfter == &wndTop)
        wp.hwndInsertAfter = HWND_TOP;
    else if (insertAfter == &wndBottom)
        wp.hwndInsertAfter = HWND_BOTTOM;
    else if (insertAfter == &wndTopMost)
        wp.hwndInsertAfter = HWND_TOPMOST;
    else if (insertAfter == &wndNoTopMost)
        wp.hwndInsertAfter = HWND_NOTOPMOST;
    wp.x = x;
    wp.y = y;
    wp.cx = cx;
    wp.cy = cy;
    wp.flags = flags;
    deliver(this, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!::IsWindow(self))
        return FALSE;
    // The handler may have changed the flags as well as the position and size.
    flags = wp.flags;

    const RECT old = d_->rect;
    RECT next = old;
    if (!(flags & SWP_NOMOVE)) {
        next.left = wp.x;
        next.top = wp.y;
    }
    const int w = (flags & SWP_NOSIZE) ? width_of(old) : std::max(wp.cx, 0);
    const int h = (flags & SWP_NOSIZE) ? height_of(old) : std::max(wp.cy, 0);
    next.right = next.left + w;
    next.bottom = next.top + h;
    // Compared with the old rectangle, since a request may ask for what is already there.
    const bool moved = next.left != old.left || next.top != old.top;
    const bool sized = w != width_of(old) || h != height_of(old);

    if (!(flags & SWP_NOZORDER)) {
        const HWND after = wp.hwndInsertAfter;
        const bool child = (d_->style & WS_CHILD) != 0;
        auto& tops = ui().toplevels;
        // The topmost variants are treated as a plain move to the top.
        if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
            d_->widget->raise();
            if (!child) {
                tops.erase(std::remove(tops.begin(), tops.end(), self), tops.end());
                tops.insert(tops.begin(), self);
            }
        } else if (after == HWND_BOTTOM) {
            d_->widget->lower();
            if (!child) {
                tops.erase(std::remove(tops.begin(), tops.end(), self), tops.end());
                tops.push_back(self);
            }
        } else if (CWnd* a = FromHandle(after); a && a != this && data_of(a)) {
            d_->widget->stackUnder(data_of(a)->widget);
            if (!child) {
                tops.erase(std::remove(tops.begin(), tops.end(), self), tops.end());
                // This window was taken out first, so the position found is right: with A, B, C,
                // putting C after A gives A, B and then A, C, B. If the other window is not in the
                // list, this one goes to the end.
                auto pos = std::find(tops.begin(), tops.end(), after);
                tops.insert(pos == tops.end() ? pos : pos + 1, self);
            }
        }
    }

    if (moved || sized) {
        d_->rect = next;
        d_->widget->applying_geometry = true;
        d_->widget->setGeometry(to_qrect(next));
        d_->widget->applying_geometry = false;
        // The surface is exchanged before invalidating, so that repainting meets an image of the
        // new size.
        if (sized)
            set_client_size(w, h);
        if (!(flags & SWP_NOREDRAW)) {
            if (sized)
                Invalidate(TRUE);
            if (d_->style & WS_VISIBLE) {
                // Only the part of the parent that the window no longer covers needs repainting:
                // moving 0..100 right by 10 uncovers 0..10. The window's own pixels travel with
                // its surface.
                QRegion uncovered = QRegion(to_qrect(old)) - QRegion(to_qrect(next));
                for (const QRect& r : uncovered)
                    invalidate_parent_area(to_rect(r));
            }
        }
    }

    if ((flags & SWP_SHOWWINDOW) && !(d_->style & WS_VISIBLE)) {
        d_->style |= WS_VISIBLE;
        d_->widget->show();
        for (CWnd* win : gui::subtree_of(this))
            win->Invalidate(TRUE);
    } else if ((flags & SWP_HIDEWINDOW) && (d_->style & WS_VISIBLE)) {
        std::vector<HWND> hs;
        for (CWnd* win : gui::subtree_of(this))
            hs.push_back(win->m_hWnd);
        move_focus_out_of(hs);
        // Moving the focus runs handlers that may have destroyed this window.
        if (!d_)
            return FALSE;
        d_->style &= ~WS_VISIBLE;
        d_->widget->hide();
        invalidate_parent_area(d_->rect);
    }

    if (!moved)
        wp.flags |= kNoClientMove;
    if (!sized)
        wp.flags |= kNoClientSize;
    // Reports the rectangle actually reached, including values the caller left out through
    // SWP_NOMOVE or SWP_NOSIZE.
    wp.x = d_->rect.left;
    wp.y = d_->rect.top;
    wp.cx = width_of(d_->rect);
    wp.cy = height_of(d_->rect);
    deliver(this, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::BringWindowToTop()
{
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns the visibility from before the call. A command other than SW_HIDE simply shows the
// window, and a call that changes nothing sends no message.
BOOL CWnd::ShowWindow(int cmd)
{
    if (!d_)
        return FALSE;
    const bool was = (d_->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    if (show == was)
        return was ? TRUE : FALSE;
    const HWND self = m_hWnd;
    // Sent while the style still has its old value, so the handler sees the state before the
    // change.
    deliver(this, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!::IsWindow(self))
        return was ? TRUE : FALSE;
    if (show) {
        d_->style |= WS_VISIBLE;
        d_->widget->show();
        for (CWnd* w : gui::subtree_of(this))
            w->Invalidate(TRUE);
    } else {
        std::vector<HWND> hs;
        for (CWnd* w : gui::subtree_of(this))
            hs.push_back(w->m_hWnd);
        move_focus_out_of(hs);
        // The window was visible, or this branch would not run, hence TRUE.
        if (!::IsWindow(self))
            return TRUE;
        d_->style &= ~WS_VISIBLE;
        d_->widget->hide();
        invalidate_parent_area(d_->rect);
    }
    return was ? TRUE : FALSE;
}

// A window counts as visible only if its ancestors up to the top-level window are visible too.
BOOL CWnd::IsWindowVisible() const
{
    for (const CWnd* w = this; w;) {
        const WndData* d = data_of(w);
        if (!d || !(d->style & WS_VISIBLE))
            return FALSE;
        if (!(d->style & WS_CHILD))
            return TRUE;
        w = FromHandle(d->parent);
    }
    return FALSE;
}

// Returns whether the window was disabled before. WM_ENABLE is sent only on a real change, after
// record and widget have been updated.
BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!d_)
        return FALSE;
    const bool wasDisabled = (d_->style & WS_DISABLED) != 0;
    const HWND self = m_hWnd;
    if (enable && wasDisabled) {
        d_->style &= ~WS_DISABLED;
        d_->widget->setEnabled(true);
        deliver(this, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        d_->style |= WS_DISABLED;
        d_->widget->setEnabled(false);
        // A disabled window can have neither the focus nor the capture.
        if (ui().focus == self)
            ::SetFocus(nullptr);
        // The capture is taken away from a descendant too, since it could otherwise go on
        // receiving the mouse under a disabled parent.
        CWnd* cap = FromHandle(ui().capture);
        if (::IsWindow(self) && cap && (cap == this || IsChild(cap)))
            ::ReleaseCapture();
        if (::IsWindow(self))
            deliver(this, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

// Looks at this window's own bit only; SetFocus, by contrast, checks the ancestors as well.
BOOL CWnd::IsWindowEnabled() const
{
    return d_ && !(d_->style & WS_DISABLED) ? TRUE : FALSE;
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (!rect)
        return;
    *rect = d_ ? RECT{0, 0, width_of(d_->rect), height_of(d_->rect)} : RECT{};
}

// The layer keeps no separate frame area, so this rectangle has the size of the client area.
void CWnd::GetWindowRect(RECT* rect) const
{
    if (!rect)
        return;
    if (!d_) {
        *rect = RECT{};
        return;
    }
    const POINT o = client_origin(this);
    *rect = RECT{o.x, o.y, o.x + width_of(d_->rect), o.y + height_of(d_->rect)};
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    if (!d_ || !placement)
        return FALSE;
    placement->flags = 0;
    placement->showCmd = (d_->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = d_->rect;
    return TRUE;
}

void CWnd::ClientToScreen(POINT* point) const
{
    if (!point || !d_)
        return;
    const POINT o = client_origin(this);
    point->x += o.x;
    point->y += o.y;
}

void CWnd::ClientToScreen(RECT* rect) const
{
    if (!rect || !d_)
        return;
    const POINT o = client_origin(this);
    OffsetRect(rect, o.x, o.y);
}

// The exact reverse of ClientToScreen. Without a window the point stays unchanged.
void CWnd::ScreenToClient(POINT* point) const
{
    if (!point || !d_)
        return;
    const POINT o = client_origin(this);
    point->x -= o.x;
    point->y -= o.y;
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (!rect || !d_)
        return;
    const POINT o = client_origin(this);
    OffsetRect(rect, -o.x, -o.y);
}

// Sent as a message so that a window can react to its own text changing. Reading the text back
// does not send one.
void CWnd::SetWindowText(const wchar_t* text)
{
    if (d_)
        SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L""));
}

int CWnd::GetWindowText(wchar_t* buffer, int capacity) const
{
    if (!buffer || capacity <= 0)
        return 0;
    const std::wstring text = WindowText();
    const std::size_t n = std::min(static_cast<std::size_t>(capacity - 1), text.size());
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

int CWnd::GetWindowTextLength() const
{
    return d_ ? static_cast<int>(d_->text.size()) : 0;
}

std::wstring CWnd::WindowText() const
{
    return d_ ? d_->text : std::wstring();
}

std::wstring CWnd::GetClassNameText() const
{
    return d_ ? d_->className : std::wstring();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // Null is allowed and clears the stored font.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    if (!d_ || !d_->font)
        return nullptr;
    return CFont::FromHandle(reinterpret_cast<HFONT>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT)));
}

// ---------------------------------------------------------------------------
// Painting

void CWnd::Invalidate(BOOL erase)
{
    InvalidateRect(nullptr, erase);
}

// Null means the whole client area. Requests are dropped while redraw is off, and what lies
// outside the client is cut away.
void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    if (!d_ || !d_->redraw)
        return;
    const QRect client(0, 0, width_of(d_->rect), height_of(d_->rect));
    const QRect r = rect ? to_qrect(*rect) & client : client;
    if (r.isEmpty())
        return;
    d_->update |= r;
    // One erasing request marks the whole pending region; a later call without erase does not take
    // that back.
    if (erase)
        d_->erase = true;
    gui::request_paint_pass();
}

void CWnd::ValidateRect(const RECT* rect)
{
    if (!d_)
        return;
    if (!rect) {
        d_->update = QRegion();
        d_->erase = false;
        return;
    }
    // The erase mark stays, because other parts may still be pending.
    d_->update -= to_qrect(*rect);
}

BOOL CWnd::GetUpdateRect(RECT* rect, BOOL)
{
    if (!d_) {
        if (rect)
            *rect = RECT{};
        return FALSE;
    }
    if (rect)
        *rect = to_rect(d_->update.boundingRect());
    // Only asks: the region stays pending, and the rectangle is the box around it.
    return d_->update.isEmpty() ? FALSE : TRUE;
}

// Paints this window and its descendants at once instead of waiting for the next pass, and puts
// the result on the screen before returning.
void CWnd::UpdateWindow()
{
    if (!d_)
        return;
    std::vector<HWND> hs;
    for (CWnd* w : gui::subtree_of(this))
        hs.push_back(w->m_hWnd);
    for (HWND h : hs) {
        CWnd* w = FromHandle(h);
        WndData* d = data_of(w);
        if (!d || !d->redraw || d->update.isEmpty() || !w->IsWindowVisible())
            continue;
        deliver(w, WM_PAINT, 0, 0);
        if (WndData* d2 = data_of(FromHandle(h))) {
            d2->update = QRegion();
            d2->erase = false;
            FromHandle(h)->PresentSurface(nullptr, true);
        }
    }
}

void CWnd::SetRedraw(BOOL redraw)
{
    SendMessage(WM_SETREDRAW, redraw, 0);
}

// Shifts the pixels inside the limit and invalidates what is uncovered. With a client 100 wide and
// dx -10, the target is 0..90, filled from 10..100, and 90..100 is repainted.
void CWnd::ScrollWindow(int dx, int dy, const RECT* scroll, const RECT* clip)
{
    if (!d_)
        return;
    const QRect client(0, 0, width_of(d_->rect), height_of(d_->rect));
    const QRect area = (scroll ? to_qrect(*scroll) : client) & client;
    const QRect limit = (clip ? to_qrect(*clip) & client : client) & area;
    if (limit.isEmpty())
        return;
    const QRect moved = limit.translated(dx, dy) & limit;
    if (!moved.isEmpty() && !d_->surface.isNull()) {
        // Source and target overlap in the same image, so the source is copied out first.
        const QImage copy = d_->surface.copy(moved.translated(-dx, -dy));
        QPainter p(&d_->surface);
        p.drawImage(moved.topLeft(), copy);
    }
    // Pending invalid parts move with the pixels.
    const QRegion pending = d_->update & limit;
    d_->update = (d_->update - limit) | (pending.translated(dx, dy) & limit);
    const QRegion uncovered = QRegion(limit) - QRegion(moved);
    for (const QRect& r : uncovered) {
        const RECT rr = to_rect(r);
        InvalidateRect(&rr, TRUE);
    }
    // Children move along only when the whole client area scrolls.
    if (!scroll) {
        for (CWnd* c : gui::children_of(this)) {
            const RECT cr = data_of(c)->rect;
            c->SetWindowPos(nullptr, cr.left + dx, cr.top + dy, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    PresentSurface(nullptr, false);
}

QImage* CWnd::GetSurface()
{
    return d_ ? &d_->surface : nullptr;
}

// Hands out the pending region and clears it in one step, before any drawing, so a later
// InvalidateRect counts as new work.
bool CWnd::BeginPaintRegion(QRegion* region, bool* erase)
{
    if (!d_)
        return false;
    if (region)
        *region = d_->update;
    if (erase)
        *erase = d_->erase;
    d_->update = QRegion();
    d_->erase = false;
    return true;
}

void CWnd::PresentSurface(const RECT* rect, bool now)
{
    if (!d_ || !d_->widget)
        return;
    const QRect r = rect ? to_qrect(*rect) : QRect(0, 0, width_of(d_->rect), height_of(d_->rect));
    if (r.isEmpty())
        return;
    // repaint() runs paintEvent before it returns, while update() lets Qt do it later and merge
    // requests.
    if (now && d_->widget->isVisible())
        d_->widget->repaint(r);
    else
        d_->widget->update(r);
}

// ---------------------------------------------------------------------------
// Timers, focus, capture

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*)
{
    if (!d_)
        return 0;
    d_->timers.insert(id);
    gui::timer_source().start(m_hWnd, id, std::max(elapse, kUserTimerMinimum));
    // 0 would mean failure, so a timer with id 0 reports 1.
    return id ? id : 1;
}

// Dropping the id also silences a tick already asked for by another thread, which WindowProc
// checks against this set.
BOOL CWnd::KillTimer(UINT_PTR id)
{
    if (!d_ || !d_->timers.erase(id))
        return FALSE;
    gui::timer_source().stop(m_hWnd, id);
    return TRUE;
}

// Refused if this window or an ancestor is disabled. Null is therefore no proof of failure: it
// also comes back when no window had the focus before.
CWnd* CWnd::SetFocus()
{
    if (!d_)
        return nullptr;
    for (const CWnd* w = this; w;) {
        const WndData* d = data_of(w);
        if (!d || (d->style & WS_DISABLED))
            return nullptr;
        if (!(d->style & WS_CHILD))
            break;
        w = FromHandle(d->parent);
    }
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(ui().focus);
}

CWnd* CWnd::SetCapture()
{
    if (!d_)
        return nullptr;
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(ui().capture);
}

// The caller owns the result and must give it back to ReleaseDC, which deletes it.
CDC* CWnd::GetDC()
{
    return new CClientDC(this);
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    delete dc;
    return 1;
}

// ---------------------------------------------------------------------------
// Modal loops

int CWnd::RunModalLoop(DWORD flags)
{
    // A window can run only one modal loop at a time; a second call returns -1 at once.
    if (!d_ || modal_ || !gui::is_ui_thread())
        return -1;
    // Shares the flag that the destructor clears, so it can still be read if the object is deleted
    // during the loop.
    const std::shared_ptr<bool> alive = alive_;
    const HWND self = m_hWnd;
    ModalState state;
    modal_ = &state;

    if ((flags & MLF_SHOWONIDLE) && !(d_->style & WS_VISIBLE))
        ShowWindow(SW_SHOWNORMAL);

    // A top-level window is modal to the program's other top-level windows,
    // its owner among them, as a modal dialog is on Windows.
    std::vector<HWND> disabled;
    if (::IsWindow(self) && !(d_->style & WS_CHILD)) {
        // A copy, because the WM_ENABLE handlers may open, close or restack windows.
        const std::vector<HWND> tops = ui().toplevels;
        for (HWND h : tops) {
            CWnd* w = FromHandle(h);
            if (h == self || !w || !w->IsWindowEnabled())
                continue;
            w->EnableWindow(FALSE);
            // Only windows disabled here are remembered, so one that was disabled before stays so
            // afterwards.
            disabled.push_back(h);
        }
    }

    ui().modal.push_back(self);
    QEventLoop loop;
    state.loop = &loop;
    // Showing the window or disabling the others runs handlers, which may already have ended the
    // loop or destroyed the window.
    if (!state.ending && ::IsWindow(self))
        loop.exec();
    state.loop = nullptr;
    auto& stack = ui().modal;
    // Searches from the back to remove the newest entry, which need not be the last if loops end
    // out of order. std::next(it).base() is the forward iterator to the element it refers to.
    if (auto it = std::find(stack.rbegin(), stack.rend(), self); it != stack.rend())
        stack.erase(std::next(it).base());

    for (HWND h : disabled)
        if (CWnd* w = FromHandle(h))
            w->EnableWindow(TRUE);

    const int result = state.result;
    // The result came from the local state; the object itself may be touched only if it still
    // exists.
    if (*alive)
        modal_ = nullptr;
    return result;
}

// Only asks the loop to stop; RunModalLoop returns once the running handlers are done. The result
// is kept in modal_result_ even when no loop runs.
void CWnd::EndModalLoop(int result)
{
    modal_result_ = result;
    if (!modal_)
        return;
    modal_->result = result;
    modal_->ending = true;
    if (modal_->loop)
        modal_->loop->exit(result);
}

BOOL CWnd::ContinueModal() const
{
    return modal_ && !modal_->ending ? TRUE : FALSE;
}

namespace gui
{

// Ends the loop of a window being destroyed with -1. A loop already ending keeps the result given
// to EndModalLoop.
void abandon_modal_loop(CWnd* wnd)
{
    if (!wnd || !wnd->modal_ || wnd->modal_->ending)
        return;
    wnd->modal_->result = -1;
    wnd->modal_->ending = true;
    if (wnd->modal_->loop)
        wnd->modal_->loop->exit(-1);
}

// The innermost modal window that still exists; entries of destroyed windows remain on the stack
// until their loops return, and are skipped.
CWnd* current_modal_window()
{
    auto& stack = ui().modal;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (CWnd* w = CWnd::FromHandle(*it))
            return w;
    return nullptr;
}

} // namespace gui

// ---------------------------------------------------------------------------
// Win32 functions over handles

BOOL IsWindow(HWND hwnd)
{
    return CWnd::FromHandle(hwnd) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers run on the UI thread only, so a call from elsewhere is passed over instead of
    // touching the window here.
    if (!gui::is_ui_thread())
        return gui::send_from_other_thread(hwnd, message, wParam, lParam);
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? deliver(w, message, wParam, lParam) : 0;
}

BOOL DestroyWindow(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->DestroyWindow() : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->ShowWindow(cmd) : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->IsWindowVisible() : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->IsWindowEnabled() : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->EnableWindow(enable) : FALSE;
}

HWND GetParent(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    CWnd* p = w ? w->GetParent() : nullptr;
    return p ? p->m_hWnd : nullptr;
}

HWND GetFocus()
{
    return ui().focus;
}

HWND SetFocus(HWND hwnd)
{
    if (hwnd) {
        CWnd* w = CWnd::FromHandle(hwnd);
        if (!w)
            return nullptr;
        // The enabled test lives in CWnd::SetFocus; it ends here.
        for (const CWnd* x = w; x;) {
            const WndData* d = data_of(x);
            if (!d || (d->style & WS_DISABLED))
                return nullptr;
            if (!(d->style & WS_CHILD))
                break;
            x = CWnd::FromHandle(d->parent);
        }
    }
    gui::UiState& s = ui();
    const HWND old = s.focus;
    // No messages are sent when nothing changes.
    if (old == hwnd)
        return old;
    // Stored before the messages go out, so that handlers asking for the focus see the new window.
    s.focus = hwnd;
    if (CWnd* o = CWnd::FromHandle(old)) {
        deliver(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        // A focus set by the WM_KILLFOCUS handler wins, and has sent its own messages already.
        if (s.focus != hwnd) // changed by the handler
            return old;
    }
    if (CWnd* n = CWnd::FromHandle(hwnd))
        deliver(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetCapture()
{
    return ui().capture;
}

// The previous holder is told through WM_CAPTURECHANGED, with the new window in lParam. Capturing
// again for the same window stays silent.
HWND SetCapture(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w)
        return nullptr;
    gui::UiState& s = ui();
    const HWND old = s.capture;
    s.capture = hwnd;
    if (old != hwnd)
        if (CWnd* o = CWnd::FromHandle(old))
            deliver(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    gui::UiState& s = ui();
    const HWND old = s.capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no holder and
    // does not recurse.
    s.capture = nullptr;
    if (CWnd* o = CWnd::FromHandle(old))
        deliver(o, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

int GetDlgCtrlID(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->GetDlgCtrlID() : 0;
}

int GetClassName(HWND hwnd, wchar_t* buffer, int capacity)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w || !buffer || capacity <= 0)
        return 0;
    const std::wstring name = w->GetClassNameText();
    // One place is kept for the terminator; a longer name is cut off.
    const std::size_t n = std::min(static_cast<std::size_t>(capacity - 1), name.size());
    std::wmemcpy(buffer, name.data(), n);
    buffer[n] = L'\0';
    return static_cast<int>(n);
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w)
        return FALSE;
    w->GetClientRect(rect);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w)
        return FALSE;
    w->GetWindowRect(rect);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w)
        return FALSE;
    w->InvalidateRect(rect, erase);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w)
        return FALSE;
    w->UpdateWindow();
    return TRUE;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->SetTimer(id, elapse, timerProc) : 0;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    return w ? w->KillTimer(id) : FALSE;
}

// Takes screen coordinates. Finds the topmost visible top-level window under the point, then goes
// down through its children as far as one contains it.
HWND WindowFromPoint(POINT point)
{
    for (HWND top : ui().toplevels) {
        CWnd* w = CWnd::FromHandle(top);
        if (!w || !w->IsWindowVisible())
            continue;
        RECT r;
        w->GetWindowRect(&r);
        if (!PtInRect(&r, point))
            continue;
        // Each round steps into the topmost matching child and ends when none is found. The search
        // never goes back to a window further down the stack.
        for (bool descended = true; descended;) {
            descended = false;
            for (CWnd* c : gui::children_of(w)) {
                const WndData* d = data_of(c);
                if (!(d->style & WS_VISIBLE))
                    continue;
                RECT cr;
                c->GetWindowRect(&cr);
                if (!PtInRect(&cr, point))
                    continue;
                if (d->style & WS_DISABLED)
                    break; // a disabled child is not entered: its parent answers
                w = c;
                descended = true;
                break;
            }
        }
        return w->m_hWnd;
    }
    return nullptr;
}
