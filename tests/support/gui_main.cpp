// Window-side test programs need a QApplication; they run on the offscreen
// platform unless QT_QPA_PLATFORM names another. The hooks between the
// window layers are filled as the program fills them. Each test keeps a log
// of the texts drawn, against which every picture it takes is checked. A
// modal window that no script answers fails the test that left it open
// (ModalWatch) instead of holding the program until its time limit.
#include "app/gui/windowhooks.h"
#include "platform/gui/qtlocale.h"

#include "kr7_test_paths.h"
#include "tests/ui/modal_watch.h"
#include "tests/ui/screenshot.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv)
{
    // The offscreen screen of the tests holds every layout's window at its
    // full size. A plain "offscreen" from the caller's shell gets the same
    // screen: the platform's own, 800 pixels wide, would cut the larger
    // layouts' windows and change their pages. Another platform, or
    // offscreen with options of its own, stays as named.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0' || std::string(platform) == "offscreen")
        setenv("QT_QPA_PLATFORM",
               ("offscreen:configfile=" + std::string(KR7_FIXTURES_DIR) + "/../support/offscreen_screen.json")
                   .c_str(),
               1);
    QApplication app(argc, argv);
    kr7_restore_numeric_locale();
    InstallWindowHooks();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new uitest::ScreenshotTextLog);
    uitest::ModalWatch modalWatch;
    return RUN_ALL_TESTS();
}
