#include "app/gui/modulpages.h"

#include "app/gui/kr7dlg.h"
#include "app/modultable.h"
#include "modules/owx/gui/screenmodulowx.h"
#include "modules/wavanimation/gui/screenmodulwavanimation.h"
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
    InstallModulPage(MODUL_OWX, [](const CString& argument) {
        auto page = std::make_unique<ScreenModulOWX>();
        page->startArgument = argument;
        return page;
    });
    InstallModulPage(MODUL_WAVANIMATION, [](const CString& argument) {
        auto page = std::make_unique<ScreenModulWavAnimation>();
        page->startArgument = argument;
        return page;
    });
    InstallModulPage(MODUL_MAIN,
                     [moduls](const CString&) { return std::make_unique<ScreenLauncher>(moduls); });
}
