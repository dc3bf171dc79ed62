#include "app/gui/windowhooks.h"

#include "app/gui/aboutdlg.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "ui/dialogs/graphpropertiesdlg.h"
#include "ui/pages/screen.h"

void InstallWindowHooks()
{
    InstallGraphPropertiesDialog();
    InstallAboutDialog();
    Screen::InstallCalculator(RunCalculatorMenu);
}
