// A new measuring point that carries a bump test ("New Bump Test" of a
// machine's list): its bump-test settings are asked after its name, starting
// from those the bump-test page last saved, and one spectrum per bump-test
// channel is added under it.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "app/iniconfig.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "model/celltype/meastexts.h"
#include "model/project/measpoint.h"
#include "modules/analyzer/bumptestsettings.h"
#include "platform/sys/codepage.h"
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
    const int32_t pointId = point.id;
    int32_t after = 0;
    for (k7700::k7700_item item : settings.ToItems(GlobalSettings().unitsType)) {
        // Every measurement is named by its one-line description, which
        // tells the channels apart.
        const CString name = MeasDescriptionText(item.data.definition.cell_type, true, true);
        item.SetName(sys::wide_to_utf8(name.str()).c_str(), sys::CP_UTF8);
        std::vector<CString> errors;
        const k7700::k7700_item* added = analyzer_.InsertItemCopyUnder(item, pointId, after, &errors, false);
        if (added == nullptr) {
            MsgDlgOkJoined(lang::Messages::CannotAddItem(), errors);
            return;
        }
        after = added->id;
    }
}
