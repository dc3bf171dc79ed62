#pragma once
// Where the window timers (CWnd::SetTimer) get their ticks from. The default
// source runs Qt timers; tests install a ManualTimerSource and move its time
// on by hand, so timer behaviour is checked without waiting.

#include "platform/gui/wintypes.h"

#include <cstdint>
#include <map>
#include <utility>

namespace gui
{

class TimerSource
{
  public:
    virtual ~TimerSource() = default;
    // Starts timer (hwnd, id), or restarts it when it runs, with a period of
    // `ms`. Each period the source calls fire_timer(hwnd, id).
    virtual void start(HWND hwnd, UINT_PTR id, unsigned ms) = 0;
    virtual void stop(HWND hwnd, UINT_PTR id) = 0;
};

// The source in use (Qt timers unless one was installed).
TimerSource& timer_source();
// Installs `source` (not owned); nullptr restores the Qt timers. Timers that
// run stay with the source that started them, so switch before creating
// windows.
void set_timer_source(TimerSource* source);

// Delivers WM_TIMER (wParam = id) for a tick: it goes through the
// pre-translation chain and then to the window, as a message from the loop.
// Nothing happens when the window is gone or no longer has that timer.
void fire_timer(HWND hwnd, UINT_PTR id);

// Asks for one tick of timer (hwnd, id) now, from any thread: fire_timer runs
// on the user-interface thread with the next events, so nothing happens when
// the window is gone or the timer was killed meanwhile. The timer's own
// periods go on as before.
void fire_timer_soon(HWND hwnd, UINT_PTR id);
// The lParam of the WM_TIMER that fire_timer_soon posts.
constexpr LPARAM kTickWhileTimerRuns = 0x4b5237;

// A timer source with a clock of its own, for tests: advance() moves the
// clock and fires every timer that falls due, in order of due time (ties: the
// one started or fired longest ago first), each as often as its period fits.
class ManualTimerSource : public TimerSource
{
  public:
    void start(HWND hwnd, UINT_PTR id, unsigned ms) override;
    void stop(HWND hwnd, UINT_PTR id) override;

    void advance(uint64_t ms);
    uint64_t now() const { return now_; }
    bool running(HWND hwnd, UINT_PTR id) const;
    std::size_t count() const { return timers_.size(); }

  private:
    struct Entry {
        unsigned period = 0;
        uint64_t due = 0;
        uint64_t order = 0;
    };
    uint64_t now_ = 0;
    uint64_t next_order_ = 0;
    std::map<std::pair<HWND, UINT_PTR>, Entry> timers_;
};

} // namespace gui
