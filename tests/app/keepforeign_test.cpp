// The clean-ups, clears and exports that replace a folder's content, each
// run where, beside what it works on, a user keeps a file ("thesis.doc"), a
// sub-folder ("mine" with a note) and a link ("away") to a folder outside
// the work folder and the disc. Every entry of the work folder, the disc
// and the outside folder (bytes, links, folders) is taken before and after:
// only the operation's own entries may go or change, everything foreign
// stays byte for byte, and each foreign entry is named in the main log.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/loghousekeeping.h"
#include "core/fs/filesystem.h"
#include "files/datadisc.h"
#include "files/fsutils.h"
#include "model/project/project.h"
#include "tests/files/utils_testutil.h"
#include "tests/model/project/project_testutil.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace keepforeign_test
{

namespace fs = std::filesystem;

using fstest::put;
using fstest::W;

struct Place {
    fs::path top;     // holds the three folders below; the trees are taken from here
    fs::path work;    // the instrument's work folder ("data" inside)
    fs::path disc;    // the data disc
    fs::path outside; // a user's folder elsewhere, which a link leads to
};

// Last written `days` days ago (a link's own time, never its target's).
void age(const fs::path& path, int days)
{
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
    fs::last_write_time(path, then);
}

// The user's file, sub-folder and link out, in `folder`.
void foreign_beside(const Place& at, const fs::path& folder)
{
    put(folder / "thesis.doc", "chapter one");
    put(folder / "mine" / "notes.txt", "the user's notes");
    fs::create_directory_symlink(at.outside, folder / "away");
}

// An analyser project with two measurements, saved by the program, with
// measured data, a trend sub-project and kept data.
void project_at(const fs::path& root, const char* name)
{
    k7700::ProjectAnalyser project;
    ASSERT_TRUE(projecttest::build_tree(project, {{1, "m"}, {2, "p"}, {3, "a"}, {3, "b"}}));
    fs::create_directories(root / name);
    ASSERT_EQ(project.SaveAs(W(root), sys::utf8_to_wide(name)), 0);
    const fs::path folder = root / name;
    put(folder / "data" / "Data_00004.bin", "readings of 4");
    put(folder / "images" / "Images_00004" / "2026_01_02_03_04_05_000", "picture");
    put(folder / "records" / "Records_00005" / "2026_01_02_03_04_05_000" / "header", "header");
    put(folder / "ref" / "Ref_00004.bin", "reference");
    put(folder / "2026_01_02_03" / "script", "trend script");
    put(folder / "2026_01_02_03" / "data" / "Data_00004.bin", "trend readings");
}

struct Row {
    const char* name;
    std::function<void(const Place&)> prepare;
    std::function<void(const Place&, RecordingMessageBox&)> run; // checks its own result
    std::vector<std::string> gone;      // own entries (relative to top) that must be gone after
    std::vector<std::string> written;   // where the operation writes its own (prefixes)
    std::vector<std::string> foreign;   // foreign entries the main log names, each once
    std::vector<std::string> said = {}; // other main-log lines, each once
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

bool starts(const std::string& path, const std::string& prefix)
{
    return path.compare(0, prefix.size(), prefix) == 0;
}

bool under_any(const std::string& path, const std::vector<std::string>& prefixes)
{
    for (const std::string& prefix : prefixes) {
        if (starts(path, prefix))
            return true;
    }
    return false;
}

// The three folders, the data disc named, and a volume with room.
class ForeignPlace
{
  protected:
    ForeignPlace()
    {
        if (const char* value = std::getenv("KR7_DATA_DISC"))
            savedEnv_ = value;
        for (const fs::path& folder : {at_.work / "data", at_.disc, at_.outside})
            fs::create_directories(folder);
        put(at_.outside / "kept.txt", "outside");
        setenv("KR7_DATA_DISC", at_.disc.c_str(), 1);
        data_disc_settings() = DataDiscSettings{};
        // A volume 30 % free: below the "obsolete project space" of 50 %.
        hooks_.diskSpace = [](const std::wstring&, uint64_t& freeBytes, uint64_t& total) {
            total = uint64_t{10} << 30;
            freeBytes = uint64_t{3} << 30;
            return true;
        };
        k7700::set_fs_hooks(&hooks_);
    }
    ~ForeignPlace()
    {
        k7700::set_fs_hooks(nullptr);
        data_disc_settings() = DataDiscSettings{};
        if (savedEnv_.empty())
            unsetenv("KR7_DATA_DISC");
        else
            setenv("KR7_DATA_DISC", savedEnv_.c_str(), 1);
    }

    kr7test::TempDir tmp_;
    Place at_{tmp_.path(), tmp_ / "work", tmp_ / "disc", tmp_ / "outside"};
    k7700::FsHooks hooks_;

  private:
    std::string savedEnv_;
};

class KeepForeign : public ::testing::TestWithParam<Row>, protected ForeignPlace
{
};

TEST_P(KeepForeign, OnlyItsOwnEntriesGoOrChange)
{
    const Row& row = GetParam();
    row.prepare(at_);
    const auto before = fstest::tree_of(at_.top);

    MainLogCapture log;
    RecordingMessageBox box;
    row.run(at_, box);
    const auto after = fstest::tree_of(at_.top);

    for (const std::string& path : row.gone)
        EXPECT_EQ(after.count(path), 0u) << path << " is the program's and should be gone";
    for (const auto& [path, bytes] : before) {
        if (under_any(path, row.written) ||
            std::find(row.gone.begin(), row.gone.end(), path) != row.gone.end())
            continue;
        bool inGone = false;
        for (const std::string& g : row.gone)
            inGone = inGone || (g.back() == '/' && starts(path, g));
        if (inGone)
            continue;
        const auto now = after.find(path);
        if (now == after.end())
            ADD_FAILURE() << path << " was deleted";
        else
            EXPECT_EQ(now->second, bytes) << path << " was changed";
    }
    for (const auto& [path, bytes] : after) {
        if (before.count(path) == 0 && !under_any(path, row.written))
            ADD_FAILURE() << path << " was written where the operation writes nothing";
    }
    for (const std::string& name : row.foreign)
        EXPECT_EQ(log.Count(name + " is not the program's; left as it is"), 1) << name << "\n" << log.Text();
    for (const std::string& line : row.said)
        EXPECT_EQ(log.Count(line), 1) << line << "\n" << log.Text();
}

const fs::path kProject = "disc/KR7analyser/pump";

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"obsolete project clearing of the data disc",
         [](const Place& at) {
             // A project holding the user's file, sub-folder and link.
             const fs::path mixed = at.disc / "KR7analyser" / "pump";
             put(mixed / "script", "old script");
             put(mixed / "data" / "Data_00001.bin", "old readings");
             foreign_beside(at, mixed);
             age(mixed / "script", 40);
             // A project that holds nothing foreign goes whole.
             put(at.disc / "KR7analyser" / "fan" / "script.kr7", "");
             put(at.disc / "KR7analyser" / "fan" / "data" / "Data_00001.bin", "old readings");
             age(at.disc / "KR7analyser" / "fan" / "script.kr7", 40);
             // A "script" that is a link to an old file outside.
             const fs::path linked = at.disc / "KR7route" / "belt";
             put(at.outside / "old-script", "a script kept elsewhere");
             age(at.outside / "old-script", 40);
             fs::create_directories(linked);
             fs::create_symlink(at.outside / "old-script", linked / "script");
             put(linked / "thesis.doc", "chapter two");
             // Beside the projects: a user's file, a folder without a
             // project's marker, a link out.
             foreign_beside(at, at.disc / "KR7analyser");
         },
         [](const Place&, RecordingMessageBox&) { ClearFlashDisc(); },
         {"disc/KR7analyser/pump/script", "disc/KR7analyser/pump/data/", "disc/KR7analyser/fan/"},
         {},
         {"pump/thesis.doc", "pump/mine", "pump/away", "belt/script", "belt/thesis.doc",
          "KR7analyser/thesis.doc", "KR7analyser/mine", "KR7analyser/away"}},
        {"Clear measurements of a project",
         [](const Place& at) {
             project_at(at.work / "data" / "KR7analyser", "pump");
             foreign_beside(at, at.work / "data" / "KR7analyser" / "pump");
         },
         [](const Place& at, RecordingMessageBox&) {
             EXPECT_EQ(k7700::ProjectAnalyser::ClearProjectMeasurements(W(at.work / "data" / "KR7analyser"),
                                                                        L"pump"),
                       0);
         },
         {"work/data/KR7analyser/pump/data/", "work/data/KR7analyser/pump/images/",
          "work/data/KR7analyser/pump/records/", "work/data/KR7analyser/pump/2026_01_02_03/"},
         // The project's script and summary are saved anew.
         {"work/data/KR7analyser/pump/script", "work/data/KR7analyser/pump/info",
          "work/data/KR7analyser/pump/references"},
         {"pump/mine", "pump/away"}},
        {"Clear measurements of a project whose data is a link out",
         [](const Place& at) {
             const fs::path project = at.work / "data" / "KR7analyser" / "pump";
             project_at(at.work / "data" / "KR7analyser", "pump");
             fs::remove_all(project / "data");
             // The readings of every measurement kept elsewhere, among them
             // those of the project's own ids.
             for (int id = 1; id <= 15; ++id) {
                 char name[32];
                 std::snprintf(name, sizeof name, "Data_%05d.bin", id);
                 put(at.outside / "readings" / name, "readings kept elsewhere");
             }
             fs::create_directory_symlink(at.outside / "readings", project / "data");
         },
         [](const Place& at, RecordingMessageBox&) {
             EXPECT_EQ(k7700::ProjectAnalyser::ClearProjectMeasurements(W(at.work / "data" / "KR7analyser"),
                                                                        L"pump"),
                       0);
         },
         {"work/data/KR7analyser/pump/images/", "work/data/KR7analyser/pump/records/",
          "work/data/KR7analyser/pump/2026_01_02_03/"},
         {"work/data/KR7analyser/pump/script", "work/data/KR7analyser/pump/info",
          "work/data/KR7analyser/pump/references"},
         {"pump/data"}},
        {"Clear measurements of a project that is a link out",
         [](const Place& at) {
             project_at(at.outside, "pump");
             fs::create_directories(at.work / "data" / "KR7analyser");
             fs::create_directory_symlink(at.outside / "pump", at.work / "data" / "KR7analyser" / "pump");
         },
         [](const Place& at, RecordingMessageBox&) {
             EXPECT_NE(k7700::ProjectAnalyser::ClearProjectMeasurements(W(at.work / "data" / "KR7analyser"),
                                                                        L"pump"),
                       0);
         },
         {},
         {},
         {},
         {"KR7analyser/pump is a link; not followed, left as it is (Clear measurements)"}},
        {"log export onto the disc",
         [](const Place& at) {
             put(at.work / "log" / "0000000002_run.log", "today's lines");
             put(at.work / "log" / "dump.dmp", "dump");
             // A file of the log folder named as the user's on the disc.
             put(at.work / "log" / "thesis.doc", "another text");
             put(at.disc / "Log" / "0000000001_run.log", "an export before");
             foreign_beside(at, at.disc / "Log");
         },
         [](const Place& at, RecordingMessageBox&) {
             ExportLogFiles(W(at.work / "log"), W(at.disc / "Log"));
             EXPECT_EQ(kr7test::read_bytes(at.disc / "Log" / "0000000002_run.log"), "today's lines");
         },
         {"disc/Log/0000000001_run.log"},
         {"disc/Log/0000000002_run.log", "disc/Log/dump.dmp"},
         {"Log/thesis.doc", "Log/mine", "Log/away"}},
        {"Export All onto a disc project holding the user's entries",
         [](const Place& at) {
             project_at(at.work / "data" / "KR7analyser", "pump");
             put(at.work / "data" / "KR7analyser" / "pump" / "script.kr7", "");
             put(at.disc / "KR7analyser" / "pump" / "script.kr7", "");
             put(at.disc / "KR7analyser" / "pump" / "script", "an older script");
             put(at.disc / "KR7analyser" / "pump" / "data" / "Data_00009.bin", "older readings");
             foreign_beside(at, at.disc / "KR7analyser" / "pump");
             // A project whose place on the disc is a link out.
             put(at.work / "data" / "KR7analyser" / "fan" / "script.kr7", "");
             put(at.outside / "script.kr7", "");
             fs::create_directory_symlink(at.outside, at.disc / "KR7analyser" / "fan");
         },
         [](const Place& at, RecordingMessageBox&) {
             EXPECT_TRUE(ExportProjectsToFlashDisc(W(at.work / "data")));
             EXPECT_EQ(kr7test::read_bytes(at.disc / "KR7analyser" / "pump" / "data" / "Data_00004.bin"),
                       "readings of 4");
         },
         {"disc/KR7analyser/pump/data/Data_00009.bin"},
         // The project as it is on the instrument.
         {"disc/KR7analyser/pump/script", "disc/KR7analyser/pump/info", "disc/KR7analyser/pump/references",
          "disc/KR7analyser/pump/data", "disc/KR7analyser/pump/images", "disc/KR7analyser/pump/records",
          "disc/KR7analyser/pump/ref", "disc/KR7analyser/pump/2026_01_02_03"},
         {"pump/thesis.doc", "pump/mine", "pump/away"},
         {"KR7analyser/fan is a link; the project is not written through it"}},
        {"Export All onto a disc whose KR7route is a link",
         [](const Place& at) {
             put(at.work / "data" / "KR7route" / "belt" / "script.kr7", "");
             put(at.work / "data" / "KR7route" / "belt" / "data" / "Data_00001.bin", "readings");
             fs::create_directory_symlink(at.outside, at.disc / "KR7route");
             foreign_beside(at, at.disc);
         },
         [](const Place& at, RecordingMessageBox& box) {
             EXPECT_FALSE(ExportProjectsToFlashDisc(W(at.work / "data")));
             ASSERT_EQ(box.shown.size(), 1u);
             EXPECT_NE(box.shown[0].detail.find(L"is a link; no project is written through it"),
                       std::wstring::npos);
         },
         {},
         {},
         {}},
        {"Import from the disc onto a work project holding the user's entries",
         [](const Place& at) {
             project_at(at.disc / "KR7analyser", "pump");
             put(at.disc / "KR7analyser" / "pump" / "script.qlx", "");
             put(at.disc / "KR7analyser" / "pump" / "data" / "Data_00005.bin", "readings of 5");
             project_at(at.work / "data" / "KR7analyser", "pump");
             put(at.work / "data" / "KR7analyser" / "pump" / "data" / "Data_00009.bin", "older readings");
             foreign_beside(at, at.work / "data" / "KR7analyser" / "pump");
         },
         [](const Place& at, RecordingMessageBox& box) {
             ImportProjectsFromFlashDisc(L"KR7analyser", W(at.work / "data" / "KR7analyser"));
             EXPECT_TRUE(box.shown.empty());
             EXPECT_EQ(
                 kr7test::read_bytes(at.work / "data" / "KR7analyser" / "pump" / "data" / "Data_00005.bin"),
                 "readings of 5");
         },
         {"disc/KR7analyser/pump/script.qlx", "work/data/KR7analyser/pump/data/Data_00009.bin"},
         // The project as it is on the disc.
         {"work/data/KR7analyser/pump/script", "work/data/KR7analyser/pump/info",
          "work/data/KR7analyser/pump/references", "work/data/KR7analyser/pump/data",
          "work/data/KR7analyser/pump/images", "work/data/KR7analyser/pump/records",
          "work/data/KR7analyser/pump/ref", "work/data/KR7analyser/pump/2026_01_02_03"},
         {"pump/thesis.doc", "pump/mine", "pump/away"},
         {"KR7analyser/pump is replaced by the copy from KR7_DISC; what is not the program's stays"}},
        {"Import from the disc onto a work project whose data is a link out",
         [](const Place& at) {
             project_at(at.disc / "KR7analyser", "pump");
             put(at.disc / "KR7analyser" / "pump" / "script.qlx", "");
             const fs::path work = at.work / "data" / "KR7analyser";
             project_at(work, "pump");
             fs::remove_all(work / "pump" / "data");
             put(at.outside / "readings" / "Data_00004.bin", "readings kept elsewhere");
             fs::create_directory_symlink(at.outside / "readings", work / "pump" / "data");
         },
         [](const Place& at, RecordingMessageBox&) {
             ImportProjectsFromFlashDisc(L"KR7analyser", W(at.work / "data" / "KR7analyser"));
         },
         {},
         {},
         {},
         {"KR7analyser/pump/data is not the program's and the copy would write there; nothing is copied"}},
        {"Export All onto a disc project whose data is a link out, then the disc listed",
         [](const Place& at) {
             project_at(at.work / "data" / "KR7analyser", "pump");
             put(at.work / "data" / "KR7analyser" / "pump" / "script.kr7", "");
             const fs::path disc = at.disc / "KR7analyser" / "pump";
             put(disc / "script.kr7", "");
             put(disc / "script", "an older script");
             put(at.outside / "readings" / "Data_00004.bin", "readings kept elsewhere");
             fs::create_directory_symlink(at.outside / "readings", disc / "data");
             foreign_beside(at, disc);
         },
         [](const Place& at, RecordingMessageBox&) {
             EXPECT_FALSE(ExportProjectsToFlashDisc(W(at.work / "data")));
             // The analyser page opened with the disc lists its projects.
             ImportProjectsFromFlashDisc(L"KR7analyser", W(at.work / "data" / "KR7analyser"));
         },
         {},
         {},
         {},
         {"KR7analyser/pump/data is not the program's and the copy would write there; nothing is copied"}},
        {"Export All with a named pipe in one work project",
         [](const Place& at) {
             const fs::path work = at.work / "data" / "KR7analyser";
             for (const char* name : {"fan", "pump"}) {
                 project_at(work, name);
                 put(work / name / "script.kr7", "");
             }
             ASSERT_EQ(::mkfifo((work / "fan" / "data" / "pipe").c_str(), 0600), 0);
         },
         [](const Place& at, RecordingMessageBox&) {
             EXPECT_TRUE(ExportProjectsToFlashDisc(W(at.work / "data")));
             for (const char* name : {"fan", "pump"})
                 EXPECT_EQ(kr7test::read_bytes(at.disc / "KR7analyser" / name / "data" / "Data_00004.bin"),
                           "readings of 4")
                     << name;
         },
         {},
         {"disc/KR7analyser/"},
         {},
         {"KR7analyser/fan/data/pipe is a named pipe (FIFO), not a file; not copied"}},
        {"skin import into data/Bmp",
         [](const Place& at) {
             put(at.disc / "SKIN1" / "logo.bmp", "the new logo");
             put(at.disc / "SKIN1" / "keys" / "ok.bmp", "a key");
             // What the import before made: one picture the skin no longer has.
             put(at.work / "data" / "Bmp" / "old-logo.bmp", "the logo before");
             put(at.work / "data" / "Bmp" / "skin.imported", "old-logo.bmp\n");
             foreign_beside(at, at.work / "data" / "Bmp");
             // The skin holds a picture named as the user's file, and a link
             // out that is not followed.
             put(at.disc / "SKIN1" / "thesis.doc", "a picture of that name");
             fs::create_directory_symlink(at.outside, at.disc / "SKIN1" / "elsewhere");
         },
         [](const Place& at, RecordingMessageBox&) {
             EXPECT_TRUE(utils::ImportSkinFolder(W(at.disc), W(at.work / "data" / "Bmp")));
             EXPECT_EQ(kr7test::read_bytes(at.work / "data" / "Bmp" / "keys" / "ok.bmp"), "a key");
         },
         {"work/data/Bmp/old-logo.bmp"},
         {"work/data/Bmp/logo.bmp", "work/data/Bmp/keys", "work/data/Bmp/skin.imported"},
         {"Bmp/thesis.doc", "Bmp/mine", "Bmp/away"}},
    };
    return table;
}

class ExportKilled : public ::testing::Test, protected ForeignPlace
{
  protected:
    // Export All in a child process that kills itself (SIGKILL) before the
    // file layer's step `killAt` (never when 0); the steps it took.
    int export_all(int killAt)
    {
        int counted[2];
        EXPECT_EQ(::pipe(counted), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(counted[0]);
            int steps = 0;
            hooks_.copyChunk = 64;
            hooks_.beforeStep = [&](k7700::FsStep, const std::wstring&) -> uint32_t {
                if (++steps == killAt)
                    ::kill(::getpid(), SIGKILL);
                return 0;
            };
            ExportProjectsToFlashDisc(W(at_.work / "data"));
            (void)!::write(counted[1], &steps, sizeof steps);
            ::_exit(0);
        }
        ::close(counted[1]);
        int steps = 0;
        const bool told = ::read(counted[0], &steps, sizeof steps) == sizeof steps;
        ::close(counted[0]);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        if (killAt > 0)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "not killed at step " << killAt;
        else
            EXPECT_TRUE(told && WIFEXITED(status));
        return steps;
    }
};

// Export All onto a disc project holding the user's entries, killed at ten
// moments spread over its steps (a pulled stick, a power cut), and after
// each kill the disc's projects listed as the analyser page does when it
// opens: the user's file, folder and link (and what the link leads to)
// stay byte for byte, and the next Export All completes the project.
TEST_F(ExportKilled, AnInterruptedExportNeverCostsTheDiscProjectTheUsersEntries)
{
    const fs::path work = at_.work / "data" / "KR7analyser";
    project_at(work, "pump");
    put(work / "pump" / "script.kr7", "");
    put(work / "pump" / "data" / "Data_00005.bin", std::string(2000, 'r'));
    const fs::path disc = at_.disc / "KR7analyser" / "pump";
    put(disc / "script.kr7", "");
    put(disc / "script", "an older script");
    put(disc / "data" / "Data_00009.bin", "older readings");
    foreign_beside(at_, disc);
    const auto foreign_now = [&] {
        std::map<std::string, std::string> foreign;
        for (const auto& [path, bytes] : fstest::tree_of(at_.top)) {
            if (starts(path, "outside/") || starts(path, "disc/KR7analyser/pump/thesis.doc") ||
                starts(path, "disc/KR7analyser/pump/mine") || starts(path, "disc/KR7analyser/pump/away"))
                foreign[path] = bytes;
        }
        return foreign;
    };
    const std::map<std::string, std::string> before = foreign_now();
    ASSERT_EQ(before.size(), 6u); // thesis.doc, mine/, mine/notes.txt, away, outside/kept.txt

    // The steps of a whole export, on a copy of the disc as it is now.
    const fs::path saved = tmp_ / "disc-before";
    fs::copy(at_.disc, saved, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const int total = export_all(0);
    ASSERT_GT(total, 20);
    fs::remove_all(at_.disc);
    fs::copy(saved, at_.disc, fs::copy_options::recursive | fs::copy_options::copy_symlinks);

    for (int moment = 1; moment <= 10; ++moment) {
        const int killAt = moment * total / 11;
        SCOPED_TRACE("killed before step " + std::to_string(killAt) + " of " + std::to_string(total));
        export_all(killAt);
        ImportProjectsFromFlashDisc(L"KR7analyser", W(work));
        EXPECT_EQ(foreign_now(), before);
        EXPECT_TRUE(fs::is_directory(disc));
    }
    EXPECT_TRUE(ExportProjectsToFlashDisc(W(at_.work / "data")));
    EXPECT_EQ(kr7test::read_bytes(disc / "data" / "Data_00005.bin"), std::string(2000, 'r'));
    EXPECT_FALSE(fs::exists(disc / "error.kr7"));
    EXPECT_FALSE(fs::exists(disc / "data" / "Data_00009.bin"));
    EXPECT_EQ(foreign_now(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryClear, KeepForeign, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

} // namespace keepforeign_test
