#pragma once
// The mouse cursor's display count, as the Windows call ShowCursor keeps it:
// each call adds one (show) or takes one away (hide), and the cursor is
// drawn while the count is 0 or more. It starts at 0. While the count is
// below 0 the application shows a blank cursor over its windows.
// User-interface thread only.

#include "platform/gui/wintypes.h"

// The new display count.
int ShowCursor(BOOL show);
// Whether the cursor is drawn now (the count is 0 or more).
bool IsCursorShown();
