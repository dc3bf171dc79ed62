#include "app/gui/modulpages.h"

#include "app/gui/kr7dlg.h"
#include "app/modultable.h"
#include "modules/analyzer/gui/bumptestpage.h"
#include "ui/pages/screenlauncher.h"

#include <memory>
#include <vector>

void InstallModulPages()
{
    ClearModulPages();
    // The launcher offers every module of the table that has a page; one
    // whose page this program lacks opens the launcher again.
    std::vector<uint32_t> moduls;
    for (int32_t type = 1; type < kModulCount; ++type)
        if (ModulHasPage(type))
            moduls.push_back(static_cast<uint32_t>(type));
    InstallModulPage(MODUL_MAIN,
                     [moduls](const CString&) { return std::make_unique<ScreenLauncher>(moduls); });
    InstallModulPage(MODUL_BUMPTEST, [](const CString&) { return std::make_unique<ScreenModulBumpTest>(); });
}
