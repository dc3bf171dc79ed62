/*
 * Works out the geometry of the main window and its keys from built-in defaults and the texts of
 * an ini file. LoadSettings reads the texts and picks the layout type, SetLayoutType turns both
 * into numbers, and ApplyMainWindowPlacement fits them to the screen and derives icon grid and key
 * positions. The settings stay stored as texts, so each SetLayoutType starts from the defaults and
 * applies them again. The clock, indicator and status-width queries build on the page rectangle
 * and the status row sizes.
 */
#include "ui/widgets/layoutmetrics.h"

#include <algorithm>

#include "app/iniconfig.h"
#include "app/inireaders.h"
#include "core/base/clampround.h"
#include "core/log/logger.h"
#include "device/instrument/instrumentname.h"
#include "platform/gui/app.h"
#include "platform/gui/sysmetrics.h"
#include "platform/gui/wnd.h"

#include <cwchar>
#include <cwctype>

// The order is that of the setting indices, which also address settings and the member table in
// SetLayoutType. The spelling is what the file is searched for, "splited" included; a changed key
// no longer finds its stored value.
const wchar_t* const LayoutMetrics::kSettingKeys[SettingCount] = {
    L"screen x",
    L"screen y",
    L"screen width",
    L"screen height",
    L"side buttons height",
    L"bottom buttons width",
    L"left buttons width",
    L"right buttons width",
    L"bottom buttons height",
    L"keyboard x",
    L"keyboard y",
    L"splited keyboard y",
    L"keyboard pen width",
    L"rec preview height",
    L"side buttons tops",
    L"bottom buttons lefts",
};

namespace
{

// Positions at the nominal client size; ComputeKeyPositions passes the lengths 7 and 5 as
// literals.
constexpr int kDesignLeftTops[7] = {0, 123, 257, 389, 522, 654, 788};
constexpr int kDesignBottomLefts[5] = {191, 382, 573, 764, 955};

struct TypeDefaults {
    int x, y, width, height, sideHeight, bottomWidth, leftWidth, rightWidth, bottomHeight, penWidth, preview;
};
// Indexed by layoutType. GetNominalRect repeats the positions and sizes, so the two have to change
// together.
constexpr TypeDefaults kDefaults[3] = {
    {0, 0, 800, 600, 86, 86, 86, 86, 64, 0, 4},
    {85, 0, 1140, 800, 86, 98, 86, 86, 64, 0, 4},
    {66, 0, 1125, 800, 86, 98, 100, 120, 64, 5, 4},
};

// "12px" gives 12; an empty text or one that starts with no number leaves the member, and so its
// default, untouched.
void parse_into(const CString& text, int32_t& member)
{
    if (text.IsEmpty())
        return;
    const wchar_t* at = text.GetString();
    while (*at && std::iswspace(*at))
        ++at;
    wchar_t* end = nullptr;
    const long v = std::wcstol(at, &end, 10);
    if (end != at)
        member = static_cast<int32_t>(v);
}

} // namespace

// Stops at the first item that is not a number and keeps what it has: "10, x, 30" gives only 10,
// and "1,,2" only 1.
std::vector<int> ParseIntList(const std::wstring& text, wchar_t separator)
{
    std::vector<int> out;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == L' ' || text[at] == L'\t'))
            ++at;
        if (at >= text.size())
            break;
        wchar_t* end = nullptr;
        const long v = std::wcstol(text.c_str() + at, &end, 10);
        if (end == text.c_str() + at)
            break;
        out.push_back(static_cast<int>(v));
        // The search starts behind the number, so trailing characters are skipped: "10px, 20"
        // gives 10 and 20.
        const size_t next = text.find(separator, static_cast<size_t>(end - text.c_str()));
        if (next == std::wstring::npos)
            break;
        at = next + 1;
    }
    return out;
}

// ParseIntList reads the result back with a comma as separator, since it skips the blank after it.
std::wstring JoinIntList(const std::vector<int>& values)
{
    std::wstring out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += L", ";
        out += std::to_wstring(values[i]);
    }
    return out;
}

std::vector<int> ScaleKeyPositions(const int* design, int count, const CString& overrideText, int actual,
                                   int nominal)
{
    std::vector<int> out;
    if (!overrideText.IsEmpty())
        out = ParseIntList(overrideText.str(), L',');
    // An override counts only with exactly the expected number of values, and is then used as it
    // stands, without scaling.
    if (static_cast<int>(out.size()) == count)
        return out;
    out.clear();
    // For a client 600 high and a nominal 800 the factor is 0.75, which takes a design top of 123
    // to 92.25 before rounding. Equal sizes bypass the factor and keep the design values exactly.
    const double factor = nominal == 0 ? 0.0 : static_cast<double>(actual) / nominal;
    for (int i = 0; i < count; ++i)
        out.push_back(actual == nominal ? design[i] : ClampRound(design[i] * factor));
    return out;
}

void LayoutMetrics::SetLayoutType(int type, bool rightButtons)
{
    // Any other number, such as -1 or 5, becomes 0, which keeps the index into kDefaults in range.
    layoutType = type == 1 || type == 2 ? type : 0;
    // The layout type is the instrument's generation, which names it in exports.
    SetInstrumentGeneration(layoutType);
    useRightButtons = rightButtons;
    const TypeDefaults& d = kDefaults[layoutType];
    windowX = d.x;
    windowY = d.y;
    clientWidth = d.width;
    clientHeight = d.height;
    // The nominal size keeps the default while the client size may be overridden below; their
    // ratio scales the key positions.
    nominalWidth = d.width;
    nominalHeight = d.height;
    sideButtonsHeight = d.sideHeight;
    bottomButtonsWidth = d.bottomWidth;
    leftButtonsWidth = d.leftWidth;
    // Only the default becomes 0 here; a "right buttons width" setting still replaces it below.
    rightButtonsWidth = layoutType == 2 && !useRightButtons ? 0 : d.rightWidth;
    bottomButtonsHeight = d.bottomHeight;
    keyboardPenWidth = d.penWidth;
    recPreviewHeight = d.preview;
    topMargin = 0;
    // Same order as kSettingKeys. The two null places are the position lists, which
    // ComputeKeyPositions parses itself. The keyboard positions get no default in this method, so
    // without a setting they keep their value.
    int32_t* const members[SettingCount] = {&windowX,
                                            &windowY,
                                            &clientWidth,
                                            &clientHeight,
                                            &sideButtonsHeight,
                                            &bottomButtonsWidth,
                                            &leftButtonsWidth,
                                            &rightButtonsWidth,
                                            &bottomButtonsHeight,
                                            &keyboardX,
                                            &keyboardY,
                                            &splitKeyboardY,
                                            &keyboardPenWidth,
                                            &recPreviewHeight,
                                            nullptr,
                                            nullptr};
    for (int i = 0; i < SettingCount; ++i)
        if (members[i])
            parse_into(settings[i], *members[i]);
}

void LayoutMetrics::ApplyMainWindowPlacement()
{
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->IsWindow())
        return;
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    // A width or height of 0 or less stands for the whole screen.
    if (clientWidth <= 0)
        clientWidth = screenW;
    if (clientHeight <= 0)
        clientHeight = screenH;
    RECT placed{0, 0, 0, 0};
    RECT client{0, 0, 0, 0};
    main->GetWindowRect(&placed);
    main->GetClientRect(&client);
    // What the frame adds around the client area; SetWindowPos takes the outer size, so it is
    // added to the wanted client size.
    const int fx = (placed.right - placed.left) - (client.right - client.left);
    const int fy = (placed.bottom - placed.top) - (client.bottom - client.top);
    int w = clientWidth + fx;
    int h = clientHeight + fy;
    // With a screen 1024 wide, a client width of 1140 and a frame of 16, w drops from 1156 to 1024
    // and the client width to 1008.
    if (w > screenW) {
        w = screenW;
        clientWidth = screenW - fx;
    }
    if (h > screenH) {
        h = screenH;
        clientHeight = screenH - fy;
    }
    if (clientHeight < nominalHeight)
        topMargin = 0;
    const int virtualW = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int virtualH = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // On a virtual screen 1280 wide, a window of 1156 at x 200 moves to 124. The check against 0
    // has to follow, because a window wider than the virtual screen gets a negative position here.
    if (windowX + w > virtualW)
        windowX = virtualW - w;
    if (windowY + h > virtualH)
        windowY = virtualH - h;
    if (windowX < 0 || windowX > virtualW)
        windowX = 0;
    if (windowY < 0 || windowY > virtualH)
        windowY = 0;
    main->SetWindowPos(nullptr, windowX, windowY, w, h, SWP_SHOWWINDOW | SWP_NOZORDER);
    MainLog.LogFormat(0, L"x = %d, y = %d, cx = %d, cy = %d", windowX, windowY, clientWidth, clientHeight);
    if (layoutType >= 2) {
        iconTop = 60;
        iconWidth = 200;
        iconHeight = 163;
        iconGapX = 10;
        iconGapY = 0;
    } else {
        iconWidth = 196;
        iconHeight = 65;
        iconGapX = 10;
        const bool large = clientWidth >= 1125 && clientHeight >= 800;
        iconTop = large ? 349 : 249;
        iconGapY = large ? 16 : 6;
    }
    // Comes last because the positions scale with the client size, which the screen limit above
    // may have reduced.
    ComputeKeyPositions();
}

void LayoutMetrics::ComputeKeyPositions()
{
    // The other layouts leave the position lists as they are, so readers such as GetClockRect have
    // to expect an empty list.
    if (layoutType < 2)
        return;
    leftButtonTops =
        ScaleKeyPositions(kDesignLeftTops, 7, settings[SideButtonsTops], clientHeight, nominalHeight);
    bottomButtonLefts =
        ScaleKeyPositions(kDesignBottomLefts, 5, settings[BottomButtonsLefts], clientWidth, nominalWidth);
    const int t0 = leftButtonTops.front();
    const int t6 = leftButtonTops.back();
    // With tops from 0 to 788, s is 112 and r is 4, which gives 0, 112, 340, 452, 564, 676 and
    // 788. The gap after the second key takes two steps and the remainder, so all other gaps are
    // equal and the last key ends level with the left column.
    const int s = (t6 - t0) / 7;
    const int r = (t6 - t0) % 7;
    rightButtonTops = {t0, t0 + s, t0 + 3 * s + r, t0 + 4 * s + r, t0 + 5 * s + r, t0 + 6 * s + r, t6};
}

void LayoutMetrics::SetWindowRect(int left, int top, int right, int bottom)
{
    windowX = left;
    windowY = top;
    clientWidth = right - left;
    clientHeight = bottom - top;
    // The texts must be updated before SetLayoutType, which resets the members to the defaults and
    // reads the texts again; otherwise the new rectangle would be lost.
    settings[ScreenX].Format(L"%d", windowX);
    settings[ScreenY].Format(L"%d", windowY);
    settings[ScreenWidth].Format(L"%d", clientWidth);
    settings[ScreenHeight].Format(L"%d", clientHeight);
    StoreValues();
    SaveSettings();
    SetLayoutType(layoutType, useRightButtons);
}

RECT LayoutMetrics::GetNominalRect() const
{
    switch (layoutType) {
    case 1:
        return RECT{85, 0, 85 + 1140, 800};
    case 2:
        return RECT{66, 0, 66 + 1125, 800};
    default:
        return RECT{0, 0, 800, 600};
    }
}

RECT LayoutMetrics::GetClockRect() const
{
    // Before the main window is known (its fonts are made first) the
    // layout's client area stands for it.
    RECT client{0, 0, clientWidth, clientHeight};
    CWnd* main = AfxGetMainWnd();
    if (main && main->IsWindow())
        main->GetClientRect(&client);
    // A page that reaches the bottom of the client area yields an empty rectangle, which
    // GetIndicatorsRect takes as no clock.
    if (client.bottom <= pageRect.bottom)
        return RECT{0, 0, 0, 0};
    // With a measured clock text and a status row, the clock sits at the right end of that row;
    // otherwise it goes below the page, left of the first bottom button.
    if (clockTextWidth > 0 && statusRowHeight > 0) {
        const int right = std::min(pageRect.right, client.right) - 3;
        return RECT{right - clockTextWidth, pageRect.top, right, pageRect.top + statusRowHeight};
    }
    const int right = bottomButtonLefts.empty() ? pageRect.right : bottomButtonLefts.front();
    return RECT{pageRect.left, pageRect.bottom, right, client.bottom - 1};
}

RECT LayoutMetrics::GetIndicatorsRect() const
{
    if (statusRowHeight <= 0 || pageRect.right <= pageRect.left)
        return RECT{0, 0, 0, 0};
    if (layoutType < 2) {
        // The clock keeps its corner under the left key column; the
        // indicators take the right end of the status row.
        const int right = pageRect.right - 3;
        return RECT{right - kIndicatorsWidth + 2, pageRect.top, right, pageRect.top + statusRowHeight};
    }
    if (clockTextWidth <= 0)
        return RECT{0, 0, 0, 0};
    const RECT clock = GetClockRect();
    if (clock.right <= clock.left)
        return RECT{0, 0, 0, 0};
    // Directly left of the clock with a gap of 2 pixels, so it moves along when the clock text
    // width changes.
    return RECT{clock.left - kIndicatorsWidth, clock.top, clock.left - 2, clock.bottom};
}

int LayoutMetrics::StatusTextWidth(int pageWidth) const
{
    const RECT indicators = GetIndicatorsRect();
    if (indicators.right <= indicators.left)
        return pageWidth;
    // With the page at 100, indicators from 900 and a page width of 1000, 800 pixels remain. The
    // clamp keeps the result between 0 and the given width.
    return std::clamp(static_cast<int>(indicators.left - pageRect.left), 0, pageWidth);
}

bool LayoutMetrics::LoadSettings(const std::wstring& path)
{
    settingsPath = path;
    sys::ProfileFile file;
    const bool loaded = file.Load(path);
    // A missing key becomes an empty text, which later leaves the default in place.
    for (int i = 0; i < SettingCount; ++i)
        settings[i] = file.Get(L"globals", kSettingKeys[i]).value_or(L"");
    // Without a layout mode of its own the instrument's screen of 1280 x 800
    // pixels chooses the first instrument layout, any other screen the
    // desktop one.
    int facelift = IniReadInt(file, L"globals", L"facelift", -1);
    // Only -1, the fallback for a missing entry, starts the choice by screen size; a stored 0 is
    // kept.
    if (facelift == -1)
        facelift = GetSystemMetrics(SM_CXVIRTUALSCREEN) == 1280 && GetSystemMetrics(SM_CYVIRTUALSCREEN) == 800
                       ? 1
                       : 0;
    SetLayoutType(facelift, IniReadBool(file, L"globals", L"use right buttons", false));
    if (values != nullptr) {
        values->facelift = facelift;
        values->useRightButtons = useRightButtons;
    }
    StoreValues();
    return loaded;
}

// Matches by key name, so the two key tables may differ in order; a text whose key is not among
// the settings stays as it is.
void LayoutMetrics::StoreValues() const
{
    if (values == nullptr)
        return;
    for (size_t i = 0; i < LayoutValues::kTextCount; ++i)
        for (int k = 0; k < SettingCount; ++k)
            if (std::wcscmp(LayoutValues::kKeys[i], kSettingKeys[k]) == 0)
                values->texts[i] = settings[k].str();
}

bool LayoutMetrics::SaveSettings() const
{
    if (settingsPath.empty())
        return false;
    sys::ProfileFile file;
    // Read before writing, so that the file's other entries are kept when it is saved.
    file.Load(settingsPath);
    // The preview height is read by LoadSettings but not written back here.
    for (int i = 0; i < SettingCount; ++i)
        if (i != RecPreviewHeight)
            file.Set(L"globals", kSettingKeys[i], settings[i].str());
    return file.Save(settingsPath);
}

LayoutMetrics& layout_metrics()
{
    // Built once, on the first call, and connected to the global values before any caller sees it;
    // without that pointer StoreValues does nothing.
    static LayoutMetrics metrics = [] {
        LayoutMetrics m;
        m.values = &GlobalLayoutValues();
        return m;
    }();
    return metrics;
}
