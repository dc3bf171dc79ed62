// The signal-source list of a page: its rows, the current source selected,
// what choosing a row makes the source, marked rows played one after the
// other, and the sound-card questions.

#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "device/instrument/modulsettings.h"
#include "device/instrument/sourceplaylist.h"
#include "platform/gui/msgloop.h"
#include "platform/sys/codepage.h"
#include "tests/device/instrument/testrecords.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "text/langtexts.h"
#include "ui/dialogs/dlgfind.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/pages/screen.h"
#include "ui/pages/screenservices.h"

#include "tests/support/discovered_instrument.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/test_page.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace
{

namespace fs = std::filesystem;
using uitest::TestPage;

// Treats the path's narrow bytes as UTF-8, so the result has the wide form that the application's
// path functions take.
std::wstring wide(const fs::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// A page in the panel layout over a work folder with demo, generator and
// WAV files and two stored records; one module on one board.
class SourceTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The environment comes first and goes last in TearDown, because the panel and the page
        // need its main window.
        env_ = std::make_unique<uitest::UiEnvironment>(2);
        SoftKeys::BuildPanel();
        // app_paths() hands out the program-wide paths as const. The cast lets the fixture
        // redirect them into the temporary folder, and the copy in saved_ is put back in TearDown
        // so that no later test sees these folders.
        auto& paths = const_cast<k7700::AppPaths&>(k7700::app_paths());
        saved_ = paths;
        k7700::BuildPaths(paths, wide(dir / "bin" / "kr7"), wide(dir.path()));
        ASSERT_EQ(records.Make(L"one"), 0);
        ASSERT_EQ(records.Make(L"two"), 0);
        // Set after BuildPaths has filled the structure, so that the list finds the two records
        // made above.
        paths.recorder_dir = records.Folder();
        kr7test::discover_instrument(1);
        // Clears a source left over in the global instrument, so each test starts with the live
        // signal.
        GlobalInstrument().CloseSources();
        // Stands in for the text entry dialog, so no window opens: each question is noted in
        // prompts and answered with the next entry of typed. An empty queue returns false, which
        // the caller sees as a cancelled dialog.
        SetTextEntryDialog([this](const CString& prompt, CString& text, int, const CString&) {
            prompts.push_back(prompt.str());
            if (typed.empty())
                return false;
            text = typed.front();
            typed.pop_front();
            return true;
        });
        page = std::make_unique<TestPage>();
        ASSERT_TRUE(page->Create(env_->main()));
    }
    void TearDown() override
    {
        // The page goes before the panel and the main window it was created on.
        page.reset();
        // The installed function captures this fixture and must not outlive it.
        SetTextEntryDialog(nullptr);
        // The playlist, the sources, the options and the record setting are global, so whatever a
        // test chose is undone here.
        SetMultiRecordSource(nullptr);
        GlobalInstrument().CloseSources();
        GlobalInstrument().SetSourceOptions(false, false);
        GlobalSettings().record = L"live";
        const_cast<k7700::AppPaths&>(k7700::app_paths()) = saved_;
        SoftKeys::DestroyPanel();
        SoftKeys::Reset();
        env_.reset();
    }

    void PutFiles()
    {
        for (const std::wstring& folder : {k7700::GetDemoDir(), k7700::GetGeneratorDir(), k7700::GetWavDir()})
            fs::create_directories(sys::wide_to_utf8(folder));
        // Written in reverse order of name, while the list is expected to show a.dmo before b.dmo.
        kr7test::write_bytes(fs::path(sys::wide_to_utf8(k7700::GetDemoDir())) / "b.dmo", "x");
        kr7test::write_bytes(fs::path(sys::wide_to_utf8(k7700::GetDemoDir())) / "a.dmo", "x");
        kr7test::write_bytes(fs::path(sys::wide_to_utf8(k7700::GetGeneratorDir())) / "g.json", "{}");
        // The file is listed by its name, but its content has no WAV header, so opening it fails.
        // The tests of failed choices and of the playlist rely on this.
        kr7test::write_bytes(fs::path(sys::wide_to_utf8(k7700::GetWavDir())) / "w.wav", "not a wave");
    }

    // Texts in list order, from the top row down. Needs an open list, since DialogList() is null
    // once a choice has closed it.
    std::vector<std::wstring> Rows() const
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < page->DialogList()->Count(); ++i)
            rows.push_back(page->DialogList()->Cell(i)->GetText().str());
        return rows;
    }

    void Open()
    {
        page->SelectSignalSource();
        // A failed assertion here leaves only Open, not the test that called it.
        ASSERT_NE(page->DialogList(), nullptr);
        // Brings the keys in line with the list just opened, before a test presses one.
        page->RefreshKeys();
    }
    // Goes the way a user does: select the row, then press Enter on the page. The list must be
    // open already.
    void Choose(const std::wstring& row)
    {
        page->DialogList()->SetCurSel(page->DialogList()->FindByText(CString(row)), true);
        page->RefreshKeys();
        page->HandleKey(VK_RETURN, 0);
        // Handles what Enter posted, so that the source and the closed list can be checked as soon
        // as Choose returns.
        gui::PumpMessages(false);
    }

    // Declared before the other members and therefore destroyed after them, so the folder outlives
    // whatever still uses it.
    kr7test::TempDir dir;
    TestRecords records;
    k7700::AppPaths saved_;
    std::unique_ptr<uitest::UiEnvironment> env_;
    std::unique_ptr<TestPage> page;
    // Answers for the text entry questions, used from the front, one for each question.
    std::deque<CString> typed;
    // Collects the questions over the whole test; nothing clears it between two choices.
    std::vector<std::wstring> prompts;
    MainLogCapture log_;
};

TEST_F(SourceTest, TheListHoldsEverySourceWithTheCurrentOneSelected)
{
    const std::wstring live = lang::SignalSource::Live();
    Open();
    // Without options and files only the live signal and the two stored records remain.
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{live, L"one", L"two"}));
    EXPECT_EQ(page->DialogList()->GetDlgCtrlID(), Screen::kSignalSourceList);
    EXPECT_EQ(page->DialogList()->CurIndex(), 0);
    page->CloseDialogs();

    // With both options on, the Tremix and Sound Card rows join the list, between the live signal
    // and the files.
    GlobalInstrument().SetSourceOptions(true, true);
    PutFiles();
    // Made the source before the list opens, because the selection under test is the one set on
    // opening: b.dmo is the fifth row, not the first.
    GlobalInstrument().SetAllDemo(L"b.dmo");
    Open();
    EXPECT_EQ(Rows(), (std::vector<std::wstring>{live, L"Tremix", L"Sound Card", L"a.dmo", L"b.dmo",
                                                 L"g.json", L"w.wav", L"one", L"two"}));
    EXPECT_EQ(page->DialogList()->GetCurText(), CString(L"b.dmo"));
    // Only records and WAV files can be marked.
    MySelectDlg& list = *page->DialogList();
    // Gathers the rows that accept a mark, to compare the whole set and so also catch a row that
    // wrongly accepts one.
    std::vector<std::wstring> markable;
    for (int i = 0; i < list.Count(); ++i)
        if (list.IsCheckable(i))
            markable.push_back(list.Cell(i)->GetText().str());
    EXPECT_EQ(markable, (std::vector<std::wstring>{L"w.wav", L"one", L"two"}));
}

TEST_F(SourceTest, TheFindKeyJumpsToTheRowTypedInTheFindDialog)
{
    GlobalInstrument().SetSourceOptions(true, true);
    PutFiles();
    Open();
    // Null while no modal window is up or another kind is on top, such as the box that refuses a
    // text.
    const auto find = [] { return dynamic_cast<DlgFindFromSelect*>(gui::current_modal_window()); };
    // Posts the characters to whichever window has the focus, so the find dialog must be up before
    // this runs.
    const auto type = [](const wchar_t* text) {
        for (const wchar_t* c = text; *c; ++c)
            CWnd::GetFocus()->PostMessage(WM_CHAR, *c, 0);
    };
    struct Case {
        const wchar_t* typed;
        std::vector<UINT> keys; // after typing
        const wchar_t* current; // the page's row after the dialog
        bool warned;
    };
    // The cases share one open list and build on each other. "G." finds g.json although the case
    // differs. "x" then leaves that row: the first Enter brings the box, the second closes it and
    // Escape ends the find dialog. "tw" passes over Tremix and stops at two.
    const Case cases[] = {
        {L"G.", {VK_RETURN}, L"g.json", false},
        // Nothing begins with it: Enter is refused with a box, Escape leaves
        // the page's row as it was.
        {L"x", {VK_RETURN, VK_RETURN, VK_ESCAPE}, L"g.json", true},
        {L"tw", {VK_RETURN}, L"two", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.typed));
        bool warned = false;
        uitest::DialogScript script;
        // Waits for the dialog, types, and reads the warning label before any closing key is sent.
        // The Shift in between types nothing.
        script.when([&] { return find() != nullptr; }, "the find dialog")
            .then([&] { type(c.typed); })
            .key(VK_SHIFT)
            .then([&] { warned = find()->NotFoundLabel().IsWindowVisible() != FALSE; });
        for (UINT key : c.keys)
            script.key(key);
        // Must start before the key is pressed: the find dialog is modal, so only the script can
        // act while it is open.
        script.start();
        page->HandleKey(SoftKeys::VkOf(softkey::kF3), 0);
        gui::PumpMessages(false);
        // Fails if a step never ran, for example because the dialog did not appear.
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(warned, c.warned);
        EXPECT_EQ(page->DialogList()->GetCurText(), CString(c.current));
    }
}

TEST_F(SourceTest, AChosenRowBecomesTheSourceAndIsSaved)
{
    PutFiles();
    // The order matters, since each case starts from the source the one before it left. The w.wav
    // case expects the record two only because two was chosen just before. The saved setting holds
    // a record's name; for the generator, the demo and the live signal it is "live".
    const struct {
        const wchar_t* row;
        int32_t kind;
        const wchar_t* name;
        const wchar_t* setting;
        const wchar_t* box; // the message the choice shows, or none
    } cases[] = {
        {L"g.json", SOURCE_GENERATOR, L"g.json", L"live", nullptr},
        {L"two", SOURCE_RECORD, L"two", L"two", nullptr},
        // Choosing the record that plays keeps it playing.
        {L"two", SOURCE_RECORD, L"two", L"two", nullptr},
        // A file that is no WAV file leaves the source as it was, and says so.
        {L"w.wav", SOURCE_RECORD, L"two", L"two", L"The WAV file \"w.wav\" cannot be opened."},
        {L"a.dmo", SOURCE_DEMO, L"a.dmo", L"live", nullptr},
        {lang::SignalSource::Live().c_str(), SOURCE_BOARD, lang::SignalSource::Live().c_str(), L"live",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(sys::wide_to_utf8(c.row));
        // Each choice closes the list, even the one that fails, so it is opened anew for each
        // case.
        Open();
        if (c.box != nullptr) {
            std::wstring shown;
            uitest::DialogScript script;
            // Started ahead of the choice, because the message box holds up Choose until the
            // script's Enter closes it.
            script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
                .then(
                    [&] { shown = dynamic_cast<CMsgDlg*>(gui::current_modal_window())->DetailText().str(); })
                .key(VK_RETURN)
                .start();
            Choose(c.row);
            EXPECT_TRUE(script.finished());
            EXPECT_EQ(shown, c.box);
        } else {
            Choose(c.row);
        }
        // Starts at -1 in each case, so a kind left from the case before cannot pass the check.
        int32_t kind = -1;
        EXPECT_EQ(GlobalInstrument().GetRecSourcePath(&kind), c.name);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(GlobalSettings().record, c.setting);
        EXPECT_EQ(page->DialogList(), nullptr);
    }
}

TEST_F(SourceTest, ARecordThatCannotBePlayedIsReportedAndLeavesTheSource)
{
    // Opened while the record still exists, so that its row stays in the list after the folder is
    // removed.
    Open();
    // The record goes away between the listing and the choice.
    std::filesystem::remove_all(std::filesystem::path(sys::wide_to_utf8(records.Folder())) / "one");
    std::wstring shown;
    uitest::DialogScript script;
    script.when([] { return dynamic_cast<CMsgDlg*>(gui::current_modal_window()) != nullptr; })
        .then([&] { shown = dynamic_cast<CMsgDlg*>(gui::current_modal_window())->DetailText().str(); })
        .key(VK_RETURN)
        .start();
    Choose(L"one");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(shown, L"The record \"one\" cannot be opened.");
    // The failure also goes to the main log, exactly once.
    EXPECT_EQ(log_.Count("Signal source: The record \"one\" cannot be opened."), 1);
    // SetUp left the live signal as the source, and the failed choice must not change that.
    EXPECT_TRUE(GlobalInstrument().IsAllBoard());
}

TEST_F(SourceTest, MarkedRowsArePlayedInListOrder)
{
    PutFiles();
    Open();
    MySelectDlg& list = *page->DialogList();
    // Marked in the reverse of list order, so playing them in the order of marking would show up
    // below.
    for (const wchar_t* row : {L"two", L"one", L"w.wav"})
        list.SetChecked(list.FindByText(CString(row)), true);
    // The selected row is not one of the marked ones: with marks set, Enter starts the playlist
    // instead of this demo file.
    Choose(L"a.dmo");
    const SourcePlaylist* playlist = GetMultiRecordSource();
    ASSERT_NE(playlist, nullptr);
    // The first entry (the WAV file, which does not load) was tried; the
    // records follow in list order.
    EXPECT_EQ(playlist->GetIndex(), 0);
    EXPECT_TRUE(playlist->Contains(SOURCE_RECORD, L"one"));
    EXPECT_TRUE(playlist->Contains(SOURCE_RECORD, L"two"));
    // Moves from the failed WAV file at index 0 to the next entry, the record one.
    ASSERT_TRUE(GetMultiRecordSource()->Next());
    EXPECT_EQ(GlobalInstrument().GetRecSourcePath(), L"one");

    // Reopened, the list marks what the playlist still holds.
    Open();
    // Collects the marks the list sets by itself on opening; w.wav is no longer among them.
    std::vector<std::wstring> marked;
    for (int i = 0; i < page->DialogList()->Count(); ++i)
        if (page->DialogList()->IsChecked(i))
            marked.push_back(page->DialogList()->Cell(i)->GetText().str());
    EXPECT_EQ(marked, (std::vector<std::wstring>{L"one", L"two"}));

    // A choice without marks ends the playlist.
    for (int i = 0; i < page->DialogList()->Count(); ++i)
        page->DialogList()->SetChecked(i, false);
    Choose(L"a.dmo");
    EXPECT_EQ(GetMultiRecordSource(), nullptr);
}

TEST_F(SourceTest, TheSoundCardAsksEveryModulesId)
{
    kr7test::discover_instrument(1, 2);
    // The first option alone is enough to offer the sound card row.
    GlobalInstrument().SetSourceOptions(true, false);
    // A source that is neither live nor the sound card, so the check after the cancelled question
    // can tell that it was kept.
    GlobalInstrument().SetAllDemo(L"a.dmo");

    // The second question cancelled: the first module keeps its new id, the
    // source stays and the list stays open.
    typed = {L"3"};
    // One answer for two questions: the second finds the queue empty and counts as cancelled.
    Open();
    Choose(L"Sound Card");
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"Sound Card 1 ID", L"Sound Card 2 ID"}));
    EXPECT_EQ(GlobalInstrument().GetModul(0)->soundCardDevice, 3);
    EXPECT_EQ(GlobalInstrument().GetSourceKind(), SOURCE_DEMO);
    // The list has to be open still, as the next choice is made without opening it again.
    ASSERT_NE(page->DialogList(), nullptr);

    // Both questions are answered this time: 4 replaces the 3 kept from the cancelled round, and
    // only now does the source change and the list close.
    typed = {L"4", L"5"};
    Choose(L"Sound Card");
    EXPECT_EQ(GlobalInstrument().GetModul(0)->soundCardDevice, 4);
    EXPECT_EQ(GlobalInstrument().GetModul(1)->soundCardDevice, 5);
    EXPECT_EQ(GlobalInstrument().GetSourceKind(), SOURCE_SOUND_CARD);
    EXPECT_EQ(page->DialogList(), nullptr);
}

} // namespace
