#pragma once
// The base of the pop-up dialogs the program draws itself. A dialog is an
// object on its caller's stack; its window is a child of the main window
// that exists only while DoModal runs: DoModal saves the key strip (the key
// legend or the soft-key panel), creates the window, lets the subclass lay
// it out and bind its keys in OnInitDialog, disables the other tab-stop
// windows of the main window, runs a nested modal loop and restores
// everything afterwards. Dialogs nest: each level saves and restores the key
// strip once.
//
// While it runs the dialog owns the keyboard: Enter ends it with 1 (after
// OnOK), Escape with 2 (and Home on the soft-key panel); every other key
// that is not aimed at an edit control is swallowed. User-interface thread
// only.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"

#include <cstdint>
#include <vector>

// The drawing resources every dialog starts from: pointers into the theme,
// never owned. Valid once the theme is built.
struct DialogSkin {
    CBrush* background = nullptr;
    CPen* frame = nullptr;
    COLORREF text = 0;
    CFont* font = nullptr;       // the dialog font
    CFont* boldFont = nullptr;   // the bold dialog font
    CFont* detailFont = nullptr; // detail lines
    CFont* valueFont = nullptr;
    CBrush* progress = nullptr; // the fill of progress bars
};
DialogSkin dialog_skin();

// The page area, in main-window client coordinates, inside which dialogs
// place themselves.
RECT DialogPageRect();
// The first line below the page's key strips, in main-window client
// coordinates; the page writes it when its window is created. Dialogs that
// cover the page start there (at the page's top while it is below 0).
int& PageContentTop();
int DialogContentTop();

class MyDialog : public CWnd
{
  public:
    MyDialog();
    ~MyDialog() override;

    // Runs the dialog: 1 after Enter, 2 after Escape (or Home on the
    // soft-key panel), or what a subclass passes to EndModalLoop. 2 without
    // running when the window cannot be created (the failure is logged).
    int DoModal();
    // Ends the loop with `result` when it runs; nothing otherwise.
    void EndIfModal(int result);
    // The outline of `rect` in the frame pen with a hollow brush; nothing
    // without a frame pen.
    void DrawFrame(CDC* dc, const RECT& rect);

    BOOL PreTranslateMessage(MSG* msg) override;

    // True from just before the modal loop starts until it has ended.
    bool inModalLoop = false;
    // Milliseconds; with both set the dialog blinks (visible for the show
    // time, hidden for the hide time).
    int32_t showTime = 0;
    uint32_t hideTime = 0;
    bool paintBackground = true;
    CBrush* backgroundBrush = nullptr;
    CPen* framePen = nullptr;
    COLORREF textColor = 0;
    CFont* font = nullptr;

  protected:
    // Creates and places the children, sizes the dialog and binds its keys;
    // the result says whether the dialog takes the focus.
    virtual bool OnInitDialog();
    // Just before the dialog ends with 1 on Enter.
    virtual void OnOK();
    // After every WM_SETFOCUS of the dialog window.
    virtual void OnGotFocus();

    // The part of the key handling shared with dialogs that replace it:
    // whether the key message reaches its window (an edit control) or is
    // swallowed.
    BOOL PassToEditOnly(MSG* msg);

    void OnPaint() override;
    void OnSetFocus(CWnd* oldFocus) override;
    void OnTimer(UINT_PTR id) override;
};

// F13 to F24, which always reach the normal key processing.
inline bool IsExtraFunctionKey(UINT vk)
{
    return vk >= 124 && vk <= 135;
}

// Whether the key strip in use (the soft-key panel or the key legend) shows
// the key disabled; dialogs swallow such keys.
bool KeyDisabledOnStrip(UINT vk);
