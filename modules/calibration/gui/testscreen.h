#pragma once
// The self-test screens: one test each, shown one at a time in the work
// area of the tests page, which starts, stops and ticks the current one and
// passes it the keys. TestScreenStat polls the first board's statistics
// words through a StatEngine thread while a run is active; TestScreenMeas
// measures buffers through the page's measurement engine.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/datatype.h"
#include "core/base/units.h"
#include "graphs/gui/textwindow.h"
#include "modules/calibration/calibblock.h"
#include "modules/calibration/statengine.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"

class CDC;
class CGraphPlain;
class ScreenModul;
class Screen;
namespace k7700
{
class DataBuffer;
struct DataCellTypeParam;
} // namespace k7700

// The part of a page below its key strips.
RECT PageWorkArea(Screen& page);

// A key of a test screen: its text, whether it can be pressed and whether
// the screen marks it as chosen.
struct TestKey {
    CString text;
    bool enabled = false;
    bool chosen = false;
};

// The keys a test screen gives its page, whatever the layout: five keys
// that press OnKeyF10, OnKeyTab, OnKeyEscape, OnKeyF2 and OnKeyF3 (in the
// key-legend layouts those very keys, on the panel F2 to F6), and the
// arrows, which step the screen's value (Up and Right up, Down and Left
// down) where it has one.
struct TestKeys {
    static constexpr int kCount = 5;
    std::array<TestKey, kCount> keys;
    bool hasArrows = false;
    bool arrowsEnabled = false;
    // The arrow legend of the key-legend layouts (the arrows' pictures and
    // what Up and Down, and Left and Right, step); off, the arrows still act.
    bool arrowLegend = true;
    CString upDownLegend, leftRightLegend;
};

class TestScreen : public CWnd
{
  public:
    explicit TestScreen(ScreenModul* page) : page_(page) {}
    ~TestScreen() override;

    virtual CString GetTitle() = 0;
    virtual void Activate() {}
    // The screen's keys, shown after the page's own.
    virtual TestKeys Keys() = 0;
    virtual void OnKeyF10() {}
    virtual void OnKeyTab() {}
    virtual void OnKeyEscape() {}
    virtual void OnKeyF2() {}
    virtual void OnKeyF3() {}
    virtual void OnKeyUp() {}
    virtual void OnKeyDown() {}
    virtual void OnKeyLeft() {}
    virtual void OnKeyRight() {}
    virtual void SetupInstrument() {}
    virtual bool IsRunning() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Tick() = 0;
    virtual bool CanStart() { return true; }
    virtual void OnStopped() {}

    // What the screen shows, one line each, and which lines are in alarm.
    const std::vector<CString>& Lines() const { return lines_; }
    const std::vector<bool>& Alarms() const { return alarms_; }
    const CString& Corner() const { return corner_; }

    // The framed surface the calibration screens draw on; null for the
    // other screens, which draw on themselves.
    CGraphPlain* Plain() const { return plain_.get(); }

  protected:
    int OnCreate(LPCREATESTRUCT create) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    // Draws the lines centred as a block in the largest font that fits;
    // `corner` goes to the top right corner.
    void SetLines(std::vector<CString> lines, std::vector<bool> alarms = {}, CString corner = CString());
    // Called by the constructors of the calibration screens (AC, DC,
    // battery and ICP): their lines are drawn on a framed surface of their
    // own that fills the screen.
    void DrawOnPlain() { usesPlain_ = true; }

    ScreenModul* page_;

  private:
    void DrawLines(CDC& dc, const RECT& client);
    void RedrawPlain();

    bool usesPlain_ = false;
    std::unique_ptr<CGraphPlain> plain_;
    std::vector<CString> lines_;
    std::vector<bool> alarms_;
    CString corner_;
};

class TestScreenStat : public TestScreen
{
  public:
    explicit TestScreenStat(ScreenModul* page);

    bool IsRunning() override { return run_.IsRunning(); }
    void Start() override { run_.Start(); }
    void Stop() override { run_.Stop(); }
    void Tick() override;

    const StatValues& Values() const { return run_.Values(); }
    const StatParams& Params() const { return params_; }
    StatEngine& Engine() { return run_.Engine(); }

  protected:
    virtual void ShowValues() = 0;
    void SetParams(const StatParams& params);

    TestStatRun run_;
    StatParams params_;
};

class TestScreenTmprAndBat : public TestScreenStat
{
  public:
    using TestScreenStat::TestScreenStat;
    CString GetTitle() override { return L"Temperature / Battery"; }
    TestKeys Keys() override;

  protected:
    void ShowValues() override;
};

class TestScreenStrobo : public TestScreenStat
{
  public:
    explicit TestScreenStrobo(ScreenModul* page);
    CString GetTitle() override { return L"Strobo"; }
    TestKeys Keys() override;
    void OnKeyF10() override;
    void OnKeyTab() override;
    void OnKeyEscape() override;
    void OnKeyUp() override { Step(60.0, 1.0); }
    void OnKeyDown() override { Step(60.0, -1.0); }
    void OnKeyLeft() override { Step(1.0, 1.0); }
    void OnKeyRight() override { Step(1.0, -1.0); }

    // The frequency shown: the tacho's in mode 1, else the set one.
    double ShownFrequency() const;

  protected:
    void ShowValues() override;

  private:
    // One unit (1/perHz Hz) up or down.
    void Step(double perHz, double direction);
    void Enter(const CString& title, double perHz);
    void SetUser(double hz);
};

// A test that measures its buffers through the page's measurement engine.
class TestScreenMeas : public TestScreen
{
  public:
    explicit TestScreenMeas(ScreenModul* page);
    ~TestScreenMeas() override;

    void SetupInstrument() override;
    bool IsRunning() override;
    void Start() override;
    void Stop() override;
    void Tick() override { ShowValues(); }

    // The value of channel 0..3, DBL_MAX while it has none.
    double Value(int channel) const;
    // All averages of the channel are in.
    bool Complete(int channel) const;

  protected:
    virtual void ShowValues() = 0;
    virtual bool IsContinuous() { return false; }
    virtual int32_t GetStartMode() { return 1; }
    void ClearBuffers();
    // One buffer per channel 1-4 of the type, in the unit, with `averages`;
    // `fields` sets the record's other fields the screen measures with.
    void MakeBuffers(k7700::DataType type, const wchar_t* name, const k7700::Unit& unit, uint32_t averages,
                     const std::function<void(k7700::DataCellTypeParam&)>& fields = {});
    void SetAverages(uint32_t averages);
    // "finished / target" of the fourth channel once it has averages.
    CString AveragesDone() const;
    // The four lines "<name> n: <value> <unit>" of the calibration screens.
    void ShowChannelValues(const wchar_t* name, const wchar_t* unit);
    // Channels 1-4 as plain millivolt inputs with the given ICP supplies.
    void ApplyMillivoltSensors(const std::array<bool, 4>& icp);

    std::vector<std::unique_ptr<k7700::DataBuffer>> buffers_;
};

// ICP supply of every channel, switched on and off, against limits.
class TestScreenIcp : public TestScreenMeas
{
  public:
    explicit TestScreenIcp(ScreenModul* page);
    CString GetTitle() override { return L"ICP Separation"; }
    void Activate() override;
    TestKeys Keys() override;
    void OnKeyF10() override { Toggle(0); }
    void OnKeyTab() override { Toggle(1); }
    void OnKeyEscape() override { Toggle(2); }
    void OnKeyF2() override { Toggle(3); }
    void OnKeyF3() override;
    bool CanStart() override;
    void OnStopped() override;

    const std::array<bool, 4>& Icp() const { return icp_; }
    // The supplies the shown values were measured with.
    const std::array<bool, 4>& MeasuredIcp() const { return measuredIcp_; }

  protected:
    void ShowValues() override;
    bool IsContinuous() override { return true; }

  private:
    void Toggle(int channel);

    std::array<bool, 4> icp_{};
    // The supplies of the last run, which its values were measured with.
    std::array<bool, 4> measuredIcp_{};
    double onLow_ = 1.0, onHigh_ = 12000.0, offLow_ = 0.0, offHigh_ = 0.2;
};

// A calibration screen that measures the four channels in phases, one key
// per phase, and writes constants into the board's flash.
class TestScreenCalibMeas : public TestScreenMeas
{
  public:
    TestScreenCalibMeas(ScreenModul* page, std::vector<const wchar_t*> phaseKeys, double reference)
        : TestScreenMeas(page), phaseKeys_(std::move(phaseKeys)), reference_(reference)
    {
        DrawOnPlain();
    }
    TestKeys Keys() override;
    int32_t Phase() const { return phase_; }

  protected:
    // Chosen while idle: the buffers are emptied.
    void SetPhase(int32_t phase);
    // reference / value of each channel as the channels' constants (1.0 on
    // the fourth with the extended hardware), each line marked "WARNING"
    // outside the limits of the "<name> cal min/max" keys; written when the
    // user agrees, which moves on to `nextPhase`. `set` puts a constant into
    // the block.
    void WriteConstants(const wchar_t* name, const wchar_t* unit, const CString& question,
                        const CString& noConstant, CalibBlock block,
                        const std::function<void(CalibBlock&, int, float)>& set, int32_t nextPhase);
    // The block's defaults (already put into it) written when the user
    // agrees; false otherwise or when the write failed.
    bool WriteDefaults(const CString& question, const CString& lines);
    // The averages of "<kind> cal avgs", and, unless the screen is in its
    // measuring phase, the settling delay of "<kind> cal meas delay".
    void PrepareRun(const std::wstring& kind, int averages, int32_t measuringPhase);
    // Asks and writes `block`; on success it becomes the screen's and the
    // phase moves on.
    void AskAndWrite(const CString& question, const CString& lines, const CalibBlock& block,
                     int32_t nextPhase);

    std::vector<const wchar_t*> phaseKeys_;
    int32_t phase_ = 0;
    double reference_;
    CalibBlock block_;
};

// AC calibration: phase 0 measures the four channels against the
// reference and writes their constants, phase 1 measures with them.
class TestScreenCalibAc : public TestScreenCalibMeas
{
  public:
    explicit TestScreenCalibAc(ScreenModul* page);
    CString GetTitle() override { return L"Calibration AC"; }
    // The channels measure the board's millivolts, without ICP supply.
    void Activate() override { ApplyMillivoltSensors({}); }
    void OnKeyF10() override { SetPhase(0); }
    void OnKeyTab() override { SetPhase(1); }
    bool CanStart() override;
    void OnStopped() override;

  protected:
    void ShowValues() override { ShowChannelValues(L"AC", L"mV"); }
    int32_t GetStartMode() override { return phase_ == 1 ? 1 : 0; }
};

// DC calibration: phase 0 measures the shorted inputs and writes their
// offsets, phase 1 measures the reference and writes the constants, phase 2
// measures with both.
class TestScreenCalibDc : public TestScreenCalibMeas
{
  public:
    explicit TestScreenCalibDc(ScreenModul* page);
    CString GetTitle() override { return L"Calibration DC"; }
    void OnKeyF10() override { SetPhase(0); }
    void OnKeyTab() override { SetPhase(1); }
    void OnKeyEscape() override { SetPhase(2); }
    bool CanStart() override;
    void OnStopped() override;

  protected:
    void ShowValues() override { ShowChannelValues(L"DC", L"V"); }
    int32_t GetStartMode() override { return phase_ == 2 ? 1 : 0; }

  private:
    void WriteOffsets();
};

// The phases of the calibration screens: key texts in order.
class TestScreenCalibBat : public TestScreenStat
{
  public:
    explicit TestScreenCalibBat(ScreenModul* page);
    CString GetTitle() override { return L"Calibration Battery"; }
    TestKeys Keys() override;
    void OnKeyF10() override { SetPhase(0); }
    void OnKeyTab() override { SetPhase(1); }
    bool CanStart() override;
    void OnStopped() override;

    int32_t Phase() const { return phase_; }
    double Reference() const { return reference_; }

  protected:
    void ShowValues() override;

  private:
    void SetPhase(int32_t phase);

    int32_t phase_ = 0;
    double reference_ = 7.4;
    CalibBlock block_;
};

// ---- the shared dialogs of the calibration screens

// Reads the block; "Error while reading flash!" on a failure.
bool ReadCalibBlockShown(CalibBlock& block);
// Writes the block with its read-back and tells the outcome.
bool WriteCalibBlockShown(const CalibBlock& block);
// The reference from `key` of section "TESTS" (the current value as
// default), then "SET <reference> <unit> !!!" with OK and Cancel.
bool AskReference(double& reference, const CString& unit, const wchar_t* key);
bool Confirm(const CString& text);
