#pragma once
// The large value display of the graphs that show a number instead of a
// curve (SignalWindow::DrawValueDisplay, drawn here) and the font fitting
// it shares with pages and widgets.

#include "platform/gui/gdi.h"
#include "platform/sys/cstring.h"

class CFont;
// The largest value font (from fontIndex down, as the value display fits
// it) in which the text fits a width x height area; null when none of the
// eight does. Pages and widgets use it for their own large texts.
CFont* FitFont(const CString& text, int width, int height, int& fontIndex);
