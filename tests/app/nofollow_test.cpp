// Every delete, clear, clean-up, listing, copy and size walk of the program,
// run in a folder that holds, beside what it works on, a user's file and
// two links: one to a folder elsewhere (two records, a "tmp" note, old log
// files, an empty folder) and one "up" to the folder above, which holds that
// folder and the work folder both. What the operation works on holds the
// same two links. Nothing outside may change, the user's file stays, and a
// link is at most removed itself.

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/loghousekeeping.h"
#include "core/fs/filesystem.h"
#include "core/fs/longprocess.h"
#include "files/fsutils.h"
#include "model/project/project.h"
#include "model/project/projectmanager.h"
#include "model/project/projectrecorder.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace nofollow_test
{

namespace fs = std::filesystem;
using namespace k7700;

using fstest::put;
using fstest::W;

// Last written `days` days ago.
void age(const fs::path& path, int days)
{
    // Whole days of 24 hours are taken off the current time, so 300 days gives a stamp 25,920,000
    // seconds back.
    const time_t then = std::time(nullptr) - static_cast<time_t>(days) * 24 * 3600;
    const timespec times[2] = {{then, 0}, {then, 0}};
    // AT_SYMLINK_NOFOLLOW stamps a link itself. Without it, ageing "away" would change the outside
    // folder that the test is guarding. The ASSERT is possible because the function returns void,
    // and it ends this helper, not the calling test.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// One level, without descending. Links are listed by their own names, and the set makes the
// comparison independent of the order in which the system returns entries.
std::set<std::string> names_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Brings a listing of the program's own into the same form as names_in, so both can be compared
// with plain sets. A name listed twice would not show up here.
std::set<std::string> names_of(const DirEntries& entries)
{
    std::set<std::string> names;
    for (const auto& entry : entries)
        names.insert(fs::path(std::wstring(entry.cFileName)).string());
    return names;
}

bool is_link(const fs::path& path)
{
    // symlink_status looks at the link itself; status would describe the folder it leads to and
    // the answer would be false.
    return fs::is_symlink(fs::symlink_status(path));
}

bool gone(const fs::path& path)
{
    // Asks about the entry itself. A plain exists() follows links and would report a link as gone
    // when merely its goal is missing.
    return !fs::exists(fs::symlink_status(path));
}

// The paths handed to each row. The work folder and the outside folder are siblings below top, so
// a walk that follows "up" out of the work folder reaches both.
struct Place {
    fs::path top;     // holds both folders below
    fs::path outside; // a user's folder elsewhere
    fs::path work;    // the folder the operation works in
    fs::path target;  // what it works on, inside work
};

struct Row {
    const char* name;
    // Runs before the picture of the outside folder is taken, so what it sets up is not counted as
    // a change.
    std::function<void(const Place&)> prepare; // more files for this row; may be empty
    std::function<void(const Place&)> run;     // runs the operation, checks its own result
    // Names a link that may disappear, not one that must. A row that needs the link gone checks
    // that in its run function.
    std::set<std::string> mayRemove;           // links of the work folder it may remove
};

// GoogleTest finds this by argument lookup and uses it in failure messages; without it a Row would
// be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class NoFollow : public ::testing::TestWithParam<Row>
{
};

// The order is fixed: build the folders, let the row add its own files, record the outside tree,
// run the operation, compare. The row checks its own result, and the checks common to the rows
// follow here.
TEST_P(NoFollow, NothingOutsideChangesAndLinksGoAtMostThemselves)
{
    const Row& row = GetParam();
    kr7test::TempDir tmp;
    const Place at{tmp.path(), tmp / "outside", tmp / "work", tmp / "work" / "target"};
    // Two folders with the shape of records, so that a walk which went through a link would find
    // something it could take for the program's own.
    for (const char* rec : {"rec1", "rec2"}) {
        put(at.outside / rec / "data", std::string(300, 'd'));
        put(at.outside / rec / "preview", "p");
    }
    put(at.outside / "tmp", "a note named tmp");
    put(at.outside / "old.log", "an old log of somebody's");
    put(at.outside / "sub" / "old.log", "older");
    fs::create_directories(at.outside / "empty");
    // Far older than the 100 day limit used by the log housekeeping row, so those logs would be
    // deleted if the walk reached them.
    age(at.outside / "old.log", 300);
    age(at.outside / "sub" / "old.log", 300);
    put(at.work / "foreign.txt", "user");
    put(at.target / "own.dat", "own");
    fs::create_directory_symlink(at.outside, at.work / "away");
    // The goal is relative to the folder that holds the link, so this one leads to top, which
    // contains the work folder again. A walk that followed it would go round in a circle.
    fs::create_directory_symlink("..", at.work / "up");
    fs::create_directory_symlink(at.outside, at.target / "away");
    // The same text one level deeper leads to the work folder, so the target contains a way back
    // to its own parent.
    fs::create_directory_symlink("..", at.target / "up");
    if (row.prepare)
        row.prepare(at);
    // Taken after prepare and directly before the run, so a difference found later comes from the
    // operation.
    const auto outsideBefore = fstest::tree_of(at.outside);

    MainLogCapture log; // the clean-ups log what they leave
    row.run(at);

    EXPECT_EQ(fstest::tree_of(at.outside), outsideBefore);
    EXPECT_EQ(kr7test::read_bytes(at.work / "foreign.txt"), "user");
    for (const char* link : {"away", "up"}) {
        // A link that the row does not list must still be there, and still be a link. A folder put
        // in its place would fail too.
        if (row.mayRemove.count(link) == 0) {
            EXPECT_TRUE(is_link(at.work / link)) << link;
        } else {
            // Removed or untouched are both accepted, but not replaced by a real file or folder of
            // the same name.
            EXPECT_TRUE(is_link(at.work / link) || gone(at.work / link)) << link;
        }
    }
}

const std::vector<Row>& rows()
{
    // A local static is built on the first call. The suite is instantiated during static
    // initialisation, so a global table could still be empty at that point if it were defined
    // elsewhere.
    static const std::vector<Row> table = {
        // ------------------------------------------------ the core's walks
        {"delete_dir of a folder holding links",
         {},
         [](const Place& at) {
             // The links inside have to be unlinked as entries. If they were skipped, the folder
             // would not be empty and could not be removed; if they were followed, the outside
             // tree would shrink.
             EXPECT_TRUE(delete_dir(nullptr, W(at.target), nullptr));
             EXPECT_TRUE(gone(at.target));
         },
         {}},
        {"delete_dir and delete_dir_code of a link",
         {},
         [](const Place& at) {
             // Deleting a link counts as success and takes away the link alone; the folder it led
             // to is compared by the test body.
             EXPECT_TRUE(delete_dir(nullptr, W(at.work / "away"), nullptr));
             EXPECT_EQ(delete_dir_code(W(at.work / "up"), nullptr), kResultOk);
             EXPECT_TRUE(gone(at.work / "away"));
             EXPECT_TRUE(gone(at.work / "up"));
         },
         {"away", "up"}},
        {"delete_any, delete_in, delete_path, delete_path_safe of a link",
         {},
         [](const Place& at) {
             // Four entry points, four links: two in the work folder, two in the target. The
             // target's listing shows that its pair went, and that own.dat beside them was not
             // touched.
             EXPECT_EQ(delete_any(W(at.work / "away"), nullptr), kResultOk);
             EXPECT_EQ(delete_in(W(at.work), L"up"), kResultOk);
             EXPECT_EQ(delete_path(W(at.target / "away"), nullptr), kResultOk);
             EXPECT_EQ(delete_path_safe(W(at.target / "up"), nullptr), kResultOk);
             EXPECT_EQ(names_in(at.target), std::set<std::string>{"own.dat"});
         },
         {"away", "up"}},
        {"delete_dir_if_empty of a link to an empty folder",
         [](const Place& at) { fs::create_directory_symlink(at.outside / "empty", at.work / "hollow"); },
         [](const Place& at) {
             // The folder behind the link really is empty, so a check that followed the link would
             // find reason to delete. The call reports success and leaves the link, because there
             // was nothing for it to do.
             EXPECT_EQ(delete_dir_if_empty(W(at.work / "hollow")), kResultOk);
             EXPECT_TRUE(is_link(at.work / "hollow"));
         },
         {}},
        {"clear_dir of a link",
         {},
         [](const Place& at) {
             FsError err;
             // Unlike deleting, clearing a link is refused: the contents belong to the folder it
             // leads to. The error names the function that refused.
             EXPECT_FALSE(clear_dir(&err, W(at.work / "away"), nullptr));
             EXPECT_EQ(err.function, "k7700::clear_dir");
             EXPECT_NE(clear_dir_code(W(at.work / "up"), L"x", nullptr, nullptr), kResultOk);
             // A separator at the end does not make the system go through it.
             EXPECT_FALSE(clear_dir(nullptr, W(at.work / "away") + L"/", nullptr));
         },
         {}},
        {"clear_dir of a folder holding links",
         {},
         [](const Place& at) {
             // The second argument names an entry to keep, so the two links go and own.dat stays.
             // The next call has no such name and empties the folder, while the folder itself
             // remains.
             EXPECT_EQ(clear_dir_code(W(at.target), L"own.dat", nullptr, nullptr), kResultOk);
             EXPECT_EQ(names_in(at.target), std::set<std::string>{"own.dat"});
             EXPECT_TRUE(clear_dir(nullptr, W(at.target), nullptr));
             EXPECT_TRUE(names_in(at.target).empty());
         },
         {}},
        {"copy_dir of a folder holding links",
         {},
         [](const Place& at) {
             // Links are left out of the copy, neither followed nor recreated. Following "up" from
             // the target would lead to the work folder, which holds the growing copy itself.
             EXPECT_TRUE(copy_dir(nullptr, W(at.target), W(at.work / "copy"), true, nullptr));
             EXPECT_EQ(names_in(at.work / "copy"), std::set<std::string>{"own.dat"});
             // Into a link: refused, nothing written where it leads.
             EXPECT_NE(copy_dir_code(W(at.target), W(at.work / "away"), nullptr, nullptr), kResultOk);
         },
         {}},
        {"sizes of a folder holding links",
         {},
         [](const Place& at) {
             // The sum is handed in by reference, so it is set to 0 again before add_path_size is
             // tried on a link. That call adds nothing: 0 stays 0.
             uint64_t sum = 0;
             EXPECT_TRUE(dir_size(sum, W(at.work)));
             EXPECT_EQ(sum, 4u + 3u); // "user" and "own": nothing behind the links
             sum = 0;
             add_path_size(sum, W(at.work / "away"));
             EXPECT_EQ(sum, 0u);
             EXPECT_TRUE(fits_fat32(W(at.work)));
         },
         {}},
        {"listings of a folder holding links and a user's sub-folder",
         [](const Place& at) {
             // Two links to files, one of them with an ending that marks unfinished work, to see
             // that a listing which tidies up does not delete it.
             fs::create_symlink(at.outside / "tmp", at.work / "note");
             fs::create_symlink(at.outside / "old.log", at.work / "old.log.err");
         },
         [](const Place& at) {
             DirEntries entries;
             // The links to folders are not reported as sub-folders, so a caller that descends
             // into each result cannot leave the work folder.
             EXPECT_EQ(list_subdirs(entries, W(at.work), nullptr, L"*"), kResultOk);
             EXPECT_EQ(names_of(entries), std::set<std::string>{"target"});
             // A link to a file is an entry like a file; no link is deleted,
             // not even one named as unfinished.
             EXPECT_EQ(list_entries(entries, W(at.work), L"*"), kResultOk);
             EXPECT_EQ(names_of(entries),
                       (std::set<std::string>{"foreign.txt", "note", "old.log.err", "target"}));
             // The entries still hold the result of the listing before. "target" is missing from
             // the set expected next, so list_files has to replace the old content.
             EXPECT_EQ(list_files(entries, W(at.work), L"*"), kResultOk);
             EXPECT_EQ(names_of(entries), (std::set<std::string>{"foreign.txt", "note", "old.log.err"}));
             EXPECT_TRUE(is_link(at.work / "old.log.err"));
             EXPECT_EQ(names_in(at.target), (std::set<std::string>{"away", "own.dat", "up"}));
             // Emptied by hand: names left over from list_files would be part of the set expected
             // next and could hide a name that list_dir missed.
             entries.clear();
             // The plain listing does report links to folders, so code that uses it has to tell
             // them from real folders itself.
             EXPECT_EQ(list_dir(entries, W(at.work), L"*"), kResultOk);
             EXPECT_EQ(names_of(entries),
                       (std::set<std::string>{"away", "foreign.txt", "note", "old.log.err", "target", "up"}));
         },
         {}},
        {"prepare_dir of a link",
         {},
         [](const Place& at) { EXPECT_NE(prepare_dir(W(at.work / "away"), nullptr), kResultOk); },
         {}},
        // ------------------------------------------------ long processes
        {"Deleter and DeleterPaths of links",
         {},
         [](const Place& at) {
             // The long processes take pointers to the names and paths, so these are kept in local
             // variables that outlive the Run call.
             const std::wstring dir = W(at.work);
             const std::vector<std::wstring> names = {L"away"};
             EXPECT_EQ(Deleter(&dir, nullptr, &names, nullptr).Run(), kResultOk);
             // A link and a real folder in one list: the link is removed as an entry, the folder
             // with what it holds, its own two links included.
             const std::vector<std::wstring> paths = {W(at.work / "up"), W(at.target)};
             EXPECT_EQ(DeleterPaths(&paths, nullptr).Run(), kResultOk);
             EXPECT_TRUE(gone(at.target));
         },
         {"away", "up"}},
        {"Copier of a folder holding links",
         {},
         [](const Place& at) {
             const std::vector<std::wstring> names = {L"target"};
             // The goal lies beside the work folder, not in it. The named folder is created below
             // the goal, which is why the result is looked for in "copied/target".
             EXPECT_EQ(Copier(W(at.work), W(at.top / "copied"), &names, false, nullptr).Run(), kResultOk);
             EXPECT_EQ(names_in(at.top / "copied" / "target"), std::set<std::string>{"own.dat"});
         },
         {}},
        // ------------------------------------------------ the program's clean-ups
        {"record folder settling",
         {},
         [](const Place& at) {
             // Zero means that nothing was settled. The single call then refuses a link, a plain
             // folder and a file alike, and the target keeps its entries.
             EXPECT_EQ(ProjectRecorder::SettleRecordDirs(W(at.work)), 0);
             for (const wchar_t* name : {L"away", L"up", L"target", L"foreign.txt"})
                 EXPECT_FALSE(ProjectRecorder::SettleRecordDir(W(at.work), name));
             EXPECT_EQ(names_in(at.target), (std::set<std::string>{"away", "own.dat", "up"}));
         },
         {}},
        {"end-of-session clean-up of tmp entries",
         [](const Place& at) { put(at.target / "tmp", "a note"); },
         [](const Place& at) {
             // The clean-up is for folders named tmp. Here the entry of that name is a file, as is
             // the one in the outside folder, and the name alone must not be enough to delete it.
             utils::DeleteTmpDirectories(W(at.work));
             EXPECT_EQ(kr7test::read_bytes(at.target / "tmp"), "a note");
             EXPECT_EQ(kr7test::read_bytes(at.target / "own.dat"), "own");
         },
         {}},
        {"log housekeeping",
         [](const Place& at) {
             // Old files of both kinds are laid out: logs in the folder and its sub-folder, which
             // are to go, and files without the log ending, which are to stay at the same age.
             put(at.work / "old.log", "the program's");
             put(at.target / "old.log", "the program's, in a sub-folder");
             put(at.work / "user.txt", "a user's old file");
             age(at.work / "old.log", 300);
             age(at.target / "old.log", 300);
             age(at.work / "user.txt", 300);
             age(at.target / "own.dat", 300);
             // The links get the same age, so a walk that chose by age alone would pick them as
             // well.
             age(at.work / "away", 300);
             age(at.work / "up", 300);
         },
         [](const Place& at) {
             // Limits of nothing: everything the housekeeping may delete goes.
             LogDirHousekeeping(W(at.work), 0, 0, 0, 0, kLogAge100Days);
             EXPECT_TRUE(gone(at.work / "old.log"));
             EXPECT_TRUE(gone(at.target / "old.log"));
             // 300 days old and limits of 0, yet kept: age and size count for log files, not for a
             // user's file that lies among them.
             EXPECT_EQ(kr7test::read_bytes(at.work / "user.txt"), "a user's old file");
             EXPECT_EQ(names_in(at.target), (std::set<std::string>{"away", "own.dat", "up"}));
         },
         {}},
        {"removing empty log sub-folders",
         [](const Place& at) { fs::create_directory_symlink(at.outside / "empty", at.work / "hollow"); },
         [](const Place& at) {
             // "hollow" leads to an empty folder, but it is a link and therefore no empty
             // sub-folder. The target stays because it has content.
             utils::RemoveEmptySubdirectories(W(at.work));
             EXPECT_TRUE(is_link(at.work / "hollow"));
         },
         {}},
        {"clearing a project's measurements",
         [](const Place& at) { put(at.target / "data" / "Data_00001.bin", "reading"); },
         [](const Place& at) {
             // The folder with the readings goes, and the project's other entries stay, the links
             // among them.
             EXPECT_TRUE(ProjectAnalyser::RemoveMeasuredFolders(W(at.work), L"target"));
             EXPECT_EQ(names_in(at.target), (std::set<std::string>{"away", "own.dat", "up"}));
         },
         {}},
        {"the project manager on links and on a folder holding them",
         {},
         [](const Place& at) {
             ProjectManagerForDirectories manager;
             // The root has to be set first, since the calls below pass bare project names.
             manager.root = W(at.work);
             // Clearing through a link is refused, whereas deleting the link further down
             // succeeds, as that touches the link alone.
             EXPECT_NE(manager.ClearProject(L"away"), 0);
             EXPECT_NE(manager.ClearProject(L"up"), 0);
             // Copied before the target is cleared, while own.dat is still there to be found in
             // the copy.
             EXPECT_EQ(manager.CopyProject(L"target", L"copy"), 0);
             EXPECT_EQ(names_in(at.work / "copy"), std::set<std::string>{"own.dat"});
             EXPECT_EQ(manager.ClearProject(L"target"), 0);
             EXPECT_TRUE(names_in(at.target).empty());
             EXPECT_EQ(manager.DeleteProject(L"away"), 0);
             EXPECT_EQ(manager.DeleteProject(L"copy"), 0);
         },
         {"away"}},
        {"log export onto a disc whose Log is a link",
         [](const Place& at) {
             put(at.work / "run.log", "lines");
             fs::create_symlink(at.outside / "old.log", at.work / "theirs.log");
             fs::create_directories(at.top / "disc");
             fs::create_directory_symlink(at.outside, at.top / "disc" / "Log");
         },
         [](const Place& at) {
             // The link named Log on the disc is replaced by a real folder, and the files are
             // written into that. Writing through the link would have put them in the outside
             // folder.
             ExportLogFiles(W(at.work), W(at.top / "disc" / "Log"));
             EXPECT_FALSE(is_link(at.top / "disc" / "Log"));
             EXPECT_EQ(kr7test::read_bytes(at.top / "disc" / "Log" / "run.log"), "lines");
             // The link to a file outside is not followed onto the disc.
             EXPECT_EQ(names_in(at.top / "disc" / "Log"), (std::set<std::string>{"foreign.txt", "run.log"}));
             EXPECT_EQ(names_in(at.target), (std::set<std::string>{"away", "own.dat", "up"}));
         },
         {}},
        {"skin import from the disc",
         [](const Place& at) {
             // Three candidates: a real skin with a link inside, a link with a skin's name, and a
             // folder with a file that looks like unfinished work.
             put(at.work / "SKIN1" / "back.bmp", "picture");
             fs::create_directory_symlink("..", at.work / "SKIN1" / "up");
             fs::create_directory_symlink(at.outside, at.work / "SKIN0");
             // A folder of the user's that holds a file of the program's
             // unfinished-work name: the disc is not the program's to tidy.
             put(at.work / "SKIN2" / "error.kr7", "the user's");
             put(at.top / "Bmp" / "old.bmp", "the skin before");
         },
         [](const Place& at) {
             const auto skinBefore = fstest::tree_of(at.work / "SKIN1");
             // The skin comes from SKIN1. Its "up" link is not carried over, and the source is
             // compared as a whole tree to show that importing does not change the disc.
             EXPECT_TRUE(utils::ImportSkinFolder(W(at.work), W(at.top / "Bmp")));
             // The skin's picture and the import's list of what it made; the
             // file it did not make stays.
             EXPECT_EQ(names_in(at.top / "Bmp"),
                       (std::set<std::string>{"back.bmp", "old.bmp", "skin.imported"}));
             EXPECT_EQ(kr7test::read_bytes(at.top / "Bmp" / "old.bmp"), "the skin before");
             EXPECT_EQ(fstest::tree_of(at.work / "SKIN1"), skinBefore);
             EXPECT_TRUE(is_link(at.work / "SKIN0"));
             EXPECT_EQ(kr7test::read_bytes(at.work / "SKIN2" / "error.kr7"), "the user's");
         },
         {}},
    };
    return table;
}

// Each row becomes a test of its own with a fresh temporary folder, so no row sees what another
// one left behind.
INSTANTIATE_TEST_SUITE_P(EveryWalk, NoFollow, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             // Test names may hold letters, digits and underscores, so "clear_dir
                             // of a link" becomes "clear_dir_of_a_link". Two rows that differ in
                             // punctuation alone would collide, which GoogleTest rejects. The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (const char* c = info.param.name; *c != 0; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace nofollow_test
