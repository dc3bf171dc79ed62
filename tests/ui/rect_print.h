#pragma once
// Readable rectangles and points in failure messages (shared with the window
// layer's tests).

#include "tests/platform/gui/rect_print.h"
