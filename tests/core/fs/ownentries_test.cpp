// Telling the program's own entries of a folder from a user's: by a rule of
// names, at every depth, never through a link, a pipe counted as foreign.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/fs/ownentries.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace ownentries_test
{

namespace fs = std::filesystem;
using fstest::put;
using fstest::W;

// "script" with its saved names, "data" with all it holds, "kept" with
// files named "z".
class Rules
{
  public:
    // The rule covers files named "z" and has no rules for sub-folders. The project rule stores
    // this member's address, so a copied Rules would still point into the original.
    k7700::NamedEntries kept{{L"z"}, {}};
    k7700::NamedEntries project{{L"script"}, {{L"data", &k7700::any_own_entries()}, {L"kept", &kept}}};
};

// The fixture puts a near miss beside the names that match: "scripts" beside "script", "data2"
// beside "data", "notes.txt" beside "z". A rule that compared prefixes would take one of them and
// fail.
class OwnEntriesRule : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        put(folder / "script", "s");
        put(folder / "script.backup", "s0");
        put(folder / "scripts", "a user's file named like one");
        put(folder / "thesis.doc", "chapter one");
        put(folder / "data" / "Data_00001.bin", "readings");
        put(folder / "data" / "sub" / "more.bin", "more");
        put(folder / "kept" / "z", "z");
        put(folder / "kept" / "notes.txt", "the user's");
        // An ASSERT, because the expected lists below count on the pipe. Code that opened it for
        // reading would block, since nothing writes to it.
        ASSERT_EQ(::mkfifo((folder / "kept" / "pipe").c_str(), 0600), 0);
        // This content must come through unchanged: both links below lead to its folder, and the
        // deletion test compares its tree before and after.
        put(tmp / "outside" / "kept.txt", "outside");
        fs::create_directory_symlink(tmp / "outside", folder / "away");
        fs::create_directory_symlink(tmp / "outside", folder / "data2");
    }
    // Works on the text of the paths, so a link keeps its own name instead of its target's.
    // Sorting makes the expected lists independent of the order in which the folder is read.
    std::vector<std::string> relative(std::vector<std::wstring> paths) const
    {
        std::vector<std::string> names;
        for (const std::wstring& path : paths)
            names.push_back(fs::path(path).lexically_relative(folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kr7test::TempDir tmp;
    // Initialised from tmp, so it must stay declared after it.
    fs::path folder = tmp / "project";
    Rules rules;
};

TEST_F(OwnEntriesRule, SortsOwnFoldersWholeAndForeignEntriesAtAnyDepth)
{
    std::vector<std::wstring> own;
    std::vector<std::wstring> foreign;
    k7700::sort_own_entries(W(folder), rules.project, own, foreign);
    // "data" is a single entry because its rule owns whatever it holds. "kept" is owned in part,
    // so it appears in neither list: its "z" is own, its other two entries foreign.
    EXPECT_EQ(relative(own), (std::vector<std::string>{"data", "kept/z", "script", "script.backup"}));
    EXPECT_EQ(relative(foreign), (std::vector<std::string>{"away", "data2", "kept/notes.txt", "kept/pipe",
                                                           "scripts", "thesis.doc"}));

    EXPECT_TRUE(k7700::holds_only_own(W(folder / "data"), k7700::any_own_entries()));
    EXPECT_FALSE(k7700::holds_only_own(W(folder / "kept"), rules.kept));
    EXPECT_FALSE(k7700::holds_only_own(W(folder), rules.project));
    // A link is no folder of the program's, whatever it leads to.
    EXPECT_FALSE(k7700::holds_only_own(W(folder / "away"), k7700::any_own_entries()));
}

TEST_F(OwnEntriesRule, DeletesOnlyItsOwnAndNamesTheRestOnce)
{
    const auto outside = fstest::tree_of(tmp / "outside");
    MainLogCapture log;
    EXPECT_EQ(k7700::delete_own_entries(W(folder), rules.project, L"test"), 0);
    // "kept" survives its own rule because foreign entries remain in it.
    EXPECT_EQ(fstest::names_in(folder),
              (std::vector<std::string>{"away", "data2", "kept", "scripts", "thesis.doc"}));
    EXPECT_EQ(fstest::names_in(folder / "kept"), (std::vector<std::string>{"notes.txt", "pipe"}));
    EXPECT_EQ(fstest::tree_of(tmp / "outside"), outside);
    // Four entries of the folder itself (two links, "scripts", "thesis.doc") and two inside "kept"
    // make six messages.
    EXPECT_EQ(log.Count("is not the program's; left as it is (test)"), 6);
    EXPECT_EQ(log.Count((folder / "thesis.doc").string() + " is not the program's"), 1);
}

TEST(SavedNames, AreTheNameAndWhatTheSaveProtocolMakesOfIt)
{
    struct Case {
        const wchar_t* name;
        bool saved;
    };
    // A number may follow ".damaged", but a further extension ends the match: "script.backup" is
    // saved, "script.backup.doc" is not.
    for (const Case& c : {Case{L"script", true}, Case{L"script.backup", true}, Case{L"script.damaged", true},
                          Case{L"script.damaged3", true}, Case{L"scripts", false}, Case{L"script.doc", false},
                          Case{L"my script", false}, Case{L"script.backup.doc", false}})
        EXPECT_EQ(k7700::is_saved_name_of(c.name, L"script"), c.saved) << fs::path(c.name).string();
}

} // namespace ownentries_test
