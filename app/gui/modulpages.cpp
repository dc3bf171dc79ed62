/*
 * Fills the main window's page table with one factory per module type, so that a page object is
 * built only when its module is opened. A single function does it all: it empties the table,
 * collects the module types that have a page, and then registers the factories. That collected
 * list is shared by value between the main menu's test for offered modules and the launcher's
 * factory, so both work from the same set. Pages that take a start argument receive it after
 * construction, through their startArgument field.
 */
#include "app/gui/modulpages.h"

#include "app/gui/kr7dlg.h"
#include "app/modultable.h"
#include "modules/advbalancer/gui/screenmoduladvbalancer.h"
#include "modules/analyzer/gui/analyserbufferexport.h"
#include "modules/analyzer/gui/bumptestpage.h"
#include "modules/analyzer/gui/screenmodulanalyser.h"
#include "modules/balancer/gui/screenmodulbalancer.h"
#include "modules/calibration/gui/screenmodulcalib.h"
#include "modules/calibration/gui/screenmodultests.h"
#include "modules/mcsa/gui/screenmodulmca.h"
#include "modules/merol/gui/screenmodulmerol.h"
#include "modules/owx/gui/screenmodulowx.h"
#include "modules/recorder/gui/screenmodulrecorder.h"
#include "modules/stethoscope/gui/screenmodulstethoscope.h"
#include "modules/stethoscope/gui/screenmodulultrasound.h"
#include "modules/unguo/gui/screenmodulunguo.h"
#include "modules/wavanimation/gui/screenmodulwavanimation.h"
#include "ui/dialogs/smarteditors.h"
#include "ui/pages/screenlauncher.h"
#include "ui/pages/screenservices.h"

#include <algorithm>
#include <memory>
#include <vector>

void InstallModulPages()
{
    // Starting from an empty table means a repeated call leaves no factory behind from an earlier
    // one.
    ClearModulPages();
    InstallSmartEditors();
    // The measuring pages store measured buffers as analyser projects.
    InstallAnalyserBufferExport();
    // The launcher offers every module of the table that has a page; one
    // whose page this program lacks opens the launcher again.
    std::vector<uint32_t> moduls;
    // Type 0 is the launcher itself, so the list starts at 1 and stays in ascending order.
    for (int32_t type = 1; type < kModulCount; ++type)
        if (ModulHasPage(type))
            moduls.push_back(static_cast<uint32_t>(type));
    // The main menu offers a module's actions (the gallery, the cameras)
    // when the launcher offers the module.
    page_facts().offersModule = [moduls](int type) {
        // The lambda outlives this function, so it holds its own copy of the list. A negative type
        // matches nothing: -1 becomes 4294967295 in the cast, and the answer is false.
        return std::find(moduls.begin(), moduls.end(), static_cast<uint32_t>(type)) != moduls.end();
    };
    // One page serves the analyser, the route, the run-up and the octave
    // analyser; the module type sets its mode.
    for (int32_t type : {MODUL_ANALYZER, MODUL_ROUTE, MODUL_RUNUP, MODUL_OCTAVE})
        InstallModulPage(type, [type](const CString& argument) {
            // The type is captured by value, so each of the four factories keeps its own mode
            // after the loop has moved on.
            auto page = std::make_unique<ScreenModulAnalyser>(type);
            // The constructor has already run here, so page code can read the argument only from
            // later steps.
            page->startArgument = argument;
            return page;
        });
    // The unnamed parameter marks a page without a start argument; whatever the caller passes is
    // dropped.
    InstallModulPage(MODUL_BUMPTEST, [](const CString&) { return std::make_unique<ScreenModulBumpTest>(); });
    InstallModulPage(MODUL_RECORDER, [](const CString& argument) {
        auto page = std::make_unique<ScreenModulRecorder>();
        page->startArgument = argument;
        return page;
    });
    InstallModulPage(MODUL_STETHOSCOPE,
                     [](const CString&) { return std::make_unique<ScreenModulStethoscope>(); });
    InstallModulPage(MODUL_ULTRASOUND,
                     [](const CString&) { return std::make_unique<ScreenModulUltrasound>(); });
    InstallModulPage(MODUL_UNGUO, [](const CString&) { return std::make_unique<ScreenModulUnguo>(); });
    InstallModulPage(MODUL_MEROL, [](const CString&) { return std::make_unique<ScreenModulMerol>(); });
    InstallModulPage(MODUL_MCSA, [](const CString&) { return std::make_unique<ScreenModulMca>(); });
    InstallModulPage(MODUL_BALANCER, [](const CString& argument) {
        auto page = std::make_unique<ScreenModulBalancer>();
        page->startArgument = argument;
        return page;
    });
    InstallModulPage(MODUL_ADVBALANCER,
                     [](const CString&) { return std::make_unique<ScreenModulAdvBalancer>(); });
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
    InstallModulPage(MODUL_CALIB, [](const CString&) { return std::make_unique<ScreenModulCalib>(); });
    InstallModulPage(MODUL_TESTS, [](const CString&) { return std::make_unique<ScreenModulTests>(); });
    // Each return to the launcher through this factory builds a new page from the captured list.
    InstallModulPage(MODUL_MAIN,
                     [moduls](const CString&) { return std::make_unique<ScreenLauncher>(moduls); });
}
