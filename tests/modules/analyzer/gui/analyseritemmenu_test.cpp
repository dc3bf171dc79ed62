// Menu 1 of the analyser page's item list in the running window, by keys:
// "View Actual" opens the current row's point as its set, "Export to
// runup" copies the chosen points into run-up projects named after them,
// and on a point's measurement list "Info" shows a measurement without
// changing it while "Edit" changes it in the project on disc; "Copy" asks
// in the words of the copied item's level and offers its name with
// "_copy" and a number, a measurement's copy through its dialog.

#include "tests/modules/analyzer/gui/analyser_measuring.h"

#include "model/project/project.h"
#include "modules/analyzer/analyzer.h"
#include "text/formatsettings.h"
#include "ui/widgets/mystatusbar.h"

#include "tests/modules/analyzer/gui/project_tree.h"

#include <algorithm>

namespace
{

using analysertest::AnalyserMeasuring;
using analysertest::tree_on_disc;
namespace ifs = std::filesystem;

class AnalyserItemMenu : public AnalyserMeasuring
{
  protected:
    // A level-1 project with the offered name, opened: its set list with
    // two points named as offered (kept in points_), the first selected.
    void ProjectWithTwoPoints()
    {
        const auto accept = [](uitest::DialogScript& s, std::wstring* name) {
            s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
                .then([name] {
                    if (name != nullptr)
                        *name = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str();
                })
                .key(VK_RETURN);
        };
        uitest::DialogScript project;
        accept(project, &project_);
        Choose(1, ScreenModulAnalyser::kNewLevel1, project);
        MySelectDlg* list = Page()->SecondList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->SetCurSel(list->FindByText(CString(project_.c_str())), true));
        Press(VK_RETURN);
        ASSERT_TRUE(Page()->IsItemListOpen());
        for (int i = 0; i < 2; ++i) {
            std::wstring name;
            uitest::DialogScript point;
            accept(point, &name);
            Choose(1, ScreenModulAnalyser::kNewItem, point);
            points_.push_back(name);
        }
        list = Page()->SecondList();
        ASSERT_EQ(list->Count(), 2);
        ASSERT_TRUE(list->SetCurSel(0, true));
    }
    bool Offers(int menu, int entry)
    {
        const std::vector<std::pair<int, bool>> entries = OpenMenu(menu);
        Press(VK_ESCAPE);
        return std::any_of(entries.begin(), entries.end(),
                           [entry](const auto& e) { return e.first == entry && e.second; });
    }
    ifs::path RunupDir() const
    {
        return ifs::path(sys::wide_to_utf8(k7700::app_paths().data_dir)) / "KR7runup";
    }
    ifs::path AnalyserDir() const
    {
        return ifs::path(sys::wide_to_utf8(k7700::app_paths().data_dir)) / "KR7analyser";
    }

    std::vector<std::wstring> points_;
};

TEST_P(AnalyserItemMenu, ViewActualOpensTheRowsPointAndExportToRunupCopiesTheChosenPoints)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NO_FATAL_FAILURE(ProjectWithTwoPoints());
    EXPECT_TRUE(Offers(1, ScreenModulAnalyser::kViewActual));
    EXPECT_TRUE(Offers(1, ScreenModulAnalyser::kExportSetsToRunup));
    // Measurements belong to a point's list, not to a machine's.
    EXPECT_FALSE(Offers(1, ScreenModulAnalyser::kItemInfo));

    // View Actual on the second row: its set, where a spectrum is added.
    Press(VK_DOWN);
    Choose(1, ScreenModulAnalyser::kViewActual);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    EXPECT_EQ(Page()->Model().GetCurrentItem()->GetName(), points_[1]);
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    ASSERT_EQ(Shown().size(), 1u);
    SettledScreenshot("analyser_view_actual");
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsItemListOpen());
    EXPECT_EQ(Page()->SecondList()->GetCurText(), CString(points_[1].c_str()));
    // A ticked row opens nothing.
    Press(panel() ? SoftKeys::VkOf(softkey::kF4) : VK_F3);
    ASSERT_TRUE(Page()->SecondList()->IsChecked(1));
    EXPECT_FALSE(Offers(1, ScreenModulAnalyser::kViewActual));

    // Both points ticked and exported: each a run-up project of its own,
    // the second with its spectrum; the analyser project stays as it was.
    Press(VK_UP);
    Press(panel() ? SoftKeys::VkOf(softkey::kF4) : VK_F3);
    ASSERT_TRUE(Page()->SecondList()->IsChecked(0));
    ASSERT_TRUE(Page()->SecondList()->IsChecked(1));
    Choose(1, ScreenModulAnalyser::kExportSetsToRunup);
    const std::vector<std::wstring> first = tree_on_disc(RunupDir(), points_[0]);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, std::vector<std::wstring>{L"    " + points_[0]});
    const std::vector<std::wstring> second = tree_on_disc(RunupDir(), points_[1]);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], L"    " + points_[1]);
    EXPECT_EQ(tree_on_disc(AnalyserDir(), project_).size(), 4u);
    SettledScreenshot("analyser_exported_to_runup");
}

// No key of this tree leads into a point's measurement list (a chosen point
// opens as its set); the test makes the point current and shows its list
// as the page does, then drives the menu by keys.
TEST_P(AnalyserItemMenu, InfoShowsAMeasurementOfThePointsListAndEditChangesItOnDisc)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NO_FATAL_FAILURE(ProjectWithTwoPoints());
    Choose(1, ScreenModulAnalyser::kViewActual);
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsItemListOpen());
    const int32_t point = Page()->SecondList()->GetCurId();
    ASSERT_NE(Page()->Model().EnterChild(point), nullptr);
    ASSERT_TRUE(Page()->ShowItemList());
    ASSERT_EQ(Page()->SecondList()->Count(), 1);
    const int32_t meas = Page()->SecondList()->GetCurId();
    EXPECT_TRUE(Offers(1, ScreenModulAnalyser::kItemInfo));
    EXPECT_TRUE(Offers(1, ScreenModulAnalyser::kItemEdit));
    EXPECT_FALSE(Offers(1, ScreenModulAnalyser::kExportSetsToRunup));

    const auto stored_type = [this, meas] {
        k7700::ProjectAnalyser project;
        if (project.Load(AnalyserDir().wstring(), project_, true) != 0)
            return -1;
        for (uint32_t i = 0; i < project.Count(); ++i)
            if (project.ItemAt(i)->id == meas)
                return static_cast<int>(project.ItemAt(i)->data.definition.cell_type.dataType);
        return -2;
    };
    ASSERT_EQ(stored_type(), k7700::DT_SPEC);
    const std::string script = kr7test::read_bytes(AnalyserDir() / project_ / "script.kr7");

    // Info: the measurement's dialog, read-only; its OK changes nothing,
    // in memory or on disc.
    std::wstring shownType;
    uitest::DialogScript info;
    info.when([] { return Dialog() != nullptr; })
        .then([&shownType] { shownType = Dialog()->Row(RowOf(*Dialog(), L"Type"))->valueText.str(); })
        .then([this] { Screenshot("analyser_item_info"); })
        .key(VK_RETURN);
    Choose(1, ScreenModulAnalyser::kItemInfo, info);
    EXPECT_EQ(shownType, L"spectrum");
    EXPECT_EQ(Page()->Model().GetChild(meas)->data.definition.cell_type.dataType, k7700::DT_SPEC);
    EXPECT_EQ(kr7test::read_bytes(AnalyserDir() / project_ / "script.kr7"), script);

    // Edit: Escape keeps it; a time waveform chosen and kept is written.
    uitest::DialogScript cancel;
    cancel.when([] { return Dialog() != nullptr; }).key(VK_ESCAPE);
    Choose(1, ScreenModulAnalyser::kItemEdit, cancel);
    EXPECT_EQ(stored_type(), k7700::DT_SPEC);
    uitest::DialogScript edit;
    edit.when([] { return Dialog() != nullptr; });
    Pick(edit, L"Type", L"time");
    edit.key(VK_LEFT);
    Choose(1, ScreenModulAnalyser::kItemEdit, edit);
    EXPECT_EQ(Page()->Model().GetChild(meas)->data.definition.cell_type.dataType, k7700::DT_TIME);
    EXPECT_EQ(stored_type(), k7700::DT_TIME);
    ASSERT_TRUE(Page()->IsItemListOpen());
    EXPECT_EQ(Page()->SecondList()->GetCurId(), meas);

    // A project the disc refuses: the error is said and the measurement
    // stays a time waveform, in memory and on disc.
    const ifs::path folder = AnalyserDir() / project_;
    std::vector<std::unique_ptr<ImmutableFolder>> locked;
    for (const auto& e : ifs::recursive_directory_iterator(folder))
        locked.push_back(std::make_unique<ImmutableFolder>(e.path()));
    locked.push_back(std::make_unique<ImmutableFolder>(folder));
    if (!locked.back()->ok())
        GTEST_SKIP() << "folders cannot be made read-only here";
    uitest::DialogScript refused;
    refused.when([] { return Dialog() != nullptr; });
    Pick(refused, L"Type", L"spectrum");
    refused.key(VK_LEFT);
    Answer(refused);
    Choose(1, ScreenModulAnalyser::kItemEdit, refused);
    locked.clear();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].substr(0, shown_[0].find(L'|')), lang::Messages::Error());
    EXPECT_EQ(Page()->Model().GetChild(meas)->data.definition.cell_type.dataType, k7700::DT_TIME);
    EXPECT_EQ(stored_type(), k7700::DT_TIME);
}

// Copy: the prompt of the item's level and the name with "_copy" and the
// first free number; a measurement's copy opens its dialog first, and
// cancelling it copies nothing.
TEST_P(AnalyserItemMenu, CopyAsksInTheLevelsWordsAndAMeasurementsCopyThroughItsDialog)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NO_FATAL_FAILURE(ProjectWithTwoPoints());
    std::wstring prompt, offered;
    // The name entry: its prompt and offer kept, `typed` in place of the
    // offer when given.
    const auto entry = [&prompt, &offered](uitest::DialogScript& s, const std::wstring& typed = {}) {
        s.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
            .then([&prompt, &offered, typed] {
                auto* edit = dynamic_cast<CTextEditDlg*>(gui::current_modal_window());
                CString text;
                edit->PromptLabel().GetWindowText(text);
                prompt = text.str();
                offered = edit->GetText().str();
                for (wchar_t c : typed)
                    CWnd::GetFocus()->PostMessage(WM_CHAR, c, 0);
            })
            .key(VK_RETURN);
    };
    uitest::DialogScript point;
    entry(point);
    Choose(1, ScreenModulAnalyser::kItemCopy, point);
    EXPECT_EQ(prompt, lang::Messages::EnterSetName());
    EXPECT_EQ(offered, points_[0] + L"_copy01");
    ASSERT_TRUE(Page()->IsItemListOpen());
    EXPECT_EQ(Page()->SecondList()->Count(), 3);
    EXPECT_EQ(Page()->SecondList()->GetCurText(), CString(offered.c_str()));

    // The first point's measurement list, with a spectrum.
    ASSERT_TRUE(Page()->SecondList()->SetCurSel(0, true));
    Choose(1, ScreenModulAnalyser::kViewActual);
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsItemListOpen());
    ASSERT_NE(Page()->Model().EnterChild(Page()->SecondList()->GetCurId()), nullptr);
    ASSERT_TRUE(Page()->ShowItemList());
    ASSERT_EQ(Page()->SecondList()->Count(), 1);

    // Its dialog cancelled: nothing is copied. (The spectrum's name, made
    // from its description, holds characters a typed name may not.)
    uitest::DialogScript cancelled;
    entry(cancelled, L"Copy");
    cancelled.when([] { return Dialog() != nullptr; }).key(VK_ESCAPE);
    Choose(1, ScreenModulAnalyser::kItemCopy, cancelled);
    EXPECT_EQ(prompt, lang::Messages::EnterMeasName());
    EXPECT_EQ(Page()->SecondList()->Count(), 1);
    // A time waveform chosen: the copy measures that.
    uitest::DialogScript time;
    entry(time, L"Copy");
    time.when([] { return Dialog() != nullptr; });
    Pick(time, L"Type", L"time");
    time.key(VK_LEFT);
    Choose(1, ScreenModulAnalyser::kItemCopy, time);
    ASSERT_EQ(Page()->SecondList()->Count(), 2);
    const int32_t copy = Page()->SecondList()->GetCurId();
    EXPECT_EQ(Page()->Model().GetChild(copy)->GetName(), L"Copy");
    EXPECT_EQ(Page()->Model().GetChild(copy)->data.definition.cell_type.dataType, k7700::DT_TIME);
}

// "Export to csv (all)" of a point of a project with levels offers the
// point's name for the folder.
TEST_P(AnalyserItemMenu, CsvOfAllGraphsOffersThePointsName)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NO_FATAL_FAILURE(ProjectWithTwoPoints());
    Choose(1, ScreenModulAnalyser::kViewActual);
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"spectrum"); });
    Measure();
    std::wstring offered;
    uitest::DialogScript all;
    all.when([] { return dynamic_cast<CTextEditDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&offered] {
            offered = dynamic_cast<CTextEditDlg*>(gui::current_modal_window())->GetText().str();
        })
        .key(VK_ESCAPE);
    Choose(3, ScreenModulAnalyser::kMeasExportCsvAll, all);
    EXPECT_EQ(offered, points_[0]);
    EXPECT_NE(offered, project_);
}

// The status line of a set names the actual view and, once a running speed
// is typed, the speed.
TEST_P(AnalyserItemMenu, TheSetsStatusLineNamesTheViewAndTheTypedSpeed)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    ASSERT_NO_FATAL_FAILURE(ProjectWithTwoPoints());
    Choose(1, ScreenModulAnalyser::kViewActual);
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    const auto status = [this] {
        const CString* text = Page()->KeyStrip1().GetTextRef(1, CMyStatusBar::kLeft);
        return text != nullptr ? text->str() : std::wstring();
    };
    EXPECT_EQ(status(), lang::Analyzer::Actual());
    uitest::DialogScript speed;
    TypeValue(speed, L"25");
    Choose(1, ScreenModulAnalyser::kEnterSpeed, speed);
    EXPECT_EQ(status(),
              lang::Analyzer::Actual() + L"; " + lang::Common::Speed() + L": 25 " + SpeedUnitLabel());
    SettledScreenshot("analyser_status_speed");
    // The item list of the point's level shows the speed too.
    Press(VK_ESCAPE);
    ASSERT_TRUE(Page()->IsItemListOpen());
    EXPECT_EQ(status(), lang::Common::Speed() + L": 25 " + SpeedUnitLabel());
    SettledScreenshot("analyser_item_list_speed");
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserItemMenu, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
