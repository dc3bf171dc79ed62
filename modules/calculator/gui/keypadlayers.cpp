/*
 * Builds the two keypad calculators, paints their keys, and turns mouse, timer and hardware-key
 * input into calls on one calculator model. OnCreate calls the virtual CreateKeys, which fills the
 * key and action lists through AddKey, then creates the displays inside the band height that
 * CreateKeys returned. Key actions change the model and then bring the affected texts up to date,
 * usually through Refresh. The mouse handlers share pressedKey and leftKey to follow a press that
 * slides off its key and back. The scientific keypad overrides only CreateKeys, so its captions
 * must keep matching the labels that SetupKeys looks up.
 */
#include "modules/calculator/gui/keypadlayers.h"

#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "ui/widgets/softkeys.h"
#include "ui/widgets/theme.h"

#include <algorithm>

namespace
{

constexpr COLORREF kDisplayBackground = RGB(210, 222, 200);
constexpr COLORREF kDisplayText = RGB(20, 24, 20);

constexpr int32_t kFunction = 0;
constexpr int32_t kMemory = LayerKey::kNoFrame;
constexpr int32_t kCommand = LayerKey::kFilled;
constexpr int32_t kDigit = LayerKey::kFilled | LayerKey::kLargeFont;

// Builds a label from character codes: Chars({L'x', 0xB2}) gives an x followed by a superscript
// two.
CString Chars(std::initializer_list<wchar_t> chars)
{
    return CString(std::wstring(chars));
}

smart::Style DisplayStyle()
{
    smart::Style s;
    s.format = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    s.textColor = kDisplayText;
    s.background = kDisplayBackground;
    s.textMargin = 10.0f;
    return s;
}

} // namespace

// ---- standard keypad ----------------------------------------------------------

StdCalculatorLayer::StdCalculatorLayer() = default;

// The window has to go while the keys, actions and displays still exist; the members are destroyed
// only after this body has run.
StdCalculatorLayer::~StdCalculatorLayer()
{
    if (m_hWnd)
        DestroyWindow();
}

// Compares current captions in creation order and returns the first match. A key whose caption
// changes, like the angle key, is therefore found only under the text it shows at that moment.
const LayerKey* StdCalculatorLayer::FindKey(const CString& label) const
{
    for (const auto& k : keys)
        if (k->GetCaption() == label)
            return k.get();
    return nullptr;
}

// The result still belongs to the actions list, so it is valid only until OnCreate clears that
// list or the layer is destroyed.
Ftion* StdCalculatorLayer::ActionOf(const CString& label) const
{
    const LayerKey* k = FindKey(label);
    return k ? k->GetAction() : nullptr;
}

void StdCalculatorLayer::Token(const std::string& token, bool startsOperand, bool implicitMultiply)
{
    model.AppendToken(token, startsOperand, implicitMultiply);
    Refresh();
}

// Position follows from call order, because each call takes the next grid cell. The action is
// stored first since the key keeps a raw pointer to it; both lists hold unique_ptr, so growing
// them does not move the objects that such pointers refer to.
LayerKey* StdCalculatorLayer::AddKey(PercentGrid& grid, const CString& label, int32_t flags,
                                     std::function<void()> action, bool repeat)
{
    actions.push_back(std::make_unique<KeyAction>(std::move(action), repeat));
    const PercentRect at = grid.NextCell();
    keys.push_back(
        std::make_unique<LayerKey>(label, at.left, at.top, at.right, at.bottom, actions.back().get(), flags));
    return keys.back().get();
}

void StdCalculatorLayer::CreateKeys(float& displayBand)
{
    // Four columns by seven rows. The first two rows are left to the displays, and the 20 keys
    // added below fill the remaining five rows, so adding or removing one shifts every key after
    // it.
    PercentGrid grid(EvenBoundariesBetween(4, 0, 100), EvenBoundariesBetween(7, 0, 100));
    grid.Cell(3, 1, 4, 2);
    auto digit = [this, &grid](char d) {
        AddKey(grid, CString(std::wstring(1, static_cast<wchar_t>(d))), kDigit,
               [this, d] { Token(std::string(1, d), true, false); });
    };
    // The action keeps the pointer, not a copy of the text, so the token must be a string literal
    // or live as long as the key. The label shows its first character only.
    auto op = [this, &grid](const char* token) {
        AddKey(grid, CString(std::wstring(token, token + 1)), kCommand,
               [this, token] { Token(token, false, false); });
    };
    AddKey(grid, L"ANS", kCommand, [this] { Token("$ANS", true, true); });
    AddKey(grid, L"C", kCommand, [this] {
        model.Clear();
        Refresh();
    });
    // The one repeating key: it acts on the press and again on each timer tick while held, where
    // the others act on release.
    AddKey(
        grid, Chars({0x232B}), kCommand,
        [this] {
            model.Backspace();
            Refresh();
        },
        true);
    op("/");
    digit('7'), digit('8'), digit('9');
    op("*");
    digit('4'), digit('5'), digit('6');
    op("+");
    digit('1'), digit('2'), digit('3');
    op("-");
    // Sends the same text as the subtraction key but with startsOperand true, which is how the
    // model is told a sign from an operator.
    AddKey(grid, Chars({0xB1}), kCommand, [this] { Token("-", true, false); });
    digit('0');
    AddKey(grid, L".", kCommand, [this] { Token(".", true, false); });
    AddKey(grid, L"=", kCommand, [this] {
        model.Evaluate();
        Refresh();
    });
    // Two of the seven rows, about 28.6 percent of the height.
    displayBand = 200.0f / 7.0f;
}

int StdCalculatorLayer::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Keys go before actions because they point to them. CreateKeys is called from here and not
    // from the constructor, where the scientific override would not be reached.
    layout.Clear();
    keys.clear();
    actions.clear();
    float band = 0;
    CreateKeys(band);
    const RECT none{0, 0, 0, 0};
    upperDisplay.Create(this, none, DisplayStyle(), CString());
    mainDisplay.Create(this, none, DisplayStyle(), CString());
    Refresh();
    // Splits the band into two equal lines: a band of 25 percent gives 12.5 percent to each
    // display.
    PercentGrid lines(EvenBoundariesBetween(1, 0, 100), EvenBoundariesBetween(2, 0, band));
    Place(&upperDisplay, lines.Span(0, 0, 1, 1));
    Place(&mainDisplay, lines.Span(0, 1, 1, 2));
    return 0;
}

// Binds hardware keys to the very actions of the on-screen keys, so both routes behave alike. The
// keys must exist by then, as ActionOf yields null for a label it cannot find.
void StdCalculatorLayer::SetupKeys()
{
    CalculatorLayer::SetupKeys();
    SoftKeys::SetKeyText(softkey::kBackspace, CString(), true, nullptr, ActionOf(Chars({0x232B})));
    SoftKeys::SetKeyText(softkey::kEnter, CString(), true, nullptr, ActionOf(L"="));
    for (int d = 0; d <= 9; ++d)
        SoftKeys::MapKey(static_cast<UINT>(VK_NUMPAD0 + d), true,
                         ActionOf(CString(std::wstring(1, static_cast<wchar_t>(L'0' + d)))));
    SoftKeys::MapKey(VK_MULTIPLY, true, ActionOf(L"*"));
    SoftKeys::MapKey(VK_ADD, true, ActionOf(L"+"));
    SoftKeys::MapKey(VK_SUBTRACT, true, ActionOf(L"-"));
    SoftKeys::MapKey(VK_DIVIDE, true, ActionOf(L"/"));
    SoftKeys::MapKey(VK_DECIMAL, true, ActionOf(L"."));
}

// Works in two stages: with something entered, Escape clears it, and only on an empty model does
// it go to the saved handler. Without a saved handler it just clears.
void StdCalculatorLayer::OnEscape()
{
    if (model.IsEmpty() && savedEscapeHandler) {
        savedEscapeHandler->Call();
        return;
    }
    model.Clear();
    Refresh();
}

void StdCalculatorLayer::Refresh()
{
    upperDisplay.SetCaption(CString(model.UpperText()), true);
    mainDisplay.SetCaption(CString(model.MainText()), true);
    RefreshMemory();
}

void StdCalculatorLayer::SetKeyEnabled(LayerKey* key, bool enabled)
{
    key->SetEnabled(enabled);
}

void StdCalculatorLayer::RefreshMemory()
{
    // The standard keypad never sets msKey, so a null here means there is no memory display and no
    // memory keys. The scientific keypad sets all three keys before its first refresh.
    if (!msKey)
        return;
    memoryDisplay.SetCaption(CString(model.MemoryText()), true);
    SetKeyEnabled(msKey, model.HasResult());
    SetKeyEnabled(mrKey, model.IsMemorySet());
    SetKeyEnabled(mcKey, model.IsMemorySet());
}

void StdCalculatorLayer::OnSize(UINT type, int cx, int cy)
{
    CalculatorLayer::OnSize(type, cx, cy);
    // A minimised window reports a zero size; the last layout and fonts are kept then.
    if (cx <= 0 || cy <= 0)
        return;
    Theme& t = theme();
    CClientDC dc(this);
    // One font index is shared by all keys. The search starts at the last font, and each key's
    // result is where the next key's search begins; a negative result is raised to 0.
    int index = FontTable::kCount - 1;
    for (auto& k : keys) {
        k->Layout(cx, cy);
        const RECT& r = k->GetRect();
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        // Leaves a tenth of the shorter side free: a key of 60 by 40 pixels must fit its caption
        // into 56 by 36.
        const int c = std::min(w, h) / 10;
        const int found = t.boldFonts.FindFitting(&dc, w - c, h - c, k->GetCaption(), index);
        index = std::max(found, 0);
    }
    // Keys without the large font go two steps down, but not below the first font: index 7 gives
    // 5, and index 1 gives 0.
    for (auto& k : keys)
        k->SetFont(k->UsesLargeFont() ? t.boldFonts.Get(index) : t.normalFonts.Get(std::max(index - 2, 0)));
    // The memory display has no window on the standard keypad and is skipped.
    for (smart::Display* d : {&upperDisplay, &mainDisplay, &memoryDisplay})
        if (d->m_hWnd)
            d->FitFont(t.normalFonts, L"888");
    Invalidate(FALSE);
}

void StdCalculatorLayer::OnPaint()
{
    CPaintDC dc(this);
    RECT r{};
    GetClientRect(&r);
    // The layers' common background; the keys in the theme's key colours.
    dc.FillRect(&r, theme().calcBackgroundBrush());
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i]->Draw(dc, static_cast<int32_t>(i) == pressedKey);
}

// Accepts -1 and other indices outside the list, so callers need not check whether a key is held.
void StdCalculatorLayer::RedrawKey(int index)
{
    if (index >= 0 && index < static_cast<int>(keys.size()) && m_hWnd)
        InvalidateRect(&keys[static_cast<size_t>(index)]->GetRect(), FALSE);
}

void StdCalculatorLayer::OnLButtonDown(UINT, CPoint point)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]->HitTest(point))
            continue;
        pressedKey = static_cast<int32_t>(i);
        leftKey = -1;
        RedrawKey(pressedKey);
        // Capture brings the release to this window even when the pointer has left it; without it
        // the pressed state could stay behind.
        SetCapture();
        if (keys[i]->IsRepeating()) {
            keys[i]->Invoke();
            SetTimer(kRepeatTimer, 500);
        }
        return;
    }
}

void StdCalculatorLayer::OnTimer(UINT_PTR id)
{
    if (id != kRepeatTimer) {
        CalculatorLayer::OnTimer(id);
        return;
    }
    if (pressedKey >= 0 && pressedKey < static_cast<int32_t>(keys.size())) {
        keys[static_cast<size_t>(pressedKey)]->Invoke();
        // Setting the same timer id again replaces its interval, so the first repeat comes after
        // 500 ms and later ones every 90 ms. A tick that finds no pressed key, because the pointer
        // slid off, ends the repeat.
        SetTimer(kRepeatTimer, 90);
    } else {
        KillTimer(kRepeatTimer);
    }
}

// At most one of pressedKey and leftKey is set. Sliding off moves the index to leftKey, and only a
// return to that same key moves it back, so dragging across other keys never presses them.
void StdCalculatorLayer::OnMouseMove(UINT, CPoint point)
{
    if (pressedKey >= 0 && !keys[static_cast<size_t>(pressedKey)]->HitTest(point)) {
        leftKey = pressedKey;
        pressedKey = -1;
        RedrawKey(leftKey);
    } else if (pressedKey < 0 && leftKey >= 0 && keys[static_cast<size_t>(leftKey)]->HitTest(point)) {
        pressedKey = leftKey;
        leftKey = -1;
        RedrawKey(pressedKey);
    }
}

void StdCalculatorLayer::OnLButtonUp(UINT, CPoint point)
{
    if (pressedKey >= 0 && pressedKey < static_cast<int32_t>(keys.size())) {
        LayerKey* key = keys[static_cast<size_t>(pressedKey)].get();
        const int index = pressedKey;
        // The press state is reset before the action runs, while the key pointer and index were
        // taken beforehand. A repeating key has already acted on the press and is not run again.
        pressedKey = -1;
        leftKey = -1;
        KillTimer(kRepeatTimer);
        RedrawKey(index);
        if (!key->IsRepeating() && key->HitTest(point))
            key->Invoke();
    }
    // Also covers a release away from the key, where pressedKey is already -1 but leftKey is still
    // set.
    pressedKey = -1;
    leftKey = -1;
    KillTimer(kRepeatTimer);
    ReleaseCapture();
}

// ---- scientific keypad --------------------------------------------------------

void ScienCalculatorLayer::CreateKeys(float& displayBand)
{
    // Nine columns by eight rows, the first two for the displays. The third row holds the three
    // memory keys and the memory display, and the 45 keys after them fill the last five rows.
    PercentGrid grid(EvenBoundariesBetween(9, 0, 100), EvenBoundariesBetween(8, 0, 100));
    grid.Cell(8, 1, 9, 2);
    msKey = AddKey(grid, L"MS", kMemory, [this] {
        model.MemoryStore();
        RefreshMemory();
        // Must follow RefreshMemory, which enables the key again as long as the model has a
        // result.
        msKey->SetEnabled(false);
    });
    mrKey = AddKey(grid, L"MR", kMemory, [this] {
        model.MemoryRecall();
        Refresh();
    });
    mcKey = AddKey(grid, L"MC", kMemory, [this] {
        model.MemoryClear();
        Refresh();
    });
    // The six columns right of the memory keys. The display takes only the lower half, from 31.25
    // to 37.5 percent of the height; the Cell call below moves the key sequence past this area.
    const PercentRect memoryArea = grid.Span(3, 2, 9, 3);
    PercentGrid memoryGrid(EvenBoundariesBetween(1, memoryArea.left, memoryArea.right),
                           EvenBoundariesBetween(2, memoryArea.top, memoryArea.bottom));
    grid.Cell(8, 2, 9, 3);

    // As with the tokens, the action keeps only the pointer, so names must be literals.
    auto fn = [this, &grid](const CString& label, const char* name) {
        AddKey(grid, label, kFunction, [this, name] {
            model.AppendFunction(name);
            Refresh();
        });
    };
    auto tok = [this, &grid](const CString& label, uint32_t style, const char* token, bool starts,
                             bool implicit) {
        AddKey(grid, label, style, [this, token, starts, implicit] { Token(token, starts, implicit); });
    };
    auto digit = [&tok](const char* d) { tok(CString(std::wstring(d, d + 1)), kDigit, d, true, false); };
    auto op = [&tok](const char* o) { tok(CString(std::wstring(o, o + 1)), kCommand, o, false, false); };
    const CString inverse = Chars({0x207B, 0xB9});

    // Works on what is already entered, hence neither flag is set, unlike the 10^ key, which
    // begins an operand of its own.
    tok(Chars({L'x', 0xB2}), kFunction, ">(2)", false, false);
    tok(Chars({L'x', 0xB3}), kFunction, ">(3)", false, false);
    tok(L"^", kFunction, "^", false, false);
    tok(Chars({L'1', L'0', 0x2E3}), kFunction, "10^", true, true);
    fn(Chars({L'e', 0x2E3}), "exp");
    tok(L"ANS", kCommand, "$ANS", true, true);
    AddKey(grid, L"C", kCommand, [this] {
        model.Clear();
        Refresh();
    });
    AddKey(
        grid, Chars({0x232B}), kCommand,
        [this] {
            model.Backspace();
            Refresh();
        },
        true);
    op("/");

    fn(Chars({0x221A}), "sqrt");
    fn(Chars({0xB3, 0x221A}), "cbrt");
    tok(Chars({L'x', 0x2E3, 0x221A}), kFunction, "@", false, false);
    fn(L"log", "log10");
    fn(L"ln", "ln");
    digit("7"), digit("8"), digit("9");
    op("*");

    fn(L"sin", "sin");
    fn(L"cos", "cos");
    fn(L"tan", "tan");
    fn(L"cot", "cot");
    tok(L"(", kFunction, "(", true, true);
    digit("4"), digit("5"), digit("6");
    op("+");

    fn(CString(L"sin") + inverse, "asin");
    fn(CString(L"cos") + inverse, "acos");
    fn(CString(L"tan") + inverse, "atan");
    fn(CString(L"cot") + inverse, "acot");
    tok(L")", kFunction, ")", true, false);
    digit("1"), digit("2"), digit("3");
    op("-");

    // The caption comes from the model and changes with each press. Only this key is repainted;
    // the action does not call Refresh.
    angleKey = AddKey(grid, CString(model.AngleModeText()), kFunction, [this] {
        model.CycleAngleMode();
        angleKey->SetCaption(CString(model.AngleModeText()));
        if (m_hWnd)
            InvalidateRect(&angleKey->GetRect(), FALSE);
    });
    tok(Chars({0x3C0}), kFunction, "$PI", true, true);
    tok(L"e", kFunction, "$EUL", true, true);
    tok(Chars({L'x', 0x207B, 0xB9}), kFunction, ">(-1)", false, false);
    AddKey(grid, L"E", kFunction, [this] {
        model.AppendExponent();
        Refresh();
    });
    tok(Chars({0xB1}), kCommand, "-", true, false);
    digit("0");
    tok(L".", kCommand, ".", true, false);
    AddKey(grid, L"=", kCommand, [this] {
        model.Evaluate();
        Refresh();
    });

    // Created here because only this keypad has it. The other two displays get their windows after
    // CreateKeys returns, so only the memory part is refreshed now.
    memoryDisplay.Create(this, RECT{0, 0, 0, 0}, DisplayStyle(), CString());
    Place(&memoryDisplay, memoryGrid.Span(0, 1, 1, 2));
    RefreshMemory();
    displayBand = 25.0f;
}
