// A measuring page from its base: it starts the real engine on a generator
// source (the instrument's demonstration signal), redraws from the buffers
// on its timer, pauses and resumes on Space, stops, and shows the status
// display (state line, device boxes, count-down, ICP notice) meanwhile.

#include "ui/pages/screenmodul.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/kr7device.h"
#include "device/links/ftdidriver.h"
#include "device/status/instrumentstatus.h"
#include "engine/hwmodul.h"
#include "engine/meascountdown.h"
#include "engine/measengine.h"
#include "engine/sources/boardtable.h"
#include "engine/sources/signalsourcegenerator.h"
#include "engine/sources/signalsourcehw.h"
#include "kr7_test_paths.h"
#include "model/buffer/databuffer.h"
#include "model/buffer/databuffer_kinds.h"
#include "model/celltype/datacelltype.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/timers.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/platform/gui/wnd_fixture.h"
#include "tests/support/board_sources.h"
#include "tests/support/boardsim_control.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/dlgselectspeed.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/notifywnd.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/pages/measenginegui.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/icon.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/softkeys.h"

#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace k7700;

DataCellTypeParam cell_record(DataType type, uint8_t channel, uint32_t averages)
{
    DataCellTypeParam record;
    record.SetType(type, 0, true);
    record.SetChannel(&channel);
    record.SetUnit(&units::gAcc);
    const float fmax = 25600.0f;
    record.SetFmax(&fmax);
    if (uint32_t* n = record.GetAvgnum())
        *n = averages;
    return record;
}

std::unique_ptr<DataBuffer> buffer_of(const DataCellTypeParam& record, int32_t id, const wchar_t* name)
{
    MeasItem item;
    item.id = id;
    item.name = name;
    item.typeParam = record;
    return std::unique_ptr<DataBuffer>(DataBuffer::Create(&item, nullptr));
}

// The page under test: it measures its buffers and records what reached it.
class MeasPage : public ScreenModul
{
  public:
    ~MeasPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    void Cleanup(int) override {}
    CString GetName() override { return L"meas"; }
    void FillKeys() override
    {
        if (!SetEngineNoteKeys())
            SoftKeys::SetKeyText(softkey::kF2, L"Start", true, nullptr, &startKey);
    }
    void FillKeysOld() override {}
    void UpdateTitle() override {}
    void StartMeas(bool) override
    {
        ++starts;
        started = StartEngine(buffers, errors);
        if (started)
            CreateCountDown();
    }
    void StopMeas() override
    {
        ++stops;
        StopEngine();
    }
    void OnMeasStopped() override
    {
        if (IsDetectionRunning()) {
            ++detectionsFinished;
            FinishDetection();
            return;
        }
        ++stoppedCalls;
        EndEngine();
    }
    // The typed or detected speed becomes the buffers' fixed speed.
    void ApplyDetectedSpeed(bool) override
    {
        if (!detectedSpeed.HasUnit())
            return;
        for (DataBuffer* b : buffers) {
            b->fixedSpeed = 1;
            b->fixedSpeedValue = detectedSpeed.ConvertTo(units::Hz).GetValue();
        }
    }
    void RefreshGraph() override
    {
        ++redraws;
        for (DataBuffer* b : buffers) {
            std::lock_guard guard(b->GetLock()); // the engine commits under it
            if (b->hasRecord)
                ++readsWithData;
        }
        if (MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance())
            if (stateLines.empty() || stateLines.back() != gui->StateLine().str())
                stateLines.push_back(gui->StateLine().str());
    }

    std::vector<DataBuffer*> buffers;
    std::vector<CString> errors;
    std::vector<std::wstring> stateLines;
    bool started = false;
    int starts = 0, stops = 0, stoppedCalls = 0, redraws = 0, readsWithData = 0, detectionsFinished = 0;
};

// A page that owns the buffer it measures, as the module pages do, and
// destroys its own window. `engineAtFree` says whether the page still had
// its engine when that buffer was freed.
class OwningPage : public MeasPage
{
  public:
    OwningPage(std::unique_ptr<DataBuffer> buffer, bool* engineAtFree)
        : own(std::move(buffer)), probe{this, engineAtFree}
    {
        buffers = {own.get()};
    }
    ~OwningPage() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    struct Probe {
        OwningPage* page;
        bool* engineAtFree;
        ~Probe() { *engineAtFree = page->Engine() != nullptr; }
    };
    std::unique_ptr<DataBuffer> own;
    Probe probe; // freed just before `own`
};

class MeasuringPage : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        uitest::KeyModelTest::SetUp();
        kr7test::discover_instrument(1);
        const std::wstring folder = dir.path().wstring();
        KR7Device::SetSourceFactory([folder](ModulSettings& modul) {
            std::unique_ptr<SignalSource> source = HwModul::CreateSource(modul);
            if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
                generator->SetGeneratorFolder(folder);
            return source;
        });
        kr7test::write_bytes(dir / "demo.json", R"({"AC1": {"type": "sine", "ampl": 100, "freq": 640}})");
        GlobalInstrument().GetModul(0)->SetGeneratorSource(L"demo.json");
        spectrum = buffer_of(cell_record(DT_SPEC, 0, 1000000), 11, L"spectrum");
        time = buffer_of(cell_record(DT_TIME, 0, 1), 12, L"time");
        ASSERT_TRUE(spectrum && time);
        page = std::make_unique<MeasPage>();
        page->buffers = {spectrum.get(), time.get()};
        ASSERT_TRUE(page->Create(env_->main()));
        gui::PumpMessages(false);
    }
    void TearDown() override
    {
        page.reset();
        MeasEngineGuiUtils::Destroy();
        KR7Device::SetSourceFactory(nullptr);
        uitest::KeyModelTest::TearDown();
    }
    // Runs the message loop until `done` holds (at most 20 s).
    bool RunUntil(const std::function<bool()>& done)
    {
        return wndtest::pump_until(done, std::chrono::seconds(20));
    }

    // START with a detection of the page's buffers, every box answered with
    // Enter: the boxes shown, "main text|detail" each.
    std::vector<std::wstring> StartDetectionAnsweringBoxes()
    {
        std::vector<std::wstring> boxes;
        uitest::DialogScript script;
        script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([&] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
            uitest::DialogScript::press(VK_RETURN);
        });
        script.start();
        EXPECT_TRUE(
            page->StartWithDetection(page->buffers, false, false, false, ValueWithUnit(), SpeedSetting{}));
        EXPECT_TRUE(script.finished());
        return boxes;
    }
    // A detection refused as `what` for `why`: one box saying so, and the
    // main log's line.
    void ExpectRefused(const std::vector<std::wstring>& boxes, const std::wstring& what,
                       const std::wstring& why)
    {
        EXPECT_EQ(boxes, std::vector<std::wstring>{what + L"|" + why});
        EXPECT_EQ(log.Count(sys::wide_to_utf8(L"Start refused: " + what + L": " + why)), 1);
    }

    MainLogCapture log;
    kr7test::TempDir dir;
    std::unique_ptr<DataBuffer> spectrum, time;
    std::unique_ptr<MeasPage> page;
};

TEST_P(MeasuringPage, StartPauseResumeAndStopThroughTheEngine)
{
    page->StartMeas(false);
    ASSERT_TRUE(page->started) << (page->errors.empty() ? "" : sys::wide_to_utf8(page->errors.back().str()));
    EXPECT_TRUE(page->IsMeasuring());
    EXPECT_FALSE(page->IsIdle());
    EXPECT_FALSE(page->Leave()); // a measuring page stays
    // The record may come after the third redraw on a slow machine: what
    // counts is that a redraw reads it once it is there.
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard guard(time->GetLock());
        return time->hasRecord && page->redraws >= 3 && page->readsWithData > 0;
    }));
    // The first tick redraws before the status display writes its line.
    std::vector<std::wstring> lines = page->stateLines;
    lines.erase(std::remove(lines.begin(), lines.end(), std::wstring()), lines.end());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), L"Measuring;RT");
    ASSERT_NE(page->CountDown(), nullptr);

    // Space pauses and resumes; the key goes on to others.
    EXPECT_FALSE(page->OnKeySpace());
    EXPECT_TRUE(page->Engine()->IsPaused());
    const int redrawsPaused = page->redraws;
    ASSERT_TRUE(RunUntil([&] { return page->redraws > redrawsPaused + 2; })); // the page still redraws
    EXPECT_FALSE(page->OnKeySpace());
    EXPECT_FALSE(page->Engine()->IsPaused());

    uitest::save_screenshot(env_->Screen(), panel() ? "measuring_page_panel" : "measuring_page_keylegend");
    page->StopMeas();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    EXPECT_EQ(page->stoppedCalls, 1);
    EXPECT_EQ(page->CountDown(), nullptr);
    EXPECT_EQ(MeasEngineGuiUtils::Instance(), nullptr);
    EXPECT_TRUE(spectrum->hasRecord);
    EXPECT_EQ(page->KeyStrip1().GetTextRef(page->KeyStrip1().GetLastItem(), CMyStatusBar::kRight)->str(),
              std::wstring());
}

// The engine's end brings the measuring tick at once: the page ends its
// measurement with no period of timer 2 passing.
TEST_P(MeasuringPage, TheEnginesEndIsTakenUpWithoutWaitingForTheTimer)
{
    gui::ManualTimerSource timers; // its clock never moves here
    gui::set_timer_source(&timers);
    page->StartMeas(false);
    ASSERT_TRUE(page->started);
    ASSERT_TRUE(timers.running(page->m_hWnd, ScreenModul::kMeasTimer));
    page->Engine()->StopAll();
    const bool ended = RunUntil([&] { return !page->IsMeasuring(); });
    gui::set_timer_source(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(page->stoppedCalls, 1);
    EXPECT_FALSE(timers.running(page->m_hWnd, ScreenModul::kMeasTimer));
    EXPECT_EQ(MeasEngineGuiUtils::Instance(), nullptr);
}

// The engine's threads use the buffers a page owns: closing a page during a
// measurement ends the measurement before any of them is freed.
TEST_P(MeasuringPage, ClosingThePageDuringAMeasurementEndsItBeforeThePagesBuffersGo)
{
    page.reset();
    for (bool windowFirst : {true, false}) {
        SCOPED_TRACE(windowFirst ? "window destroyed, then the page deleted"
                                 : "page deleted with its window");
        bool engineAtFree = true;
        auto owning = std::make_unique<OwningPage>(buffer_of(cell_record(DT_SPEC, 0, 1000000), 11, L"own"),
                                                   &engineAtFree);
        ASSERT_TRUE(owning->Create(env_->main()));
        owning->StartMeas(false);
        ASSERT_TRUE(owning->started);
        ASSERT_TRUE(RunUntil([&] {
            std::lock_guard guard(owning->own->GetLock());
            return owning->own->hasRecord && owning->redraws >= 2;
        }));
        ASSERT_TRUE(owning->IsMeasuring());
        if (windowFirst)
            owning->DestroyWindow();
        owning.reset();
        EXPECT_FALSE(engineAtFree);
        EXPECT_EQ(MeasEngineGuiUtils::Instance(), nullptr);
    }
}

TEST_P(MeasuringPage, ATypedSpeedReachesTheMerolBuffer)
{
    auto merol = buffer_of(cell_record(DT_MEROL, 0, 1), 13, L"merol");
    ASSERT_TRUE(merol);
    page->buffers = {merol.get()};
    std::vector<std::wstring> boxes;
    uitest::DialogScript script;
    for (const wchar_t* text : {L"-70000", L"-12.5"})
        script.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([text] {
                for (const wchar_t* c = text; *c; ++c)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, *c, 0);
            })
            .key(VK_RETURN)
            .then([&boxes] {
                if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                    boxes.push_back(box->DetailText().str());
                    uitest::DialogScript::press(VK_RETURN);
                }
            });
    script.start();
    const bool refused =
        page->StartWithDetection(page->buffers, false, true, false, ValueWithUnit(), SpeedSetting{});
    EXPECT_FALSE(refused); // the page may start
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(lang::Messages::MustBeLessOrEq()), std::wstring::npos);
    ASSERT_TRUE(page->detectedSpeed.HasUnit());
    EXPECT_EQ(merol->fixedSpeed, 1);
    EXPECT_NEAR(merol->fixedSpeedValue, page->detectedSpeed.ConvertTo(units::Hz).GetValue(), 1e-9);
    EXPECT_DOUBLE_EQ(page->detectedSpeed.GetValue(), 12.5);
}

TEST_P(MeasuringPage, AMeasuredSpeedStartsTheMerolMeasurement)
{
    // The 640 Hz tone on channel 1 (an acceleration sensor) is the
    // machine's speed; the detection measures its velocity spectrum and
    // offers the peaks.
    auto merol = buffer_of(cell_record(DT_MEROL, 0, 1), 13, L"merol");
    ASSERT_TRUE(merol);
    page->buffers = {merol.get()};
    int rows = 0;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<DlgSelectSpeed*>(gui::current_modal_window()) != nullptr; })
        .then([] {})
        .then([&] {
            auto* dialog = dynamic_cast<DlgSelectSpeed*>(gui::current_modal_window());
            rows = dialog->List().Count();
            uitest::save_screenshot(env_->Screen(),
                                    panel() ? "speed_choice_panel" : "speed_choice_keylegend");
        })
        .key(VK_RETURN);
    EXPECT_TRUE(
        page->StartWithDetection(page->buffers, false, false, false, ValueWithUnit(), SpeedSetting{}));
    EXPECT_TRUE(page->IsDetectionRunning());
    EXPECT_TRUE(page->IsMeasuring());
    ASSERT_NE(page->Engine(), nullptr);
    // What is detected stays on the page while the detection runs.
    ASSERT_NE(page->Detection()->NoticeShown(), nullptr);
    EXPECT_EQ(page->Detection()->NoticeShown()->str(), lang::SpeedDetection::SpeedDetection());
    // The test ticks the page itself, so that the choice opens under the
    // script.
    page->KillTimer(ScreenModul::kMeasTimer);
    ASSERT_TRUE(page->Engine()->WaitUntilStopped(20000));
    EXPECT_EQ(page->starts, 0); // not before the speed is known
    script.start();
    page->MeasTick();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(page->starts, 1);
    EXPECT_EQ(page->detectionsFinished, 1);
    EXPECT_FALSE(page->IsDetectionRunning());
    EXPECT_GE(rows, 2); // the peaks, then the typed entry
    ASSERT_TRUE(page->detectedSpeed.HasUnit());
    EXPECT_NEAR(page->detectedSpeed.ConvertTo(units::Hz).GetValue(), 640.0, 2.0);
    EXPECT_NEAR(merol->fixedSpeedValue, 640.0, 2.0);
    EXPECT_TRUE(page->started); // the real measurement runs
    page->StopMeas();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

// A detection reading that comes back with status bits is refused with
// the names of those bits; the speed is then typed and the measurement
// starts with it.
TEST_P(MeasuringPage, AFailedDetectionReadingIsNamedByItsStatusBits)
{
    auto merol = buffer_of(cell_record(DT_MEROL, 0, 1), 13, L"merol");
    ASSERT_TRUE(merol);
    page->buffers = {merol.get()};
    EXPECT_TRUE(
        page->StartWithDetection(page->buffers, false, false, false, ValueWithUnit(), SpeedSetting{}));
    ASSERT_TRUE(page->IsDetectionRunning());
    page->KillTimer(ScreenModul::kMeasTimer);
    ASSERT_TRUE(page->Engine()->WaitUntilStopped(20000));
    std::vector<DataBuffer*> measured;
    page->Detection()->GetDetectionBuffers(measured);
    ASSERT_EQ(measured.size(), 1u);
    {
        std::lock_guard guard(measured[0]->GetLock());
        ASSERT_TRUE(measured[0]->hasRecord);
        measured[0]->currentHeader->status = 0x800 | 0x1000 | 0x40;
    }
    std::vector<std::wstring> boxes;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] {
            auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
            boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
        })
        .key(VK_RETURN)
        .when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .then([] {
            for (wchar_t c : std::wstring(L"25"))
                CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
        })
        .key(VK_RETURN);
    script.start();
    page->MeasTick();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(boxes, std::vector<std::wstring>{lang::SpeedDetection::SpeedCouldNotBeDetected() +
                                               L"|Line frequency error, Unstable speed"});
    ASSERT_TRUE(page->detectedSpeed.HasUnit());
    EXPECT_DOUBLE_EQ(page->detectedSpeed.GetValue(), 25.0);
    EXPECT_FALSE(page->IsDetectionRunning());
    EXPECT_TRUE(page->started);
    page->StopMeas();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

TEST_P(MeasuringPage, ASpeedDetectionWithoutAVibrationChannelStartsNothing)
{
    Sensor current = *GlobalInstrument().GetChannel(0);
    const Sensor saved = current;
    current.unit = units::A;
    GlobalInstrument().SetChannel(0, current);
    auto merol = buffer_of(cell_record(DT_MEROL, 0, 1), 13, L"merol");
    ASSERT_TRUE(merol);
    page->buffers = {merol.get()};
    std::wstring said, detail;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; }).then([&] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        said = box->MainText().str();
        detail = box->DetailText().str();
        uitest::DialogScript::press(VK_RETURN);
    });
    script.start();
    page->StartWithDetection(page->buffers, false, false, false, ValueWithUnit(), SpeedSetting{});
    GlobalInstrument().SetChannel(0, saved);
    EXPECT_EQ(said, lang::SpeedDetection::SpeedCouldNotBeDetected());
    EXPECT_EQ(detail, lang::SpeedDetection::ImproperSensor());
    EXPECT_FALSE(page->IsDetectionRunning());
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_EQ(page->starts, 0);
}

// A detection measurement the engine refuses starts nothing; its box says
// which detection failed and why, and the main log keeps the same.
// Before, the log had no line of it.
TEST_P(MeasuringPage, ARefusedDetectionSaysWhichAndWhyInItsBoxAndInTheLog)
{
    Instrument& instrument = GlobalInstrument();
    ASSERT_NE(instrument.GetTacho(0), nullptr);
    const k7700::SensorTacho saved = *instrument.GetTacho(0);
    k7700::SensorTacho tacho = saved;
    tacho.ppr = 2.5; // the engine refuses every measurement
    instrument.SetTacho(0, tacho);
    auto merol = buffer_of(cell_record(DT_MEROL, 0, 1), 13, L"merol");
    ASSERT_TRUE(merol);
    page->buffers = {merol.get()};
    const std::vector<std::wstring> boxes = StartDetectionAnsweringBoxes();
    instrument.SetTacho(0, saved);
    ExpectRefused(boxes, lang::SpeedDetection::SpeedCouldNotBeDetected(),
                  lang::Messages::TachoPulsesPerRotationInvalidValue());
    EXPECT_FALSE(page->IsDetectionRunning());
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_EQ(page->starts, 0);
}

// A detection that cannot be built is refused with its reason in the log
// as in its box: a motor-current measurement needs both values, and its
// line frequency cannot be measured without a current sensor.
TEST_P(MeasuringPage, ADetectionThatCannotBeBuiltLeavesItsReasonInTheLog)
{
    auto motor = buffer_of(cell_record(DT_MCSA, 0, 1), 14, L"motor");
    ASSERT_TRUE(motor);
    page->buffers = {motor.get()};
    const std::vector<std::wstring> boxes = StartDetectionAnsweringBoxes();
    ExpectRefused(boxes, lang::SpeedDetection::LineFreqCouldNotBeDetected(),
                  lang::SpeedDetection::ImproperSensor());
    EXPECT_FALSE(page->IsMeasuring());
}

// Of two detections only the one the engine refuses is named: the line
// frequency of a motor whose current is on the second module, whose signal
// source cannot be made; the speed (the first module's tacho) could be
// measured. Before, the box named both and the log neither.
TEST_P(MeasuringPage, OfTwoDetectionsTheRefusedOneIsNamed)
{
    kr7test::discover_instrument(2);
    Instrument& instrument = GlobalInstrument();
    for (uint32_t m = 0; m < 2; ++m)
        instrument.GetModul(m)->SetGeneratorSource(L"demo.json");
    const std::wstring folder = dir.path().wstring();
    KR7Device::SetSourceFactory([folder](ModulSettings& modul) {
        std::unique_ptr<SignalSource> source;
        if (modul.modulIndex != 1)
            source = HwModul::CreateSource(modul);
        if (auto* generator = dynamic_cast<SignalSourceGenerator*>(source.get()))
            generator->SetGeneratorFolder(folder);
        return source;
    });
    ASSERT_NE(instrument.GetChannel(4), nullptr);
    const Sensor saved = *instrument.GetChannel(4);
    Sensor clamp = saved;
    clamp.unit = units::A;
    instrument.SetChannel(4, clamp);
    DataCellTypeParam record = cell_record(DT_MCSA, 4, 1);
    record.params.mcsa.threeChannels = false;
    auto motor = buffer_of(record, 14, L"motor");
    ASSERT_TRUE(motor);
    page->buffers = {motor.get()};
    const std::vector<std::wstring> boxes = StartDetectionAnsweringBoxes();
    instrument.SetChannel(4, saved);
    ExpectRefused(boxes, lang::SpeedDetection::LineFreqCouldNotBeDetected(), DeviceErrorText(9).str());
    EXPECT_FALSE(page->IsDetectionRunning());
    EXPECT_FALSE(page->IsMeasuring());
}

// The detection measures free-running whatever trigger the measuring
// point's settings give: before, it took that trigger and waited for it.
TEST_P(MeasuringPage, TheDetectionRunsFreeWhateverThePointsTrigger)
{
    ModulSettings& modul = *GlobalInstrument().GetModul(0);
    const k7700::TriggerParam saved = modul.triggerDefaults;
    modul.triggerDefaults.source = k7700::TRIGGER_EXTERNAL;
    auto merol = buffer_of(cell_record(DT_MEROL, 0, 1), 13, L"merol");
    ASSERT_TRUE(merol);
    page->buffers = {merol.get()};
    EXPECT_TRUE(
        page->StartWithDetection(page->buffers, false, false, false, ValueWithUnit(), SpeedSetting{}));
    modul.triggerDefaults = saved;
    ASSERT_TRUE(page->IsDetectionRunning());
    ASSERT_EQ(modul.trigger.source, k7700::TRIGGER_FREE_RUN);
    page->KillTimer(ScreenModul::kMeasTimer);
    // Its reading comes without a trigger.
    EXPECT_TRUE(page->Engine()->WaitUntilStopped(20000));
    std::vector<DataBuffer*> measured;
    page->Detection()->GetDetectionBuffers(measured);
    ASSERT_EQ(measured.size(), 1u);
    {
        std::lock_guard guard(measured[0]->GetLock());
        EXPECT_TRUE(measured[0]->hasRecord);
    }
    page->Engine()->StopAll();
}

TEST_P(MeasuringPage, WhileANoticeIsOpenOnlyContinueAndStopWork)
{
    if (!panel())
        GTEST_SKIP() << "the key legend's notice keys are set by the status display";
    page->StartMeas(false); // a notice opens only while the page measures
    ASSERT_TRUE(page->started);
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    ASSERT_NE(gui, nullptr);
    gui->ShowNotice(L"Waiting for trigger");
    page->RefreshKeys();
    for (int key = 0; key < SoftKeys::kKeyCount; ++key) {
        const bool works =
            key == softkey::kF2 || key == softkey::kF3 || key == softkey::kEscape || key == softkey::kEnter;
        EXPECT_EQ(SoftKeys::IsKeyEnabledAt(key), works) << key;
    }
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->notesKey);
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kEscape), &page->escapeKey);
    // Continue closes the notice; the page's keys come back.
    EXPECT_TRUE(page->IsRemoteConnected());
    EXPECT_FALSE(gui->HasNotifyWnd());
    page->RefreshKeys();
    EXPECT_EQ(SoftKeys::GetHandlerAt(softkey::kF2), &page->startKey);
    page->StopMeas();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
}

TEST_P(MeasuringPage, SpaceWithoutAnEngineDoesNothing)
{
    EXPECT_FALSE(page->OnKeySpace());
    EXPECT_TRUE(page->IsIdle());
}

TEST_P(MeasuringPage, AFailedStartLeavesNoEngine)
{
    // A measurement of channel 5 on an instrument of one module: no module
    // to measure it on.
    std::unique_ptr<k7700::DataBuffer> beyond = buffer_of(cell_record(DT_SPEC, 4, 1000000), 13, L"beyond");
    ASSERT_TRUE(beyond);
    page->buffers = {beyond.get()};
    page->StartMeas(false);
    EXPECT_FALSE(page->started);
    EXPECT_FALSE(page->IsMeasuring());
    EXPECT_EQ(MeasEngineGuiUtils::Instance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MeasuringPage, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

// The same page measuring from the simulated board through the driver
// loader, as on the instrument.
class BoardMeasuringPage : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        uitest::KeyModelTest::SetUp();
        kr7test::use_simulated_board(sim, 1, 1.0);
        ASSERT_TRUE(FtdiDriver::IsLoaded());
        kr7test::discover_instrument(1);
        GlobalInstrument().GetModul(0)->SetBoardSource();
        // An ICP-powered accelerometer on channel 1.
        Sensor sensor = *GlobalInstrument().GetChannel(0);
        sensor.icp = true;
        GlobalInstrument().SetChannel(0, sensor);
        spectrum = buffer_of(cell_record(DT_SPEC, 0, 1000000), 21, L"spectrum");
        ASSERT_TRUE(spectrum);
        page = std::make_unique<MeasPage>();
        page->buffers = {spectrum.get()};
        ASSERT_TRUE(page->Create(env_->main()));
        gui::PumpMessages(false);
    }
    void TearDown() override
    {
        page.reset();
        MeasEngineGuiUtils::Destroy();
        GlobalSettings().stopIfIcpError = false;
        kr7test::leave_simulated_board(sim);
        uitest::KeyModelTest::TearDown();
    }
    bool RunUntil(const std::function<bool()>& done)
    {
        return wndtest::pump_until(done, std::chrono::seconds(20));
    }

    MainLogCapture log;
    BoardSimControl sim;
    std::unique_ptr<DataBuffer> spectrum;
    std::unique_ptr<MeasPage> page;
};

TEST_P(BoardMeasuringPage, AnIcpFaultOnTheBoardShowsTheIcpWindow)
{
    page->StartMeas(false);
    ASSERT_TRUE(page->started) << (page->errors.empty() ? "" : sys::wide_to_utf8(page->errors.back().str()));
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard guard(spectrum->GetLock()); // the engine commits under it
        return spectrum->hasRecord != 0;
    }));
    MeasEngineGuiUtils* gui = MeasEngineGuiUtils::Instance();
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(gui->IcpWnd(), nullptr); // no fault yet
    sim.setIcpFaults(0, 0x1);          // channel 1 loses its sensor
    ASSERT_TRUE(RunUntil([&] { return gui->IcpWnd() != nullptr; }));
    EXPECT_EQ(gui->IcpWnd()->Text().str(), lang::Error::Icp());
    EXPECT_TRUE(page->IsMeasuring()); // the setting does not stop it
    // The spectrum's readings say it too: the ICP-error bit of the cell's
    // only channel, and no overload.
    uint32_t status = 0;
    ASSERT_TRUE(RunUntil([&] {
        std::lock_guard guard(spectrum->GetLock());
        status = spectrum->hasRecord != 0 ? spectrum->currentHeader->status : 0u;
        return (status & 0x4u) != 0;
    }));
    EXPECT_EQ(status & 0x0600003Fu, 0x4u);
    uitest::save_screenshot(env_->Screen(), panel() ? "board_icp_panel" : "board_icp_keylegend");
    // A board cannot pause: Space leaves it measuring.
    EXPECT_FALSE(page->OnKeySpace());
    EXPECT_FALSE(page->Engine()->IsPaused());
    page->StopMeas();
    ASSERT_TRUE(RunUntil([&] { return !page->IsMeasuring(); }));
    EXPECT_EQ(page->stoppedCalls, 1);
}

// START over a measurement of ten seconds (160 records
// of 62.5 ms, the board at four times its pace, so that a caption stands a
// quarter of a second even where the window thread is slowed): the
// count-down shows the whole duration first and falls from it to 0; it
// never starts at 0 of the whole nor goes back up to it.
TEST_P(BoardMeasuringPage, TheCountDownFallsFromTheWholeDurationToNothing)
{
    sim.setPace(4.0);
    std::unique_ptr<DataBuffer> counted = buffer_of(cell_record(DT_SPEC, 0, 160), 22, L"counted");
    ASSERT_TRUE(counted);
    page->buffers = {counted.get()};
    page->StartMeas(false);
    ASSERT_TRUE(page->started) << (page->errors.empty() ? "" : sys::wide_to_utf8(page->errors.back().str()));
    std::vector<int> remaining; // each caption as it changed
    int total = 0;
    bool pictured = false;
    const bool ended = wndtest::pump_until(
        [&] {
            if (MeasCountDownWnd* window = page->CountDown()) {
                int shown = -1;
                EXPECT_EQ(std::swscanf(window->text.str().c_str(), L"%ds/%ds", &shown, &total), 2)
                    << sys::wide_to_utf8(window->text.str());
                if (remaining.empty() || remaining.back() != shown)
                    remaining.push_back(shown);
                if (!pictured && shown < total && shown > 0) {
                    pictured = true;
                    uitest::save_screenshot(env_->Screen(), "countdown_" + std::to_string(GetParam()));
                }
            }
            return page->starts == 1 && !page->IsMeasuring() && page->stoppedCalls == 1;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(ended) << "the measurement's end; starts " << page->starts << ", started " << page->started
                       << (page->errors.empty() ? "" : ", " + sys::wide_to_utf8(page->errors.back().str()))
                       << "; captions seen: " << ::testing::PrintToString(remaining);
    EXPECT_EQ(page->starts, 1);
    EXPECT_EQ(total, 10);
    std::string seen;
    for (const int r : remaining)
        seen += " " + std::to_string(r);
    SCOPED_TRACE("seen:" + seen);
    ASSERT_GE(remaining.size(), 3u);
    EXPECT_EQ(remaining.front(), total);
    EXPECT_TRUE(std::is_sorted(remaining.rbegin(), remaining.rend()));
    // The window goes with the engine at once; the count it read had
    // fallen to nothing.
    EXPECT_EQ(MeasCountDown::Global().Remaining(), 0);
    EXPECT_TRUE(pictured);
    page->buffers.clear();
}

INSTANTIATE_TEST_SUITE_P(Layouts, BoardMeasuringPage, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

// The status display alone, over status records the test writes.
class StatusDisplay : public uitest::KeyModelTest
{
  protected:
    void SetUp() override
    {
        uitest::KeyModelTest::SetUp();
        for (auto& s : sources)
            s = std::make_shared<InstrumentStatus>();
        sources[0]->Reset(true, 0, L"Board 1", L"board1");
        sources[1]->Reset(true, 1, L"Board 2", L"board2");
        gui = MeasEngineGuiUtils::Create(nullptr, {sources[0], sources[1]}, false, false);
    }
    void TearDown() override
    {
        MeasEngineGuiUtils::Destroy();
        GlobalSettings().stopIfIcpError = false;
        uitest::KeyModelTest::TearDown();
    }
    std::shared_ptr<InstrumentStatus> sources[2];
    MeasEngineGuiUtils* gui = nullptr;
};

TEST_P(StatusDisplay, EachDeviceStateHasItsLine)
{
    struct Case {
        std::function<void(InstrumentStatus&)> set;
        std::wstring line, detail;
        bool visible;
    };
    const Case cases[] = {
        {[](InstrumentStatus& s) { s.SetConnecting(); }, lang::DeviceMsg::Init(), L"", true},
        {[](InstrumentStatus& s) { s.SetSettling(35000000); }, lang::DeviceMsg::Init(), L"3s", true},
        {[](InstrumentStatus& s) { s.SetWaitingSignal(); }, lang::DeviceMsg::Init(),
         lang::DeviceMsg::WaitingSpeed(), true},
        {[](InstrumentStatus& s) { s.SetTerminated(); }, lang::DeviceMsg::Stopping(), L"", true},
        {[](InstrumentStatus& s) { s.SetState(InstrumentStatus::STATE_DISCONNECTED); },
         lang::DeviceMsg::Disconnected(), L"", true},
        {[](InstrumentStatus& s) { s.SetMeasuring(); }, L"", L"", false},
    };
    for (const Case& c : cases) {
        c.set(*sources[1]);
        gui->OnTimer();
        EXPECT_EQ(gui->Visible()[1], c.visible) << sys::wide_to_utf8(c.line);
        EXPECT_EQ(gui->InfoWnds()[1]->Line1().str(), c.line);
        EXPECT_EQ(gui->InfoWnds()[1]->Line2().str(), c.detail);
        EXPECT_EQ(gui->InfoWnds()[1]->Title().str(), L"Board 2");
    }
    // Without news the box keeps its texts.
    sources[1]->SetConnecting();
    gui->OnTimer();
    gui->OnTimer();
    EXPECT_EQ(gui->InfoWnds()[1]->Line1().str(), lang::DeviceMsg::Init());
}

// The device box stands in the screen's bottom-right corner; where a key
// that says STOP is under it, it moves the shorter way (up above the key or
// to its left) off the key, and back once no STOP is under the corner.
TEST_P(StatusDisplay, TheBoxKeepsItsCornerButNeverCoversTheStopKey)
{
    const auto rectOf = [this](CWnd& wnd) {
        RECT r;
        wnd.GetWindowRect(&r);
        env_->main()->ScreenToClient(&r);
        return CRect(r);
    };
    const auto meet = [](const CRect& a, const CRect& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    sources[1]->SetConnecting();
    gui->OnTimer();
    ASSERT_TRUE(gui->Visible()[1]);
    InfoWnd& box = *gui->InfoWnds()[1];
    const CRect corner = rectOf(box);
    EXPECT_EQ(corner.right, layout_metrics().clientWidth);
    EXPECT_EQ(corner.bottom, layout_metrics().clientHeight);

    // The keys under the corner's box; the first says STOP.
    std::vector<int> under;
    const int count = panel() ? SoftKeys::kKeyCount : BtnWindows::kCount;
    for (int k = 0; k < count; ++k) {
        CWnd* button = panel() ? SoftKeys::Button(k) : &btn_windows().buttons[k];
        if (button->IsWindowVisible() && meet(corner, rectOf(*button)))
            under.push_back(k);
    }
    ASSERT_FALSE(under.empty());
    const int key = under.front();
    CWnd& button = panel() ? *SoftKeys::Button(key) : btn_windows().buttons[key];
    const CRect stop = rectOf(button);
    const auto say = [&](const CString& text) {
        if (panel())
            SoftKeys::SetKeyText(key, text, true, nullptr, nullptr);
        else
            NormalKeyLegend().SetKeyText(key, nullptr, text, 1, 0);
    };
    say(lang::Buttons::Stop());
    sources[1]->SetSettling(35000000);
    gui->OnTimer();
    const CRect moved = rectOf(box);
    EXPECT_FALSE(meet(moved, stop)) << ::testing::PrintToString(moved) << " "
                                    << ::testing::PrintToString(stop);
    EXPECT_EQ(moved.Width(), corner.Width());
    EXPECT_EQ(moved.Height(), corner.Height());
    // The shorter way: up by as much as the key reaches into the box, or
    // left by as much.
    const int up = corner.bottom - stop.top, left = corner.right - stop.left;
    if (up <= left)
        EXPECT_EQ(moved, CRect(corner.left, corner.top - up, corner.right, stop.top));
    else
        EXPECT_EQ(moved, CRect(corner.left - left, corner.top, stop.left, corner.bottom));
    uitest::save_screenshot(env_->Screen(), "status_box_off_stop_" + std::to_string(GetParam()));

    say(lang::Buttons::Start());
    sources[1]->SetConnecting();
    gui->OnTimer();
    EXPECT_EQ(rectOf(box), corner);
}

TEST_P(StatusDisplay, DrainingProgressShowsTheSlowestAndNeverGoesBack)
{
    sources[0]->SetDraining(10);
    sources[1]->SetDraining(10);
    gui->OnTimer();
    sources[0]->SetDraining(7); // 30 %
    sources[1]->SetDraining(4); // 60 %
    gui->OnTimer();
    ASSERT_NE(gui->ProgressWnd(), nullptr);
    EXPECT_EQ(gui->ProgressMax(), 30);
    sources[0]->SetDraining(8); // 20 %: the bar stays
    gui->OnTimer();
    EXPECT_EQ(gui->ProgressMax(), 30);
}

TEST_P(StatusDisplay, AnIcpFaultOpensOneNoticeUnlessTheSettingStops)
{
    sources[0]->SetIcpError(2, true);
    gui->OnTimer();
    ASSERT_NE(gui->IcpWnd(), nullptr);
    EXPECT_EQ(gui->IcpWnd()->Text().str(), lang::Error::Icp());
    EXPECT_FALSE(gui->stopRequested);
    uitest::save_screenshot(env_->Screen(), panel() ? "icp_notice_panel" : "icp_notice_keylegend");
    gui->CloseNotifyWnds();
    sources[0]->SetIcpError(3, true);
    gui->OnTimer();
    EXPECT_EQ(gui->IcpWnd(), nullptr); // one notice per measurement

    MeasEngineGuiUtils::Destroy();
    GlobalSettings().stopIfIcpError = true;
    gui = MeasEngineGuiUtils::Create(nullptr, {sources[0]}, false, false);
    sources[0]->SetIcpError(1, true);
    gui->OnTimer();
    EXPECT_TRUE(gui->stopRequested);
    EXPECT_EQ(gui->IcpWnd(), nullptr);
}

TEST_P(StatusDisplay, AFullDataVolumeStopsTheMeasurement)
{
    MeasEngineGuiUtils::Destroy();
    gui = MeasEngineGuiUtils::Create(nullptr, {sources[0]}, true, false);
    uint64_t freeBytes = 2ull << 30;
    gui->SetFreeSpaceQuery([&](uint64_t& out) {
        out = freeBytes;
        return true;
    });
    gui->OnTimer();
    EXPECT_EQ(gui->StateLine().str(), L"Measuring;RT;2.0GB");
    EXPECT_FALSE(gui->stopRequested);
    freeBytes = (9ull << 30) / 10;
    gui->OnTimer();
    EXPECT_TRUE(gui->stopRequested);
    EXPECT_TRUE(gui->discFull);
}

// The waiting lines name the module's working trigger and start mode, which
// the status points at: an amplitude trigger with its level in the trigger
// channel's unit, a time retrigger with the time left of its interval.
TEST_P(StatusDisplay, WaitingLinesNameTheModulesTriggerAndStartMode)
{
    ModulSettings modul;
    modul.trigger.source = 3;
    modul.trigger.level = 2.5f;
    modul.trigger.channel = 1;
    modul.trigger.timeChange = 60.0f;
    modul.startMode = 3;
    sources[1]->SetSettingsPointers(&modul.trigger, &modul.startMode, modul.GetSensor(1));
    sources[1]->SetStartConditionLate(true);
    gui->OnTimer();
    EXPECT_TRUE(gui->Visible()[1]);
    EXPECT_EQ(gui->InfoWnds()[1]->Line1().str(), lang::DeviceMsg::WaitingAmplitudeTrig());
    EXPECT_EQ(gui->InfoWnds()[1]->Line2().str(), L"2.5 g / Ac 2");

    sources[1]->SetStartDelay(true, 125000000); // 12.5 s left
    gui->OnTimer();
    EXPECT_EQ(gui->InfoWnds()[1]->Line1().str(), lang::DeviceMsg::WaitingTimeRetrig());
    EXPECT_EQ(gui->InfoWnds()[1]->Line2().str(), L"12 s / 60 s");
    sources[1]->SetSettingsPointers(nullptr, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StatusDisplay, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

} // namespace
