// The endurance test of the analyser page in the running window: one whole
// pass over a project of three machines, the test's ticks and clock given by
// the test, each point measured from the generated tone, and the log lines
// with their durations, shares and the battery level.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "device/links/batterychecker.h"
#include "ui/pages/screenservices.h"

#include "tests/model/project/project_testutil.h"

#include <QTimer>

#include <sstream>

namespace
{

constexpr uint64_t kTicksPerSecondOfTest = 10000000;

class AnalyserAutoTest : public analysertest::AnalyserMeasuring
{
  protected:
    void SetUp() override
    {
        AnalyserMeasuring::SetUp();
        GlobalSettings().askSaveData = false;
        TestFunctionsUnlocked() = true;
    }
    void TearDown() override
    {
        TestFunctionsUnlocked() = false;
        AnalyserMeasuring::TearDown();
    }

    // "Route3": machine M1 with the points A and B, M2 with C, M3 with D,
    // each point with a spectrum of channel 1.
    void WriteRoute(const char* moduleFolder = "KR7analyser")
    {
        k7700::ProjectAnalyser project;
        ASSERT_TRUE(projecttest::build_tree(project, {{1, "M1"}, {1, "M2"}, {1, "M3"}}));
        std::vector<int32_t> machines;
        for (k7700::k7700_item* m : project.GetChildren(1))
            machines.push_back(m->id);
        ASSERT_EQ(machines.size(), 3u);
        const std::vector<std::pair<int32_t, const char*>> points = {
            {machines[0], "A"}, {machines[0], "B"}, {machines[1], "C"}, {machines[2], "D"}};
        for (const auto& [machine, name] : points) {
            k7700::k7700_item* point = nullptr;
            ASSERT_EQ(project.CreateItem(&point, machine, -1, name, 0, true), 0);
            const int32_t pointId = point->id;
            k7700::k7700_item* meas = nullptr;
            ASSERT_EQ(project.CreateItem(&meas, pointId, -1, "S", 0, true), 0);
            k7700::k7700_item spectrum = *meas;
            spectrum.data.definition = k7700::MeasDefinition::Default();
            spectrum.data.definition.cell_type.SetType(k7700::DT_SPEC, 0, true);
            spectrum.data.definition.active = true;
            ASSERT_EQ(project.UpdateItem(spectrum, true), 0);
        }
        const std::filesystem::path root = ProjectDir(L"x").parent_path().parent_path() / moduleFolder;
        std::filesystem::create_directories(root / "Route3" / "data");
        ASSERT_EQ(project.SaveAs(root.wstring(), L"Route3"), 0);
    }

    // The settings' delays after a machine and a route, stored; the others
    // keep their defaults.
    static void WriteDelays()
    {
        GlobalConfig().SetInt(L"TEST", L"delay after machine", 20);
        GlobalConfig().SetInt(L"TEST", L"delay after route", 30);
        GlobalConfig().Save();
    }

    // The instrument runs on its battery, charged `percent`.
    void OnBattery(const std::string& percent)
    {
        const std::filesystem::path battery =
            std::filesystem::path(Host().powerRoot) / "power_supply" / "BAT0";
        std::filesystem::create_directories(battery);
        kr7test::write_bytes(battery / "type", "Battery\n");
        kr7test::write_bytes(battery / "capacity", percent + "\n");
        kr7test::write_bytes(battery / "status", "Discharging\n");
    }

    // One tick a second of the test's clock; a measurement the tick started
    // runs to its end before the next tick.
    void Tick()
    {
        now_ += kTicksPerSecondOfTest;
        Page()->OnTestTick();
        gui::PumpMessages(false);
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));
        ++ticks_;
    }
    void TickUntil(const std::function<bool()>& done, int most)
    {
        for (int i = 0; i < most && !done(); ++i)
            ASSERT_NO_FATAL_FAILURE(Tick());
        ASSERT_TRUE(done()) << "after tick " << ticks_;
    }
    std::wstring CurrentName() { return Page()->Model().GetCurrentItem()->GetName(); }
    std::wstring SelectedRow() { return Page()->SecondList()->GetCurText().str(); }

    // The test's lines of the log, without their time stamps.
    static std::vector<std::string> TestLines(MainLogCapture& log)
    {
        std::vector<std::string> lines;
        std::stringstream in(log.Text());
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find("Test ");
            if (at != std::string::npos) {
                line = line.substr(at);
                while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                    line.pop_back();
                lines.push_back(line);
            }
        }
        return lines;
    }

    uint64_t now_ = 130000000000000000ull;
    int ticks_ = 0;
};

TEST_P(AnalyserAutoTest, OnePassOverThreeMachinesLogsEachMeasurementAndTheBattery)
{
    ASSERT_NO_FATAL_FAILURE(WriteRoute());
    // The instrument runs on its battery, at 73 %.
    OnBattery("73");
    MainLogCapture log;
    StartWindow();
    WriteDelays();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NE(page_devices().battery, nullptr);

    // "Test" is offered only at the project's top level with the test
    // functions unlocked.
    EXPECT_FALSE(Page()->IsShortcut31Available()); // no project
    ASSERT_NO_FATAL_FAILURE(OpenListedProject(L"Route3"));
    EXPECT_TRUE(Page()->IsShortcut31Available());
    TestFunctionsUnlocked() = false;
    EXPECT_FALSE(Page()->IsShortcut31Available());
    TestFunctionsUnlocked() = true;
    Press(VK_RETURN); // M1's points
    EXPECT_FALSE(Page()->IsShortcut31Available());
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsShortcut31Available());

    Page()->handTestTicks = true;
    Page()->testClock = [this] { return now_; };
    Page()->OnMainMenuClosed();
    ASSERT_NE(Page()->Test(), nullptr);
    // The start opens the selected machine.
    EXPECT_TRUE(Page()->IsItemListOpen());
    EXPECT_EQ(CurrentName(), L"M1");

    // A: opened, measured, found measured; then the delay after a
    // measurement and the one after a point.
    ASSERT_NO_FATAL_FAILURE(TickUntil([&] { return Page()->Test()->delay == 5; }, 5));
    EXPECT_EQ(ticks_, 3);
    EXPECT_EQ(CurrentName(), L"A");
    EXPECT_EQ(Page()->TestDelayText(), L"test delay: 5s");
    ASSERT_NO_FATAL_FAILURE(TickUntil([&] { return Page()->Test()->delay == 60; }, 10));
    EXPECT_EQ(ticks_, 9);
    EXPECT_EQ(SelectedRow(), L"B");
    EXPECT_EQ(Page()->TestDelayText(), L"test delay: 1m0s");
    Tick();
    EXPECT_EQ(Page()->TestDelayText(), L"test delay: 59s");

    // B, then up to the machines: M2 after the delay after a machine.
    const auto atMachines = [&] { return Page()->IsItemListOpen() && CurrentName() == L"root"; };
    ASSERT_NO_FATAL_FAILURE(TickUntil([&] { return atMachines() && Page()->Test()->delay > 0; }, 100));
    EXPECT_EQ(Page()->Test()->delay, 20u);
    EXPECT_EQ(ticks_, 78);
    EXPECT_EQ(SelectedRow(), L"M2");
    // C on M2, D on M3; after the last machine the first is selected and
    // the delay after a route runs.
    ASSERT_NO_FATAL_FAILURE(
        TickUntil([&] { return atMachines() && Page()->Test()->delay > 0 && SelectedRow() != L"M2"; }, 100));
    ASSERT_NO_FATAL_FAILURE(TickUntil([&] { return atMachines() && SelectedRow() == L"M1"; }, 100));
    EXPECT_EQ(Page()->Test()->delay, 30u);
    EXPECT_EQ(ticks_, 138);
    EXPECT_EQ(SelectedRow(), L"M1");
    EXPECT_EQ(Page()->TestDelayText(), L"test delay: 30s");
    // The next pass begins in M1.
    ASSERT_NO_FATAL_FAILURE(TickUntil([&] { return CurrentName() == L"M1"; }, 40));
    EXPECT_EQ(ticks_, 169);

    // A new test replaces it: its start is logged before the old one's end.
    Page()->StartTest();
    EXPECT_EQ(TestLines(log), (std::vector<std::string>{
                                  "Test started",
                                  "Test meas duration: 1s",
                                  "Test total duration: 3s",
                                  "Test total meas duration: 1s 33%",
                                  "Test battery level: 73%",
                                  "Test meas duration: 1s",
                                  "Test total duration: 1m12s",
                                  "Test total meas duration: 2s 2%",
                                  "Test battery level: 73%",
                                  "Test meas duration: 1s",
                                  "Test total duration: 1m42s",
                                  "Test total meas duration: 3s 2%",
                                  "Test battery level: 73%",
                                  "Test meas duration: 1s",
                                  "Test total duration: 2m12s",
                                  "Test total meas duration: 4s 3%",
                                  "Test battery level: 73%",
                                  "Test started",
                                  "Test finished",
                                  "Test total duration: 2m49s",
                                  "Test total meas duration: 4s 2%",
                                  "Test battery level: 73%",
                              }));
}

// The test runs unattended: with the battery low its starts do not ask
// about it, while a plain start does.
TEST_P(AnalyserAutoTest, TheTestsStartsDoNotAskAboutALowBattery)
{
    ASSERT_NO_FATAL_FAILURE(WriteRoute());
    // Below the warning level, above the shutdown level.
    OnBattery("5");
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_TRUE(page_devices().battery != nullptr && page_devices().battery->IsLow());
    ASSERT_NO_FATAL_FAILURE(OpenListedProject(L"Route3"));
    ASSERT_TRUE(Page()->IsShortcut31Available());

    // Every box is answered from a timer and kept.
    QTimer answering;
    const CMsgDlg* answered = nullptr;
    std::vector<std::wstring> asked;
    QObject::connect(&answering, &QTimer::timeout, [&answered, &asked] {
        auto* box = dynamic_cast<CMsgDlg*>(gui::current_modal_window());
        if (box == nullptr || box == answered)
            return;
        answered = box;
        asked.push_back(box->MainText().str());
        uitest::DialogScript::press(VK_RETURN);
    });
    answering.start(10);

    Page()->handTestTicks = true;
    Page()->testClock = [this] { return now_; };
    Page()->OnMainMenuClosed();
    ASSERT_NE(Page()->Test(), nullptr);
    // A measured; B selected after the delay after a point.
    ASSERT_NO_FATAL_FAILURE(TickUntil([&] { return Page()->Test()->delay == 60; }, 15));
    EXPECT_EQ(SelectedRow(), L"B");
    EXPECT_TRUE(asked.empty()) << sys::wide_to_utf8(asked.front());

    // Without the test a start asks about the battery first.
    Page()->FinishTest();
    ASSERT_EQ(Page()->Test(), nullptr);
    Page()->StartMeas(false);
    ASSERT_TRUE(RunUntil([&] { return !asked.empty() && !Page()->IsMeasuring(); }));
    EXPECT_EQ(asked.front(), lang::Messages::BatteryLow());
}

// In the route module with the route's own moving on switched on, the
// test still walks the whole route: each point measured once, then every
// machine in turn and back to the first.
TEST_P(AnalyserAutoTest, TheRouteModuleWalksTheWholeRouteWhenTheRouteMovesOnByItself)
{
    ASSERT_NO_FATAL_FAILURE(WriteRoute("KR7route"));
    OnBattery("73");
    MainLogCapture log;
    StartWindow();
    WriteDelays();
    GlobalSettings().routeSave = true;
    GlobalSettings().routeForward = true;
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ROUTE), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenListedProject(L"Route3"));
    ASSERT_TRUE(Page()->IsShortcut31Available());
    Page()->handTestTicks = true;
    Page()->testClock = [this] { return now_; };
    Page()->OnMainMenuClosed();
    ASSERT_NE(Page()->Test(), nullptr);

    // The items the page shows, each once in the order it comes to them,
    // until the second pass has opened its first point.
    std::vector<std::wstring> visited{CurrentName()};
    ASSERT_NO_FATAL_FAILURE(TickUntil(
        [&] {
            if (CurrentName() != visited.back())
                visited.push_back(CurrentName());
            return std::count(visited.begin(), visited.end(), L"A") == 2;
        },
        200));
    // The start has opened the selected machine.
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"M1", L"A", L"M1", L"B", L"root", L"M2", L"C", L"root",
                                                  L"M3", L"D", L"root", L"M1", L"A"}));
    // Each point measured once, with the delays of the first pass.
    const std::vector<std::string> lines = TestLines(log);
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"Test meas duration: 1s", "Test total duration: 2m12s",
                                        "Test total meas duration: 4s 3%", "Test battery level: 73%"}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserAutoTest, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
