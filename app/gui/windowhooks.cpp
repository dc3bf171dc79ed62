#include "app/gui/windowhooks.h"

#include "app/gui/aboutdlg.h"
#include "ui/dialogs/graphpropertiesdlg.h"

void InstallWindowHooks()
{
    InstallGraphPropertiesDialog();
    InstallAboutDialog();
}
