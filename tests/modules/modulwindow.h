#pragma once
// The instrument's main window started as the program starts it, with the
// program's pages, its first module playing the demonstration generator,
// and an audio player that plays through the null output while it keeps
// every block it was handed: the module pages are opened as the launcher
// opens them and driven by keys.

#include "app/gui/kr7dlg.h"
#include "app/gui/modulpages.h"
#include "app/gui/programstartup.h"
#include "app/iniconfig.h"
#include "app/modultable.h"
#include "app/startup.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/audioplayer.h"
#include "engine/hwmodul.h"
#include "engine/sources/signalsourcegenerator.h"
#include "files/datadisc.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/textlog.h"
#include "platform/sys/codepage.h"
#include "platform/sys/profile.h"
#include "ui/dialogs/modalparamdlg.h"
#include "ui/pages/screen.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"

#include "kr7_test_paths.h"
#include "tests/modules/generator_source.h"
#include "tests/modules/program_start.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/wait_testutil.h"
#include "tests/ui/axis_check.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/text_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace modultest
{

namespace fs = std::filesystem;

// What the players were handed, block by block.
struct PlayedLog {
    std::mutex lock;
    uint32_t rate = 0;
    int starts = 0;
    bool stereo = false;
    std::vector<std::vector<double>> blocks; // the first output's block at each feed

    std::vector<std::vector<double>> Blocks()
    {
        std::lock_guard<std::mutex> guard(lock);
        return blocks;
    }
    int Starts()
    {
        std::lock_guard<std::mutex> guard(lock);
        return starts;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        blocks.clear();
    }
};

// The program's player over the null output, keeping a copy of each block
// it consumes.
class RecordingPlayer : public AudioPlayer
{
  public:
    explicit RecordingPlayer(PlayedLog& log) : log_(log) {}
    bool Start(uint32_t rate, double speed, uint32_t count, const double* samples, double scale,
               const double* samples2, double scale2, bool finite, AudioStatus& status) override
    {
        {
            std::lock_guard<std::mutex> guard(log_.lock);
            log_.rate = rate;
            log_.stereo = samples2 != nullptr;
            ++log_.starts;
        }
        samples_ = samples;
        count_ = count;
        return AudioPlayer::Start(rate, speed, count, samples, scale, samples2, scale2, finite, status);
    }
    bool Reroute(const double* samples, double scale, const double* samples2, double scale2) override
    {
        if (!AudioPlayer::Reroute(samples, scale, samples2, scale2))
            return false;
        samples_ = samples;
        return true;
    }
    bool Feed(AudioStatus& status) override
    {
        if (samples_) {
            std::lock_guard<std::mutex> guard(log_.lock);
            log_.blocks.emplace_back(samples_, samples_ + count_);
        }
        return AudioPlayer::Feed(status);
    }

  private:
    PlayedLog& log_;
    const double* samples_ = nullptr;
    uint32_t count_ = 0;
};

// The parts every window test of a module page shares.

// The program's folders under `work` with its settings there, no page
// remembered as open, and the layout kind (0, 1: side buttons with the key
// legend; 2: the soft-key panel) in `layoutFile`.
inline void prepare_window_test(const fs::path& work, const fs::path& layoutFile, int layout)
{
    ExitFlags::Reset();
    unsetenv("KR7_DATA_DISC");
    k7700::InitPaths(fstest::W(work));
    const k7700::AppPaths& paths = k7700::app_paths();
    fs::create_directories(sys::wide_to_utf8(paths.data_dir));
    GlobalConfig().SetPaths(paths.settings_file, paths.profiles_dir);
    GlobalSettings().open.clear();
    // The data volume in use, as a fresh start has it: a test before may
    // have turned "use flash" off, which the applied settings pass on to
    // the volume.
    GlobalSettings().useFlash = true;
    data_disc_settings().useFlash = true;
    fstest::put(layoutFile, "[globals]\r\nfacelift=" + std::to_string(layout) + "\r\n");
}

// The keys, buttons and pages a window test leaves behind, after its window
// is gone.
inline void end_window_test()
{
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
    btn_windows().DestroyWindows();
    // Drawn for this window; the next test's window makes its own.
    FreeSharedKeyPictures();
    ClearModulPages();
}

// A host that sleeps not, answers every question No, shows no message and
// reads its power state under `powerRoot`.
inline MainDialogHost quiet_host(const fs::path& work, const fs::path& powerRoot, const fs::path& layoutFile)
{
    MainDialogHost h;
    h.sleep = [](uint32_t) {};
    h.powerRoot = powerRoot.string();
    h.batteryLevelsFile = fstest::W(work / "hw.ini");
    h.msgOk = [](const CString&, const CString&) {};
    h.askYesNo = [](const CString&) { return false; };
    h.discUsedPercent = [] { return 20; };
    h.processorCount = [] { return 8u; };
    h.processDataVolume = [] { return false; };
    h.calibrationDue = [] { return std::wstring(); };
    h.layoutFile = fstest::W(layoutFile);
    return h;
}

// The main window of `host`, shown, on its launcher.
inline std::unique_ptr<CKR7Dlg> start_main_window(MainDialogHost host)
{
    auto dialog = std::make_unique<CKR7Dlg>(std::move(host));
    EXPECT_TRUE(dialog->CreateMain());
    // The start read "rec play speed" (real time unless set): the pages'
    // tests measure their generator and records as fast as they are read.
    GlobalSettings().recPlaySpeed = 0;
    dialog->ShowWindow(SW_SHOW);
    gui::PumpMessages(false);
    return dialog;
}

class ModulWindow : public ::testing::TestWithParam<int>
{
  protected:
    void SetUp() override
    {
        layoutFile_ = work_.path() / "layout.cfg";
        prepare_window_test(work_.path(), layoutFile_, GetParam());

        program_ = std::make_unique<ProgramStart>(work_.path());
        SetAudioPlayerFactory([this] { return std::make_unique<RecordingPlayer>(played_); });
    }
    void TearDown() override
    {
        dialog_.reset();
        end_window_test();
        // A test's generators (paced, or held at a gate) end with it.
        KR7Device::SetSourceFactory(nullptr);
        ParamTextEntry() = nullptr;
        SetAudioPlayerFactory(nullptr);
        program_.reset();
        ExitFlags::Reset();
    }

    bool panel() const { return GetParam() >= 2; }

    // The demonstration signal of the first module, as a generator file;
    // the module plays it from the window's start on, as the settings name
    // it.
    void Generate(const std::string& json) { choose_generator("demo.json", json); }
    // The program's generator folder in the work folder.
    static fs::path GeneratorFolder() { return generator_folder(); }

    MainDialogHost Host()
    {
        MainDialogHost h = quiet_host(work_.path(), work_.path(), layoutFile_);
        h.msgOk = [this](const CString& text, const CString&) { boxes_.push_back(text.GetString()); };
        return h;
    }

    // The window on the launcher, the first module playing the generator.
    void StartWindow()
    {
        dialog_ = start_main_window(Host());
        if (const k7700::Sensor* sensor = GlobalInstrument().GetChannel(0))
            channel1BeforePage_ = *sensor;
    }
    // The module's page as the launcher opens it.
    template <typename Page> Page* SwitchTo(int32_t type)
    {
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, type);
        gui::PumpMessages(false);
        return dynamic_cast<Page*>(dialog_->Page());
    }
    template <typename Page> Page* Open(int32_t type)
    {
        StartWindow();
        return SwitchTo<Page>(type);
    }

    // A key of the keyboard, then what it posted.
    static void Press(UINT vk)
    {
        uitest::DialogScript::press(vk);
        gui::PumpMessages(false);
        gui::PumpMessages(false);
    }

    // Runs the message loop until `done` holds (at most 20 s).
    // The engine's threads run several times slower under the sanitizers:
    // the deadline of a wait on them is the suite's (wait_testutil.h) there.
    static bool RunUntil(const std::function<bool()>& done)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return wndtest::pump_until(done, kr7test::kWaitLimit);
#else
        return wndtest::pump_until(done, std::chrono::seconds(20));
#endif
    }

    // The values the text editor is typed, one per opening; none left
    // cancels it.
    void TypeInto(std::deque<std::wstring>& typed)
    {
        ParamTextEntry() = [&typed](const TextEntryRequest&, CString& out) {
            if (typed.empty())
                return false;
            out = CString(typed.front().c_str());
            typed.pop_front();
            return true;
        };
    }

    // Runs `steps` inside the modal loop that `open` starts.
    static void RunDialog(UINT open, const std::function<void(uitest::DialogScript&)>& steps)
    {
        uitest::DialogScript script;
        steps(script);
        script.start();
        Press(open);
        EXPECT_TRUE(script.finished());
    }

    // The program's pictures (meter faces, oiler), for the screenshots.
    static std::wstring Pictures()
    {
        return fs::path(std::string(KR7_FIXTURES_DIR) + "/../../assets/Bmp").lexically_normal().wstring();
    }

    // Not from inside a dialog script's step: the paints the last changes
    // asked for, then the picture.
    void SettledScreenshot(const std::string& name)
    {
        gui::PumpMessages(false);
        Screenshot(name);
    }
    void Screenshot(const std::string& name)
    {
        const std::string shot = name + "_" + std::to_string(GetParam());
        uitest::save_screenshot(gui::compose_window_image(dialog_.get()), shot);
        CheckTexts(shot);
    }
    // The legibility check of the drawn state: no text over another, none
    // out of its frame or the window, no character without a font, no axis
    // without a scale of two labels. The findings go beside the picture
    // ("<name>.txt" with KR7_SCREENSHOTS), and each one is a failure unless
    // KR7_TEXT_CHECK=0 (then they are only written) or the test has named
    // it as the drawing its layout asks for (PrescribedOverlap).
    void CheckTexts(const std::string& shot)
    {
        const std::vector<gui::DrawnText> texts = drawn_.OfWindow(dialog_.get());
        std::vector<std::string> faults = uitest::text_faults(texts);
        const size_t textFaults = faults.size();
        for (std::string& f : uitest::axis_faults(axes_))
            faults.push_back(std::move(f));
        if (faults.empty())
            return;
        const char* folder = std::getenv("KR7_SCREENSHOTS");
        if (folder != nullptr && *folder != '\0')
            fstest::put(fs::path(folder) / (shot + ".txt"), uitest::joined_faults(faults));
        const char* check = std::getenv("KR7_TEXT_CHECK");
        if (check != nullptr && std::string(check) == "0")
            return;
        std::vector<std::string> failures;
        for (size_t i = 0; i < faults.size(); ++i) {
            const std::string& f = faults[i];
            const bool glyphOrScale = i >= textFaults || f.find(uitest::kNoFont) != std::string::npos;
            if (!Prescribed(f, texts) && (glyphOrScale || !fontsAndScalesOnly_))
                failures.push_back(f);
        }
        if (!failures.empty())
            ADD_FAILURE() << shot << ":\n" << uitest::joined_faults(failures);
    }
    // From now on a text `first` whose line box overlaps that of a text
    // `second` is what the layout asks for, as long as their glyphs stay
    // apart; it is still written beside the picture.
    void PrescribedOverlap(const std::wstring& first, const std::wstring& second)
    {
        prescribed_.emplace_back(first, second);
    }
    bool Prescribed(const std::string& fault, const std::vector<gui::DrawnText>& texts) const
    {
        const auto quoted = [](const std::wstring& t) { return "\"" + sys::wide_to_utf8(t) + "\" at ("; };
        for (const auto& [first, second] : prescribed_) {
            if (!fault.starts_with(quoted(first)) ||
                fault.find(") overlaps " + quoted(second)) == std::string::npos)
                continue;
            bool apart = true;
            for (const gui::DrawnText& a : texts)
                for (const gui::DrawnText& b : texts)
                    if (a.text == first && b.text == second && uitest::texts_overlap(a.box, b.box) &&
                        a.ink.intersects(b.ink))
                        apart = false;
            return apart;
        }
        return false;
    }
    std::vector<std::pair<std::wstring, std::wstring>> prescribed_;
    // Only characters without a font and axes without a scale fail; the
    // other findings are written beside the picture. For tests that look
    // at those two over states whose layout their pages' own tests judge.
    bool fontsAndScalesOnly_ = false;

    kr7test::TempDir work_;
    // Every text the window draws and every axis it lays out, for the
    // legibility check.
    gui::DrawnTextLog drawn_;
    AxisLog axes_;
    std::unique_ptr<ProgramStart> program_;
    fs::path layoutFile_;
    MainLogCapture log_;
    CWinApp app_{L"kr7 test"};
    std::unique_ptr<CKR7Dlg> dialog_;
    PlayedLog played_;
    // The instrument's channel-1 sensor as the page found it.
    k7700::Sensor channel1BeforePage_;
    std::vector<std::wstring> boxes_;
};

} // namespace modultest
