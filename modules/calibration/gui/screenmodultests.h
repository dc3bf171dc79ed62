#pragma once
// The self-tests page: a sequence of test screens shown one at a time in
// its work area. PREV and NEXT (F5 and F6; F8 and F9 of the panel) step
// through them, Enter starts and stops the current test, the screen's own
// keys (F10, Tab, Escape, F2 and F3; F2 to F6 of the panel) and the arrows
// go to the current screen, and Main Screen (F9; F11 of the panel, whose
// Escape also goes back, or stops a running test) leaves. With the
// extended tests ("extended tests" of section "TESTS") the temperature and
// stroboscope screens come first and the battery calibration last.

#include <memory>
#include <vector>

#include "ui/pages/screenmodul.h"
#include "ui/widgets/ftion.h"

class TestScreen;

class ScreenModulTests : public ScreenModul
{
  public:
    ScreenModulTests();
    ~ScreenModulTests() override;

    void Initialize() override;
    void Cleanup(int code) override;
    CString GetName() override { return CString(); }
    bool IsMeasuring() override;
    bool IsIdle() override { return !IsMeasuring(); }
    bool IsShortcut7Available() override { return false; }
    bool IsShortcut11Available() override { return false; }
    bool IsShortcut12Available() override { return false; }
    bool IsShortcut14Available() override { return false; }
    void FillKeys() override;
    void FillKeysOld() override;
    void UpdateTitle() override;
    bool OnKeyMenu1() override;
    bool OnKeyMenu2() override;
    bool OnKeyEnter() override;
    bool OnKeyEscape() override;
    bool OnKeyTab() override;
    bool OnKeyF2() override;
    bool OnKeyF3() override;
    bool OnKeyF10() override;
    bool OnKey(UINT vk) override;
    bool OnKeySpace() override { return false; }

    void StopMeas() override;
    void OnMeasStopped() override;
    void SetupInstrument() override;
    void RefreshGraph() override;

    void SelectTest(size_t index);
    size_t Current() const { return current_; }
    size_t Count() const { return tests_.size(); }
    // A run was started and the page has not yet seen it end.
    bool RunActive() const { return ticking_; }
    TestScreen* CurrentTest() const { return current_ < tests_.size() ? tests_[current_].get() : nullptr; }

  protected:
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

  private:
    void ReloadSensors();
    void Tick();
    // The panel's Escape while a test runs.
    bool StopRun();

    FtionBool<ScreenModulTests> stopRunKey_{this, &ScreenModulTests::StopRun};

    std::vector<std::unique_ptr<TestScreen>> tests_;
    size_t current_ = 0;
    bool ticking_ = false;
};
