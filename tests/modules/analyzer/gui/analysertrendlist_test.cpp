// The trend list of a run-up project from the running window, by keys: the
// run-up measured with continuous saving leaves a time-stamped trend part in
// the project folder, copied under two more time stamps as further parts;
// "View Trend" lists them in time order, a chosen part opens as the trend
// view, menu 1 deletes parts on disc and copies them to the data disc.
//
// With KR7_SCREENSHOTS=<folder> the test writes PNGs of the list and of an
// opened part.

#include "tests/modules/analyzer/gui/analyser_disc.h"

#include <chrono>

#include "core/base/textconv.h"
#include "core/log/syserror.h"
#include "graphs/gui/historytimestate.h"
#include "model/project/project.h"
#include "platform/sys/winerror.h"
#include "text/datetexts.h"

namespace
{

namespace tfs = std::filesystem;

class AnalyserTrendList : public analysertest::AnalyserDisc
{
  protected:
    void SetUp() override
    {
        AnalyserDisc::SetUp();
        GlobalSettings().useFlash = true;
    }

    // A new run-up project with an overall value measured until its first
    // trend part holds records; that part is copied under an earlier and a
    // later time stamp, beside a folder and a file whose names are no trend
    // parts. parts_ holds the three names in time order.
    void RunupWithThreeParts()
    {
        StartWindow();
        ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_RUNUP), nullptr);
        ASSERT_NO_FATAL_FAILURE(NewRunupSet());
        AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
        for (uint32_t m = 0; m < GlobalInstrument().GetModulCount(); ++m)
            GlobalInstrument().GetModul(m)->triggerDefaults.runupStart = k7700::RUNUP_ASAP;
        folder_ = tfs::path(sys::wide_to_utf8(Page()->Model().GetProject()->Folder()));
        Press(VK_RETURN);
        ASSERT_TRUE(Page()->IsMeasuring());
        // The records go to the part's data file as they come: measured
        // until it has grown twice and its records span a fifth of a
        // second. The generator runs unpaced, so without the span all
        // records can fall within one millisecond, where the opened part's
        // time axis has room for a single label only.
        std::string measured;
        uintmax_t first = 0;
        std::chrono::steady_clock::time_point firstAt;
        ASSERT_TRUE(RunUntil([&] {
            Page()->Model().ReadTrendList();
            measured = sys::wide_to_utf8(Page()->Model().GetTrendName(0).str());
            const uintmax_t size = measured.empty() ? 0 : FolderBytes(folder_ / measured / "data");
            if (first == 0) {
                first = size;
                firstAt = std::chrono::steady_clock::now();
            }
            const bool spread = std::chrono::steady_clock::now() - firstAt >= std::chrono::milliseconds(200);
            return (first > 0 && size > first && spread) || !Page()->IsMeasuring();
        }));
        Press(VK_ESCAPE);
        ASSERT_TRUE(RunUntil([&] { return !Page()->IsMeasuring(); }));

        Page()->Model().ReadTrendList();
        ASSERT_EQ(sys::wide_to_utf8(Page()->Model().GetTrendName(0).str()), measured);
        ASSERT_FALSE(measured.empty());
        ASSERT_TRUE(Page()->Model().GetTrendName(1).IsEmpty());
        Page()->Model().ClearTrendList();
        for (const char* copy : {"2020_01_02_03_04_05", "2099_06_07_08_09_10"})
            tfs::copy(folder_ / measured, folder_ / copy, tfs::copy_options::recursive);
        tfs::create_directories(folder_ / "notes_2020");
        kr7test::write_bytes(folder_ / "2021_01_01_01_01_01", "not a folder");
        parts_ = {"2020_01_02_03_04_05", measured, "2099_06_07_08_09_10"};
    }

    static uintmax_t FolderBytes(const tfs::path& folder)
    {
        uintmax_t bytes = 0;
        std::error_code error;
        if (tfs::is_directory(folder, error))
            for (const auto& e : tfs::directory_iterator(folder, error))
                if (e.is_regular_file(error))
                    bytes += e.file_size(error);
        return bytes;
    }
    // "View Trend" of menu 1: the trend list is shown.
    MySelectDlg* ViewTrend()
    {
        Choose(1, ScreenModulAnalyser::kViewTrend);
        return Page()->IsTrendListOpen() ? Page()->DialogList() : nullptr;
    }
    static std::vector<std::wstring> RowTexts(const MySelectDlg& list)
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < list.Count(); ++i)
            rows.push_back(list.Cell(i)->GetText().str());
        return rows;
    }
    std::vector<std::wstring> TextsOf(const std::vector<std::string>& names) const
    {
        std::vector<std::wstring> texts;
        for (const std::string& name : names) {
            CString text;
            EXPECT_TRUE(TimeStampRangeText(text, CString(sys::utf8_to_wide(name).c_str())));
            texts.push_back(text.str());
        }
        return texts;
    }
    // The key that ticks the current row.
    UINT TickKey() const { return panel() ? SoftKeys::VkOf(softkey::kF4) : VK_F3; }
    void TickRow(int row)
    {
        MySelectDlg* list = Page()->DialogList();
        ASSERT_NE(list, nullptr);
        while (list->CurIndex() < row)
            Press(VK_DOWN);
        while (list->CurIndex() > row)
            Press(VK_UP);
        Press(TickKey());
        ASSERT_TRUE(list->IsChecked(row)) << row;
    }
    // The trend parts in a folder, sorted.
    static std::vector<std::string> PartsIn(const tfs::path& folder)
    {
        std::vector<std::string> names;
        if (tfs::is_directory(folder))
            for (const auto& e : tfs::directory_iterator(folder))
                if (e.is_directory() && k7700::is_timestamp_name(e.path().filename().wstring().c_str()))
                    names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> PartsOnDisc() const { return PartsIn(folder_); }
    tfs::path DiscProject()
    {
        return Disc("KR7runup") / sys::wide_to_utf8(Page()->Model().GetProject()->Name());
    }

    tfs::path folder_;
    std::vector<std::string> parts_;
};

// The list holds the three parts in time order, named by their times; a
// chosen part shows its records in the trend view; listed again, that part
// is the selected row; Cancel closes the list and changes nothing.
TEST_P(AnalyserTrendList, ListsThePartsInTimeOrderAndOpensTheChosenOne)
{
    ASSERT_NO_FATAL_FAILURE(RunupWithThreeParts());
    const std::vector<std::pair<int, bool>> entries = OpenMenu(1);
    Press(VK_ESCAPE);
    EXPECT_NE(
        std::find(entries.begin(), entries.end(), std::make_pair(ScreenModulAnalyser::kViewTrend, true)),
        entries.end());

    MySelectDlg* list = ViewTrend();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(RowTexts(*list), TextsOf(parts_));
    ASSERT_NE(list->hint, nullptr);
    EXPECT_EQ(list->hint->str(), lang::Analyzer::TrendList());
    // Its menu key names the trend.
    ASSERT_NE(list->menuText, nullptr);
    EXPECT_EQ(list->menuText->str(), lang::Menu::Trend());
    Screenshot("analyser_trend_list");

    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return Page()->IsTrendView(); }));
    EXPECT_EQ(Page()->DialogList(), nullptr);
    EXPECT_EQ(sys::wide_to_utf8(Page()->Model().GetReferenceProjectName().str()), parts_[1]);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_GE(Shown()[0]->GetRecordCount(), 1u);
    EXPECT_TRUE(Page()->Model().GetTrendName(0).IsEmpty()) << "the list is let go once chosen";
    SettledScreenshot("analyser_trend_part");

    list = ViewTrend();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->CurIndex(), 1);
    Press(VK_ESCAPE);
    EXPECT_EQ(Page()->DialogList(), nullptr);
    EXPECT_TRUE(Page()->IsTrendView());
    EXPECT_EQ(sys::wide_to_utf8(Page()->Model().GetReferenceProjectName().str()), parts_[1]);
    EXPECT_EQ(PartsOnDisc(), parts_);
}

// In the panel layout the key 'H' of a shown run-up set whose project holds
// trend parts opens the newest part at once; the smaller layouts bind no
// such key.
TEST_P(AnalyserTrendList, TheTrendKeyOpensTheNewestPartInThePanelLayout)
{
    ASSERT_NO_FATAL_FAILURE(RunupWithThreeParts());
    ASSERT_FALSE(Page()->IsTrendView());
    Press('H');
    if (GetParam() < 2) {
        EXPECT_FALSE(Page()->IsTrendView());
        return;
    }
    ASSERT_TRUE(RunUntil([&] { return Page()->IsTrendView(); }));
    EXPECT_EQ(sys::wide_to_utf8(Page()->Model().GetReferenceProjectName().str()), parts_.back());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_GE(Shown()[0]->GetRecordCount(), 1u);
}

// "Del" asks for the ticked rows; No keeps every folder, Yes removes the
// ticked parts' folders (the one on screen goes back to the actual view
// first) and shows the list again. Deleting the last part leaves an empty
// list, whose Enter does nothing and whose Cancel closes it; the folders
// that are no trend parts stay.
TEST_P(AnalyserTrendList, DelRemovesTheChosenPartsFromTheProjectFolder)
{
    ASSERT_NO_FATAL_FAILURE(RunupWithThreeParts());
    ASSERT_NE(ViewTrend(), nullptr);
    Press(VK_RETURN); // the first part on screen
    ASSERT_TRUE(RunUntil([&] { return Page()->IsTrendView(); }));
    ASSERT_NE(ViewTrend(), nullptr);
    TickRow(0);
    TickRow(2);
    EXPECT_EQ(OpenMenu(1), (std::vector<std::pair<int, bool>>{{ScreenModulAnalyser::kTrendDelete, true},
                                                              {ScreenModulAnalyser::kTrendExport, true}}));
    Press(VK_ESCAPE);

    uitest::DialogScript no;
    Answer(no, VK_ESCAPE);
    Choose(1, ScreenModulAnalyser::kTrendDelete, no);
    ASSERT_EQ(shown_.size(), 1u);
    CString question;
    question.Format(lang::Messages::DeleteItems().c_str(), 2);
    EXPECT_EQ(shown_[0], question.str() + L"|");
    EXPECT_EQ(PartsOnDisc(), parts_);

    uitest::DialogScript yes;
    Answer(yes);
    Choose(1, ScreenModulAnalyser::kTrendDelete, yes);
    EXPECT_EQ(PartsOnDisc(), std::vector<std::string>{parts_[1]});
    EXPECT_FALSE(Page()->IsTrendView());
    MySelectDlg* list = Page()->IsTrendListOpen() ? Page()->DialogList() : nullptr;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(RowTexts(*list), TextsOf({parts_[1]}));

    // No tick: the current row.
    uitest::DialogScript last;
    Answer(last);
    Choose(1, ScreenModulAnalyser::kTrendDelete, last);
    EXPECT_TRUE(PartsOnDisc().empty());
    list = Page()->IsTrendListOpen() ? Page()->DialogList() : nullptr;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(OpenMenu(1), (std::vector<std::pair<int, bool>>{{ScreenModulAnalyser::kTrendDelete, false},
                                                              {ScreenModulAnalyser::kTrendExport, false}}));
    Press(VK_ESCAPE);
    Screenshot("analyser_trend_list_empty");
    Press(VK_RETURN);
    EXPECT_TRUE(Page()->IsTrendListOpen());
    EXPECT_FALSE(Page()->IsMeasuring());
    Press(VK_ESCAPE);
    EXPECT_EQ(Page()->DialogList(), nullptr);
    EXPECT_FALSE(Page()->IsTrendView());
    EXPECT_TRUE(tfs::is_directory(folder_ / "notes_2020"));
    EXPECT_TRUE(tfs::is_regular_file(folder_ / "2021_01_01_01_01_01"));
}

// "Export" copies the ticked parts (or the current one) into the project's
// folder on the data disc and unticks each copied row; into a disc folder
// that takes nothing the box says "Writing error" with the system's reason,
// OK closes it, the row stays ticked, the part stays at home and nothing of
// it is left on the disc.
TEST_P(AnalyserTrendList, ExportCopiesTheChosenPartsToTheDataDisc)
{
    ASSERT_NO_FATAL_FAILURE(RunupWithThreeParts());
    MySelectDlg* list = ViewTrend();
    ASSERT_NE(list, nullptr);
    TickRow(2);
    uitest::DialogScript ticked;
    Choose(1, ScreenModulAnalyser::kTrendExport, ticked);
    ASSERT_TRUE(RunUntil([&] { return !PartsIn(DiscProject()).empty(); }));
    EXPECT_EQ(PartsIn(DiscProject()), std::vector<std::string>{parts_[2]});
    ExpectSameFolder(folder_ / parts_[2], DiscProject() / parts_[2]);
    ASSERT_EQ(Page()->DialogList(), list);
    EXPECT_FALSE(list->IsChecked(2));

    while (list->CurIndex() > 0)
        Press(VK_UP);
    uitest::DialogScript current;
    Choose(1, ScreenModulAnalyser::kTrendExport, current);
    ASSERT_TRUE(RunUntil([&] { return PartsIn(DiscProject()).size() == 2; }));
    EXPECT_EQ(PartsIn(DiscProject()), (std::vector<std::string>{parts_[0], parts_[2]}));
    ExpectSameFolder(folder_ / parts_[0], DiscProject() / parts_[0]);

    const std::vector<std::string> before = EntriesOf(DiscProject());
    {
        ImmutableFolder locked(DiscProject());
        if (!locked.ok())
            GTEST_SKIP() << "folders cannot be made read-only here";
        TickRow(1);
        uitest::DialogScript refused;
        Answer(refused);
        Choose(1, ScreenModulAnalyser::kTrendExport, refused);
    }
    ASSERT_EQ(shown_.size(), 1u);
    // The box names the part whose copy failed (source and target, which
    // the box wraps to its width), then the write error.
    const std::wstring& box = shown_[0];
    EXPECT_NE(box.find(L"/KR7runup/Runup01/"), std::wstring::npos) << sys::wide_to_utf8(box);
    const std::wstring tail =
        L"CopyDir|" + lang::InterfaceError::Write() + L"\n" + GetWinErrorText(sys::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(box.size() > tail.size() && box.ends_with(tail)) << sys::wide_to_utf8(box);
    EXPECT_EQ(gui::current_modal_window(), nullptr);
    EXPECT_EQ(EntriesOf(DiscProject()), before);
    EXPECT_TRUE(list->IsChecked(1));
    EXPECT_EQ(PartsIn(DiscProject()), (std::vector<std::string>{parts_[0], parts_[2]}));
    EXPECT_EQ(PartsOnDisc(), parts_);
}

// A part whose project script is damaged does not open: "Error" names it
// and the set stays in its actual view.
TEST_P(AnalyserTrendList, ADamagedPartIsSaidAndTheActualViewStays)
{
    ASSERT_NO_FATAL_FAILURE(RunupWithThreeParts());
    for (const auto& e : tfs::directory_iterator(folder_ / parts_[0]))
        if (e.is_regular_file())
            kr7test::write_bytes(e.path(), "damaged");
    ASSERT_NE(ViewTrend(), nullptr);
    uitest::DialogScript s;
    Answer(s);
    s.start();
    Press(VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return s.finished(); }));
    ASSERT_EQ(shown_.size(), 1u);
    CString text;
    ASSERT_TRUE(TimeStampRangeText(text, CString(sys::utf8_to_wide(parts_[0]).c_str())));
    EXPECT_EQ(shown_[0],
              lang::Messages::Error() + L"|" + lang::Messages::CannotOpen() + L" (" + text.str() + L")");
    EXPECT_FALSE(Page()->IsTrendView());
    EXPECT_EQ(Page()->DialogList(), nullptr);
    EXPECT_TRUE(Page()->Model().GetReferenceProjectName().IsEmpty());
}

// Outside the run-up "View Trend" of a machine's point list opens the
// chosen point with its stored records as the trend; a point without
// stored records does not offer it. The page left in its trend view
// leaves the next page's graphs live.
TEST_P(AnalyserTrendList, ViewTrendOfAPointListShowsThePointsStoredRecords)
{
    StartWindow();
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_ANALYZER), nullptr);
    std::vector<std::wstring> points;
    ASSERT_NO_FATAL_FAILURE(NewMachineWithTwoPoints(ScreenModulAnalyser::kNewLevel2, points));
    MySelectDlg* list = Page()->SecondList();
    const int32_t measured = list->GetCurId();
    Press(VK_RETURN); // the first point's set
    ASSERT_NE(Page()->GraphWnd(), nullptr);
    AddMeasurement([](uitest::DialogScript& s) { Pick(s, L"Type", L"overall"); });
    ASSERT_NO_FATAL_FAILURE(Measure());
    Choose(1, ScreenModulAnalyser::kSaveData);
    Press(VK_ESCAPE); // back to the point list, the point selected
    ASSERT_TRUE(Page()->IsItemListOpen());
    list = Page()->SecondList();
    ASSERT_EQ(list->GetCurId(), measured);
    const auto offered = [this] {
        const std::vector<std::pair<int, bool>> entries = OpenMenu(1);
        Press(VK_ESCAPE);
        return std::find(entries.begin(), entries.end(),
                         std::make_pair(ScreenModulAnalyser::kViewTrend, true)) != entries.end();
    };
    EXPECT_TRUE(offered());
    Press(VK_DOWN);
    EXPECT_FALSE(offered());
    Press(VK_UP);

    Choose(1, ScreenModulAnalyser::kViewTrend);
    ASSERT_TRUE(Page()->IsTrendView());
    EXPECT_FALSE(Page()->IsItemListOpen());
    EXPECT_EQ(Page()->Model().GetCurrentItem()->id, measured);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0]->GetRecordCount(), 1u);

    // Leaving the page in its trend view leaves the next page's graphs
    // live.
    ASSERT_NE(SwitchTo<ScreenModulAnalyser>(MODUL_RUNUP), nullptr);
    EXPECT_EQ(HistoryTicks::Load().mode, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnalyserTrendList, ::testing::ValuesIn(uitest::kLayouts),
                         uitest::LayoutName);

} // namespace
