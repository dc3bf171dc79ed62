#pragma once
// The plain value display of the graphs that show a number instead of a
// curve: the text in the large bold font, centred in an area.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

// Draws `text` centred in `area` in the colour; the device context's font,
// colour and background mode are restored.
void DrawPlainValue(CDC& dc, const RECT& area, const CString& text, COLORREF colour);
