#pragma once
// The program's message queue and loop on the user-interface thread.
//
// One queue holds, in the order they arrive, the messages posted with
// PostMessage (from any thread) and the key and mouse input the windows
// receive from Qt. Each queued message is taken in turn: it is offered to
// PreTranslateMessage along the chain (the target window, then its parents
// up to the top-level window, then the main window of the application, then
// the application object), and when nobody consumes it, a key-down that
// types a character gets its WM_CHAR queued right behind it and the message
// goes to the target's WindowProc. A consumed key-down therefore makes no
// WM_CHAR and reaches no window.
//
// Keys go to the window that has the layer's focus (CWnd::SetFocus); with no
// focus window they go to the top-level window as WM_SYSKEYDOWN/WM_SYSKEYUP.
// F10 and keys with Alt held are WM_SYSKEYDOWN as on Windows. An auto-repeated
// key-down has bit 30 of lParam set; key-ups have bits 30 and 31 set. Mouse
// messages go to the window under the pointer, or to the capture window; the
// wheel goes to the focus window (the window under the pointer when none has
// the focus), and DefWindowProc passes it on to the parent.

#include "platform/gui/msg.h"

#include <cstdint>

class CWnd;

// Takes a message from the queue (PM_REMOVE) or looks at it (PM_NOREMOVE).
// `hwnd` null matches every window; min = max = 0 matches every message.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Queues the WM_CHAR (WM_SYSCHAR) of a key-down that types a character,
// ahead of everything else. TRUE when a character was queued.
BOOL TranslateMessage(const MSG* msg);
// Gives the message to its window's WindowProc.
LRESULT DispatchMessage(const MSG* msg);

// Key state as the messages taken so far left it: the high bit is set while
// the key is down, the low bit toggles at every press (lock keys).
int16_t GetKeyState(int vk);
// Key state as the input arrived, before the messages are taken.
int16_t GetAsyncKeyState(int vk);

namespace gui
{

// Runs what is pending now: Qt's events, then every queued message. With
// `drop_input`, key and mouse messages (0x100-0x109, 0x200-0x20E) are thrown
// away, also those still on their way from the system; timers, paint and
// posted messages are handled. Long operations call it with true at their
// end so that keys pressed meanwhile have no effect.
void PumpMessages(bool drop_input);

// True on the thread that runs the windows (the QApplication's).
bool is_ui_thread();

// The window of the innermost running modal loop, or null.
CWnd* current_modal_window();

} // namespace gui
