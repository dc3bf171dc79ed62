#pragma once
// The PC-connection mark of the main window: the picture "computer" of the
// program's picture folder, shown beside the battery gauge while a PC holds
// the instrument over USB. A bitmap is shown as it is, at its own size; our
// vector drawing is drawn at a size of its own in the gauge's ink.

#include "ui/widgets/membitmap.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <string>

class PcIndicator : public CWndDoubleBuffer
{
  public:
    // The size of the mark when its picture is a drawing, not a bitmap.
    static constexpr int kDrawingWidth = 24;
    static constexpr int kDrawingHeight = 18;

    PcIndicator() = default;
    ~PcIndicator() override;

    // Loads the picture from `folder`; false, with the mark left empty,
    // when the folder holds none.
    bool Load(const std::wstring& folder);
    bool HasPicture() { return !picture_.IsEmpty(); }
    // The mark's own width and height.
    SIZE Size();

    using CWndDoubleBuffer::Create;
    void Draw(CDC* dc) override;

  private:
    MemBitmap picture_;
    bool drawing_ = false; // the picture is a drawing: black stays out
};
