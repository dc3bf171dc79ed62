#include "platform/sys/systemrunner.h"

#include <gtest/gtest.h>

namespace
{

class CountingRunner : public sys::SystemRunner
{
  public:
    bool RestartSystem(const std::wstring&) override { return ++restarts > 0; }
    bool Start(const std::vector<std::string>&) override { return false; }
    int restarts = 0;
};

TEST(SystemRunnerTest, InstalledRunnerTakesTheRequestsUntilRemoved)
{
    CountingRunner runner;
    sys::set_system_runner(&runner);
    EXPECT_TRUE(sys::system_runner().RestartSystem(L"test"));
    EXPECT_EQ(runner.restarts, 1);
    sys::set_system_runner(nullptr);
    EXPECT_NE(&sys::system_runner(), &runner);
}

TEST(SystemRunnerTest, BuiltInRunnerStartsProgramsWithoutAShell)
{
    sys::SystemRunner& runner = sys::system_runner();
    EXPECT_FALSE(runner.Start({}));
    EXPECT_TRUE(runner.Start({"true"}));
    // A shell line is one program name, not a command.
    EXPECT_FALSE(runner.Start({"true; false"}));
}

} // namespace
