/*
 * Shows the brightness in a small centred box and changes it in steps of 10 through an installed
 * service. Each Up or Down press computes the next step, writes it and reads the service again, so
 * the label shows what the service reports, not what was asked for. The service is a shared raw
 * pointer, which has to stay valid while such a dialog is in use.
 */
#include "ui/dialogs/brightnessdlg.h"

#include "device/links/powerscheme.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/textfit.h"

#include <algorithm>

namespace
{

BrightnessService* g_service = nullptr;

// The brightness as the service reads it; 100 when it cannot.
int read_brightness()
{
    const int value = g_service ? g_service->ReadBrightness() : -1;
    return value < 0 ? 100 : value;
}

CString percent_text(uint32_t percent)
{
    CString s;
    s.Format(L"%d%%", static_cast<int>(percent));
    return s;
}

} // namespace

void set_brightness_service(BrightnessService* service)
{
    g_service = service;
}

// The -1 makes read_brightness show 100. Once the scheme is loaded, the preset 100 stands if
// GetBrightness writes nothing.
int PowerSchemeBrightness::ReadBrightness()
{
    if (!power_.IsLoaded())
        return -1;
    int32_t percent = 100;
    power_.GetBrightness(percent);
    return percent;
}

void PowerSchemeBrightness::WriteBrightness(int percent)
{
    power_.SetBrightness(percent);
}

// From 57 the base is 50, so up gives 60 and down gives 40. The second clamp holds the ends: 100
// stays 100 on up, and 0 stays 0 on down.
int NextBrightness(int current, bool up)
{
    const int base = std::clamp(current, 0, 100) / 10 * 10;
    return std::clamp(base + (up ? 10 : -10), 0, 100);
}

// The window is destroyed here, while the label members still exist.
MyDialogBrightness::~MyDialogBrightness()
{
    if (m_hWnd)
        DestroyWindow();
}

bool MyDialogBrightness::OnInitDialog()
{
    MyDialog::OnInitDialog();
    if (SoftKeyPanelActive()) {
        for (int key : {10, 18, 15, 11, 14})
            SoftKeys::SetKeyText(key, CString(), true, nullptr, nullptr);
    } else {
        KeyLegend& legend = EditKeyLegend();
        legend.Init(1);
        legend.SetKeyText(KeyLegend::kEnterKey, SharedKeyPicture(sharedkey::kOk), lang::Buttons::Ok(), 1, 0);
        legend.SetKeyText(KeyLegend::kUpKey, SharedKeyPicture(sharedkey::kUp), CString(), 1, 0);
        legend.SetKeyText(KeyLegend::kDownKey, SharedKeyPicture(sharedkey::kDown), CString(), 1, 0);
    }
    const DialogSkin skin = dialog_skin();
    const RECT page = DialogPageRect();
    const int pageW = page.right - page.left, pageH = page.bottom - page.top;
    CString title(lang::Messages::SetBrightness());
    const CSize t = FitTextToWidth(skin.font, title, pageW - 40, true);
    // The box is measured for the longest text the range allows, so it need not be resized as the
    // percent changes.
    CString widest(L"100%");
    const CSize v = FitTextToWidth(skin.detailFont, widest, pageW - 40, true);
    const int wt = t.cx + 5, wv = v.cx + 3;
    brightness_ = static_cast<uint32_t>(read_brightness());
    // The 16 is a margin of 8 on each side. With a title 200 wide and 20 high and a value 60 wide
    // and 30 high, the box is 205 + 16 = 221 wide and 20 + 19 + 33 = 72 high.
    const int width = std::min(pageW, std::max(wt, wv) + 16);
    const int height = t.cy + 19 + (v.cy > 0 ? v.cy + 3 : 0);
    MoveWindow(pageW / 2 + page.left - width / 2, pageH / 2 + page.top - height / 2, width, height);
    titleLabel_.Setup(nullptr, this, skin.font, textColor, backgroundBrush, 8, 8, width - 16, t.cy, SS_LEFT,
                      true);
    titleLabel_.SetText(title);
    valueLabel_.Setup(nullptr, this, skin.detailFont, textColor, backgroundBrush, 8, t.cy + 11, width - 16,
                      v.cy, SS_CENTER, true);
    valueLabel_.SetText(percent_text(brightness_));
    return true;
}

void MyDialogBrightness::Step(bool up)
{
    // Kept within 0 to 100 here, whatever the service would accept.
    if (g_service)
        g_service->WriteBrightness(NextBrightness(static_cast<int>(brightness_), up));
    brightness_ = static_cast<uint32_t>(read_brightness());
    valueLabel_.SetText(percent_text(brightness_));
}

BOOL MyDialogBrightness::PreTranslateMessage(MSG* msg)
{
    // Only key presses are handled here; other messages and the extra function keys take the plain
    // CWnd route. Any other key press is swallowed by the final TRUE, even when it does nothing.
    if ((msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) ||
        IsExtraFunctionKey(static_cast<UINT>(msg->wParam)))
        return CWnd::PreTranslateMessage(msg);
    switch (msg->wParam) {
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_HOME:
        EndModalLoop(0);
        break;
    case VK_UP:
        Step(true);
        break;
    case VK_DOWN:
        Step(false);
        break;
    default:
        break;
    }
    return TRUE;
}
