/*
 * Exercises a named memory block that several processes share, looking at it from three sides:
 * through SharedMemory objects, through a raw mapping of the same name, and from forked children.
 * The block starts with three 32-bit little-endian fields, a valid flag, the capacity and the
 * length of the record, and the data follows at byte 12. Objects with the same suffix meet in the
 * same block, and a named lock goes with it. The block lives until its last holder lets go.
 */
#include "app/sharedmemory.h"

#include "platform/sys/namedlock.h"
#include "platform/sys/sharedmem.h"
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Blocks get names of their own per process and test; the named locks go
// into a temporary runtime folder.
class SharedMemoryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        static int counter = 0;
        // The process id separates parallel test runs, the counter separates the tests within one
        // run.
        suffix = "test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        if (const char* old = std::getenv("KR7_RUNTIME_DIR"))
            savedRuntimeDir = old;
        setenv("KR7_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    void TearDown() override
    {
        // A shared memory name outlives the process, so a failed test could otherwise leave its
        // block in the system.
        sys::SharedMemoryHandle::Unlink(blockName()); // in case a test left it behind
        // An empty string stands for a variable that was not set, so it is removed again instead
        // of being set to nothing.
        if (savedRuntimeDir.empty())
            unsetenv("KR7_RUNTIME_DIR");
        else
            setenv("KR7_RUNTIME_DIR", savedRuntimeDir.c_str(), 1);
    }

    // Both names have to match what SharedMemory builds from the suffix; the raw access and the
    // lock checks depend on it.
    std::string blockName() const { return "Global\\SharedBrenkData-" + suffix; }
    std::string mutexName() const { return "Global\\SharedBrenkMutex-" + suffix; }

    // The block as raw bytes, as another program sees it.
    struct Raw {
        sys::SharedMemoryHandle handle;
        // Declared after the handle, so the view is destroyed before the handle it was mapped
        // from.
        sys::SharedMemoryView view;
        uint8_t* bytes() const { return static_cast<uint8_t*>(view.data()); }
    };
    bool openRaw(Raw& raw) const
    {
        return raw.handle.Open(blockName(), sys::ShmAccess::ReadWrite) &&
               raw.view.Map(raw.handle, sys::ShmAccess::ReadWrite);
    }
    static int32_t field(const Raw& raw, int offset)
    {
        const uint8_t* p = raw.bytes() + offset;
        // The top byte is shifted as unsigned, because a value of 128 or more shifted by 24 does
        // not fit a signed int. The bytes 100, 0, 0, 0 give 100.
        return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    static void setField(Raw& raw, int offset, int32_t value)
    {
        // Taken as unsigned so that negative values shift cleanly: -1 is written as four bytes of
        // 255, and 21 as 21, 0, 0, 0.
        const auto v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            raw.bytes()[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }

    // Runs `body` in a forked process; its result becomes the exit status,
    // which is returned (0: every check in the child passed).
    template <typename Body> static int inChild(Body body)
    {
        // The child leaves by _exit, so objects copied from the parent are not destroyed there and
        // cannot release the parent's block. A failed EXPECT in the child would not reach the
        // parent's report, which is why the bodies return numbers instead.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body());
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return -1;
        // Negative results lie outside the range of exit statuses: -1 if the child could not be
        // started or waited for, -2 if it did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

    kr7test::TempDir runtime;
    std::string savedRuntimeDir;
    std::string suffix;
};

TEST_F(SharedMemoryTest, CreatedBlockHasTheLittleEndianHeaderAndOwnerOnlyMode)
{
    SharedMemory block(suffix);
    ASSERT_TRUE(block.Create(100));
    EXPECT_EQ(block.GetAccess(), SharedMemory::AccessReadWrite);
    EXPECT_TRUE(block.IsValid());
    EXPECT_EQ(block.GetCapacity(), 100);
    EXPECT_EQ(block.GetLength(), 0);
    const std::string record(40, 'r');
    ASSERT_TRUE(block.Write(record.data(), 40));

    Raw raw;
    ASSERT_TRUE(openRaw(raw));
    // 12 bytes of header and 100 of capacity.
    ASSERT_EQ(raw.view.size(), 112u);
    // Valid flag 1, capacity 100, record length 40, each with its low byte first.
    const uint8_t header[12] = {1, 0, 0, 0, 100, 0, 0, 0, 40, 0, 0, 0};
    EXPECT_EQ(std::memcmp(raw.bytes(), header, 12), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw.bytes()) + 12, 40), record);
    EXPECT_EQ(raw.bytes()[12 + 40], 0); // the rest stays zero-filled

    struct stat st {
    };
    ASSERT_EQ(fstat(raw.handle.fd(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(sys::named_lock_path(mutexName()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SharedMemoryTest, MissingBlockReportsFailureEverywhere)
{
    // Building the object does not create a block; that takes Create. Until then the queries
    // answer with false, 0 or null, and a failed Open leaves the object unmapped.
    SharedMemory block(suffix);
    EXPECT_FALSE(block.Exists());
    EXPECT_FALSE(block.IsValid());
    EXPECT_EQ(block.GetCapacity(), 0);
    EXPECT_EQ(block.GetLength(), 0);
    EXPECT_FALSE(block.Open(SharedMemory::AccessRead, true));
    EXPECT_FALSE(block.Invalidate());
    EXPECT_EQ(block.Data(), nullptr);
    char buffer[4];
    int32_t length = 4;
    EXPECT_FALSE(block.Read(buffer, length));
    EXPECT_FALSE(block.Write(buffer, 4));
    EXPECT_EQ(block.GetAccess(), SharedMemory::NotMapped);
}

TEST_F(SharedMemoryTest, SecondProcessAttachesOnlyWithTheSameCapacity)
{
    SharedMemory creator(suffix);
    ASSERT_TRUE(creator.Create(100));
    ASSERT_TRUE(creator.Write("abcd", 4));

    // The numbers returned tell which step failed. The objects are local to the body, so they
    // release their hold when it returns, before the child exits.
    const int child = inChild([this] {
        SharedMemory same(suffix);
        if (!same.Create(100) || same.GetAccess() != SharedMemory::AccessReadWrite)
            return 1;
        char buffer[8] = {};
        int32_t length = 8;
        if (!same.Read(buffer, length) || length != 4 || std::memcmp(buffer, "abcd", 4) != 0)
            return 2;
        SharedMemory other(suffix);
        // The capacity belongs to the existing block. Asking for 200 where 100 is in use is
        // refused and does not resize it.
        if (other.Create(200) || other.GetAccess() != SharedMemory::NotMapped)
            return 3;
        return 0;
    });
    EXPECT_EQ(child, 0);
    // The child's objects are gone; the block stays for its creator.
    EXPECT_TRUE(creator.IsValid());
    EXPECT_EQ(creator.GetLength(), 4);
}

TEST_F(SharedMemoryTest, InvalidateInOneProcessFailsReadInTheOther)
{
    SharedMemory creator(suffix);
    ASSERT_TRUE(creator.Create(100));
    const std::string record(40, 'x');
    ASSERT_TRUE(creator.Write(record.data(), 40));
    SharedMemory reader(suffix);
    ASSERT_TRUE(reader.Open(SharedMemory::AccessRead, false));

    const int child = inChild([this] {
        SharedMemory other(suffix);
        return other.Invalidate() ? 0 : 1;
    });
    ASSERT_EQ(child, 0);

    char buffer[40];
    // Length goes in as the size of the buffer and comes out as the number of bytes copied, which
    // is 0 after a failure.
    int32_t length = 40;
    EXPECT_FALSE(reader.Read(buffer, length));
    EXPECT_EQ(length, 0);
    // A read that meets an invalid block also drops the mapping, so the reader has to open it
    // again before the next attempt.
    EXPECT_EQ(reader.GetAccess(), SharedMemory::NotMapped);

    // Opening without markValid refuses the invalid block; with it, the
    // block is valid again.
    EXPECT_FALSE(reader.Open(SharedMemory::AccessRead, false));
    EXPECT_EQ(reader.GetAccess(), SharedMemory::NotMapped);
    // Marking the block valid sets the flag and leaves the rest, so the record length of 40 from
    // before is back in force.
    ASSERT_TRUE(reader.Open(SharedMemory::AccessReadWrite, true));
    EXPECT_TRUE(creator.IsValid());
    EXPECT_EQ(creator.GetLength(), 40);
}

TEST_F(SharedMemoryTest, WriteOfExactlyTheCapacitySucceedsOneByteMoreFails)
{
    SharedMemory block(suffix);
    ASSERT_TRUE(block.Create(100));
    // One byte more than the capacity, so the same string serves for the largest record that fits
    // and the first that does not. The refused writes leave the stored length at 100.
    const std::string data(101, 'd');
    EXPECT_TRUE(block.Write(data.data(), 100));
    EXPECT_EQ(block.GetLength(), 100);
    EXPECT_FALSE(block.Write(data.data(), 101));
    EXPECT_FALSE(block.Write(data.data(), -1));
    EXPECT_EQ(block.GetLength(), 100);
}

TEST_F(SharedMemoryTest, ReadOnlyViewRefusesWrite)
{
    SharedMemory creator(suffix);
    ASSERT_TRUE(creator.Create(16));
    SharedMemory reader(suffix);
    ASSERT_TRUE(reader.Open(SharedMemory::AccessRead, false));
    EXPECT_FALSE(reader.Write("abcd", 4));
    EXPECT_EQ(creator.GetLength(), 0);
}

// Record is the number of bytes written, buffer the size the reader claims, and copied the smaller
// of the two.
struct ReadCase {
    int32_t record;
    int32_t buffer;
    int32_t copied;
};

// The base class is already a Test, so the parameter comes from WithParamInterface; TestWithParam
// would bring in a second Test base.
class SharedMemoryReadTest : public SharedMemoryTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(SharedMemoryReadTest, ReadCopiesTheSmallerOfBufferAndRecord)
{
    const ReadCase c = GetParam();
    SharedMemory writer(suffix);
    ASSERT_TRUE(writer.Create(100));
    std::string record;
    // The letters repeat after 26, so a copy from a wrong starting position shows. With 40 written
    // and a buffer of 10, "ABCDEFGHIJ" is expected.
    for (int i = 0; i < c.record; ++i)
        record += static_cast<char>('A' + i % 26);
    ASSERT_TRUE(writer.Write(record.data(), c.record));

    SharedMemory reader(suffix);
    ASSERT_TRUE(reader.Open(SharedMemory::AccessRead, false));
    std::array<char, 64> buffer;
    buffer.fill('#');
    int32_t length = c.buffer;
    ASSERT_TRUE(reader.Read(buffer.data(), length));
    EXPECT_EQ(length, c.copied);
    EXPECT_EQ(std::string(buffer.data(), c.copied), record.substr(0, c.copied));
    // The array is larger than the size claimed, so the byte after the copied part can be checked:
    // it must still hold the fill character.
    EXPECT_EQ(buffer[c.copied], '#');
}

INSTANTIATE_TEST_SUITE_P(Records, SharedMemoryReadTest,
                         ::testing::Values(ReadCase{40, 10, 10}, ReadCase{4, 10, 4}, ReadCase{0, 10, 0}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return "Record" + std::to_string(info.param.record) + "Buffer" +
                                    std::to_string(info.param.buffer);
                         });

class SharedMemoryCorruptLengthTest : public SharedMemoryTest, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(SharedMemoryCorruptLengthTest, StoredLengthOutsideTheCapacityFailsRead)
{
    SharedMemory block(suffix);
    ASSERT_TRUE(block.Create(20));
    ASSERT_TRUE(block.Write("0123456789", 10));
    Raw raw;
    ASSERT_TRUE(openRaw(raw));
    // Offset 8 is the record length. The capacity is 20, so 21 is the first value too large and -1
    // the first too small; the two extremes test the comparison for overflow.
    setField(raw, 8, GetParam());

    std::array<char, 64> buffer;
    buffer.fill('#');
    int32_t length = static_cast<int32_t>(buffer.size());
    EXPECT_FALSE(block.Read(buffer.data(), length));
    EXPECT_EQ(buffer[0], '#'); // nothing copied
}

INSTANTIATE_TEST_SUITE_P(Lengths, SharedMemoryCorruptLengthTest,
                         ::testing::Values(-1, 21, INT32_MIN, INT32_MAX),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // Widened to 64 bits because the smallest 32-bit value has no
                             // positive counterpart in 32 bits. A minus sign is not allowed in a
                             // test name, so -1 becomes "Minus1".
                             const int64_t v = info.param;
                             return (v < 0 ? "Minus" : "Plus") + std::to_string(v < 0 ? -v : v);
                         });

TEST_F(SharedMemoryTest, CorruptCapacityIsNotMapped)
{
    SharedMemory creator(suffix);
    ASSERT_TRUE(creator.Create(20));
    Raw raw;
    ASSERT_TRUE(openRaw(raw));
    // The mapping has 32 bytes. With the header added, -12 would come to 0, 21 to one byte too
    // many, and INT32_MAX would overflow 32-bit arithmetic.
    for (const int32_t capacity : {-12, 21, INT32_MAX}) {
        setField(raw, 4, capacity);
        SharedMemory reader(suffix);
        EXPECT_FALSE(reader.Open(SharedMemory::AccessRead, false)) << capacity;
        EXPECT_EQ(reader.GetAccess(), SharedMemory::NotMapped);
    }
}

TEST_F(SharedMemoryTest, BlockGoesWithItsLastHolder)
{
    {
        SharedMemory first(suffix);
        ASSERT_TRUE(first.Create(100));
        {
            SharedMemory second(suffix);
            ASSERT_TRUE(second.Open(SharedMemory::AccessRead, false));
        }
        // The second object has let go by now, and that must not take the block from the first.
        EXPECT_TRUE(first.Exists()); // still held by the first
        EXPECT_TRUE(sys::SharedMemoryHandle::Exists(blockName()));
    }
    SharedMemory later(suffix);
    EXPECT_FALSE(later.Exists());
    // The name itself is gone from the system, so this is more than the wrapper's own judgement.
    EXPECT_FALSE(sys::SharedMemoryHandle::Exists(blockName()));
    // A new creation may choose another capacity.
    ASSERT_TRUE(later.Create(200));
    EXPECT_EQ(later.GetCapacity(), 200);
}

TEST_F(SharedMemoryTest, BlockLeftByADeadProcessCountsAsGone)
{
    // Leaving by _exit inside the body skips the destructor of the block, as a crash would.
    const int child = inChild([this] {
        SharedMemory block(suffix);
        // Dies without releasing anything.
        _exit(block.Create(100) && block.Write("old", 3) ? 0 : 1);
        return 1;
    });
    ASSERT_EQ(child, 0);
    // The name is still in the system, yet the wrapper reports no block, since no living process
    // holds it. Create then starts afresh with the new capacity and length 0, not the old 3.
    ASSERT_TRUE(sys::SharedMemoryHandle::Exists(blockName()));

    SharedMemory block(suffix);
    EXPECT_FALSE(block.Exists());
    ASSERT_TRUE(block.Create(50));
    EXPECT_EQ(block.GetCapacity(), 50);
    EXPECT_EQ(block.GetLength(), 0);
}

TEST_F(SharedMemoryTest, InvalidateThroughAWritableViewAndDataOfAnInvalidBlock)
{
    SharedMemory holder(suffix);
    ASSERT_TRUE(holder.Create(10));
    SharedMemory writer(suffix);
    ASSERT_TRUE(writer.Open(SharedMemory::AccessWrite, false));
    ASSERT_NE(holder.Data(), nullptr);
    // Invalidating also unmaps the object that did it. The holder keeps its mapping, but Data
    // returns null for as long as the flag is off.
    EXPECT_TRUE(writer.Invalidate());
    EXPECT_EQ(writer.GetAccess(), SharedMemory::NotMapped);
    EXPECT_EQ(holder.Data(), nullptr);
    EXPECT_FALSE(writer.Invalidate());   // already invalid
    EXPECT_EQ(holder.GetCapacity(), 10); // a mapped object reads its header
}

TEST_F(SharedMemoryTest, LockIsTheNamedLockSharedWithOtherProcesses)
{
    SharedMemory block(suffix);
    EXPECT_FALSE(block.Unlock()); // not held
    ASSERT_TRUE(block.Lock());
    // Each Lock needs its own Unlock: two succeed further down and the third reports that nothing
    // is held.
    ASSERT_TRUE(block.Lock()); // recursive for the thread
    const std::string name = mutexName();
    // The child asks as another process, through a lock object of its own, and must be turned away
    // while the parent holds the lock. After the last Unlock the same attempt has to succeed, so
    // the result is reversed there.
    EXPECT_EQ(inChild([&name] { return sys::NamedLock(name).TryLock() ? 1 : 0; }), 0);
    EXPECT_TRUE(block.Unlock());
    EXPECT_TRUE(block.Unlock());
    EXPECT_FALSE(block.Unlock());
    EXPECT_EQ(inChild([&name] { return sys::NamedLock(name).TryLock() ? 0 : 1; }), 0);
}

} // namespace
