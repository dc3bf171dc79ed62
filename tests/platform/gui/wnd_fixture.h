#pragma once
// Windows that log what happens to them, and helpers that feed Qt input to
// the window layer and run its message loop.

#include "platform/gui/msgloop.h"
#include "platform/gui/timers.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "platform/gui/wnd_internal.h"
#include "tests/platform/gui/rect_print.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace wndtest
{

using Log = std::vector<std::string>;

inline std::string hex(uintptr_t v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(v));
    return buf;
}

// Writes "name:event" into a shared log for every handler the layer calls,
// and keeps the key, mouse and private messages it receives.
class LogWnd : public CWnd
{
  public:
    LogWnd(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    ~LogWnd() override { DestroyWindow(); }

    int createResult = 0;
    // Consulted by PreTranslateMessage; TRUE consumes.
    std::function<BOOL(MSG*)> preTranslate;
    // Called for WM_APP and above.
    std::function<void(UINT, WPARAM, LPARAM)> onApp;
    std::function<void()> onPaint;
    std::function<void(UINT_PTR)> onTimer;
    std::vector<MSG> received; // key, char, mouse, timer and private messages
    int preTranslated = 0;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (is_key_message(msg->message))
            ++preTranslated;
        if (preTranslate && preTranslate(msg)) {
            add("consumed " + hex(msg->message) + " " + hex(msg->wParam));
            return TRUE;
        }
        return FALSE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (is_key_message(message) || is_mouse_message(message) || message == WM_TIMER ||
            message >= WM_APP) {
            MSG m;
            m.hwnd = m_hWnd;
            m.message = message;
            m.wParam = wParam;
            m.lParam = lParam;
            received.push_back(m);
        }
        if (message >= WM_APP) {
            add("app " + std::to_string(message - WM_APP) + " " + std::to_string(wParam));
            if (onApp)
                onApp(message, wParam, lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    std::vector<MSG> messages(UINT message) const
    {
        std::vector<MSG> out;
        for (const MSG& m : received)
            if (m.message == message)
                out.push_back(m);
        return out;
    }

  protected:
    int OnCreate(LPCREATESTRUCT cs) override
    {
        add("create");
        CWnd::OnCreate(cs);
        return createResult;
    }
    void OnDestroy() override { add("destroy"); }
    void OnNcDestroy() override { add("ncdestroy"); }
    void PostNcDestroy() override { add("postncdestroy"); }
    void OnSize(UINT, int cx, int cy) override
    {
        add("size " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnMove(int x, int y) override { add("move " + std::to_string(x) + "," + std::to_string(y)); }
    void OnShowWindow(BOOL show, UINT) override { add(show ? "show" : "hide"); }
    void OnEnable(BOOL enable) override { add(enable ? "enable" : "disable"); }
    void OnSetFocus(CWnd*) override { add("setfocus"); }
    void OnKillFocus(CWnd*) override { add("killfocus"); }
    void OnCaptureChanged(CWnd*) override { add("capturechanged"); }
    void OnTimer(UINT_PTR id) override
    {
        add("timer " + std::to_string(id));
        if (onTimer)
            onTimer(id);
    }
    void OnPaint() override
    {
        add("paint");
        if (onPaint)
            onPaint();
        else
            CWnd::OnPaint();
    }

    void add(const std::string& what)
    {
        if (log_)
            log_->push_back(name_ + ":" + what);
    }

  private:
    std::string name_;
    Log* log_;
};

inline RECT rect(int l, int t, int r, int b)
{
    return RECT{l, t, r, b};
}

// Runs the loop until `done` holds; false after `limit` (a safety net for
// a broken layer, not a timing condition).
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        gui::PumpMessages(false);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline QWidget* widget_of(CWnd* w)
{
    return gui::data_of(w)->widget;
}

// A key event as the keyboard delivers it to one of the program's windows.
inline void qt_key(CWnd* window, bool down, int qtKey, const QString& text = QString(),
                   Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false)
{
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods, text, autoRepeat);
    QApplication::sendEvent(widget_of(window), &e);
}

inline void qt_mouse(CWnd* window, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget_of(window), &e);
}

// Installs a manual timer source for the test's lifetime.
class ManualTimers
{
  public:
    ManualTimers() { gui::set_timer_source(&source); }
    ~ManualTimers() { gui::set_timer_source(nullptr); }
    gui::ManualTimerSource source;
};

} // namespace wndtest
