// The alarm limits of a measurement of the open set (menu 3, "Limits"):
// the item's limits object of the project's extension data, edited in the
// limits dialog over a private copy and stored only after Save.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/graph.h"
#include "graphs/gui/graphcontainer.h"
#include "model/project/project.h"
#include "modules/conditions/limitparams.h"
#include "modules/conditions/limitssetup.h"
#include "text/errortexts.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/paramsdlg.h"

bool ScreenModulAnalyser::SelectedGraphOffersLimits() const
{
    CGraph* graph = graphWnd_ ? graphWnd_->PeekSelectedGraph() : nullptr;
    return graph != nullptr && graph->buffer != nullptr && graph->OffersLimitsMenu();
}

void ScreenModulAnalyser::EditLimits()
{
    const k7700::k7700_item* item = SelectedGraphOffersLimits() ? SelectedMeasurement() : nullptr;
    if (item == nullptr)
        return;
    const int32_t id = item->id;
    // The PC database program owns the limits of the measurements it made:
    // they are shown, never changed.
    const bool readOnly = item->cell_id != 0 || item->link_id != 0;
    if (readOnly)
        MsgDlgOk(lang::Messages::CannotEditItem(), lang::Messages::CannotEditQlxItems());
    const k7700::DataCellTypeParam record = item->data.definition.cell_type;
    Json::Value definitions = analyzer_.GetAlarmDefinitions();
    if (!definitions.isArray() || definitions.empty())
        definitions = k7700::default_alarm_list();
    Json::Value limits;
    analyzer_.GetItemAlarms(limits, id);
    uint8_t channel = 0;
    const k7700::MachineClass* machine =
        record.GetChannelByIndex(0, channel) ? GlobalInstrument().GetChannelMachine(channel) : nullptr;

    k7700::Ex::LimitsSetup setup(limits, definitions, record, machine);
    ShowStatusText(lang::Limits::Limits());
    ParamsDlg dialog(setup, readOnly);
    const bool saved = dialog.DoModal(false);
    ShowStatusText(CString());
    if (!saved || readOnly)
        return;
    analyzer_.SetItemAlarms(id, setup.Document(), definitions);
    // The limits live in the project's extension file: written now, so
    // that closing the set without saving measured data keeps them.
    if (k7700::ProjectAnalyser* project = analyzer_.GetProject()) {
        const int32_t code = project->SaveExtension();
        if (code != 0)
            MsgDlgOk(lang::Messages::Error(), ErrorCodeText(code));
    }
    graphWnd_->RefreshAll(false);
}
