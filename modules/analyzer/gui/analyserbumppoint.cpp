// A new measuring point that carries a bump test ("New Bump Test" of a
// machine's list, or of the project list as a project of its own): its
// bump-test settings are asked after its name, starting from those the
// bump-test page last saved, and one spectrum per bump-test channel is added
// under it.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "app/iniconfig.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "files/utilserror.h"
#include "model/project/measpoint.h"
#include "model/project/project.h"
#include "modules/analyzer/bumptestsettings.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/paramsnewdlg.h"

namespace
{

// The section the bump-test page keeps its settings in.
constexpr wchar_t kBumpTestSection[] = L"BUMP TEST";

// The settings dialog's record: the rows over `settings` under the
// instrument's channel conditions.
struct NewBumpTestRecord {
    k7700::ParamList ToParamList() const
    {
        k7700::BumpTestSettingsParams params;
        params.settings = settings;
        params.conditions = conditions;
        return params.ToParamList();
    }
    k7700::BumpTestSettings* settings = nullptr;
    std::shared_ptr<k7700::DataCellTypeParam::ParamsConditions> conditions;
};

} // namespace

bool ScreenModulAnalyser::EditNewBumpTestSettings(k7700::k7700_item& templ, k7700::BumpTestSettings& settings)
{
    if (templ.data.kind != k7700::ItemKind::MeasPlace) {
        MsgDlgOkJoined(CString(L"Cannot create bump test"), {CString(L"Item level error")});
        return false;
    }
    ShowStatusText(lang::BumpTest::BumpTestSettings());
    NewBumpTestRecord record;
    record.conditions = GlobalInstrument().GetParamsConditions(false);
    k7700::BumpTestSettings edited = settings;
    record.settings = &edited;
    GlobalConfig().ReloadIfChanged();
    GlobalConfig().LoadParamList(kBumpTestSection, record.ToParamList(), false);
    ParamsNewDlgTemplate<NewBumpTestRecord> dialog;
    dialog.record = record;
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
