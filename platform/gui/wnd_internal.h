#pragma once
// Shared state of the window layer's own files (wnd, msgloop, timers, wnddc).

#include "platform/gui/gdi.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/textlog.h"
#include "platform/gui/wnd.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace gui
{

// The QWidget of one window. It shows the window's surface and turns Qt's
// input into queued messages; it never decides anything itself.
class WindowWidget : public QWidget
{
  public:
    WindowWidget(CWnd* owner, QWidget* parent, Qt::WindowFlags flags);
    // Qt deleting the widget of a live window (the application object going
    // away first) leaves the window object without a window, never with a
    // dangling widget.
    ~WindowWidget() override;

    CWnd* owner = nullptr;          // null once the window is destroyed
    bool applying_geometry = false; // the layer itself is moving the widget

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

struct WndData {
    WindowWidget* widget = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    std::wstring text;
    std::wstring className;
    RECT rect;             // parent's client coordinates; the screen for top-level windows
    HWND parent = nullptr; // child windows
    HWND owner = nullptr;  // top-level windows: the window given as parent
    QImage surface;        // the client area's pixels, RGB32
    QRegion update;        // client coordinates
    bool erase = false;
    bool redraw = true;
    HFONT font = nullptr;
    std::set<UINT_PTR> timers;
    bool destroying = false;   // DestroyWindow of this window is running
    bool destroy_sent = false; // WM_DESTROY was sent
    bool closeGrayed = false;  // the close command is grayed

    ~WndData() { gui::text_log_forget(&surface); }
};

// Layer state; user-interface thread only.
struct UiState {
    HWND focus = nullptr;
    HWND capture = nullptr;
    std::vector<HWND> toplevels; // z-order, top first
    std::deque<MSG> current;     // the messages being handled, innermost last
    std::vector<HWND> modal;     // windows running modal loops, innermost last
    bool paint_scheduled = false;
};
UiState& ui();

HWND register_handle(CWnd* wnd);
void unregister_handle(HWND hwnd);

// The live children of a window, top of the z-order first.
std::vector<CWnd*> children_of(const CWnd* wnd);
// The window and all its descendants, parents before children.
std::vector<CWnd*> subtree_of(CWnd* wnd);
// The window's top-level ancestor (itself when top-level).
CWnd* toplevel_of(CWnd* wnd);
// The window's data (null without a window).
WndData* data_of(const CWnd* wnd);

// Calls the window's WindowProc with the message as the current one.
LRESULT deliver(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs a message as the loop does: pre-translation, then the window.
void dispatch_from_loop(MSG msg);
// Turn Qt input received by a window's widget into queued messages.
void key_input(WindowWidget* widget, QKeyEvent* e);
void mouse_input(WindowWidget* widget, QMouseEvent* e, UINT message);
void wheel_input(WindowWidget* widget, QWheelEvent* e);

// SendMessage from a thread other than the user-interface thread: queues the
// call ahead of posted messages and waits for its result.
LRESULT send_from_other_thread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Asks for a paint pass (coalesced; runs after the posted messages).
void request_paint_pass();
// Paints every visible window that has an update region, parents first.
void run_paint_pass();

// Stops all timers of the window.
void stop_window_timers(CWnd* wnd);
// Ends the window's modal loop (the window is going away).
void abandon_modal_loop(CWnd* wnd);
// Called when a window is destroyed: releases its focus, capture, main-window
// role.
void forget_window(HWND hwnd);

} // namespace gui
