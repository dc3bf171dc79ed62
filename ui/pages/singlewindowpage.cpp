#include "ui/pages/singlewindowpage.h"

#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "graphs/gui/layerwnd.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/mystatusbar.h"
#include "ui/widgets/softkeys.h"

#include <algorithm>

RECT SingleWindowPage::WorkArea()
{
    RECT area{0, 0, 0, 0};
    GetClientRect(&area);
    area.top = std::min(area.bottom, static_cast<LONG>(ScreenContentTop() - layout_metrics().pageRect.top));
    return area;
}

void SingleWindowPage::PlaceResultWindow()
{
    CWnd* window = ResultWindow();
    if (window == nullptr || !window->m_hWnd)
        return;
    SetGraphWindow(window, WorkArea());
}

bool SingleWindowPage::OnKeyF3()
{
    return TogglePreviewShowingAll();
}

void SingleWindowPage::UpdatePreview()
{
    if (LayerWndRecPreview* preview = GetRecordPreview())
        preview->Update();
}

void SingleWindowPage::SetupInstrument()
{
    Instrument& instrument = GlobalInstrument();
    instrument.ResetTriggers();
    instrument.SetStartMode(StartMode());
    instrument.SetTriggerSource(0);
    instrument.SetTriggerSlope(0);
}

bool SingleWindowPage::OnKeyMenu3()
{
    if (!IsMeasuring())
        EditSettings();
    return true;
}

bool SingleWindowPage::OnKeyEnter()
{
    if (IsRemoteConnected())
        return true;
    if (ResultWindow() == nullptr)
        return false;
    StartFromEnter();
    return true;
}

bool SingleWindowPage::OnKeyEscape()
{
    if (IsMeasuring()) {
        StopMeas();
        return true;
    }
    Leave();
    return false;
}

void SingleWindowPage::BuildKeyStrip()
{
    const bool measuring = IsMeasuring();
    if (!DialogList() && !SecondList())
        SoftKeys::DisableKey(softkey::kF8);
    SoftKeys::SetKeyText(softkey::kF9, GetShortcutText(7), IsShortcutUsable(7) && !measuring, nullptr,
                         shortcutKeys[7].get());
    SoftKeys::SetKeyText(softkey::kF10, SettingsCaption(), !measuring, nullptr, &menuKey3);
    SoftKeys::SetKeyText(softkey::kF11, CString(lang::MenuGlobals::MENU()), !measuring, nullptr, &menuKey4);
}

void SingleWindowPage::FillKeys()
{
    if (SetEngineNoteKeys())
        return;
    if (SetOpenListKeys()) {
        BuildKeyStrip();
        return;
    }
    const bool measuring = IsMeasuring();
    SoftKeys::SetKeyText(softkey::kEnter, CString(), !measuring, nullptr, &enterKey);
    for (int key = softkey::kUp; key <= softkey::kDown; ++key)
        SoftKeys::DisableKey(key);
    SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey);
    if (ResultWindow() == nullptr) {
        SoftKeys::ClearKeys();
        SoftKeys::SetKeyText(softkey::kEscape, CString(), true, nullptr, &escapeKey);
        return;
    }
    BuildKeyStrip();
    if (measuring)
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Stop()), true, nullptr, &escapeKey);
    else
        SoftKeys::SetKeyText(softkey::kF2, CString(lang::Buttons::Start()), true, nullptr, &enterKey);
    for (int key = softkey::kF3; key <= softkey::kF7; ++key)
        SoftKeys::DisableKey(key);
}

void SingleWindowPage::FillKeysOld()
{
    KeyLegend& legend = NormalKeyLegend();
    const bool measuring = IsMeasuring();
    legend.SetKeyText(KeyLegend::kF5Key, nullptr, CString(), 0, 0);
    legend.SetKeyText(KeyLegend::kF6Key, nullptr, measuring ? CString() : CString(lang::Menu::Sensors()),
                      measuring ? 0 : 1, 0);
    legend.SetKeyText(KeyLegend::kF7Key, nullptr, measuring ? CString() : SettingsCaption(),
                      measuring ? 0 : 1, 0);
    legend.SetKeyText(8, nullptr, measuring ? CString() : CString(lang::Menu::Global()), measuring ? 0 : 1,
                      0);
    legend.SetKeyText(9, nullptr, measuring ? CString() : CString(lang::Menu::MainScreen()),
                      measuring ? 0 : 1, 0);
    if (SetOpenListKeysOld())
        return;
    legend.UpdateIcons();
    ShowBtnLabels(false);
    for (int key : {KeyLegend::kShiftKey, KeyLegend::kTabKey, KeyLegend::kF2Key, KeyLegend::kF3Key,
                    KeyLegend::kRightKey, KeyLegend::kLeftKey, KeyLegend::kDownKey, KeyLegend::kUpKey})
        legend.SetKeyText(key, nullptr, CString(), 0, 0);
    // F3, without a caption, switches a record preview's show-all mode;
    // in that mode the preview has the arrow keys.
    if (ResultWindow() != nullptr && GetRecordPreview() != nullptr) {
        legend.SetKeyText(KeyLegend::kF3Key, nullptr, CString(), 1, 0);
        if (IsPreviewShowingAll())
            GetRecordPreview()->UpdateKeys();
    }
    if (ResultWindow() == nullptr) {
        legend.SetKeyText(KeyLegend::kEscapeKey, nullptr, CString(), 0, 0);
        legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(), 0, 0);
        return;
    }
    legend.SetKeyText(KeyLegend::kEnterKey, nullptr, CString(lang::Buttons::Start()), measuring ? 0 : 1, 0);
    legend.SetKeyText(KeyLegend::kEscapeKey, nullptr,
                      CString(measuring ? lang::Buttons::Stop() : lang::Menu::MainScreen()), 1, 0);
}

void SingleWindowPage::UpdateTitle()
{
    const int hint = ShowListHint();
    if (hint == 0)
        return;
    KeyStrip1().SetTextAndPaint(TitleText(), 0, CMyStatusBar::kLeft);
    if (hint == 1 || KeyStrip1().GetLastItem() < 1)
        return;
    KeyStrip1().SetText(ChannelText(), 1, CMyStatusBar::kLeft);
}

CString SingleWindowPage::ChannelText() const
{
    CString text;
    text.Format(L"%s %d", lang::MenuSensors::Ac().c_str(), Channel() + 1);
    return text;
}
