#pragma once
// Drives modal dialogs from inside their loops: steps queued before DoModal
// run one per posted message, in order, in whatever modal loop is running
// at that moment; key presses go to the window with the focus as the
// keyboard's would.
//
// A `when` step that does not hold yet looks again behind the messages
// queued meanwhile, or, when nothing else is queued, after a short Qt timer,
// so a loop that drains the queue until it is empty (a busy note, a pump)
// comes to an end. A step that still does not hold after the time limit
// fails the test naming what it waited for, drops the rest of the script
// and ends the modal loops that are left running.

#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/wnd.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"

#include "modal_watch.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uitest
{

class DialogScript : public CWnd, public ModalDriver
{
  public:
    static constexpr UINT kStep = WM_APP + 200;

    static constexpr std::chrono::milliseconds kDefaultLimit{60'000};

    DialogScript()
    {
        Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
        retry_.setSingleShot(true);
        retry_.setInterval(2);
        QObject::connect(&retry_, &QTimer::timeout, [this] { retried(); });
    }
    ~DialogScript() override
    {
        retry_.stop();
        DestroyWindow();
    }

    // How long a `when` step may wait before the test fails.
    DialogScript& limit(std::chrono::milliseconds longest)
    {
        limit_ = longest;
        return *this;
    }

    // Runs `step` when its turn comes.
    DialogScript& then(std::function<void()> step)
    {
        steps_.push_back({std::move(step), nullptr, std::string()});
        return *this;
    }
    // Waits (letting the loop run) until `ready` holds, then goes on;
    // `what` names the wait in the failure when it never holds.
    DialogScript& when(std::function<bool()> ready, std::string what = "a condition")
    {
        steps_.push_back({nullptr, std::move(ready), std::move(what)});
        return *this;
    }
    // A key press (down and up) at the focus window; with no focus, at the
    // main window as the system key it then is.
    // An empty step first lets what the previous key posted (a list's
    // notification) run before the focus is looked up.
    DialogScript& key(UINT vk, LPARAM flags = 0)
    {
        then([] {});
        return then([vk, flags] { press(vk, flags); });
    }
    static void press(UINT vk, LPARAM flags = 0)
    {
        CWnd* target = CWnd::GetFocus();
        const bool system = target == nullptr;
        if (!target)
            target = AfxGetMainWnd();
        target->PostMessage(system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, flags);
        target->PostMessage(system ? WM_SYSKEYUP : WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
    }
    // Posts the first step; the steps then follow one another.
    void start()
    {
        started_ = true;
        post();
    }
    bool finished() const { return next_ >= steps_.size(); }
    // The modal loops are this script's from its start to its last step.
    bool Driving() const override { return started_ && !finished(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kStep)
            return CWnd::WindowProc(message, wParam, lParam);
        pending_ = false;
        if (finished())
            return 0;
        const Step s = steps_[next_];
        if (s.ready && !s.ready()) {
            wait(s);
            return 0;
        }
        waitingSince_.reset();
        ++next_;
        if (s.run)
            s.run();
        post();
        return 0;
    }

  private:
    struct Step {
        std::function<void()> run;
        std::function<bool()> ready;
        std::string what;
    };

    // Looks again behind what is queued now, or after the timer when the
    // queue holds nothing else (a repost would keep a draining loop going).
    void wait(const Step& s)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!waitingSince_)
            waitingSince_ = now;
        if (now - *waitingSince_ > limit_) {
            giveUp(s);
            return;
        }
        MSG queued{};
        if (PeekMessage(&queued, nullptr, 0, 0, PM_NOREMOVE))
            post();
        else
            retry_.start();
    }

    void retried()
    {
        if (ending_ > 0) {
            endModalLoop();
            return;
        }
        post();
    }

    void giveUp(const Step& s)
    {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(limit_);
        ADD_FAILURE() << "DialogScript: step " << next_ + 1 << " of " << steps_.size() << " waited "
                      << waited.count() << " ms for " << s.what << "; the rest of the script is dropped";
        next_ = steps_.size();
        waitingSince_.reset();
        ending_ = 10;
        endModalLoop();
    }

    // Ends the innermost modal loop, one per tick, so that the test gets
    // back from its DoModal calls.
    void endModalLoop()
    {
        --ending_;
        if (CWnd* modal = gui::current_modal_window())
            modal->EndModalLoop(IDCANCEL);
        else
            ending_ = 0;
        if (ending_ > 0)
            retry_.start(20);
    }

    // One step message at a time, however often start() is called.
    void post()
    {
        if (pending_)
            return;
        pending_ = true;
        PostMessage(kStep);
    }

    std::vector<Step> steps_;
    size_t next_ = 0;
    bool started_ = false;
    bool pending_ = false;
    std::chrono::milliseconds limit_ = kDefaultLimit;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    QTimer retry_;
    int ending_ = 0;
};

// A test run in a key-legend layout (parameter below 2: the side buttons
// with the normal legend) and in a panel layout (the soft-key panel).
class KeyModelTest : public testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        env_ = std::make_unique<UiEnvironment>(GetParam());
        if (panel()) {
            SoftKeys::BuildPanel();
        } else {
            btn_windows().Create(env_->main());
            NormalKeyLegend().Attach(&btn_windows());
            NormalKeyLegend().InitEnabled(1);
        }
    }
    void TearDown() override
    {
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        btn_windows().DestroyWindows();
        env_.reset();
    }
    bool panel() const { return GetParam() >= 2; }

    std::unique_ptr<UiEnvironment> env_;
};

} // namespace uitest
