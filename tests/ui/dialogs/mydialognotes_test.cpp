// The notes dialog driven by keys offscreen in both key models: adding
// through the notices editor, the time of new notes, editing, deleting and
// what leaving asks.

#include "ui/dialogs/mydialognotes.h"

#include "core/base/filetimes.h"
#include "platform/gui/vkeys.h"
#include "ui/dialogs/mydialognotices.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace
{

using k7700::Note;
using k7700::NoteList;
using uitest::DialogScript;
using uitest::KeyModelTest;

Note MakeNote(int y, int mo, int d, int h, int mi, int s, std::string text)
{
    Note n;
    n.year = y, n.month = mo, n.day = d, n.hour = h, n.minute = mi, n.second = s;
    n.text = std::move(text);
    return n;
}

TEST(NotesListHeight, RoundsDownToWholeSteps)
{
    struct Case {
        int space, height;
    };
    for (const Case c :
         {Case{500, 150}, Case{150, 150}, Case{149, 120}, Case{30, 30}, Case{29, 0}, Case{-4, 0}})
        EXPECT_EQ(MyDialogNotes::ListHeight(c.space), c.height) << c.space;
}

class NotesTest : public KeyModelTest
{
  protected:
    // In the notices editor: append the first factory note and confirm.
    void AppendFirstNoteAndSave(DialogScript& script) const
    {
        if (panel())
            script.key(VK_F2).key(VK_ESCAPE); // an empty text leaves without a question
        else
            script.key(VK_F5).key(VK_RETURN);
    }
    // In the notices editor: leave without keeping anything.
    // (On the panel Escape gives 1 with the empty text, on the legend 2.)
    static void CancelEditor(DialogScript& script) { script.key(VK_ESCAPE); }
    UINT AddKey() const { return panel() ? VK_F2 : VK_F5; }
    UINT EditKey() const { return panel() ? VK_F3 : VK_F6; }
    UINT DeleteKey() const { return panel() ? VK_F4 : VK_F7; }
    // Ends the dialog keeping the notes: Escape on the panel, Enter on the legend.
    UINT DoneKey() const { return panel() ? VK_ESCAPE : VK_RETURN; }
};

TEST_P(NotesTest, WithoutNotesTheEditorOpensAtOnceAndAnEmptyTextAddsNothing)
{
    const NoteList none;
    MyDialogNotes dlg(CString(L"Notices"), CString(L"Pump 1"), none, 0, 0);
    bool editorFirst = false;
    DialogScript script;
    script.then(
        [&] { editorFirst = dynamic_cast<MyDialogNotices*>(CWnd::GetFocus()->GetParent()) != nullptr; });
    CancelEditor(script);
    script.key(DoneKey()).start();
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(editorFirst);
    EXPECT_TRUE(dlg.Notes().empty());
}

TEST_P(NotesTest, NewNotesTakeTheGivenStampOrNow)
{
    k7700::DateTime when{2021, 3, 5, 4, 7, 9};
    sys::FILETIME stamp{};
    ASSERT_TRUE(k7700::to_filetime(when, stamp));
    const NoteList none;
    {
        MyDialogNotes dlg(CString(L"Notices"), CString(), none, stamp.dwLowDateTime, stamp.dwHighDateTime);
        DialogScript script;
        AppendFirstNoteAndSave(script);
        script.key(AddKey());
        AppendFirstNoteAndSave(script);
        script.key(DoneKey()).start();
        EXPECT_EQ(dlg.DoModal(), 1);
        const Note expected = MakeNote(2021, 3, 5, 4, 7, 9, "Machine is not running");
        EXPECT_EQ(dlg.Notes(), (NoteList{expected, expected}));
        EXPECT_EQ(dlg.List().CurIndex(), 1);
    }
    {
        sys::SYSTEMTIME before{};
        sys::GetLocalTime(before);
        MyDialogNotes dlg(CString(L"Notices"), CString(), none, 0, 0);
        DialogScript script;
        AppendFirstNoteAndSave(script);
        script.key(DoneKey()).start();
        EXPECT_EQ(dlg.DoModal(), 1);
        ASSERT_EQ(dlg.Notes().size(), 1u);
        EXPECT_EQ(dlg.Notes()[0].year, before.wYear);
        EXPECT_EQ(dlg.Notes()[0].day, before.wDay);
    }
}

TEST_P(NotesTest, EditingReplacesTheTextOfTheCurrentNote)
{
    const NoteList notes{MakeNote(2021, 1, 1, 0, 0, 0, "first"), MakeNote(2021, 1, 2, 0, 0, 0, "second")};
    MyDialogNotes dlg(CString(L"Notices"), CString(), notes, 0, 0);
    DialogScript script;
    script.key(VK_DOWN).key(EditKey());
    // The editor's first factory note appended to "second".
    if (panel())
        script.key(VK_F2).key(VK_ESCAPE).key(VK_RETURN); // changed: "Save changes?" Yes
    else
        script.key(VK_F5).key(VK_RETURN);
    script.key(DoneKey()).start();
    EXPECT_EQ(dlg.DoModal(), 1);
    ASSERT_EQ(dlg.Notes().size(), 2u);
    EXPECT_EQ(dlg.Notes()[0], notes[0]);
    // Lines of a note are separated by "\n" alone.
    EXPECT_EQ(dlg.Notes()[1].text, "second\nMachine is not running");
    EXPECT_EQ(dlg.List().CurIndex(), 1);
}

TEST_P(NotesTest, DeletingAsksBeforeLeavingOnlyWhenANoteWentAway)
{
    const NoteList notes{MakeNote(2021, 1, 1, 0, 0, 0, "first"), MakeNote(2021, 1, 2, 0, 0, 0, "second")};
    {
        MyDialogNotes dlg(CString(L"Notices"), CString(), notes, 0, 0);
        DialogScript script;
        script.key(VK_DOWN).key(DeleteKey()).then([&] { EXPECT_EQ(dlg.List().CurIndex(), 0); });
        if (panel())
            script.key(VK_ESCAPE).key(VK_F4); // "Save changes?" No
        else
            script.key(VK_ESCAPE);
        script.start();
        EXPECT_EQ(dlg.DoModal(), 2);
        EXPECT_EQ(dlg.Notes(), NoteList{notes[0]});
    }
    if (!panel())
        return;
    // Deleting where no row is current changes nothing: no question.
    {
        MyDialogNotes dlg(CString(L"Notices"), CString(), notes, 0, 0);
        DialogScript script;
        script.then([&] { const_cast<MySelectDlg&>(dlg.List()).ResetCurrent(); })
            .key(VK_F4)
            .key(VK_ESCAPE)
            .start();
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(dlg.Notes(), notes);
    }
}

INSTANTIATE_TEST_SUITE_P(BothKeyModels, NotesTest, testing::Values(1, 2));

} // namespace
