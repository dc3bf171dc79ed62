// The running speed the user types on the analyser page: kept by the
// analyser for the machine or point on screen, until it is cancelled or
// another machine or point comes on screen.

#include "modules/analyzer/gui/screenmodulanalyser.h"

#include "text/langtexts.h"
#include "ui/dialogs/speedentry.h"
#include "ui/widgets/listbox.h"

void ScreenModulAnalyser::AddSpeedEntries(MyListBox* menu)
{
    const Analyzer::SpeedInfo& speed = analyzer_.GetSpeedInfo();
    menu->AddTextRow(speed.IsLinearSpeedUsable() ? lang::MenuAnalyzer::EnterLinearSpeed()
                                                 : lang::MenuAnalyzer::EnterSpeed(),
                     kEnterSpeed, true);
    if (!speed.HasEnteredSpeed())
        return;
    const bool linear = speed.GetEnteredSpeed().GetUnit().IsKind3();
    menu->AddTextRow(linear ? lang::MenuAnalyzer::CancelLinearSpeed() : lang::MenuAnalyzer::CancelSpeed(),
                     kCancelSpeed, true);
}

bool ScreenModulAnalyser::EnterRunningSpeed()
{
    Analyzer::SpeedInfo& speed = analyzer_.GetSpeedInfo();
    k7700::ValueWithUnit value;
    if (!EnterSpeedValue(true, speed.IsLinearSpeedUsable(), &value, false))
        return false;
    speed.SetSpeed(value, 0);
    RefreshKeys();
    UpdateTitle();
    return true;
}

void ScreenModulAnalyser::CancelRunningSpeed()
{
    if (!analyzer_.GetSpeedInfo().CancelSpeed())
        return;
    RefreshKeys();
    UpdateTitle();
}
