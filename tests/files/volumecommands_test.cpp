/*
 * Drives RunVolumeCommandFiles on temporary folders with a scripted user in place of the real
 * dialogs. The answers are queued before the run and used up in the order of the questions.
 * Afterwards the tests compare the recorded questions and notes, the captured log and the files
 * left on disk, so they cover both what was said and what was done.
 */
#include "files/volumecommands.h"

#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class ScriptedUi : public VolumeCommandUi
{
  public:
    bool AskYesNo(const std::wstring& text) override
    {
        questions.push_back(text);
        // With no answers left the reply is no, so an unplanned question neither runs nor deletes
        // a file but still shows up in the list of questions.
        const bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    void ShowOk(const std::wstring& text, const std::wstring&) override { notes.push_back(text); }
    void HideMainWindow() override { ++hidden; }

    std::deque<bool> answers;
    std::vector<std::wstring> questions;
    std::vector<std::wstring> notes;
    int hidden = 0;
};

std::wstring wide(const fs::path& p)
{
    return sys::utf8_to_wide(p.string());
}

// A command file that writes its arguments, one a line, beside itself.
void WriteCommandFile(const fs::path& file, int exitCode)
{
    // The quoted "$@" keeps an argument with a space on one line, so args.txt shows exactly how
    // the arguments were split.
    kr7test::write_bytes(file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit " +
                                   std::to_string(exitCode) + "\n");
    fs::permissions(file, fs::perms::owner_all);
}

TEST(VolumeCommands, RunsWithAnArgumentVectorOnlyWhenAllowed)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    const fs::path root = dir / "KR7 DISC 'x'";
    fs::create_directory(root);
    // A name that a shell would split into a second command.
    const std::string trap = "OnStartup1;touch pwned;.bat";
    WriteCommandFile(root / trap, 3);
    WriteCommandFile(root / "OnStartup2.bat", 0);
    // Does not match OnStartup*.bat, so it must cause no question and stay on disk.
    kr7test::write_bytes(root / "OnButton1.bat", "");

    ScriptedUi ui;
    ui.answers = {true, true, false, false}; // run and delete the first; neither the second
    RunVolumeCommandFiles(wide(root), L"OnStartup*.bat", L"/data dir", L"/install", ui);

    EXPECT_EQ(ui.questions,
              (std::vector<std::wstring>{L"Execute \"" + sys::utf8_to_wide(trap) + L"\"?",
                                         L"Delete \"" + sys::utf8_to_wide(trap) + L"\"?",
                                         L"Execute \"OnStartup2.bat\"?", L"Delete \"OnStartup2.bat\"?"}));
    EXPECT_EQ(kr7test::read_bytes(root / "args.txt"), root.string() + "\n/data dir\n/install\n");
    EXPECT_FALSE(fs::exists(root / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // A touch started through a shell would write to its working directory, so each likely folder
    // is checked.
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(fs::exists(root / trap));
    EXPECT_TRUE(fs::exists(root / "OnStartup2.bat"));
    EXPECT_TRUE(fs::exists(root / "OnButton1.bat"));
    // Two files matched but one was run, and the window was hidden once.
    EXPECT_EQ(ui.hidden, 1);
    ASSERT_EQ(ui.notes.size(), 1u);
    EXPECT_EQ(ui.notes[0], L"\"" + sys::utf8_to_wide(trap) + L"\" returned 3");
    EXPECT_EQ(log.Count("\"OnStartup2.bat\" not executed"), 1);
    EXPECT_EQ(log.Count("Successfully deleted"), 1);
}

TEST(VolumeCommands, AFileThatCannotBeStartedReportsMinusOne)
{
    MainLogCapture log;
    kr7test::TempDir dir;
    kr7test::write_bytes(dir / "OnButton1.cmd", "not a program");
    // Without the execute permission the start itself fails, although the user agreed to it.
    fs::permissions(dir / "OnButton1.cmd", fs::perms::owner_read | fs::perms::owner_write);
    ScriptedUi ui;
    ui.answers = {true, false};
    RunVolumeCommandFiles(wide(dir.path()), L"OnButton*.cmd", L"d", L"i", ui);
    ASSERT_EQ(ui.notes.size(), 1u);
    EXPECT_EQ(ui.notes[0], L"\"OnButton1.cmd\" returned -1");
    EXPECT_TRUE(fs::exists(dir / "OnButton1.cmd"));
}

} // namespace
