/*
 * Checks a lock known by name that excludes other threads and other processes, and the
 * single-instance check that uses the same kind of name. Lock files are kept in a temporary folder
 * named by an environment variable, which the fixture sets before each test and restores after it.
 * Rivals are played by threads, by short forked children that answer through their exit code, and
 * by a child that holds the lock until told to stop. Timeouts run on a fake clock, which is moved
 * on only once a waiter is registered.
 */
#include "platform/sys/namedlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/fakeclock.h"
#include "platform/sys/objectname.h"
#include "platform/sys/winerror.h"
#include "tests/support/fixtures.h"

namespace
{

// The backslash cannot stay in a file name; the lock file becomes Global_K7700_RUNNING.lock.
constexpr const char* kName = "Global\\K7700_RUNNING";

// Lock files go to a temporary runtime directory (KR7_RUNTIME_DIR).
class NamedLockTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Copied at once, since setenv below may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("KR7_RUNTIME_DIR"))
            saved_ = old;
        setenv("KR7_RUNTIME_DIR", dir_.path().c_str(), 1);
    }
    void TearDown() override
    {
        // Takes out whatever clock is still installed, so that fake time does not reach the next
        // test.
        sys::set_clock(nullptr);
        if (saved_)
            setenv("KR7_RUNTIME_DIR", saved_->c_str(), 1);
        else
            unsetenv("KR7_RUNTIME_DIR");
    }

    // Runs `body` in a forked process and returns its exit code.
    template <class Body> static int in_child(Body body)
    {
        // The child starts as a copy of this process with only the calling thread. It leaves
        // through _exit, which runs no destructors or exit handlers, so it does not delete the
        // parent's temporary folder or report test results.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body());
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, which is neither of the answers 0 and 1 the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // From another thread of this process.
    static bool try_from_other_thread(sys::NamedLock& lock)
    {
        // launch::async forces a real second thread; a deferred call would run in the caller, who
        // may own the lock. Waiting in get keeps the reference to lock valid.
        return std::async(std::launch::async,
                          [&lock] {
                              const bool got = lock.TryLock();
                              // Given back by the thread that took it, because no other thread may
                              // unlock it.
                              if (got)
                                  lock.Unlock();
                              return got;
                          })
            .get();
    }

    kr7test::TempDir dir_;
    // Empty if the variable was not set at the start; TearDown then removes it instead of setting
    // it to an empty value.
    std::optional<std::string> saved_;
};

// A process that takes the lock, says so, and holds it until told to let go
// (by unlocking, or by ending without unlocking).
class HolderProcess
{
  public:
    // Returns only after the child has reported, so taken() is settled from then on. The child
    // then blocks in its read until release sends a byte.
    HolderProcess(const char* name, bool unlock_at_end)
    {
        if (pipe(to_child_) != 0 || pipe(from_child_) != 0)
            throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            // Built after the fork, so the child and not the parent owns the lock.
            sys::NamedLock lock(name);
            const char taken = lock.Lock() ? 'L' : 'F';
            if (write(from_child_[1], &taken, 1) != 1)
                _exit(2);
            char go = 0;
            if (read(to_child_[0], &go, 1) != 1)
                _exit(3);
            if (unlock_at_end)
                lock.Unlock();
            // No destructor runs here. Without the Unlock above, the lock can only come free
            // through the end of the process.
            _exit(0);
        }
        char taken = 0;
        // False if the lock was refused or no byte came.
        taken_ = read(from_child_[0], &taken, 1) == 1 && taken == 'L';
    }
    ~HolderProcess() { release(); }

    bool taken() const { return taken_; }
    // May be called more than once: the first call sets pid_ to -1, and the one from the
    // destructor then does nothing.
    void release()
    {
        if (pid_ <= 0)
            return;
        const char go = 'G';
        (void)!write(to_child_[1], &go, 1);
        int status = 0;
        // Waiting for the child means that the lock is free when release returns, so callers can
        // try it straight away.
        waitpid(pid_, &status, 0);
        pid_ = -1;
        for (int fd : {to_child_[0], to_child_[1], from_child_[0], from_child_[1]})
            close(fd);
    }

  private:
    // Index 0 is the reading end and 1 the writing end, as pipe fills them in.
    int to_child_[2]{-1, -1};
    int from_child_[2]{-1, -1};
    pid_t pid_ = -1;
    bool taken_ = false;
};

TEST(NamedLockObjectName, SanitisedIntoAFileName)
{
    struct Case {
        const char* name;
        const char* file;
    };
    // The backslash turns into an underscore, while other unsuitable bytes become a percent sign
    // and two hex digits. The percent sign is escaped too, so "100%" cannot be mistaken for an
    // escape. Text beyond ASCII is escaped byte by byte.
    const Case cases[] = {
        {"Global\\K7700_RUNNING", "Global_K7700_RUNNING"},
        {"Global\\SharedBrenkMutex-abc", "Global_SharedBrenkMutex-abc"},
        {"a/b", "a%2Fb"},
        {"x y", "x%20y"},
        {"100%", "100%25"},
        {"..", ".."},
        {"\xC3\x84", "%C3%84"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys::object_file_name(c.name), c.file) << c.name;
}

TEST(NamedLockObjectName, LongNamesAreCutButStayDistinct)
{
    // The names differ only in character 300, past the limit of 200, so merely cutting them would
    // give both the same lock. Equal names must still agree, or two processes would not meet.
    const std::string a(300, 'a');
    const std::string b = std::string(299, 'a') + "b";
    EXPECT_LE(sys::object_file_name(a).size(), 200u);
    EXPECT_NE(sys::object_file_name(a), sys::object_file_name(b));
    EXPECT_EQ(sys::object_file_name(a), sys::object_file_name(a));
}

TEST_F(NamedLockTest, LockFileInTheRuntimeDirectoryWithMode0600)
{
    const std::string expected = (dir_.path() / "Global_K7700_RUNNING.lock").string();
    EXPECT_EQ(sys::named_lock_path(kName), expected);
    // Building the object is enough to create the file; the lock has not been taken yet.
    sys::NamedLock lock(kName);
    ASSERT_TRUE(lock.IsValid());
    struct stat st {
    };
    ASSERT_EQ(stat(expected.c_str(), &st), 0);
    // The mask keeps the set-id and sticky bits as well as the permissions, so none of those may
    // be set either.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(NamedLockTest, RecursiveForTheOwningThreadOnly)
{
    sys::NamedLock lock(kName);
    ASSERT_TRUE(lock.Lock());
    // The owner is not made to wait for itself; this only raises the count to two, and two Unlocks
    // are needed.
    ASSERT_TRUE(lock.Lock(100));
    ASSERT_TRUE(lock.Unlock());
    EXPECT_FALSE(try_from_other_thread(lock)); // still held once
    ASSERT_TRUE(lock.Unlock());
    EXPECT_TRUE(try_from_other_thread(lock));

    // Cleared first so that the code read below must come from the failed Unlock.
    sys::SetLastError(0);
    EXPECT_FALSE(lock.Unlock());
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_NOT_OWNER);
}

TEST_F(NamedLockTest, ObjectsOfOneNameShareTheThreadsOwnership)
{
    sys::NamedLock first(kName);
    sys::NamedLock second(kName);
    ASSERT_TRUE(first.Lock());
    // Ownership goes with the name and the thread, not with the object: two objects make a count
    // of two, and both Unlocks are needed before another thread gets in.
    EXPECT_TRUE(second.TryLock()); // same thread: taken again
    EXPECT_FALSE(try_from_other_thread(second));
    EXPECT_TRUE(second.Unlock());
    EXPECT_TRUE(first.Unlock());
    EXPECT_TRUE(try_from_other_thread(second));
}

TEST_F(NamedLockTest, OtherThreadTimesOutOnTheFakeClock)
{
    sys::FakeClock fake;
    // Declared after the clock it installs, so it is destroyed first and the clock outlives its
    // use.
    sys::ScopedClock installed(fake);
    sys::NamedLock lock(kName);
    ASSERT_TRUE(lock.Lock());

    auto other = std::async(std::launch::async, [&lock] {
        const bool got = lock.Lock(500);
        // The error is read in the thread whose Lock failed and handed back with the result.
        return std::make_pair(got, sys::GetLastError());
    });
    // Time may move only once the other thread is waiting. Moved earlier, the 500 would already be
    // over when its wait began, and it would never time out.
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    fake.advance(500);
    const auto [got, error] = other.get();
    EXPECT_FALSE(got);
    EXPECT_EQ(error, sys::ERROR_TIMEOUT);

    // Released in time: the waiter gets it.
    auto later = std::async(std::launch::async, [&lock] {
        const bool taken = lock.Lock(500);
        if (taken)
            lock.Unlock();
        return taken;
    });
    // The clock stands still from here, so only the Unlock below can end the wait.
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    lock.Unlock();
    EXPECT_TRUE(later.get());
}

TEST_F(NamedLockTest, AnotherProcessCannotTakeItWhileHeld)
{
    sys::NamedLock lock(kName);
    ASSERT_TRUE(lock.Lock());
    // The child is a copy of the very thread that holds the lock and must be refused all the same.
    EXPECT_EQ(in_child([] { return sys::NamedLock(kName).TryLock() ? 1 : 0; }), 0);
    ASSERT_TRUE(lock.Unlock());
    EXPECT_EQ(in_child([] { return sys::NamedLock(kName).TryLock() ? 1 : 0; }), 1);
}

TEST_F(NamedLockTest, WaitsForAnotherProcessMeasuredWithTheClock)
{
    // Started before the fake clock goes in, so the child does not inherit it.
    HolderProcess holder(kName, true);
    ASSERT_TRUE(holder.taken());

    sys::FakeClock fake;
    sys::ScopedClock installed(fake);
    sys::NamedLock lock(kName);
    EXPECT_FALSE(lock.TryLock());
    auto timed = std::async(std::launch::async, [&lock] { return lock.Lock(2000); });
    ASSERT_TRUE(sys::FakeClock::await_waiters(1));
    fake.advance(2000);
    EXPECT_FALSE(timed.get());
    // A wait that timed out must not leave its entry in the clock.
    EXPECT_EQ(sys::clock_waiter_count(), 0u);

    holder.release();
    EXPECT_TRUE(lock.Lock());
    EXPECT_TRUE(lock.Unlock());
}

TEST_F(NamedLockTest, ReleasedWhenTheHoldingProcessEnds)
{
    HolderProcess holder(kName, false);
    ASSERT_TRUE(holder.taken());
    sys::NamedLock lock(kName);
    EXPECT_FALSE(lock.TryLock());
    holder.release(); // ends without unlocking
    EXPECT_TRUE(lock.TryLock());
    EXPECT_TRUE(lock.Unlock());
}

TEST_F(NamedLockTest, SingleInstanceDetectsTheRunningOne)
{
    {
        // The inner block ends both objects before the name is tried again below; a second object
        // in the same process counts as a running instance too.
        sys::SingleInstance first(kName);
        EXPECT_FALSE(first.AlreadyRunning());

        sys::SingleInstance second(kName);
        EXPECT_TRUE(second.AlreadyRunning());
        EXPECT_EQ(sys::GetLastError(), sys::ERROR_ALREADY_EXISTS);

        EXPECT_EQ(in_child([] { return sys::SingleInstance(kName).AlreadyRunning() ? 1 : 0; }), 1);
    }
    sys::SingleInstance after(kName);
    EXPECT_FALSE(after.AlreadyRunning());
    EXPECT_EQ(in_child([] { return sys::SingleInstance(kName).AlreadyRunning() ? 1 : 0; }), 1);
}

TEST_F(NamedLockTest, NoRuntimeDirectoryMakesNoLock)
{
    // An ordinary file stands where a folder is needed, so the runtime directory cannot be made.
    const std::string blocker = (dir_.path() / "file").string();
    kr7test::write_bytes(blocker, "x");
    setenv("KR7_RUNTIME_DIR", (blocker + "/sub").c_str(), 1);

    sys::NamedLock lock(kName);
    EXPECT_FALSE(lock.IsValid());
    EXPECT_FALSE(lock.Lock());
    EXPECT_FALSE(lock.Unlock());

    sys::SingleInstance instance(kName);
    // With no lock to be had the answer is "already running", so a program does not start
    // unguarded. The error code tells this apart from a real second instance.
    EXPECT_TRUE(instance.AlreadyRunning());
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_PATH_NOT_FOUND);

    sys::NamedLock unnamed("");
    EXPECT_FALSE(unnamed.IsValid());
}

} // namespace
