/*
 * Keeps one last-error code for each thread and answers both lookups by walking constant tables,
 * where the first matching row wins.
 */
#include "platform/sys/winerror.h"

#include <cerrno>

#include "platform/sys/winerror_table.h"

namespace sys
{

namespace
{

thread_local uint32_t t_last_error = ERROR_SUCCESS;

} // namespace

uint32_t GetLastError()
{
    return t_last_error;
}

void SetLastError(uint32_t code)
{
    t_last_error = code;
}

uint32_t win32_from_errno(int err)
{
    for (const detail::ErrnoMapping& row : detail::errno_mappings()) {
        if (row.err == err)
            return row.code;
    }
    // Zero has a row of its own, so only an unlisted errno gets here, and it never reads as
    // success.
    return ERROR_GEN_FAILURE;
}

uint32_t set_last_error_from_errno()
{
    const uint32_t code = win32_from_errno(errno);
    SetLastError(code);
    return code;
}

std::wstring system_error_text(uint32_t code)
{
    for (const detail::ErrorText& row : detail::error_texts()) {
        if (row.code == code)
            return row.text;
    }
    return {};
}

} // namespace sys
