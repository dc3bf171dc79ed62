#include "files/gui/volumecommanddlg.h"

#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "tests/support/fixtures.h"
#include "tests/support/mainlog_capture.h"
#include "tests/ui/dialog_script.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/softkeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

// A command file that writes its arguments, one a line, beside itself.
void WriteCommandFile(const fs::path& file, int exitCode)
{
    kr7test::write_bytes(file, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit " +
                                   std::to_string(exitCode) + "\n");
    fs::permissions(file, fs::perms::owner_all);
}

// The runner's questions and notes as message boxes answered on the soft
// keys: Yes runs and deletes, No leaves the file where it is; the main
// window hidden for the run is shown again.
TEST(VolumeCommandDialogs, MessageBoxesAnswerTheRunnerAndTheMainWindowComesBack)
{
    uitest::UiEnvironment env(2);
    SoftKeys::BuildPanel();
    MainLogCapture log;
    kr7test::TempDir dir;
    const fs::path root = dir / "disc";
    fs::create_directory(root);
    WriteCommandFile(root / "OnStartup1.bat", 4);
    WriteCommandFile(root / "OnStartup2.bat", 0);
    CWnd* mainWindow = AfxGetMainWnd();
    mainWindow->ShowWindow(SW_SHOW);

    uitest::DialogScript script;
    // First file: Yes (run), OK (its exit note), Yes (delete); second: No, No.
    script.key(VK_F2).key(VK_F2).key(VK_F2).key(VK_F3).key(VK_F3).start();
    VolumeCommandDialogs dialogs(mainWindow);
    RunVolumeCommandFiles(sys::utf8_to_wide(root.string()), L"OnStartup*.bat", L"/data", L"/install",
                          dialogs);

    EXPECT_TRUE(script.finished());
    EXPECT_EQ(kr7test::read_bytes(root / "args.txt"), root.string() + "\n/data\n/install\n");
    EXPECT_FALSE(fs::exists(root / "OnStartup1.bat"));
    EXPECT_TRUE(fs::exists(root / "OnStartup2.bat"));
    EXPECT_EQ(log.Count("\"OnStartup1.bat\" returned 4"), 1);
    EXPECT_EQ(log.Count("\"OnStartup2.bat\" not executed"), 1);
    EXPECT_TRUE(mainWindow->IsWindowVisible());
    SoftKeys::DestroyPanel();
    SoftKeys::Reset();
}

} // namespace
