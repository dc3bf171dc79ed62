// A new measuring point that carries a bump test ("New Bump Test" of a
// machine's list, or of the project list as a project of its own): its
// bump-test settings are asked after its name, starting from those the
// bump-test page last saved, and one spectrum per bump-test channel is added
// under it. The settings such a point keeps are edited in the set view.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "app/iniconfig.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "model/project/measpoint.h"
#include "model/project/project.h"
#include "modules/analyzer/bumptestsettings.h"
#include "modules/analyzer/gui/bumptestpage.h"
#include "modules/analyzer/gui/bumptestsubscreen.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/paramsnewdlg.h"

bool ScreenModulAnalyser::EditNewBumpTestSettings(k7700::k7700_item& templ, k7700::BumpTestSettings& settings)
{
    if (templ.data.kind != k7700::ItemKind::MeasPlace) {
        MsgDlgOkJoined(CString(L"Cannot create bump test"), {CString(L"Item level error")});
        return false;
    }
    ShowStatusText(lang::BumpTest::BumpTestSettings());
    k7700::BumpTestSettings edited = settings;
    GlobalConfig().ReloadIfChanged();
    GlobalConfig().LoadParamList(kBumpTestSettingsSection, BumpTestStoreRows(edited), false);
    // The dialog shows the units and precision of the global settings, as
    // the bump-test page's own settings dialog does.
    ParamsNewDlgTemplate<BumpTestSettingsRecord> dialog;
    dialog.record.settings = &edited;
    const bool saved = dialog.DoModal(false);
    ShowStatusText(CString());
    if (!saved)
        return false;
    settings = edited;
    templ.data.point.bump_test = std::make_unique<k7700::BumpTestInRouteSettings>();
    templ.data.point.bump_test->FromSettings(settings);
    return true;
}

void ScreenModulAnalyser::AddPointBumpTestItems(const k7700::k7700_item& point,
                                                const k7700::BumpTestSettings& settings)
{
    k7700::ProjectAnalyser* project = analyzer_.GetProject();
    if (project == nullptr)
        return;
    const int32_t code = k7700::AddBumpTestItems(*project, point.id, settings, GlobalSettings().unitsType);
    if (code != k7700::kProjectOk)
        MsgDlgOkJoined(lang::Messages::CannotAddItem(), {CString(utils::InterfaceErrorText(code))});
}

void ScreenModulAnalyser::EditBumpTestInRouteSettings()
{
    const k7700::k7700_item* point = analyzer_.GetActualSet() != nullptr ? analyzer_.GetSetPoint() : nullptr;
    if (point == nullptr || point->data.kind != k7700::ItemKind::MeasPlace || !point->data.point.bump_test)
        return;
    ShowStatusText(lang::BumpTest::BumpTestSettings());
    ParamsNewDlgTemplate<k7700::BumpTestInRouteSettings> dialog;
    dialog.record = *point->data.point.bump_test;
    if (dialog.DoModal(false) && dialog.record != *point->data.point.bump_test) {
        const k7700::BumpTestInRouteSettings edited = dialog.record;
        k7700::MeasPointSettings settings = point->data.point;
        settings.bump_test = std::make_unique<k7700::BumpTestInRouteSettings>(edited);
        // Also a point linked to the database keeps its own bump test.
        analyzer_.SetPointSettings(settings, true);
        SaveTree(lang::BumpTest::BumpTestSettings());
        if (auto* bump = dynamic_cast<BumpTestSubscreen*>(subscreen_.get()))
            bump->SetInRouteSettings(edited);
    }
    ShowStatusText(CString());
}
