#include "app/commandline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "device/instrument/instrumentglobals.h"
#include "modules/analyzer/recordrunner.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

namespace fs = std::filesystem;

namespace
{

KR7CCommandLineInfo parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "kr7");
    KR7CCommandLineInfo info;
    info.Parse(static_cast<int>(args.size()), args.data());
    return info;
}

} // namespace

TEST(CommandLine, OptionTable)
{
    const uint32_t none = KR7CCommandLineInfo::kNoId;
    const struct {
        std::vector<const char*> args;
        const wchar_t* workdir;
        const wchar_t* record;
        const wchar_t* project;
        uint32_t id;
        bool batch;
    } cases[] = {
        {{}, L"", L"", L"", none, false},
        {{"/workdir:/srv/kr7"}, L"/srv/kr7", L"", L"", none, false},
        {{"-record:/r/a.rec", "-proj:/p/demo", "-id:17"}, L"", L"/r/a.rec", L"/p/demo", 17, true},
        // A project without a record still selects the batch run.
        {{"/proj:/p/demo"}, L"", L"", L"/p/demo", none, true},
        // An empty project path does not.
        {{"-record:/r/a.rec", "-proj:"}, L"", L"/r/a.rec", L"", none, false},
        // Options are case-sensitive; unflagged and unknown arguments set no option.
        {{"-PROJ:/p", "-Record:/r", "workdir:/w", "proj:/p", "-project", "--proj:/p"},
         L"",
         L"",
         L"",
         none,
         false},
        // The id is a whole number and nothing more (blanks around it aside);
        // anything else leaves no id.
        {{"-id:abc"}, L"", L"", L"", none, false},
        {{"-id:"}, L"", L"", L"", none, false},
        {{"-id:42abc"}, L"", L"", L"", none, false},
        {{"-id:3x"}, L"", L"", L"", none, false},
        {{"-id:-1"}, L"", L"", L"", none, false},
        {{"-id:99999999999"}, L"", L"", L"", none, false},
        {{"-id: 7 "}, L"", L"", L"", 7, false},
        {{"-id:+8"}, L"", L"", L"", 8, false},
        {{"-id:4294967295"}, L"", L"", L"", none, false},
        // A later occurrence replaces an earlier one; a value may hold blanks and colons.
        {{"-proj:/first", "-proj:/second dir/x:y", "-id:1", "-id:2"}, L"", L"", L"/second dir/x:y", 2, true},
    };
    for (const auto& c : cases) {
        const KR7CCommandLineInfo info = parse(c.args);
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        EXPECT_EQ(info.workDir, c.workdir);
        EXPECT_EQ(info.recordPath, c.record);
        EXPECT_EQ(info.projectPath, c.project);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.IsBatchRun(), c.batch);
    }
}

TEST(CommandLine, IdIsAWholeNumberAndNothingMore)
{
    const struct {
        const char* arg;
        bool valid;
        uint32_t id;
    } cases[] = {
        {"-id:17", true, 17},
        {"-id: 7 ", true, 7},
        {"-id:+8", true, 8},
        {"-id:4294967295", true, KR7CCommandLineInfo::kNoId},
        // "%u" would take these as 3, 42 and the largest id.
        {"-id:3x", false, KR7CCommandLineInfo::kNoId},
        {"-id:42 abc", false, KR7CCommandLineInfo::kNoId},
        {"-id:-1", false, KR7CCommandLineInfo::kNoId},
        {"-id:4294967296", false, KR7CCommandLineInfo::kNoId},
        {"-id:", false, KR7CCommandLineInfo::kNoId},
        {"-id:abc", false, KR7CCommandLineInfo::kNoId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        const KR7CCommandLineInfo info = parse({"-proj:/p/demo", c.arg});
        EXPECT_EQ(info.IsIdValid(), c.valid);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(info.idText, sys::utf8_to_wide(c.arg + 4));
    }
    // The last id counts, a valid one after a bad one too.
    EXPECT_FALSE(parse({"-id:5", "-id:5x"}).IsIdValid());
    EXPECT_TRUE(parse({"-id:5x", "-id:5"}).IsIdValid());
    EXPECT_TRUE(parse({}).IsIdValid());
}

TEST(CommandLine, HelpVersionAndIgnoredArguments)
{
    const struct {
        std::vector<const char*> args;
        bool help;
        bool version;
        std::vector<std::wstring> ignored;
    } cases[] = {
        {{"--help"}, true, false, {}},
        {{"-h"}, true, false, {}},
        {{"/h"}, true, false, {}},
        {{"--version"}, false, true, {}},
        {{"-workdir:/w", "-proj:/p", "-id:1", "-record:r"}, false, false, {}},
        // Every argument not understood, as written, and the options around
        // them still count.
        {{"-proj:/p", "-x", "--help", "stray"}, true, false, {L"-x", L"stray"}},
        {{"/help"}, false, false, {L"/help"}},
        {{"-H"}, false, false, {L"-H"}},
        {{"workdir:/w"}, false, false, {L"workdir:/w"}},
        {{"-Proj:/p"}, false, false, {L"-Proj:/p"}},
        // An empty argument (an empty shell variable) says nothing.
        {{"", "-h"}, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const KR7CCommandLineInfo info = parse(c.args);
        EXPECT_EQ(info.helpRequested, c.help);
        EXPECT_EQ(info.versionRequested, c.version);
        EXPECT_EQ(info.ignoredArguments, c.ignored);
    }
    EXPECT_EQ(parse({"-proj:/p", "-x"}).projectPath, L"/p");
}

TEST(CommandLine, MatchOption)
{
    std::wstring out = L"untouched";
    EXPECT_FALSE(KR7CCommandLineInfo::MatchOption(L"pro", L"proj:", out));
    EXPECT_FALSE(KR7CCommandLineInfo::MatchOption(L"Proj:x", L"proj:", out));
    EXPECT_EQ(out, L"untouched");
    EXPECT_TRUE(KR7CCommandLineInfo::MatchOption(L"proj:", L"proj:", out));
    EXPECT_EQ(out, L"");
    EXPECT_TRUE(KR7CCommandLineInfo::MatchOption(L"proj:/a", L"proj:", out));
    EXPECT_EQ(out, L"/a");
}

TEST(CommandLine, LogsTheIdOnlyWithAProject)
{
    {
        MainLogCapture log;
        parse({"-record:/r/a.rec", "-id:5"}).LogArgs(L"-record:/r/a.rec -id:5");
        EXPECT_EQ(log.Count("args = -record:/r/a.rec -id:5"), 1);
        EXPECT_EQ(log.Count("pathRecord = /r/a.rec"), 1);
        EXPECT_EQ(log.Count("id = "), 0);
        EXPECT_EQ(log.Count("pathWorkdir"), 0);
    }
    MainLogCapture log;
    const KR7CCommandLineInfo info = parse({"-workdir:/w", "-proj:/p"});
    info.LogArgs(L"");
    EXPECT_EQ(log.Count("args ="), 0);
    const std::string text = log.Text();
    const auto workdir = text.find("pathWorkdir = /w");
    const auto project = text.find("pathProject = /p");
    const auto id = text.find("id = 4294967295");
    ASSERT_NE(id, std::string::npos);
    EXPECT_LT(workdir, project);
    EXPECT_LT(project, id);
}

TEST(CommandLine, RawText)
{
    const char* argv[] = {"kr7", "-proj:/p q", "x"};
    EXPECT_EQ(RawCommandLine(3, argv), L"-proj:/p q x");
    EXPECT_EQ(RawCommandLine(1, argv), L"");
}

namespace
{

// What the program said and how it ended.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// The kr7 program of this build: beside the test program or one folder up.
fs::path program()
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    for (const fs::path& dir : {self.parent_path(), self.parent_path().parent_path()})
        if (fs::is_regular_file(dir / "kr7"))
            return dir / "kr7";
    return {};
}

// Runs kr7 with the arguments, its output into files of `dir`.
Outcome run_program(const fs::path& kr7, const std::vector<std::string>& args, const fs::path& dir)
{
    const fs::path out = dir / "stdout";
    const fs::path err = dir / "stderr";
    std::vector<char*> argv{const_cast<char*>(kr7.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
            _exit(127);
        // No display: a start without a project would open the instrument
        // window, which is not what these cases look at.
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(argv[0], argv.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        outcome.code = WEXITSTATUS(status);
    outcome.out = kr7test::read_bytes(out);
    outcome.err = kr7test::read_bytes(err);
    return outcome;
}

std::string with_folders(std::string text, const fs::path& work, const fs::path& file)
{
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{W}", work.string()},
                                      std::pair<std::string, std::string>{"{F}", file.string()}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), value);
    return text;
}

} // namespace

// The program itself, run as a process: what it prints where, and its exit
// code, for each kind of command line.
TEST(CommandLineProgram, MessagesAndExitCodes)
{
    const fs::path kr7 = program();
    ASSERT_FALSE(kr7.empty()) << "the kr7 program is not built beside this test program";
    kr7test::TempDir dir;
    const fs::path work = dir / "work";
    const fs::path file = dir / "a-file";
    kr7test::write_bytes(file, "not a folder");
    // Whatever the machine's settings, the program works in this test's folders.
    setenv("KR7_WORKDIR", (dir / "default-work").c_str(), 1);
    setenv("KR7_RUNTIME_DIR", (dir / "run").c_str(), 1);

    const struct {
        std::vector<std::string> args;
        int code;
        const char* out;              // the output holds this ("" for no output at all)
        std::vector<std::string> err; // the error output holds these (none: no error output)
    } cases[] = {
        {{"--help"}, 0, "usage: kr7", {}},
        {{"-h"}, 0, "usage: kr7", {}},
        {{"--version"}, 0, "kr7 0001\n", {}},
        // Arguments the program does not know are named and ignored: the
        // start goes on (here to the window, which has no display).
        {{"-workdir:{W}", "stray", "-PROJ:/p"},
         kExitNoDisplay,
         "",
         {"kr7: argument \"stray\" ignored\n", "kr7: argument \"-PROJ:/p\" ignored\n",
          "kr7: no display to open the instrument window on"}},
        // The start-up without a project opens the instrument window, here
        // without a display to open it on: a failure, with its own code.
        {{"-workdir:{W}"}, kExitNoDisplay, "", {"kr7: no display to open the instrument window on"}},
        // A work folder that cannot be made.
        {{"-workdir:{F}/sub"}, 11, "", {"kr7: the work folder {F}/sub cannot be used:", "cannot be made"}},
        {{"-workdir:{F}/sub", "-proj:/p/demo", "-id:1"}, 11, "", {"cannot be used"}},
        // A failed record run tells its code, the step and the main log.
        {{"-workdir:{W}", "-proj:{W}/data/KR7analyser/none", "-id:1"},
         1,
         "",
         {"kr7: the record run failed with result code 1: Record path empty\n",
          "kr7: the main log is {W}/data/KR7log/"}},
        {{"-workdir:{W}", "-record:missing", "-x", "-proj:{W}/data/KR7analyser/none", "-id:1"},
         2,
         "",
         {"kr7: argument \"-x\" ignored\n",
          "kr7: the record run failed with result code 2: Record could not be opened\n",
          "kr7: the main log is {W}/data/KR7log/"}},
        // An id with more than a number behind it is refused before anything is opened.
        {{"-workdir:{W}", "-record:missing", "-proj:{W}/p/demo/", "-id:3x"},
         5,
         "",
         {"kr7: the record run failed with result code 5: The id \"3x\" is not a whole number\n",
          "kr7: the main log is {W}/data/KR7log/"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(with_folders(a, work, file));
        SCOPED_TRACE(args.back());
        const Outcome outcome = run_program(kr7, args, dir.path());
        EXPECT_EQ(outcome.code, c.code) << outcome.err;
        if (*c.out == '\0') {
            EXPECT_EQ(outcome.out, "");
        } else {
            EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "");
        }
        for (const std::string& text : c.err)
            EXPECT_NE(outcome.err.find(with_folders(text, work, file)), std::string::npos) << outcome.err;
        // The main log named is the file that holds the run's lines.
        const std::string mark = "kr7: the main log is ";
        if (const size_t at = outcome.err.find(mark); at != std::string::npos) {
            const size_t from = at + mark.size();
            const fs::path log = outcome.err.substr(from, outcome.err.find('\n', from) - from);
            EXPECT_NE(kr7test::read_bytes(log).find(c.code == 5 ? "Batch run refused" : "Engine error"),
                      std::string::npos)
                << log;
        }
    }
    // Help and the version touch no work folder.
    EXPECT_FALSE(fs::exists(dir / "default-work"));
    unsetenv("KR7_WORKDIR");
    unsetenv("KR7_RUNTIME_DIR");
}

// A record run into a project named with bytes that are not UTF-8, beside
// the project whose name those bytes would be read as (U+FFFD in the place
// of the byte 0xFF): refused in words, and neither project is touched.
TEST(CommandLineProgram, AProjectNameThatIsNotUtf8IsRefusedAndNoOtherProjectWritten)
{
    const fs::path kr7 = program();
    ASSERT_FALSE(kr7.empty()) << "the kr7 program is not built beside this test program";
    kr7test::TempDir dir;
    setenv("KR7_RUNTIME_DIR", (dir / "run").c_str(), 1);
    const fs::path work = dir / "work";
    const fs::path projects = work / "data" / "KR7analyser";
    const fs::path other = projects / "Pbad\xef\xbf\xbd";
    fs::create_directories(other);
    kr7test::write_bytes(other / "script", "the other project's script");
    const auto before = fstest::tree_of(work);

    const std::string bad = (projects / "Pbad\xff").string();
    const Outcome outcome =
        run_program(kr7, {"-workdir:" + work.string(), "-record:demo", "-proj:" + bad, "-id:1"}, dir.path());
    EXPECT_EQ(outcome.code, kExitUsage) << outcome.err;
    EXPECT_NE(outcome.err.find("kr7: the argument \"-proj:" + projects.string() +
                               "/Pbad\\xff\" is not UTF-8 text: the file or folder it names would be used "
                               "under another name; nothing was done\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(fstest::tree_of(work), before);
}

namespace
{

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The exit code a usage line lists ("  %3d  meaning"), or -1.
int listed_code(const std::string& line)
{
    int code = -1;
    char blank = 0;
    if (line.size() > 7 && line.compare(0, 2, "  ") == 0 &&
        std::sscanf(line.c_str(), "%d%c", &code, &blank) == 2 && blank == ' ')
        return code;
    return -1;
}

} // namespace

// Every exit code of the program is its own and stands once in the usage
// with its meaning; the usage says what the program does now; the version
// text is the same in the usage, "--version" and the main log.
TEST(CommandLineProgram, EachExitCodeOnceInTheHelpAndOneVersionText)
{
    const fs::path kr7 = program();
    ASSERT_FALSE(kr7.empty()) << "the kr7 program is not built beside this test program";
    kr7test::TempDir dir;
    setenv("KR7_RUNTIME_DIR", (dir / "run").c_str(), 1);
    const Outcome help = run_program(kr7, {"--help"}, dir.path());
    ASSERT_EQ(help.code, 0);
    const std::vector<std::string> lines = lines_of(help.out);

    // Meaning of each code the program ends with.
    const struct {
        int code;
        const char* meaning;
    } cases[] = {
        {0, "done: the window was closed, or the record run measured and saved"},
        {RecordRunner::kRecordPathEmpty, "record run: no record path"},
        {RecordRunner::kRecordNotOpened, "record run: the record could not be opened"},
        {RecordRunner::kProjectPathEmpty, "record run: the project path is empty"},
        {RecordRunner::kProjectNotOpened, "record run: the project could not be opened"},
        {RecordRunner::kSetNotLoaded,
         "record run: the point's set could not be loaded (also an id that is not a whole number)"},
        {RecordRunner::kBeginInitFailed, "record run: the measuring engine could not begin its set-up"},
        {RecordRunner::kNothingToMeasure, "record run: nothing to measure"},
        {RecordRunner::kEndInitFailed, "record run: the measuring engine could not end its set-up"},
        {RecordRunner::kStartFailed, "record run: measuring could not be started"},
        {RecordRunner::kSaveFailed, "record run: the data could not be saved"},
        {RecordRunner::kProjectInUse, "record run: the project is used by another record run"},
        {RecordRunner::kRecordDamaged,
         "record run: the record is damaged at a block (or ends short of it); the blocks before it were "
         "measured and saved"},
        {RecordRunner::kRecordUnreadable,
         "record run: a block of the record could not be read (a read error); "
         "the blocks before it were measured and saved"},
        {kExitWorkFolderUnusable, "the work folder cannot be made or written"},
        {kExitNoDisplay, "no display to open the instrument window on"},
        {kExitUsage, "an argument that is not UTF-8 text"},
    };
    std::set<int> codes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(codes.insert(c.code).second) << "two meanings share the exit code " << c.code;
        int listed = 0;
        for (const std::string& line : lines) {
            if (listed_code(line) != c.code)
                continue;
            ++listed;
            EXPECT_EQ(line.substr(line.find(std::to_string(c.code)) + std::to_string(c.code).size() + 2),
                      c.meaning);
        }
        EXPECT_EQ(listed, 1) << help.out;
    }
    // No code is listed that the program does not give.
    for (const std::string& line : lines) {
        if (const int code = listed_code(line); code >= 0) {
            EXPECT_EQ(codes.count(code), 1u) << line;
        }
    }

    // What the program does today: the window, and the power-off only on
    // the instrument.
    EXPECT_EQ(help.out.find("not available"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("opens the instrument\nwindow"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\"instrument=1\""), std::string::npos) << help.out;

    // One version text: the usage's first line, "--version", the main log.
    const std::string version = sys::wide_to_utf8(ProgramVersionText());
    EXPECT_EQ(version, sys::wide_to_utf8(version_text_of(KR7_VERSION)));
    EXPECT_EQ(version, "0001");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("kr7 " + version + ", ", 0), 0u) << lines[0];
    EXPECT_EQ(run_program(kr7, {"--version"}, dir.path()).out, "kr7 " + version + "\n");
    const fs::path work = dir / "work";
    const Outcome started = run_program(kr7, {"-workdir:" + work.string()}, dir.path());
    EXPECT_EQ(started.code, kExitNoDisplay);
    std::string log;
    for (const auto& e : fs::directory_iterator(work / "data" / "KR7log"))
        if (e.path().extension() == ".log")
            log += kr7test::read_bytes(e.path());
    const size_t at = log.find("Version: " + version);
    ASSERT_NE(at, std::string::npos) << log;
    const char after = log[at + 9 + version.size()];
    EXPECT_TRUE(after == '\r' || after == '\n') << log;
    EXPECT_EQ(log.find(KR7_VERSION), std::string::npos) << log;
    unsetenv("KR7_RUNTIME_DIR");
}
