// The file copy job: files and folders copied with progress, existing
// targets, size and space checks, and failures settled through questions.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <thread>

#include "files/copytask.h"
#include "files/utilserror.h"
#include "platform/sys/fakeclock.h"
#include "platform/sys/wformat.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/support/wait_testutil.h"

namespace fs = std::filesystem;
using fstask::Copy;

namespace
{

// Runs a task to its end; each question takes the next scripted answer (and
// name, for a rename), Cancel when the script has run out.
struct Script {
    // An empty name leaves the job's text as it is, so only the replies to a rename need one.
    struct Reply {
        int answer;
        std::wstring name;
    };
    void Run(Processor& job)
    {
        // Every call of the callback is recorded as a question and uses up one reply. A test that
        // expects `asked` to be empty therefore also fails when the job notifies for any other
        // reason.
        job.SetNotify([this, &job] {
            asked.push_back(job.GetText());
            buttons.push_back(job.GetButtons());
            Reply r{PROCESSOR_CANCEL, L""};
            if (!replies.empty()) {
                r = replies.front();
                replies.pop_front();
            }
            // The new name has to be in place before the answer is given, because the answer is
            // what lets the job go on with it.
            if (!r.name.empty())
                job.SetText(r.name);
            job.Answer(r.answer);
        });
        job.Start();
        // The callback points to this script and to the job, so Run stays here until the job has
        // stopped. After that the tests can read `asked` and `buttons` without a lock.
        kr7test::wait_until([&job] { return !job.IsRunning(); }, "the copy's end");
    }
    std::deque<Reply> replies;
    // `asked` and `buttons` grow together: entry i of both belongs to the same question.
    std::vector<std::wstring> asked;
    std::vector<int> buttons;
};

// Gives each test its own temporary folder, a fake clock, a captured main log and a set of file
// system hooks that have no effect until they are registered.
class CopyTask : public ::testing::Test
{
  protected:
    // The registered hooks are a member of this fixture. The destructor's body runs before the
    // members are destroyed, so the global pointer is cleared while `hooks` still exists.
    ~CopyTask() override { k7700::set_fs_hooks(nullptr); }
    std::wstring P(const std::string& relative) const { return (dir / relative).wstring(); }
    void Put(const std::string& relative, const std::string& content)
    {
        // The parent folders are made on the way, so a test can name a nested file without
        // preparing its folder. An existing file gets the new content.
        fs::create_directories((dir / relative).parent_path());
        kr7test::write_bytes(dir / relative, content);
    }
    std::string Get(const std::string& relative) { return kr7test::read_bytes(dir / relative); }
    // Makes the next free-space query of any folder answer `bytes`.
    void FreeSpace(uint64_t bytes)
    {
        // The value is captured by copy, as the hook is called long after FreeSpace has returned.
        // The total is set to the same number, and the folder asked about is ignored.
        hooks.diskSpace = [bytes](const std::wstring&, uint64_t& freeToCaller, uint64_t& total) {
            freeToCaller = bytes;
            total = bytes;
            return true;
        };
        k7700::set_fs_hooks(&hooks);
    }

    sys::FakeClock clock;
    sys::ScopedClock scoped{clock};
    MainLogCapture log;
    kr7test::TempDir dir;
    k7700::FsHooks hooks;
};

} // namespace

// Three pairs in one task: a file, a source that does not exist and a folder with a subfolder. The
// missing source must neither raise a question nor keep the progress below 100.
TEST_F(CopyTask, CopiesFilesAndFoldersWithByteProgress)
{
    Put("src/a.txt", "12345");
    Put("src/tree/b.bin", "abc");
    Put("src/tree/sub/c.bin", "xy");
    Copy task(false, false, false,
              {{P("src/a.txt"), P("dst/a.txt")},
               {P("src/missing"), P("dst/missing")},
               {P("src/tree"), P("dst/tree")}});
    fs::create_directories(dir / "dst");
    ASSERT_TRUE(task.HasPairs());
    Script script;
    script.Run(task);

    EXPECT_TRUE(script.asked.empty());
    EXPECT_EQ(Get("dst/a.txt"), "12345");
    EXPECT_EQ(Get("dst/tree/b.bin"), "abc");
    EXPECT_EQ(Get("dst/tree/sub/c.bin"), "xy");
    // A copy grows under a working name, the target's name with ".err" for a file. Neither that
    // nor an error.kr7 inside a copied folder may remain after success.
    EXPECT_FALSE(fs::exists(dir / "dst/a.txt.err"));
    EXPECT_FALSE(fs::exists(dir / "dst/tree/error.kr7"));
    EXPECT_FALSE(fs::exists(dir / "dst/missing"));
    EXPECT_EQ(task.GetPercent(), 100);
    EXPECT_EQ(log.Count("Copy ok"), 3);
}

// With both flags set, overwriting wins over skipping. None of the three cases may ask, since a
// flag already settles what happens to the target.
TEST_F(CopyTask, ExistingTargetFollowsTheFlags)
{
    struct Case {
        const char* name;
        bool skip, overwrite;
        const char* result;
    } cases[] = {
        {"skip", true, false, "old"}, {"overwrite", false, true, "new"}, {"both", true, true, "new"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again in every round, because the overwrite case changes the
        // target that the next case expects to be old.
        Put("src.txt", "new");
        Put("dst.txt", "old");
        Copy task(false, c.skip, c.overwrite, {{P("src.txt"), P("dst.txt")}});
        Script script;
        script.Run(task);
        EXPECT_TRUE(script.asked.empty());
        EXPECT_EQ(Get("dst.txt"), c.result);
        EXPECT_EQ(task.GetPercent(), 100); // a skipped item counts as done
    }
}

TEST_F(CopyTask, ExistingTargetAsksAndARenameMayAskAgain)
{
    Put("src.txt", "new");
    Put("dst/a.txt", "old");
    Put("dst/b.txt", "other");
    Copy task(false, false, false, {{P("src.txt"), P("dst/a.txt")}});
    Script script;
    // The first new name is taken as well, so the job has to check it like the original target and
    // ask again, now about b.txt. Only c.txt is free.
    script.replies = {{PROCESSOR_RENAME, L"b.txt"}, {PROCESSOR_RENAME, L"c.txt"}};
    script.Run(task);

    EXPECT_EQ(script.asked, (std::vector<std::wstring>{L"a.txt exists", L"b.txt exists"}));
    EXPECT_EQ(script.buttons[0], PROCESSOR_RENAME | PROCESSOR_REWRITE | PROCESSOR_SKIP | PROCESSOR_CANCEL);
    EXPECT_EQ(Get("dst/a.txt"), "old");
    EXPECT_EQ(Get("dst/b.txt"), "other");
    EXPECT_EQ(Get("dst/c.txt"), "new");
}

// The second pair has a free target and would be copied without a question. That dst/b is absent
// thus shows that Cancel ends the whole task and not just the pair it was asked for.
TEST_F(CopyTask, CancelAnswerEndsTheTaskBeforeTheNextPair)
{
    Put("a", "1");
    Put("b", "2");
    Put("dst/a", "old");
    Copy task(false, false, false, {{P("a"), P("dst/a")}, {P("b"), P("dst/b")}});
    Script script; // no replies: Cancel
    script.Run(task);
    EXPECT_EQ(script.asked.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "dst/b"));
    EXPECT_EQ(Get("dst/a"), "old");
}

TEST_F(CopyTask, SpaceAndSizeLimits)
{
    Put("src.bin", std::string(1000, 'x'));
    const std::wstring noSpace =
        sys::wformat(L"Cannot copy item (dst.bin)\n%s", utils::InterfaceErrorText(23).c_str());
    // The free space must exceed the file size plus the reserve. For the 1000 bytes here, exactly
    // 1000 + kSpaceReserve is refused and one byte more is enough.
    struct Case {
        uint64_t freeBytes;
        bool copied;
    } cases[] = {{1000 + Copy::kSpaceReserve, false}, {1001 + Copy::kSpaceReserve, true}};
    for (const Case& c : cases) {
        // A target left by an earlier round would raise the "exists" question first and use up the
        // scripted Skip.
        fs::remove(dir / "dst.bin");
        FreeSpace(c.freeBytes);
        Copy task(false, false, false, {{P("src.bin"), P("dst.bin")}});
        Script script;
        script.replies = {{PROCESSOR_SKIP, L""}};
        script.Run(task);
        EXPECT_EQ(fs::exists(dir / "dst.bin"), c.copied) << c.freeBytes;
        EXPECT_EQ(script.asked, c.copied ? std::vector<std::wstring>{} : std::vector<std::wstring>{noSpace});
        EXPECT_EQ(task.GetPercent(), 100);
    }

    // A file one byte over the limit is refused; the limit itself is not
    // (that copy then stops at the first data written).
    FreeSpace(~0ull >> 1);
    // FreeSpace has already registered `hooks`, so this later change takes effect only because the
    // registration keeps a pointer to the member.
    hooks.beforeStep = [](k7700::FsStep step, const std::wstring&) -> uint32_t {
        return step == k7700::FsStep::CopyData ? 5 : 0; // access denied
    };
    for (uint64_t size : {Copy::kMaxFileSize, Copy::kMaxFileSize + 1}) {
        fs::resize_file(dir / "src.bin", size); // sparse
        Copy task(true, false, false, {{P("src.bin"), P("big.bin")}});
        Script script;
        script.replies = {{PROCESSOR_SKIP, L""}};
        script.Run(task);
        ASSERT_EQ(script.asked.size(), 1u);
        // Both sizes lead to one question, and its text tells them apart: one byte over the limit
        // gives the size error, the limit itself gets as far as the data step and reports the
        // failure from there.
        EXPECT_EQ(script.asked[0] ==
                      sys::wformat(L"Cannot copy item (big.bin)\n%s", utils::InterfaceErrorText(23).c_str()),
                  size > Copy::kMaxFileSize)
            << size;
        EXPECT_FALSE(fs::exists(dir / "big.bin"));
    }
}

TEST_F(CopyTask, FailedCopyLeavesNoPartialTargetAndMayBeSkipped)
{
    Put("a", "new-a");
    Put("b", "new-b");
    fs::create_directories(dir / "dst");
    // The data is written in full here and the copy fails only at its last step, when a complete
    // working file already lies in the target folder.
    hooks.beforeStep = [](k7700::FsStep step, const std::wstring&) -> uint32_t {
        return step == k7700::FsStep::CopyCommit ? 5 : 0; // access denied at the rename
    };
    k7700::set_fs_hooks(&hooks);
    Copy task(false, false, false, {{P("a"), P("dst/a")}, {P("b"), P("dst/b")}});
    Script script;
    script.replies = {{PROCESSOR_SKIP, L""}, {PROCESSOR_SKIP, L""}};
    script.Run(task);

    // Skip settles one pair only, so the second pair is tried and fails with a question of its
    // own.
    EXPECT_EQ(script.asked.size(), 2u);
    for (const std::wstring& q : script.asked)
        EXPECT_EQ(q.rfind(L"Cannot copy item (", 0), 0u) << q.size();
    // An empty folder rules out the working files too, not just the two targets.
    EXPECT_TRUE(fs::is_empty(dir / "dst"));
    EXPECT_EQ(task.GetPercent(), 100);
}

// Goes through a rewrite for a file and for a folder, each once without a fault, once with the
// copying failing and once with the final move failing. Up to that move the old target has to be
// recoverable.
TEST_F(CopyTask, RewriteKeepsTheOldTargetUntilTheNewCopyIsWhole)
{
    enum class Fail { None, Copy, Replace };
    struct Case {
        const char* name;
        bool folder;
        Fail fail;
        const wchar_t* second; // the question after "exists", empty for none
        const char* kept;      // what the target then holds
    } cases[] = {
        {"file", false, Fail::None, L"", "new"},
        {"file, copy fails", false, Fail::Copy, L"Cannot copy item (", "old"},
        {"file, replace fails", false, Fail::Replace, L"Cannot rewrite item (", "old"},
        {"folder", true, Fail::None, L"", "new"},
        {"folder, copy fails", true, Fail::Copy, L"Cannot copy item (", "old"},
        {"folder, replace fails", true, Fail::Replace, L"Cannot rewrite item (", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target must start out as described by the case, and a leftover ".err" or ".bck"
        // would spoil the checks at the end of the round.
        for (const char* entry : {"src", "dst", "dst.err", "dst.bck"})
            fs::remove_all(dir / entry);
        // The target holds "old" in f; a folder target one more file.
        const std::string f = c.folder ? "/f" : "";
        Put("src" + f, "new");
        Put("dst" + f, "old");
        if (c.folder)
            Put("dst/only-old", "x");
        hooks.beforeStep = [&c](k7700::FsStep step, const std::wstring& path) -> uint32_t {
            if (c.fail == Fail::Copy && step == k7700::FsStep::CopyData)
                return 5;
            // The finished copy ("dst.err") moving to the target's name.
            const bool replacing =
                step == k7700::FsStep::Rename && path.find(L"dst.err ->") != std::wstring::npos;
            return c.fail == Fail::Replace && replacing ? 5 : 0;
        };
        k7700::set_fs_hooks(&hooks);
        Copy task(false, false, false, {{P("src"), P("dst")}});
        Script script;
        // The Skip is used only where a fault raises the second question.
        script.replies = {{PROCESSOR_REWRITE, L""}, {PROCESSOR_SKIP, L""}};
        script.Run(task);
        // The hook refers to a local case, so it is taken out before that case goes away.
        k7700::set_fs_hooks(nullptr);

        ASSERT_EQ(script.asked.size(), c.second[0] == 0 ? 1u : 2u);
        EXPECT_EQ(script.asked[0], L"dst exists");
        if (c.second[0] != 0) {
            EXPECT_EQ(script.asked[1].rfind(c.second, 0), 0u);
        }
        EXPECT_EQ(Get("dst" + f), c.kept);
        if (c.folder) {
            // A rewritten folder is replaced and not merged: the extra file goes with the old
            // folder on success, and is still there after either fault.
            EXPECT_EQ(fs::exists(dir / "dst/only-old"), c.fail != Fail::None);
        }
        EXPECT_FALSE(fs::exists(dir / "dst.err"));
        // After a failed move the old target must be back under its own name, with no backup left
        // beside it.
        EXPECT_FALSE(fs::exists(dir / "dst.bck"));
        EXPECT_FALSE(fs::exists(dir / "dst/error.kr7"));
        EXPECT_EQ(task.GetPercent(), 100);
    }
}
