// Saving a screenshot: the proposed name, the name dialog loop, refusals,
// cancellation, failures and the written picture.

#include "files/gui/saveimage.h"

#include "platform/sys/fakeclock.h"
#include "tests/support/fixtures.h"
#include "text/langtexts.h"

#include <QImage>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Stand-ins for the utility error type.
struct FakeError {
    // The outermost heading comes first and the cause last.
    std::vector<std::wstring> texts;
};
// Not derived from FakeError, so a handler for failures does not catch a cancellation.
struct FakeAbort {
};

// The arguments of one EditText call; `text` is the proposal before anything was typed.
struct Prompt {
    std::wstring prompt, text, excluded, hint;
    int maxLength = 0;
};

// Services over a temporary folder as the data volume, with scripted
// answers of the name dialog.
class FakeServices : public utils::SaveImageServices
{
  public:
    explicit FakeServices(std::filesystem::path root) : root_(std::move(root)) {}

    bool volumePresent = true;
    std::deque<std::pair<bool, std::wstring>>
        answers; // OK flag and the text typed; empty text keeps the proposal
    std::vector<Prompt> prompts;
    std::vector<std::wstring> messages;

    void ToDataDiscPath(std::wstring& path) override
    {
        // Thrown before the path is touched. Otherwise the relative path is replaced by one below
        // the temporary folder.
        if (!volumePresent)
            throw FakeError{{L"KR7_DISC not found"}};
        path = (root_ / path).wstring();
    }
    void CreateDirectory(const std::wstring& path) override { std::filesystem::create_directories(path); }
    void MakeUniquePath(const std::wstring& directory, std::wstring& name,
                        const std::wstring& extension) override
    {
        // Kept apart so that every number is added to the original name: a, a_(01), a_(02), and
        // not a_(01)_(02).
        const std::wstring base = name;
        for (int n = 1; std::filesystem::exists(std::filesystem::path(directory) / (name + extension)); ++n) {
            wchar_t suffix[16];
            swprintf(suffix, 16, L"_(%02d)", n);
            name = base + suffix;
        }
    }
    bool IsValidFileName(const std::wstring& name) override
    {
        // The test for an empty name comes first because name[0] is read at the end. "pump:1"
        // fails on its colon.
        return !name.empty() && name.find_first_of(L"/\\|?*<>:\"") == std::wstring::npos && name[0] != L'.';
    }
    bool EditText(const std::wstring& prompt, std::wstring& text, int maxLength, const std::wstring& excluded,
                  const std::wstring& hint) override
    {
        // Recorded before the answer is applied, so the tests see what was proposed.
        prompts.push_back(Prompt{prompt, text, excluded, hint, maxLength});
        // Without a scripted answer the dialog counts as cancelled, so a save that asks too often
        // ends instead of looping.
        if (answers.empty())
            return false;
        auto [ok, typed] = answers.front();
        answers.pop_front();
        if (!typed.empty())
            text = typed;
        return ok;
    }
    void MsgDlgOk(const std::wstring& text, const std::wstring& detail) override
    {
        // Text and detail are joined by a bar; a message without detail therefore ends in "|".
        messages.push_back(text + L"|" + detail);
    }
    [[noreturn]] void ThrowUserAbort() override { throw FakeAbort{}; }
    [[noreturn]] void ThrowHResult(const std::wstring& text, const std::wstring& detail, HRESULT hr) override
    {
        // The code is added as an unsigned decimal number, so E_FAIL, 0x80004005, reads
        // 2147500037.
        throw FakeError{{text, detail + L" hr " + std::to_wstring(static_cast<uint32_t>(hr))}};
    }
    [[noreturn]] void RethrowWrapped(const std::wstring& text, const std::wstring& detail) override
    {
        try {
            // Throws the exception being handled once more in order to learn its type, so this
            // must be called from within a catch block. A cancellation passes unchanged; a failure
            // gets two headings placed before its own texts.
            throw;
        } catch (const FakeAbort&) {
            throw;
        } catch (const FakeError& e) {
            FakeError wrapped{{text, detail}};
            wrapped.texts.insert(wrapped.texts.end(), e.texts.begin(), e.texts.end());
            throw wrapped;
        }
    }

  private:
    std::filesystem::path root_;
};

struct Fixture {
    kr7test::TempDir volume;
    // Built from the volume's path, so it must stay below `volume`.
    FakeServices services{volume.path()};
    sys::FakeClock clock;
    CImage picture;
    Fixture()
    {
        // The clock is installed through a pointer. The destructor takes it out again before the
        // member itself is destroyed.
        sys::set_clock(&clock);
        picture.Create(6, 4, 24);
        CDC* dc = picture.GetDC();
        dc->FillSolidRect(0, 0, 6, 4, RGB(10, 200, 30));
        // One pixel in the last corner has another colour, so a picture saved upside down or
        // mirrored would be noticed.
        dc->SetPixel(5, 3, RGB(250, 0, 0));
        picture.ReleaseDC();
    }
    ~Fixture() { sys::set_clock(nullptr); }
    // Computed from the fake clock at the moment of the call, so it matches the name of a save
    // only while the clock has not moved on.
    std::wstring proposal() const
    {
        sys::SYSTEMTIME now;
        sys::GetLocalTime(now);
        return utils::ProposedImageName(L"IMG", now);
    }
    std::filesystem::path images() const { return volume.path() / "images"; }
};

} // namespace

TEST(Screenshot, ProposedNameCarriesTheTimeStamp)
{
    // January, minute 5 and second 9 show the padding to two digits. The fields below the second
    // are not set because the name has no place for them.
    sys::SYSTEMTIME t;
    t.wYear = 2024;
    t.wMonth = 1;
    t.wDay = 31;
    t.wHour = 14;
    t.wMinute = 5;
    t.wSecond = 9;
    EXPECT_EQ(utils::ProposedImageName(L"IMG", t), L"IMG_20240131_14_05_09");
}

TEST(Screenshot, SavesUnderTheAcceptedNameAsPng)
{
    Fixture f;
    // OK with empty text accepts the proposal unchanged.
    f.services.answers.push_back({true, L""});
    utils::SaveImageHelperImg helper(f.picture, L".png", f.services);
    // An empty path makes Save ask for a name, and it returns the full path of the written file
    // here.
    std::wstring path;
    helper.Save(path);

    const std::filesystem::path expected = f.images() / (f.proposal() + L".png");
    EXPECT_EQ(path, expected.wstring());
    ASSERT_EQ(f.services.prompts.size(), 1u);
    const Prompt& p = f.services.prompts[0];
    EXPECT_EQ(p.prompt, lang::Messages::EnterNewName());
    EXPECT_EQ(p.text, f.proposal());
    EXPECT_EQ(p.maxLength, 49);
    EXPECT_EQ(p.excluded, L"/\\|?*<>:\"");
    EXPECT_EQ(p.hint, L"The image will be stored in the \"images\" directory on KR7_DISC");
    EXPECT_TRUE(f.services.messages.empty());

    QImage back(QString::fromStdWString(path));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(6, 4));
    EXPECT_EQ(back.pixel(0, 0), qRgb(10, 200, 30));
    // The odd corner pixel is still in its place, so size, orientation and colours survived the
    // saving.
    EXPECT_EQ(back.pixel(5, 3), qRgb(250, 0, 0));

    // A second save in the same second is offered the next free name.
    f.services.answers.push_back({true, L""});
    std::wstring second;
    helper.Save(second);
    // The number is added before the dialog opens, so the user is already offered a free name.
    EXPECT_EQ(f.services.prompts[1].text, f.proposal() + L"_(01)");
    EXPECT_TRUE(std::filesystem::exists(second));
}

TEST(Screenshot, InvalidAndTakenNamesOpenTheDialogAgain)
{
    Fixture f;
    std::filesystem::create_directories(f.images());
    // Any content will do: the name counts as taken because the file exists.
    kr7test::write_bytes(f.images() / "taken.png", "x");
    // One answer for each turn of the dialog: refused for its colon, refused as taken, accepted.
    f.services.answers = {{true, L"pump:1"}, {true, L"taken"}, {true, L"pump 1"}};
    utils::SaveImageHelperImg helper(f.picture, L".png", f.services);
    std::wstring path;
    helper.Save(path);
    EXPECT_EQ(path, (f.images() / "pump 1.png").wstring());
    ASSERT_EQ(f.services.messages.size(), 2u);
    EXPECT_EQ(f.services.messages[0], lang::Messages::InvalidName() + L"|");
    EXPECT_EQ(f.services.messages[1], lang::InterfaceError::ItemExists() + L"|");
    ASSERT_EQ(f.services.prompts.size(), 3u);
    EXPECT_EQ(f.services.prompts[1].text, L"pump:1"); // the dialog reopens with what was typed
    // The refused attempt must not have touched the existing file.
    EXPECT_EQ(kr7test::read_bytes(f.images() / "taken.png"), "x");
}

TEST(Screenshot, CancellingSavesNothingAndShowsNothing)
{
    Fixture f;
    f.services.answers.push_back({false, L""});
    utils::SaveImageHelperImg helper(f.picture, L".png", f.services);
    std::wstring path;
    // The cancellation arrives as itself, without the headings of a failure.
    EXPECT_THROW(helper.Save(path), FakeAbort);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(f.services.messages.empty());
    // is_empty throws for a missing folder, so this also shows that the images folder is created
    // before the dialog is answered.
    EXPECT_TRUE(std::filesystem::is_empty(f.images()));
}

TEST(Screenshot, FailuresAreHeadedErrorWhileSavingImage)
{
    Fixture f;
    f.services.volumePresent = false;
    utils::SaveImageHelperImg helper(f.picture, L".png", f.services);
    std::wstring path;
    try {
        helper.Save(path);
        FAIL() << "no error";
    } catch (const FakeError& e) {
        // Two headings from RethrowWrapped and the cause from ToDataDiscPath.
        ASSERT_EQ(e.texts.size(), 3u);
        EXPECT_EQ(e.texts[0], lang::Messages::ErrSaveImage());
        EXPECT_EQ(e.texts[1], L"Error while saving image");
        EXPECT_EQ(e.texts[2], L"KR7_DISC not found");
    }
    // The volume is looked for first, so nobody is asked for a name that could not be used.
    EXPECT_TRUE(f.services.prompts.empty());

    // A given path skips the dialog; an encoder failure names the path.
    f.services.volumePresent = true;
    // No picture format belongs to this extension, so the encoder has to fail.
    utils::SaveImageHelperImg odd(f.picture, L".xyz", f.services);
    std::wstring given = (f.volume.path() / "shot.xyz").wstring();
    try {
        odd.Save(given);
        FAIL() << "no error";
    } catch (const FakeError& e) {
        // Again two headings, followed here by the two texts of ThrowHResult, both with the path.
        ASSERT_EQ(e.texts.size(), 4u);
        EXPECT_EQ(e.texts[2], lang::Messages::ErrSaveImage() + L" (" + given + L")");
        EXPECT_EQ(e.texts[3], L"Error while saving image (" + given + L") hr " +
                                  std::to_wstring(static_cast<uint32_t>(E_FAIL)));
    }
    EXPECT_TRUE(f.services.prompts.empty());
}

TEST(Screenshot, SaveImageUsesTheInstalledServices)
{
    Fixture f;
    // The program's own, which the window hooks installed, come back after.
    utils::SaveImageServices* program = utils::GetSaveImageServices();
    utils::SetSaveImageServices(nullptr);
    // Without installed services the call throws std::logic_error instead of using a null pointer.
    EXPECT_THROW(utils::SaveImage(f.picture, L".png"), std::logic_error);
    utils::SetSaveImageServices(&f.services);
    f.services.answers.push_back({true, L"overview"});
    utils::SaveImage(f.picture, L".png");
    // Put back while `f` still exists, so that the global pointer is not left leading to destroyed
    // services.
    utils::SetSaveImageServices(program);
    EXPECT_TRUE(std::filesystem::exists(f.images() / "overview.png"));
}
