/*
 * Fills pages of soft-key entries and hands the current page to the buttons of a shared button
 * window. The layout builders set the page count and clear the pages first, then write entries
 * through setters that end in RefreshKey. A write reaches a button only if the legend is active,
 * has a button window and shows the page written. Both legends and the flag that picks the active
 * one are shared state, which BtnKeyboardSwitcher changes around text entry.
 */
#include "ui/widgets/keylegend.h"

#include "platform/gui/vkeys.h"
#include "text/langtexts.h"
#include "ui/widgets/btnwindows.h"
#include "ui/widgets/mybutton.h"
#include "ui/widgets/theme.h"

namespace
{

// The legend key of each digit: Down, F2, F3, F5..F9, Right, Left.
constexpr int kDigitKey[KeyLegend::kTypingKeys] = {13, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Both legends may point at the same button window, so editActive alone decides which of them may
// write to the buttons.
struct Legends {
    KeyLegend normal;
    KeyLegend edit;
    bool editActive = false;
};

Legends& legends()
{
    static Legends l;
    return l;
}

CString lang_text(const std::wstring& text)
{
    return CString(text.c_str());
}

} // namespace

KeyLegend& NormalKeyLegend()
{
    return legends().normal;
}

KeyLegend& EditKeyLegend()
{
    return legends().edit;
}

bool EditKeyLegendActive()
{
    return legends().editActive;
}

// Never null: the result points at one of the two static legends, so callers use it unchecked.
KeyLegend* ActiveKeyLegend()
{
    return legends().editActive ? &legends().edit : &legends().normal;
}

bool IsArrowKey(UINT vk)
{
    return vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN;
}

void NextLegendPage()
{
    KeyLegend* l = ActiveKeyLegend();
    if (l->pageCount < 2)
        return;
    // With 3 pages the current page runs 0, 1, 2 and back to 0.
    l->currentPage = l->currentPage + 1 >= l->pageCount ? 0 : l->currentPage + 1;
    l->RefreshPage(true);
}

bool KeyLegend::IsActive() const
{
    return this == ActiveKeyLegend();
}

// Entries and buttons stay as they are. With page count 0, SetCurrentPage accepts no page until a
// layout sets a new count.
void KeyLegend::Attach(BtnWindows* b)
{
    buttons = b;
    pageCount = 0;
    currentPage = 0;
}

void KeyLegend::Init(int count)
{
    pageCount = count;
    // A page the legend no longer has cannot stay current.
    if (currentPage >= count)
        currentPage = 0;
    // All pages are cleared, whatever the count, so a page that comes into use later holds no old
    // entries.
    for (int p = 0; p < kMaxPages; ++p)
        ClearPage(p, 0, false);
    RefreshPage(false);
}

void KeyLegend::SetDialogKeys(bool left, bool right, bool up, bool down)
{
    currentPage = 0;
    Init(1);
    SetKeyText(kLeftKey, SharedKeyPicture(sharedkey::kLeft), CString(), left ? 1 : 0, 0);
    SetKeyText(kRightKey, SharedKeyPicture(sharedkey::kRight), CString(), right ? 1 : 0, 0);
    SetKeyText(kUpKey, SharedKeyPicture(sharedkey::kUp), CString(), up ? 1 : 0, 0);
    SetKeyText(kDownKey, SharedKeyPicture(sharedkey::kDown), CString(), down ? 1 : 0, 0);
    SetKeyText(kEnterKey, SharedKeyPicture(sharedkey::kStart), lang::Buttons::Ok(), 1, 0);
    SetKeyText(kEscapeKey, SharedKeyPicture(sharedkey::kStop), lang::Buttons::Cancel(), 1, 0);
}

void KeyLegend::InitEnabled(int count)
{
    pageCount = count;
    for (int p = 0; p < kMaxPages; ++p)
        ClearPage(p, 1, false);
    RefreshPage(false);
}

// Changes the stored entries only; the callers here clear every page and then show the result with
// one RefreshPage.
void KeyLegend::ClearPage(int page, int enabled, bool repeatAll)
{
    if (page < 0 || page >= kMaxPages)
        return;
    for (int k = 0; k < kKeys; ++k) {
        SoftKeyEntry e;
        e.enabled = enabled;
        // The condition groups as (repeatAll || arrow) ? 1 : 0.
        e.repeat = repeatAll || IsArrowKey(BtnWindows::VkOf(k)) ? 1 : 0;
        e.font = &theme().fontKeyMedium;
        pages[page][k] = e;
    }
}

void KeyLegend::SetCurrentPage(int page)
{
    if (page == currentPage || page < 0 || page >= pageCount)
        return;
    currentPage = page;
    RefreshPage(true);
}

// Needs a button window, which RefreshPage and RefreshKey check first.
void KeyLegend::Show(int key)
{
    CMyButton& b = buttons->buttons[key];
    const SoftKeyEntry& e = pages[currentPage][key];
    if (!(b.entry == e))
        b.Assign(e);
}

void KeyLegend::RefreshPage(bool compare)
{
    // An inactive legend can be filled at any time; its entries wait in the pages until it is
    // active and refreshed.
    if (!IsActive() || !buttons || currentPage < 0 || currentPage >= kMaxPages)
        return;
    for (int k = 0; k < kKeys; ++k) {
        if (compare)
            Show(k);
        else
            buttons->buttons[k].Assign(pages[currentPage][k]);
    }
}

void KeyLegend::RefreshKey(int key, int page)
{
    if (IsActive() && buttons && page == currentPage)
        Show(key);
}

void KeyLegend::RefreshTexts()
{
    if (!IsActive() || !buttons || currentPage < 0 || currentPage >= kMaxPages)
        return;
    for (int k = 0; k < kKeys; ++k) {
        CMyButton& b = buttons->buttons[k];
        const SoftKeyEntry& e = pages[currentPage][k];
        // Set directly and not through Show: after a font change the entry still holds the same
        // font pointer, so comparing entries could find nothing to do.
        b.SetText(&e.DisplayText(), e.font);
        if (b.m_hWnd)
            b.Invalidate(TRUE);
    }
}

const AlphabetKey* KeyLegend::UpperKeys()
{
    return ActiveKeyLegend()->upperKeys;
}

const AlphabetKey* KeyLegend::LowerKeys()
{
    return ActiveKeyLegend()->lowerKeys;
}

int KeyLegend::LastPageIndex()
{
    return ActiveKeyLegend()->pageCount - 1;
}

int KeyLegend::CurrentPage()
{
    return ActiveKeyLegend()->currentPage;
}

// The entry's caption, font and repeat flag stay. Neither index is checked: key must be 0 to 14
// and page 0 to 2.
void KeyLegend::SetKeyText(int key, MemoryPicture* picture, const CString& text, int enabled, int page)
{
    SoftKeyEntry& e = pages[page][key];
    e.text = text;
    e.textRef = nullptr;
    e.picture = picture;
    e.enabled = enabled;
    RefreshKey(key, page);
}

// Keeps the pointer, not a copy, so the string must live as long as the entry refers to it. Null
// also empties the entry's own text.
void KeyLegend::SetKey(int key, MemoryPicture* picture, const CString* text, int enabled, int page)
{
    SoftKeyEntry& e = pages[page][key];
    e.textRef = text;
    if (!text)
        e.text.Empty();
    e.picture = picture;
    e.enabled = enabled;
    RefreshKey(key, page);
}

void KeyLegend::SetKeyEnabled(int key, int enabled, int page)
{
    SoftKeyEntry& e = pages[page][key];
    if (e.enabled == enabled)
        return;
    e.enabled = enabled;
    RefreshKey(key, page);
}

void KeyLegend::SetKeyIcon(int key, MemoryPicture* picture, int page)
{
    SoftKeyEntry& e = pages[page][key];
    if (e.picture == picture)
        return;
    e.picture = picture;
    RefreshKey(key, page);
}

void KeyLegend::SetKeyTextRef(int key, const CString* text, int page)
{
    SoftKeyEntry& e = pages[page][key];
    // Compares addresses, not contents: a string changed in place behind the same pointer causes
    // no refresh here.
    if (e.textRef == text)
        return;
    e.textRef = text;
    if (!text)
        e.text.Empty();
    RefreshKey(key, page);
}

void KeyLegend::UpdateIcons()
{
    if (this != &NormalKeyLegend() || pageCount <= 0)
        return;
    const std::pair<int, int> arrows[] = {{kUpKey, sharedkey::kUp},
                                          {kDownKey, sharedkey::kDown},
                                          {kLeftKey, sharedkey::kLeft},
                                          {kRightKey, sharedkey::kRight}};
    // Static because the entries keep its address after the call; the address also stays the same,
    // so a later call finds the text unchanged and returns early.
    static const CString kNoText;
    for (const auto& [key, picture] : arrows) {
        SetKeyIcon(key, SharedKeyPicture(picture), 0);
        SetKeyTextRef(key, &kNoText, 0);
    }
}

// Clears all pages first, so letters, digits and special fonts have to be applied after this call.
void KeyLegend::SetEditKeys(int tabEnabled, bool cursorArrows, int count)
{
    pageCount = count;
    for (int p = 0; p < kMaxPages; ++p)
        ClearPage(p, 0, true);
    RefreshPage(false);
    CString shift = lang_text(lang::Buttons::Shift());
    // Three pages are upper letters, lower letters and cursor page, which the second caption line
    // lists.
    if (count == 3)
        shift += L"\nA/a/<->";
    for (int p = 0; p < count && p < kMaxPages; ++p) {
        SetKeyText(kEnterKey, SharedKeyPicture(sharedkey::kStart), lang_text(lang::Buttons::Ok()), 1, p);
        SetKeyText(kEscapeKey, SharedKeyPicture(sharedkey::kStop), lang_text(lang::Buttons::Cancel()), 1, p);
        SetKeyText(kTabKey, nullptr, lang_text(lang::Buttons::Tab()), tabEnabled, p);
        SetKeyText(kShiftKey, nullptr, shift, 1, p);
        SetKeyText(kUpKey, nullptr, lang_text(lang::Buttons::BackSpace()), 1, p);
    }
    // The cursor page is the last one: page 1 of 2 or page 2 of 3.
    const int last = count - 1;
    if (last < 0 || last >= kMaxPages)
        return;
    SetKeyText(kLeftKey, SharedKeyPicture(sharedkey::kLeft), CString(), 1, last);
    SetKeyText(kRightKey, SharedKeyPicture(sharedkey::kRight), CString(), 1, last);
    // Up and Down carry BackSpace and Delete on this page, so the vertical arrows go to F2 and F3.
    if (cursorArrows) {
        SetKeyText(kF2Key, SharedKeyPicture(sharedkey::kUpMirrored), CString(), 1, last);
        SetKeyText(kF3Key, SharedKeyPicture(sharedkey::kDownMirrored), CString(), 1, last);
    }
    SetKeyText(kDownKey, nullptr, lang_text(lang::Buttons::Delete()), 1, last);
}

// Fills the key records only; a page shows them after ApplyAlphabetTexts.
void KeyLegend::BuildAlphabetKeys(const CString* excluded)
{
    // Each record is set from its text in place: a translation that does
    // not make a key leaves the record as it was, in the bank's case.
    const wchar_t* without = excluded ? excluded->GetString() : nullptr;
    for (int k = 0; k < kTypingKeys; ++k) {
        const CString text(lang::alphabet_text(k));
        lowerKeys[k].SetLower(text, without);
        upperKeys[k].SetUpper(text, without);
    }
}

void KeyLegend::BuildNumberKeys(bool dotColon)
{
    // Only digit 0 gets extra characters. Upper and lower records are equal, so a lookup in either
    // gives the same key.
    upperKeys[0] = lowerKeys[0] = AlphabetKey::NumberKey(0, CString(dotColon ? L".:" : L".-e"));
    for (int k = 1; k < kTypingKeys; ++k)
        upperKeys[k] = lowerKeys[k] = AlphabetKey::NumberKey(k, CString());
}

void KeyLegend::ApplyAlphabetTexts(int page, const AlphabetKey* keys)
{
    for (int d = 0; d < kTypingKeys; ++d) {
        // Digit 0 goes to index 13, digit 1 to 3 and digit 9 to 11. Shift, Tab, Escape, Enter and
        // Up are not in the table, so the frame from SetEditKeys survives.
        SoftKeyEntry& e = pages[page][kDigitKey[d]];
        e.caption = keys[d].caption;
        e.text = keys[d].text;
        e.textRef = nullptr;
        e.enabled = 1;
        e.picture = nullptr;
        RefreshKey(kDigitKey[d], page);
    }
}

void KeyLegend::SetTextEditLayout(int tabEnabled, const CString* excluded, bool cursorArrows,
                                  bool withLowerPage)
{
    BuildAlphabetKeys(excluded);
    SetEditKeys(tabEnabled, cursorArrows, withLowerPage ? 3 : 2);
    ApplyAlphabetTexts(0, upperKeys);
    if (withLowerPage)
        ApplyAlphabetTexts(1, lowerKeys);
}

void KeyLegend::SetNumericEditLayout(int tabEnabled, bool dotColon)
{
    BuildNumberKeys(dotColon);
    SetEditKeys(tabEnabled, false, 2);
    // Comes after SetEditKeys, which resets the fonts, and before ApplyAlphabetTexts, whose
    // refresh hands the entries to the buttons.
    for (int d = 0; d < kTypingKeys; ++d)
        pages[0][kDigitKey[d]].font = &theme().fontKeyLarge;
    ApplyAlphabetTexts(0, upperKeys);
}

void KeyLegend::CopyPagesTo(KeyLegend* other) const
{
    other->pageCount = pageCount;
    other->currentPage = currentPage;
    other->buttons = buttons;
    for (int p = 0; p < kMaxPages; ++p)
        for (int k = 0; k < kKeys; ++k)
            other->pages[p][k] = pages[p][k];
}

int KeyLegend::KeyIndexOfVk(UINT vk)
{
    for (int d = 0; d < kTypingKeys; ++d)
        if (BtnWindows::VkOf(kDigitKey[d]) == vk)
            return d;
    // Lies outside the digits 0 to 9, so it cannot be taken for one.
    return 12;
}

// Digit 0 gives 13; digit 10 gives -1, which must not be used as an index.
int KeyLegend::KeyOfDigit(int digit)
{
    return digit >= 0 && digit < kTypingKeys ? kDigitKey[digit] : -1;
}

bool KeyLegend::IsKeyEnabled(UINT vk)
{
    // The answer comes from the buttons, not from a legend's pages, so it reflects what was last
    // shown; the edit legend's window serves when the normal one has none.
    const BtnWindows* b = NormalKeyLegend().buttons ? NormalKeyLegend().buttons : EditKeyLegend().buttons;
    for (int k = 0; k < kKeys; ++k)
        if (BtnWindows::VkOf(k) == vk)
            return b ? b->buttons[k].entry.enabled == 1 : true;
    return true;
}

void BtnKeyboardSwitcher::Activate()
{
    Legends& l = legends();
    wasActive_ = l.editActive ? 1 : 0;
    l.editActive = true;
    // A nested switcher saves the outer edit pages before Attach sets their page count and current
    // page to 0.
    if (wasActive_)
        l.edit.CopyPagesTo(&saved_);
    l.edit.Attach(l.normal.buttons);
}

// Switchers must be restored in reverse order. With two nested, the inner one has wasActive_ 1 and
// brings back the outer edit pages; the outer one has 0 and returns to the normal legend.
void BtnKeyboardSwitcher::Restore()
{
    Legends& l = legends();
    if (wasActive_) {
        saved_.CopyPagesTo(&l.edit);
        l.edit.RefreshPage(false);
    } else {
        // Cleared before the refresh, because RefreshPage does nothing for an inactive legend.
        l.editActive = false;
        l.normal.RefreshPage(false);
    }
}
