// Long file processes: result codes, progress totals and cancellation.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <sys/stat.h>

#include "core/fs/longprocess.h"
#include "platform/sys/codepage.h"
#include "platform/sys/winerror.h"
#include "tests/support/fs_testutil.h"
#include "tests/support/mainlog_capture.h"

using namespace k7700;
using namespace fstest;

namespace
{

// A source folder with two files and a project folder, and a target folder.
class LongProcessCopy : public ::testing::Test
{
  protected:
    // The four sizes differ, so a total tells which files were counted: "proj" holds 30 + 40 = 70
    // bytes and the whole source 100. One test below calls this again between its runs to bring
    // back deleted source files.
    void SetUp() override
    {
        put(src / "a.dat", std::string(10, 'a'));
        put(src / "b.dat", std::string(20, 'b'));
        put(src / "proj" / "script", std::string(30, 's'));
        put(src / "proj" / "rec" / "r", std::string(40, 'r'));
        fs::create_directories(dst);
        // Free space is the test's, not the machine's.
        scope.hooks.diskSpace = [this](const std::wstring&, uint64_t& f, uint64_t& t) {
            // The value is read at each query, not when the hook is set, so a test can lower
            // freeBytes later on. Free and total space are given as equal.
            f = t = freeBytes;
            return true;
        };
    }

    HookScope scope;
    // Far more than the files here need, so a job stops for want of space only where a test sets a
    // smaller value.
    uint64_t freeBytes = 1ull << 50;
    kr7test::TempDir dir;
    fs::path src = dir / "src";
    fs::path dst = dir / "dst";
    RecordingListener listener;
};

// Files marked unfinished anywhere below a folder.
int leftovers(const fs::path& root)
{
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // A folder is marked by a file "error.kr7" inside it, a single file by ".err" at the end
        // of its name. The length must exceed 4, so "x.err" counts and a file named just ".err"
        // does not.
        if (name == "error.kr7" || (name.size() > 4 && name.substr(name.size() - 4) == ".err"))
            ++count;
    }
    return count;
}

} // namespace

TEST_F(LongProcessCopy, CopierCopiesFilesAndFoldersWithExactTotals)
{
    // The missing name is passed over without an error and adds nothing: 10 bytes of a.dat and 70
    // of the folder make the 80 expected below.
    const std::vector<std::wstring> names{L"a.dat", L"proj", L"missing"};
    put(dst / "a.dat", "old");
    Copier job(W(src), W(dst), &names, true, nullptr);
    // The listener is given after the construction here; the other jobs take it in the
    // constructor. It must be set before Run for the counting pass to be reported.
    job.SetListener(&listener);
    EXPECT_EQ(job.Run(), kResultOk);
    EXPECT_EQ(get(dst / "a.dat"), std::string(10, 'a'));
    EXPECT_EQ(snapshot(dst / "proj"), snapshot(src / "proj"));
    EXPECT_EQ(listener.total.load(), 80u);
    EXPECT_EQ(listener.done.load(), 80u);
    EXPECT_EQ(listener.doneSeen.front(), 0u); // the counting pass comes first
    EXPECT_EQ(leftovers(dst), 0);
    EXPECT_FALSE(job.GetError().IsSet());
}

TEST_F(LongProcessCopy, EmptyListsAndMissingSources)
{
    const std::vector<std::wstring> none;
    const std::vector<std::wstring> missing{L"x", L"y"};
    const DirEntries noEntries;
    struct Case {
        const char* job;
        std::unique_ptr<LongProcess> process;
        int code;
    };
    // A job that was to copy and finds nothing says kResultNothingToDo, but a deleter returns
    // kResultOk, since the state it was asked for already holds. CopierEx with no items is a
    // success too.
    Case cases[] = {
        {"Copier, empty list", std::make_unique<Copier>(W(src), W(dst), &none, false, &listener),
         kResultNothingToDo},
        {"Copier, no source exists", std::make_unique<Copier>(W(src), W(dst), &missing, false, &listener),
         kResultNothingToDo},
        {"Importer", std::make_unique<Importer>(W(src), W(dst), nullptr, &noEntries, &listener),
         kResultNothingToDo},
        {"ImporterFiles", std::make_unique<ImporterFiles>(W(src), W(dst), &none, &listener),
         kResultNothingToDo},
        {"Deleter", std::make_unique<Deleter>(nullptr, nullptr, &missing, &listener), kResultOk},
        {"DeleterPaths", std::make_unique<DeleterPaths>(&none, &listener), kResultOk},
        {"CopierEx", std::make_unique<CopierEx>(&listener), kResultOk},
    };
    const auto before = snapshot(dir.path());
    for (Case& c : cases) {
        // The jobs share one listener, so the call count starts again for each of them.
        listener.calls = 0;
        EXPECT_EQ(c.process->Run(), c.code) << c.job;
        EXPECT_GE(listener.calls, 1) << c.job;
        EXPECT_LE(listener.calls, 2) << c.job; // only the counting pass (CopierEx also its preparation)
        EXPECT_EQ(listener.total.load(), 0u) << c.job;
    }
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(LongProcessCopy, TooLittleSpaceStopsBeforeTouchingTheTarget)
{
    put(dst / "proj" / "script", "old");
    const auto before = snapshot(dst);
    // Exactly the folder's size plus the reserve is still refused: the free space has to be larger
    // than their sum, not equal to it.
    freeBytes = 70 + kSpaceReserve; // the folder holds 70 bytes
    const std::vector<std::wstring> names{L"proj"};
    Copier job(W(src), W(dst), &names, false, &listener);
    EXPECT_EQ(job.Run(), kResultNoSpace);
    // The old script must survive, so the space is checked before anything at the target is
    // deleted or replaced.
    EXPECT_EQ(snapshot(dst), before);
}

TEST_F(LongProcessCopy, FileTooLargeForFat32)
{
    put(src / "huge", "");
    // The file gets its size without any data being written. A file of exactly the limit is
    // already too large.
    fs::resize_file(src / "huge", kFat32FileLimit);
    const std::vector<std::wstring> names{L"a.dat", L"huge"};
    Copier checked(W(src), W(dst), &names, true, nullptr);
    // The hook reports plenty of free space, so this code comes from the size of the single file,
    // not from a full disk.
    EXPECT_EQ(checked.Run(), kResultNoSpace);
    EXPECT_FALSE(fs::exists(dst / "huge"));
}

// A folder copy that stops half-way, by a failing write or by the user,
// takes back what it made at the target and keeps what was there before;
// the source is never touched, and a cancel is no success.
TEST_F(LongProcessCopy, StoppedFolderCopyLeavesTheTargetAsBefore)
{
    enum class Stop { Failure, Cancel };
    struct Case {
        const char* name;
        Stop stop;
        bool targetHoldsEntries;
    };
    const Case cases[] = {
        {"write fails, empty target", Stop::Failure, false},
        {"write fails, target with entries", Stop::Failure, true},
        {"cancel, empty target", Stop::Cancel, false},
        {"cancel, target with entries", Stop::Cancel, true},
    };
    // a.dat is copied whole first; the project stops after its first file.
    const std::vector<std::wstring> names{L"a.dat", L"proj", L"b.dat"};
    const auto source = snapshot(src);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty target, so nothing from the case before can enter the
        // comparison.
        fs::remove_all(dst);
        fs::create_directories(dst);
        if (c.targetHoldsEntries) {
            put(dst / "other.dat", "keep");
            put(dst / "older" / "script", "keep too");
        }
        // Taken after the entries were put there and before the job runs: the state the target has
        // to return to, apart from the finished a.dat.
        const auto before = snapshot(dst);
        scope.hooks.beforeStep = [&](FsStep step, const std::wstring& path) -> uint32_t {
            // The file name "r" occurs only in the project, so a.dat is copied in full and the
            // failure strikes inside the folder.
            const bool secondFile = step == FsStep::CopyData && fs::path(path).filename() == "r";
            return c.stop == Stop::Failure && secondFile ? sys::ERROR_DISK_FULL : 0;
        };
        RecordingListener l;
        l.onProgress = [&c](RecordingListener& r) {
            // 10 bytes of a.dat and 30 of the script make 40, so the cancel comes while the
            // project is still incomplete.
            if (c.stop == Stop::Cancel && r.done.load() >= 40) // a.dat and the project's script
                r.cancel = true;
        };
        Copier job(W(src), W(dst), &names, false, &l);
        const int code = job.Run();
        if (c.stop == Stop::Cancel)
            EXPECT_EQ(code, kResultCancelled);
        else
            EXPECT_NE(code, kResultOk);
        auto after = snapshot(dst);
        EXPECT_EQ(after["a.dat"], std::string(10, 'a')); // a finished copy stays
        // With the finished file taken out, the rest must equal the former state. That covers
        // b.dat as well: it comes after the project in the list and must not have been copied.
        after.erase("a.dat");
        EXPECT_EQ(after, before);
        EXPECT_EQ(snapshot(src), source);
    }
}

// The user's cancel may come after the worker looked at it and before the
// job counts its work: the job's first reset of the counters keeps it.
TEST_F(LongProcessCopy, ACancelGivenBeforeTheJobCountsItsWorkStopsTheJob)
{
    // The job gets the address of this list, so the list has to outlive the jobs made below.
    const std::vector<std::wstring> names{L"a.dat", L"proj"};
    // Both say that the cancelled job was not done.
    struct Case {
        const char* job;
        // A maker instead of a finished job, because each case needs a job bound to its own
        // listener whose cancel is already set.
        std::function<std::unique_ptr<LongProcess>(ILongProcessListener*)> make;
        int result;
    };
    const Case cases[] = {
        {"Copier",
         [&](ILongProcessListener* l) { return std::make_unique<Copier>(W(src), W(dst), &names, false, l); },
         kResultCancelled},
        {"CopierEx",
         [&](ILongProcessListener* l) {
             auto job = std::make_unique<CopierEx>(l);
             job->items = {{W(src / "a.dat"), W(dst / "a.dat")}, {W(src / "proj"), W(dst / "proj")}};
             return job;
         },
         kResultCancelled},
    };
    for (const Case& c : cases) {
        fs::remove_all(dst);
        fs::create_directories(dst);
        RecordingListener l;
        // Set before Run, so the first reset inside the job happens with the cancel already given.
        l.cancel = true;
        EXPECT_EQ(c.make(&l)->Run(), c.result) << c.job;
        EXPECT_TRUE(l.cancel.load()) << c.job;
        // The counting still takes place and gives 10 + 70 bytes; the cancel is obeyed before the
        // first copy, so done stays 0.
        EXPECT_EQ(l.total.load(), 80u) << c.job;
        EXPECT_EQ(l.done.load(), 0u) << c.job;
        EXPECT_FALSE(fs::exists(dst / "a.dat")) << c.job;
        EXPECT_FALSE(fs::exists(dst / "proj" / "script")) << c.job;
    }
}

namespace
{

// Writes down the order in which the hooks are called and returns the codes a test has set. 0 lets
// the run go on; another value ends it with that same code.
class HookedCopier : public CopierEx
{
  public:
    explicit HookedCopier(ILongProcessListener* listener) : CopierEx(listener) {}
    int Prepare() override
    {
        log += "prepare;";
        return prepareCode;
    }
    int OnCopyBegin(const std::wstring& s, const std::wstring&) override
    {
        // Only the file name is logged, since the folder before it is a temporary one that a fixed
        // expected text could not contain.
        log += "begin " + fs::path(s).filename().string() + ";";
        return beginCode;
    }
    int OnCopyEnd(const std::wstring& s, const std::wstring&) override
    {
        log += "end " + fs::path(s).filename().string() + ";";
        return endCode;
    }
    std::string log;
    int prepareCode = 0;
    int beginCode = 0;
    int endCode = 0;
};

} // namespace

// What holds no data of its own (a named pipe) inside a copied folder is
// passed over in words and the rest copied; given as a file to copy, it is
// refused in the words of what it is and the target's good copy stays.
TEST_F(LongProcessCopy, WhatIsNoFileIsPassedOverInAFolderAndRefusedAsAFile)
{
    ASSERT_EQ(::mkfifo((src / "proj" / "rec" / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0600), 0);
    // Has to exist before the job runs, since the message about the pipe is written during the
    // copy.
    MainLogCapture log;
    // Only the folder is named, so this job meets the pipe inside the project and not the one
    // directly in the source folder.
    const std::vector<std::wstring> folder{L"proj"};
    Copier copier(W(src), W(dst), &folder, true, nullptr);
    EXPECT_EQ(copier.Run(), kResultOk);
    EXPECT_EQ(get(dst / "proj" / "rec" / "r"), std::string(40, 'r'));
    // symlink_status looks at the entry itself and follows no link, so anything left under the
    // name would be seen.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dst / "proj" / "rec" / "pipe")));
    EXPECT_EQ(log.Count((src / "proj" / "rec" / "pipe").string() +
                        " is a named pipe (FIFO), not a file; not copied"),
              1);

    put(dst / "pipe", "a good copy");
    // The result text has three lines: the source, the target and the reason. The reason says what
    // the source is instead of giving a bare code.
    const std::wstring refused =
        W(src / "pipe") + L"\n" + W(dst / "pipe") + L"\nit is a named pipe (FIFO), not a file";
    const std::vector<std::wstring> file{L"pipe"};
    Copier single(W(src), W(dst), &file, true, nullptr);
    HookedCopier ex(nullptr);
    ex.items = {{W(src / "pipe"), W(dst / "pipe")}};
    ImporterFiles importer(W(src), W(dst), &file, nullptr);
    // All three jobs go for the same target one after the other. Each has to refuse the source
    // before it touches the target, or the good copy would be lost for the next one.
    for (LongProcess* job : std::initializer_list<LongProcess*>{&single, &ex, &importer}) {
        EXPECT_EQ(job->Run(), kResultOpenFailure);
        EXPECT_EQ(job->GetResultText(), refused);
        EXPECT_EQ(get(dst / "pipe"), "a good copy");
    }
}

TEST_F(LongProcessCopy, CopierExRunsItsHooksInOrder)
{
    HookedCopier job(&listener);
    // The second item has no source. It is passed over without a call to either hook, so the log
    // holds no entry for it and the run still succeeds.
    job.items = {{W(src / "a.dat"), W(dst / "x.dat")},
                 {W(src / "none"), W(dst / "none")},
                 {W(src / "proj"), W(dst / "p")}};
    EXPECT_EQ(job.Run(), kResultOk);
    // Prepare runs once, ahead of all items. Begin and end then enclose each item, and a folder
    // counts as one item, however many files it holds.
    EXPECT_EQ(job.log, "prepare;begin a.dat;end a.dat;begin proj;end proj;");
    EXPECT_EQ(get(dst / "x.dat"), std::string(10, 'a'));
    EXPECT_EQ(snapshot(dst / "p"), snapshot(src / "proj"));
    EXPECT_EQ(listener.total.load(), 80u);
    EXPECT_EQ(listener.done.load(), 80u);
    EXPECT_TRUE(job.GetResultText().empty());
}

TEST_F(LongProcessCopy, CopierExNamesTheFailedStep)
{
    struct Case {
        const char* name;
        int prepare, begin, end;
        fs::path from, to;
        int code;
        std::wstring label;
    };
    // The codes 7, 5 and 6 are arbitrary and differ, so each shows that the hook's own value
    // reaches the caller. A failing Prepare belongs to no item, so its result text stays empty;
    // the other failures name both paths and the step.
    const Case cases[] = {
        {"prepare fails", 7, 0, 0, src / "a.dat", dst / "x", 7, L""},
        {"begin fails", 0, 5, 0, src / "a.dat", dst / "x", 5, L"OnCopyBegin"},
        {"end fails", 0, 0, 6, src / "a.dat", dst / "x", 6, L"OnCopyEnd"},
        {"file into a missing folder", 0, 0, 0, src / "a.dat", dst / "no" / "x", kResultPathNotFound,
         L"CopyFileSafe"},
        {"folder with a bad name", 0, 0, 0, src / "proj", dst / "p.", kResultInvalidName, L"PrepDir"},
    };
    for (const Case& c : cases) {
        // A new job for each case, since codes, items and result text belong to the job.
        HookedCopier job(nullptr);
        job.prepareCode = c.prepare;
        job.beginCode = c.begin;
        job.endCode = c.end;
        job.items = {{W(c.from), W(c.to)}};
        EXPECT_EQ(job.Run(), c.code) << c.name;
        const std::wstring expected = c.label.empty() ? L"" : W(c.from) + L"\n" + W(c.to) + L"\n" + c.label;
        EXPECT_EQ(job.GetResultText(), expected) << c.name;
    }
    auto job = std::make_unique<HookedCopier>(nullptr);
    LongProcess& any = *job;
    // The text is put together as source, target and step on separate lines, with the number
    // behind the step after a blank.
    any.SetResultText(L"s", L"d", L"Step", 42);
    EXPECT_EQ(any.GetResultText(), L"s\nd\nStep 42");
}

TEST_F(LongProcessCopy, CancelledCopierExLeavesAtMostOneUnfinishedTarget)
{
    put(src / "big.dat", std::string(64, 'g'));
    // The points are spread over the 144 bytes of the run: 5 lies within a.dat (0 to 10), 15, 40
    // and 70 within the project (10 to 80), and 100 within big.dat (80 to 144).
    for (uint64_t cancelAt : {5u, 15u, 40u, 70u, 100u}) {
        fs::remove_all(dst);
        fs::create_directories(dst);
        // With chunks of 8 bytes the listener is also called in the middle of a file, so a cancel
        // can strike there and not just between two items.
        scope.hooks.copyChunk = 8;
        RecordingListener l;
        l.onProgress = [cancelAt](RecordingListener& r) {
            // done counts the finished files and current the bytes of the one in progress; their
            // sum is the position in the whole run.
            if (r.done.load() + r.current.load() >= cancelAt)
                r.cancel = true;
        };
        CopierEx job(&l);
        job.items = {{W(src / "a.dat"), W(dst / "a.dat")},
                     {W(src / "proj"), W(dst / "proj")},
                     {W(src / "big.dat"), W(dst / "big.dat")}};
        EXPECT_EQ(job.Run(), kResultCancelled) << cancelAt;
        // A cancel is the user's wish and no failure, so no step is named.
        EXPECT_TRUE(job.GetResultText().empty()) << cancelAt;
        // Items are copied one after another, so at most the one in progress can be unfinished;
        // those before it have lost their marks.
        EXPECT_LE(leftovers(dst), 1) << cancelAt;
    }
}

TEST_F(LongProcessCopy, DeleterWorksInBothFolders)
{
    put(dst / "a.dat", "12345");
    put(dst / "proj" / "x", "123");
    const std::wstring dir1 = W(src), dir2 = W(dst), empty;
    const std::vector<std::wstring> names{L"a.dat", L"proj"};
    // The folders and the list are passed by address, so they must live as long as the job.
    Deleter job(&dir1, &dir2, &names, &listener);
    EXPECT_EQ(job.Run(), kResultOk);
    EXPECT_EQ(names_in(src), std::vector<std::string>{"b.dat"});
    EXPECT_TRUE(names_in(dst).empty());
    // The names are looked up in both folders: 10 + 70 bytes in the source, 5 + 3 in the target,
    // 88 in all.
    EXPECT_EQ(listener.total.load(), 10u + 70u + 5u + 3u);
    EXPECT_EQ(listener.done.load(), listener.total.load());

    // The job accepts an empty first folder, no second one and no listener, and still ends with
    // kResultOk.
    Deleter onlyFirst(&empty, nullptr, &names, nullptr);
    EXPECT_EQ(onlyFirst.Run(), kResultOk);
}

TEST_F(LongProcessCopy, DeleterPathsStopsWhenCancelled)
{
    const std::vector<std::wstring> paths{W(src / "a.dat"), W(src / "b.dat"), W(src / "proj")};
    listener.cancelAfter = 2; // counting pass, first deletion
    DeleterPaths job(&paths, &listener);
    EXPECT_EQ(job.Run(), kResultCancelled);
    // The first deletion stands and the rest is not begun: a cancel brings nothing back, it only
    // stops what would follow.
    EXPECT_EQ(names_in(src), (std::vector<std::string>{"b.dat", "proj"}));
    // The total was fixed by the counting pass over all three paths, 10 + 20 + 70, and does not
    // shrink when the run is cut short.
    EXPECT_EQ(listener.total.load(), 100u);
}

TEST_F(LongProcessCopy, ImporterMovesTheTriggerOnlyWhenNamed)
{
    put(src / "proj" / "script.qlx", "import me");
    DirEntries entries;
    // Only folders are listed here, so the import concerns "proj" and not the two files beside it.
    ASSERT_EQ(list_subdirs(entries, W(src), nullptr, L"*"), kResultOk);
    const std::wstring trigger = L"script.qlx";
    // With a trigger named, the file of that name ends up in neither place: the source loses it,
    // so it is not offered again, and the finished copy does not keep it either.
    Importer withTrigger(W(src), W(dst), &trigger, &entries, &listener);
    EXPECT_EQ(withTrigger.Run(), kResultOk);
    EXPECT_FALSE(fs::exists(src / "proj" / "script.qlx"));
    EXPECT_FALSE(fs::exists(dst / "proj" / "script.qlx"));
    EXPECT_TRUE(fs::exists(dst / "proj" / "rec" / "r"));
    // The trigger's 9 bytes are counted as well, 70 + 9 = 79, although the file does not remain in
    // the target.
    EXPECT_EQ(listener.total.load(), 79u);
    EXPECT_EQ(leftovers(dst), 0);

    // The first run removed the trigger, so it has to be put back for the second.
    put(src / "proj" / "script.qlx", "import me");
    fs::remove_all(dst / "proj");
    // Without a trigger name the file is one like any other: it is copied and stays in the source.
    Importer without(W(src), W(dst), nullptr, &entries, nullptr);
    EXPECT_EQ(without.Run(), kResultOk);
    EXPECT_TRUE(fs::exists(src / "proj" / "script.qlx"));
    EXPECT_TRUE(fs::exists(dst / "proj" / "script.qlx"));
}

// The source keeps its trigger until the copy is complete and validated: when
// removing the copy's trigger or its unfinished mark fails, the run fails,
// the source is still offered for import and the copy stays marked
// unfinished for a later listing to remove.
TEST_F(LongProcessCopy, ImporterKeepsTheSourceTriggerWhenTheCopyFailsValidation)
{
    struct Case {
        const char* failing;
        fs::path refused; // the file whose deletion fails
    };
    // Two deletions at the target's side, each of which can break the end of the import: that of
    // the copied trigger and that of the "error.kr7" mark.
    const Case cases[] = {
        {"deleting the copy's trigger", dst / "proj" / "script.qlx"},
        {"validating the copy", dst / "proj" / "error.kr7"},
    };
    const std::wstring trigger = L"script.qlx";
    put(src / "proj" / "script.qlx", "import me");
    DirEntries entries;
    ASSERT_EQ(list_subdirs(entries, W(src), nullptr, L"*"), kResultOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // The failed round before leaves a marked folder at the target; each round starts without
        // it.
        fs::remove_all(dst / "proj");
        scope.hooks.beforeStep = [&](FsStep step, const std::wstring& path) -> uint32_t {
            // The whole path is compared, not just the file name. The source holds a "script.qlx"
            // too, and refusing its deletion would hide a job that removes the source's trigger
            // too early.
            return step == FsStep::DeleteFile && fs::path(path) == c.refused ? sys::ERROR_ACCESS_DENIED : 0;
        };
        Importer job(W(src), W(dst), &trigger, &entries, &listener);
        EXPECT_NE(job.Run(), kResultOk);
        EXPECT_EQ(get(src / "proj" / "script.qlx"), "import me");
        EXPECT_TRUE(fs::exists(dst / "proj" / "error.kr7"));
    }

    // Once both steps go through, the source loses its trigger.
    scope.hooks.beforeStep = nullptr;
    // Takes away the marked copy that the last failing round left, so the run below copies from
    // the start.
    fs::remove_all(dst / "proj");
    Importer job(W(src), W(dst), &trigger, &entries, nullptr);
    EXPECT_EQ(job.Run(), kResultOk);
    EXPECT_FALSE(fs::exists(src / "proj" / "script.qlx"));
    EXPECT_EQ(leftovers(dst), 0);
}

TEST_F(LongProcessCopy, ImporterFilesReplacesAndDropsTheCompanion)
{
    // The companion bears the whole file name with ".import" added. It goes once its file is
    // imported; b.dat has none, which is no error.
    put(src / "a.dat.import", "");
    put(dst / "a.dat", "old");
    const std::vector<std::wstring> names{L"a.dat", L"b.dat"};
    ImporterFiles job(W(src), W(dst), &names, &listener);
    EXPECT_EQ(job.Run(), kResultOk);
    EXPECT_EQ(get(dst / "a.dat"), std::string(10, 'a'));
    EXPECT_EQ(get(dst / "b.dat"), std::string(20, 'b'));
    EXPECT_FALSE(fs::exists(src / "a.dat.import"));
    // 10 + 20 bytes; the empty companion adds nothing.
    EXPECT_EQ(listener.done.load(), 30u);

    const std::vector<std::wstring> gone{L"none.dat"};
    ImporterFiles failing(W(src), W(dst), &gone, nullptr);
    // A named file that is missing is a failure here, whereas Copier passes over missing names.
    EXPECT_EQ(failing.Run(), kResultFailure);
}

namespace
{

// A converter of a given size that reports progress of its own.
class FakeConverter : public Converter
{
  public:
    FakeConverter(const std::wstring& s, const std::wstring& d, ILongProcessListener* l, uint64_t size,
                  int code)
        : Converter(s, d, l), size_(size), code_(code)
    {
    }
    int Run() override
    {
        // Reports three times its own size on purpose, so that a job relying on the converters'
        // reports would end with a wrong sum.
        if (listener_ != nullptr)
            listener_->AddDone(size_ * 3); // more than its share
        return code_;
    }
    uint64_t Size() override { return size_; }

  private:
    uint64_t size_;
    int code_;
};

class FakeCreator : public ConverterCreator
{
  public:
    // The name is recorded first, so the count already includes this converter: the sizes are 10,
    // 20, 30 and so on. failOn therefore counts from 1, and 0 matches no converter.
    std::shared_ptr<Converter> Create(const std::wstring& s, const std::wstring& d,
                                      ILongProcessListener* l) override
    {
        made.push_back(fs::path(s).filename().string() + ">" + fs::path(d).filename().string());
        const uint64_t size = 10 * made.size();
        return std::make_shared<FakeConverter>(s, d, l, size, failOn == made.size() ? 25 : 0);
    }
    std::vector<std::string> made;
    size_t failOn = 0;
};

} // namespace

// Traced: the first converter (size 10) reports 30 and the job sets done back to 10; the second
// (size 20) adds 60, making 70, and the job sets 30, the sum of both sizes.
TEST(LongProcessConversion, DoneIsExactAfterEachConverter)
{
    RecordingListener listener;
    FakeCreator creator;
    Conversion job(L"/in", L"/out", {L"r1", L"r2"}, creator, &listener);
    // The names are there before Run: the constructor already creates the converters, in the order
    // of the list, with the same file name on both sides.
    EXPECT_EQ(creator.made, (std::vector<std::string>{"r1>r1", "r2>r2"}));
    EXPECT_EQ(job.Run(), kResultOk);
    EXPECT_EQ(listener.total.load(), 30u);
    EXPECT_EQ(listener.done.load(), 30u);

    RecordingListener second;
    FakeCreator failing;
    failing.failOn = 2;
    Conversion stopped(L"/in", L"/out", {L"r1", L"r2", L"r3"}, failing, &second);
    // The failing converter's own code is handed through unchanged.
    EXPECT_EQ(stopped.Run(), 25);

    RecordingListener cancelling;
    cancelling.onProgress = [](RecordingListener& l) {
        // At the start done is 0, so the first report of a converter is what sets the cancel.
        if (l.done.load() > 0)
            l.cancel = true;
    };
    FakeCreator plain;
    // The 30 checked below is three times the first converter's 10. That it equals the total of 10
    // + 20 is chance; a job that still corrected the value after the cancel would show 10.
    Conversion cancelled(L"/in", L"/out", {L"r1", L"r2"}, plain, &cancelling);
    EXPECT_EQ(cancelled.Run(), kResultCancelled);
    EXPECT_EQ(cancelling.done.load(), 30u); // the first converter's own report; nothing set after the cancel
}

// Every job ends in one of three ways its caller can tell apart: done (0),
// failed (the failing step's code, the result text naming the file) and
// cancelled by the user.
TEST_F(LongProcessCopy, EveryJobTellsDoneFailedAndCancelledApart)
{
    enum class End { Done, Failed, Cancelled };
    const std::vector<std::wstring> files{L"a.dat", L"b.dat"};
    const std::wstring srcDir = W(src);
    const std::vector<std::wstring> paths{W(src / "a.dat"), W(src / "b.dat")};
    // The list and the creator are kept out here because the jobs refer to them while they run;
    // the makers fill or use them by reference.
    DirEntries folders;
    FakeCreator creator;
    struct Job {
        const char* name;
        std::wstring failOn; // a step on a path holding this fails (the converter: the second)
        std::wstring named;  // what the failure's result text names
        std::function<std::unique_ptr<LongProcess>(ILongProcessListener*)> make;
    };
    // The Importer is made to fail at a file, but its text names the folder "proj", since it works
    // by folders. The fake converters touch no files, so for the Conversion the creator's failOn
    // causes the failure.
    const Job jobs[] = {
        {"Copier", L"b.dat", L"b.dat",
         [&](ILongProcessListener* l) { return std::make_unique<Copier>(W(src), W(dst), &files, false, l); }},
        {"CopierEx", L"b.dat", L"b.dat",
         [&](ILongProcessListener* l) {
             auto job = std::make_unique<CopierEx>(l);
             job->items = {{W(src / "a.dat"), W(dst / "a.dat")}, {W(src / "b.dat"), W(dst / "b.dat")}};
             return job;
         }},
        {"Deleter", L"b.dat", L"b.dat",
         [&](ILongProcessListener* l) { return std::make_unique<Deleter>(&srcDir, nullptr, &files, l); }},
        {"DeleterPaths", L"b.dat", L"b.dat",
         [&](ILongProcessListener* l) { return std::make_unique<DeleterPaths>(&paths, l); }},
        {"Importer", L"script", L"proj",
         [&](ILongProcessListener* l) {
             // The maker runs three times, once for each ending, so the list is emptied before it
             // is filled again.
             folders.clear();
             list_subdirs(folders, W(src), nullptr, L"*");
             return std::make_unique<Importer>(W(src), W(dst), nullptr, &folders, l);
         }},
        {"ImporterFiles", L"b.dat", L"b.dat",
         [&](ILongProcessListener* l) { return std::make_unique<ImporterFiles>(W(src), W(dst), &files, l); }},
        {"Conversion", L"r2", L"r2",
         [&](ILongProcessListener* l) {
             return std::make_unique<Conversion>(W(src), W(dst), std::vector<std::wstring>{L"r1", L"r2"},
                                                 creator, l);
         }},
    };
    for (const Job& job : jobs)
        for (End end : {End::Done, End::Failed, End::Cancelled}) {
            SCOPED_TRACE(std::string(job.name) + (end == End::Done     ? ", done"
                                                  : end == End::Failed ? ", failed"
                                                                       : ", cancelled"));
            fs::remove_all(dst);
            fs::create_directories(dst);
            // The deleting jobs take files out of the source, so it is filled anew before each
            // run; otherwise the next job would find nothing to work on.
            SetUp();
            const std::wstring failOn = end == End::Failed ? job.failOn : L"";
            // The text is captured as a copy. It is tested for emptiness first because a search
            // for an empty text succeeds in any path, which would make every step fail in the
            // other two endings.
            scope.hooks.beforeStep = [failOn](FsStep, const std::wstring& path) -> uint32_t {
                return !failOn.empty() && path.find(failOn) != std::wstring::npos ? sys::ERROR_ACCESS_DENIED
                                                                                  : 0;
            };
            creator.failOn = end == End::Failed ? 2 : 0;
            // failOn is compared with the number of names made, so the list has to be empty again
            // before the next job creates its converters; otherwise the second one would no longer
            // be number 2.
            creator.made.clear();
            RecordingListener l;
            l.cancelAfter = end == End::Cancelled ? 2 : 0; // the counting pass, then the first step
            const std::unique_ptr<LongProcess> process = job.make(&l);
            const int code = process->Run();
            // A reference into the job, valid as long as process lives, which is to the end of
            // this round.
            const std::wstring& text = process->GetResultText();
            switch (end) {
            case End::Done:
                EXPECT_EQ(code, kResultOk);
                EXPECT_TRUE(text.empty());
                break;
            case End::Failed:
                EXPECT_NE(code, kResultOk);
                // A failure must not look like a cancel, or the caller would take an error for the
                // user's wish and show no text.
                EXPECT_NE(code, kResultCancelled);
                EXPECT_NE(text.find(job.named), std::wstring::npos) << sys::wide_to_utf8(text);
                break;
            case End::Cancelled:
                EXPECT_EQ(code, kResultCancelled);
                // The text is empty for done and for cancelled alike, so only the code separates
                // these two.
                EXPECT_TRUE(text.empty());
                break;
            }
        }
}
