// Page services: shortcuts and their assignment, the language switch and the
// reload of every text of a page, and the picture of a page.

#include "ui/pages/screenservices.h"

#include "app/languagefiles.h"
#include "core/fs/apppaths.h"
#include "device/instrument/instrumentglobals.h"
#include "files/gui/saveimage.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/picture.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "text/langstore.h"
#include "text/langtexts.h"
#include "text/moduletexts.h"
#include "ui/pages/screen.h"
#include "ui/widgets/mystaticdisplay.h"

#include "tests/ui/dialog_script.h"
#include "tests/ui/screenshot.h"
#include "tests/ui/test_page.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using uitest::PageTest;
using uitest::TestPage;

// Test paths are std::filesystem paths, while the program takes wide strings, so a path goes
// through UTF-8 on its way.
std::wstring wide(const std::filesystem::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// Keeps the shortcut table of the settings for the test.
struct SavedShortcuts {
    // Copies the table before the test assigns its own. The destructor puts the copy back even
    // when a failed ASSERT leaves the test early.
    SavedShortcuts() : saved(GlobalSettings().shortcuts) {}
    ~SavedShortcuts()
    {
        GlobalSettings().shortcuts = saved;
        // Takes back the test's own dialog. Its lambdas refer to locals of the test and must not
        // be called once the test has ended.
        SetShortcutsDialog(nullptr);
    }
    std::array<uint32_t, InstrumentGlobals::kShortcutCount> saved;
};

TEST_P(PageTest, AShortcutRunsItsActionOrAsksForOne)
{
    SavedShortcuts keep;
    // The table counts from 0 and the shortcuts from 1: entry 1 is shortcut 2 and holds action 16,
    // entry 8 is shortcut 9 and holds action 25. A 0 marks a free shortcut.
    GlobalSettings().shortcuts = {0, 16, 0, 0, 0, 0, 0, 0, 25};
    // Starts at a value that is no table index, so finding 0 later proves that the dialog was
    // really asked.
    int preselected = -2;
    std::vector<int> offered;
    SetShortcutsDialog(
        [&](std::vector<int32_t>& table, const std::vector<MainMenuActionEntry>& actions, int n) {
            preselected = n;
            for (const MainMenuActionEntry& a : actions)
                offered.push_back(a.action);
            // The answer is written into the table that was handed over. Returning true is what
            // makes the page keep it.
            table[static_cast<size_t>(n)] = 23;
            return true;
        });
    // Shortcut 2 holds action 16: menu 2 opens.
    page->shortcutKeys[1]->Call();
    ASSERT_NE(page->MenuList(), nullptr);
    EXPECT_EQ(page->MenuList()->GetDlgCtrlID(), 2);
    // Shortcut 1 is free: the assignment opens on it and its answer is kept.
    page->shortcutKeys[0]->Call();
    EXPECT_EQ(preselected, 0);
    EXPECT_EQ(GlobalSettings().shortcuts[0], 23u);
    // Action 25 stands in the table and is still left out of the choices. Counting, rather than
    // searching, would also show an action that is offered twice.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), 25), 0);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), 23), 1);
    // A cancelled assignment changes nothing; shortcut 9's action is not
    // offered on the page and does nothing.
    SetShortcutsDialog([](std::vector<int32_t>& table, const std::vector<MainMenuActionEntry>&, int) {
        // Spoils the whole table before cancelling, so an entry that is still 0 shows that a false
        // answer discards whatever the dialog wrote.
        table.assign(table.size(), 7);
        return false;
    });
    GlobalSettings().shortcuts[2] = 0;
    page->OnShortcut3();
    EXPECT_EQ(GlobalSettings().shortcuts[2], 0u);
    const size_t before = page->chosen.size();
    page->OnShortcut9();
    // Action 25 is held by entry 8 and still reaches the page, which records it as chosen.
    EXPECT_EQ(page->chosen.size(), before + 1);
    // RunShortcut takes the index from 0, so 9 is one past the nine entries (0 to 8) and nothing
    // more may be chosen.
    page->RunShortcut(9);
    EXPECT_EQ(page->chosen.size(), before + 1);
}

// Language files in a language folder of the object's own for its life; the
// texts go back to English afterwards.
class LanguageFolder
{
  public:
    LanguageFolder()
    {
        // The language folder is beside the program; a program folder of
        // this object's own keeps test processes that run side by side out
        // of each other's files.
        k7700::BuildPaths(const_cast<k7700::AppPaths&>(k7700::app_paths()), wide(work.path() / "bin" / "kr7"),
                          wide(work.path()));
        // Read after BuildPaths, since that call moves the language folder under the temporary
        // program folder.
        folder = k7700::app_paths().lang_dir;
        // Remembered before the folder is made, so that the destructor removes it only if this
        // object created it.
        created = !std::filesystem::exists(sys::wide_to_utf8(folder));
        std::filesystem::create_directories(sys::wide_to_utf8(folder));
        saved = GlobalSettings().language;
    }
    // The files go before the folder, because std::filesystem::remove fails on a directory that is
    // not empty.
    ~LanguageFolder()
    {
        for (const std::wstring& f : files)
            std::filesystem::remove(sys::wide_to_utf8(f));
        if (created)
            std::filesystem::remove(sys::wide_to_utf8(folder));
        GlobalSettings().language = saved;
        lang::language_store().Load(std::wstring(), std::wstring());
    }
    void Write(const std::wstring& code, const std::wstring& content)
    {
        const std::wstring path = LanguageFilePath(folder, code);
        // The text is stored as UTF-16LE behind the byte order mark FF FE.
        kr7test::write_bytes(sys::wide_to_utf8(path), "\xFF\xFE" + sys::wide_to_utf16le(content));
        files.push_back(path);
    }

    // The destructor body runs before the members are destroyed, so the temporary folder is still
    // there while the files in it are removed.
    kr7test::TempDir work;
    std::wstring folder, saved;
    std::vector<std::wstring> files;
    bool created = false;
};

TEST(LanguageSwitch, GoesToEnglishOrFromEnglishToCzechWhenTheFileExists)
{
    uitest::UiEnvironment env(0);
    LanguageFolder languages;
    languages.Write(L"ENG", L"[Menu]\r\nSensors=Sensors\r\n");
    TestPage page;
    ASSERT_TRUE(page.Create(env.main()));
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
    };
    // Without CZE.txt English stays.
    for (const Case& c : {Case{L"GER", L"ENG"}, Case{L"ENG", L"ENG"}}) {
        GlobalSettings().language = c.from;
        page.ToggleLanguage();
        EXPECT_EQ(GlobalSettings().language, c.to);
    }
    // Written between the two loops: from here on English has a language to go to, so the same
    // start ENG now leads to CZE.
    languages.Write(L"CZE", L"[Menu]\r\nSensors=Senzory\r\n");
    for (const Case& c : {Case{L"ENG", L"CZE"}, Case{L"CZE", L"ENG"}, Case{L"GER", L"ENG"}}) {
        GlobalSettings().language = c.from;
        page.ToggleLanguage();
        EXPECT_EQ(GlobalSettings().language, c.to);
    }
    // Five switches give four refreshes: GER to ENG, ENG to CZE, CZE to ENG and GER to ENG. The
    // one that stayed on ENG, before the Czech file existed, refreshes nothing.
    EXPECT_EQ(page.refreshAlls, 4);
}

// A page whose every text is a language text.
class TextPage : public TestPage
{
  public:
    // Fetches the texts anew at each call, so filling the keys again after a language switch
    // brings the new words into the legend.
    void FillKeysOld() override
    {
        NormalKeyLegend().SetKeyText(6, nullptr, lang::Menu::Sensors(), 1, 0);
        NormalKeyLegend().SetKeyText(KeyLegend::kEnterKey, nullptr, lang::Buttons::Ok(), 1, 0);
    }
    void UpdateTitle() override
    {
        KeyStrip1().SetText(lang::Profiles::SelectProfile(), 0, CMyStatusBar::kLeft);
    }
};

TEST(LanguageSwitch, F4ChangesEveryTextOfThePage)
{
    uitest::UiEnvironment env(0);
    btn_windows().Create(env.main());
    NormalKeyLegend().Attach(&btn_windows());
    NormalKeyLegend().InitEnabled(1);
    {
        // The inner block ends the page and the language folder before the key windows are
        // destroyed below.
        LanguageFolder languages;
        languages.Write(L"ENG", L"[Menu]\r\nSensors=Sensors\r\n");
        // Sections apart by an empty line, as the store writes them.
        languages.Write(L"CZE", L"[Menu]\r\nSensors=Senzory\r\n\r\n[Profiles]\r\n"
                                L"SelectProfile=Vyber profil\r\n\r\n[Buttons]\r\nOk=Potvrdit\r\n");
        GlobalSettings().language = L"ENG";
        TextPage page;
        ASSERT_TRUE(page.Create(env.main()));
        page.HandleKey(VK_RETURN, 0);
        const QImage before = env.Screen();

        page.HandleKey(VK_F4, 0);
        EXPECT_EQ(GlobalSettings().language, L"CZE");
        // The Czech file gives one text in each of three sections, and each ends in another place:
        // key 6, the Enter key and the title in the strip.
        EXPECT_EQ(NormalKeyLegend().Entry(6, 0).text, CString(L"Senzory"));
        EXPECT_EQ(NormalKeyLegend().Entry(KeyLegend::kEnterKey, 0).text, CString(L"Potvrdit"));
        const CString* title = page.KeyStrip1().GetTextRef(0, CMyStatusBar::kLeft);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(*title, CString(L"Vyber profil"));
        // What shows changed: the strip and the two keys are drawn anew.
        const QImage after = env.Screen();
        // Compares the drawn screen as well, since texts changed in memory without a redraw would
        // pass the checks above.
        EXPECT_NE(before, after);
        uitest::check_screenshot(before, "page-eng");
        uitest::check_screenshot(after, "page-cze");
        if (const char* out = std::getenv("KR7_PAGE_PICTURES")) {
            before.save(QString::fromStdString(std::string(out) + "/page-eng.png"));
            after.save(QString::fromStdString(std::string(out) + "/page-cze.png"));
        }
    }
    btn_windows().DestroyWindows();
}

// Picture saving that writes into a temporary data volume under the
// proposed name.
class VolumeServices : public utils::SaveImageServices
{
  public:
    explicit VolumeServices(std::filesystem::path root) : root_(std::move(root)) {}
    // Puts a relative path under the root: "images" becomes root/images. An absolute path would
    // replace the root, as operator/ of std::filesystem does.
    void ToDataDiscPath(std::wstring& path) override { path = wide(root_ / sys::wide_to_utf8(path)); }
    void CreateDirectory(const std::wstring& path) override
    {
        std::filesystem::create_directories(sys::wide_to_utf8(path));
    }
    // Leaves the proposed path as it is, so the test knows the file name beforehand.
    void MakeUniquePath(const std::wstring&, std::wstring&, const std::wstring&) override {}
    bool IsValidFileName(const std::wstring& name) override { return !name.empty(); }
    bool EditText(const std::wstring&, std::wstring& text, int, const std::wstring&,
                  const std::wstring&) override
    {
        // Answers with a fixed name whatever was proposed. The test later looks for page.png for
        // this reason.
        text = L"page";
        return true;
    }
    void MsgDlgOk(const std::wstring&, const std::wstring&) override {}
    [[noreturn]] void ThrowUserAbort() override { throw std::runtime_error("cancelled"); }
    [[noreturn]] void ThrowHResult(const std::wstring&, const std::wstring&, HRESULT) override
    {
        throw std::runtime_error("not saved");
    }
    // A bare throw passes on the exception being handled, so this may be called only from within a
    // catch block. Elsewhere it would end the program.
    [[noreturn]] void RethrowWrapped(const std::wstring&, const std::wstring&) override { throw; }

  private:
    std::filesystem::path root_;
};

// Without another dialog set, pages ask in the text entry dialog.
TEST(TextEntry, RunsTheTextEntryDialogByDefault)
{
    uitest::UiEnvironment env(2);
    struct Case {
        UINT endKey;
        bool ok;
        const wchar_t* text;
    };
    for (const Case c : {Case{VK_RETURN, true, L"Pump"}, Case{VK_ESCAPE, false, L"old"}}) {
        CString text(L"old");
        uitest::DialogScript script;
        script
            .then([] {
                // The characters go to the focused window as messages. They replace the old text,
                // as the expected result is "Pump" and not "oldPump".
                for (wchar_t ch : std::wstring(L"Pump"))
                    CWnd::GetFocus()->PostMessage(WM_CHAR, ch, 0);
            })
            .key(c.endKey)
            .start();
        // The call returns when the dialog has closed, so the script has to be started before it.
        EXPECT_EQ(RunTextEntry(CString(L"Name"), text, 49, CString(L"/")), c.ok);
        EXPECT_EQ(text.str(), c.text);
    }
}

TEST_P(PageTest, TheScreenshotIsThePageWithItsStripsAsShown)
{
    kr7test::TempDir volume;
    VolumeServices services(volume.path());
    // The services are a local object, so the program's own are remembered here and set again
    // right after the picture is taken.
    utils::SaveImageServices* program = utils::GetSaveImageServices();
    utils::SetSaveImageServices(&services);
    page->KeyStrip1().SetText(L"Screenshot", 0, CMyStatusBar::kLeft);
    // Shown on purpose: finding strip 2 hidden at the end then proves that taking the picture hid
    // it.
    page->KeyStrip2().ShowWindow(SW_SHOW);
    CString text;
    EXPECT_TRUE(page->OnMenu4Item(0, 23, text));
    utils::SetSaveImageServices(program);

    const std::filesystem::path file = volume.path() / "images" / "page.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    QImage saved(QString::fromStdString(file.string()));
    // The page is drawn again and brought to the same pixel format, as images of different formats
    // would not compare equal.
    const QImage shown = gui::compose_window_image(page.get()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), shown.size());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), shown);
    // The key strip and its text are in the picture; key strip 2 was hidden.
    const RECT strip{0, 0, saved.width(), GetWindowBottom(&page->KeyStrip1())};
    // A point two pixels from the right edge, at half height, gives the background colour. Pixels
    // of another colour in the left half are then the text.
    const COLORREF stripBackground = uitest::pixel_of(saved, strip.right - 2, strip.bottom / 2);
    EXPECT_FALSE(
        uitest::ink_box(saved, RECT{0, 0, strip.right / 2, strip.bottom - 2}, stripBackground).IsRectEmpty());
    EXPECT_FALSE(page->KeyStrip2().IsWindowVisible());
    if (const char* out = std::getenv("KR7_PAGE_PICTURES"))
        std::filesystem::copy_file(
            file, std::filesystem::path(out) / ("screenshot-layout" + std::to_string(GetParam()) + ".png"),
            std::filesystem::copy_options::overwrite_existing);
}

} // namespace
