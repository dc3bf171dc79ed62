#pragma once
// The theme: the program's one set of colours with the brushes and pens made
// from them, the graph colour scheme, the fonts and the screen metrics. Made
// once by InitTheme after the skin is loaded, kept for the whole run; users
// select its objects only while they draw and never free them.
//
// Interface colours are numbered 1 to 60 and have two variants: the
// key-legend layouts (types 0 and 1) and the soft-key panel layouts (2 and
// above); entries 16 to 20 come from the skin.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/gdiresources.h"

#include <array>
#include <cstdint>
#include <string>

class CWnd;

constexpr int kThemeColourCount = 60;

// The colours of the graphs, chosen among a dark scheme, a light scheme and
// a user scheme file, with their pens and brushes.
struct GraphColours {
    ColourPair signal[4];
    ColourPair general;
    // Always the general signal's colour after loading a scheme file.
    ColourPair generalLight;
    COLORREF background = 0, textNotSelected = 0, textSelected = 0, textError = 0, textWarning = 0;
    COLORREF graphSelected = 0, graphNotSelected = 0, cursor = 0, cursorMirrored = 0, axes = 0, grid = 0;
    COLORREF trigger = 0, tacho = 0, faultFreqs = 0, reference = 0, orbitArrow = 0, undefinedValue = 0;
    COLORREF cascadeSelected = 0, cascadeCursor = 0, cascadeCursorPen = 0, semaphoreNotice = 0;
    COLORREF cascade[7] = {};
    // The deflection-shape model (section "OWX").
    COLORREF vertices = 0, selectedVertices = 0, suggestedVertices = 0, edges = 0, dirs = 0, measuredDirs = 0,
             selectedDirs = 0, modelAxes = 0;

    CPen cursorPen, cursorDotPen, cursorMirroredPen, cursorMirroredDotPen, axesPen, gridDotPen, gridPen;
    CPen triggerPen, tachoPen, faultFreqsDotPen, faultFreqsPen, referencePen, referenceWidePen;
    CPen orbitArrowPen, undefinedValuePen, cascadeCursorPenPen;
    CBrush backgroundBrush, graphSelectedBrush, graphNotSelectedBrush, faultFreqsBrush, orbitArrowBrush,
        cascadeCursorBrush;
    // The background with each channel moved 40 towards the middle.
    CBrush unlitBarBrush;
};

struct ThemeSettings {
    // "color scheme": 0 dark, 1 light, 2 user file.
    int32_t colorScheme = 0;
    CString colorSchemeName;
    // The colour-scheme folder ("KR7colors" of the data folders).
    std::wstring colourSchemeFolder;
    // "enable small window": rows of the small recording window.
    int32_t enableSmallWindow = 0;
};

struct Theme {
    // ---- interface colours, entries 1..60 (index 0 unused)
    std::array<COLORREF, kThemeColourCount + 1> colours{};
    // Solid brushes of the entries that have one (others hold no handle).
    std::array<CBrush, kThemeColourCount + 1> brushes;
    // The 20 brushes of a bar stair, green to red.
    std::array<CBrush, 20> barBrushes;
    CPen bluePen3, bluePen1;              // entry 9
    CPen dialogBorderPen;                 // entry 4, 3 pixels
    CPen selectionFramePen, selectionPen; // entry 3: inside frame 3, solid 1
    CPen inkPen;                          // entry 1
    CPen pen23, pen23Dotted;              // entry 23
    CPen reportPen;                       // entry 22
    CPen needlePen;                       // entry 29
    CPen dottedPen;                       // entry 33
    CPen keyBorderPen;                    // entry 20, the key-panel border width
    int32_t borderWidth = 0;

    GraphColours graph;
    ThemeSettings settings;

    // ---- fonts
    std::wstring face = L"Arial";
    CFont fontLarge, fontList, fontListBold, fontText, fontTextBold, fontGraphTitle, fontSmall, fontTiny,
        fontGraph, fontGraphBold, fontBig, fontBigBold, fontIconCaption, fontKeyLarge, fontKeyMedium,
        fontKeySmall;
    MeasuredFont valueFonts[8];
    FontTable normalFonts, boldFonts;

    // ---- screen metrics (main window client coordinates)
    RECT leftSlots[5] = {}, rightSlots[5] = {}, bottomSlots[5] = {};
    int32_t sideIndent = 11;
    int32_t listTextHeight = 0, textHeight = 0, graphTitleHeight = 0, graphTextHeight = 0;
    int32_t cellMargin = 12, symbolColumnWidth = 0, symbolGap = 5, rowHeight = 0, scrollBarWidth = 6;
    // Graph metrics from "+888888.88888" and "+8888.8" in fontGraph.
    int32_t graphMarginA = 5, valueColumnWidth = 0, graphMargin2 = 5, valueRowHeight = 0,
            shortValueColumnWidth = 0, valueHeightB = 0;

    COLORREF Colour(int entry) const { return colours[static_cast<size_t>(entry)]; }
    CBrush* Brush(int entry) { return &brushes[static_cast<size_t>(entry)]; }

    // The entries by their roles.
    static constexpr int kInk = 1, kZoneAB = 26, kZoneC = 27, kZoneD = 28, kCalcBackground = 38;
    COLORREF inkColour() const { return Colour(kInk); }
    COLORREF calcBackgroundColour() const { return Colour(kCalcBackground); }
    // The vibration-severity zones: A and B green, C yellow, D red.
    CBrush* zoneBrushAB() { return Brush(kZoneAB); }
    CBrush* zoneBrushC() { return Brush(kZoneC); }
    CBrush* zoneBrushD() { return Brush(kZoneD); }
    CBrush* calcBackgroundBrush() { return Brush(kCalcBackground); }
};

// The program's one theme.
Theme& theme();

// Builds everything for the layout type in force and the main window's
// client size (the application's main window, or `main` when given).
void InitTheme(CWnd* main = nullptr);

// The graph scheme's colours, no pens or brushes (the signal pairs included).
void SetDefaultGraphColours();
void SetLightGraphColours();
// Chooses the scheme by the settings and rebuilds the scheme's pens and
// brushes; a missing user file falls back to the dark scheme and resets the
// setting to 0.
void ApplyGraphColourScheme();
// Takes the colour scheme of the global settings into the theme and applies
// it; a custom scheme whose file is gone leaves both at the dark scheme.
void ApplyColorScheme();
// Every key read with the current colour as default; false when the file
// cannot be read.
bool LoadGraphColours(const std::wstring& file);
bool SaveGraphColours(const std::wstring& file);

// Deletes and makes the theme fonts, the value fonts and the font tables;
// in layout type 0 then CheckInterfaceFont.
void CreateThemeFonts();
// Logs whether the list font has the check mark and the bullet, and switches
// the angle suffixes to plain "ar" and "wr" when it lacks the superscript
// letters.
void CheckInterfaceFont();
// The three key fonts (types 0 and 1: before the key-button layout; 2 and
// above: fitted to the clock rectangle).
void CreateKeyFonts();
// The fifteen key-button slots for a client area of width x height (types 0
// and 1); logs the positions.
void LayoutKeyButtons(int width, int height);
// The graph text height times "enable small window".
int SmallWindowHeight();
