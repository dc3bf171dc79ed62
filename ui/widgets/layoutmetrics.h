#pragma once
// The screen layout in force and the sizes the user interface is laid out
// from: the main window's place and client size, the key columns and the key
// row around the page area, the launcher's icon grid defaults and, in the
// second display layout (type 2 and above), the pixel positions of the side
// and bottom keys. Layout types: 0 (800 x 600), 1 (1140 x 800), 2
// (1125 x 800); code distinguishes only types below 2 and the rest.
// The page rectangle and the clock rectangle are written by the theme.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

#include <cstdint>
#include <string>
#include <vector>

// Integers separated by `separator`, blanks skipped; reading ends at the
// first item that does not start with a number.
std::vector<int> ParseIntList(const std::wstring& text, wchar_t separator);
// The decimal numbers joined by ", ".
std::wstring JoinIntList(const std::vector<int>& values);

struct LayoutValues;

struct LayoutMetrics {
    // The persisted setting texts, in the order of `kSettingKeys`.
    enum Setting {
        ScreenX,
        ScreenY,
        ScreenWidth,
        ScreenHeight,
        SideButtonsHeight,
        BottomButtonsWidth,
        LeftButtonsWidth,
        RightButtonsWidth,
        BottomButtonsHeight,
        KeyboardX,
        KeyboardY,
        SplitKeyboardY,
        KeyboardPenWidth,
        RecPreviewHeight,
        SideButtonsTops,
        BottomButtonsLefts,
        SettingCount
    };
    static const wchar_t* const kSettingKeys[SettingCount];

    int32_t layoutType = -1;
    bool useRightButtons = false;
    int32_t windowX = 0, windowY = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t topMargin = 0;
    int32_t sideButtonsHeight = 0, bottomButtonsWidth = 0, leftButtonsWidth = 0, rightButtonsWidth = 0,
            bottomButtonsHeight = 0;
    int32_t nominalWidth = 0, nominalHeight = 0;
    // Kept and written back; nothing uses them.
    int32_t keyboardX = 0, keyboardY = 0, splitKeyboardY = 0;
    int32_t keyboardPenWidth = 0;
    int32_t iconTop = 0, iconWidth = 0, iconHeight = 0, iconGapX = 0, iconGapY = 0;
    // Text rows of the record-preview strip; 0 = none.
    int32_t recPreviewHeight = 0;
    CString settings[SettingCount];
    // Second display layout only: 7 left and right edges, 5 bottom edges.
    std::vector<int> leftButtonTops, rightButtonTops, bottomButtonLefts;

    // Written by the theme's metrics step.
    RECT pageRect{0, 0, 0, 0};
    int32_t pageWidth = 0, pageHeight = 0;
    // Where a page's work area starts under its status strips, from the
    // page's top; written when the pages place their strips, 0 before.
    int32_t workAreaTop = 0;

    // Defaults of the type (types other than 1 and 2 become 0), then the
    // non-empty setting texts over them.
    void SetLayoutType(int type, bool rightButtons);
    // Sizes and places the application's main window within the screen,
    // logs it, sets the icon grid defaults and, in the second display
    // layout, the key positions. Nothing without a main window.
    void ApplyMainWindowPlacement();
    // Second display layout: the key edges for the client size (the last
    // step of the placement).
    void ComputeKeyPositions();
    // Stores the rectangle and its setting texts, saves the settings file
    // (when one is named) and applies the layout type again.
    void SetWindowRect(int left, int top, int right, int bottom);
    RECT GetNominalRect() const;
    // The width the clock's text needs in the status line's font (panel
    // layouts only) and the height of the page's status row; written by the
    // theme's metrics step, 0 before it.
    int32_t clockTextWidth = 0;
    int32_t statusRowHeight = 0;
    // Width of the status row's indicators left of the clock (battery gauge
    // and PC-connection mark).
    static constexpr int kIndicatorsWidth = 92;

    // The clock's place in the second display layout: once the theme has
    // measured it, at the right end of the page's status row, as wide as its
    // text (within the visible client area); before that the corner under the
    // page. Empty without a main window.
    RECT GetClockRect() const;
    // The status row's place for the indicators: in the key legend layouts
    // at the row's right end, in the panel layout left of the clock; empty
    // before the theme has measured the row (and in the panel layout while
    // the clock has no place in it).
    RECT GetIndicatorsRect() const;
    // The width left to the page's status texts in a page `pageWidth` wide.
    int StatusTextWidth(int pageWidth) const;

    // "layout.cfg", section "globals": "facelift" (the type), "use right
    // buttons" and the sixteen texts; SaveSettings writes the texts except
    // "rec preview height". LoadSettings remembers the path and applies the
    // type.
    bool LoadSettings(const std::wstring& path);
    bool SaveSettings() const;
    std::wstring settingsPath;
    // The configuration store's copy of the texts, which it writes back to
    // the layout file with the settings; kept equal to `settings` when the
    // file is read and when the window's rectangle is set. The program's
    // record points at the store's; others at none.
    LayoutValues* values = nullptr;
    void StoreValues() const;
};

// The program's one record.
LayoutMetrics& layout_metrics();
// layout_metrics().layoutType >= 2: the soft-key panel layouts.
inline bool IsPanelLayout()
{
    return layout_metrics().layoutType >= 2;
}

// Design positions scaled to the actual size, or the override text's numbers
// when it holds exactly `count`.
std::vector<int> ScaleKeyPositions(const int* design, int count, const CString& overrideText, int actual,
                                   int nominal);
