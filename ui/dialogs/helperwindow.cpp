/*
 * Sizes a small legend panel from its own texts and paints its background and frame. Create works
 * in two passes: the first measures every title and description to find the panel's width and
 * height, and the second places one display per text at the same offsets. OnPaint draws only what
 * lies behind those displays.
 */
#include "ui/dialogs/helperwindow.h"

#include "platform/gui/app.h"
#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <algorithm>

// DestroyWindow runs here, while the displays, which are members and children of this window,
// still exist.
HelperWindow::~HelperWindow()
{
    if (m_hWnd)
        DestroyWindow();
}

BOOL HelperWindow::Create()
{
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return FALSE;
    Theme& t = theme();
    const RECT page = DialogPageRect();
    const int widthMax = 3 * (page.right - page.left) / 4;
    const std::wstring* descriptions[kGroups] = {
        &lang::IsoSettingsDlg::Group1(), &lang::IsoSettingsDlg::Group2(), &lang::IsoSettingsDlg::Group3(),
        &lang::IsoSettingsDlg::Group4()};
    CString titles[kGroups], texts[kGroups];
    CSize titleSizes[kGroups], textSizes[kGroups];
    int widest = 0, height = 0;
    for (int g = 0; g < kGroups; ++g) {
        titles[g] = CString(lang::IsoSettingsDlg::Group()) + CString(std::to_wstring(g + 1));
        texts[g] = CString(*descriptions[g]);
        // Both measured in the bold detail font.
        titleSizes[g] = FitTextToWidth(&t.fontTextBold, titles[g], widthMax, true);
        textSizes[g] = FitTextToWidth(&t.fontTextBold, texts[g], widthMax, true);
        widest = std::max({widest, static_cast<int>(titleSizes[g].cx), static_cast<int>(textSizes[g].cx)});
        // Two spare pixels per group: with titles of 20 and descriptions of 40 the height is 4 *
        // 62 = 248, while the last description ends at 1 + 4 * 60 = 241.
        height += titleSizes[g].cy + 1 + textSizes[g].cy + 1;
    }
    // Five pixels stay free on each side, matching the x offset of 5 given to the displays.
    const int width = widest + 10;
    if (!CWnd::Create(nullptr, nullptr, WS_CHILD | WS_CLIPSIBLINGS,
                      RECT{page.right - width, page.bottom - height, page.right, page.bottom}, main, 1))
        return FALSE;
    // A disabled window gets no mouse or keyboard input, so the panel cannot take either from the
    // choice list.
    EnableWindow(FALSE);
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    const COLORREF text = dialog_skin().text;
    CBrush* white = t.Brush(6);
    int y = 1;
    for (int g = 0; g < kGroups; ++g) {
        titles_[g].Setup(&titles[g], this, &t.fontTextBold, text, white, 5, y, widest, titleSizes[g].cy,
                         SS_LEFT, true);
        descriptions_[g].Setup(&texts[g], this, &t.fontText, text, white, 5, y + titleSizes[g].cy, widest,
                               textSizes[g].cy, SS_LEFT, true);
        y += titleSizes[g].cy + textSizes[g].cy;
    }
    return TRUE;
}

int HelperWindow::GetTop() const
{
    RECT r{};
    GetWindowRect(&r);
    // GetWindowRect gives screen coordinates; without a parent they are returned unconverted.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&r);
    return r.top;
}

void HelperWindow::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillRect(&client, theme().Brush(6));
    CPen pen(PS_SOLID, 1, dialog_skin().text);
    CPen* old = dc.SelectObject(&pen);
    // Rectangle fills with the selected brush, so the null brush leaves just the outline over the
    // background.
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&client);
    dc.SelectObject(oldBrush);
    // The pen must leave the device context before its destructor deletes it at the end of the
    // function.
    dc.SelectObject(old);
}
