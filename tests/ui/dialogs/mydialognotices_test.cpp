// The notices editor driven by keys offscreen in both key models: the user
// notes file, appending notes, switching lists, the two modes and what
// leaving asks.

#include "ui/dialogs/mydialognotices.h"
#include "ui/widgets/myosk.h"

#include "core/fs/apppaths.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/msgdlg.h"

#include "tests/support/fixtures.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using uitest::DialogScript;
using uitest::KeyModelTest;

// Goes through UTF-8 because the application's path functions take wide strings while
// `std::filesystem::path` hands out a narrow one.
std::wstring wide(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// Puts the little-endian byte order mark FF FE before the text. `ReadUserNotes` is given code page
// 65001 (UTF-8) even for such a file, so the mark has to win over the code page for the
// LittleEndian case to hold.
std::string utf16(const std::wstring& text)
{
    return "\xFF\xFE" + sys::wide_to_utf16le(text);
}

TEST(UserNotes, LinesBecomeNotesAndOnlyTwoLineFeedsInARowAreSkipped)
{
    kr7test::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<CString> notes;
    };
    std::string bigEndian = "\xFE\xFF";
    // Each character becomes a zero byte and its low byte, so A is stored as 00 41. This works
    // only for characters below 0x100, and the zero has to be appended as a `char` because it
    // would end a string literal.
    for (wchar_t c : std::wstring(L"A\nB"))
        bigEndian += {'\0', static_cast<char>(c)};
    // A line feed directly after another is skipped, but in "\r\n\r\n" a carriage return stands
    // between the two, and that line counts as an empty note. A line of blanks also gives an empty
    // note. A line break at the very end adds none.
    const Case cases[] = {
        {"LineFeeds", "New bearing\n\nOil changed\n", {L"New bearing", L"Oil changed"}},
        {"CarriageReturnsGiveEmptyNotes", "New bearing\r\n\r\nOil\r\n", {L"New bearing", L"", L"Oil"}},
        {"SpacesGiveAnEmptyNote", "  a  \n   \nb", {L"a", L"", L"b"}},
        {"LittleEndian", utf16(L"Lager \u00fcberpr\u00fcft\r\nx"), {L"Lager \u00fcberpr\u00fcft", L"x"}},
        {"BigEndian", bigEndian, {L"A", L"B"}},
        {"Empty", "", {}},
    };
    for (const Case& c : cases) {
        kr7test::write_bytes(dir / "n.txt", c.bytes);
        // Every case writes the same file anew, so the name in the message is what tells a failing
        // case from the others.
        EXPECT_EQ(ReadUserNotes(wide(dir / "n.txt"), 65001), c.notes) << c.name;
    }
    // A missing file gives the same empty list as an empty one; a caller can't tell them apart by
    // the result.
    EXPECT_TRUE(ReadUserNotes(wide(dir / "missing.txt"), 65001).empty());
}

TEST(UserNotes, TheDiscFileStaysInTheNotesFolder)
{
    EXPECT_EQ(UserNotesFileOnDisc(L"/media/data", L"ENG"), L"/media/data/notes/notes.ENG.txt");
    // The language becomes part of the file name. One that is empty, holds a slash or is ".."
    // gives an empty path instead of a file name built from it.
    for (const wchar_t* language : {L"", L"../ENG", L"a/b", L".."})
        EXPECT_EQ(UserNotesFileOnDisc(L"/media/data", language), L"") << language;
    EXPECT_EQ(UserNotesFileOnDisc(L"", L"ENG"), L"");
}

// A data folder of the test's own, with or without a user notes file.
class NoticesTest : public KeyModelTest
{
  protected:
    // The paths are process-wide, so they are pointed at this test's own temporary folder before a
    // dialog is built. The base set-up comes first, and the folder starts without a notes file.
    void SetUp() override
    {
        KeyModelTest::SetUp();
        k7700::BuildPaths(const_cast<k7700::AppPaths&>(k7700::app_paths()), wide(work.path() / "bin" / "kr7"),
                          wide(work.path()));
    }
    // Call this before constructing the dialog: `UserNotesAvailable()` is already expected to be
    // true right after construction, before `DoModal()` runs. The parent folder is created here
    // because the temporary folder is new for each test.
    void WriteUserNotes(const std::wstring& text)
    {
        const std::filesystem::path file = sys::wide_to_utf8(k7700::GetUserNoticesPath());
        std::filesystem::create_directories(file.parent_path());
        kr7test::write_bytes(file, utf16(text));
    }
    static CString EditText(const MyDialogNotices& dlg)
    {
        CString text;
        dlg.Edit().GetWindowText(text);
        return text;
    }
    // Appends the current note: Enter on the panel, F5 on the legend.
    UINT AppendKey() const { return panel() ? VK_F2 : VK_F5; }
    UINT EditKey() const { return panel() ? VK_F3 : VK_F6; }
    UINT SwitchKey() const { return panel() ? VK_F4 : VK_F7; }

    kr7test::TempDir work;
};

// The first note goes into an empty text without a line break, and the second puts "\r\n" in front
// of itself. `afterFirst` is taken between the two key presses, since the final text alone would
// not show whether a break had been added too early.
TEST_P(NoticesTest, AppendedNotesStartNewLinesOnlyAfterText)
{
    MyDialogNotices dlg(CString(), CString(L"Notices"), CString(L"Pump 1"), true);
    EXPECT_FALSE(dlg.UserNotesAvailable());
    CString afterFirst;
    DialogScript script;
    // `start()` does not close the script: the panel's Escape is added after it and still runs,
    // because the steps are played only inside `DoModal()`.
    script.key(AppendKey())
        .then([&] { afterFirst = EditText(dlg); })
        .key(VK_DOWN)
        .key(AppendKey())
        .key(VK_RETURN)
        .start();
    // On the panel Enter appends too; Escape then leaves.
    if (panel())
        script.key(VK_ESCAPE);
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(afterFirst, CString(L"Machine is not running"));
    CString text = dlg.GetText();
    EXPECT_EQ(text.Find(L"Machine is not running\r\n"), 0) << text.str();
    EXPECT_EQ(dlg.ListTitle().text, CString(L"Factory Notes list"));
    // Two notes on the legend, three on the panel (its Enter appended the second row again).
    int lines = 1;
    // Counting starts at one and adds one per line feed, so two notes with one break between them
    // give 2. A break left at the end would show up as one line too many.
    for (int i = 0; i < text.GetLength(); ++i)
        lines += text[i] == L'\n';
    EXPECT_EQ(lines, panel() ? 3 : 2);
}

// With a notes file the dialog opens on the user list, and the switch key toggles between it and
// the 26 factory notes. Row count and title are recorded together, so a title that changes without
// its rows would fail.
TEST_P(NoticesTest, SwitchingListsTwiceShowsTheUserNotesAgain)
{
    WriteUserNotes(L"Belt loose\r\nNew coupling\r\n");
    MyDialogNotices dlg(CString(), CString(L"Notices"), CString(), true);
    ASSERT_TRUE(dlg.UserNotesAvailable());
    EXPECT_EQ(dlg.UserNotes(), (std::vector<CString>{L"Belt loose", L"New coupling"}));
    std::vector<std::pair<int, CString>> seen;
    auto look = [&] { seen.emplace_back(dlg.List().Count(), dlg.ListTitle().text); };
    DialogScript script;
    script.then(look).key(SwitchKey()).then(look).key(SwitchKey()).then(look).key(VK_ESCAPE).start();
    // The result is not checked because Escape gives different values in the two key models.
    dlg.DoModal();
    const std::vector<std::pair<int, CString>> expected{
        {2, L"User Notes list"}, {26, L"Factory Notes list"}, {2, L"User Notes list"}};
    EXPECT_EQ(seen, expected);
}

// No notes file is written here, so the factory list is the only one: the switch key must leave
// its 26 rows and list number 0 in place.
TEST_P(NoticesTest, WithoutUserNotesTheSwitchKeyDoesNothing)
{
    MyDialogNotices dlg(CString(), CString(L"Notices"), CString(), true);
    int rows = 0;
    DialogScript script;
    script.key(SwitchKey()).then([&] { rows = dlg.List().Count(); }).key(VK_ESCAPE).start();
    dlg.DoModal();
    EXPECT_EQ(rows, 26);
    EXPECT_EQ(dlg.ShownList(), 0);
}

TEST_P(NoticesTest, EditModeTypesAndGoesBackToTheRememberedRow)
{
    // The blanks and the line break around the text are trimmed on the way in, so 5 characters of
    // "Noise" and the typed one make the length of 6 expected below.
    MyDialogNotices dlg(CString(L"  Noise  \r\n"), CString(L"Notices"), CString(), false);
    bool editMode = false, backInList = false;
    int row = -1;
    DialogScript script;
    // Two steps down from row 0 make row 2 current. Edit mode must not lose that row, which is
    // read again after returning to the list.
    script.key(VK_DOWN)
        .key(VK_DOWN)
        .key(EditKey())
        .then([&] { editMode = !dlg.InListMode() && CWnd::GetFocus() == &dlg.Edit(); })
        .then([&] { CWnd::GetFocus()->PostMessage(WM_CHAR, L'!', 0); });
    if (panel()) {
        script.key(VK_ESCAPE);
    } else {
        script.key(VK_F6); // the legend shows its third page in edit mode
    }
    // Read while the dialog is still running, as the keys that follow close it.
    script.then([&] {
        backInList = dlg.InListMode();
        row = dlg.List().CurIndex();
    });
    if (panel())
        script.key(VK_HOME).key(VK_RETURN); // "Save changes?" Yes
    else
        script.key(VK_RETURN);
    script.start();
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(editMode);
    EXPECT_TRUE(backInList);
    EXPECT_EQ(row, 2);
    // The given text trimmed, and the typed character in it.
    const CString text = dlg.GetText();
    EXPECT_EQ(text.GetLength(), 6) << text.str();
    // The place of the typed character is left open: with a length of 6 and "Noise" in one piece
    // it can only stand before or after the word.
    EXPECT_NE(text.Find(L"Noise"), -1) << text.str();
    EXPECT_NE(text.Find(L"!"), -1) << text.str();
}

// With touch operation the edit mode's keyboard sends Enter as it is
// pressed (a held Enter repeats new lines), and goes with the dialog.
TEST(NoticesOsk, EditModesKeyboardSendsEnterOnPress)
{
    // Set before the environment and the dialog are built, and put back at the end because the
    // settings are global and would reach later tests.
    GlobalSettings().enableTouchscreen = true;
    uitest::UiEnvironment env(2);
    // Starts at -1 so that a keyboard that never appears fails the check instead of passing as 0.
    int enterOnRelease = -1;
    {
        MyDialogNotices dlg(CString(L"Noise"), CString(L"Notices"), CString(), false);
        DialogScript script;
        // Giving the edit field the focus is what brings up the keyboard; the next step then looks
        // at it while the dialog is open.
        script.then([&] { const_cast<MyDisplay&>(dlg.Edit()).SetFocus(); })
            .then([&] {
                if (MyOsk2* osk = ShownOsk())
                    enterOnRelease = osk->enterOnRelease;
            })
            .key(VK_ESCAPE)
            .key(VK_ESCAPE)
            .key(VK_RETURN);
        script.start();
        dlg.DoModal();
    }
    EXPECT_EQ(enterOnRelease, 0);
    // Checked after the inner block, when the dialog has been destroyed and its keyboard must be
    // gone too.
    EXPECT_EQ(ShownOsk(), nullptr);
    GlobalSettings().enableTouchscreen = false;
}

// The question compares with the text as given, blanks and all; a text
// that was empty at the start never asks.
TEST_P(NoticesTest, LeavingAsksOnlyOnThePanelAndOnlyAfterAChange)
{
    // On the legend Escape leaves at once with 2, even though the given text has blanks that
    // trimming removes.
    if (!panel()) {
        MyDialogNotices dlg(CString(L" Noise "), CString(L"Notices"), CString(), false);
        DialogScript script;
        script.key(VK_ESCAPE).start();
        EXPECT_EQ(dlg.DoModal(), 2);
        return;
    }
    struct Case {
        const wchar_t* given;
        std::vector<UINT> keys;
        int result;
        const wchar_t* text;
    };
    // " Noise\r\n" is asked about although nobody typed, because the trimmed text differs from the
    // given one: F4 answers No and gives 2, Enter answers Yes and gives 1. The last case starts
    // empty, so the added note is kept without a question.
    const Case cases[] = {
        {L"Noise", {VK_ESCAPE}, 1, L"Noise"},
        {L" Noise\r\n", {VK_ESCAPE, VK_F4}, 2, L"Noise"},
        {L" Noise\r\n", {VK_ESCAPE, VK_RETURN}, 1, L"Noise"},
        {L"", {VK_F2, VK_ESCAPE}, 1, L"Machine is not running"},
    };
    for (const Case& c : cases) {
        MyDialogNotices dlg(CString(c.given), CString(L"Notices"), CString(), false);
        DialogScript script;
        for (UINT vk : c.keys)
            script.key(vk);
        script.start();
        EXPECT_EQ(dlg.DoModal(), c.result) << c.given;
        // The text is compared only when the dialog ends with 1, the result that keeps it.
        if (c.result == 1) {
            EXPECT_EQ(dlg.GetText(), CString(c.text)) << c.given;
        }
    }
}

// The key legend's third edit page only.
using NoticesLegendTest = NoticesTest;

TEST_P(NoticesLegendTest, DeleteAllEmptiesTheTextAfterYes)
{
    for (const bool yes : {true, false}) {
        MyDialogNotices dlg(CString(L"Noise"), CString(L"Notices"), CString(), false);
        DialogScript script;
        // F6 enters edit mode, Tab asks whether to delete all, the third key answers and the last
        // Enter confirms the dialog. Both answers end with 1, so only the text tells them apart.
        script.key(VK_F6).key(VK_TAB).key(yes ? VK_RETURN : VK_ESCAPE).key(VK_RETURN).start();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(dlg.GetText(), CString(yes ? L"" : L"Noise"));
    }
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, NoticesTest, testing::Values(1, 2));
// The alias gives the same fixture a second suite name, which lets its test run with key model 1
// alone while the other tests run with both.
INSTANTIATE_TEST_SUITE_P(KeyLegend, NoticesLegendTest, testing::Values(1));

} // namespace
