/*
 * Builds the keys of the touch keyboard, draws them and turns mouse input into posted messages.
 * The constructor fills the layouts; OnSize then gives their keys rectangles and one shared font.
 * A button press looks up the key in currentLayout and calls its OnPress, which for a working key
 * records it in pressedKey; timer and release go to that recorded key, wherever the pointer is by
 * then. A held character key passes the mouse capture to the pop-up, which reports back through
 * PopupClosed. Keys change shift, symbols and currentLayout directly, so these must stay in step.
 */
#include "ui/widgets/myosk.h"

#include "core/base/stamptext.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/gui/app.h"
#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/doublebufpaintdc.h"
#include "ui/widgets/gdiresources.h"
#include "ui/widgets/layerkey.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/theme.h"

#include <algorithm>

namespace
{

// Owning raw pointer: ShowOsk releases the keyboard into it once the window exists, and HideOsk
// deletes it.
MyOsk2* g_keyboard = nullptr;

constexpr UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

CString text_of(const std::wstring& text)
{
    return CString(text.c_str());
}

// Takes ownership of `key`: the layout's unique_ptr deletes it.
void append(MyOsk2::Layout& layout, MyOskKey* key)
{
    layout.emplace_back(key);
}

void code_key(MyOsk2::Layout& layout, int32_t width, uint16_t vk, const std::wstring& caption)
{
    append(layout, new MyOskCodeKey(width, vk, text_of(caption)));
}

// One character key per piece of the row text: split at spaces, empty pieces
// dropped, the last piece without leading white space. The number of keys.
int symbol_keys(MyOsk2::Layout& layout, const std::wstring& rowText)
{
    std::vector<CString> pieces;
    SplitString(CString(rowText.c_str()), L" ", pieces);
    if (!pieces.empty())
        pieces.back().TrimLeft();
    int count = 0;
    // Doubled spaces must not turn into blank keys: "ab  cd" gives two keys.
    for (const CString& piece : pieces) {
        if (piece.IsEmpty())
            continue;
        append(layout, new MyOskSymbolsKey(100, piece));
        ++count;
    }
    return count;
}

void end_row(MyOsk2::Layout& layout)
{
    append(layout, new MyOskRowSeparator());
}

// A computed width never goes below 0, whatever the row texts hold.
int32_t at_least_zero(int32_t width)
{
    return std::max(width, 0);
}

// `n` is the number of keys in row 3 and sizes the space bar so that the last row gets as wide as
// the third. With n = 7 the third row is 100 + 700 + 100 = 900 and the last 100 + 400 + 4 * 100 =
// 900. Below n = 3 the bar's width is held at 0.
void build_letters(MyOsk2::Layout& layout, const std::wstring& row1, const std::wstring& row2,
                   const std::wstring& row3, int n)
{
    symbol_keys(layout, row1);
    code_key(layout, 100, VK_BACK, lang::Keyboard::Back());
    end_row(layout);
    // Staggers the second row by half a key against the first.
    append(layout, new MyOskEmptyKey(50));
    symbol_keys(layout, row2);
    code_key(layout, 100, VK_RETURN, lang::Keyboard::Enter());
    end_row(layout);
    append(layout, new MyOskShiftKey());
    symbol_keys(layout, row3);
    append(layout, new MyOskShiftKey());
    end_row(layout);
    append(layout, new MyOskNumKey());
    code_key(layout, at_least_zero(n * 100 - 300), VK_SPACE, L"");
    code_key(layout, 100, VK_DELETE, lang::Keyboard::Delete());
    code_key(layout, 100, VK_LEFT, lang::Keyboard::Left());
    code_key(layout, 100, VK_RIGHT, lang::Keyboard::Right());
    code_key(layout, 100, VK_ESCAPE, lang::Keyboard::Esc());
    end_row(layout);
}

void digit_keys(MyOsk2::Layout& layout, std::initializer_list<const wchar_t*> keys)
{
    for (const wchar_t* key : keys)
        append(layout, new MyOskSymbolsKey(100, CString(key)));
}

// The gap widens the symbol rows to the width of the letter rows: the bottom row is 1100 + gap,
// the letters n * 100 + 200. With n = 10 the gap is 100 and both are 1200; with n = 9 or less it
// is 0 and the row stays at 1100.
void build_symbols(MyOsk2::Layout& layout, int n)
{
    const int32_t gap = at_least_zero(n * 100 - 900);
    symbol_keys(layout, lang::Keyboard::symbols1());
    append(layout, new MyOskEmptyKey(gap));
    // The plain digit is typed by a tap; its superscript and subscript follow as alternatives,
    // which the pop-up places above and to the upper right of the key.
    digit_keys(layout, {L"1\u00b9\u2081", L"2\u00b2\u2082", L"3\u00b3\u2083"});
    code_key(layout, 100, VK_BACK, lang::Keyboard::Back());
    end_row(layout);
    symbol_keys(layout, lang::Keyboard::symbols2());
    append(layout, new MyOskEmptyKey(gap));
    digit_keys(layout, {L"4\u2074\u2084", L"5\u2075\u2085", L"6\u2076\u2086"});
    code_key(layout, 100, VK_RETURN, lang::Keyboard::Enter());
    end_row(layout);
    symbol_keys(layout, lang::Keyboard::symbols3());
    append(layout, new MyOskEmptyKey(gap));
    digit_keys(layout, {L"7\u2077\u2087", L"8\u2078\u2088", L"9\u2079\u2089", L"-e"});
    end_row(layout);
    append(layout, new MyOskNumKey());
    code_key(layout, 300, VK_SPACE, L"");
    code_key(layout, 100, VK_DELETE, lang::Keyboard::Delete());
    code_key(layout, 100, VK_LEFT, lang::Keyboard::Left());
    code_key(layout, 100, VK_RIGHT, lang::Keyboard::Right());
    append(layout, new MyOskEmptyKey(gap));
    append(layout, new MyOskSymbolsKey(200, CString(L"0\u2070\u2080")));
    append(layout, new MyOskSymbolsKey(100, CString(L".,")));
    code_key(layout, 100, VK_ESCAPE, lang::Keyboard::Esc());
    end_row(layout);
}

// Each row adds up to 400, the last one through a double-width 0: 200 + 100 + 100. There is no
// shift or symbols key, so no tap can lead away from this layout.
void build_pad(MyOsk2::Layout& layout, bool colonKey)
{
    digit_keys(layout, {L"1", L"2", L"3"});
    code_key(layout, 100, VK_BACK, lang::Keyboard::Back());
    end_row(layout);
    digit_keys(layout, {L"4", L"5", L"6"});
    code_key(layout, 100, VK_RETURN, lang::Keyboard::Enter());
    end_row(layout);
    digit_keys(layout, {L"7", L"8", L"9", colonKey ? L":" : L"-e"});
    end_row(layout);
    append(layout, new MyOskSymbolsKey(200, CString(L"0")));
    digit_keys(layout, {L"."});
    code_key(layout, 100, VK_ESCAPE, lang::Keyboard::Esc());
    end_row(layout);
}

// Dry run through symbol_keys, so that the count follows the same splitting rules as the real row;
// the scratch keys are destroyed on return.
int count_pieces(const std::wstring& rowText)
{
    MyOsk2::Layout scratch;
    return symbol_keys(scratch, rowText);
}

// The right and bottom edges are excluded, so a point on a shared border belongs to one key: with
// keys at 0..85 and 85..170, x = 85 hits the second.
bool contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Rectangles that merely touch do not count, and the all-zero rectangle of a row separator meets
// no update area.
bool intersects(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// ------------------------------------------------------------------ keys

void MyOskKey::OnPress(MyOsk2&) {}
void MyOskKey::OnRelease(MyOsk2&) {}
void MyOskKey::OnHold(MyOsk2&) {}

bool MyOskKey::IsActive(const MyOsk2&) const
{
    return false;
}

void MyOskKey::FitFont(CDC&, const FontTable&, int&) const {}
void MyOskKey::Draw(CDC&, const MyOsk2&) const {}

void MyOskKey::DrawCap(CDC& dc, const MyOsk2& keyboard, const CString& caption) const
{
    const KeyCapColours colours = key_cap_colours();
    DrawKeyCap(dc, rect, IsActive(keyboard) ? colours.pressed : colours.key, colours.frame, caption);
}

void MyOskKey::FitText(CDC& dc, const FontTable& fonts, int& fontIndex, const CString& text) const
{
    // The text's line fits the key less an eighth of its height above and
    // below: signs drawn from another font (the box-drawing cross of
    // Escape) reach past the line's height and would run into the frame.
    const int height = rect.bottom - rect.top;
    // A key 40 pixels high leaves 40 - 2 * 5 = 30 for the line. The index found so far goes in and
    // the result comes back, so a chain of calls ends with a font that suits them all.
    fontIndex = fonts.FindFitting(&dc, rect.right - rect.left, height - 2 * (height / 8), text, fontIndex);
}

// Asked at press, hold and release alike, so the two flags must not change while the key is down:
// the down message would then be sent twice or not at all.
bool MyOskCodeKey::Deferred(const MyOsk2& keyboard) const
{
    return (vk == VK_RETURN && keyboard.enterOnRelease) || (vk == VK_ESCAPE && keyboard.escapeOnRelease);
}

// Ordinary keys send the down message at once and start the hold timer for repeating. A deferred
// key starts no timer, as its messages wait for OnRelease.
void MyOskCodeKey::OnPress(MyOsk2& keyboard)
{
    keyboard.pressedKey = this;
    if (!Deferred(keyboard)) {
        MyOsk2::PostToFocus(WM_KEYDOWN, vk);
        keyboard.SetTimer(MyOsk2::kHoldTimer, MyOsk2::kHoldMs);
    }
    // With the capture the button release reaches the keyboard even when the pointer has left it;
    // otherwise the key would stay pressed.
    keyboard.SetCapture();
    keyboard.Invalidate();
}

// OnTimer has already killed the timer, so each repeat arms it anew, now with the shorter
// interval. A key held for 700 ms sends down messages at about 0, 500, 590 and 680 ms.
void MyOskCodeKey::OnHold(MyOsk2& keyboard)
{
    if (Deferred(keyboard))
        return;
    MyOsk2::PostToFocus(WM_KEYDOWN, vk);
    keyboard.SetTimer(MyOsk2::kHoldTimer, MyOsk2::kRepeatMs);
}

// A deferred key sends down and up together here; the others send just the up that ends their
// earlier down messages.
void MyOskCodeKey::OnRelease(MyOsk2& keyboard)
{
    if (Deferred(keyboard))
        MyOsk2::PostToFocus(WM_KEYDOWN, vk);
    MyOsk2::PostToFocus(WM_KEYUP, vk);
    keyboard.KillTimer(MyOsk2::kHoldTimer);
    ReleaseCapture();
    keyboard.pressedKey = nullptr;
    keyboard.Invalidate();
}

// Compares key codes, not objects, so equal keys light up alike. The cast gives null both when no
// key is pressed and when the pressed key is of another class.
bool MyOskCodeKey::IsActive(const MyOsk2& keyboard) const
{
    const auto* pressed = dynamic_cast<const MyOskCodeKey*>(keyboard.pressedKey);
    return pressed && pressed->vk == vk;
}

void MyOskCodeKey::FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const
{
    FitText(dc, fonts, fontIndex, caption);
}

void MyOskCodeKey::Draw(CDC& dc, const MyOsk2& keyboard) const
{
    DrawCap(dc, keyboard, caption);
}

// Nothing is typed yet: until the release it is open whether the key's own character or one from
// the pop-up is wanted.
void MyOskSymbolsKey::OnPress(MyOsk2& keyboard)
{
    keyboard.pressedKey = this;
    keyboard.SetTimer(MyOsk2::kHoldTimer, MyOsk2::kHoldMs);
    keyboard.SetCapture();
    keyboard.Invalidate();
}

// Serves the short press. Once the pop-up has taken the capture, the release goes to its
// OnLButtonUp instead.
void MyOskSymbolsKey::OnRelease(MyOsk2& keyboard)
{
    if (!characters.IsEmpty())
        MyOsk2::PostToFocus(WM_CHAR, characters[0]);
    keyboard.KillTimer(MyOsk2::kHoldTimer);
    ReleaseCapture();
    keyboard.pressedKey = nullptr;
    keyboard.ConsumeShift();
    keyboard.Invalidate();
}

void MyOskSymbolsKey::OnHold(MyOsk2& keyboard)
{
    keyboard.OpenPopup(*this);
}

bool MyOskSymbolsKey::IsActive(const MyOsk2& keyboard) const
{
    const auto* pressed = dynamic_cast<const MyOskSymbolsKey*>(keyboard.pressedKey);
    return pressed && pressed->characters == characters;
}

// Measures the alternatives as well, because the pop-up draws them in the same font and in
// rectangles of the same size as the key.
void MyOskSymbolsKey::FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const
{
    for (int i = 0; i < characters.GetLength(); ++i)
        FitText(dc, fonts, fontIndex, CString(std::wstring(1, characters[i]).c_str()));
}

void MyOskSymbolsKey::Draw(CDC& dc, const MyOsk2& keyboard) const
{
    DrawCap(dc, keyboard, characters.IsEmpty() ? CString() : CString(std::wstring(1, characters[0]).c_str()));
    // The first digit among the alternatives, small in the top-left corner.
    for (int i = 1; i < characters.GetLength(); ++i) {
        const wchar_t c = characters[i];
        // Plain digits only: "e3" shows a small 3, while the superscripts and subscripts of the
        // digit keys lie outside this range.
        if (c < L'0' || c > L'9')
            continue;
        CFont* old = dc.SelectObject(theme().normalFonts.Get(5));
        RECT corner{rect.left + 5, rect.top, rect.right, rect.bottom};
        dc.DrawText(std::wstring(1, c), &corner, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        // The keys drawn after this one rely on the shared font being selected again.
        dc.SelectObject(old);
        break;
    }
}

// The first tap gives state 1 and upperKeys, the second state 2 with the same layout, the third
// goes back to 0 and lowerKeys. pressedKey may then point to a key of the layout just left; it
// stays valid, as hidden layouts keep their keys.
void MyOskShiftKey::OnPress(MyOsk2& keyboard)
{
    keyboard.pressedKey = this;
    if (keyboard.symbols == 0) {
        keyboard.shift = (keyboard.shift + 1) % 3;
        keyboard.currentLayout = keyboard.shift == 0 ? &keyboard.lowerKeys : &keyboard.upperKeys;
    }
    keyboard.SetCapture();
    keyboard.Invalidate();
}

void MyOskShiftKey::OnRelease(MyOsk2& keyboard)
{
    keyboard.pressedKey = nullptr;
    ReleaseCapture();
    keyboard.Invalidate();
}

// Tests the class rather than the object, so both shift keys light up together, also in the layout
// the press has just switched to.
bool MyOskShiftKey::IsActive(const MyOsk2& keyboard) const
{
    return dynamic_cast<const MyOskShiftKey*>(keyboard.pressedKey) != nullptr || keyboard.shift != 0;
}

void MyOskShiftKey::FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const
{
    FitText(dc, fonts, fontIndex, text_of(lang::Keyboard::Shift()));
    FitText(dc, fonts, fontIndex, text_of(lang::Keyboard::Caps()));
}

void MyOskShiftKey::Draw(CDC& dc, const MyOsk2& keyboard) const
{
    DrawCap(dc, keyboard, text_of(keyboard.shift == 2 ? lang::Keyboard::Caps() : lang::Keyboard::Shift()));
}

// Leaves `shift` alone, so coming back from the symbols shows upperKeys again if shift was on
// before.
void MyOskNumKey::OnPress(MyOsk2& keyboard)
{
    keyboard.pressedKey = this;
    if (keyboard.symbols == 1) {
        keyboard.currentLayout = keyboard.shift != 0 ? &keyboard.upperKeys : &keyboard.lowerKeys;
        keyboard.symbols = 0;
    } else {
        keyboard.currentLayout = &keyboard.symbolKeys;
        keyboard.symbols = 1;
    }
    keyboard.SetCapture();
    keyboard.Invalidate();
}

void MyOskNumKey::OnRelease(MyOsk2& keyboard)
{
    keyboard.pressedKey = nullptr;
    ReleaseCapture();
    keyboard.Invalidate();
}

bool MyOskNumKey::IsActive(const MyOsk2& keyboard) const
{
    return dynamic_cast<const MyOskNumKey*>(keyboard.pressedKey) != nullptr || keyboard.symbols != 0;
}

void MyOskNumKey::FitFont(CDC& dc, const FontTable& fonts, int& fontIndex) const
{
    FitText(dc, fonts, fontIndex, text_of(lang::Keyboard::Symbols()));
}

void MyOskNumKey::Draw(CDC& dc, const MyOsk2& keyboard) const
{
    DrawCap(dc, keyboard, text_of(lang::Keyboard::Symbols()));
}

void MyOskEmptyKey::Draw(CDC& dc, const MyOsk2& keyboard) const
{
    DrawCap(dc, keyboard, CString());
}

// ------------------------------------------------------------------ pop-up

MyOskPopup::~MyOskPopup()
{
    // The window still exists here if the keyboard is destroyed during a hold; after a normal
    // release it is already gone.
    if (m_hWnd)
        DestroyWindow();
}

void MyOskPopup::Open(const MyOskSymbolsKey& key)
{
    // Positions around the key: the key itself, then clockwise from above.
    static constexpr int kOffsets[9][2] = {{0, 0}, {0, -1}, {1, -1}, {1, 0},  {1, 1},
                                           {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    // Works in screen coordinates until the bounds are known, then moves the entries to the
    // pop-up's client area and the bounds to the main window's.
    RECT keyRect = key.rect;
    owner_.ClientToScreen(&keyRect);
    const int w = keyRect.right - keyRect.left, h = keyRect.bottom - keyRect.top;
    // The table has nine places, so characters after the ninth are not offered.
    const int count = std::min(key.characters.GetLength(), 9);
    entries_.clear();
    for (int k = 0; k < count; ++k) {
        // A space leaves its place in the ring empty: k still advances, and the characters after
        // it keep their positions.
        if (key.characters[k] == L' ')
            continue;
        // For a key of 60 by 40, place 2 with {1, -1} gives dx = 70 and dy = -50: up and to the
        // right, with 10 pixels between the caps.
        const int dx = kOffsets[k][0] * (w + 10), dy = kOffsets[k][1] * (h + 10);
        entries_.push_back({key.characters[k], RECT{keyRect.left + dx, keyRect.top + dy, keyRect.right + dx,
                                                    keyRect.bottom + dy}});
    }
    // Without a window the capture stays with the keyboard, and the release reaches the key's own
    // OnRelease.
    if (entries_.empty())
        return;
    RECT bounds = entries_.front().rect;
    for (const Entry& e : entries_) {
        bounds.left = std::min(bounds.left, e.rect.left);
        bounds.top = std::min(bounds.top, e.rect.top);
        bounds.right = std::max(bounds.right, e.rect.right);
        bounds.bottom = std::max(bounds.bottom, e.rect.bottom);
    }
    bounds = RECT{bounds.left - 10, bounds.top - 10, bounds.right + 10, bounds.bottom + 10};
    // Entries from screen to the pop-up's client coordinates.
    for (Entry& e : entries_)
        e.rect = RECT{e.rect.left - bounds.left, e.rect.top - bounds.top, e.rect.right - bounds.left,
                      e.rect.bottom - bounds.top};
    CWnd* main = AfxGetMainWnd();
    // Must come after the loop above, which needs entries and bounds both in screen coordinates.
    main->ScreenToClient(&bounds);
    origin_ = POINT{bounds.left, bounds.top};
    // A child of the main window, not of the keyboard: a child is clipped to its parent, which
    // would cut off the entries above the top row. OnCreate runs inside this call, so the entries
    // must be complete by now.
    Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, bounds, main, 0);
    // Raises the pop-up above the keyboard, its sibling.
    SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

int MyOskPopup::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Takes the capture from the keyboard while the button is still down, so that the moves and
    // the release arrive here.
    SetCapture();
    // A release without any move types the first entry. The pointer refers into entries_, which
    // must not change while the window exists.
    hovered_ = entries_.empty() ? nullptr : &entries_.front();
    return 0;
}

void MyOskPopup::OnMouseMove(UINT, CPoint point)
{
    // Stays null outside the entries, so a release there types nothing.
    hovered_ = nullptr;
    for (Entry& e : entries_)
        if (contains(e.rect, point)) {
            hovered_ = &e;
            break;
        }
    Invalidate();
}

void MyOskPopup::OnLButtonUp(UINT, CPoint)
{
    if (hovered_)
        MyOsk2::PostToFocus(WM_CHAR, hovered_->character);
    ReleaseCapture();
    DestroyWindow();
    // The owner keeps this object until the next pop-up or its own end: it
    // cannot be deleted while its handler runs.
    owner_.PopupClosed();
}

void MyOskPopup::OnPaint()
{
    DoubleBufPaintDC dc(this);
    const KeyCapColours colours = key_cap_colours();
    dc.FillRect(&dc.clientRect, colours.frame);
    CFont* old = owner_.keyFont ? dc.SelectObject(owner_.keyFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colours.text);
    for (const Entry& e : entries_)
        DrawKeyCap(dc, e.rect, &e == hovered_ ? colours.pressed : colours.key, colours.frame,
                   CString(std::wstring(1, e.character).c_str()));
    if (old)
        dc.SelectObject(old);
}

// ------------------------------------------------------------------ keyboard

MyOsk2::MyOsk2(bool numeric, bool colonKey)
{
    if (numeric) {
        build_pad(symbolKeys, colonKey);
        shift = 0;
        // Also keeps ConsumeShift from switching to lowerKeys, which is empty on the pad.
        symbols = 1;
        currentLayout = &symbolKeys;
        return;
    }
    // The count from the lower-case row sizes the space bar of both letter layouts, so the
    // upper-case row needs as many pieces to line up.
    const int n = count_pieces(lang::Keyboard::lower3());
    build_letters(lowerKeys, lang::Keyboard::lower1(), lang::Keyboard::lower2(), lang::Keyboard::lower3(), n);
    build_letters(upperKeys, lang::Keyboard::upper1(), lang::Keyboard::upper2(), lang::Keyboard::upper3(), n);
    build_symbols(symbolKeys, n);
    SetState(0, 0);
}

MyOsk2::~MyOsk2()
{
    // The pop-up goes first: it refers to this keyboard, and as a child of the main window it
    // would not vanish with the keyboard's window.
    popup.reset();
    if (m_hWnd)
        DestroyWindow();
}

void MyOsk2::SetState(int newShift, int newSymbols)
{
    shift = newShift >= 3 ? 0 : newShift;
    symbols = newSymbols >= 2 ? 0 : newSymbols;
    currentLayout = symbols == 1 ? &symbolKeys : (shift == 1 || shift == 2) ? &upperKeys : &lowerKeys;
}

// Posting only queues the message, so the key's handler finishes before the receiver acts on it.
// The zero lParam means that receivers get no scan code or repeat count.
void MyOsk2::PostToFocus(UINT message, WPARAM wParam)
{
    if (HWND focus = ::GetFocus())
        ::PostMessage(focus, message, wParam, 0);
}

// The lock (2) survives, and so does a one-shot shift while symbols are shown: shift, symbols, a
// digit and back to the letters still gives one capital.
void MyOsk2::ConsumeShift()
{
    if (symbols == 0 && shift == 1) {
        shift = 0;
        currentLayout = &lowerKeys;
    }
}

void MyOsk2::OpenPopup(const MyOskSymbolsKey& key)
{
    popup = std::make_unique<MyOskPopup>(*this);
    popup->Open(key);
}

// Does the cleanup that the held key's OnRelease would have done, since that key does not see the
// release. A one-shot shift ends even if nothing was typed.
void MyOsk2::PopupClosed()
{
    pressedKey = nullptr;
    ConsumeShift();
    Invalidate();
}

// The first pass finds the largest row count and the widest row over all layouts, the second
// places the keys. Shared measures give the same scale everywhere, and since hidden layouts are
// placed too, switching needs no more than a repaint.
void MyOsk2::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout* layouts[3] = {&lowerKeys, &upperKeys, &symbolKeys};
    int rows = 0, widest = 0;
    for (Layout* layout : layouts) {
        int layoutRows = 0, rowWidth = 0;
        for (const auto& key : *layout) {
            if (key->IsRowEnd()) {
                ++layoutRows;
                // A row is measured only when its separator closes it, so each row must end with
                // one.
                widest = std::max(widest, rowWidth);
                rowWidth = 0;
            } else {
                rowWidth += key->width;
            }
        }
        rows = std::max(rows, layoutRows);
    }
    // Guards the two divisions below.
    if (rows == 0 || widest == 0)
        return;
    // Pixels for a width of 100, rounded down: cx = 1024 and widest = 1200 give 85.
    const int unit = cx * 100 / widest;
    const int rowHeight = cy / rows;
    for (Layout* layout : layouts) {
        int x = 0, y = 0;
        for (size_t i = 0; i < layout->size(); ++i) {
            MyOskKey& key = *(*layout)[i];
            if (key.IsRowEnd()) {
                x = 0;
                y += rowHeight;
                continue;
            }
            const bool lastOfRow = i + 1 < layout->size() && (*layout)[i + 1]->IsRowEnd();
            // The last key takes up the rounding loss and whatever a narrower row lacks. In a row
            // of twelve standard keys on 1024 pixels, eleven take 935 and the last gets 89.
            const int w = lastOfRow ? cx - x : key.width * unit / 100;
            key.rect = RECT{x, y, x + w, y + rowHeight};
            x += w;
        }
    }
    CClientDC dc(this);
    const FontTable& fonts = theme().normalFonts;
    // Starts at the end of the table and lets key after key lower the index, hidden layouts
    // included, so that one font fits all captions and stays the same when the layout changes.
    int fontIndex = FontTable::kCount - 1;
    for (Layout* layout : layouts)
        for (const auto& key : *layout)
            key->FitFont(dc, fonts, fontIndex);
    keyFont = fonts.Get(fontIndex);
}

void MyOsk2::OnLButtonDown(UINT, CPoint point)
{
    // Blank keys and leftover space record nothing, so an earlier key must not remain here for
    // OnLButtonUp to release.
    pressedKey = nullptr;
    for (const auto& key : *currentLayout)
        if (!key->IsRowEnd() && contains(key->rect, point)) {
            key->OnPress(*this);
            break;
        }
}

// The second press of a quick double tap arrives as this message; without forwarding it, the
// second letter of a fast "ll" would be lost.
void MyOsk2::OnLButtonDblClk(UINT flags, CPoint point)
{
    OnLButtonDown(flags, point);
}

void MyOsk2::OnLButtonUp(UINT, CPoint)
{
    if (MyOskKey* key = pressedKey) {
        key->OnRelease(*this);
        pressedKey = nullptr;
    }
}

void MyOsk2::OnTimer(UINT_PTR id)
{
    if (id != kHoldTimer)
        return;
    // Makes the timer one-shot. It has to come before OnHold, which may arm the same timer again
    // for the next repeat.
    KillTimer(kHoldTimer);
    if (pressedKey)
        pressedKey->OnHold(*this);
}

void MyOsk2::OnPaint()
{
    DoubleBufPaintDC dc(this);
    const KeyCapColours colours = key_cap_colours();
    // The rows leave a few pixels below the last one; the frame colour
    // fills them like the gaps of a key bed.
    dc.FillRect(&dc.clientRect, colours.frame);
    CFont* old = keyFont ? dc.SelectObject(keyFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(colours.text);
    // Limits drawing to the keys in the update area, or takes the whole client area when there is
    // no paint information.
    const RECT& update = dc.paintInfo ? dc.paintInfo->rcPaint : dc.clientRect;
    for (const auto& key : *currentLayout)
        if (intersects(key->rect, update))
            key->Draw(dc, *this);
    if (old)
        dc.SelectObject(old);
}

// ------------------------------------------------------------------ show and hide

void ShowOsk(bool numeric, bool enterOnRelease, bool colonKey)
{
    // A call while a keyboard is shown changes nothing, even with other arguments; HideOsk must
    // come first to switch between pad and full keyboard.
    if (g_keyboard || layout_metrics().layoutType < 2 || !GlobalSettings().enableTouchscreen)
        return;
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return;
    auto keyboard = std::make_unique<MyOsk2>(numeric, colonKey);
    keyboard->enterOnRelease = enterOnRelease ? 1 : 0;
    const LayoutMetrics& lm = layout_metrics();
    // Covers the lower two fifths of the page: with pageHeight and bottom both 1000, the top is
    // 600.
    const RECT area{lm.pageRect.left, lm.pageRect.bottom - (2 * lm.pageHeight) / 5, lm.pageRect.right,
                    lm.pageRect.bottom};
    // On failure the unique_ptr deletes the keyboard and g_keyboard stays null, so a later call
    // can try again.
    if (!keyboard->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, area, main, 0))
        return;
    keyboard->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    g_keyboard = keyboard.release();
}

void HideOsk()
{
    if (g_keyboard) {
        MyOsk2* keyboard = g_keyboard;
        // Cleared before the delete, so that ShownOsk does not hand out a keyboard that is being
        // destroyed.
        g_keyboard = nullptr;
        delete keyboard;
    }
    // Repaints the uncovered area at once instead of waiting for a queued paint message; this
    // happens even if no keyboard was shown.
    if (CWnd* main = AfxGetMainWnd())
        main->UpdateWindow();
}

MyOsk2* ShownOsk()
{
    return g_keyboard;
}
