#pragma once
// CMyButton: the on-screen picture of one hardware key. It shows what its key
// does now (a SoftKeyEntry: picture, text, caption, enabled state) and, when
// touched, posts WM_KEYDOWN / WM_KEYUP with its key's virtual-key code (its
// control id) to the window that has the focus, exactly as the hardware key
// would, with auto-repeat while held when the entry repeats.

#include "platform/gui/wnd.h"
#include "ui/widgets/softkeyentry.h"

#include <cstdint>

class MemoryPicture;

class CMyButton : public CWnd
{
  public:
    enum Placement { Left = 0, Right = 1, Bottom = 2 };
    // Timers: the hold delay, then the repeat.
    static constexpr UINT_PTR kHoldTimer = 0;
    static constexpr UINT_PTR kRepeatTimer = 1;
    static constexpr UINT kHoldMs = 500;
    static constexpr UINT kRepeatMs = 30;
    // lParam bit 30 of an auto-repeated key-down.
    static constexpr LPARAM kRepeatFlag = 0x40000000;

    CMyButton() = default;
    ~CMyButton() override;

    using CWnd::Create;
    // A visible child at `rect`, control id = the key's virtual key; the
    // backgrounds are the shared ones of the placement.
    BOOL Create(CWnd* parent, int placement, const RECT* rect, UINT id);
    // Shows the entry; the text is laid out again only when the displayed
    // text or the font changed.
    void Assign(const SoftKeyEntry& e);
    // Fits the text to the button (line breaks at blanks, underscores and
    // line breaks; the small key font when it does not fit) and places it.
    void SetText(const CString* text, CFont* font);

    SoftKeyEntry entry;
    int32_t placement = 0;
    RECT textRect{0, 0, 0, 0};
    MemoryPicture* normalBackground = nullptr;
    MemoryPicture* disabledBackground = nullptr;
    CString text;
    CFont* textFont = nullptr;

  protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnCaptureChanged(CWnd* newCapture) override;

  private:
    void Press();
    bool Held() const;
    void PostToFocus(UINT message, LPARAM lParam);

    // The entry text last shown, as a copy.
    CString shownText_;
};

// The fourteen key pictures the buttons and the pages' key bindings share:
// the button backgrounds of the left column, the right column and the bottom
// row (0 to 2), the arrow, start and stop symbols (3 to 8), the mirrored up,
// down and stop symbols (9 to 11), the highlighted background (12) and the
// power-off symbol (13). Made from the skin's pictures at the size of the
// first key slot of their column or row.
namespace sharedkey
{
constexpr int kEmptyLeft = 0, kEmptyRight = 1, kEmptyBottom = 2, kUp = 3, kDown = 4, kLeft = 5, kRight = 6,
              kStart = 7, kStop = 8, kUpMirrored = 9, kDownMirrored = 10, kStopMirrored = 11,
              kEmptySelected = 12, kPowerOff = 13, kOk = 14, kClose = 15, kCount = 16;
} // namespace sharedkey

// Null before CreateSharedKeyPictures, after FreeSharedKeyPictures and for
// an index out of range. A picture whose skin file is missing or unreadable
// stays empty. Each index keeps one picture object for the program's life,
// so a pointer taken once stays valid.
MemoryPicture* SharedKeyPicture(int index);
// Empties the pictures, then renders all sixteen anew from the skin on the
// side-panel background.
void CreateSharedKeyPictures();
void FreeSharedKeyPictures();
