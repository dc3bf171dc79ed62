/*
 * Connects the lower window layers to the dialogs, calculator, stethoscope page and picture-saving
 * services above them; the stethoscope hook makes a new page at each call and hands over its
 * ownership.
 */
#include "app/gui/windowhooks.h"

#include "app/gui/aboutdlg.h"
#include "files/gui/saveimage.h"
#include "modules/calculator/gui/calculatordialog.h"
#include "modules/stethoscope/gui/screenmodulstethoscope.h"
#include "ui/dialogs/graphpropertiesdlg.h"
#include "ui/pages/screen.h"

#include <memory>

void InstallWindowHooks()
{
    InstallGraphPropertiesDialog();
    InstallAboutDialog();
    Screen::InstallCalculator(RunCalculatorMenu);
    Screen::InstallStethoscope([] { return std::make_unique<ScreenModulStethoscope>(); });
    utils::InstallProgramSaveImageServices();
}
