/*
 * Builds the shared set of colours, pens, brushes, fonts and measures that the user interface
 * draws with. InitTheme fills it in a fixed order: font face, graph colours, interface colours,
 * brushes and pens, fonts, and last the measures taken from those fonts. The graph colours can
 * change later through ApplyColorScheme, which takes the choice from the instrument's globals,
 * fills the colours from a built-in table or a scheme file and remakes the graph pens and brushes.
 * The results live in the one object behind theme(), while the page and status row measures are
 * written to layout_metrics().
 */
#include "ui/widgets/theme.h"

#include "ui/widgets/displayrow.h"
#include "ui/widgets/keyfont.h"

#include "app/inireaders.h"
#include "app/regkey.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/gui/app.h"
#include "platform/gui/wnd.h"
#include "text/sensortexts.h"
#include "ui/widgets/layoutmetrics.h"
#include "ui/widgets/skin.h"
#include "ui/widgets/textfit.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <algorithm>
#include <cwchar>

namespace
{

// ------------------------------------------------------------ interface colours

struct ColourRow {
    // Index into Theme::colours, the same number that Colour() and the brush list use.
    int entry;
    COLORREF a; // key-legend layouts
    COLORREF b; // soft-key panel layouts
};

// Marks a row whose panel colour equals its first one. RGB() leaves the top byte 0, so this value
// cannot be mistaken for a real colour, not even for white, which is 0x00FFFFFF.
constexpr COLORREF kSame = 0xFFFFFFFFu;

// Entries 16 to 20 come from the skin.
constexpr ColourRow kInterfaceColours[] = {
    {1, RGB(0, 0, 0), kSame},
    {2, RGB(255, 255, 255), kSame},
    {3, RGB(0, 120, 215), kSame},
    {4, RGB(255, 0, 0), kSame},
    {5, RGB(0, 0, 0), kSame},
    {6, RGB(255, 255, 255), kSame},
    {7, RGB(255, 0, 0), kSame},
    {8, RGB(192, 192, 192), kSame},
    {9, RGB(0, 0, 255), kSame},
    {10, RGB(235, 235, 235), kSame},
    {11, RGB(0, 0, 255), kSame},
    {12, RGB(236, 233, 216), kSame},
    {13, RGB(129, 181, 40), kSame},
    {14, RGB(230, 230, 0), kSame},
    {15, RGB(230, 0, 0), kSame},
    {21, RGB(0, 255, 255), kSame},
    {22, RGB(255, 0, 0), kSame},
    {23, RGB(0, 0, 0), kSame},
    {24, RGB(150, 150, 150), kSame},
    {25, RGB(255, 0, 0), kSame},
    {26, RGB(0, 180, 0), kSame},
    {27, RGB(255, 250, 10), kSame},
    {28, RGB(255, 0, 0), kSame},
    {29, RGB(0, 0, 0), kSame},
    {30, RGB(30, 30, 30), kSame},
    {31, RGB(255, 255, 255), kSame},
    {32, RGB(255, 250, 205), kSame},
    {33, RGB(192, 192, 192), kSame},
    {34, RGB(236, 233, 216), RGB(112, 112, 112)},
    {35, RGB(236, 233, 216), RGB(207, 207, 207)},
    {36, RGB(236, 233, 216), RGB(158, 158, 158)},
    {37, RGB(109, 109, 109), kSame},
    {38, RGB(255, 255, 255), RGB(207, 207, 207)},
    {39, RGB(229, 255, 241), RGB(207, 207, 207)},
    {40, RGB(229, 255, 241), RGB(72, 169, 197)},
    {41, RGB(0, 120, 215), RGB(72, 169, 197)},
    {42, RGB(0, 120, 215), RGB(72, 169, 197)},
    {43, RGB(0, 120, 215), RGB(0, 122, 148)},
    {44, RGB(0, 0, 0), kSame},
    {45, RGB(0, 0, 0), kSame},
    {46, RGB(0, 0, 0), kSame},
    {47, RGB(255, 255, 0), RGB(0, 0, 0)},
    {48, RGB(255, 255, 0), RGB(0, 0, 0)},
    {49, RGB(255, 255, 0), RGB(255, 255, 255)},
    {50, RGB(255, 0, 0), RGB(0, 74, 14)},
    {51, RGB(192, 192, 192), RGB(158, 158, 158)},
    {52, RGB(192, 192, 192), RGB(158, 158, 158)},
    {53, RGB(192, 192, 192), RGB(114, 114, 114)},
    {54, RGB(240, 119, 70), RGB(72, 169, 197)},
    {55, RGB(240, 119, 70), RGB(72, 169, 197)},
    {56, RGB(240, 119, 70), RGB(0, 122, 148)},
    {57, RGB(240, 77, 46), RGB(204, 0, 0)},
    {58, RGB(158, 158, 158), kSame},
    {59, RGB(255, 255, 255), kSame},
    {60, RGB(0, 0, 0), kSame},
};

// Entries with a solid brush, in creation order.
constexpr int kBrushEntries[] = {34, 35, 36, 3,  1,  2,  5,  6,  10, 11, 12, 13, 14, 15, 16, 18, 21, 22,
                                 7,  8,  26, 27, 28, 30, 31, 32, 38, 41, 39, 42, 40, 43, 54, 55, 56, 57};

// InitTheme reads one entry for each element of Theme::barBrushes, so that array must not be
// longer than this one.
constexpr COLORREF kBarGradient[20] = {RGB(0, 255, 0),   RGB(0, 255, 0),   RGB(64, 255, 0),  RGB(96, 255, 0),
                                       RGB(128, 255, 0), RGB(160, 255, 0), RGB(192, 255, 0), RGB(224, 255, 0),
                                       RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 255, 0), RGB(255, 224, 0),
                                       RGB(255, 192, 0), RGB(255, 160, 0), RGB(255, 128, 0), RGB(255, 96, 0),
                                       RGB(255, 64, 0),  RGB(255, 0, 0),   RGB(255, 0, 0),   RGB(255, 0, 0)};

// ------------------------------------------------------------ graph scheme

struct SchemeRow {
    // Section and key together name the entry in a scheme file. The key alone is not unique:
    // "axes" stands under both "Graph" and "OWX" and leads to two different members.
    const wchar_t* section;
    const wchar_t* key;
    // A pointer to member lets one loop over the table set, load or save each of the colours
    // without naming it.
    COLORREF GraphColours::*member;
    COLORREF dark;
    COLORREF light;
};

// A colour added here gets its dark and light defaults and is loaded and saved as well. The
// signal, general and cascade colours are not in the table and are handled by separate code in
// each of those functions.
constexpr SchemeRow kScheme[] = {
    {L"Graph", L"background", &GraphColours::background, RGB(0, 0, 0), RGB(255, 255, 255)},
    {L"Graph", L"text not selected", &GraphColours::textNotSelected, RGB(120, 120, 120), RGB(190, 190, 190)},
    {L"Graph", L"text selected", &GraphColours::textSelected, RGB(255, 255, 255), RGB(0, 0, 0)},
    {L"Graph", L"text error", &GraphColours::textError, RGB(255, 0, 0), RGB(255, 0, 0)},
    {L"Graph", L"text warning", &GraphColours::textWarning, RGB(255, 255, 0), RGB(255, 255, 0)},
    {L"Graph", L"graph selected", &GraphColours::graphSelected, RGB(255, 0, 0), RGB(255, 0, 0)},
    {L"Graph", L"graph not selected", &GraphColours::graphNotSelected, RGB(120, 120, 120),
     RGB(190, 190, 190)},
    {L"Graph", L"cursor", &GraphColours::cursor, RGB(255, 255, 255), RGB(0, 0, 0)},
    {L"Graph", L"cursor mirrored", &GraphColours::cursorMirrored, RGB(255, 255, 0), RGB(255, 0, 255)},
    {L"Graph", L"axes", &GraphColours::axes, RGB(255, 255, 255), RGB(0, 0, 0)},
    {L"Graph", L"grid", &GraphColours::grid, RGB(80, 80, 80), RGB(220, 220, 220)},
    {L"Graph", L"trigger", &GraphColours::trigger, RGB(255, 255, 0), RGB(255, 255, 0)},
    {L"Graph", L"tacho", &GraphColours::tacho, RGB(255, 128, 0), RGB(255, 128, 0)},
    {L"Graph", L"fault freqs", &GraphColours::faultFreqs, RGB(255, 128, 0), RGB(255, 128, 0)},
    {L"Graph", L"reference", &GraphColours::reference, RGB(255, 128, 0), RGB(255, 128, 0)},
    {L"Graph", L"orbit arrow", &GraphColours::orbitArrow, RGB(255, 128, 0), RGB(255, 128, 0)},
    {L"Graph", L"undefined value", &GraphColours::undefinedValue, RGB(255, 0, 0), RGB(255, 0, 0)},
    {L"Graph", L"cascade selected", &GraphColours::cascadeSelected, RGB(255, 0, 0), RGB(255, 0, 0)},
    {L"Graph", L"cascade cursor", &GraphColours::cascadeCursor, RGB(0, 255, 0), RGB(0, 255, 0)},
    {L"Graph", L"cascade cursor pen", &GraphColours::cascadeCursorPen, RGB(192, 192, 192), RGB(80, 80, 80)},
    {L"Graph", L"semaphore notice", &GraphColours::semaphoreNotice, RGB(0, 0, 0), RGB(0, 0, 0)},
    {L"OWX", L"vertices", &GraphColours::vertices, RGB(255, 255, 255), RGB(0, 0, 0)},
    {L"OWX", L"selected vertices", &GraphColours::selectedVertices, RGB(255, 0, 0), RGB(255, 0, 0)},
    {L"OWX", L"suggested vertices", &GraphColours::suggestedVertices, RGB(210, 210, 0), RGB(128, 128, 150)},
    {L"OWX", L"edges", &GraphColours::edges, RGB(255, 255, 255), RGB(50, 50, 50)},
    {L"OWX", L"dirs", &GraphColours::dirs, RGB(0, 150, 255), RGB(50, 50, 200)},
    {L"OWX", L"measured dirs", &GraphColours::measuredDirs, RGB(0, 190, 0), RGB(0, 170, 0)},
    {L"OWX", L"selected dirs", &GraphColours::selectedDirs, RGB(255, 0, 0), RGB(255, 0, 0)},
    {L"OWX", L"axes", &GraphColours::modelAxes, RGB(148, 148, 148), RGB(100, 100, 100)},
};

constexpr COLORREF kSignalDark[4] = {RGB(0, 170, 255), RGB(255, 0, 0), RGB(170, 255, 255), RGB(255, 0, 255)};
constexpr COLORREF kSignalLight[4] = {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 128, 128), RGB(255, 0, 255)};
constexpr COLORREF kCascadeDark[7] = {RGB(255, 120, 50), RGB(255, 255, 0), RGB(0, 255, 0),
                                      RGB(0, 255, 255),  RGB(0, 0, 255),   RGB(255, 0, 255),
                                      RGB(255, 255, 190)};
constexpr COLORREF kCascadeLight[7] = {RGB(155, 0, 0), RGB(155, 155, 0), RGB(0, 155, 155), RGB(0, 155, 0),
                                       RGB(0, 0, 255), RGB(255, 0, 255), RGB(0, 0, 155)};

// Changes the colours only. The pens and brushes made from them stay as they were until
// rebuild_graph_objects runs.
void set_graph_colours(bool light)
{
    GraphColours& g = theme().graph;
    for (const SchemeRow& row : kScheme)
        g.*row.member = light ? row.light : row.dark;
    for (int i = 0; i < 4; ++i)
        g.signal[i].Set(light ? kSignalLight[i] : kSignalDark[i]);
    g.general.Set(light ? RGB(90, 190, 90) : RGB(0, 255, 0));
    g.generalLight.Set(light ? RGB(0, 255, 0) : RGB(144, 238, 144));
    for (int i = 0; i < 7; ++i)
        g.cascade[i] = light ? kCascadeLight[i] : kCascadeDark[i];
}

// Deletes what the pen held before creating the new one, so it can be called again for the same
// pen at each change of scheme.
void make_pen(CPen& pen, int style, int width, COLORREF colour)
{
    DeleteGdiObject(&pen);
    pen.CreatePen(style, width, colour);
}

void make_brush(CBrush& brush, COLORREF colour)
{
    DeleteGdiObject(&brush);
    brush.CreateSolidBrush(colour);
}

COLORREF towards_middle(COLORREF c, int delta)
{
    // Moves each channel towards the middle of its range, so the result stands out from a dark and
    // from a light background. With a delta of 40, black becomes 40, 40, 40 and white 215, 215,
    // 215. Deltas up to 127 keep the channels within 0 to 255.
    auto move = [delta](int v) { return v <= 128 ? v + delta : v - delta; };
    return RGB(move(GetRValue(c)), move(GetGValue(c)), move(GetBValue(c)));
}

// GDI pens and brushes keep the colour they were created with, so this has to run after any change
// to the graph colours. One colour may feed several objects: the cursor colour makes both a solid
// and a dotted pen.
void rebuild_graph_objects()
{
    GraphColours& g = theme().graph;
    make_pen(g.cursorPen, PS_SOLID, 1, g.cursor);
    make_pen(g.cursorDotPen, PS_DOT, 1, g.cursor);
    make_pen(g.cursorMirroredPen, PS_SOLID, 1, g.cursorMirrored);
    make_pen(g.cursorMirroredDotPen, PS_DOT, 1, g.cursorMirrored);
    make_pen(g.axesPen, PS_SOLID, 1, g.axes);
    make_pen(g.gridDotPen, PS_DOT, 1, g.grid);
    make_pen(g.gridPen, PS_SOLID, 1, g.grid);
    make_pen(g.triggerPen, PS_SOLID, 3, g.trigger);
    make_pen(g.tachoPen, PS_SOLID, 1, g.tacho);
    make_pen(g.faultFreqsDotPen, PS_DOT, 1, g.faultFreqs);
    make_pen(g.faultFreqsPen, PS_SOLID, 1, g.faultFreqs);
    make_pen(g.referencePen, PS_SOLID, 1, g.reference);
    make_pen(g.referenceWidePen, PS_SOLID, 2, g.reference);
    make_pen(g.orbitArrowPen, PS_SOLID, 2, g.orbitArrow);
    make_pen(g.undefinedValuePen, PS_SOLID, 2, g.undefinedValue);
    make_pen(g.cascadeCursorPenPen, PS_SOLID, 1, g.cascadeCursorPen);
    make_brush(g.backgroundBrush, g.background);
    make_brush(g.graphSelectedBrush, g.graphSelected);
    make_brush(g.graphNotSelectedBrush, g.graphNotSelected);
    make_brush(g.faultFreqsBrush, g.faultFreqs);
    make_brush(g.orbitArrowBrush, g.orbitArrow);
    make_brush(g.cascadeCursorBrush, g.cascadeCursor);
    // The unlit bars have no colour entry of their own; theirs is worked out from the background
    // and follows it with each scheme.
    make_brush(g.unlitBarBrush, towards_middle(g.background, 40));
    // The memory DCs of the double-buffered windows take the scheme's
    // background at their next size message.
    wnd_buffer_theme().graphBackground = g.background;
}

// ------------------------------------------------------------ fonts

bool panel()
{
    // Types 0 and 1 are the key-legend layouts; types from 2 up are panel layouts.
    return layout_metrics().layoutType >= 2;
}

// The theme's fonts are made by the shared font creation helpers, in the
// skin's face; they read the face from the shared resources.
void use_skin_face(Theme& t)
{
    gdi_resources().faceName = t.face.c_str();
}

void skin_point_font(CFont& font, int tenths, bool bold)
{
    if (bold)
        CreateBoldPointFont(tenths, &font);
    else
        CreateRegularPointFont(tenths, &font);
}

// Sizes in tenths of a point: key-legend layouts, panel layouts; `pixels`:
// made by pixel height in the panel layouts.
struct FontRow {
    CFont Theme::*font;
    int legendTenths;
    int panelTenths;
    bool bold;
    bool pixels;
};

// Sizes are tenths of a point, so 155 is 15.5 points. A new font needs only a row here for
// CreateThemeFonts to make it.
constexpr FontRow kFonts[] = {
    {&Theme::fontLarge, 140, 155, false, false},   {&Theme::fontList, 140, 165, false, false},
    {&Theme::fontListBold, 140, 165, true, false}, {&Theme::fontText, 120, 150, false, false},
    {&Theme::fontTextBold, 120, 150, true, false}, {&Theme::fontGraphTitle, 150, 225, false, false},
    {&Theme::fontSmall, 80, 80, false, false},     {&Theme::fontTiny, 90, 100, false, true},
    {&Theme::fontGraph, 100, 120, false, true},    {&Theme::fontGraphBold, 100, 120, true, true},
    {&Theme::fontBig, 120, 160, false, true},      {&Theme::fontBigBold, 120, 160, true, true},
};

const wchar_t kValueSample[] = L"888888.888e+888MMM 888888.888e+888M";
const wchar_t kClockSample[] = L"88:88 m.m.\n88.88.8888";
const wchar_t kPanelKeyFace[] = L"Roboto Condensed";
// Three lines of key caption words: a panel key shows its caption in at most
// three lines of this width.
const wchar_t kKeyCaptionSample[] = L"Measuring\nSettings\nChannels";

// A single font made at the first call and kept until the program ends. CreateKeyFonts refills the
// same object, so the pointer handed out by KeyCaptionFont stays valid.
CFont& panel_key_caption_font()
{
    static CFont font;
    return font;
}

void create_icon_caption_font(Theme& t)
{
    const int h = skin().captionFontHeight;
    if (!panel()) {
        // Smaller by a tenth of the height until the widest caption fits; the
        // factor stops at 1.
        for (int f = 10; f >= 1; --f) {
            // h is in points and the helper takes tenths, so a height of 14 is tried as 140, 126,
            // 112 and so on. The last try, at a tenth of the height, is kept even if the caption
            // is still wider than 96 pixels.
            CreateBoldPointFont(h * f, &t.fontIconCaption);
            if (f == 1 || MeasureText(&t.fontIconCaption, CString(L"VYVAZOVANI")).cx <= 96)
                break;
        }
        return;
    }
    CreateSkinFontPoints(&t.fontIconCaption, h, false);
    // The size in points is tried first; a result taller than 26 pixels is replaced by a font made
    // at 26 pixels.
    if (GetFontHeight(&t.fontIconCaption) > 26)
        CreateSkinFontPixels(&t.fontIconCaption, 26, false);
}

CWnd* main_window(CWnd* given)
{
    return given ? given : AfxGetMainWnd();
}

} // namespace

Theme& theme()
{
    static Theme instance;
    return instance;
}

void SetDefaultGraphColours()
{
    set_graph_colours(false);
}

void SetLightGraphColours()
{
    set_graph_colours(true);
}

// Scheme 1 is light, 2 is a named file and any other value is dark. In each case the graph pens
// and brushes are rebuilt at the end, so callers need not do it themselves.
void ApplyGraphColourScheme()
{
    ThemeSettings& s = theme().settings;
    if (s.colorScheme == 1) {
        SetLightGraphColours();
    } else if (s.colorScheme == 2) {
        // A scheme named "blue" is looked up as blue.col in the scheme folder.
        const std::wstring file = k7700::join_path(s.colourSchemeFolder, s.colorSchemeName.str() + L".col");
        if (k7700::exists(file)) {
            LoadGraphColours(file);
        } else {
            // The missing file's name is cleared together with its number, so the settings
            // describe the dark scheme that is really in use.
            s.colorScheme = 0;
            s.colorSchemeName.Empty();
            SetDefaultGraphColours();
        }
    } else {
        SetDefaultGraphColours();
    }
    rebuild_graph_objects();
}

// Copies the choice from the instrument's globals into the theme's settings, applies it, and
// copies the outcome back, since applying may change it.
void ApplyColorScheme()
{
    InstrumentGlobals& globals = GlobalSettings();
    ThemeSettings& s = theme().settings;
    s.colourSchemeFolder = k7700::app_paths().colors_dir;
    s.colorScheme = globals.colorScheme;
    s.colorSchemeName = globals.colorSchemeName;
    ApplyGraphColourScheme();
    // A scheme file that is gone falls back to the dark scheme; the
    // settings follow, so they are not asked for the missing file again.
    globals.colorScheme = s.colorScheme;
    globals.colorSchemeName = s.colorSchemeName.str();
}

// Fills the colours but makes no pens or brushes, so rebuild_graph_objects has to follow, as it
// does in ApplyGraphColourScheme. The result tells whether the file was loaded; the reading below
// is done either way.
bool LoadGraphColours(const std::wstring& path)
{
    sys::ProfileFile file;
    const bool loaded = file.Load(path);
    GraphColours& g = theme().graph;
    for (int i = 0; i < 4; ++i) {
        const std::wstring key = L"signal" + std::to_wstring(i + 1);
        // The colour held at present is passed as the default, so what was set before the call
        // matters. The file numbers the signals from 1: signal[0] is read from "signal1".
        g.signal[i].Set(IniReadColour(file, L"Graph", key.c_str(), g.signal[i].colour));
    }
    g.general.Set(IniReadColour(file, L"Graph", L"signal general", g.general.colour));
    // The light variant has no key in the file and takes the general colour just read.
    g.generalLight.Set(g.general.colour);
    for (const SchemeRow& row : kScheme)
        g.*row.member = IniReadColour(file, row.section, row.key, g.*row.member);
    for (int i = 0; i < 7; ++i) {
        const std::wstring key = L"cascade" + std::to_wstring(i + 1);
        g.cascade[i] = IniReadColour(file, L"Graph", key.c_str(), g.cascade[i]);
    }
    return loaded;
}

bool SaveGraphColours(const std::wstring& path)
{
    sys::ProfileFile file;
    // The existing file is read first, so the colours are written into its present contents. The
    // result is not checked, because a new scheme has no file yet.
    file.Load(path);
    const GraphColours& g = theme().graph;
    for (int i = 0; i < 4; ++i)
        IniWriteColour(file, L"Graph", (L"signal" + std::to_wstring(i + 1)).c_str(), g.signal[i].colour);
    IniWriteColour(file, L"Graph", L"signal general", g.general.colour);
    for (const SchemeRow& row : kScheme)
        IniWriteColour(file, row.section, row.key, g.*row.member);
    for (int i = 0; i < 7; ++i)
        IniWriteColour(file, L"Graph", (L"cascade" + std::to_wstring(i + 1)).c_str(), g.cascade[i]);
    // Nothing reaches the disk before this call, so its result decides whether the scheme was
    // saved.
    return file.Save(path);
}

void CreateThemeFonts()
{
    Theme& t = theme();
    const bool isPanel = panel();
    const int mode = layout_metrics().layoutType;
    // The font helpers read the face from the shared resources, so it must be set before the first
    // font is made; InitTheme must have chosen t.face by then.
    use_skin_face(t);
    for (const FontRow& row : kFonts) {
        CFont& font = t.*row.font;
        int tenths = isPanel ? row.panelTenths : row.legendTenths;
        // Layout type 1 is a key-legend layout, but its two big fonts take 16 points in place of
        // the 12 in the table.
        if (!isPanel && mode == 1 && (row.font == &Theme::fontBig || row.font == &Theme::fontBigBold))
            tenths = 160;
        // This helper takes whole points, so a row of 120 tenths is passed as 12.
        if (isPanel && row.pixels)
            CreateSkinFontPoints(&font, tenths / 10, row.bold);
        else
            skin_point_font(font, tenths, row.bold);
    }
    create_icon_caption_font(t);
    // Eight sizes from 10 to 45 points in steps of 5. The extent of the sample text is stored
    // beside each font.
    for (int i = 0; i < 8; ++i) {
        MeasuredFont& v = t.valueFonts[i];
        CreateRegularPointFont(100 + 50 * i, &v.font);
        const CSize size = MeasureText(&v.font, CString(kValueSample));
        v.width = size.cx;
        v.height = size.cy;
    }
    t.normalFonts.Create(t.face.c_str(), FW_NORMAL);
    t.boldFonts.Create(t.face.c_str(), FW_BOLD);
    // The check selects fontList into a DC, so it can only come after the loop that makes the
    // fonts. It is done for layout type 0 alone.
    if (mode == 0)
        CheckInterfaceFont();
}

void CheckInterfaceFont()
{
    MainLog.Log(0, L"Checkig font...");
    CDC dc;
    dc.CreateScreenDC();
    CFont* old = dc.SelectObject(&theme().fontList);
    // The check mark and the bullet of the lists. Where the interface font
    // lacks one, the system's font link gets a font that has it.
    WORD marks[2] = {};
    // With this flag GetGlyphIndices reports a character the font lacks as 0xFFFF, which is the
    // value both checks below look for.
    GetGlyphIndices(&dc, L"\u2713\u2022", 2, marks, GGI_MARK_NONEXISTING_GLYPHS);
    bool complete = true;
    // The loop ends at the first missing mark, so CheckFontLink is called once at most, even when
    // both are absent.
    for (int i = 0; i < 2 && complete; ++i)
        if (marks[i] == 0xFFFF) {
            MainLog.LogFormat(0, L"Missing %d. glyph", i);
            CheckFontLink();
            complete = false;
        }
    if (complete)
        MainLog.Log(0, L"Font ok");
    WORD superscripts[4] = {};
    GetGlyphIndices(&dc, L"\u1D2C\u1D3F\u1D42\u1D3F", 4, superscripts, GGI_MARK_NONEXISTING_GLYPHS);
    // One missing letter is enough to switch to the plain suffixes for all, so the two kinds are
    // not mixed.
    for (WORD glyph : superscripts)
        if (glyph == 0xFFFF) {
            MainLog.Log(0, L"Missing superscript glyph");
            SetPlainRotationSuffixes(true);
            break;
        }
    // Takes fontList out of the DC before the DC goes, so that the font is free to be deleted and
    // made anew.
    dc.SelectObject(old);
}

// In the key-legend layouts the three sizes are fixed at 20, 12 and 10 points. In the panel
// layouts the medium font is fitted to the clock and the captions get a font of their own, so
// layout_metrics() must be filled in beforehand.
void CreateKeyFonts()
{
    Theme& t = theme();
    if (!panel()) {
        use_skin_face(t);
        CreateBoldPointFont(200, &t.fontKeyLarge);
        CreateBoldPointFont(120, &t.fontKeyMedium);
        CreateBoldPointFont(100, &t.fontKeySmall);
        return;
    }
    CreateFontPoints(&t.fontKeyLarge, kPanelKeyFace, 20, false);
    CreateFontPoints(&t.fontKeySmall, kPanelKeyFace, 10, false);
    const RECT clock = layout_metrics().GetClockRect();
    // The clock's font: the largest from 14 points whose sample fits the
    // clock's rectangle.
    CreateFontToFit(&t.fontKeyMedium, CString(kClockSample),
                    SIZE{clock.right - clock.left, clock.bottom - clock.top}, kPanelKeyFace, 14, false);
    CDC dc;
    dc.CreateScreenDC();
    // The keys' captions: the largest size whose sample fits the smallest key
    // of the left column (the last gap holds the arrows, not a caption).
    const LayoutMetrics& lm = layout_metrics();
    int keyHeight = 0;
    // Written as i + 2 < size() because size() - 2 would wrap round for fewer than two entries.
    // Six tops give five gaps, of which the first four are compared and the last is left out.
    for (size_t i = 0; i + 2 < lm.leftButtonTops.size(); ++i) {
        // The distance between two tops includes the border line, so its width is taken off to get
        // the space inside the key.
        const int gap = lm.leftButtonTops[i + 1] - lm.leftButtonTops[i] - lm.keyboardPenWidth;
        keyHeight = keyHeight == 0 ? gap : std::min(keyHeight, gap);
    }
    const int keyWidth = lm.leftButtonsWidth - lm.keyboardPenWidth - 5;
    CFont& caption = panel_key_caption_font();
    // Goes down from 14 points and stops at the first size that fits. If none does, the font is
    // left at 6 points.
    for (int points = 14; points >= 6; --points) {
        CreateFontPoints(&caption, kPanelKeyFace, points, false);
        CFont* old = dc.SelectObject(&caption);
        RECT r{0, 0, 0, 0};
        dc.DrawText(kKeyCaptionSample, -1, &r, DT_CALCRECT | DT_NOPREFIX);
        // The font is taken out of the DC before the next round, which creates it anew in the same
        // object.
        dc.SelectObject(old);
        // A keyHeight of 0 means that there were too few tops to measure a gap; then the width
        // alone decides.
        if (r.right - r.left <= keyWidth && (keyHeight <= 0 || r.bottom - r.top <= keyHeight))
            break;
    }
}

CFont* KeyCaptionFont()
{
    return panel() ? &panel_key_caption_font() : &theme().fontKeyMedium;
}

// Sets the slots of the five buttons on each side and along the bottom. The least gaps come from
// the height of fontKeySmall, so CreateKeyFonts must have run before.
void LayoutKeyButtons(int width, int height)
{
    Theme& t = theme();
    const LayoutMetrics& lm = layout_metrics();
    // Indexed by layout type, then by edge (0 for the tops of the side buttons, 1 for the lefts of
    // the bottom ones), then by button.
    static constexpr int kRows[2][2][5] = {
        {{4, 125, 246, 367, 488}, {90, 222, 354, 486, 618}},
        {{32, 186, 340, 494, 648}, {93, 305, 517, 731, 943}},
    };
    const int mode = lm.layoutType == 1 ? 1 : 0;
    const int h = GetFontHeight(&t.fontKeySmall);

    // One edge of buttons: five positions along `size`, given, reference or
    // spread so that the last keeps its distance from the far edge.
    auto place = [&](const CString& text, const int* row, int size, int reference, int& extent, int minGap) {
        std::vector<int> pos;
        if (!text.IsEmpty())
            pos = ParseIntList(text.str(), L',');
        // A configured list counts only with exactly five numbers; with any other number of them
        // the built-in row is used.
        if (pos.size() == 5)
            return pos;
        pos.assign(row, row + 5);
        if (width == lm.nominalWidth && height == lm.nominalHeight)
            return pos;
        // The space from the first button's start to the last one's end, changed by as much as the
        // window differs from the reference. For a row from 4 to 488, extent 100, size 480 and
        // reference 600 it is 480 - 600 + 484 + 100 = 464.
        const int avail = size - reference + (row[4] - row[0]) + extent;
        // Buttons shrink if five of them and four least gaps do not fit. With 464 and a gap of 20
        // the extent becomes (464 - 80) / 5 = 76 and the step 97, so the last button starts at 392
        // and ends at 468, 12 from the edge, just as 588 was from 600.
        extent = std::min(extent, (avail - 4 * minGap) / 5);
        const int step = (avail - extent) / 4;
        for (int k = 0; k < 5; ++k)
            pos[static_cast<size_t>(k)] = row[0] + k * step;
        return pos;
    };

    // A copy, because place() may reduce it. The slots below use the reduced height, while the
    // layout metrics keep theirs.
    int sh = lm.sideButtonsHeight;
    const std::vector<int> tops = place(lm.settings[LayoutMetrics::SideButtonsTops], kRows[mode][0], height,
                                        lm.nominalHeight, sh, 4 * h / 3);
    int bw = lm.bottomButtonsWidth;
    const std::vector<int> lefts =
        place(lm.settings[LayoutMetrics::BottomButtonsLefts], kRows[mode][1], width, lm.nominalWidth, bw, h);
    const int sw = lm.leftButtonsWidth;
    for (int k = 0; k < 5; ++k) {
        const int top = tops[static_cast<size_t>(k)];
        t.leftSlots[k] = RECT{0, top, sw, top + sh};
        t.rightSlots[k] = RECT{width - sw, top, width, top + sh};
        const int left = lefts[static_cast<size_t>(k)];
        t.bottomSlots[k] = RECT{left, height - lm.bottomButtonsHeight, left + bw, height};
    }
    MainLog.LogFormat(0, L"side buttos tops %s", JoinIntList(tops).c_str());
    MainLog.LogFormat(0, L"bottom buttos lefts %s", JoinIntList(lefts).c_str());
}

int SmallWindowHeight()
{
    // The setting acts as a factor, so the height is 0 while it is 0. graphTextHeight is measured
    // in InitTheme, which has to run first.
    return theme().graphTextHeight * theme().settings.enableSmallWindow;
}

void InitTheme(CWnd* mainWnd)
{
    Theme& t = theme();
    LayoutMetrics& lm = layout_metrics();
    const bool isPanel = panel();
    // Chosen before anything else because all fonts made in the skin's face depend on it.
    t.face = isPanel ? L"Calibri" : L"Arial";

    // Gives each graph colour a defined value first, since loading a scheme file passes the
    // present colours as defaults.
    SetDefaultGraphColours();
    ApplyGraphColourScheme();

    const Skin& s = skin();
    // Entry 34, for example, is 236, 233, 216 with key legends and 112, 112, 112 on a panel, while
    // entry 3 is marked kSame and is the same in both.
    for (const ColourRow& row : kInterfaceColours)
        t.colours[static_cast<size_t>(row.entry)] = isPanel && row.b != kSame ? row.b : row.a;
    // These five entries must be set before the brush loop below, which makes brushes for 16 and
    // 18 from them.
    t.colours[16] = s.screenColour;
    t.colours[17] = s.screenTextColour;
    t.colours[18] = s.keyboardColour;
    t.colours[19] = s.keyboardTextColour;
    t.colours[20] = s.keyboardBorderColour;
    for (int entry : kBrushEntries)
        make_brush(t.brushes[static_cast<size_t>(entry)], t.Colour(entry));
    for (size_t i = 0; i < t.barBrushes.size(); ++i)
        make_brush(t.barBrushes[i], kBarGradient[i]);
    make_pen(t.bluePen3, PS_SOLID, 3, t.Colour(9));
    make_pen(t.bluePen1, PS_SOLID, 1, t.Colour(9));
    make_pen(t.dialogBorderPen, PS_SOLID, 3, t.Colour(4));
    make_pen(t.selectionFramePen, PS_INSIDEFRAME, 3, t.Colour(3));
    make_pen(t.selectionPen, PS_SOLID, 1, t.Colour(3));
    make_pen(t.inkPen, PS_SOLID, 1, t.Colour(1));
    make_pen(t.pen23, PS_SOLID, 1, t.Colour(23));
    make_pen(t.pen23Dotted, PS_DOT, 1, t.Colour(23));
    make_pen(t.reportPen, PS_SOLID, 1, t.Colour(22));
    make_pen(t.needlePen, PS_SOLID, 1, t.Colour(29));
    make_pen(t.dottedPen, PS_DOT, 1, t.Colour(33));
    t.borderWidth = lm.keyboardPenWidth;
    make_pen(t.keyBorderPen, PS_SOLID, t.borderWidth, t.Colour(20));

    CreateThemeFonts();
    // The memory bitmap windows draw in ink, with its brush and the graph font.
    WndBufferTheme& buffers = wnd_buffer_theme();
    // The buffered windows get their own copy of the ink colour and a pointer to the theme's graph
    // font, which stays valid because the theme lives until the program ends.
    buffers.ink = t.inkColour();
    buffers.inkBrush = t.Brush(Theme::kInk);
    buffers.graphFont = &t.fontGraph;

    // The metrics step.
    if (!isPanel)
        CreateKeyFonts();
    // The heights are measured from the finished fonts, so they must be taken again whenever the
    // fonts are remade.
    t.listTextHeight = GetFontHeight(&t.fontList);
    t.textHeight = GetFontHeight(&t.fontText);
    t.graphTitleHeight = GetFontHeight(&t.fontGraphTitle);
    t.graphTextHeight = GetFontHeight(&t.fontGraph);
    // The client size from the metrics serves until there is a main window; once it exists, its
    // real client area is used.
    RECT c{0, 0, lm.clientWidth, lm.clientHeight};
    if (CWnd* main = main_window(mainWnd); main && main->IsWindow())
        main->GetClientRect(&c);
    const int w = c.right - c.left;
    const int h = c.bottom - c.top;

    static const wchar_t* const kSymbols[3] = {L"\u2713", L"!", L"\u2022"};
    int symbols = 0;
    for (const wchar_t* symbol : kSymbols)
        symbols = std::max<int>(symbols, MeasureText(&t.fontList, CString(symbol)).cx);
    // The column takes the widest of the three symbols plus 2 pixels, so the texts beside them
    // start at the same place whichever symbol is shown.
    t.symbolColumnWidth = symbols + 2;
    // On a panel a row must also hold a line of fontLarge and a line of fontText one below the
    // other, so the larger height is taken.
    t.rowHeight = t.listTextHeight;
    if (isPanel)
        t.rowHeight = std::max(t.rowHeight, GetFontHeight(&t.fontLarge) + t.textHeight);

    if (!isPanel) {
        t.sideIndent = 11;
        LayoutKeyButtons(w, h);
        // The page is what the buttons leave free, so the slots have to be laid out first. It
        // keeps 4 pixels from the side buttons and ends 1 pixel above the bottom ones; as its top
        // is 0, its bottom is also its height.
        lm.pageRect = RECT{t.leftSlots[0].right + 4, 0, t.rightSlots[0].left - 4, t.bottomSlots[0].top - 1};
        lm.pageWidth = lm.pageRect.right - lm.pageRect.left;
        lm.pageHeight = lm.pageRect.bottom;
    } else {
        lm.pageRect = RECT{c.left + lm.leftButtonsWidth, c.top + lm.topMargin, c.right - lm.rightButtonsWidth,
                           c.bottom - lm.bottomButtonsHeight};
        lm.pageWidth = lm.pageRect.right - lm.pageRect.left;
        lm.pageHeight = lm.pageRect.bottom - lm.pageRect.top;
        t.sideIndent = 0;
        // A panel has no key legends beside the page, so the slots become empty rectangles at -1
        // that contain no point.
        for (int k = 0; k < 5; ++k)
            t.leftSlots[k] = t.rightSlots[k] = t.bottomSlots[k] = RECT{-1, -1, -1, -1};
    }

    CDC dc;
    dc.CreateScreenDC();
    // The value columns are measured in fontGraph, the font set here, and the DC gets its own font
    // back straight after.
    CFont* old = dc.SelectObject(&t.fontGraph);
    const CSize value = dc.GetTextExtent(std::wstring(L"+888888.88888"));
    const CSize shortValue = dc.GetTextExtent(std::wstring(L"+8888.8"));
    dc.SelectObject(old);
    t.graphMarginA = 5;
    t.valueColumnWidth = value.cx + 5;
    t.graphMargin2 = 5;
    t.valueRowHeight = value.cy + 5;
    t.shortValueColumnWidth = shortValue.cx + 5;
    t.valueHeightB = value.cy;
    // Needs the page height and the graph text height, both of which were set above.
    SetDisplayRowHeight(ComputeDisplayRowHeight(lm.pageHeight, t.graphTextHeight));

    // The page's status row: its title line and the line under it.
    lm.statusRowHeight = GetFontHeight(&t.fontTextBold) + GetFontHeight(&t.fontText);
    if (isPanel) {
        // The clock stands in the page's status row, in its normal font.
        const CSize clock = MeasureText(&t.fontText, CString(kClockSample));
        // The sample has two lines, time and date, so the clock can be taller than the status
        // row's own texts; the row then grows to the clock's height.
        lm.clockTextWidth = clock.cx + 4;
        lm.statusRowHeight = std::max<int>(lm.statusRowHeight, clock.cy);
        // The panel's key fonts are made last because they are fitted to the clock's rectangle,
        // and the clock's width and the status row's height are known only now. With key legends
        // they were made earlier, as LayoutKeyButtons measures one of them.
        CreateKeyFonts();
    }
}
