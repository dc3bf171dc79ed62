/*
 * Puts fifteen buttons on the theme's slots and keeps six text labels in the gaps between two
 * pairs of them. The kButtons table ties a button index to its placement, slot and key, and
 * BtnWindows::Create walks it. The labels live in one static array shared by the free functions,
 * as two groups of three: one label over the whole gap, then one for its upper and one for its
 * lower half. LayoutBtnLabels takes parent and geometry from existing buttons, so Create has to
 * come first; until the labels exist, the functions that show text in them do nothing.
 */
#include "ui/widgets/btnwindows.h"

#include "platform/gui/ctrls.h"
#include "platform/gui/vkeys.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/theme.h"

#include <array>
#include <memory>

namespace
{

// `placement` chooses one of the theme's slot arrays and `slot` is the index into it. The position
// of a row in kButtons is the button index.
struct ButtonRow {
    int placement;
    int slot;
    UINT vk;
};

// Left column, bottom row, then the right column from its last slot up.
constexpr ButtonRow kButtons[BtnWindows::kCount] = {
    {CMyButton::Left, 0, VK_F10},     {CMyButton::Left, 1, VK_TAB},    {CMyButton::Left, 2, VK_ESCAPE},
    {CMyButton::Left, 3, VK_F2},      {CMyButton::Left, 4, VK_F3},     {CMyButton::Bottom, 0, VK_F5},
    {CMyButton::Bottom, 1, VK_F6},    {CMyButton::Bottom, 2, VK_F7},   {CMyButton::Bottom, 3, VK_F8},
    {CMyButton::Bottom, 4, VK_F9},    {CMyButton::Right, 4, VK_RIGHT}, {CMyButton::Right, 3, VK_LEFT},
    {CMyButton::Right, 2, VK_RETURN}, {CMyButton::Right, 1, VK_DOWN},  {CMyButton::Right, 0, VK_UP},
};

// The default case serves CMyButton::Bottom. The result refers into the theme, so Create copies it
// before use.
const RECT& slot_of(const ButtonRow& row)
{
    Theme& t = theme();
    switch (row.placement) {
    case CMyButton::Left:
        return t.leftSlots[row.slot];
    case CMyButton::Right:
        return t.rightSlots[row.slot];
    default:
        return t.bottomSlots[row.slot];
    }
}

// Built on first use. The entries are null until LayoutBtnLabels fills them and null again after
// DestroyBtnLabels.
std::array<std::unique_ptr<MyStaticDisplay>, 6>& button_labels()
{
    static std::array<std::unique_ptr<MyStaticDisplay>, 6> all;
    return all;
}

// For a child window this rectangle is in client coordinates of its parent.
RECT placement_of(CWnd& wnd)
{
    WINDOWPLACEMENT wp;
    wnd.GetWindowPlacement(&wp);
    return wp.rcNormalPosition;
}

// Labels first, first + 1, first + 2 across the gap between the bottom of
// `upper` and the top of `lower`.
void layout_group(CWnd* parent, int first, CMyButton& upper, CMyButton& lower)
{
    const RECT p = placement_of(upper);
    const RECT q = placement_of(lower);
    // With `upper` ending at 100 and `lower` starting at 140, mid is 120: the first label covers
    // 100 to 140, the second 100 to 120, the third 120 to 140.
    const int mid = (p.bottom + q.top) / 2;
    const int width = p.right - p.left;
    const int y[3] = {p.bottom, p.bottom, mid};
    const int h[3] = {q.top - p.bottom, q.top - mid, q.top - mid};
    Theme& t = theme();
    for (int i = 0; i < 3; ++i) {
        auto& label = button_labels()[static_cast<size_t>(first + i)];
        label = std::make_unique<MyStaticDisplay>();
        const CString empty;
        label->Setup(&empty, parent, &t.fontKeySmall, t.Colour(17), t.Brush(16), p.left, y[i], width, h[i],
                     SS_CENTER | SS_CENTERIMAGE, true);
    }
}

void show_single(int first, const wchar_t* text)
{
    auto& l = button_labels();
    // layout_group fills the three labels of a group together, so testing the first one covers the
    // other two.
    if (!l[static_cast<size_t>(first)])
        return;
    l[static_cast<size_t>(first)]->ShowWindow(SW_SHOW);
    l[static_cast<size_t>(first) + 1]->ShowWindow(SW_HIDE);
    l[static_cast<size_t>(first) + 2]->ShowWindow(SW_HIDE);
    l[static_cast<size_t>(first)]->SetText(text);
    l[static_cast<size_t>(first) + 1]->SetText(L"");
    l[static_cast<size_t>(first) + 2]->SetText(L"");
}

void show_pair(int first, const wchar_t* upper, const wchar_t* lower)
{
    auto& l = button_labels();
    if (!l[static_cast<size_t>(first)])
        return;
    l[static_cast<size_t>(first)]->ShowWindow(SW_HIDE);
    l[static_cast<size_t>(first) + 1]->ShowWindow(SW_SHOW);
    l[static_cast<size_t>(first) + 2]->ShowWindow(SW_SHOW);
    l[static_cast<size_t>(first)]->SetText(L"");
    l[static_cast<size_t>(first) + 1]->SetText(upper);
    l[static_cast<size_t>(first) + 2]->SetText(lower);
}

} // namespace

BtnWindows::~BtnWindows()
{
    DestroyWindows();
}

// There is no range check here or in VkOf: `index` must be 0 to kCount - 1.
int BtnWindows::PlacementOf(int index)
{
    return kButtons[index].placement;
}

UINT BtnWindows::VkOf(int index)
{
    return kButtons[index].vk;
}

void BtnWindows::Create(CWnd* parent)
{
    // Lets Create run again: the old windows go before the same CMyButton objects get new ones,
    // and the slots are read from the theme afresh.
    DestroyWindows();
    for (int i = 0; i < kCount; ++i) {
        const RECT r = slot_of(kButtons[i]);
        buttons[i].Create(parent, kButtons[i].placement, &r, kButtons[i].vk);
    }
}

void BtnWindows::DestroyWindows()
{
    for (CMyButton& b : buttons)
        b.DestroyWindow();
}

CWnd* BtnWindows::GetParentWindow() const
{
    return buttons[0].m_hWnd ? buttons[0].GetParent() : nullptr;
}

BtnWindows& btn_windows()
{
    static BtnWindows instance;
    return instance;
}

MyStaticDisplay* BtnLabel(int number)
{
    if (number < 1 || number > 6)
        return nullptr;
    // Numbers 1 to 3 are group A and 4 to 6 group B, so number 4 is entry 3. Before
    // LayoutBtnLabels the result is null for these too.
    return button_labels()[static_cast<size_t>(number - 1)].get();
}

void LayoutBtnLabels()
{
    BtnWindows& b = btn_windows();
    CWnd* parent = b.buttons[11].m_hWnd ? b.buttons[11].GetParent() : nullptr;
    // Existing labels keep their place even if the buttons have moved; DestroyBtnLabels has to run
    // before they can be laid out anew.
    if (!parent || button_labels()[0])
        return;
    // Buttons 11 and 10 sit in right slots 3 and 4, buttons 14 and 13 in right slots 0 and 1, so
    // the first of a pair is the one passed as `upper`.
    layout_group(parent, 0, b.buttons[11], b.buttons[10]);
    layout_group(parent, 3, b.buttons[14], b.buttons[13]);
}

void ShowBtnLabelA(const wchar_t* text)
{
    show_single(0, text);
}

void ShowBtnLabelB(const wchar_t* text)
{
    show_single(3, text);
}

void ShowBtnLabelPairA(const wchar_t* upper, const wchar_t* lower)
{
    show_pair(0, upper, lower);
}

void ShowBtnLabelPairB(const wchar_t* upper, const wchar_t* lower)
{
    show_pair(3, upper, lower);
}

bool ShowBtnLabels(bool show)
{
    for (auto& l : button_labels())
        if (l)
            l->ShowText(show);
    return true;
}

void SetBtnLabelFont(CFont* font)
{
    for (auto& l : button_labels())
        if (l)
            l->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr),
                           TRUE);
}

void DestroyBtnLabels()
{
    for (auto& l : button_labels())
        l.reset();
}
