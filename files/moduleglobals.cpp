#include "files/moduleglobals.h"

ModuleGlobals& GlobalModuleSettings()
{
    static ModuleGlobals settings;
    return settings;
}
