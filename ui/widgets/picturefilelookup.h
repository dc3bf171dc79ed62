#pragma once
// Finds the picture file of a skin element when only the folder and the
// base name are known, trying ".bmp", ".emf", ".png", ".jpg", ".jpeg" and
// ".gif" in this order. Vector pictures are our own SVG drawings: a ".svg"
// file answers for the ".emf" name, which the picture loader reads as the
// SVG beside it.

#include <cstdint>
#include <string>

struct PictureFileLookup {
    static constexpr int kExtensionCount = 6;
    static const wchar_t* const kExtensions[kExtensionCount];

    // 0..5 = the extension found, 6 = none.
    int32_t extension = 0;
    std::wstring path;

    bool Find(const wchar_t* folder, const wchar_t* name);
    bool Found() const { return !path.empty(); }
};
