/*
 * Checks who receives a restart request: an installed runner replaces the built-in one until
 * nullptr is set, and restart_system asks the gate before it calls the runner. The built-in
 * runner's starting of programs is tested too.
 */
#include "platform/sys/systemrunner.h"

#include <gtest/gtest.h>

namespace
{

class CountingRunner : public sys::SystemRunner
{
  public:
    // Counts the call and reports success, as the raised count is above zero.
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

bool Instrument()
{
    return true;
}
bool Pc()
{
    return false;
}

TEST(SystemRunnerTest, ARestartReachesTheRunnerOnlyWhenTheGateAllowsIt)
{
    struct Case {
        sys::RestartGate gate;
        int restarts;
    };
    CountingRunner runner;
    sys::set_system_runner(&runner);
    // A missing gate refuses just like one that returns false; Instrument alone lets the restart
    // through.
    for (const Case c : {Case{nullptr, 0}, Case{&Pc, 0}, Case{&Instrument, 1}}) {
        runner.restarts = 0;
        sys::set_restart_gate(c.gate);
        EXPECT_EQ(sys::restart_system(L"test"), c.restarts == 1);
        EXPECT_EQ(sys::restart_refused(), c.restarts == 0);
        EXPECT_EQ(runner.restarts, c.restarts);
    }
    sys::set_restart_gate(nullptr);
    // The runner is a local object, so it must be uninstalled before the test returns.
    sys::set_system_runner(nullptr);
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
