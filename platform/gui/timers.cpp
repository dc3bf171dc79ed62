#include "platform/gui/timers.h"

#include "platform/gui/wnd_internal.h"

#include <QObject>
#include <QTimerEvent>

#include <unordered_map>

namespace gui
{
namespace
{

// Window timers over Qt timers on the user-interface thread.
class QtTimerSource : public QObject, public TimerSource
{
  public:
    void start(HWND hwnd, UINT_PTR id, unsigned ms) override
    {
        stop(hwnd, id);
        const int qtId = startTimer(static_cast<int>(std::min<unsigned>(ms, 0x7FFFFFFF)), Qt::PreciseTimer);
        if (qtId == 0)
            return;
        by_qt_[qtId] = {hwnd, id};
        by_key_[{hwnd, id}] = qtId;
    }

    void stop(HWND hwnd, UINT_PTR id) override
    {
        auto it = by_key_.find({hwnd, id});
        if (it == by_key_.end())
            return;
        killTimer(it->second);
        by_qt_.erase(it->second);
        by_key_.erase(it);
    }

  protected:
    void timerEvent(QTimerEvent* e) override
    {
        auto it = by_qt_.find(e->timerId());
        if (it == by_qt_.end())
            return;
        const auto key = it->second;
        fire_timer(key.first, key.second);
    }

  private:
    std::unordered_map<int, std::pair<HWND, UINT_PTR>> by_qt_;
    std::map<std::pair<HWND, UINT_PTR>, int> by_key_;
};

TimerSource* g_source = nullptr; // user-interface thread

TimerSource& qt_source()
{
    static QtTimerSource* source = new QtTimerSource; // lives as long as the program
    return *source;
}

} // namespace

TimerSource& timer_source()
{
    return g_source ? *g_source : qt_source();
}

void set_timer_source(TimerSource* source)
{
    g_source = source;
}

void fire_timer(HWND hwnd, UINT_PTR id)
{
    CWnd* w = CWnd::FromHandle(hwnd);
    WndData* d = data_of(w);
    if (!d || !d->timers.count(id))
        return;
    MSG m;
    m.hwnd = hwnd;
    m.message = WM_TIMER;
    m.wParam = id;
    dispatch_from_loop(m);
}

void fire_timer_soon(HWND hwnd, UINT_PTR id)
{
    // Through the window's own message queue, whose lock orders the posting
    // thread before the user-interface thread; the mark makes the window drop
    // the tick when the timer is gone by then.
    ::PostMessage(hwnd, WM_TIMER, id, kTickWhileTimerRuns);
}

void ManualTimerSource::start(HWND hwnd, UINT_PTR id, unsigned ms)
{
    Entry e;
    e.period = ms ? ms : 1;
    e.due = now_ + e.period;
    e.order = next_order_++;
    timers_[{hwnd, id}] = e;
}

void ManualTimerSource::stop(HWND hwnd, UINT_PTR id)
{
    timers_.erase({hwnd, id});
}

bool ManualTimerSource::running(HWND hwnd, UINT_PTR id) const
{
    return timers_.count({hwnd, id}) != 0;
}

void ManualTimerSource::advance(uint64_t ms)
{
    const uint64_t target = now_ + ms;
    for (;;) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > target)
                continue;
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order))
                next = it;
        }
        if (next == timers_.end())
            break;
        now_ = next->second.due;
        const auto key = next->first;
        next->second.due += next->second.period;
        next->second.order = next_order_++;
        // The handler may stop or restart any timer, this one included.
        fire_timer(key.first, key.second);
    }
    now_ = target;
}

} // namespace gui
