#pragma once
// The height of one display row of the graph pages: the unit in which the
// pages stack their panels of display widgets (the fault-identification
// panel is three rows high, the order trend under it one). Fixed by the
// theme's metrics step from the page size and read by the graphs.

// The row height for a page of that height whose graph text is textHeight
// high: a seventh of the page, but at least three text lines and a gap.
int ComputeDisplayRowHeight(int pageHeight, int textHeight);

// 0 until the theme has measured the screen.
int DisplayRowHeight();
void SetDisplayRowHeight(int height);
