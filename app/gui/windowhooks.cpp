#include "app/gui/windowhooks.h"

#include "app/gui/aboutdlg.h"
#include "ui/graphpropertiesdlg.h"

void InstallWindowHooks()
{
    InstallGraphPropertiesDialog();
    InstallAboutDialog();
}
