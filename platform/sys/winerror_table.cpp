#include "platform/sys/winerror_table.h"

#include <cerrno>

#include "platform/sys/winerror.h"

namespace sys::detail
{

namespace
{

// errno -> the Win32 code the same failure gives on Windows. EEXIST is the
// file case (80); making a directory that exists (183) is told apart by the
// caller.
constexpr ErrnoMapping kErrnoMappings[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {EROFS, ERROR_WRITE_PROTECT},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {EIO, ERROR_IO_DEVICE},
    // Too many levels of symbolic links (a link loop).
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    // A name that holds no regular file where one is read (a named pipe, a
    // device): the file layer's refusal (wholefile.h kNotRegularFile).
    {EMEDIUMTYPE, ERROR_BAD_FILE_TYPE},
};

// The system's English messages of the codes the program meets.
constexpr ErrorText kErrorTexts[] = {
    {0, L"The operation completed successfully."},
    {2, L"The system cannot find the file specified."},
    {3, L"The system cannot find the path specified."},
    {4, L"The system cannot open the file."},
    {5, L"Access is denied."},
    {6, L"The handle is invalid."},
    {8, L"Not enough memory resources are available to process this command."},
    {17, L"The system cannot move the file to a different disk drive."},
    {19, L"The media is write protected."},
    {29, L"The system cannot write to the specified device."},
    {30, L"The system cannot read from the specified device."},
    {31, L"A device attached to the system is not functioning."},
    {32, L"The process cannot access the file because it is being used by another process."},
    {38, L"Reached the end of the file."},
    {50, L"The request is not supported."},
    {80, L"The file exists."},
    {87, L"The parameter is incorrect."},
    {109, L"The pipe has been ended."},
    {112, L"There is not enough space on the disk."},
    {123, L"The filename, directory name, or volume label syntax is incorrect."},
    {145, L"The directory is not empty."},
    {170, L"The requested resource is in use."},
    {183, L"Cannot create a file when that file already exists."},
    {206, L"The filename or extension is too long."},
    {222, L"The file type being saved or retrieved has been blocked."},
    {223, L"The file size exceeds the limit allowed and cannot be saved."},
    {258, L"The wait operation timed out."},
    {288, L"Attempt to release mutex not owned by caller."},
    {995, L"The I/O operation has been aborted because of either a thread exit or an application request."},
    {1117, L"The request could not be performed because of an I/O device error."},
    {1460, L"This operation returned because the timeout period expired."},
    {1921, L"The name of the file cannot be resolved by the system."},
};

} // namespace

std::span<const ErrnoMapping> errno_mappings()
{
    return kErrnoMappings;
}

std::span<const ErrorText> error_texts()
{
    return kErrorTexts;
}

} // namespace sys::detail
