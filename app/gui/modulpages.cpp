#include "app/gui/modulpages.h"

#include "app/gui/kr7dlg.h"
#include "app/modultable.h"
#include "modules/merol/gui/screenmodulmerol.h"
#include "modules/stethoscope/gui/screenmodulstethoscope.h"
#include "modules/stethoscope/gui/screenmodulultrasound.h"
#include "modules/unguo/gui/screenmodulunguo.h"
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
    InstallModulPage(MODUL_STETHOSCOPE,
                     [](const CString&) { return std::make_unique<ScreenModulStethoscope>(); });
    InstallModulPage(MODUL_MEROL, [](const CString&) { return std::make_unique<ScreenModulMerol>(); });
    InstallModulPage(MODUL_UNGUO, [](const CString&) { return std::make_unique<ScreenModulUnguo>(); });
    InstallModulPage(MODUL_ULTRASOUND,
                     [](const CString&) { return std::make_unique<ScreenModulUltrasound>(); });
}
