/*
 * Tracks which keys are down and paints their names, or a hint when there are none.
 * PreTranslateMessage sees key messages before they are dispatched, keeps keys_ in the order of
 * pressing and invalidates the window on a change. OnPaint then has CurrentText drop stale entries
 * and build the text, and draws it in a font that fits. OnInitDialog derives the window's size
 * from the hint.
 */
#include "modules/calibration/gui/keyboardtest.h"

#include <algorithm>

#include "platform/gui/gdi.h"
#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

const wchar_t* const KeyboardTest::kHint = L"Keyboard Test\nPress a button";

namespace
{

constexpr int kKeyFont = 29;
constexpr int kHintFont = 11;
constexpr size_t kShownKeys = 5;

// The soft-key panel's names of the keys it knows.
struct PanelName {
    UINT vk;
    const wchar_t* name;
};
constexpr PanelName kPanelNames[] = {
    {VK_F2, L"F2"},        {VK_F3, L"F3"},     {VK_F4, L"F4"},     {VK_F5, L"F5"},       {VK_F6, L"F6"},
    {VK_F7, L"F7"},        {VK_F8, L"F8"},     {VK_F9, L"F9"},     {VK_F10, L"F10"},     {VK_F11, L"F11"},
    {VK_ESCAPE, L"ESC"},   {VK_UP, L"UP"},     {VK_LEFT, L"LEFT"}, {VK_RIGHT, L"RIGHT"}, {VK_DOWN, L"DOWN"},
    {VK_RETURN, L"ENTER"}, {VK_BACK, L"BACK"}, {VK_TAB, L"TAB"},   {VK_HOME, L"HOME"},
};

CString KeyName(UINT vk)
{
    // Without the panel, or for a key missing from the table, the virtual-key number is shown, for
    // example 65 for the A key.
    if (SoftKeyPanelActive())
        for (const PanelName& p : kPanelNames)
            if (p.vk == vk)
                return p.name;
    CString text;
    text.Format(L"%u", vk);
    return text;
}

// The size of a multi-line text in the selected font.
SIZE TextSize(CDC& dc, const CString& text)
{
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures: it extends the empty rectangle and draws nothing.
    dc.DrawText(text, &r, DT_CALCRECT | DT_CENTER);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

} // namespace

bool KeyboardTest::OnInitDialog()
{
    MyDialog::OnInitDialog();
    CClientDC dc(this);
    CFont* before = dc.SelectObject(theme().normalFonts.Get(kKeyFont));
    SIZE size = TextSize(dc, kHint);
    dc.SelectObject(before);
    // The hint is measured in the large key font, and three times its height leaves room for
    // several held keys. The page limits both dimensions.
    size.cy *= 3;
    const RECT page = DialogPageRect();
    const int cx = std::min<int>(size.cx, page.right - page.left);
    const int cy = std::min<int>(size.cy, page.bottom - page.top);
    MoveWindow(page.left + (page.right - page.left) / 2 - cx / 2,
               page.top + (page.bottom - page.top) / 2 - cy / 2, cx, cy);
    return true;
}

BOOL KeyboardTest::PreTranslateMessage(MSG* msg)
{
    const UINT vk = static_cast<UINT>(msg->wParam);
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // FALSE lets the message go on to its normal handling, while the TRUE returned for other
        // keys swallows it.
        if (IsExtraFunctionKey(vk))
            return FALSE;
        if (vk == VK_ESCAPE) {
            EndModalLoop(2);
            return TRUE;
        }
        // A held key repeats its key-down message, so one already listed is neither added again
        // nor repainted.
        if (std::find(keys_.begin(), keys_.end(), vk) == keys_.end()) {
            keys_.push_back(vk);
            Invalidate();
        }
        return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (IsExtraFunctionKey(vk))
            return FALSE;
        for (auto at = std::find(keys_.begin(), keys_.end(), vk); at != keys_.end();
             at = std::find(keys_.begin(), keys_.end(), vk)) {
            keys_.erase(at);
            Invalidate();
        }
        return TRUE;
    default:
        return MyDialog::PreTranslateMessage(msg);
    }
}

CString KeyboardTest::CurrentText()
{
    // Runs backwards so that erasing an entry does not shift those still to be checked. A negative
    // GetAsyncKeyState means that the key is down.
    for (size_t i = keys_.size(); i-- > 0;)
        if (GetAsyncKeyState(static_cast<int>(keys_[i])) >= 0)
            keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
    CString text;
    // With seven keys held, from is 2 and entries 2 to 6 are shown.
    const size_t from = keys_.size() > kShownKeys ? keys_.size() - kShownKeys : 0;
    for (size_t i = from; i < keys_.size(); ++i) {
        if (i > from)
            text += L"\n";
        text += KeyName(keys_[i]);
    }
    return text;
}

void KeyboardTest::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillRect(&client, backgroundBrush ? backgroundBrush : dialog_skin().background);
    DrawFrame(&dc, client);
    dc.SetBkMode(TRANSPARENT);
    const CString keys = CurrentText();
    const bool any = !keys.IsEmpty();
    drawn_ = any ? keys : CString(kHint);
    // The key font, or the largest smaller one in which five keys fit a
    // small screen.
    int font = any ? kKeyFont : kHintFont;
    CFont* before = dc.SelectObject(theme().normalFonts.Get(font));
    SIZE size = TextSize(dc, drawn_);
    // The size is measured again after each step, so the centring below uses the final font. Font
    // 0 ends the search even if the text is still too large.
    while (font > 0 && (size.cx > client.right - client.left || size.cy > client.bottom - client.top)) {
        dc.SelectObject(theme().normalFonts.Get(--font));
        size = TextSize(dc, drawn_);
    }
    dc.SetTextColor(any ? RGB(0, 0, 0) : RGB(130, 130, 130));
    const int x = (client.left + client.right - size.cx) / 2;
    const int y = (client.top + client.bottom - size.cy) / 2;
    RECT r{x, y, x + size.cx, y + size.cy};
    dc.DrawText(drawn_, &r, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    dc.SelectObject(before);
}
