/*
 * Feeds Qt input, posted messages and calls from other threads into the MessageQueue singleton and
 * runs them on the user-interface thread. Each post makes sure a wake event is on its way to the
 * Pump object; Pump answers it by taking one message, and process_one announces the next before
 * running the current one. The handler then offers the message to the PreTranslateMessage chain,
 * queues characters for key-downs and dispatches. Two key tables are shared: g_async_keys changes
 * when input arrives, while g_keys follows keyboard input as the queue handles it. Posting works
 * from any thread, but the key tables and the drop counter belong to the user-interface thread.
 */
#include "platform/gui/msgloop.h"

#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd_internal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
// GCC defines a macro for ThreadSanitizer while Clang answers through __has_feature. The Clang
// test is nested, because a compiler without __has_feature could not parse the call in the same
// condition.
#define KR7_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KR7_TSAN 1
#endif
#endif
#ifdef KR7_TSAN
// Both calls use the event's address as the synchronisation object, so a release pairs with the
// acquire made on the same event.
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace gui
{
namespace
{

// Qt's event queue hands a posted event to the window thread under a lock
// of its own that ThreadSanitizer cannot see (Qt is not instrumented), so
// the hand-over is told to it: released by the posting thread, acquired by
// the window thread that takes the event. Nothing without ThreadSanitizer.
void handoff_release([[maybe_unused]] QEvent* e)
{
#ifdef KR7_TSAN
    __tsan_release(e);
#endif
}
void handoff_acquire([[maybe_unused]] QEvent* e)
{
#ifdef KR7_TSAN
    __tsan_acquire(e);
#endif
}

void post_event(QObject* receiver, QEvent* e, int priority = Qt::NormalEventPriority)
{
    // Must come before postEvent: from then on Qt owns the event, and the window thread may
    // already have handled and deleted it.
    handoff_release(e);
    QCoreApplication::postEvent(receiver, e, priority);
}

// A SendMessage from another thread, waiting for its result.
struct SentCall {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;  // guarded by m
    LRESULT result = 0; // guarded by m

    // Stores the result and wakes the sender. The notify runs after the lock is released, when the
    // sender may already have seen `done` and returned; the shared_ptr held by the queue entry
    // keeps this object alive until then.
    void finish(LRESULT r)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            result = r;
            done = true;
        }
        cv.notify_all();
    }
};

// One queue entry. `input` marks keyboard and mouse input from Qt: only such entries are dropped
// by PumpMessages, change g_keys when handled, or use `text`. A non-null `sent` means another
// thread is blocked until finish is called.
struct Queued {
    MSG msg;
    std::wstring text; // what a key-down from the keyboard types
    bool input = false;
    std::shared_ptr<SentCall> sent;
};

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kPaintEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Receives the wake-up and paint events on the user-interface thread.
class Pump : public QObject
{
  public:
    bool event(QEvent* e) override;
};

class MessageQueue
{
  public:
    // Created on first use, from whichever thread gets here first; C++ makes the initialisation of
    // a local static thread-safe.
    static MessageQueue& instance()
    {
        static MessageQueue q;
        return q;
    }

    // Sent calls go to a list of their own and ignore `front`. `wake_pending_` keeps at most one
    // wake event outstanding: three posts in a row send one event, and process_one announces the
    // rest. The wake is sent after the lock is released, because send_wake may lock m_ itself.
    void post(Queued q, bool front = false)
    {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (q.sent)
                sent_.push_back(std::move(q));
            else if (front)
                posted_.push_front(std::move(q));
            else
                posted_.push_back(std::move(q));
            wake = !wake_pending_;
            wake_pending_ = true;
        }
        if (wake)
            send_wake();
    }

    // Takes the next message and handles it; false when there was none.
    bool process_one()
    {
        Queued q;
        bool wake = false;
        {
            // Sent calls are served before posted messages, as a thread is waiting on each of
            // them. The lock covers only the removal; the handler runs without it and is free to
            // post or peek.
            std::lock_guard<std::mutex> lock(m_);
            if (!sent_.empty()) {
                q = std::move(sent_.front());
                sent_.pop_front();
            } else if (!posted_.empty()) {
                q = std::move(posted_.front());
                posted_.pop_front();
            } else {
                return false;
            }
            // The next one is announced before this one runs: a modal loop
            // started by its handler must go on taking messages.
            if ((!sent_.empty() || !posted_.empty()) && !wake_pending_) {
                wake_pending_ = true;
                wake = true;
            }
        }
        if (wake)
            send_wake();
        handle(q);
        return true;
    }

    // The flag is cleared first, so that process_one can send a new wake event for what is left. A
    // wake that finds the queue already emptied by PumpMessages does nothing.
    void woke()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            wake_pending_ = false;
        }
        process_one();
    }

    // Searches posted_ only, from the oldest entry, and returns the first match; sent calls are
    // not visible here. Both ends of the range count: lo 0x100 and hi 0x101 match those two
    // messages.
    bool peek(MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove)
    {
        std::lock_guard<std::mutex> lock(m_);
        for (auto it = posted_.begin(); it != posted_.end(); ++it) {
            const MSG& m = it->msg;
            if (hwnd && m.hwnd != hwnd)
                continue;
            if ((lo || hi) && (m.message < lo || m.message > hi))
                continue;
            if (out)
                *out = m;
            if (remove) {
                // MSG has no room for the typed text, so the whole entry is kept for a following
                // TranslateMessage. Only the latest removal is remembered.
                last_removed_ = *it;
                posted_.erase(it);
            }
            return true;
        }
        return false;
    }

    // The text a key-down taken out with PeekMessage types, when it came
    // from the keyboard.
    bool text_of_removed(const MSG& m, std::wstring* text)
    {
        std::lock_guard<std::mutex> lock(m_);
        const MSG& r = last_removed_.msg;
        // Every field compared must match the last removed entry, otherwise the caller's message
        // is another one. A match may still yield an empty text, for a key that types nothing.
        if (!last_removed_.input || r.hwnd != m.hwnd || r.message != m.message || r.wParam != m.wParam ||
            r.lParam != m.lParam || r.time != m.time)
            return false;
        *text = last_removed_.text;
        return true;
    }

    // A counter rather than a flag, so that a nested PumpMessages(true) does not end the dropping
    // of the outer one.
    int drop_depth_ = 0; // user-interface thread only

  private:
    MessageQueue() = default;

    void send_wake()
    {
        if (QObject* p = pump()) {
            post_event(p, new QEvent(kWakeEvent));
            return;
        }
        std::lock_guard<std::mutex> lock(m_);
        wake_pending_ = false; // no application yet: the next post tries again
    }

    void handle(Queued& q);

    std::mutex m_;
    std::deque<Queued> sent_;   // guarded by m_
    std::deque<Queued> posted_; // guarded by m_
    bool wake_pending_ = false; // guarded by m_
    Queued last_removed_;       // guarded by m_

  public:
    // Creates the receiver once an application exists; without one it returns before call_once, so
    // a later call can still create it. The first caller may be any thread, hence the move to the
    // application's thread, where the events must arrive.
    static QObject* pump()
    {
        static std::once_flag once;
        static Pump* p = nullptr;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        std::call_once(once, [&] {
            p = new Pump;
            if (p->thread() != app->thread())
                p->moveToThread(app->thread());
        });
        return p;
    }
};

// Key state tables: bit 0x80 down, bit 0x01 toggled. User-interface thread.
std::array<uint8_t, 256> g_keys{};
std::array<uint8_t, 256> g_async_keys{};

// Only a change from up to down flips the toggle bit, so auto-repeat leaves it alone. From 0x00, a
// press gives 0x81, a repeat keeps 0x81, the release gives 0x01, and the next press gives 0x80.
void note_key(UINT vk, bool down, std::array<uint8_t, 256>& table)
{
    if (vk > 0xFF)
        return;
    uint8_t& k = table[vk];
    if (down && !(k & 0x80))
        k ^= 0x01;
    k = static_cast<uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

bool key_down(UINT vk)
{
    return vk <= 0xFF && (g_keys[vk] & 0x80);
}

// PreTranslateMessage along the window's parents, then the main window, then
// the application. TRUE when someone consumed the message.
bool pre_translate(MSG& m)
{
    std::vector<HWND> seen;
    for (HWND h = m.hwnd; h;) {
        CWnd* w = CWnd::FromHandle(h);
        if (!w)
            break;
        seen.push_back(h);
        if (w->PreTranslateMessage(&m))
            return true;
        w = CWnd::FromHandle(h); // the handler may have destroyed it
        CWnd* parent = w ? w->GetParent() : nullptr;
        h = parent ? parent->m_hWnd : nullptr;
    }
    CWnd* main = AfxGetMainWnd();
    if (main && main->m_hWnd && std::find(seen.begin(), seen.end(), main->m_hWnd) == seen.end())
        if (main->PreTranslateMessage(&m))
            return true;
    if (CWinApp* app = AfxGetApp())
        if (app->PreTranslateMessage(&m))
            return true;
    return false;
}

// For the text "ab", b is put at the front and then a, giving a, b and then the older messages.
// The entries are not marked as input, so dropping does not affect them; lParam and time stay
// those of the key-down.
void queue_characters(const MSG& keydown, const std::wstring& text)
{
    const UINT charMessage = keydown.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Queued in reverse at the front, so they come out in order.
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        Queued q;
        q.msg = keydown;
        q.msg.message = charMessage;
        q.msg.wParam = static_cast<WPARAM>(static_cast<uint32_t>(*it));
        MessageQueue::instance().post(std::move(q), true);
    }
}

// A posted key-down carries no text, so the character is worked out from the virtual key and the
// Shift state in g_keys.
std::wstring text_of_posted_key(const MSG& m)
{
    const wchar_t c = char_of_vk(static_cast<UINT>(m.wParam), key_down(VK_SHIFT));
    return c ? std::wstring(1, c) : std::wstring();
}

void MessageQueue::handle(Queued& q)
{
    // A sent call skips key state, PreTranslateMessage and dropping. It is finished with 0 even
    // when the window is gone, since the sender would otherwise wait forever.
    if (q.sent) {
        CWnd* w = CWnd::FromHandle(q.msg.hwnd);
        q.sent->finish(w ? deliver(w, q.msg.message, q.msg.wParam, q.msg.lParam) : 0);
        return;
    }
    // Catches input that was queued before dropping began; queue_input refuses what arrives during
    // it.
    if (q.input && drop_depth_ > 0)
        return;
    const UINT m = q.msg.message;
    // Character messages are left out because their wParam holds a character, not a virtual key.
    if (q.input && is_key_message(m) && m != WM_CHAR && m != WM_SYSCHAR)
        note_key(static_cast<UINT>(q.msg.wParam), m == WM_KEYDOWN || m == WM_SYSKEYDOWN, g_keys);
    MSG msg = q.msg;
    if (pre_translate(msg))
        return;
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        // Characters are queued before the dispatch, so a message loop started by the WindowProc
        // finds them at the front.
        const std::wstring text = q.input ? q.text : text_of_posted_key(msg);
        if (!text.empty())
            queue_characters(msg, text);
    }
    DispatchMessage(&msg);
}

bool Pump::event(QEvent* e)
{
    handoff_acquire(e);
    if (e->type() == kWakeEvent) {
        MessageQueue::instance().woke();
        return true;
    }
    if (e->type() == kPaintEvent) {
        run_paint_pass();
        return true;
    }
    return QObject::event(e);
}

UINT mouse_key_flags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT f = 0;
    if (buttons & Qt::LeftButton)
        f |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= MK_CONTROL;
    return f;
}

// Milliseconds since the first call, from a clock that does not jump when the system time is set.
// The 32-bit count wraps after about 49.7 days.
DWORD tick()
{
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

void queue_input(MSG msg, std::wstring text)
{
    if (MessageQueue::instance().drop_depth_ > 0)
        return;
    msg.time = tick();
    Queued q;
    q.msg = msg;
    q.text = std::move(text);
    q.input = true;
    MessageQueue::instance().post(std::move(q));
}

} // namespace

bool is_ui_thread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Unlike handle, this queues no characters; a loop that takes key-downs with PeekMessage calls
// TranslateMessage for that.
void dispatch_from_loop(MSG msg)
{
    if (pre_translate(msg))
        return;
    DispatchMessage(&msg);
}

void request_paint_pass()
{
    UiState& s = ui();
    // Several requests collapse into one paint event. The flag is set only once a receiver exists,
    // so a request made before the application starts does not block later ones.
    if (s.paint_scheduled)
        return;
    QObject* p = MessageQueue::pump();
    if (!p)
        return;
    s.paint_scheduled = true;
    // Paint comes after the messages already posted, as WM_PAINT does.
    post_event(p, new QEvent(kPaintEvent), Qt::LowEventPriority);
}

// Blocks until the user-interface thread has run the message, so it must not be called on that
// thread: it would wait for itself. Without an application nobody would take the call, hence the
// early 0.
LRESULT send_from_other_thread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hwnd) || !QCoreApplication::instance())
        return 0;
    auto call = std::make_shared<SentCall>();
    Queued q;
    q.msg.hwnd = hwnd;
    q.msg.message = message;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.sent = call;
    MessageQueue::instance().post(std::move(q));
    std::unique_lock<std::mutex> lock(call->m);
    call->cv.wait(lock, [&] { return call->done; });
    return call->result;
}

void key_input(WindowWidget* widget, QKeyEvent* e)
{
    const bool down = e->type() == QEvent::KeyPress;
    // Qt reports an auto-repeat as release + press; Windows only repeats the
    // key-down.
    if (!down && e->isAutoRepeat())
        return;
    const KeyInfo key = vk_from_qt(e->key(), static_cast<int>(e->modifiers()));
    const std::wstring text = down ? e->text().toStdWString() : std::wstring();
    HWND target = ui().focus;
    bool system = false;
    if (!target) {
        CWnd* top = toplevel_of(widget->owner);
        target = top ? top->m_hWnd : nullptr;
        // Without a focus window the key goes to the top-level window as a system key.
        system = true;
    }
    if (!target)
        return;
    MSG m;
    m.hwnd = target;
    if (key.vk == 0) {
        // A character without a virtual key (a symbol of a shifted key).
        if (!down || text.empty())
            return;
        for (wchar_t c : text) {
            m.message = system ? WM_SYSCHAR : WM_CHAR;
            m.wParam = static_cast<WPARAM>(static_cast<uint32_t>(c));
            m.lParam = 1;
            queue_input(m, {});
        }
        return;
    }
    note_key(key.vk, down, g_async_keys);
    const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    // Alt itself is tested by its key code, so that its press and its release are both system
    // messages whatever the modifiers report.
    if (alt || key.vk == VK_F10 || key.vk == VK_MENU)
        system = true;
    m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = key.vk;
    m.lParam = key_lparam(key.vk, down, e->isAutoRepeat(), std::max(1, e->count()), key.extended, alt);
    queue_input(m, text);
}

void mouse_input(WindowWidget* widget, QMouseEvent* e, UINT message)
{
    CWnd* source = widget->owner;
    if (!source || !source->m_hWnd)
        return;
    POINT p{static_cast<LONG>(e->position().x()), static_cast<LONG>(e->position().y())};
    CWnd* target = CWnd::FromHandle(ui().capture);
    if (!target)
        target = source;
    // The position is relative to the window Qt reported. When another window has the capture it
    // is converted through screen coordinates, and may then be negative or beyond that window's
    // size.
    if (target != source) {
        source->ClientToScreen(&p);
        target->ScreenToClient(&p);
    }
    const bool press = message != WM_MOUSEMOVE;
    if (press) {
        const bool down = e->type() != QEvent::MouseButtonRelease;
        const UINT vk = e->button() == Qt::RightButton    ? VK_RBUTTON
                        : e->button() == Qt::MiddleButton ? VK_MBUTTON
                                                          : VK_LBUTTON;
        note_key(vk, down, g_async_keys);
        // Buttons enter both tables on arrival, as handle updates g_keys for key messages only.
        note_key(vk, down, g_keys);
    }
    MSG m;
    m.hwnd = target->m_hWnd;
    m.message = message;
    m.wParam = mouse_key_flags(e->buttons(), e->modifiers());
    // x goes into the low 16 bits and y into the high ones: (10, 20) gives 0x0014000A.
    m.lParam = MAKELPARAM(p.x, p.y);
    m.pt = p;
    target->ClientToScreen(&m.pt);
    queue_input(m, {});
}

void wheel_input(WindowWidget* widget, QWheelEvent* e)
{
    CWnd* source = widget->owner;
    if (!source || !source->m_hWnd)
        return;
    CWnd* target = CWnd::FromHandle(ui().focus);
    if (!target)
        target = source;
    POINT p{static_cast<LONG>(e->position().x()), static_cast<LONG>(e->position().y())};
    source->ClientToScreen(&p);
    const int delta = e->angleDelta().y();
    MSG m;
    m.hwnd = target->m_hWnd;
    m.message = WM_MOUSEWHEEL;
    // The wheel delta goes into the high word, the button and modifier flags into the low word;
    // -120 is stored there as 0xFF88.
    m.wParam = MAKEWPARAM(static_cast<int>(mouse_key_flags(e->buttons(), e->modifiers())), delta);
    m.lParam = MAKELPARAM(p.x, p.y); // screen coordinates, as Windows gives them
    m.pt = p;
    queue_input(m, {});
}

void PumpMessages(bool drop_input)
{
    if (!is_ui_thread())
        return;
    MessageQueue& q = MessageQueue::instance();
    if (drop_input)
        ++q.drop_depth_;
    // Qt's pending events come first, so that input still held by Qt reaches queue_input while
    // dropping is on. The loop then empties the queue, including messages its handlers post.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (q.process_one()) {
    }
    if (drop_input)
        --q.drop_depth_;
}

} // namespace gui

// ---------------------------------------------------------------------------

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null hwnd is accepted: pre_translate then skips the parent walk and offers the message to
    // the main window and the application.
    if (hwnd && !IsWindow(hwnd))
        return FALSE;
    gui::Queued q;
    q.msg.hwnd = hwnd;
    q.msg.message = message;
    q.msg.wParam = wParam;
    q.msg.lParam = lParam;
    q.msg.time = gui::tick();
    gui::MessageQueue::instance().post(std::move(q));
    return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    return gui::MessageQueue::instance().peek(msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    std::wstring text;
    if (!gui::MessageQueue::instance().text_of_removed(*msg, &text))
        text = gui::text_of_posted_key(*msg);
    if (text.empty())
        return FALSE;
    gui::queue_characters(*msg, text);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    CWnd* w = CWnd::FromHandle(msg->hwnd);
    if (!w)
        return 0;
    // A stack, since a WindowProc may dispatch further messages. Pop removes the entry after
    // WindowProc returns or throws, so the outer message is on top again.
    gui::ui().current.push_back(*msg);
    struct Pop {
        ~Pop() { gui::ui().current.pop_back(); }
    } pop;
    return w->WindowProc(msg->message, msg->wParam, msg->lParam);
}

int16_t GetKeyState(int vk)
{
    if (vk < 0 || vk > 0xFF)
        return 0;
    const uint8_t k = gui::g_keys[static_cast<std::size_t>(vk)];
    // Bit 0x8000 makes the result negative, so callers can test for < 0. A table value of 0x81
    // gives 0x8001, down and toggled.
    return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int vk)
{
    if (vk < 0 || vk > 0xFF)
        return 0;
    const uint8_t k = gui::g_async_keys[static_cast<std::size_t>(vk)];
    // The toggle bit kept in the table is not reported here.
    return static_cast<int16_t>((k & 0x80) ? 0x8000 : 0);
}
