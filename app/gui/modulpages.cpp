#include "app/gui/modulpages.h"

#include "app/gui/kr7dlg.h"

void InstallModulPages()
{
    ClearModulPages();
}
