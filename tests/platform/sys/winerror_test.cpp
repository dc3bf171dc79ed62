/*
 * Checks the Win32 error layer: the translation from errno to Win32 codes, the last-error value
 * and the English text of each code. The last error is state kept per thread, so one test starts a
 * second thread and compares what each side sees. The other tests are table loops that carry on
 * after a mismatch, so one run reports every wrong entry.
 */
#include "platform/sys/winerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace
{

// Several errno values may share a code: EACCES and EPERM both give 5, ENOSPC and EDQUOT both 112.
// The mapping therefore cannot be turned back into an errno. Unlisted values, negative ones
// included, end at 31.
TEST(WinErrorErrno, MapsEachErrnoToItsWin32Code)
{
    struct Case {
        int err;
        uint32_t code;
    };
    const Case cases[] = {
        {0, 0},
        {ENOENT, 2},
        {ENOTDIR, 3},
        {EACCES, 5},
        {EPERM, 5},
        {EMFILE, 4},
        {EBADF, 6},
        {ENOMEM, 8},
        {EEXIST, 80},
        {EINVAL, 87},
        {EPIPE, 109},
        {ENOSPC, 112},
        {EDQUOT, 112},
        {EFBIG, 223},
        {EROFS, 19},
        {ENAMETOOLONG, 206},
        {ENOTEMPTY, 145},
        {EBUSY, 170},
        {EXDEV, 17},
        {ETIMEDOUT, 1460},
        {EIO, 1117},
        {ELOOP, 1921},
        // Anything else is a general failure.
        {ENOTSOCK, 31},
        {EILSEQ, 31},
        {-1, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys::win32_from_errno(c.err), c.code) << "errno " << c.err;
}

TEST(WinErrorLastError, SetFromErrnoAndKeptPerThread)
{
    // Nothing may stand between this assignment and the next call, since other library calls can
    // change errno.
    errno = ENOSPC;
    EXPECT_EQ(sys::set_last_error_from_errno(), sys::ERROR_DISK_FULL);
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_DISK_FULL);

    // Starts at a value that is neither result, so a thread that never stored anything would not
    // pass for ERROR_SUCCESS.
    uint32_t seen_by_other = 12345;
    std::thread other([&seen_by_other] {
        seen_by_other = sys::GetLastError();
        sys::SetLastError(sys::ERROR_ACCESS_DENIED);
    });
    // The join must come before the checks: it ends the other thread's access to the local
    // variable and makes sure its SetLastError has already happened.
    other.join();
    EXPECT_EQ(seen_by_other, sys::ERROR_SUCCESS);
    EXPECT_EQ(sys::GetLastError(), sys::ERROR_DISK_FULL);
    // The value outlives the test on this thread, so it is cleared for the tests that follow.
    sys::SetLastError(sys::ERROR_SUCCESS);
}

TEST(WinErrorText, StandardEnglishTexts)
{
    struct Case {
        uint32_t code;
        const wchar_t* text;
    };
    // Codes 80 and 183 both concern an existing file but have different texts. A code without a
    // text, such as 12345, gives an empty string rather than a placeholder.
    const Case cases[] = {
        {2, L"The system cannot find the file specified."},
        {3, L"The system cannot find the path specified."},
        {5, L"Access is denied."},
        {80, L"The file exists."},
        {112, L"There is not enough space on the disk."},
        {123, L"The filename, directory name, or volume label syntax is incorrect."},
        {183, L"Cannot create a file when that file already exists."},
        {1921, L"The name of the file cannot be resolved by the system."},
        {12345, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys::system_error_text(c.code), c.text) << c.code;
}

TEST(WinErrorText, EveryNamedCodeHasOneLineOfText)
{
    // The list is kept by hand: a newly named code is checked only once it is added here.
    const uint32_t named[] = {
        sys::ERROR_SUCCESS,           sys::ERROR_FILE_NOT_FOUND,
        sys::ERROR_PATH_NOT_FOUND,    sys::ERROR_TOO_MANY_OPEN_FILES,
        sys::ERROR_ACCESS_DENIED,     sys::ERROR_INVALID_HANDLE,
        sys::ERROR_NOT_ENOUGH_MEMORY, sys::ERROR_NOT_SAME_DEVICE,
        sys::ERROR_WRITE_PROTECT,     sys::ERROR_WRITE_FAULT,
        sys::ERROR_READ_FAULT,        sys::ERROR_GEN_FAILURE,
        sys::ERROR_SHARING_VIOLATION, sys::ERROR_HANDLE_EOF,
        sys::ERROR_NOT_SUPPORTED,     sys::ERROR_FILE_EXISTS,
        sys::ERROR_INVALID_PARAMETER, sys::ERROR_BROKEN_PIPE,
        sys::ERROR_DISK_FULL,         sys::ERROR_INVALID_NAME,
        sys::ERROR_DIR_NOT_EMPTY,     sys::ERROR_BUSY,
        sys::ERROR_ALREADY_EXISTS,    sys::ERROR_FILENAME_EXCED_RANGE,
        sys::ERROR_FILE_TOO_LARGE,    sys::ERROR_NOT_OWNER,
        sys::ERROR_OPERATION_ABORTED, sys::ERROR_IO_DEVICE,
        sys::ERROR_TIMEOUT,
    };
    for (uint32_t code : named) {
        const std::wstring text = sys::system_error_text(code);
        // An empty text is reported and skipped, because back() below is undefined on an empty
        // string.
        if (text.empty()) {
            ADD_FAILURE() << "no text for " << code;
            continue;
        }
        EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << code;
        EXPECT_EQ(text.back(), L'.') << code;
    }
}

} // namespace
