/*
 * Hosts a row of test screens as child windows of one page and shows one at a time. SelectTest
 * switches between them, and the page passes keys, ticks and stop requests on to the current
 * screen, whose Keys() in turn decides how the page labels its own keys. Enter starts a run after
 * its checks and sets a timer. The ticks either go to the page's engine, if the screen uses one,
 * or to Tick, which refreshes the screen and calls OnMeasStopped once it no longer runs.
 */
#include "modules/calibration/gui/screenmodultests.h"

#include "app/iniconfig.h"
#include "core/log/logger.h"
#include "device/instrument/instrument.h"
#include "device/kr7device.h"
#include "modules/calibration/gui/testscreen.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"

namespace
{

// Null means no mark, so a key that is not chosen is drawn without a picture in both key layouts.
MemoryPicture* chosen_mark(const TestKey& key)
{
    return key.chosen ? SharedKeyPicture(sharedkey::kEmptySelected) : nullptr;
}

} // namespace

ScreenModulTests::ScreenModulTests() = default;

// The screens were built with a pointer to this page and are children of its window, so they are
// destroyed before that window.
ScreenModulTests::~ScreenModulTests()
{
    tests_.clear();
    if (m_hWnd)
        DestroyWindow();
}

void ScreenModulTests::Initialize()
{
    ScreenModul::Initialize();
    // The order of insertion is the order of PREV and NEXT and gives the numbers in the title:
    // three tests normally, six with the extended ones, which stand at both ends of the row.
    const bool extended = GlobalConfig().GetBool(L"TESTS", L"extended tests", false);
    if (extended) {
        tests_.push_back(std::make_unique<TestScreenTmprAndBat>(this));
        tests_.push_back(std::make_unique<TestScreenStrobo>(this));
    }
    tests_.push_back(std::make_unique<TestScreenIcp>(this));
    tests_.push_back(std::make_unique<TestScreenCalibAc>(this));
    tests_.push_back(std::make_unique<TestScreenCalibDc>(this));
    if (extended)
        tests_.push_back(std::make_unique<TestScreenCalibBat>(this));
    const RECT area = PageWorkArea(*this);
    // Created without WS_VISIBLE, so all screens stay hidden over the same area until SelectTest
    // shows one.
    for (auto& test : tests_)
        test->Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS, area, this, 1);
    current_ = 0;
    if (!tests_.empty())
        SelectTest(0);
    RefreshKeys();
    UpdateTitle();
}

void ScreenModulTests::OnDestroy()
{
    // Every screen is stopped before any is destroyed, and both happen before the base class
    // handles the destruction.
    for (auto& test : tests_)
        test->Stop();
    tests_.clear();
    ScreenModul::OnDestroy();
}

void ScreenModulTests::Cleanup(int)
{
    if (IsMeasuring())
        StopMeas();
    ReloadSensors();
    device_loop_settings().measurementDelay = 0;
}

// Brings back the configured AC and DC sensors and applies them to the boards. It runs at each
// change of test and on leaving the page, so sensor changes made by one screen do not reach the
// next.
void ScreenModulTests::ReloadSensors()
{
    GlobalConfig().LoadSensors(true);
    GlobalConfig().LoadDcSensors(true);
    ApplyBoardChannels();
}

// An index past the end is ignored, and NEXT relies on that: with three tests and the last one
// shown it asks for index 3, and nothing happens.
void ScreenModulTests::SelectTest(size_t index)
{
    if (index >= tests_.size())
        return;
    ReloadSensors();
    // The old screen is hidden before current_ moves on, because CurrentTest() is asked again
    // afterwards for the new one.
    if (TestScreen* shown = CurrentTest())
        shown->ShowWindow(SW_HIDE);
    current_ = index;
    TestScreen* test = CurrentTest();
    MainLog.LogFormat(-1, L"Test %d / %d: %s", static_cast<int>(current_ + 1),
                      static_cast<int>(tests_.size()), test->GetTitle().GetString());
    test->ShowWindow(SW_SHOW);
    // Activated after the sensors were reloaded, so the screen starts from the configured ones.
    // The tick then fills it at once, without a run and without a timer.
    test->Activate();
    test->Tick();
}

// The screen is asked rather than the engine, since a test can run without the page's engine.
bool ScreenModulTests::IsMeasuring()
{
    TestScreen* test = CurrentTest();
    return test != nullptr && test->IsRunning();
}

// ------------------------------------------------------------ keys, title

void ScreenModulTests::FillKeysOld()
{
    if (SetEngineNoteKeys())
        return;
    KeyLegend& legend = NormalKeyLegend();
    const bool measuring = IsMeasuring();
    // Written as current_ + 1 < size because size - 1 would wrap around for an empty list of
    // unsigned size.
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, L"PREV", !measuring && current_ > 0, 0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, L"NEXT", !measuring && current_ + 1 < tests_.size(), 0);
    legend.SetKeyText(KeyLegend::kF7Key, nullptr, CString(), 0, 0);
    legend.SetKeyText(8, nullptr, CString(), 0, 0);
    legend.SetKeyText(9, nullptr, lang::Menu::MainScreen(), !measuring, 0);
    if (SetOpenListKeysOld())
        return;
    legend.SetKeyText(KeyLegend::kEnterKey,
                      SharedKeyPicture(measuring ? sharedkey::kStop : sharedkey::kStart),
                      measuring ? lang::Buttons::Stop() : lang::Buttons::Start(), 1, 0);
    TestScreen* test = CurrentTest();
    if (test == nullptr)
        return;
    // The screen's keys are the side keys of the legend's first five
    // places: F10, Tab, Escape, F2 and F3.
    const TestKeys keys = test->Keys();
    // The position in TestKeys decides the key: entry 0 belongs to F10, entry 4 to F3.
    for (int i = 0; i < TestKeys::kCount; ++i) {
        const TestKey& key = keys.keys[static_cast<size_t>(i)];
        legend.SetKeyText(i, chosen_mark(key), key.text, key.enabled ? 1 : 0, 0);
    }
    // Up and Left step up, Down and Right down: each pair shows its arrow.
    const int arrows = keys.hasArrows && keys.arrowsEnabled ? 1 : 0;
    // The arrow pictures do not depend on arrowsEnabled, so a screen can show them on keys that
    // are disabled for the moment.
    const bool legendOn = keys.hasArrows && keys.arrowLegend;
    MemoryPicture* up = legendOn ? SharedKeyPicture(sharedkey::kUp) : nullptr;
    MemoryPicture* down = legendOn ? SharedKeyPicture(sharedkey::kDown) : nullptr;
    legend.SetKeyText(KeyLegend::kUpKey, up, CString(), arrows, 0);
    legend.SetKeyText(KeyLegend::kLeftKey, up, CString(), arrows, 0);
    legend.SetKeyText(KeyLegend::kDownKey, down, CString(), arrows, 0);
    legend.SetKeyText(KeyLegend::kRightKey, down, CString(), arrows, 0);
    // The side labels say what the lit arrows step.
    const bool labels =
        arrows != 0 && legendOn && !(keys.upDownLegend.IsEmpty() && keys.leftRightLegend.IsEmpty());
    // Called with false as well, which takes away labels left by another screen or state.
    ShowBtnLabels(labels);
    if (labels) {
        ShowBtnLabelA(keys.leftRightLegend.GetString());
        ShowBtnLabelB(keys.upDownLegend.GetString());
    }
}

void ScreenModulTests::FillKeys()
{
    if (SetOpenListKeys())
        return;
    if (SetEngineNoteKeys())
        return;
    const bool measuring = IsMeasuring();
    TestScreen* test = CurrentTest();
    // Without a screen the default TestKeys stand in, so the loop below still writes all five
    // keys.
    const TestKeys keys = test != nullptr ? test->Keys() : TestKeys{};
    // The screen's keys on F2 to F6, each pressing what its key of the
    // key-legend layouts presses.
    Ftion* const pressed[TestKeys::kCount] = {&f10Key, &tabKey, &escapeKey, &f2Key, &f3Key};
    // Key i and pressed[i] go in step: F2 acts as F10, F3 as Tab, and so on up to F6, which acts
    // as F3.
    for (int i = 0; i < TestKeys::kCount; ++i) {
        const TestKey& key = keys.keys[static_cast<size_t>(i)];
        SoftKeys::SetKeyText(softkey::kF2 + i, key.text, key.enabled, chosen_mark(key), pressed[i]);
    }
    // The panel's Enter shows only its arrow: the test is started and
    // stopped by a key that says so, as Enter does.
    SoftKeys::SetKeyText(softkey::kF7, measuring ? lang::Buttons::Stop() : lang::Buttons::Start(),
                         test != nullptr, nullptr, &enterKey);
    SoftKeys::SetKeyText(softkey::kF8, L"PREV", !measuring && current_ > 0, nullptr, &menuKey1);
    SoftKeys::SetKeyText(softkey::kF9, L"NEXT", !measuring && current_ + 1 < tests_.size(), nullptr,
                         &menuKey2);
    SoftKeys::DisableKey(softkey::kF10);
    SoftKeys::SetKeyText(softkey::kF11, lang::Menu::MainScreen(), !measuring, nullptr, &backKey);
    SoftKeys::SetKeyText(softkey::kEnter, measuring ? lang::Buttons::Stop() : lang::Buttons::Start(),
                         test != nullptr, nullptr, &enterKey);
    // Escape changes its meaning with the run: it stops a running test and otherwise leaves by the
    // back key.
    if (measuring)
        SoftKeys::SetKeyText(softkey::kEscape, lang::Buttons::Stop(), true, nullptr, &stopRunKey_);
    else
        SoftKeys::SetKeyText(softkey::kEscape, lang::Buttons::Back(), true, nullptr, &backKey);
    const bool arrows = keys.hasArrows && keys.arrowsEnabled;
    SoftKeys::SetKeyText(softkey::kUp, CString(), arrows, nullptr, &upKey);
    SoftKeys::SetKeyText(softkey::kRight, CString(), arrows, nullptr, &rightKey);
    SoftKeys::SetKeyText(softkey::kDown, CString(), arrows, nullptr, &downKey);
    SoftKeys::SetKeyText(softkey::kLeft, CString(), arrows, nullptr, &leftKey);
}

void ScreenModulTests::UpdateTitle()
{
    // The hint protects one field of the strip: 0 keeps the position field, 1 keeps the title
    // field, other values let both be written.
    const int hint = ShowListHint();
    if (hint != 0) {
        CString position;
        position.Format(L"Test %d / %d", static_cast<int>(current_ + 1), static_cast<int>(tests_.size()));
        KeyStrip1().SetText(position, 0, CMyStatusBar::kLeft);
    }
    if (hint != 1)
        KeyStrip1().SetText(CurrentTest() ? CurrentTest()->GetTitle() : CString(), 1, CMyStatusBar::kLeft);
    KeyStrip1().Invalidate();
}

bool ScreenModulTests::OnKeyMenu1()
{
    // current_ is unsigned, so stepping back from 0 would wrap to a huge index.
    if (current_ > 0)
        SelectTest(current_ - 1);
    return true;
}

bool ScreenModulTests::OnKeyMenu2()
{
    SelectTest(current_ + 1);
    return true;
}

bool ScreenModulTests::OnKeyEnter()
{
    // An open notice of the running measurement is only closed.
    if (IsRemoteConnected())
        return true;
    TestScreen* test = CurrentTest();
    if (test == nullptr)
        return true;
    if (test->IsRunning()) {
        StopMeas();
        return true;
    }
    // Every screen measures or reads the board itself: without one it is
    // said before any question of the screen's preparation.
    if (RefuseStartWithoutBoard())
        return true;
    // Cleared before CanStart and Start, so a delay left from elsewhere does not slow the new run,
    // while one set by the screen from here on remains until OnMeasStopped.
    device_loop_settings().measurementDelay = 0;
    if (!test->CanStart())
        return true;
    LogMeasStarting();
    MainLog.Log(0, L"ScreenModulTests starting meas");
    test->Start();
    // Tells Tick that a run is to be ended. Without it a tick on an idle screen would count as the
    // end of a run.
    ticking_ = true;
    SetTimer(kMeasTimer, 125);
    return true;
}

bool ScreenModulTests::OnKeyEscape()
{
    // Open engine notes take Escape first; the screen gets the key when there was nothing to
    // close.
    if (CloseEngineNotesAndStop())
        return true;
    if (TestScreen* test = CurrentTest())
        test->OnKeyEscape();
    return true;
}

bool ScreenModulTests::OnKeyTab()
{
    if (TestScreen* test = CurrentTest())
        test->OnKeyTab();
    return true;
}

bool ScreenModulTests::OnKeyF2()
{
    if (TestScreen* test = CurrentTest())
        test->OnKeyF2();
    return true;
}

bool ScreenModulTests::OnKeyF3()
{
    if (TestScreen* test = CurrentTest())
        test->OnKeyF3();
    return true;
}

bool ScreenModulTests::OnKeyF10()
{
    if (TestScreen* test = CurrentTest())
        test->OnKeyF10();
    return true;
}

// Passes the arrow keys to the screen. Other keys are dropped, yet still reported as handled.
bool ScreenModulTests::OnKey(UINT vk)
{
    TestScreen* test = CurrentTest();
    if (test == nullptr)
        return true;
    switch (vk) {
    case VK_LEFT:
        test->OnKeyLeft();
        break;
    case VK_UP:
        test->OnKeyUp();
        break;
    case VK_RIGHT:
        test->OnKeyRight();
        break;
    case VK_DOWN:
        test->OnKeyDown();
        break;
    default:
        break;
    }
    return true;
}

// ------------------------------------------------------------ runs

bool ScreenModulTests::StopRun()
{
    if (CloseEngineNotesAndStop())
        return true;
    StopMeas();
    return true;
}

// Stops the screen and no more; the closing work follows in OnMeasStopped.
void ScreenModulTests::StopMeas()
{
    if (TestScreen* test = CurrentTest())
        test->Stop();
}

void ScreenModulTests::SetupInstrument()
{
    // Triggers are reset first, so that whatever the screen sets up afterwards is kept.
    GlobalInstrument().ResetTriggers();
    if (TestScreen* test = CurrentTest())
        test->SetupInstrument();
}

void ScreenModulTests::RefreshGraph()
{
    if (TestScreen* test = CurrentTest())
        test->Tick();
}

void ScreenModulTests::OnTimer(UINT_PTR id)
{
    if (id != kMeasTimer) {
        ScreenModul::OnTimer(id);
        return;
    }
    // A measuring screen runs on the page's engine, which ticks itself.
    if (Engine() != nullptr) {
        // Returns afterwards so that the same timer message does not also go through Tick, which
        // handles runs without an engine.
        MeasTick();
        return;
    }
    Tick();
}

void ScreenModulTests::Tick()
{
    TestScreen* test = CurrentTest();
    if (test == nullptr)
        return;
    // The screen is refreshed before it is asked whether it still runs, so its last values are
    // drawn before the run is closed.
    test->Tick();
    if (ticking_ && !test->IsRunning())
        OnMeasStopped();
}

void ScreenModulTests::OnMeasStopped()
{
    // The engine's last readings may have come after the last tick: the
    // screen shows them (and the averages' count) before it asks anything.
    if (Engine() != nullptr)
        if (TestScreen* test = CurrentTest())
            test->Tick();
    UpdateWindow();
    // Flag and timer are cleared before OnStopped, where the screen may ask the user something; a
    // tick arriving meanwhile cannot end the run a second time.
    ticking_ = false;
    KillTimer(kMeasTimer);
    if (Engine() != nullptr)
        EndEngine();
    // Called after the engine has ended, so the screen must have taken its readings by the tick
    // above.
    if (TestScreen* test = CurrentTest())
        test->OnStopped();
    // Reset after OnStopped, so a delay used by the test does not carry over into later
    // measurements.
    device_loop_settings().measurementDelay = 0;
    RefreshKeys();
    UpdateTitle();
    LogMeasStopped();
}
