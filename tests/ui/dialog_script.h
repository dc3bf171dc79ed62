#pragma once
// Drives modal dialogs from inside their loops: steps queued before DoModal
// run one per posted message, in order, in whatever modal loop is running
// at that moment; key presses go to the window with the focus as the
// keyboard's would.

#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/wnd.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"

#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace uitest
{

class DialogScript : public CWnd
{
  public:
    static constexpr UINT kStep = WM_APP + 200;

    DialogScript() { Create(nullptr, nullptr, WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0); }
    ~DialogScript() override { DestroyWindow(); }

    // Runs `step` when its turn comes.
    DialogScript& then(std::function<void()> step)
    {
        steps_.push_back({std::move(step), nullptr});
        return *this;
    }
    // Waits (letting the loop run) until `ready` holds, then goes on.
    DialogScript& when(std::function<bool()> ready)
    {
        steps_.push_back({nullptr, std::move(ready)});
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
    void start() { post(); }
    bool finished() const { return next_ >= steps_.size(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kStep)
            return CWnd::WindowProc(message, wParam, lParam);
        pending_ = false;
        if (finished())
            return 0;
        const Step s = steps_[next_];
        if (s.ready && !s.ready()) {
            // Another thread may be what we wait for.
            std::this_thread::yield();
            post();
            return 0;
        }
        ++next_;
        if (s.run)
            s.run();
        post();
        return 0;
    }

  private:
    // One step message at a time, however often start() is called.
    void post()
    {
        if (pending_)
            return;
        pending_ = true;
        PostMessage(kStep);
    }

    struct Step {
        std::function<void()> run;
        std::function<bool()> ready;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool pending_ = false;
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
