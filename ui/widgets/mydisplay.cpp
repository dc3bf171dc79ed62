/*
 * Lets ten keys type text into an edit control by cycling through character groups, and reads
 * numbers back out of it. PreTranslateMessage catches key messages before the control sees them
 * and passes typing keys to TypeKey, which inserts a character and leaves it selected while
 * pendingKey names its key. Another key or the commit timer ends that state. Two adapters supply
 * layouts and key codes from the soft-key table or the key legend. Setup must run first, as it
 * picks the adapter and creates the window.
 */
#include "ui/widgets/mydisplay.h"

#include "platform/gui/ctrls.h"
#include "platform/gui/vkeys.h"
#include "ui/widgets/keylegend.h"
#include "ui/widgets/softkeys.h"

#include <cfloat>
#include <charconv>
#include <string>

namespace
{

// The text as ASCII from its first non-blank character, a leading '+'
// dropped, as the C scanner reads a number; other characters become '?'.
std::string number_text(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    std::string out;
    for (; i < text.size(); ++i)
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    // std::from_chars accepts no leading plus, so "+5" becomes "5". "+-5" keeps its plus and is
    // therefore refused instead of being read as -5.
    if (!out.empty() && out[0] == '+' && (out.size() < 2 || out[1] != '-'))
        out.erase(0, 1);
    return out;
}

} // namespace

MyDisplay::~MyDisplay()
{
    DestroyWindow();
}

void MyDisplay::Setup(CWnd* parent, CFont* f, COLORREF colour, CBrush* focused, CBrush* normal,
                      DWORD extraStyle, int length, int x, int y, int cx, int cy, bool multi, bool selectAll)
{
    // The key model is chosen once here; a later change of layout does not reach the field until
    // Setup runs again.
    if (SoftKeyPanelActive())
        keyboard = std::make_unique<KeyboardInterfaceNew>();
    else
        keyboard = std::make_unique<KeyboardInterfaceOld>();
    textColour = colour;
    focusedBackground = focused;
    normalBackground = normal;
    maxLength = length;
    multiLine = multi ? 1 : 0;
    selectAllOnFocus = selectAll ? 1 : 0;
    font = f;
    pendingKey = -1;
    keyHeld = 0;
    modified = 0;
    DWORD style = extraStyle | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;
    style |= multi ? (WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL) : ES_AUTOHSCROLL;
    Create(style, RECT{x, y, x + cx, y + cy}, parent, 1);
    // A limit of 0 tells an edit control to use its own maximum, so a negative length means no
    // particular limit.
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(length < 0 ? 0 : length), 0);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(f ? f->GetSafeHandle() : nullptr), TRUE);
}

void MyDisplay::SetTextSelect(const wchar_t* text)
{
    // Setting the text would reset the caret and selection, so an unchanged text is left alone.
    if (WindowText() != (text ? text : L""))
        SetWindowText(text);
}

void MyDisplay::SelectAll()
{
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
}

void MyDisplay::AppendLine(const CString& text)
{
    if (!multiLine)
        return;
    const int length = GetWindowTextLength();
    // An empty selection at the end makes ReplaceSel append. The first line gets no line break
    // before it, so the text does not begin with a blank line.
    SetSel(length, length);
    ReplaceSel(length == 0 ? text.GetString() : (CString(L"\r\n") + text).GetString());
}

void MyDisplay::NewLine()
{
    if (multiLine)
        ReplaceSel(L"\r\n");
}

double MyDisplay::GetDouble()
{
    modified = 0;
    const std::string s = number_text(WindowText());
    double value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // Only the start of the text has to be a number: "12.5 V" gives 12.5. Text without a number,
    // or a number out of range, gives DBL_MAX.
    if (r.ec != std::errc() || r.ptr == s.data())
        return DBL_MAX;
    return value;
}

bool MyDisplay::GetInt(int* out)
{
    modified = 0;
    const std::string s = number_text(WindowText());
    int value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    // "12.7" gives 12, as parsing stops at the point. On failure `out` keeps its value, and a null
    // `out` merely tests the text.
    if (r.ec != std::errc() || r.ptr == s.data())
        return false;
    if (out)
        *out = value;
    return true;
}

void MyDisplay::CommitPending()
{
    int a, b;
    // Collapsing the selection makes the next character go in after the pending one instead of
    // replacing it. pendingKey is left to the callers.
    GetSel(a, b);
    SetSel(b, b);
}

void MyDisplay::TypeKey(int key, int layout)
{
    if (!keyboard)
        return;
    const AlphabetKey* keys = keyboard->GetLayout(layout);
    if (!keys)
        return;
    if (key < 0 || key > 9)
        key = 0;
    const AlphabetKey& k = keys[key];
    // A group of one character has nothing to cycle through, so it is typed at once and does not
    // become pending.
    if (k.characters.GetLength() == 1) {
        if (pendingKey >= 0)
            CommitPending();
        ReplaceSel(k.characters.GetString());
        pendingKey = -1;
        return;
    }
    // The running commit timer must not fix the character while its key is being pressed again.
    KillTimer(kCommitTimer);
    if (key == pendingKey) {
        const int count = keys[pendingKey].characters.GetLength();
        // With the group "abc", repeated presses move through positions 0, 1, 2 and back to 0.
        ++cyclePosition;
        if (cyclePosition >= count)
            cyclePosition = 0;
    } else {
        if (pendingKey >= 0)
            CommitPending();
        cyclePosition = 0;
        pendingKey = key;
    }
    int start, end;
    // The pending character is the selection, so ReplaceSel overwrites it and SetSel selects its
    // successor. With the caret at 1, the first press leaves 1 to 2 selected, and the next press
    // replaces just that character.
    GetSel(start, end);
    const CString& group = keys[pendingKey].characters;
    const wchar_t one[2] = {cyclePosition < group.GetLength() ? group[cyclePosition] : L'\0', 0};
    ReplaceSel(one);
    SetSel(start, start + 1);
    SendMessage(EM_SCROLLCARET);
    // Blocks the keyboard's own repeated key-downs until the key is released; the hold timer does
    // the cycling instead.
    keyHeld = 1;
    SetTimer(kHoldTimer, kHoldFirstMs);
}

BOOL MyDisplay::PreTranslateMessage(MSG* msg)
{
    if (msg->hwnd != m_hWnd || !keyboard)
        return CEdit::PreTranslateMessage(msg);
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
        UINT vk = static_cast<UINT>(msg->wParam);
        // F13 to F24 skip the typing logic, even while a typing key is held.
        if (vk >= VK_F13 && vk <= VK_F24)
            return CEdit::PreTranslateMessage(msg);
        if (keyHeld)
            return TRUE;
        if (!keyboard->IsKeyEnabled(vk))
            return TRUE;
        const UINT switchKey = keyboard->SwitchKey();
        if (switchKey != 0 && vk == switchKey) {
            keyboard->NextLayout();
            return TRUE;
        }
        const int layout = keyboard->CurrentLayout();
        vk = keyboard->TranslateKey(layout, vk);
        // The translated code is written back into the message, because the control receives this
        // same message when FALSE is returned below.
        msg->wParam = vk;
        const int k = keyboard->KeyIndex(vk);
        if (k >= 0 && k <= 9 && layout <= keyboard->LastLayoutIndex() && !keyboard->IsPastLast(layout)) {
            TypeKey(k, layout);
            return TRUE;
        }
        // Any other key ends the cycling but leaves the character selected, so a Backspace deletes
        // it.
        KillTimer(kCommitTimer);
        KillTimer(kHoldTimer);
        pendingKey = -1;
        keyHeld = 0;
        return FALSE;
    }
    if (msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP) {
        // The second allowed for another press counts from the release of the key, not from its
        // press.
        if (pendingKey >= 0 && keyboard->KeyIndex(static_cast<UINT>(msg->wParam)) == pendingKey) {
            KillTimer(kHoldTimer);
            keyHeld = 0;
            SetTimer(kCommitTimer, kCommitMs);
            return TRUE;
        }
    }
    return CEdit::PreTranslateMessage(msg);
}

LRESULT MyDisplay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The parent's colour request comes back to the control as this reflected message; here wParam
    // carries a CDC pointer, and the result is the background brush handle.
    if (message == WM_REFLECT_BASE + WM_CTLCOLOREDIT) {
        CDC* dc = reinterpret_cast<CDC*>(wParam);
        CBrush* brush = CWnd::GetFocus() == this ? focusedBackground : normalBackground;
        if (dc)
            dc->SetTextColor(textColour);
        return reinterpret_cast<LRESULT>(brush ? brush->GetSafeHandle() : nullptr);
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

void MyDisplay::OnSetFocus(CWnd* oldFocus)
{
    CEdit::OnSetFocus(oldFocus);
    if (!multiLine && selectAllOnFocus)
        SelectAll();
    // Posted, so the parent reacts after the focus change is complete.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_EDIT_FOCUS, reinterpret_cast<WPARAM>(this), 0);
}

void MyDisplay::OnKillFocus(CWnd* newFocus)
{
    CEdit::OnKillFocus(newFocus);
    // The background brush depends on the focus, so the field is repainted at once.
    Invalidate(TRUE);
    UpdateWindow();
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_EDIT_FOCUS, reinterpret_cast<WPARAM>(this), 1);
}

void MyDisplay::OnChar(UINT ch, UINT repeatCount, UINT flags)
{
    // GetDouble and GetInt clear this flag, so it tells whether characters arrived since the last
    // reading.
    modified = 1;
    CEdit::OnChar(ch, repeatCount, flags);
}

void MyDisplay::OnLButtonDown(UINT flags, CPoint point)
{
    // Without the focus a click is swallowed unless focusByClick allows it, so touching the field
    // does not move the focus there.
    if (focusByClick || CWnd::GetFocus() == this)
        CEdit::OnLButtonDown(flags, point);
}

void MyDisplay::OnTimer(UINT_PTR id)
{
    if (id == kCommitTimer) {
        pendingKey = -1;
        KillTimer(kCommitTimer);
        CommitPending();
    } else if (id == kHoldTimer) {
        if (pendingKey >= 0 && keyboard)
            TypeKey(pendingKey, keyboard->CurrentLayout());
        // TypeKey has just restarted this timer with the long first delay; setting it again
        // shortens that. A held key thus changes its character after 2000, 2500 and 3000 ms.
        SetTimer(kHoldTimer, kHoldNextMs);
    }
}

// ---------------------------------------------------------------- the soft-key table

void MyDisplay::KeyboardInterfaceNew::NextLayout()
{
    SoftKeys::NextLayout();
}

int MyDisplay::KeyboardInterfaceNew::LastLayoutIndex()
{
    return SoftKeys::LayoutCount() - 1;
}

int MyDisplay::KeyboardInterfaceNew::CurrentLayout()
{
    return SoftKeys::CurrentLayout();
}

const AlphabetKey* MyDisplay::KeyboardInterfaceNew::GetLayout(int layout)
{
    const std::vector<AlphabetKey>& keys = SoftKeys::AlphabetKeys(layout);
    // TypeKey indexes keys 0 to 9 without a further check, so a shorter table counts as none.
    return keys.size() >= 10 ? keys.data() : nullptr;
}

int MyDisplay::KeyboardInterfaceNew::KeyIndex(UINT vk)
{
    return SoftKeys::IndexOfVk(vk);
}

UINT MyDisplay::KeyboardInterfaceNew::SwitchKey()
{
    // With a single layout there is nothing to switch, and Tab keeps its ordinary meaning.
    return SoftKeys::LayoutCount() > 1 ? VK_TAB : 0;
}

bool MyDisplay::KeyboardInterfaceNew::IsKeyEnabled(UINT vk)
{
    return SoftKeys::IsKeyEnabled(vk);
}

bool MyDisplay::KeyboardInterfaceNew::IsPastLast(int layout)
{
    // Layouts from the alphabet count onwards do not type: with 3 alphabet layouts out of 4,
    // layout 3 is for editing.
    return layout >= SoftKeys::AlphabetLayoutCount();
}

UINT MyDisplay::KeyboardInterfaceNew::TranslateKey(int, UINT vk)
{
    return vk;
}

// ---------------------------------------------------------------- the key legend

void MyDisplay::KeyboardInterfaceOld::NextLayout()
{
    NextLegendPage();
}

int MyDisplay::KeyboardInterfaceOld::LastLayoutIndex()
{
    return KeyLegend::LastPageIndex();
}

int MyDisplay::KeyboardInterfaceOld::CurrentLayout()
{
    return KeyLegend::CurrentPage();
}

const AlphabetKey* MyDisplay::KeyboardInterfaceOld::GetLayout(int layout)
{
    return layout == 1 ? KeyLegend::LowerKeys() : KeyLegend::UpperKeys();
}

int MyDisplay::KeyboardInterfaceOld::KeyIndex(UINT vk)
{
    return KeyLegend::KeyIndexOfVk(vk);
}

UINT MyDisplay::KeyboardInterfaceOld::SwitchKey()
{
    return VK_F10;
}

bool MyDisplay::KeyboardInterfaceOld::IsKeyEnabled(UINT vk)
{
    return KeyLegend::IsKeyEnabled(vk);
}

bool MyDisplay::KeyboardInterfaceOld::IsPastLast(int layout)
{
    return layout == LastLayoutIndex();
}

UINT MyDisplay::KeyboardInterfaceOld::TranslateKey(int layout, UINT vk)
{
    // On the last page Up and Down already mean Backspace and Delete, so F2 and F3 stand in for
    // the arrows. The result is not translated again, so F2 stays Up.
    if (vk == VK_UP)
        return VK_BACK;
    if (layout == LastLayoutIndex()) {
        switch (vk) {
        case VK_DOWN:
            return VK_DELETE;
        case VK_F2:
            return VK_UP;
        case VK_F3:
            return VK_DOWN;
        default:
            break;
        }
    }
    return vk;
}
