#pragma once
// How the screens look: a few colours, the launcher's icon grid and
// captions, and the picture files of the launcher, the key buttons and the
// on-screen key panel. Defaults first, then "skin.cfg" of the skin directory;
// every picture is looked up in the skin directory first and in the built-in
// directory second, so a skin may replace any subset of pictures.

#include "platform/gui/gdi.h"
#include "ui/widgets/picturefilelookup.h"

#include <array>
#include <cstdint>
#include <string>

struct Skin {
    // The picture references, in this order.
    static constexpr int kMain = 0, kIconSel = 1, kIconNsel = 2, kLogo = 3;
    static constexpr int kModuleFirst = 4; // pairs: selected, then plain
    static constexpr int kModuleCount = 18;
    static constexpr int kKeyFirst = kModuleFirst + 2 * kModuleCount;
    static constexpr int kKeyCount = 13;
    static constexpr int kButtonFirst = kKeyFirst + kKeyCount;
    static constexpr int kButtonCount = 9;
    static constexpr int kArrowFirst = kButtonFirst + kButtonCount;
    static constexpr int kArrowCount = 8;
    static constexpr int kPictureCount = kArrowFirst + kArrowCount;
    static_assert(kPictureCount == 70);

    static const wchar_t* const kModuleNames[kModuleCount];
    static const wchar_t* const kKeyNames[kKeyCount];
    static const wchar_t* const kButtonNames[kButtonCount];
    static const wchar_t* const kArrowNames[kArrowCount];

    Skin() { SetDefaults(); }

    // Colours, numbers and flags to the defaults of the layout type in force;
    // pictures and directories stay.
    void SetDefaults();
    // SetDefaults, "skin.cfg" of the skin directory, then every picture.
    void Load(const std::wstring& skinDirectory, const std::wstring& builtInDirectory);

    // The module's picture: index of "analyzer" ... "tests".
    const PictureFileLookup& ModulePicture(int module, bool selected) const
    {
        return pictures[static_cast<size_t>(kModuleFirst + 2 * module + (selected ? 0 : 1))];
    }

    COLORREF transparentColour = 0;
    COLORREF screenColour = 0, screenTextColour = 0, keyboardColour = 0, keyboardTextColour = 0,
             keyboardBorderColour = 0;
    int32_t iconTop = 0, iconWidth = 0, iconHeight = 0, iconGapX = 0, iconGapY = 0;
    COLORREF captionColourSelected = 0, captionColour = 0;
    int32_t captionFontHeight = 0, captionX = 0, captionY = 0;
    int32_t captionVerticalAlignment = 0, captionHorizontalAlignment = 0; // 0..2
    int32_t pictureTop = 0, pictureLeft = 0, pictureBottom = 0, pictureRight = 0;
    std::array<PictureFileLookup, kPictureCount> pictures;
    std::wstring serialNumberPrefix;
    bool routeModificationEnabled = true;
    bool structuredAnalyzerEnabled = true;
    std::wstring builtInDirectory, skinDirectory;
    // The instrument's brand; its icon folders ("icons_<brand>") come first.
    std::wstring brandName;

  private:
    void ReadSettings();
    void LookUpPictures();
};

// The program's one skin.
Skin& skin();
