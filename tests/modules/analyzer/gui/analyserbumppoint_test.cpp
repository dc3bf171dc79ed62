// "New Bump Test" of a machine's point list in the running window: the new
// point's name, then its bump-test settings dialog driven by keys; Save adds
// the point with its in-route bump-test settings and one spectrum per
// bump-test channel under it, all written to the project on disc. A cancel
// of the settings adds nothing.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the settings
// dialog and of the list.

#include "tests/modules/analyzer/gui/analyser_measuring.h"
#include "tests/modules/analyzer/gui/timed_steps.h"

#include "model/param/paramwords.h"
#include "model/project/project.h"
#include "ui/dialogs/paramsnewdlg.h"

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

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserBumpPoint, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
