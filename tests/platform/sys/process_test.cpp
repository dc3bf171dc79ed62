#include "platform/sys/process.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(Process, ProgramFileAndFolder)
{
    const std::wstring file = sys::module_file_name();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.front(), L'/');
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(file)));
    EXPECT_EQ(std::filesystem::path(file).filename(), "test_platform_sys");

    const std::wstring folder = sys::module_folder();
    EXPECT_EQ(folder + L"/test_platform_sys", file);
}
