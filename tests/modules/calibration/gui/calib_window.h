#pragma once
// The instrument window in-process, offscreen, in the first key-legend
// layout unless a test names another (Layout), with the program's own
// pages installed and the simulated measuring board behind the
// instrument's one module. Window timers run on a manual clock; the board
// and the calibration threads run in real time, so a wait advances the
// clock in small steps until what it waits for holds.

#include "app/gui/kr7dlg.h"

#include "app/boarddriver.h"
#include "app/gui/modulpages.h"
#include "app/iniconfig.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcehw.h"
#include "platform/gui/app.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screen.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/softkeys.h"

#include "kr7_test_paths.h"
#include "tests/modules/modulwindow.h"
#include "tests/modules/program_start.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/recording_control.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace calibtest
{

namespace fs = std::filesystem;

class CalibWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        layoutFile_ = work_.path() / "layout.cfg";
        modultest::prepare_window_test(work_.path(), layoutFile_, Layout());
        setenv("KR7_DATA_DISC", disc_.path().c_str(), 1);
        fstest::put(power_.path() / "power_supply" / "AC" / "type", "Mains\n");
        fstest::put(power_.path() / "power_supply" / "AC" / "online", "1\n");

        sim.reset(1);
        sim.setPace(0);
        BoardTable::Clear();
        // The instrument as the program starts it, with the simulated board
        // as the driver: one board, one module of four channels.
        program_ = std::make_unique<modultest::ProgramStart>(work_.path(), KR7_BOARDSIM_PATH);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
    }
    void TearDown() override
    {
        dialog_.reset();
        modultest::end_window_test();
        ExitFlags::Reset();
        EXPECT_EQ(sim.openHandles(), 0);
        program_.reset();
        unsetenv("KR7_DATA_DISC");
    }

    // The layout kind the window starts in (0, 1: the key legend; 2: the
    // soft-key panel).
    virtual int Layout() const { return 0; }

    MainDialogHost host()
    {
        MainDialogHost h = modultest::quiet_host(work_.path(), power_.path(), layoutFile_);
        h.tickCount = [] { return uint64_t{120000}; };
        return h;
    }

    CKR7Dlg& start()
    {
        dialog_ = modultest::start_main_window(host());
        return *dialog_;
    }

    // Opens a module's page as the launcher does; `script` answers what the
    // page asks while it opens.
    void open(int32_t type, uitest::DialogScript* script = nullptr)
    {
        if (script)
            script->start();
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, type);
        gui::PumpMessages(false);
        gui::PumpMessages(false);
        if (script) {
            EXPECT_TRUE(wait([&] { return script->finished(); }));
        }
    }

    // A key typed on the keyboard: into the window that has the focus.
    void press(UINT vk)
    {
        uitest::DialogScript::press(vk);
        gui::PumpMessages(false);
        gui::PumpMessages(false);
    }

    // Advances the window clock by `stepMs` at a time, letting the threads
    // run, until `done` holds (at most 60 s of real time).
    bool wait(const std::function<bool()>& done, uint32_t stepMs = 125)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            timers_.source.advance(stepMs);
            gui::PumpMessages(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static CMsgDlg* box() { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()); }

    void screenshot(const std::string& name, CWnd* window = nullptr)
    {
        uitest::save_screenshot(gui::compose_window_image(window ? window : dialog_.get()), name);
    }

    wndtest::ManualTimers timers_;
    kr7test::TempDir work_;
    kr7test::TempDir power_;
    kr7test::TempDir disc_;
    fs::path layoutFile_;
    MainLogCapture log_;
    kr7test::RecordingControl control_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    std::unique_ptr<modultest::ProgramStart> program_;
    BoardSimControl sim;
};

} // namespace calibtest
