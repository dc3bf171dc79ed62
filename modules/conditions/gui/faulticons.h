#pragma once
// The pictures of the fault identification, one set for the program: motor,
// bearing, ISO, unbalance, looseness, misalignment and other sources, loaded
// on the first request from the "merol" folder of the pictures and kept in
// one colour. Used on the user-interface thread only.

#include <array>
#include <memory>
#include <string>

#include "platform/gui/gdi.h"

class MemBitmap;

class FaultIconSet
{
  public:
    enum Icon { kMotor, kBearing, kIso, kUnbalance, kLooseness, kMisalignment, kOther, kIconCount };
    // Vector pictures become bitmaps of this size.
    static constexpr int kVectorSize = 32;

    FaultIconSet();
    ~FaultIconSet();

    // The program's set.
    static FaultIconSet& Instance();

    // Loads the seven pictures from `folder` (each "<name>.bmp", or our
    // vector drawing of the name) once; a picture that cannot be loaded is
    // left out. The default folder is "merol" in the built-in pictures.
    void Load(const std::wstring& folder);
    void Load();
    bool Loaded() const { return loaded_; }
    // Every pixel that is not black (the transparent colour) becomes
    // `colour`; nothing when the set already has that colour.
    void Recolour(COLORREF colour);
    // Null when the picture was not loaded.
    MemBitmap* Get(Icon icon) const;
    // Forgets every picture (the next request loads them again).
    void Reset();

  private:
    std::array<std::unique_ptr<MemBitmap>, kIconCount> icons_;
    bool loaded_ = false;
    bool coloured_ = false;
    COLORREF colour_ = 0;
};
