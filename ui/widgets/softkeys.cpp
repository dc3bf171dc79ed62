/*
 * Keeps a table of what the on-screen keys show and do, mirrors it into three panel windows and
 * routes key presses to the bound handlers. A binding call changes the current layout's entry,
 * updates the button if the panel exists, and stores the handler under the virtual key code that
 * OnKey later looks up. All state sits in one State object, so the table can be filled and queried
 * without windows, and Push and Pop swap whole tables around a nested use. BuildPanel and
 * SetLayout replace the layouts, so bindings have to be made after them.
 */
#include "ui/widgets/softkeys.h"

#include "platform/gui/app.h"
#include "platform/gui/ctrls.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnddc.h"
#include "text/langtexts.h"
#include "ui/widgets/drawutils.h"
#include "ui/widgets/ftion.h"
#include "ui/widgets/keyfont.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/memorypicture.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/theme.h"

#include <array>
#include <memory>

namespace
{

// The position here is the key index used for entries and buttons: 0 to 9 are F2 to F11, 10 is
// Escape, 11 to 14 are the arrows, 15 to 18 Enter, Backspace, Tab and Home. BuildPanel places its
// buttons by these numbers, so a new order has to be carried over there.
constexpr UINT kVk[SoftKeys::kKeyCount] = {VK_F2,   VK_F3,     VK_F4,   VK_F5,     VK_F6,  VK_F7,   VK_F8,
                                           VK_F9,   VK_F10,    VK_F11,  VK_ESCAPE, VK_UP,  VK_LEFT, VK_RIGHT,
                                           VK_DOWN, VK_RETURN, VK_BACK, VK_TAB,    VK_HOME};

using Entries = std::vector<SoftKeyEntry>;
using Alphabet = std::vector<AlphabetKey>;
using Handlers = std::map<UINT, Ftion*>;

// `entries` and `handlers` run in parallel, one element per layout, and `current` indexes both.
// `alphabets` covers just the typing layouts, which SetLayout adds first so that the indices
// agree. The captions are shared by the layouts. A new Table has no layout, and bindings do
// nothing until Reset or SetLayout adds one.
struct Table {
    int32_t current = 0;
    std::vector<Entries> entries;
    std::vector<Alphabet> alphabets;
    std::vector<Handlers> handlers;
    std::array<CString, SoftKeys::kPairCount> captions;
};

// Buttons and table entries hold pointers into the picture arrays, so the struct stays at one heap
// address for its whole life. Members are destroyed in reverse order: the panels in `sides` go
// before the labels and buttons whose parent windows they are.
struct PanelWindows {
    std::array<CMyButton, SoftKeys::kKeyCount> buttons;
    std::array<MyStaticDisplay, SoftKeys::kPairCount> labels;
    std::array<KeyboardPanel, 3> sides;
    // Left panel: up, down, left, right; then the same of the bottom panel.
    std::array<MemoryPicture, 8> arrows;
    std::array<MemoryPicture, 9> keyPictures;
};

struct State {
    Table table;
    // A stack of whole tables. Handlers, pictures and text references are plain pointers in them,
    // so what they point to has to live until the matching Pop.
    std::vector<Table> saved;
    std::unique_ptr<PanelWindows> panel;
    uint8_t active = 0;
    // Auto-repeats swallowed since the last call of a repeating handler, from 0 to 3; shared by
    // the keys, not counted per key.
    int skip = 0;
    int repeatCount = 0;
};

// A function-local static is built on first use, so the order in which other static objects are
// initialised does not matter.
State& state()
{
    static State s;
    return s;
}

Table& table()
{
    return state().table;
}

bool key_ok(int key)
{
    return key >= 0 && key < SoftKeys::kKeyCount;
}

bool has_layout()
{
    const Table& t = table();
    return t.current >= 0 && t.current < static_cast<int>(t.entries.size());
}

Entries* current_entries()
{
    return has_layout() ? &table().entries[static_cast<size_t>(table().current)] : nullptr;
}

// Checks against `handlers` itself and returns null when there is no current layout, which makes
// the mapping calls do nothing.
Handlers* current_handlers()
{
    Table& t = table();
    if (t.current < 0 || t.current >= static_cast<int>(t.handlers.size()))
        return nullptr;
    return &t.handlers[static_cast<size_t>(t.current)];
}

// The entries keep `enabled` at 0, so OnKey swallows these keys until they are bound or SetLayout
// enables them.
Entries default_entries()
{
    Entries e(SoftKeys::kKeyCount);
    for (SoftKeyEntry& k : e)
        k.font = KeyCaptionFont();
    return e;
}

// The button takes the entry when it differs from its copy.
void show_key(int key)
{
    // The key index is not checked here; callers pass a valid one. Without a panel just the table
    // holds the change.
    PanelWindows* p = state().panel.get();
    const Entries* e = current_entries();
    if (!p || !e)
        return;
    CMyButton& b = p->buttons[static_cast<size_t>(key)];
    const SoftKeyEntry& entry = (*e)[static_cast<size_t>(key)];
    if (!(b.entry == entry))
        b.Assign(entry);
}

// Starts from the normal caption font on each call, so a label that was shrunk for a long caption
// gets its usual size back with the next short one.
void show_caption(int pair)
{
    PanelWindows* p = state().panel.get();
    if (!p)
        return;
    MyStaticDisplay& l = p->labels[static_cast<size_t>(pair)];
    const CString& c = table().captions[static_cast<size_t>(pair)];
    // A caption wider than its label (the volume pair's "Volume overload")
    // takes the largest font in which it fits.
    CFont* font = KeyCaptionFont();
    if (!c.IsEmpty() && font != nullptr) {
        RECT r;
        l.GetClientRect(&r);
        if (MeasureText(font, c).cx > r.right - r.left) {
            CClientDC dc(&l);
            font = theme().normalFonts.FindFitting(&dc, r.right - r.left, r.bottom - r.top, c);
        }
    }
    // If no font was found, the label keeps the one it has.
    if (font != nullptr)
        l.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
    l.SetText(c.GetString());
    l.ShowWindow(c.IsEmpty() ? SW_HIDE : SW_SHOW);
}

// Leaves early on an empty caption, so clearing both keys of a pair updates the label once at
// most.
void clear_caption(int pair)
{
    CString& c = table().captions[static_cast<size_t>(pair)];
    if (c.IsEmpty())
        return;
    c.Empty();
    show_caption(pair);
}

// A disabled key is stored with a null handler instead of being erased; GetHandler answers null in
// both cases. The mapping goes to the current layout alone, so each layout needs its own bindings.
void map_handler(int key, bool enabled, Ftion* handler)
{
    if (Handlers* h = current_handlers())
        (*h)[kVk[key]] = enabled ? handler : nullptr;
}

// The common path of the single-key bindings. A non-null `ref` wins over `own` when the key is
// shown, and the string behind it has to outlive the binding.
void assign_key(int key, const CString* ref, const CString& own, bool enabled, MemoryPicture* picture,
                Ftion* handler)
{
    Entries* e = current_entries();
    if (!key_ok(key) || !e)
        return;
    SoftKeyEntry& k = (*e)[static_cast<size_t>(key)];
    k.enabled = enabled ? 1 : 0;
    k.textRef = ref;
    k.text = own;
    k.picture = picture;
    // Without a handler the key keeps its former repeat setting.
    if (handler)
        k.repeat = handler->repeat;
    show_key(key);
    map_handler(key, enabled, handler);
    // Keys 2p and 2p + 1 share caption p, so binding one of them alone removes the caption: key 5
    // clears caption 2.
    if (key < SoftKeys::kTypingKeys)
        clear_caption(key / 2);
}

// Unlike assign_key this leaves the pair's caption alone, since SetKeyPair has just set it. It
// dereferences the current layout unchecked and relies on SetKeyPair having tested both the layout
// and the pair.
void bind_pair_key(int key, bool enabled, MemoryPicture* picture, Ftion* handler)
{
    SoftKeyEntry& k = (*current_entries())[static_cast<size_t>(key)];
    k.enabled = enabled ? 1 : 0;
    k.textRef = nullptr;
    k.text.Empty();
    k.picture = picture;
    if (handler)
        k.repeat = handler->repeat;
    show_key(key);
    map_handler(key, enabled, handler);
}

// Appends a layout of default entries with `keys` as its typing keys.
void add_typing_layout(const Alphabet& keys, CFont* textFont)
{
    // `keys` needs at least kTypingKeys elements. The three vectors grow together, which keeps a
    // layout's entries, alphabet and handlers at the same index. The handler map starts empty, so
    // OnKey returns false for the enabled typing keys and leaves them to its caller.
    Table& t = table();
    Entries e = default_entries();
    for (int k = 0; k < SoftKeys::kTypingKeys; ++k) {
        SoftKeyEntry& s = e[static_cast<size_t>(k)];
        s.enabled = 1;
        s.font = textFont;
        s.captionFont = &theme().fontKeySmall;
        s.text = keys[static_cast<size_t>(k)].text;
        s.caption = keys[static_cast<size_t>(k)].caption;
    }
    t.entries.push_back(std::move(e));
    t.alphabets.push_back(keys);
    t.handlers.emplace_back();
}

// Returns exactly kTypingKeys keys, as add_typing_layout requires. Each starts as a fresh
// AlphabetKey, so a text that does not split into three parts yields an empty key with code 0 and
// does not shift the others.
Alphabet letter_keys(const CString* excluded, bool upper)
{
    Alphabet keys;
    for (int k = 0; k < SoftKeys::kTypingKeys; ++k) {
        const CString text(lang::alphabet_text(k));
        const wchar_t* without = excluded ? excluded->GetString() : nullptr;
        AlphabetKey key;
        if (upper)
            key.SetUpper(text, without);
        else
            key.SetLower(text, without);
        keys.push_back(key);
    }
    return keys;
}

// Gives Entry something to refer to when there is no such key or no layout.
const SoftKeyEntry& blank_entry()
{
    static const SoftKeyEntry blank;
    return blank;
}

} // namespace

// ---------------------------------------------------------------- the panel window

KeyboardPanel::~KeyboardPanel()
{
    // Destroying the panel window also destroys its child windows, the buttons and caption labels
    // placed on it.
    DestroyWindow();
}

void KeyboardPanel::OnPaint()
{
    CPaintDC dc(this);
    RECT k;
    GetClientRect(&k);
    Theme& t = theme();
    const int m = t.borderWidth;
    const int c = m / 2;
    dc.FillRect(&k, t.Brush(18));
    CPen* oldPen = dc.SelectObject(&t.keyBorderPen);
    CBrush* oldBrush = dc.SelectObject(t.Brush(18));
    // The frame's outer side lies beyond the window, so it stays open toward
    // the screen edge.
    RECT frame;
    switch (side) {
    case 0:
        frame = RECT{-10, c, k.right - c, k.bottom - c};
        break;
    case 1:
        frame = RECT{k.left + c, c, k.right - c, k.bottom + 10};
        break;
    default:
        frame = RECT{k.left + c, c, k.right + 10, k.bottom - c};
        break;
    }
    utils::DrawRoundRect(&dc, frame, t.Colour(20), 10, m);
    if (divisions.size() >= 3) {
        // The first and last divisions are the panel's own edges and get no line: seven values
        // give five separators. The keys start m after a division, so adding c puts the line in
        // the middle of that gap. It runs from the screen edge and stops 4 * m short of the inner
        // side.
        for (size_t i = 1; i + 1 < divisions.size(); ++i) {
            const int d = divisions[i] + c;
            switch (side) {
            case 0:
                dc.MoveTo(k.left, d);
                dc.LineTo(k.right - 4 * m, d);
                break;
            case 1:
                dc.MoveTo(d, k.bottom);
                dc.LineTo(d, k.top + 4 * m);
                break;
            default:
                dc.MoveTo(k.right, d);
                dc.LineTo(k.left + 4 * m, d);
                break;
            }
        }
    }
    // The old brush and pen go back before dc is destroyed, as GDI objects must not stay selected
    // in a device context that is released.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

// ---------------------------------------------------------------- panel

UINT SoftKeys::VkOf(int key)
{
    return key_ok(key) ? kVk[key] : 0;
}

// Does nothing when the panel already exists or there is no main window. New metrics or a new skin
// therefore take effect only after DestroyPanel and another call.
void SoftKeys::BuildPanel()
{
    State& s = state();
    CWnd* main = AfxGetMainWnd();
    if (s.panel || !main)
        return;
    s.panel = std::make_unique<PanelWindows>();
    PanelWindows& p = *s.panel;
    LayoutMetrics& lm = layout_metrics();
    Theme& t = theme();
    RECT cr;
    main->GetClientRect(&cr);
    const RECT page = lm.pageRect;
    const int wl = lm.leftButtonsWidth;
    const int hb = lm.bottomButtonsHeight;
    const int m = t.borderWidth;
    std::vector<int> L = lm.leftButtonTops, B = lm.bottomButtonLefts, R = lm.rightButtonTops;
    // n keys need n + 1 edges: seven for six rows, five for four columns. Resizing fills short
    // metrics with zeros, so the fixed indices below stay within the vectors.
    L.resize(7);
    B.resize(5);
    R.resize(7);
    CFont* captionFont = KeyCaptionFont();
    const int h = GetFontHeight(captionFont);
    const int w = wl - 2 * m;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // Child windows are placed in their panel's own coordinates, so the edges are shifted to start
    // at 0: 40, 100, 160 becomes 0, 60, 120.
    auto relative = [](std::vector<int> v) {
        const int first = v[0];
        for (int& x : v)
            x -= first;
        return v;
    };
    const CString empty;
    auto caption = [&](int pair, CWnd* parent, int x, int y) {
        p.labels[static_cast<size_t>(pair)].Setup(&empty, parent, captionFont, t.Colour(17), t.Brush(18), x,
                                                  y, w, h, SS_CENTER | SS_CENTERIMAGE, false);
    };
    const Skin& sk = skin();

    // Left: F2..F7 and the captions of pairs 0..2.
    KeyboardPanel& left = p.sides[0];
    left.Create(nullptr, L"", style, RECT{0, page.top + L[0], wl, page.top + L[6] + m}, main, 0);
    const std::vector<int> l = relative(L);
    left.divisions = l;
    left.side = 0;
    // A caption is centred on the edge between the two keys of its pair: pair 1 lies on l[3],
    // between keys 2 and 3.
    for (int pair = 0; pair < 3; ++pair)
        caption(pair, &left, 0, l[static_cast<size_t>(2 * pair + 1)] - h / 2);
    for (int i = 0; i < 6; ++i) {
        const RECT r{0, l[static_cast<size_t>(i)] + m, wl - m - 5, l[static_cast<size_t>(i) + 1]};
        p.buttons[static_cast<size_t>(i)].Create(&left, CMyButton::Left, &r, kVk[i]);
    }
    {
        // The four left-panel arrows are rendered once, at the size of key 5, and shared by the
        // pairs of this panel.
        const RECT r5{0, l[5] + m, wl - m - 5, l[6]};
        for (int a = 0; a < 4; ++a)
            RenderSkinPicture(p.arrows[static_cast<size_t>(a)], sk.pictures[Skin::kArrowFirst + a],
                              r5.right - r5.left, r5.bottom - r5.top, t.Brush(18), 0);
    }

    // Bottom: F8..F11 and the captions of pairs 3 and 4.
    KeyboardPanel& bottom = p.sides[1];
    bottom.Create(nullptr, L"", style, RECT{B[0], page.bottom, B[4] + m, cr.bottom}, main, 0);
    const std::vector<int> b = relative(B);
    bottom.divisions = b;
    bottom.side = 1;
    caption(3, &bottom, b[1] - w / 2, hb - h);
    caption(4, &bottom, b[3] - w / 2, hb - h);
    for (int i = 0; i < 4; ++i) {
        const RECT r{m + 5 + b[static_cast<size_t>(i)], m, b[static_cast<size_t>(i) + 1] - 5, hb};
        p.buttons[static_cast<size_t>(6 + i)].Create(&bottom, CMyButton::Bottom, &r, kVk[6 + i]);
    }
    {
        // The bottom panel has its own arrow set, sized to key 9, because its keys have other
        // proportions than the left ones.
        const RECT r9{m + 5 + b[3], m, b[4] - 5, hb};
        for (int a = 4; a < 8; ++a)
            RenderSkinPicture(p.arrows[static_cast<size_t>(a)], sk.pictures[Skin::kArrowFirst + a],
                              r9.right - r9.left, r9.bottom - r9.top, t.Brush(18), 0);
    }

    // Right: Escape, the arrow block, Enter, Backspace, Tab, Home.
    KeyboardPanel& right = p.sides[2];
    right.Create(nullptr, L"", style,
                 RECT{page.right, page.top + R[0], cr.right - cr.left, page.top + R[6] + m}, main, 0);
    const std::vector<int> r = relative(R);
    right.divisions = r;
    right.side = 2;
    const int W = (cr.right - cr.left) - page.right;
    const int half = (W - m) / 2;
    const int xm = half + m;
    const int xr = xm + half;
    // The arrow block is three rows high and two columns wide. With m = 6, W = 126, r[1] = 100 and
    // r[2] = 196, half is 60 and third is 30: Up takes 106 to 136 and Down 166 to 196 over the
    // full width, while Left and Right share 136 to 166, split at x = 66. Down and the middle row
    // are measured from r[2], so the pixels lost in the division end up in the middle row.
    const int third = (r[2] - (r[1] + m)) / 3;
    const RECT rects[9] = {
        {m + 5, r[0] + m, W, r[1]},
        {m, r[1] + m, xr, r[1] + m + third},
        {m, r[1] + m + third, xm, r[2] - third},
        {xm, r[1] + m + third, xr, r[2] - third},
        {m, r[2] - third, xr, r[2]},
        {m + 5, r[2] + m, W, r[3]},
        {m + 5, r[3] + m, W, r[4]},
        {m + 5, r[4] + m, W, r[5]},
        {m + 5, r[5] + m, W, r[6]},
    };
    // The skin's button pictures in key order: Escape, Up, Left, Right, Down,
    // Return, Backspace, Tab, Home.
    static const int kSkinButton[9] = {5, 1, 3, 4, 2, 0, 8, 7, 6};
    for (int i = 0; i < 9; ++i) {
        CMyButton& button = p.buttons[static_cast<size_t>(10 + i)];
        const RECT& k = rects[i];
        button.Create(&right, CMyButton::Right, &k, kVk[10 + i]);
        MemoryPicture& pic = p.keyPictures[static_cast<size_t>(i)];
        RenderSkinPicture(pic, sk.pictures[static_cast<size_t>(Skin::kButtonFirst + kSkinButton[i])],
                          k.right - k.left, k.bottom - k.top, t.Brush(18), 0);
        // An empty picture is passed as null, so the button does not refer to a picture without
        // content.
        button.normalBackground = pic.IsEmpty() ? nullptr : &pic;
        button.disabledBackground = nullptr;
    }

    // Reset brings the new buttons in line with the table by emptying both, so bindings made
    // before the panel was built are dropped. Tables saved by Push stay on the stack.
    s.active = 1;
    Reset();
}

// Clearing `active` first makes SoftKeyPanelActive false while the windows go down, so
// RequestKeyRefresh and PostLeaveIfIdle send nothing meanwhile. The table itself is kept.
void SoftKeys::DestroyPanel()
{
    State& s = state();
    s.active = 0;
    s.panel.reset();
}

// Without a panel the result is an all-zero rectangle. The return value is `out` itself, which
// must not be null.
RECT* SoftKeys::GetBottomPanelRect(RECT* out)
{
    *out = RECT{0, 0, 0, 0};
    if (PanelWindows* p = state().panel.get()) {
        WINDOWPLACEMENT wp;
        p->sides[1].GetWindowPlacement(&wp);
        *out = wp.rcNormalPosition;
    }
    return out;
}

CMyButton* SoftKeys::Button(int key)
{
    PanelWindows* p = state().panel.get();
    return p && key_ok(key) ? &p->buttons[static_cast<size_t>(key)] : nullptr;
}

MyStaticDisplay* SoftKeys::CaptionLabel(int pair)
{
    PanelWindows* p = state().panel.get();
    return p && pair >= 0 && pair < kPairCount ? &p->labels[static_cast<size_t>(pair)] : nullptr;
}

KeyboardPanel* SoftKeys::Panel(int side)
{
    auto* p = state().panel.get();
    return p && side >= 0 && side < 3 ? &p->sides[static_cast<size_t>(side)] : nullptr;
}

// ---------------------------------------------------------------- whole table

void SoftKeys::Reset()
{
    Table& t = table();
    // Leaves one layout whose keys are disabled, with an empty handler map and no alphabet.
    // AlphabetLayoutCount is then 0 while LayoutCount is 1.
    t.entries.assign(1, default_entries());
    t.alphabets.clear();
    t.handlers.assign(1, Handlers{});
    t.current = 0;
    for (int pair = 0; pair < kPairCount; ++pair)
        t.captions[static_cast<size_t>(pair)].Empty();
    RefreshButtons();
}

// Builds the requested layouts in the fixed order upper, lower, numeric, blank and starts at the
// first; NextLayout steps through them in that order. Earlier bindings are lost. With all four
// flags false no layout remains, and binding calls have no effect.
void SoftKeys::SetLayout(const CString* excluded, bool numeric, bool upper, bool lower, bool blank,
                         bool dotColon)
{
    Table& t = table();
    t.current = 0;
    t.entries.clear();
    t.alphabets.clear();
    t.handlers.clear();
    ClearCaptions();
    Theme& th = theme();
    if (upper)
        add_typing_layout(letter_keys(excluded, true), &th.fontKeyMedium);
    if (lower)
        add_typing_layout(letter_keys(excluded, false), &th.fontKeyMedium);
    if (numeric) {
        Alphabet keys;
        // Key 0 also carries the signs: it cycles through "0.:" (length 3) or "0.-e" (length 4),
        // while keys 1 and up type just their digit.
        keys.push_back(AlphabetKey::NumberKey(0, CString(dotColon ? L".:" : L".-e")));
        for (int k = 1; k < kTypingKeys; ++k)
            keys.push_back(AlphabetKey::NumberKey(k, CString()));
        add_typing_layout(keys, &th.fontKeyLarge);
    }
    if (blank) {
        // No alphabet is added here, so this layout has to come last. Its typing keys stay
        // disabled until they are bound.
        t.entries.push_back(default_entries());
        t.handlers.emplace_back();
    }
    for (Entries& e : t.entries)
        for (int k = kTypingKeys; k < kKeyCount; ++k) {
            SoftKeyEntry& s = e[static_cast<size_t>(k)];
            // Replaces the default entry completely, so the keys after the typing keys also lose
            // the font that default_entries gave them. They are enabled in every layout but have
            // no handler yet.
            s = SoftKeyEntry{};
            s.enabled = 1;
            s.repeat = (k == softkey::kEscape || k == softkey::kEnter || k == softkey::kHome) ? 0 : 1;
        }
    RefreshButtons();
}

void SoftKeys::SetNumericLayout()
{
    SetLayout(nullptr, true, false, false, false, false);
}

// Saves a copy of the table and starts with an empty one. Each Push needs its Pop, or the earlier
// bindings do not come back.
void SoftKeys::Push()
{
    state().saved.push_back(table());
    Reset();
}

// With nothing saved the current table stays. Otherwise it is discarded together with any bindings
// made since Push, and the buttons are updated from the restored one.
void SoftKeys::Pop()
{
    State& s = state();
    if (s.saved.empty())
        return;
    s.table = std::move(s.saved.back());
    s.saved.pop_back();
    RefreshButtons();
}

// ---------------------------------------------------------------- binding

void SoftKeys::SetKeyText(int key, const CString& text, bool enabled, MemoryPicture* picture, Ftion* handler)
{
    assign_key(key, nullptr, text, enabled, picture, handler);
}

void SoftKeys::SetKeyTextRef(int key, const CString* text, bool enabled, MemoryPicture* picture,
                             Ftion* handler)
{
    assign_key(key, text, CString(), enabled, picture, handler);
}

// The null handler and `enabled` at 0 make OnKey swallow the key. Disabling a typing key also
// clears its pair's caption.
void SoftKeys::DisableKey(int key)
{
    SetKeyTextRef(key, nullptr, false, nullptr, nullptr);
}

// Pair p covers keys 2p and 2p + 1, so pair 2 binds keys 4 and 5. A null caption counts as empty,
// and a pair with both keys disabled loses its caption whatever was passed.
void SoftKeys::SetKeyPair(int pair, const CString* caption, bool enabled1, MemoryPicture* picture1,
                          Ftion* handler1, bool enabled2, MemoryPicture* picture2, Ftion* handler2)
{
    if (pair < 0 || pair >= kPairCount || !current_entries())
        return;
    if (!enabled1 && !enabled2) {
        clear_caption(pair);
    } else {
        const CString given = caption ? *caption : CString();
        CString& stored = table().captions[static_cast<size_t>(pair)];
        if (given != stored) {
            stored = given;
            show_caption(pair);
        }
    }
    bind_pair_key(2 * pair, enabled1, picture1, handler1);
    bind_pair_key(2 * pair + 1, enabled2, picture2, handler2);
}

namespace
{

// Pairs 0 to 2 use the left panel's set and the others the bottom one: pair 3 with which = 2 gives
// arrows[6]. The index stays valid even for a wrong pair, which SetKeyPair rejects afterwards.
// Null, with no panel or an empty picture, means a key without an icon.
MemoryPicture* arrow(int pair, int which)
{
    auto* p = state().panel.get();
    if (!p)
        return nullptr;
    MemoryPicture& pic = p->arrows[static_cast<size_t>((pair < 3 ? 0 : 4) + which)];
    return pic.IsEmpty() ? nullptr : &pic;
}

} // namespace

// Left arrow on the first key, right arrow on the second.
void SoftKeys::SetKeyPairIconsA(int pair, const CString* caption, bool enabled1, Ftion* handler1,
                                bool enabled2, Ftion* handler2)
{
    SetKeyPair(pair, caption, enabled1, arrow(pair, 2), handler1, enabled2, arrow(pair, 3), handler2);
}

// Up arrow on the first key, down arrow on the second.
void SoftKeys::SetKeyPairIconsB(int pair, const CString* caption, bool enabled1, Ftion* handler1,
                                bool enabled2, Ftion* handler2)
{
    SetKeyPair(pair, caption, enabled1, arrow(pair, 0), handler1, enabled2, arrow(pair, 1), handler2);
}

// Accepts virtual keys that have no on-screen button too. It changes the handler map alone: a
// button's own enabled state and look stay as they were.
void SoftKeys::MapKey(UINT vk, bool enabled, Ftion* handler)
{
    if (Handlers* h = current_handlers())
        (*h)[vk] = enabled ? handler : nullptr;
}

void SoftKeys::MapKeyIndex(int key, bool enabled, Ftion* handler)
{
    if (key_ok(key))
        MapKey(kVk[key], enabled, handler);
}

// Empties the maps of all layouts but leaves the entries, so the buttons still look enabled while
// OnKey returns false for them.
void SoftKeys::ClearHandlers()
{
    for (Handlers& h : table().handlers)
        h.clear();
}

// Works on the current layout alone. Handlers that MapKey stored for virtual keys without a button
// survive; ClearHandlers removes those.
void SoftKeys::ClearKeys()
{
    Entries* e = current_entries();
    if (!e)
        return;
    for (int k = 0; k < kKeyCount; ++k) {
        SoftKeyEntry& s = (*e)[static_cast<size_t>(k)];
        s.enabled = 0;
        s.textRef = nullptr;
        s.text.Empty();
        s.picture = nullptr;
        show_key(k);
        map_handler(k, false, nullptr);
        if (k < kTypingKeys)
            clear_caption(k / 2);
    }
}

void SoftKeys::ClearCaptions()
{
    for (int pair = 0; pair < kPairCount; ++pair)
        clear_caption(pair);
}

void SoftKeys::RefreshButtons()
{
    if (!state().panel)
        return;
    for (int k = 0; k < kKeyCount; ++k)
        show_key(k);
    for (int pair = 0; pair < kPairCount; ++pair)
        show_caption(pair);
}

// ---------------------------------------------------------------- queries

CString SoftKeys::GetKeyText(int key)
{
    const Entries* e = current_entries();
    if (!e || !key_ok(key))
        return CString();
    return (*e)[static_cast<size_t>(key)].DisplayText();
}

Ftion* SoftKeys::GetHandler(UINT vk)
{
    const Handlers* h = current_handlers();
    if (!h)
        return nullptr;
    // find is used because operator[] would add a null entry for each key that is merely asked
    // about.
    const auto it = h->find(vk);
    return it == h->end() ? nullptr : it->second;
}

Ftion* SoftKeys::GetHandlerAt(int key)
{
    return key_ok(key) ? GetHandler(kVk[key]) : nullptr;
}

int SoftKeys::IndexOfVk(UINT vk)
{
    for (int k = 0; k < kKeyCount; ++k)
        if (kVk[k] == vk)
            return k;
    return -1;
}

// A virtual key without a button counts as enabled, so that handlers set through MapKey can run. A
// key with a button is disabled when there is no layout.
bool SoftKeys::IsKeyEnabled(UINT vk)
{
    const int k = IndexOfVk(vk);
    return k < 0 || IsKeyEnabledAt(k);
}

bool SoftKeys::IsKeyEnabledAt(int key)
{
    const Entries* e = current_entries();
    return e && key_ok(key) && (*e)[static_cast<size_t>(key)].enabled == 1;
}

int SoftKeys::CurrentLayout()
{
    return table().current;
}

int SoftKeys::LayoutCount()
{
    return static_cast<int>(table().entries.size());
}

int SoftKeys::AlphabetLayoutCount()
{
    return static_cast<int>(table().alphabets.size());
}

// An index out of range gives a shared empty vector. The reference into the table is good only
// until the layouts are replaced, for example by SetLayout, Push or Pop.
const std::vector<AlphabetKey>& SoftKeys::AlphabetKeys(int layout)
{
    static const std::vector<AlphabetKey> none;
    const Table& t = table();
    if (layout < 0 || layout >= static_cast<int>(t.alphabets.size()))
        return none;
    return t.alphabets[static_cast<size_t>(layout)];
}

void SoftKeys::NextLayout()
{
    Table& t = table();
    // With three layouts this goes 0, 1, 2, 0; with none it stays at 0.
    t.current = t.current + 1 >= LayoutCount() ? 0 : t.current + 1;
    RefreshButtons();
}

const CString& SoftKeys::Caption(int pair)
{
    static const CString none;
    return pair >= 0 && pair < kPairCount ? table().captions[static_cast<size_t>(pair)] : none;
}

const SoftKeyEntry& SoftKeys::Entry(int key)
{
    const Entries* e = current_entries();
    return e && key_ok(key) ? (*e)[static_cast<size_t>(key)] : blank_entry();
}

// ---------------------------------------------------------------- dispatch

bool SoftKeys::OnKey(UINT vk, LPARAM flags)
{
    State& s = state();
    // A disabled on-screen key is consumed without any action, so the caller does not treat it as
    // ordinary input. False is returned only when no handler is bound.
    if (IndexOfVk(vk) >= 0 && !IsKeyEnabled(vk))
        return true;
    Ftion* handler = GetHandler(vk);
    if (!handler)
        return false;
    // Bit 30 of a key-down message's flags is set when the key was already down, which marks an
    // auto-repeat.
    const bool repeat = (flags & 0x40000000) != 0;
    if (handler->repeat) {
        if (repeat) {
            // Three auto-repeats are swallowed and the fourth calls the handler, so holding a key
            // calls it at the press and then at repeats 4, 8, 12. The counters are updated before
            // Call, so the handler can read SoftKeyRepeatCount: 0 at the press, 1 at repeat 4.
            if (s.skip < 3) {
                ++s.skip;
                return true;
            }
            s.skip = 0;
            ++s.repeatCount;
        } else {
            s.skip = 0;
            s.repeatCount = 0;
        }
        handler->Call();
        return true;
    }
    // A handler that does not repeat runs once per press; its repeats are still consumed. The
    // counters are not touched here, so SoftKeyRepeatCount keeps the value left by the last
    // repeating key.
    if (!repeat)
        handler->Call();
    return true;
}

bool SoftKeyPanelActive()
{
    return state().active != 0;
}

int SoftKeyRepeatCount()
{
    return state().repeatCount;
}

// SendMessage returns only after the main window has handled the message, so the keys can already
// be rebound when this returns. The result is 0 when there is no active panel or no main window.
LRESULT RequestKeyRefresh()
{
    CWnd* main = AfxGetMainWnd();
    if (!SoftKeyPanelActive() || !main)
        return 0;
    return main->SendMessage(WM_REFRESH_KEYS, 0, 0);
}

// The message is queued, not handled at once, so the calling handler finishes before the main
// window reacts.
LRESULT PostLeaveIfIdle()
{
    CWnd* main = AfxGetMainWnd();
    if (!SoftKeyPanelActive() || !main)
        return 0;
    return main->PostMessage(WM_LEAVE_IF_IDLE, 0, 0);
}
