#pragma once
// Control styles beyond the basic alignments the controls' own headers give,
// and the scroll requests of WM_VSCROLL.

#include "platform/gui/wintypes.h"

// Static: left-aligned on one line; a text too long for the control is cut,
// never wrapped.
constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
// Single-line edit: the text ends at the right edge of the field.
constexpr DWORD ES_RIGHT = 0x0002;

// Scroll requests: the low word of WM_VSCROLL's wParam (the thumb position
// in the high word).
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;
