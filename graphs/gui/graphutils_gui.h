#pragma once
// The window-side utility functions used across the program: the toggle
// state of a lock key and whether a window is an edit control (the
// on-screen keyboard and the keyboard driver ask both).

class CWnd;

// Whether the key's toggle state is on (Caps Lock, Num Lock and the like):
// bit 0 of its key state as the messages taken so far left it. Whether the
// key is held down does not matter.
bool IsKeyToggled(int virtualKey);

// Whether the window is an edit control: its class name, read with room for
// 10 characters, is "Edit" exactly (case-sensitive). False for no window.
bool IsEditWindow(const CWnd* window);
