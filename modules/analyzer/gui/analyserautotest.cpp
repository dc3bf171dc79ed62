// The endurance test of the analyser page: started from the main menu's
// "Test" entry, it opens every machine and measuring point of the open
// project in list order, measures each point, waits the delays of section
// "TEST" of the settings between the steps, and starts again at the first
// machine after the last. The test object (SequenceTest) counts the delays
// and logs; this file is the page's side of it.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "app/iniconfig.h"
#include "device/links/batterychecker.h"
#include "graphs/gui/graphcontainer.h"
#include "model/buffer/databuffer.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/pages/screenservices.h"
#include "ui/widgets/mystatusbar.h"

#include <mutex>

namespace
{

// What the test asks of the page, handed to the page's operations.
class PageDriver : public SequenceTest::Page
{
  public:
    explicit PageDriver(ScreenModulAnalyser& page) : page_(page) {}
    void StartTestTimer() override { page_.StartTestTimer(); }
    void OpenSelected() override { page_.OpenSelected(); }
    void AutoTestStep() override { page_.AutoTestStep(); }
    void AutoTestLeavePoint() override { page_.AutoTestLeavePoint(); }
    int32_t BatteryPercent() override
    {
        BatteryChecker* battery = page_devices().battery;
        return battery != nullptr ? battery->Percent() : -1;
    }

  private:
    ScreenModulAnalyser& page_;
};

int level_of_item(const k7700::k7700_item* item)
{
    return item == nullptr ? -1 : static_cast<int>(item->data.kind);
}

} // namespace

bool ScreenModulAnalyser::IsShortcut31Available()
{
    if (!TestFunctionsUnlocked() || !IsProjectOpen())
        return false;
    const k7700::k7700_item* current = analyzer_.GetCurrentItem();
    return current == nullptr || level_of_item(current) == 0;
}

void ScreenModulAnalyser::OnMainMenuClosed()
{
    StartTest();
}

void ScreenModulAnalyser::StartTest()
{
    // The settings may have been changed on disc since the start.
    GlobalConfig().ReloadIfChanged();
    SequenceTest::Delays delays;
    const auto read = [](const wchar_t* key, uint32_t fallback) {
        return GlobalConfig().GetUInt(L"TEST", key, fallback);
    };
    delays.afterMeas = read(L"delay after meas", delays.afterMeas);
    delays.afterPoint = read(L"delay after point", delays.afterPoint);
    delays.afterMachine = read(L"delay after machine", delays.afterMachine);
    delays.afterRoute = read(L"delay after route", delays.afterRoute);
    if (!testDriver_)
        testDriver_ = std::make_unique<PageDriver>(*this);
    // The new test logs its start before the old one its end.
    auto next = std::make_unique<SequenceTest>(*testDriver_, delays, testClock);
    if (test_)
        test_->Finish();
    test_ = std::move(next);
    test_->Start();
    UpdateTitle();
}

void ScreenModulAnalyser::FinishTest()
{
    if (!test_)
        return;
    if (m_hWnd && !handTestTicks)
        KillTimer(kTestTimer);
    test_->Finish();
    test_.reset();
}

void ScreenModulAnalyser::StartTestTimer()
{
    if (m_hWnd && !handTestTicks)
        SetTimer(kTestTimer, 1000);
}

void ScreenModulAnalyser::OnTestTick()
{
    if (!test_)
        return;
    test_->OnTimer();
    UpdateTitle();
}

void ScreenModulAnalyser::OpenSelected()
{
    if (!IsItemListOpen() || SecondList()->Count() == 0)
        return;
    const int32_t id = SecondList()->GetCurId();
    switch (level_of_item(analyzer_.GetCurrentItem())) {
    case 0:
        if (EnterLevel(id))
            ShowItemList();
        break;
    case 1:
        OpenPoint(id);
        break;
    default:
        break;
    }
}

void ScreenModulAnalyser::AutoTestStep()
{
    if (!test_)
        return;
    if (IsItemListOpen()) {
        OpenSelected();
        return;
    }
    // The set is shown in the graphs' actual view or as the bump test's
    // sub-page, whose values panel stands in for the graphs until the
    // trigger is set.
    const bool setShown = subscreen_ != nullptr || (graphWnd_ && !IsTrendView());
    if (!setShown || IsMeasuring())
        return;
    k7700::DataBuffer* buffer = graphWnd_ ? graphWnd_->GetSelectedBuffer() : nullptr;
    bool measured = false;
    if (buffer != nullptr) {
        std::lock_guard<sys::CriticalSection> guard(buffer->GetLock());
        measured = buffer->hasRecord != 0;
    }
    if (measured) {
        test_->PointMeasured();
        return;
    }
    StartMeas(false);
    test_->MeasStarted();
}

void ScreenModulAnalyser::AutoTestLeavePoint()
{
    if (!test_ || (!graphWnd_ && !subscreen_))
        return;
    const k7700::k7700_item* point = analyzer_.GetCurrentItem();
    if (point == nullptr)
        return;
    const int32_t pointId = point->id;
    // As the Escape key: the point closes and its machine's list shows it.
    OnKeyEscape();
    if (!IsItemListOpen())
        return;
    MySelectDlg* list = SecondList();
    SelectItemRow(pointId);
    const int row = list->CurIndex();
    if (row >= 0 && row + 1 < list->Count() && list->IsSelectable(row + 1)) {
        list->SetCurSel(row + 1, true);
        test_->delay = test_->GetDelays().afterPoint;
        return;
    }
    if (row < 0 || row + 1 < list->Count()) {
        // The point after it cannot be chosen: the first one.
        list->SetCurSel(0, true);
        test_->delay = test_->GetDelays().afterPoint;
        return;
    }
    // The machine's last point: up to the machines.
    const k7700::k7700_item* machine = analyzer_.GetCurrentItem();
    const int32_t machineId = machine != nullptr ? machine->id : 0;
    GoUp();
    if (!IsItemListOpen())
        return;
    list = SecondList();
    SelectItemRow(machineId);
    const int machineRow = list->CurIndex();
    if (machineRow >= 0 && machineRow + 1 < list->Count()) {
        list->SetCurSel(machineRow + 1, true);
        test_->delay = test_->GetDelays().afterMachine;
    } else {
        list->SetCurSel(0, true);
        test_->delay = test_->GetDelays().afterRoute;
    }
}

CString ScreenModulAnalyser::TestDelayText() const
{
    return test_ ? CString(test_->GetDelayText()) : CString();
}
