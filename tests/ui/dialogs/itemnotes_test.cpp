// Editing an item's notes file and a notices text file through their
// dialogs, driven by keys on the key legend: what is read, written, deleted
// and reported.

#include "ui/dialogs/itemnotes.h"

#include "online/notesfile.h"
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

std::wstring wide(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// The key-legend model: Enter confirms, Escape cancels every dialog.
class ItemNotesTest : public uitest::KeyModelTest
{
  protected:
    std::filesystem::path item() const { return work.path() / "item"; }
    std::filesystem::path folder() const { return item() / "notices"; }
    std::filesystem::path file() const { return folder() / "Notices_00003.txt"; }
    bool Edit(bool& changed)
    {
        return EditAnalyserItemNotes(wide(item()), 3, CString(L"Pump 1"), &changed, 0, 0);
    }
    // Notes dialog on an empty list: the editor opens; F5 appends the first
    // factory note, Enter saves it; Enter closes the notes dialog.
    static void AddOneNote(DialogScript& script) { script.key(VK_F5).key(VK_RETURN).key(VK_RETURN); }

    kr7test::TempDir work;
};

TEST_P(ItemNotesTest, AnItemWithoutNotesWritesNothingUntilANoteIsAdded)
{
    std::filesystem::create_directories(item());
    bool changed = true;
    {
        DialogScript script;
        script.key(VK_ESCAPE).key(VK_RETURN).start(); // editor cancelled, notes confirmed
        EXPECT_TRUE(Edit(changed));
        EXPECT_FALSE(changed);
        EXPECT_FALSE(std::filesystem::exists(folder()));
    }
    {
        DialogScript script;
        AddOneNote(script);
        script.start();
        EXPECT_TRUE(Edit(changed));
        EXPECT_TRUE(changed);
    }
    k7700::NotesReader reader;
    k7700::NoteList notes;
    ASSERT_TRUE(reader.Read(wide(file()), notes));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, "Machine is not running");
    {
        // Unchanged: not written again.
        const auto written = std::filesystem::last_write_time(file());
        DialogScript script;
        script.key(VK_RETURN).start();
        EXPECT_TRUE(Edit(changed));
        EXPECT_FALSE(changed);
        EXPECT_EQ(std::filesystem::last_write_time(file()), written);
    }
    {
        // Removing the last note deletes the file.
        DialogScript script;
        script.key(VK_F7).key(VK_RETURN).start();
        EXPECT_TRUE(Edit(changed));
        EXPECT_TRUE(changed);
        EXPECT_FALSE(std::filesystem::exists(file()));
    }
}

TEST_P(ItemNotesTest, AReadErrorAsksAndCancelLeavesTheFileAlone)
{
    std::filesystem::create_directories(folder());
    kr7test::write_bytes(file(), "{ not json");
    for (const bool goOn : {false, true}) {
        CString asked;
        DialogScript script;
        script.then([&] {
            if (auto* box = dynamic_cast<CMsgDlg*>(CWnd::GetFocus()))
                asked = box->MainText();
        });
        if (goOn)
            AddOneNote(script.key(VK_RETURN));
        else
            script.key(VK_ESCAPE);
        script.start();
        bool changed = false;
        EXPECT_EQ(Edit(changed), goOn);
        EXPECT_EQ(changed, goOn);
        EXPECT_EQ(asked, CString(L"Notices could not be opened"));
        EXPECT_EQ(kr7test::read_bytes(file()) == "{ not json", !goOn);
    }
}

TEST_P(ItemNotesTest, AMissingItemFolderReportsTheReadFirst)
{
    int boxes = 0;
    DialogScript script;
    script.then([&] { boxes += dynamic_cast<CMsgDlg*>(CWnd::GetFocus()) != nullptr; }).key(VK_ESCAPE).start();
    bool changed = true;
    EXPECT_FALSE(Edit(changed));
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(changed);
}

TEST_P(ItemNotesTest, NoticesFileIsWrittenAsUtf16AndAnEmptyTextDeletesIt)
{
    const std::filesystem::path text = work.path() / "user_notices.txt";
    {
        // A missing file opens an empty editor; an empty text deletes nothing.
        DialogScript script;
        script.key(VK_RETURN).start();
        EXPECT_TRUE(EditNoticesFile(wide(text), CString()));
        EXPECT_FALSE(std::filesystem::exists(text));
    }
    {
        DialogScript script;
        script.key(VK_F5).key(VK_RETURN).start();
        EXPECT_TRUE(EditNoticesFile(wide(text), CString()));
        EXPECT_EQ(kr7test::read_bytes(text), "\xFF\xFE" + sys::wide_to_utf16le(L"Machine is not running"));
    }
    {
        // Delete all on the third edit page, then save.
        DialogScript script;
        script.key(VK_F6).key(VK_TAB).key(VK_RETURN).key(VK_RETURN).start();
        EXPECT_TRUE(EditNoticesFile(wide(text), CString()));
        EXPECT_FALSE(std::filesystem::exists(text));
    }
    {
        DialogScript script;
        script.key(VK_RETURN).start();
        EXPECT_FALSE(EditNoticesFile(L"", CString()));
    }
}

INSTANTIATE_TEST_SUITE_P(KeyLegend, ItemNotesTest, testing::Values(1));

} // namespace
