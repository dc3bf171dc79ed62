// The test helper that sends the main log into a temporary folder: when it
// ends, the log goes back to the enclosing capture or to no file, and never
// tries to open a file in the folder removed with it.

#include "core/log/logger.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(MainLogCapture, AnEndedCaptureHandsTheLogBackAndLeavesNothingPointingIntoItsRemovedFolder)
{
    std::filesystem::path innerFolder;
    {
        MainLogCapture outer;
        {
            MainLogCapture inner;
            MainLog.Log(0, L"a line while the inner capture lives");
            EXPECT_EQ(inner.Count("a line while the inner capture lives"), 1);
            innerFolder = std::filesystem::path(MainLog.CurrentPath()).parent_path();
        }
        ASSERT_FALSE(std::filesystem::exists(innerFolder));
        // The enclosing capture has the log again: its lines are written
        // where it reads them, without an error.
        MainLog.Log(0, L"a line after the inner capture ended");
        EXPECT_EQ(outer.Count("a line after the inner capture ended"), 1);
        EXPECT_EQ(outer.Count("a line while the inner capture lives"), 0);
        EXPECT_EQ(outer.Count("Error while"), 0);
        EXPECT_EQ(MainLog.LastErrorText(), "");
    }
    // No capture left: a line is dropped quietly instead of reporting that
    // a file in a removed folder cannot be opened.
    const int32_t level = MainLog.GetLevel();
    MainLog.SetLevel(9);
    testing::internal::CaptureStderr();
    MainLog.Log(0, L"a line with no capture");
    const std::string printed = testing::internal::GetCapturedStderr();
    MainLog.SetLevel(level);
    EXPECT_EQ(printed.find("Error while opening log file"), std::string::npos) << printed;
    EXPECT_EQ(MainLog.LastErrorText(), "");
}
