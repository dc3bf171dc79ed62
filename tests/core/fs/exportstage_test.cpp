// The stage of an export: written beside the target folder's entries, moved
// in only whole, and never deleting or writing through what the user keeps
// under the export's names.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/fs/exportstage.h"
#include "platform/sys/winerror.h"
#include "tests/support/fs_testutil.h"

namespace fs = std::filesystem;
using fstest::get;
using fstest::put;
using fstest::tree_of;
using fstest::W;
using k7700::ExportStage;

namespace
{

using Tree = std::map<std::string, std::string>;

// What the user keeps in the target folder before the export: each case
// lays it out in `dir` (with `outside`, a folder of theirs elsewhere).
struct UserCase {
    const char* what;
    void (*lay)(const fs::path& dir, const fs::path& outside);
    int keptCode;     // Commit(false)
    int replacedCode; // Commit(true)
    // The target folder after Commit(true) (as before it when refused).
    Tree afterReplace;
};

// The export: "MyNotes/" with two files and "Keep2.csv".
void stage_export(ExportStage& stage)
{
    put(fs::path(stage.In(L"MyNotes")) / "a_001.csv", "new a");
    put(fs::path(stage.In(L"MyNotes")) / "b_002.csv", "new b");
    put(fs::path(stage.In(L"Keep2.csv")), "new keep");
}

const UserCase kUserCases[] = {
    {"nothing",
     [](const fs::path&, const fs::path&) {},
     0,
     0,
     {{"MyNotes/", ""},
      {"MyNotes/a_001.csv", "new a"},
      {"MyNotes/b_002.csv", "new b"},
      {"Keep2.csv", "new keep"}}},
    // An earlier export's files are replaced, the user's thesis stays.
    {"a folder of the name with a thesis and an earlier export's file",
     [](const fs::path& dir, const fs::path&) {
         put(dir / "MyNotes" / "thesis.doc", "thesis");
         put(dir / "MyNotes" / "a_001.csv", "old a");
     },
     9,
     0,
     {{"MyNotes/", ""},
      {"MyNotes/thesis.doc", "thesis"},
      {"MyNotes/a_001.csv", "new a"},
      {"MyNotes/b_002.csv", "new b"},
      {"Keep2.csv", "new keep"}}},
    {"a file of the name",
     [](const fs::path& dir, const fs::path&) { put(dir / "Keep2.csv", "mine"); },
     9,
     0,
     {{"MyNotes/", ""},
      {"MyNotes/a_001.csv", "new a"},
      {"MyNotes/b_002.csv", "new b"},
      {"Keep2.csv", "new keep"}}},
    // A folder where the export has a file: never deleted to make room.
    {"a folder where the export has a file",
     [](const fs::path& dir, const fs::path&) { put(dir / "Keep2.csv" / "thesis.doc", "thesis"); },
     9,
     9,
     {{"Keep2.csv/", ""}, {"Keep2.csv/thesis.doc", "thesis"}}},
    {"a file where the export has a folder",
     [](const fs::path& dir, const fs::path&) { put(dir / "MyNotes", "notes"); },
     9,
     9,
     {{"MyNotes", "notes"}}},
    // Links are neither replaced nor written through.
    {"a link of the name to a folder elsewhere",
     [](const fs::path& dir, const fs::path& outside) {
         fs::create_directory_symlink(outside, dir / "MyNotes");
     },
     9,
     9,
     {{"MyNotes", "-> outside"}}},
    {"a link inside the folder of the name",
     [](const fs::path& dir, const fs::path& outside) {
         put(dir / "MyNotes" / "thesis.doc", "thesis");
         fs::create_symlink(outside / "x", dir / "MyNotes" / "b_002.csv");
     },
     9,
     9,
     {{"MyNotes/", ""}, {"MyNotes/thesis.doc", "thesis"}, {"MyNotes/b_002.csv", "-> outside/x"}}},
};

TEST(ExportStage, AnExportMovesInOnlyWhereNothingOfTheUsersIsReplacedOrDeleted)
{
    for (const UserCase& c : kUserCases) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (replace ? ", replacing" : ", not replacing"));
            kr7test::TempDir top;
            const fs::path dir = top / "csv";
            const fs::path outside = top / "outside";
            fs::create_directories(dir);
            put(outside / "x", "outside");
            c.lay(dir, outside);
            // Link targets as the tree shows them, relative to the top.
            auto tree = [&] {
                Tree t;
                for (auto [rel, content] : tree_of(dir)) {
                    if (content.rfind("-> ", 0) == 0)
                        content = "-> " + fs::path(content.substr(3)).lexically_relative(top.path()).string();
                    t[rel] = content;
                }
                return t;
            };
            const Tree before = tree();
            const Tree outsideBefore = tree_of(outside);

            ExportStage stage;
            ASSERT_EQ(stage.Open(W(dir)), 0);
            stage_export(stage);
            EXPECT_EQ(stage.Entries(), (std::vector<std::wstring>{L"Keep2.csv", L"MyNotes"}));
            const int expected = replace ? c.replacedCode : c.keptCode;
            EXPECT_EQ(stage.Commit(replace), expected);
            EXPECT_FALSE(stage.IsOpen());
            // Refused before anything moved: the folder as it was, the
            // blocking entry named.
            if (expected != 0)
                EXPECT_FALSE(stage.FailedName().empty());
            EXPECT_EQ(tree(), replace || expected == 0 ? c.afterReplace : before);
            EXPECT_EQ(tree_of(outside), outsideBefore);
        }
    }
}

TEST(ExportStage, TheUsersOtherNameForAStagedEntryIsTakenAtCommit)
{
    kr7test::TempDir dir;
    put(dir / "Keep2.csv" / "thesis.doc", "thesis");
    ExportStage stage;
    ASSERT_EQ(stage.Open(W(dir.path())), 0);
    put(fs::path(stage.In(L"Keep2.csv")), "new");
    put(fs::path(stage.In(L"Other.csv")), "other");
    EXPECT_EQ(stage.Blocker(L"Keep2.csv", true), W(dir / "Keep2.csv"));
    EXPECT_EQ(stage.Rename(L"Keep2.csv", L"Other.csv"), k7700::kResultExists);
    EXPECT_EQ(stage.Rename(L"Keep2.csv", L"Keep3.csv"), 0);
    EXPECT_EQ(stage.Blocker(L"Keep3.csv", false), L"");
    EXPECT_EQ(stage.Commit(false), 0);
    EXPECT_EQ(tree_of(dir.path()), (Tree{{"Keep2.csv/", ""},
                                         {"Keep2.csv/thesis.doc", "thesis"},
                                         {"Keep3.csv", "new"},
                                         {"Other.csv", "other"}}));
}

TEST(ExportStage, AnAbandonedOrDroppedStageLeavesTheFolderAsItWas)
{
    kr7test::TempDir dir;
    put(dir / "a.csv", "old");
    for (bool abandon : {true, false}) {
        fs::path staged;
        {
            ExportStage stage;
            ASSERT_EQ(stage.Open(W(dir.path())), 0);
            staged = fs::path(stage.Path());
            EXPECT_EQ(staged.parent_path(), dir.path());
            put(staged / "a.csv", "half");
            put(staged / "b.csv", "half");
            if (abandon)
                stage.Abandon();
        }
        EXPECT_FALSE(fs::exists(staged)) << abandon;
        EXPECT_EQ(tree_of(dir.path()), (Tree{{"a.csv", "old"}})) << abandon;
    }
    // A folder that does not exist takes no stage.
    ExportStage stage;
    EXPECT_NE(stage.Open(W(dir / "missing")), 0);
}

// A read-only volume (the system's EROFS, ERROR_WRITE_PROTECT) at the
// stage's folder or at a move: the code and the system's error are given,
// and the target folder keeps what it held, with no entry of the export
// under a final name.
TEST(ExportStage, AReadOnlyVolumeFailsTheExportAndLeavesTheFolderAsItWas)
{
    for (const k7700::FsStep refused : {k7700::FsStep::CreateDir, k7700::FsStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(refused));
        kr7test::TempDir dir;
        put(dir / "Keep2.csv", "mine");
        put(dir / "MyNotes" / "thesis.doc", "thesis");
        const Tree before = tree_of(dir.path());
        ExportStage stage;
        fstest::HookScope hooks;
        hooks.hooks.beforeStep = [&](k7700::FsStep step, const std::wstring&) -> uint32_t {
            return step == refused ? sys::ERROR_WRITE_PROTECT : 0;
        };
        const int opened = stage.Open(W(dir.path()));
        if (refused == k7700::FsStep::CreateDir) {
            EXPECT_EQ(opened, k7700::kResultFailure);
            EXPECT_EQ(stage.SystemError(), sys::ERROR_WRITE_PROTECT);
            EXPECT_FALSE(stage.IsOpen());
        } else {
            ASSERT_EQ(opened, 0);
            put(fs::path(stage.In(L"New.csv")), "new");
            put(fs::path(stage.In(L"MyNotes")) / "a_001.csv", "new a");
            EXPECT_EQ(stage.Commit(true), k7700::kResultFailure);
            EXPECT_EQ(stage.SystemError(), sys::ERROR_WRITE_PROTECT);
            EXPECT_EQ(stage.FailedName(), W(dir / "MyNotes" / "a_001.csv"));
        }
        hooks.hooks.beforeStep = nullptr;
        stage.Abandon();
        EXPECT_EQ(tree_of(dir.path()), before);
    }
}

} // namespace
