/*
 * Builds a FILETIME from separate calendar fields for tests that need a fixed moment. A failed
 * conversion marks the running test as failed but does not stop it, so the caller still gets a
 * value back.
 */
#pragma once
// The FILETIME of calendar fields, without any time-zone change.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sys/wintime.h"

namespace kr7test
{

inline sys::FILETIME calendar_time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour,
                                   uint16_t minute, uint16_t second, uint16_t milliseconds)
{
    sys::SYSTEMTIME st;
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    st.wMilliseconds = milliseconds;
    sys::FILETIME ft{};
    EXPECT_TRUE(sys::SystemTimeToFileTime(st, ft));
    return ft;
}

} // namespace kr7test
