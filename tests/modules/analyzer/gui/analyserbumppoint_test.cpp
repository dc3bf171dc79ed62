// "New Bump Test" of a machine's point list in the running window: the new
// point's name, then its bump-test settings dialog driven by keys; Save adds
// the point with its in-route bump-test settings and one spectrum per
// bump-test channel under it, all written to the project on disc. A cancel
// of the settings adds nothing. Such a point opened runs its bump test in
// the set view: trigger setting on the test hits of a simulated structure,
// Stop, then the hits measured into the point's own spectra and saved.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the settings
// dialog, of the list and of the bump test's phases.

#include "tests/modules/analyzer/gui/analyser_measuring.h"
#include "tests/modules/analyzer/gui/timed_steps.h"
#include "tests/ui/key_table.h"

#include "app/iniconfig.h"
#include "graphs/gui/meterwindow.h"
#include "graphs/gui/textwindow.h"
#include "model/param/paramwords.h"
#include "model/project/project.h"
#include "modules/analyzer/analyzerprojects.h"
#include "modules/analyzer/bumptestsettings.h"
#include "modules/analyzer/gui/bumptestpage.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "ui/dialogs/paramsnewdlg.h"
#include "ui/widgets/mystatusbar.h"

namespace
{

using analysertest::TimedSteps;

class AnalyserBumpPoint : public analysertest::AnalyserMeasuring,
                          protected analysertest::ParamDialogLists<ParamsNewDlg>
{
  protected:
    static MyListBox* SettingsRows() { return Rows(); }
    static MyListBox* SettingsChoices() { return Choices(); }

    // Menu 1 "New Bump Test" (of a machine's list, or `entry`) with `steps`
    // answering what opens.
    void NewBumpTest(TimedSteps& steps, int entry = ScreenModulAnalyser::kNewBumpTest)
    {
        OpenMenu(1);
        MyListBox* menu = Page()->MenuList();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->SelectById(entry));
        steps.start();
        Press(VK_RETURN);
        EXPECT_TRUE(RunUntil([&] { return steps.finished(); }));
    }

    // The items of the open project on disc: the depth ("  " per level) and
    // the name, with the point's bump-test mark and a measurement's channel.
    std::vector<std::wstring> TreeOnDisc()
    {
        const std::filesystem::path folder(sys::wide_to_utf8(Page()->Model().GetProjectPath().str()));
        return TreeOnDisc(folder);
    }
    // The same of the project in `folder`; `bump` gets the root's bump-test
    // settings when it has them.
    static std::vector<std::wstring> TreeOnDisc(const std::filesystem::path& folder,
                                                k7700::BumpTestInRouteSettings* bump = nullptr)
    {
        k7700::ProjectAnalyser project;
        std::vector<std::wstring> out;
        if (project.Load(sys::utf8_to_wide(folder.parent_path().string()),
                         sys::utf8_to_wide(folder.filename().string()), true) != 0)
            return out;
        if (bump != nullptr && project.Count() > 0 && project.ItemAt(0)->data.point.bump_test)
            *bump = *project.ItemAt(0)->data.point.bump_test;
        for (uint32_t i = 0; i < project.Count(); ++i) {
            const k7700::k7700_item* item = project.ItemAt(i);
            std::wstring row = std::wstring(static_cast<size_t>(item->data.kind) * 2, L' ') + item->GetName();
            if (item->data.kind == k7700::ItemKind::MeasPlace && item->data.point.bump_test)
                row += L" [bump]";
            uint8_t channel = 0;
            if (item->data.kind == k7700::ItemKind::Meas &&
                item->data.definition.cell_type.GetChannelByIndex(0, channel))
                row += L" ch" + std::to_wstring(channel + 1);
            out.push_back(row);
        }
        return out;
    }
};

// Two channels in the settings dialog: the new point comes after the current
// row, carries the bump test and two spectra, channels 1 and 2; a second
// "New Bump Test" cancelled in its settings adds nothing.
TEST_P(AnalyserBumpPoint, ANewBumpTestPointCarriesItsSettingsAndASpectrumPerChannel)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ROUTE), nullptr);
    std::vector<std::wstring> points;
    NewRouteWithTwoPoints(points);
    // New points are offered the first free two-digit number.
    EXPECT_EQ(points, (std::vector<std::wstring>{lang::Menu::Point() + L"01", lang::Menu::Point() + L"02"}));
    const std::vector<std::pair<int, bool>> entries = OpenMenu(1);
    Press(VK_ESCAPE);
    EXPECT_NE(
        std::find(entries.begin(), entries.end(), std::make_pair(ScreenModulAnalyser::kNewBumpTest, true)),
        entries.end());

    std::wstring proposed;
    std::vector<std::wstring> rows;
    TimedSteps add;
    add.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&proposed] {
            proposed = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str();
        })
        .key(VK_RETURN);
    add.when([] { return SettingsRows() != nullptr; }).then([&rows] {
        for (int i = 0; i < SettingsRows()->Count(); ++i)
            rows.push_back(SettingsRows()->Row(i)->label.str() + L"=" +
                           SettingsRows()->Row(i)->valueText.str());
    });
    add.moveTo(SettingsRows, LabelOf, lang::MeasDlg::NumberOfChannels().c_str());
    add.key(VK_RIGHT).moveTo(SettingsChoices, ValueOf, L"2").key(VK_RETURN);
    add.when([] { return SettingsRows() != nullptr; }).then([this] { Screenshot("analyser_bump_settings"); });
    add.key(VK_LEFT);
    NewBumpTest(add);

    EXPECT_EQ(proposed, lang::Moduls::BumpTest() + L"01");
    EXPECT_FALSE(rows.empty());
    MySelectDlg* list = Page()->SecondList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetCurText().str(), proposed);
    EXPECT_EQ(list->CurIndex(), 1);
    EXPECT_EQ(list->Row(1)->valueText.str(), lang::Moduls::BumpTest() + L", 2ch");
    SettledScreenshot("analyser_bump_point");
    const std::vector<std::wstring> tree = TreeOnDisc();
    ASSERT_EQ(tree.size(), 7u);
    EXPECT_EQ(tree[2], L"    " + points[0]);
    EXPECT_EQ(tree[3], L"    " + proposed + L" [bump]");
    // Each spectrum is named by its description, which tells the channels
    // apart.
    EXPECT_EQ(tree[4], L"      spectrum ch:1 R:10-400Hz L:800 ch1");
    EXPECT_EQ(tree[5], L"      spectrum ch:2 R:10-400Hz L:800 ch2");
    EXPECT_EQ(tree[6], L"    " + points[1]);

    TimedSteps cancel;
    cancel.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_RETURN);
    cancel.when([] { return SettingsRows() != nullptr; }).key(VK_ESCAPE);
    NewBumpTest(cancel);
    EXPECT_EQ(Page()->SecondList()->Count(), 3);
    EXPECT_EQ(TreeOnDisc(), tree);
}

// "New Bump Test" of the analyser's project list: a project whose root is a
// measuring point with the settings chosen in its dialog (two channels,
// negative averaging) and a spectrum per channel under it, on disc and
// selected in the list. A second one cancelled in its settings makes no
// project and shows no box.
TEST_P(AnalyserBumpPoint, ANewBumpTestProjectIsAPointWithItsSettingsAndASpectrumPerChannel)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    const std::vector<std::pair<int, bool>> entries = OpenMenu(1);
    Press(VK_ESCAPE);
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        std::make_pair(ScreenModulAnalyser::kNewBumpTestProject, true)),
              entries.end());

    CString negLabel, yes;
    k7700::param_word_text(negLabel, k7700::ParamWord::NegativeAveraging);
    k7700::param_word_text(yes, k7700::ParamWord::Yes);
    std::wstring proposed;
    TimedSteps add;
    add.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&proposed] {
            proposed = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str();
        })
        .key(VK_RETURN);
    add.moveTo(SettingsRows, LabelOf, lang::MeasDlg::NumberOfChannels().c_str());
    add.key(VK_RIGHT).moveTo(SettingsChoices, ValueOf, L"2").key(VK_RETURN);
    add.moveTo(SettingsRows, LabelOf, negLabel.str());
    add.key(VK_RIGHT).moveTo(SettingsChoices, ValueOf, yes.str()).key(VK_RETURN);
    add.key(VK_LEFT);
    NewBumpTest(add, ScreenModulAnalyser::kNewBumpTestProject);

    EXPECT_EQ(proposed, lang::Moduls::BumpTest() + L"01");
    MySelectDlg* list = Page()->SecondList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetCurText().str(), proposed);
    EXPECT_EQ(gui::current_modal_window(), nullptr);
    k7700::BumpTestInRouteSettings bump;
    bump.neg_averaging = false;
    EXPECT_EQ(TreeOnDisc(ProjectDir(proposed), &bump),
              (std::vector<std::wstring>{L"    " + proposed + L" [bump]",
                                         L"      spectrum ch:1 R:10-400Hz L:800 ch1",
                                         L"      spectrum ch:2 R:10-400Hz L:800 ch2"}));
    EXPECT_TRUE(bump.neg_averaging);
    SettledScreenshot("analyser_bump_project");

    TimedSteps cancel;
    cancel.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_RETURN);
    cancel.when([] { return SettingsRows() != nullptr; }).key(VK_ESCAPE);
    NewBumpTest(cancel, ScreenModulAnalyser::kNewBumpTestProject);
    EXPECT_EQ(Page()->SecondList()->Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(ProjectDir(lang::Moduls::BumpTest() + L"02")));
    EXPECT_EQ(gui::current_modal_window(), nullptr);
}

// The settings file changed on disc by another writer since it was read
// (three channels where the program last stored one): "New Bump Test"
// reads it again, so its dialog and the new point take three channels.
TEST_P(AnalyserBumpPoint, NewBumpTestReadsTheSettingsFileAgain)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    const auto store = [](uint32_t channels) {
        k7700::BumpTestSettings settings(GlobalSettings().unitsType);
        settings.channel_count = channels;
        GlobalConfig().SaveParamList(kBumpTestSettingsSection, BumpTestStoreRows(settings));
        GlobalConfig().Save();
    };
    const std::filesystem::path file(sys::wide_to_utf8(GlobalConfig().DocumentPath()));
    store(3);
    const std::string three = kr7test::read_bytes(file);
    store(1);
    kr7test::write_bytes(file, three);
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(10));

    std::wstring proposed;
    TimedSteps add;
    add.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&proposed] {
            proposed = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str();
        })
        .key(VK_RETURN);
    add.when([] { return SettingsRows() != nullptr; }).key(VK_LEFT);
    NewBumpTest(add, ScreenModulAnalyser::kNewBumpTestProject);
    const std::vector<std::wstring> tree = TreeOnDisc(ProjectDir(proposed));
    EXPECT_EQ(
        std::count_if(tree.begin(), tree.end(),
                      [](const std::wstring& row) { return row.find(L"spectrum") != std::wstring::npos; }),
        3)
        << tree.size();
}

// With imperial units in the global settings the new bump test's settings
// dialog starts from the imperial velocity and offers only the units of
// that system, as the bump-test page's own dialog does.
TEST_P(AnalyserBumpPoint, TheSettingsDialogTakesTheUnitsOfTheGlobalSettings)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    GlobalSettings().unitsType = 1;
    CString unitLabel;
    k7700::param_word_text(unitLabel, k7700::ParamWord::Unit);
    std::wstring unit;
    std::vector<std::wstring> offered;
    TimedSteps add;
    add.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .key(VK_RETURN);
    add.moveTo(SettingsRows, LabelOf, unitLabel.str());
    add.then([&unit, &unitLabel] {
        for (int i = 0; i < SettingsRows()->Count(); ++i)
            if (SettingsRows()->Row(i)->label.str() == unitLabel.str())
                unit = SettingsRows()->Row(i)->valueText.str();
    });
    add.key(VK_RIGHT);
    add.when([] { return SettingsChoices() != nullptr; }).then([&offered] {
        for (int i = 0; i < SettingsChoices()->Count(); ++i)
            offered.push_back(SettingsChoices()->Row(i)->valueText.str());
    });
    add.key(VK_ESCAPE).key(VK_ESCAPE);
    NewBumpTest(add, ScreenModulAnalyser::kNewBumpTestProject);
    GlobalSettings().unitsType = 0;

    EXPECT_EQ(unit.rfind(L"ips", 0), 0u) << sys::wide_to_utf8(unit);
    ASSERT_FALSE(offered.empty());
    EXPECT_NE(std::find_if(offered.begin(), offered.end(),
                           [](const std::wstring& u) { return u.rfind(L"ips", 0) == 0; }),
              offered.end());
    for (const std::wstring& u : offered)
        EXPECT_EQ(u.find(L"m/s"), std::wstring::npos) << "a metric unit offered: " << sys::wide_to_utf8(u);
}

// A point carrying a bump test, over a structure that rings at 80 Hz after a
// strike of about 1 g every 2.5 s (over a hum at 300 Hz): the tests make the
// point (or a single-set project of it) with two hits, as the bump-test page
// last saved its settings, and run it by keys.
class AnalyserBumpRun : public AnalyserBumpPoint
{
  protected:
    void SetUp() override
    {
        AnalyserBumpPoint::SetUp();
        Generate(R"({"AC1": {"type": "sum", "generators": [{"type": "shocks", "ampl": 100, )"
                 R"("freq": 0.4, "phase": 300, "tau": 0.05, "inner freq": 80},)"
                 R"({"type": "sine", "ampl": 1, "freq": 300}]}})");
    }
    void TwoHits()
    {
        k7700::BumpTestSettings settings(GlobalSettings().unitsType);
        settings.hits = 2;
        GlobalConfig().SaveParamList(kBumpTestSettingsSection, BumpTestStoreRows(settings));
        GlobalConfig().Save();
    }
    // "New Bump Test" of menu 1 entry `entry`, its name and settings taken
    // as offered; the name is kept in name_.
    void AddBumpTest(int entry)
    {
        TwoHits();
        TimedSteps add;
        add.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then(
                [this] { name_ = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str(); })
            .key(VK_RETURN);
        add.when([] { return SettingsRows() != nullptr; }).key(VK_LEFT);
        NewBumpTest(add, entry);
    }
    BumpTestSubscreen* Bump() { return dynamic_cast<BumpTestSubscreen*>(Page()->Sub()); }
    std::wstring LineText() { return Bump()->TextLine()->text.str(); }
    std::wstring StatusText()
    {
        const CString* text = Page()->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
        return text != nullptr ? text->str() : std::wstring();
    }
    UINT StopKey() const { return panel() ? SoftKeys::VkOf(softkey::kEscape) : VK_ESCAPE; }
    // START or STOP: the set view's key of the panel, else `vk`.
    UINT RunKey(UINT vk) const { return panel() ? SoftKeys::VkOf(0) : vk; }
    // The averages of the first graph's record (0 without one).
    uint32_t ReadingsDone()
    {
        const std::vector<k7700::DataBuffer*> shown = Shown();
        if (shown.empty())
            return 0;
        std::lock_guard guard(shown[0]->GetLock());
        return shown[0]->hasRecord && shown[0]->currentHeader != nullptr
                   ? shown[0]->currentHeader->readingsDone
                   : 0;
    }
    // The in-route settings dialog, opened by `open`: negative averaging
    // set to `on` and saved; its rows' labels kept in rows_.
    void NegativeAveraging(bool on, const std::function<void()>& open)
    {
        CString yes;
        k7700::param_word_text(yes, on ? k7700::ParamWord::Yes : k7700::ParamWord::No);
        TimedSteps edit;
        // Its one row opens its choices at once.
        edit.when([] { return SettingsChoices() != nullptr; }).then([this] {
            rows_.clear();
            ParamsNewDlg* dialog = Current();
            for (int i = 0; i < dialog->Count(); ++i)
                rows_.push_back(dialog->Row(i)->label.str());
        });
        edit.moveTo(SettingsChoices, ValueOf, yes.str()).key(VK_RETURN);
        edit.when([] { return SettingsRows() != nullptr; }).key(VK_LEFT);
        edit.start();
        open();
        EXPECT_TRUE(RunUntil([&] { return edit.finished(); }));
    }

    std::wstring name_;
    std::vector<std::wstring> rows_;
};

// A route's bump-test point opened from its list: trigger setting in a
// values panel instead of the graphs; START measures the peaks ("Make
// several hits ..."), Stop after a strike takes the trigger from the largest
// peak and starts the hits at once. The two hits fill the point's own
// spectrum (peaking at the structure's 80 Hz), which the route saves, and the
// point list marks the point measured.
TEST_P(AnalyserBumpRun, TheRoutePointSetsItsTriggerAndMeasuresItsHitsIntoItsSpectra)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ROUTE), nullptr);
    GlobalSettings().routeSave = true;
    GlobalSettings().routeForward = false;
    std::vector<std::wstring> points;
    NewRouteWithTwoPoints(points);
    ASSERT_NO_FATAL_FAILURE(AddBumpTest(ScreenModulAnalyser::kNewBumpTest));
    MySelectDlg* list = Page()->SecondList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCurText().str(), name_);
    const int32_t pointId = list->GetCurId();
    const std::wstring unmeasured = list->Row(1)->mark.str();

    Press(VK_RETURN);
    BumpTestSubscreen* bump = Bump();
    ASSERT_NE(bump, nullptr);
    EXPECT_TRUE(bump->IsActive());
    EXPECT_EQ(Page()->GraphWnd(), nullptr);
    EXPECT_FALSE(Page()->IsItemListOpen());
    ASSERT_NE(bump->ValuesPanel(), nullptr);
    EXPECT_TRUE(bump->ValuesPanel()->IsWindowVisible());
    EXPECT_EQ(StatusText(), lang::Moduls::BumpTest() + L" " + lang::MenuSensors::Ac() + L" 1");

    // The point list's "Start" has started the trigger setting: the hits
    // are asked for, and the key panel offers STOP on the key where the set
    // view's graph keys have it.
    ASSERT_TRUE(Page()->IsMeasuring());
    EXPECT_EQ(LineText(), lang::BumpTest::MakeHits());
    if (panel())
        EXPECT_EQ(SoftKeys::GetKeyText(0).str(), lang::Buttons::Stop());
    SettledScreenshot("analyser_bump_trigger");
    ASSERT_TRUE(RunUntil([&] { return bump->Shown().value > 0.5; }));
    Screenshot("analyser_bump_hitting");
    Press(RunKey(VK_ESCAPE));
    ASSERT_TRUE(RunUntil([&] { return !bump->IsActive(); }));

    // The strikes (1 g at the sensor) set the trigger, not the hum (0.01 g),
    // and the hits measure the point's spectrum in the graph window.
    EXPECT_GT(bump->MaxPeak(), 0.5);
    const k7700::TriggerParam* trigger = GlobalInstrument().GetModulTrigger(0);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->source, k7700::TRIGGER_AMPLITUDE);
    EXPECT_NEAR(trigger->level, 0.25 * bump->MaxPeak(), 1e-6);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    // The generator is not paced: under load the two hits may be measured
    // before this line runs, so the hits are under way or already taken.
    EXPECT_TRUE(Page()->IsMeasuring() || ReadingsDone() > 0);
    EXPECT_EQ(bump->ValuesPanel(), nullptr);
    ASSERT_TRUE(wndtest::pump_until([&] { return !Page()->IsMeasuring(); }, std::chrono::seconds(40)));
    const std::vector<k7700::DataBuffer*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    {
        std::lock_guard guard(shown[0]->GetLock());
        ASSERT_TRUE(shown[0]->hasRecord && shown[0]->currentHeader != nullptr);
        EXPECT_EQ(shown[0]->currentHeader->readingsDone, 2u);
    }
    const analysertest::SpectrumPeak peak = analysertest::spectrum_peak(*shown[0]);
    EXPECT_NEAR(peak.hz, 80.0, 0.5);
    EXPECT_EQ(LineText(), lang::BumpTest::PressStartForMeasurementRepeating());
    // Saved with the point: nothing left to save, the records on disc.
    EXPECT_FALSE(Page()->Model().IsModified());
    EXPECT_TRUE(Page()->Model().ItemHasStoredData(pointId, true));
    SettledScreenshot("analyser_bump_hits");

    // Back in the point list, the point is marked measured; the others are
    // not.
    Press(StopKey());
    EXPECT_EQ(Page()->Sub(), nullptr);
    ASSERT_TRUE(Page()->IsItemListOpen());
    list = Page()->SecondList();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Row(0)->mark.str(), unmeasured);
    EXPECT_NE(list->Row(1)->mark.str(), unmeasured);
    EXPECT_EQ(list->Row(1)->mark.str(), measured_state_mark(Page()->Model().GetMeasuredState(pointId)));
    SettledScreenshot("analyser_bump_measured");
}

// A single-set bump-test project: while the trigger is set the settings key
// (F7, or its key of the panel) opens the point's in-route settings, whose
// change is written to the project; Escape goes on to the hits without a
// trigger, where menu 1 offers the settings and "New Test". A START there
// sets the trigger first; once the hits are done a START measures them again
// with that trigger, and "New Test" sets the trigger again.
TEST_P(AnalyserBumpRun, TheSettingsKeyEditsThePointsBumpTestAndNewTestSetsTheTriggerAgain)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NO_FATAL_FAILURE(AddBumpTest(ScreenModulAnalyser::kNewBumpTestProject));
    MySelectDlg* list = Page()->SecondList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(name_.c_str())), true));
    Press(VK_RETURN);
    BumpTestSubscreen* bump = Bump();
    ASSERT_NE(bump, nullptr);
    EXPECT_TRUE(bump->IsActive());
    EXPECT_EQ(StatusText(), lang::Moduls::BumpTest() + L" " + lang::MenuSensors::Ac() + L" 1");
    const auto stored = [this] {
        k7700::BumpTestInRouteSettings settings;
        TreeOnDisc(ProjectDir(name_), &settings);
        return settings.neg_averaging;
    };
    EXPECT_FALSE(stored());

    // The settings key of trigger setting: the point's one row, changed and
    // written.
    NegativeAveraging(true, [this] { Press(MenuKey(3)); });
    CString negLabel;
    k7700::param_word_text(negLabel, k7700::ParamWord::NegativeAveraging);
    // Its one setting, and the dialog's own Save row.
    EXPECT_EQ(rows_, (std::vector<std::wstring>{negLabel.str(), lang::Buttons::Save()}));
    EXPECT_TRUE(stored());
    EXPECT_TRUE(bump->IsActive());

    // Escape goes on to the hits, the project stays open.
    Press(StopKey());
    EXPECT_EQ(Page()->Sub(), bump);
    EXPECT_FALSE(bump->IsActive());
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    EXPECT_TRUE(Page()->IsProjectOpen());
    SettledScreenshot("analyser_bump_project_hits");
    const std::vector<std::pair<int, bool>> entries = OpenMenu(1);
    Press(VK_ESCAPE);
    for (int entry : {ScreenModulAnalyser::kBumpTestSettings, ScreenModulAnalyser::kNewBumpTestRun})
        EXPECT_NE(std::find(entries.begin(), entries.end(), std::make_pair(entry, true)), entries.end())
            << entry;
    NegativeAveraging(false, [this] {
        OpenMenu(1);
        ASSERT_TRUE(Page()->MenuList()->SelectById(ScreenModulAnalyser::kBumpTestSettings));
        Press(VK_RETURN);
    });
    EXPECT_FALSE(stored());

    // START in the hit phase without a trigger measures trigger setting
    // again; Stop after a strike goes on to the hits.
    Press(RunKey(VK_RETURN));
    EXPECT_TRUE(Page()->IsMeasuring());
    EXPECT_TRUE(bump->IsActive());
    EXPECT_EQ(Page()->GraphWnd(), nullptr);
    EXPECT_EQ(LineText(), lang::BumpTest::MakeHits());
    ASSERT_TRUE(RunUntil([&] { return bump->Shown().value > 0.5; }));
    Press(RunKey(VK_ESCAPE));
    ASSERT_TRUE(RunUntil([&] { return !bump->IsActive(); }));
    ASSERT_TRUE(wndtest::pump_until([&] { return !Page()->IsMeasuring(); }, std::chrono::seconds(40)));
    EXPECT_EQ(ReadingsDone(), 2u);
    Choose(1, ScreenModulAnalyser::kSaveData);
    EXPECT_FALSE(Page()->Model().IsModified());

    // START once the hits are done measures them again with that trigger.
    Press(RunKey(VK_RETURN));
    // Under way, or (the generator is not paced) already measured anew.
    EXPECT_TRUE(Page()->IsMeasuring() || Page()->Model().IsModified());
    EXPECT_FALSE(bump->IsActive());
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    ASSERT_TRUE(wndtest::pump_until([&] { return !Page()->IsMeasuring(); }, std::chrono::seconds(40)));
    EXPECT_EQ(ReadingsDone(), 2u);
    EXPECT_TRUE(Page()->Model().IsModified());

    // "New Test": trigger setting again, in place of the graphs; the
    // spectra measured are kept until it measures them anew.
    Choose(1, ScreenModulAnalyser::kNewBumpTestRun);
    EXPECT_EQ(Page()->Sub(), bump);
    EXPECT_TRUE(bump->IsActive());
    EXPECT_EQ(Page()->GraphWnd(), nullptr);
    EXPECT_EQ(LineText(), lang::BumpTest::PressStartForMeasurementRepeating());
    EXPECT_TRUE(Page()->Model().IsModified());
    SettledScreenshot("analyser_bump_new_test");
}

// The endurance test over a bump-test point, its ticks given by the test:
// a route's point chosen in its machine's list, which the test's start
// opens. It shows as the bump test's sub-page without graphs; the next step
// starts its trigger setting; once the hits are measured the point counts as
// measured and is left for the machine's next point.
TEST_P(AnalyserBumpRun, TheEnduranceTestMeasuresAndLeavesABumpTestPoint)
{
    StartWindow();
    GlobalSettings().askSaveData = false;
    struct Case {
        int32_t modul;
        int entry;
    };
    for (const Case c : {Case{MODUL_ROUTE, ScreenModulAnalyser::kNewBumpTest}}) {
        SCOPED_TRACE(testing::Message() << "module " << c.modul);
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(c.modul), nullptr);
        const bool route = c.modul == MODUL_ROUTE;
        GlobalSettings().routeSave = true;
        GlobalSettings().routeForward = false;
        std::vector<std::wstring> points;
        if (route)
            NewRouteWithTwoPoints(points);
        ASSERT_NO_FATAL_FAILURE(AddBumpTest(c.entry));
        if (!route) {
            MySelectDlg* projects = Page()->SecondList();
            ASSERT_TRUE(projects->SetCurSel(projects->FindByText(CString(name_.c_str())), true));
            Press(VK_RETURN);
            Press(StopKey()); // from trigger setting to the hits' graphs
            ASSERT_NE(Page()->GraphWnd(), nullptr);
        }
        const int32_t pointId = route ? Page()->SecondList()->GetCurId() : Page()->Model().GetSetPoint()->id;
        const auto tick = [this] {
            Page()->OnTestTick();
            gui::PumpMessages(false);
        };
        Page()->handTestTicks = true;
        Page()->StartTest(); // opens the chosen point
        ASSERT_NE(Bump(), nullptr);
        EXPECT_EQ(Page()->Model().GetSetPoint()->id, pointId);
        EXPECT_EQ(Page()->GraphWnd(), nullptr);
        EXPECT_FALSE(Page()->IsItemListOpen());
        ASSERT_FALSE(Page()->IsMeasuring());
        tick();
        ASSERT_TRUE(Page()->IsMeasuring()) << "the step starts the trigger setting";
        ASSERT_TRUE(RunUntil([&] { return Bump()->Shown().value > 0.5; }));
        Press(RunKey(VK_ESCAPE)); // Stop after a strike: the hits
        ASSERT_TRUE(wndtest::pump_until([&] { return !Bump()->IsActive() && !Page()->IsMeasuring(); },
                                        std::chrono::seconds(40)));
        EXPECT_EQ(ReadingsDone(), 2u);
        tick();
        EXPECT_FALSE(Page()->IsMeasuring());
        EXPECT_EQ(Page()->Test()->delay, Page()->Test()->GetDelays().afterMeas) << "measured";
        if (route) {
            for (int i = 0; i < 10 && !Page()->IsItemListOpen(); ++i)
                tick();
            ASSERT_TRUE(Page()->IsItemListOpen()) << "the point left";
            EXPECT_EQ(Page()->Model().GetCurrentItem()->data.kind, k7700::ItemKind::Machine);
            EXPECT_NE(Page()->SecondList()->GetCurId(), pointId);
            EXPECT_EQ(Page()->Test()->delay, Page()->Test()->GetDelays().afterPoint);
        }
        Page()->FinishTest();
        Page()->handTestTicks = false;
        dialog_->PostMessage(WM_SWITCH_SCREEN, 0, route ? MODUL_ANALYZER : MODUL_ROUTE);
        ASSERT_TRUE(RunUntil([&] { return Page() != nullptr && Page()->Mode().isRoute != route; }));
    }
}

// The bump-test page opened from the launcher: three channels chosen in its
// settings dialog are stored with the settings, so that the page left and
// opened again offers and measures the same three channels. Its panel keys
// carry the export menu (idle with spectra), the eighth shortcut, the
// settings and the main menu.
TEST_P(AnalyserBumpPoint, TheBumpTestPageKeepsItsChannelsWhenOpenedAgain)
{
    StartWindow();
    const auto bump_page = [this] { return dynamic_cast<ScreenModulBumpTest*>(dialog_->Page()); };
    TimedSteps edit;
    edit.moveTo(SettingsRows, LabelOf, lang::MeasDlg::NumberOfChannels().c_str());
    edit.key(VK_RIGHT).moveTo(SettingsChoices, ValueOf, L"3").key(VK_RETURN);
    edit.when([] { return SettingsRows() != nullptr; }).key(VK_LEFT);
    edit.start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_BUMPTEST);
    ASSERT_TRUE(RunUntil([&] { return edit.finished() && bump_page() != nullptr; }));
    ASSERT_EQ(bump_page()->Settings().channel_count, 3u);
    ASSERT_EQ(bump_page()->SpectrumBuffers().size(), 3u);

    // Left for the analyser and opened again: the dialog shows three
    // channels, and Escape keeps them.
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    std::wstring shown;
    TimedSteps again;
    again.when([] { return SettingsRows() != nullptr; }).then([&shown] {
        for (int i = 0; i < SettingsRows()->Count(); ++i)
            if (SettingsRows()->Row(i)->label.str() == lang::MeasDlg::NumberOfChannels())
                shown = SettingsRows()->Row(i)->valueText.str();
    });
    again.key(VK_ESCAPE);
    again.start();
    dialog_->PostMessage(WM_SWITCH_SCREEN, 0, MODUL_BUMPTEST);
    ASSERT_TRUE(RunUntil([&] { return again.finished() && bump_page() != nullptr; }));
    EXPECT_EQ(shown, L"3");
    EXPECT_EQ(bump_page()->Settings().channel_count, 3u);
    EXPECT_EQ(bump_page()->SpectrumBuffers().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserBumpRun, ::testing::ValuesIn(uitest::kLayouts), uitest::LayoutName);

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserBumpPoint, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
