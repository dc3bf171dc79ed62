#pragma once
// The PC-connection mark of the main window: the picture "computer" of the
// program's picture folder, shown beside the battery gauge while a PC holds
// the instrument over USB. It is the main window's bitmap window: the
// picture stretched over the mark on the side-panel colour, its key colour
// left out. A bitmap keeps its own size; our vector drawing is drawn at a
// size of its own in the gauge's ink.

#include "ui/widgets/membitmap.h"

#include <string>

class PcIndicator : public BmpWnd
{
  public:
    // The size of the mark when its picture is a drawing, not a bitmap.
    static constexpr int kDrawingWidth = 24;
    static constexpr int kDrawingHeight = 18;

    PcIndicator() = default;

    // Loads the picture from `folder`; false, with the mark left empty,
    // when the folder holds none.
    bool Load(const std::wstring& folder);
    bool HasPicture() { return !picture.IsEmpty(); }
    // The mark's own width and height.
    SIZE Size();

    // A hidden child of `parent` over `rect`.
    bool CreateMark(CWnd* parent, const RECT& rect);
    void Redraw();
};
