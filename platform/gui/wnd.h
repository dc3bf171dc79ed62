#pragma once
// CWnd: an MFC-shaped window over one QWidget.
//
// The layer keeps the Windows model: every window has a handle, a style, a
// control ID, a rectangle in its parent's client coordinates (the screen for
// top-level windows), a text and a z-order place among its siblings (the first
// child is the top one; a new child goes to the bottom). Messages are the
// Windows numbers (msg.h) and reach a window through WindowProc, which calls
// the On... handlers; a handler's base version runs the default processing
// (DefWindowProc), as MFC's message maps do. Subclasses handle private
// messages (WM_APP + n) by overriding WindowProc.
//
// Qt provides clipping, stacking, visibility and the event loop. Focus, mouse
// capture, timers, painting and the message queue are kept by the layer
// itself, so behaviour does not depend on a window manager: a key typed
// anywhere in the program's windows goes to the window the layer gives the
// focus, and painting happens when the layer dispatches WM_PAINT.
//
// Each window has a surface: an RGB32 image of its client area that stands for
// its pixels on the screen. Paint and client device contexts draw into it; Qt
// shows it. Tests read it.
//
// Windows live on the user-interface thread (the thread of the
// QApplication). PostMessage, IsWindow and SendMessage may be called from any
// thread; SendMessage from another thread waits until the user-interface
// thread has handled the message.

#include "platform/gui/msg.h"
#include "platform/gui/wintypes.h"

#include <memory>
#include <string>
#include <vector>

class QImage;
class QRegion;
class QWidget;
class CDC;
class CFont;

namespace gui
{
struct WndData;
class WindowWidget;
WndData* data_of(const CWnd* wnd);
void abandon_modal_loop(CWnd* wnd);
} // namespace gui

class CWnd
{
  public:
    CWnd();
    // Destroys the window if it still exists. Only CWnd's own handlers run
    // then (the subclass part is gone), so subclasses destroy their windows in
    // their own destructors.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr; // the handle, null while there is no window
    // Who receives the notifications of a child window when not its parent.
    HWND m_hWndOwner = nullptr;

    // Places for SetWindowPos's insert-after argument.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // The window object of a handle; null for a destroyed window or a null
    // handle. Any thread may ask, but only the user-interface thread may use
    // the result.
    static CWnd* FromHandle(HWND hwnd);
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // ---- creation and destruction --------------------------------------
    // Creates the window: PreCreateWindow may change the record; WM_CREATE
    // (OnCreate) runs before Create returns, and a result of -1 fails the
    // creation (the window gets WM_NCDESTROY and is gone). Then WM_SIZE and
    // WM_MOVE, then, with WS_VISIBLE, the window is shown (WM_SHOWWINDOW).
    // A WS_CHILD window needs a parent; a window without WS_CHILD is
    // top-level, and its parent becomes its owner. `className` null means the
    // default window class.
    virtual BOOL Create(const wchar_t* className, const wchar_t* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* createParams = nullptr);
    BOOL CreateEx(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, void* createParams = nullptr);
    // WM_DESTROY to the window, then to its children (parents first);
    // WM_NCDESTROY to the children, then to the window (children first); after
    // each window's WM_NCDESTROY its handle is gone and PostNcDestroy runs
    // (which may delete the object). The focus and the capture leave the
    // destroyed windows, their timers stop, a modal loop they run ends with
    // -1, and messages still queued for them are dropped.
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PostNcDestroy();

    // ---- messages -------------------------------------------------------
    // Called for every message the message loop takes for this window or its
    // descendants before it is dispatched (key input, posted messages,
    // timers, paint); TRUE consumes it. The base returns FALSE.
    virtual BOOL PreTranslateMessage(MSG* msg);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Calls the handler of the message (the layer's "message map");
    // unhandled messages go to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing: WM_CLOSE destroys the window, WM_SETTEXT and
    // WM_SETFONT store, WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE,
    // WM_MOUSEWHEEL goes to the parent, WM_PAINT validates, WM_SETREDRAW
    // switches drawing; everything else returns 0.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc with the message being handled; for handlers.
    LRESULT Default();
    // The message being handled by WindowProc (MFC's GetCurrentMessage).
    static const MSG* GetCurrentMessage();

    // ---- handlers (base versions run the default processing) ------------
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnWindowPosChanged(WINDOWPOS* wp);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual void OnPaint();
    // `dc` draws into the window's surface; TRUE means erased.
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnKeyDown(UINT vk, UINT repeatCount, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeatCount, UINT flags);
    virtual void OnSysKeyDown(UINT vk, UINT repeatCount, UINT flags);
    virtual void OnSysKeyUp(UINT vk, UINT repeatCount, UINT flags);
    virtual void OnChar(UINT ch, UINT repeatCount, UINT flags);
    virtual void OnSysChar(UINT ch, UINT repeatCount, UINT flags);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnRButtonDblClk(UINT flags, CPoint point);
    virtual void OnMouseMove(UINT flags, CPoint point);
    // `point` is in screen coordinates, as Windows gives it.
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    virtual void OnCaptureChanged(CWnd* newCapture);
    virtual void OnSetFocus(CWnd* oldFocus);
    virtual void OnKillFocus(CWnd* newFocus);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnEnable(BOOL enable);
    virtual void OnClose();
    // TRUE when handled; the base returns FALSE.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // ---- placement ------------------------------------------------------
    BOOL IsWindow() const;
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    BOOL IsChild(const CWnd* wnd) const; // a descendant of this window
    // The close command of the window's system menu (a top-level window's
    // close button on the desktop): while grayed, a close request of the
    // window manager reaches nothing. Returns whether it was enabled before.
    bool EnableCloseCommand(bool enabled);
    bool IsCloseCommandEnabled() const;
    DWORD GetStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetDlgItem(int id) const;
    // GW_CHILD: the top child; GW_HWNDNEXT / GW_HWNDPREV: the sibling below /
    // above; GW_HWNDFIRST / GW_HWNDLAST: the top / bottom sibling; GW_OWNER.
    CWnd* GetWindow(UINT relation) const;
    // The next (or previous) child of this window after `ctl` in z-order that
    // has WS_TABSTOP and is visible and enabled, wrapping round; `ctl` itself
    // when there is no other.
    CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;

    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    void BringWindowToTop();
    BOOL ShowWindow(int cmd); // nonzero when the window was visible before
    // The window and all its ancestors have WS_VISIBLE.
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE); // nonzero when it was disabled before
    BOOL IsWindowEnabled() const;

    void GetClientRect(RECT* rect) const;
    // In screen coordinates.
    void GetWindowRect(RECT* rect) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;

    void SetWindowText(const wchar_t* text);
    int GetWindowText(wchar_t* buffer, int capacity) const;
    template <class Str> void GetWindowText(Str& text) const { text = WindowText(); }
    int GetWindowTextLength() const;
    std::wstring WindowText() const;
    // The class name given to Create ("Edit" for edit controls...).
    std::wstring GetClassNameText() const;

    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // A device context over the client area (a CClientDC); give it back with
    // ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);

    // ---- painting -------------------------------------------------------
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void ValidateRect(const RECT* rect);
    // The bounding box of the update region; FALSE when it is empty.
    BOOL GetUpdateRect(RECT* rect, BOOL erase = FALSE);
    // Paints now (WM_PAINT sent directly) this window and its descendants
    // that have something to paint.
    void UpdateWindow();
    void SetRedraw(BOOL redraw = TRUE);
    // Moves the pixels of `scroll` (the client area when null) by (dx, dy)
    // inside `clip`, invalidates what was uncovered; with no scroll rectangle
    // the children move too.
    void ScrollWindow(int dx, int dy, const RECT* scroll = nullptr, const RECT* clip = nullptr);

    // Surface access for the device contexts. BeginPaintRegion takes the
    // update region (client coordinates) and the erase flag and empties them.
    QImage* GetSurface();
    bool BeginPaintRegion(QRegion* region, bool* erase);
    // Shows changed surface pixels; `now` pushes them to the screen at once.
    void PresentSurface(const RECT* rect, bool now);

    // ---- timers, focus, capture -----------------------------------------
    // Starts or restarts timer `id` of this window (periodic WM_TIMER with
    // wParam = id). Intervals below 10 ms become 10 ms. Returns id, or 1 for
    // id 0; 0 when there is no window. Timer procedures are not supported:
    // `timerProc` is ignored and the window gets WM_TIMER.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* timerProc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Gives this window the keyboard focus: WM_KILLFOCUS to the old focus
    // window, then WM_SETFOCUS to this one. Fails (null) when the window or
    // an ancestor is disabled. Returns the previous focus window.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // ---- modal loops ----------------------------------------------------
    // Runs a nested message loop until EndModalLoop; returns its result. A
    // top-level window disables the other enabled top-level windows (its
    // owner among them) while it runs and enables them again afterwards; a
    // child window disables nothing (its caller decides what to disable).
    // MLF_SHOWONIDLE shows a hidden window first. Destroying the window ends
    // the loop with -1 unless it was already ending.
    int RunModalLoop(DWORD flags = 0);
    virtual void EndModalLoop(int result);
    BOOL ContinueModal() const;

  private:
    friend class gui::WindowWidget;
    friend gui::WndData* gui::data_of(const CWnd* wnd);
    friend void gui::abandon_modal_loop(CWnd* wnd);

    struct ModalState;

    void destroy_tree(bool send_destroy);
    void detach(bool call_post_nc_destroy);
    void set_client_size(int cx, int cy);
    void move_focus_out_of(const std::vector<HWND>& windows);
    void invalidate_parent_area(const RECT& rect);

    std::unique_ptr<gui::WndData> d_;
    std::shared_ptr<bool> alive_;
    ModalState* modal_ = nullptr; // the running modal loop of this window
    int modal_result_ = -1;
};

// ---- the Win32 functions over handles ------------------------------------
BOOL IsWindow(HWND hwnd); // any thread
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DestroyWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
HWND GetParent(HWND hwnd);
HWND GetFocus();
HWND SetFocus(HWND hwnd); // null takes the focus away
HWND GetCapture();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
int GetDlgCtrlID(HWND hwnd);
int GetClassName(HWND hwnd, wchar_t* buffer, int capacity);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// The deepest visible window of the program at a screen point (disabled
// children are not entered); null outside every window.
HWND WindowFromPoint(POINT point);

namespace gui
{
// The window's pixels with its visible children drawn over them, as on the
// screen (client area, RGB32).
QImage compose_window_image(CWnd* wnd);
} // namespace gui
