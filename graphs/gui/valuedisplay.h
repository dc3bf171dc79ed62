#pragma once
// The plain value display of the graphs that show a number instead of a
// curve: the text in the large bold font, centred in an area.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

// Draws `text` centred in `area` in the colour; the device context's font,
// colour and background mode are restored.
void DrawPlainValue(CDC& dc, const RECT& area, const CString& text, COLORREF colour);

class CFont;
// The largest value font (from fontIndex down, as the value display fits
// it) in which the text fits a width x height area; null when none of the
// eight does. Pages and widgets use it for their own large texts.
CFont* FitFont(const CString& text, int width, int height, int& fontIndex);
