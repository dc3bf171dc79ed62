#pragma once
// The fifteen side buttons of the key-legend layouts (five in the left
// column, five in the bottom row, five in the right column) and the six side
// labels between pairs of right-column buttons, where pages show a value the
// neighbouring keys change. The index of a button is the key-legend index of
// its key.

#include "ui/widgets/mybutton.h"

class CFont;
class MyStaticDisplay;

class BtnWindows
{
  public:
    static constexpr int kCount = 15;
    BtnWindows() = default;
    virtual ~BtnWindows();

    // Destroys the windows of all buttons, then creates them in index order
    // on the key-button slots of the theme.
    void Create(CWnd* parent);
    void DestroyWindows();
    // The parent of button 0's window, null without one.
    CWnd* GetParentWindow() const;

    // The placement and virtual key of button `index`.
    static int PlacementOf(int index);
    static UINT VkOf(int index);

    CMyButton buttons[kCount];
};

// The program's one set of side buttons.
BtnWindows& btn_windows();

// The side labels 1 to 6 (null for other numbers).
MyStaticDisplay* BtnLabel(int number);
// Creates the six labels once, after BtnWindows::Create.
void LayoutBtnLabels();
// Group A (between Left and Right) or B (between Up and Down): one label
// across the gap, or two labels for its upper and lower halves.
void ShowBtnLabelA(const wchar_t* text);
void ShowBtnLabelB(const wchar_t* text);
void ShowBtnLabelPairA(const wchar_t* upper, const wchar_t* lower);
void ShowBtnLabelPairB(const wchar_t* upper, const wchar_t* lower);
// MyStaticDisplay::ShowText on all six; true.
bool ShowBtnLabels(bool show);
void SetBtnLabelFont(CFont* font);
// Destroys the six label windows (the main window's end).
void DestroyBtnLabels();
