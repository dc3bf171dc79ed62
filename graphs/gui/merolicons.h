#pragma once
// The seven pictures of the fault-identification graph (the machine, the
// bearing, the vibration zone and the four fault sources), loaded once
// from the program's picture folder and recoloured to the page's current
// colour: every pixel that is neither black nor that colour takes it. A
// picture whose file cannot be loaded is left out; the others still show.
// Where a folder holds a vector drawing of a picture instead of its ".bmp"
// (the built-in pictures), the drawing is drawn at kVectorSize onto black.
// For the user-interface thread.

#include <array>
#include <memory>
#include <string>

#include "platform/gui/gdi.h"

class MemBitmap;

class MerolIcons
{
  public:
    enum Picture { Machine, Bearing, Iso, Unbalance, Looseness, Misalignment, Other, kPictures };
    // Vector drawings become bitmaps of this size.
    static constexpr int kVectorSize = 32;

    // The pictures of `folder` (the program's picture folder for the
    // process-wide one); recoloured to `colour`.
    explicit MerolIcons(std::wstring folder, COLORREF colour = RGB(255, 255, 255));
    ~MerolIcons();
    MerolIcons(const MerolIcons&) = delete;
    MerolIcons& operator=(const MerolIcons&) = delete;

    // The process-wide pictures, from the program's picture folder.
    static MerolIcons& Global();

    // Each getter loads all seven on first use; null for a picture left out.
    MemBitmap* GetMachine() { return Get(Machine); }
    MemBitmap* GetBearing() { return Get(Bearing); }
    MemBitmap* GetIso() { return Get(Iso); }
    MemBitmap* GetUnbalance() { return Get(Unbalance); }
    MemBitmap* GetLooseness() { return Get(Looseness); }
    MemBitmap* GetMisalignment() { return Get(Misalignment); }
    MemBitmap* GetOther() { return Get(Other); }
    MemBitmap* Get(Picture picture);

    // Recolours the loaded pictures when the colour changes.
    void SetColour(COLORREF colour);
    COLORREF Colour() const { return colour_; }

  private:
    void Load();
    void Recolour();

    std::wstring folder_;
    COLORREF colour_;
    bool loaded_ = false;
    std::array<std::unique_ptr<MemBitmap>, kPictures> pictures_;
};
