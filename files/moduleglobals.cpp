#include "files/moduleglobals.h"

#include "device/instrument/instrumentglobals.h"
#include "engine/measengine.h"

ModuleGlobals& GlobalModuleSettings()
{
    static ModuleGlobals settings;
    // Every measurement runs the speed check of these settings while
    // "enable speed check" is on, whatever page starts it.
    static const bool speedCheckInstalled = [] {
        MeasEngine::SetSpeedCheckSource([] {
            SpeedCheckSettings check = GlobalModuleSettings().speedCheck;
            check.use = check.use && GlobalSettings().enableSpeedCheck;
            return check;
        });
        return true;
    }();
    (void)speedCheckInstalled;
    return settings;
}
