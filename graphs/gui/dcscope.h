#pragma once
// Drawing routines leave the device context as they found it: this keeps
// the selected pen and brush and the background mode and puts them back
// when the routine ends.

#include "platform/gui/gdi.h"

class DcObjectsScope
{
  public:
    explicit DcObjectsScope(CDC& dc)
        : dc_(dc), pen_(dc.GetCurrentPen()), brush_(dc.GetCurrentBrush()), bkMode_(dc.GetBkMode())
    {
    }
    // Also selects the pen, when one is given.
    DcObjectsScope(CDC& dc, CPen* pen) : DcObjectsScope(dc)
    {
        if (pen != nullptr)
            dc.SelectObject(pen);
    }
    ~DcObjectsScope()
    {
        if (pen_ != nullptr)
            dc_.SelectObject(pen_);
        if (brush_ != nullptr)
            dc_.SelectObject(brush_);
        dc_.SetBkMode(bkMode_);
    }
    DcObjectsScope(const DcObjectsScope&) = delete;
    DcObjectsScope& operator=(const DcObjectsScope&) = delete;

  private:
    CDC& dc_;
    CPen* pen_;
    CBrush* brush_;
    int bkMode_;
};
