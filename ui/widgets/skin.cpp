/*
 * Fills the program's one Skin with colours, icon geometry, caption settings and picture
 * references. Load works in a fixed order: defaults for the layout type in force, then the
 * settings file, where the fallback for most keys is the field's present value, then the picture
 * search. The layout metrics are read again in each step, so the layout type has to be settled
 * before Load, and a later change takes another Load. Load leaves brandName alone; it must be set
 * beforehand to influence the icon folders.
 */
#include "ui/widgets/skin.h"

#include "app/inireaders.h"
#include "core/fs/filesystem.h"
#include "ui/widgets/layoutmetrics.h"

// The position decides the slots: name m owns pictures 4 + 2m (selected) and 5 + 2m (plain), so
// "runup" at 2 has slots 8 and 9. The same names are searched for as picture names, so an
// insertion moves the slots of all later modules.
const wchar_t* const Skin::kModuleNames[kModuleCount] = {
    L"analyzer",   L"route",       L"runup",  L"recorder", L"balancer", L"advbalancer",
    L"merol",      L"stethoscope", L"unguo",  L"octave",   L"bumptest", L"owx",
    L"ultrasound", L"thermo",      L"camera", L"galery",   L"mcsa",     L"wavanimation"};
// Name i belongs to slot 40 + i, so "up" at 4 is picture 44.
const wchar_t* const Skin::kKeyNames[kKeyCount] = {
    L"empty-b", L"empty-l", L"empty-r", L"empty-sel-l", L"up", L"down", L"left",
    L"right",   L"start",   L"stop",    L"poweroff",    L"ok", L"close"};
const wchar_t* const Skin::kButtonNames[kButtonCount] = {L"butReturn", L"butUp",    L"butDown",
                                                         L"butLeft",   L"butRight", L"butEscape",
                                                         L"butHome",   L"butTab",   L"butBackspace"};
const wchar_t* const Skin::kArrowNames[kArrowCount] = {L"Arrow_LU", L"Arrow_LD", L"Arrow_LL", L"Arrow_LR",
                                                       L"Arrow_BU", L"Arrow_BD", L"Arrow_BL", L"Arrow_BR"};

namespace
{

bool panel_layout()
{
    return layout_metrics().layoutType >= 2;
}

// The first folder that holds the picture wins; none leaves it empty.
void find_first(PictureFileLookup& picture, std::initializer_list<std::wstring> folders,
                const std::wstring& name)
{
    for (const std::wstring& folder : folders)
        if (picture.Find(folder.c_str(), name.c_str()))
            return;
}

} // namespace

void Skin::SetDefaults()
{
    const bool panel = panel_layout();
    const LayoutMetrics& lm = layout_metrics();
    transparentColour = RGB(150, 123, 21);
    screenColour = panel ? RGB(40, 40, 40) : RGB(25, 55, 118);
    screenTextColour = panel ? RGB(72, 169, 197) : RGB(255, 255, 255);
    // The keyboard copies the default screen colours here, before the settings file is read. A
    // skin that sets only "color" and "text color" therefore leaves the keyboard in the default
    // colours.
    keyboardColour = screenColour;
    keyboardTextColour = screenTextColour;
    keyboardBorderColour = RGB(217, 217, 214);
    iconTop = lm.iconTop;
    iconWidth = lm.iconWidth;
    iconHeight = lm.iconHeight;
    iconGapX = lm.iconGapX;
    iconGapY = lm.iconGapY;
    captionColour = panel ? RGB(110, 110, 110) : RGB(255, 255, 255);
    captionColourSelected = RGB(255, 255, 255);
    captionFontHeight = panel ? 15 : 11;
    // Derived from the layout's icon width, not from a width the skin sets later: with a layout
    // width of 120 the panel caption stays at x 60 even if "px" becomes 160, unless the skin also
    // gives "x".
    captionX = panel ? lm.iconWidth / 2 : 100;
    captionY = panel ? 104 : 32;
    captionVerticalAlignment = panel ? 0 : 1;
    captionHorizontalAlignment = panel ? 1 : 0;
    pictureTop = 2;
    // The panel picture is a 100 by 100 box centred on the icon's width, from 10 to 110 for a
    // width of 120; the other layouts use a box of 61 by 61.
    pictureLeft = panel ? lm.iconWidth / 2 - 50 : 19;
    pictureBottom = panel ? 102 : 63;
    pictureRight = panel ? lm.iconWidth / 2 + 50 : 80;
    serialNumberPrefix.clear();
    routeModificationEnabled = true;
    structuredAnalyzerEnabled = true;
}

void Skin::Load(const std::wstring& skinDir, const std::wstring& builtInDir)
{
    SetDefaults();
    // Both directories are stored before the two steps below, which read the members and not the
    // parameters.
    skinDirectory = skinDir;
    builtInDirectory = builtInDir;
    ReadSettings();
    LookUpPictures();
}

void Skin::ReadSettings()
{
    sys::ProfileFile file;
    file.Load(k7700::join_path(skinDirectory, L"skin.cfg"));
    const bool panel = panel_layout();
    transparentColour = IniReadColour(file, L"MAIN", L"transparent color", transparentColour);
    screenColour = IniReadColour(file, L"MAIN SCREEN", L"color", screenColour);
    screenTextColour = IniReadColour(file, L"MAIN SCREEN", L"text color", screenTextColour);
    keyboardColour = IniReadColour(file, L"MAIN SCREEN", L"keyboard color", keyboardColour);
    keyboardTextColour = IniReadColour(file, L"MAIN SCREEN", L"keyboard text color", keyboardTextColour);
    keyboardBorderColour =
        IniReadColour(file, L"MAIN SCREEN", L"keyboard border color", keyboardBorderColour);
    iconTop = IniReadInt(file, L"ICON", L"top", iconTop);
    iconWidth = IniReadInt(file, L"ICON", L"px", iconWidth);
    iconHeight = IniReadInt(file, L"ICON", L"py", iconHeight);
    iconGapX = IniReadInt(file, L"ICON", L"space px", iconGapX);
    iconGapY = IniReadInt(file, L"ICON", L"space py", iconGapY);
    captionColour = IniReadColour(file, L"ICON_TEXT", L"color", captionColour);
    // Where both caption colours default alike, the focused one follows the
    // colour just read.
    captionColourSelected =
        IniReadColour(file, L"ICON_TEXT", L"color sel", panel ? RGB(255, 255, 255) : captionColour);
    captionFontHeight = IniReadInt(file, L"ICON_TEXT", L"font height", captionFontHeight);
    captionX = IniReadInt(file, L"ICON_TEXT", L"x", captionX);
    captionY = IniReadInt(file, L"ICON_TEXT", L"y", captionY);
    // The bound 3 is the number of allowed codes, 0 to 2.
    captionVerticalAlignment =
        IniReadBoundedInt(file, L"ICON_TEXT", L"vertical alignment", captionVerticalAlignment, 3);
    captionHorizontalAlignment =
        IniReadBoundedInt(file, L"ICON_TEXT", L"horizontal alignment", captionHorizontalAlignment, 3);
    pictureTop = IniReadInt(file, L"ICON PICTURE", L"top", pictureTop);
    pictureLeft = IniReadInt(file, L"ICON PICTURE", L"left", pictureLeft);
    pictureBottom = IniReadInt(file, L"ICON PICTURE", L"bottom", pictureBottom);
    pictureRight = IniReadInt(file, L"ICON PICTURE", L"right", pictureRight);
    // Keeps at most 1023 characters; a start at position 0 is valid for an empty text too, so
    // substr does not throw.
    serialNumberPrefix = IniReadText(file, L"OTHER", L"sn prefix", L"").substr(0, 1023);
    routeModificationEnabled = IniReadBool(file, L"OTHER", L"route modification enabled", true);
    structuredAnalyzerEnabled = IniReadBool(file, L"OTHER", L"structured analyzer enabled", true);
}

void Skin::LookUpPictures()
{
    const int mode = layout_metrics().layoutType;
    const bool panel = mode >= 2;
    // Emptied first, so that a second Load with another skin keeps no picture of the previous one
    // where nothing is found.
    for (PictureFileLookup& p : pictures)
        p = PictureFileLookup{};

    // Layout type 0 looks for "main", 1 for "mainf", 2 for "mainf2" and 3 for "mainf3".
    std::wstring mainName = L"main";
    if (mode >= 1)
        mainName += L"f";
    if (panel)
        mainName += std::to_wstring(mode);
    find_first(pictures[kMain], {skinDirectory, builtInDirectory}, mainName);
    find_first(pictures[kLogo], {skinDirectory, builtInDirectory}, L"logo");
    // All panel layouts share the suffix "2", unlike the main picture, whose name carries the type
    // number itself.
    const std::wstring suffix = panel ? L"2" : L"";
    find_first(pictures[kIconSel], {skinDirectory, builtInDirectory}, L"icon_sel" + suffix);
    find_first(pictures[kIconNsel], {skinDirectory, builtInDirectory}, L"icon_nsel" + suffix);

    const std::wstring icons = L"icons" + suffix;
    std::vector<std::wstring> iconFolders;
    // With a brand "b" the order is the skin's "icons_b", the skin's "icons", then the same two of
    // the built-in directory. A plain picture of the skin thus wins over a branded built-in one.
    for (const std::wstring& dir : {skinDirectory, builtInDirectory}) {
        if (!brandName.empty())
            iconFolders.push_back(k7700::join_path(dir, icons + L"_" + brandName));
        iconFolders.push_back(k7700::join_path(dir, icons));
    }
    for (int m = 0; m < kModuleCount; ++m) {
        const std::wstring plain = kModuleNames[m];
        // The selected and the plain picture are searched for separately, so the two of one module
        // may come from different folders.
        for (int selected = 1; selected >= 0; --selected) {
            PictureFileLookup& p = pictures[static_cast<size_t>(kModuleFirst + 2 * m + (selected ? 0 : 1))];
            const std::wstring name = selected ? plain + L"Sel" : plain;
            for (const std::wstring& folder : iconFolders)
                if (p.Find(folder.c_str(), name.c_str()))
                    break;
        }
    }

    const std::wstring skinKeys = k7700::join_path(skinDirectory, L"keys");
    const std::wstring builtInKeys = k7700::join_path(builtInDirectory, L"keys");
    auto keys = [&](int first, const wchar_t* const* names, int count) {
        for (int i = 0; i < count; ++i)
            find_first(pictures[static_cast<size_t>(first + i)], {skinKeys, builtInKeys}, names[i]);
    };
    keys(kKeyFirst, kKeyNames, kKeyCount);
    keys(kButtonFirst, kButtonNames, kButtonCount);
    keys(kArrowFirst, kArrowNames, kArrowCount);
}

Skin& skin()
{
    // Built on the first call; the constructor runs SetDefaults, so the layout metrics are already
    // consulted then.
    static Skin instance;
    return instance;
}
