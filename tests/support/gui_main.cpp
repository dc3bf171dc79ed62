// Window-side test programs need a QApplication; they run on the offscreen
// platform unless QT_QPA_PLATFORM names another. The hooks between the
// window layers are filled as the program fills them.
#include "app/gui/windowhooks.h"
#include "platform/gui/qtlocale.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    kr7_restore_numeric_locale();
    InstallWindowHooks();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
