/*
 * Checks named shared memory from creation to removal, and the large buffers that are reused by
 * size. A handle creates or opens an object by name, a view then maps it, and the tests compare
 * what two mappings, two processes or a removed name still show. Failed calls are checked through
 * GetLastError as well as by their result. The fixture supplies the name and removes it after each
 * test.
 */
#include "platform/sys/sharedmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/winerror.h"

namespace
{

using sys::SharedMemoryHandle;
using sys::SharedMemoryView;
using sys::ShmAccess;

// A name of this test process alone, removed again after the test.
class SharedMemTest : public testing::Test
{
  protected:
    // The process id keeps parallel runs apart and the test's name keeps tests apart, so an object
    // left by one cannot make another's Create fail.
    SharedMemTest()
        : name_("Global\\kr7test-shm-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name())
    {
    }
    void TearDown() override { SharedMemoryHandle::Unlink(name_); }

    std::string name_;
};

TEST(SharedMemName, SanitisedWithALeadingSlash)
{
    EXPECT_EQ(sys::shm_object_name("Global\\SharedBrenkData-x1"), "/Global_SharedBrenkData-x1");
    // A slash inside the name is escaped, as a portable POSIX object name has a slash at its start
    // alone. An empty name stays empty instead of becoming "/".
    EXPECT_EQ(sys::shm_object_name("a/b"), "/a%2Fb");
    EXPECT_EQ(sys::shm_object_name(""), "");
}

TEST_F(SharedMemTest, CreatedZeroFilledWithMode0600)
{
    EXPECT_FALSE(SharedMemoryHandle::Exists(name_));
    SharedMemoryHandle handle;
    // Twelve bytes more than 4096, so a size rounded up to whole pages would fail the checks
    // below.
    ASSERT_TRUE(handle.Create(name_, 4096 + 12));
    EXPECT_TRUE(SharedMemoryHandle::Exists(name_));
    EXPECT_EQ(handle.Size(), 4096u + 12u);

    struct stat st {
    };
    ASSERT_EQ(fstat(handle.fd(), &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear
    // too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    SharedMemoryView view;
    ASSERT_TRUE(view.Map(handle, ShmAccess::Read));
    ASSERT_EQ(view.size(), 4096u + 12u);
    const auto* bytes = static_cast<const unsigned char*>(view.data());
    EXPECT_TRUE(std::all_of(bytes, bytes + view.size(), [](unsigned char b) { return b == 0; }));
}

TEST_F(SharedMemTest, CreateDoesNotTakeOverAnExistingObject)
{
    SharedMemoryHandle first;
    ASSERT_TRUE(first.Create(name_, 64));
    SharedMemoryHandle second;
    EXPECT_FALSE(second.Create(name_, 128));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(first.Size(), 64u);
}

TEST_F(SharedMemTest, OpeningAMissingObjectFails)
{
    SharedMemoryHandle handle;
    EXPECT_FALSE(handle.Open(name_, ShmAccess::Read));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_FILE_NOT_FOUND);
    // A size of zero is refused, and the refused call must not leave the name behind.
    EXPECT_FALSE(handle.Create(name_, 0));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SharedMemoryHandle::Exists(name_));
}

TEST_F(SharedMemTest, WrittenInOneMappingReadInAnother)
{
    SharedMemoryHandle writer;
    ASSERT_TRUE(writer.Create(name_, 100));
    SharedMemoryView write_view;
    ASSERT_TRUE(write_view.Map(writer, ShmAccess::ReadWrite));

    SharedMemoryHandle reader;
    ASSERT_TRUE(reader.Open(name_, ShmAccess::Read));
    EXPECT_EQ(reader.Size(), 100u);
    SharedMemoryView read_view;
    // Maps 16 of the 100 bytes; without a length, Map covers the whole object. The view exists
    // before the write below, so the bytes must come through shared memory and not from a copy
    // made while mapping.
    ASSERT_TRUE(read_view.Map(reader, ShmAccess::Read, 16));

    std::memcpy(write_view.data(), "shared bytes", 12);
    EXPECT_EQ(std::memcmp(read_view.data(), "shared bytes", 12), 0);
}

TEST_F(SharedMemTest, WrittenByAnotherProcess)
{
    SharedMemoryHandle handle;
    ASSERT_TRUE(handle.Create(name_, 32));
    const pid_t pid = fork();
    // The child opens the object by name instead of using the handle it inherited. It leaves
    // through _exit, which skips the rest of the test run and the fixture's TearDown, so the name
    // is not removed under the parent.
    if (pid == 0) {
        SharedMemoryHandle child;
        SharedMemoryView view;
        if (!child.Open(name_, ShmAccess::ReadWrite) || !view.Map(child, ShmAccess::ReadWrite))
            _exit(1);
        std::memcpy(view.data(), "from the child", 14);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something just for a child that ended normally, so this is checked
    // first; code 1 says that opening or mapping failed.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    SharedMemoryView view;
    ASSERT_TRUE(view.Map(handle, ShmAccess::Read));
    EXPECT_EQ(std::memcmp(view.data(), "from the child", 14), 0);
}

TEST_F(SharedMemTest, MappingsAreChecked)
{
    SharedMemoryHandle handle;
    ASSERT_TRUE(handle.Create(name_, 64));
    SharedMemoryHandle read_only;
    ASSERT_TRUE(read_only.Open(name_, ShmAccess::Read));

    SharedMemoryView view;
    // A view cannot have more access than its handle was opened with.
    EXPECT_FALSE(view.Map(read_only, ShmAccess::ReadWrite));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_ACCESS_DENIED);
    // Memory past the object's end would fault when touched.
    EXPECT_FALSE(view.Map(handle, ShmAccess::Read, 65));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(view.Map(SharedMemoryHandle(), ShmAccess::Read));
    EXPECT_FALSE(view.IsMapped());
}

TEST_F(SharedMemTest, UnlinkRemovesTheNameButNotTheMapping)
{
    SharedMemoryHandle handle;
    ASSERT_TRUE(handle.Create(name_, 16));
    SharedMemoryView view;
    ASSERT_TRUE(view.Map(handle, ShmAccess::ReadWrite));
    static_cast<char*>(view.data())[0] = 'k';

    ASSERT_TRUE(SharedMemoryHandle::Unlink(name_));
    // Removal takes away the name at once, while the memory lives on for as long as it is mapped
    // or open. That is why the 'k' is still readable and a second Unlink finds nothing.
    EXPECT_FALSE(SharedMemoryHandle::Exists(name_));
    EXPECT_EQ(static_cast<char*>(view.data())[0], 'k');
    EXPECT_FALSE(SharedMemoryHandle::Unlink(name_));
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_FILE_NOT_FOUND);
}

// A buffer given back is handed out again for the same size, whole and
// writable; buffers alive at once and requests of another size get their
// own memory.
TEST(LargeBuffer, GivenBackIsReusedForTheSameSize)
{
    // Sizes of this test alone: other tests' rings are not kept in these.
    const size_t bytes = (3u << 20) + 7 * 4096;
    const size_t other = bytes + 4096;
    uint8_t* first = sys::AllocLargeBuffer(bytes);
    uint8_t* second = sys::AllocLargeBuffer(bytes);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // A pattern other than the 0xA5 written later, so bytes left over from this use cannot pass
    // that check.
    std::memset(first, 0x5A, bytes);
    sys::FreeLargeBuffer(first, bytes);

    // Requested while first lies free: handing that one out would give 4096 bytes too few.
    uint8_t* third = sys::AllocLargeBuffer(other);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    uint8_t* again = sys::AllocLargeBuffer(bytes);
    // second is still in use, so first is the one free buffer of this size.
    EXPECT_EQ(again, first);
    // Every byte is there to be written and read again.
    std::memset(again, 0xA5, bytes);
    EXPECT_TRUE(std::all_of(again, again + bytes, [](uint8_t b) { return b == 0xA5; }));

    sys::FreeLargeBuffer(again, bytes);
    sys::FreeLargeBuffer(second, bytes);
    sys::FreeLargeBuffer(third, other);
}

} // namespace
