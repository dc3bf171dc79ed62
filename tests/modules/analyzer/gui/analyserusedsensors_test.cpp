// The used-sensor check of the analyser page: a point whose stored sensor
// differs from the instrument's channel is told once after it is opened and
// its sensor becomes the instrument's; showing its set again asks nothing
// until the point is opened anew. Whether the check runs follows "check
// route settings" for a point of the PC database program and "check off
// route settings" for any other.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "model/project/project.h"
#include "text/channelnames.h"
#include "text/sensortexts.h"

#include <cstring>

namespace
{

class AnalyserUsedSensors : public analysertest::AnalyserMeasuring
{
  protected:
    void TearDown() override
    {
        GlobalSettings().checkRouteSettings = routeBefore_;
        GlobalSettings().checkOffRouteSettings = offRouteBefore_;
        if (restoreChannel_)
            GlobalInstrument().SetChannel(0, channelBefore_);
        AnalyserMeasuring::TearDown();
    }

    // A machine of two points; the first point's set gets an overall value
    // of channel 1, and its list is shown again with that point selected.
    // `acc_` is the instrument's sensor of channel 1 renamed, `other_` the
    // sensor the point holds.
    void PointWithAnOverallValue()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
        const k7700::Sensor* present = GlobalInstrument().GetChannel(0);
        ASSERT_NE(present, nullptr);
        channelBefore_ = *present;
        restoreChannel_ = true;
        acc_ = other_ = *present;
        std::strncpy(acc_.name, "Acc", k7700::kSensorNameCapacity);
        std::strncpy(other_.name, "Other", k7700::kSensorNameCapacity);
        other_.sensitivity = present->sensitivity * 2;

        std::vector<std::wstring> points;
        ASSERT_NO_FATAL_FAILURE(NewMachineWithTwoPoints(ScreenModulAnalyser::kNewLevel2, points));
        pointId_ = Page()->SecondList()->GetCurId();
        Press(VK_RETURN); // its empty set: nothing to check
        ASSERT_NE(Page()->GraphWnd(), nullptr);
        AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
        ASSERT_EQ(Shown().size(), 1u);
        ASSERT_NO_FATAL_FAILURE(BackToThePointList());
    }

    void BackToThePointList()
    {
        Press(VK_ESCAPE);
        ASSERT_TRUE(Page()->IsItemListOpen());
        MySelectDlg* list = Page()->SecondList();
        ASSERT_TRUE(list->SelectById(pointId_));
    }

    // The instrument's channel 1 holds `acc_`, the point `other_` with the
    // database ids given.
    void Differ(int32_t cellId = 0, int32_t linkId = 0)
    {
        GlobalInstrument().SetChannel(0, acc_);
        k7700::k7700_item* point = Page()->Model().GetProject()->GetItem(pointId_);
        ASSERT_NE(point, nullptr);
        point->data.point.sensors[0] = other_;
        point->cell_id = cellId;
        point->link_id = linkId;
    }

    // Runs `action`; every message box it brings up is kept as
    // "title|detail" and closed with OK.
    std::vector<std::wstring> BoxesDuring(const std::function<void()>& action)
    {
        std::vector<std::wstring> boxes;
        bool done = false;
        uitest::DialogScript watch;
        for (int round = 0; round < 2; ++round)
            watch
                .when([&done] {
                    return done || dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr;
                })
                .then([&boxes] {
                    if (auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window())) {
                        boxes.push_back(box->MainText().str() + L"|" + box->DetailText().str());
                        box->EndModalLoop(msgbtn::Ok);
                    }
                });
        watch.start();
        action();
        done = true;
        EXPECT_TRUE(RunUntil([&] { return watch.finished(); }));
        return boxes;
    }

    std::wstring OtherOnChannel1() const
    {
        return lang::Common::UsedSensor() + L"|" + SensorLabel(&other_).str() + L" " +
               lang::Common::PrepositionOn_OnChannel() + L" " + ChannelName(0).str() + L": " +
               SensorText(other_, nullptr, false).str();
    }
    static bool InstrumentHas(const k7700::Sensor& sensor)
    {
        const k7700::Sensor* present = GlobalInstrument().GetChannel(0);
        return present != nullptr && present->IsSame(sensor) && present->sensitivity == sensor.sensitivity;
    }

    int32_t pointId_ = 0;
    k7700::Sensor acc_, other_, channelBefore_;
    bool restoreChannel_ = false;
    const bool routeBefore_ = GlobalSettings().checkRouteSettings;
    const bool offRouteBefore_ = GlobalSettings().checkOffRouteSettings;
};

// Opening the point tells its sensor once and installs it; the set shown
// again from the trend view asks nothing although the instrument's sensor
// differs once more; the point opened anew asks again.
TEST_P(AnalyserUsedSensors, TheSensorsAreCheckedOnceAfterEachOpeningOfThePoint)
{
    ASSERT_NO_FATAL_FAILURE(PointWithAnOverallValue());
    GlobalSettings().checkOffRouteSettings = true;
    ASSERT_NO_FATAL_FAILURE(Differ());

    EXPECT_EQ(BoxesDuring([] { Press(VK_RETURN); }), std::vector<std::wstring>{OtherOnChannel1()});
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    EXPECT_TRUE(InstrumentHas(other_));

    ASSERT_NO_FATAL_FAILURE(Measure());
    Choose(1, ScreenModulAnalyser::kSaveData);
    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    GlobalInstrument().SetChannel(0, acc_);
    EXPECT_EQ(BoxesDuring([] { Press(VK_ESCAPE); }), std::vector<std::wstring>{});
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    EXPECT_FALSE(Page()->IsTrendView());
    EXPECT_TRUE(InstrumentHas(acc_));

    ASSERT_NO_FATAL_FAILURE(BackToThePointList());
    ASSERT_NO_FATAL_FAILURE(Differ());
    EXPECT_EQ(BoxesDuring([] { Press(VK_RETURN); }), std::vector<std::wstring>{OtherOnChannel1()});
    EXPECT_TRUE(InstrumentHas(other_));
}

// A point of the PC database program (either database id set) follows
// "check route settings", any other point "check off route settings"; a
// setting that is off shows nothing and leaves the instrument's sensor.
TEST_P(AnalyserUsedSensors, TheSettingOfThePointsKindDecidesWhetherItIsChecked)
{
    ASSERT_NO_FATAL_FAILURE(PointWithAnOverallValue());
    struct Case {
        const char* what;
        int32_t cellId, linkId;
        bool checkRoute, checkOffRoute, asked;
    };
    for (const Case c : {
             Case{"own point, off-route check off", 0, 0, true, false, false},
             Case{"own point, off-route check on", 0, 0, false, true, true},
             Case{"database cell id, route check on", 7, 0, true, false, true},
             Case{"database link id, route check on", 0, 3, true, false, true},
             Case{"database cell id, route check off", 7, 0, false, true, false},
         }) {
        SCOPED_TRACE(c.what);
        GlobalSettings().checkRouteSettings = c.checkRoute;
        GlobalSettings().checkOffRouteSettings = c.checkOffRoute;
        ASSERT_NO_FATAL_FAILURE(Differ(c.cellId, c.linkId));
        const std::vector<std::wstring> boxes = BoxesDuring([] { Press(VK_RETURN); });
        ASSERT_NE(Page()->GraphWnd(), nullptr);
        EXPECT_EQ(boxes,
                  c.asked ? std::vector<std::wstring>{OtherOnChannel1()} : std::vector<std::wstring>{});
        EXPECT_TRUE(InstrumentHas(c.asked ? other_ : acc_));
        ASSERT_NO_FATAL_FAILURE(BackToThePointList());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserUsedSensors, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
