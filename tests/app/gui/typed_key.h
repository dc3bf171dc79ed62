#pragma once
// A key typed on the keyboard of the running instrument window: pressed and
// released at the window that has the focus (the main window when none),
// then the messages its handling posted (a page switch) are run.

#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/gui/wnd.h"
#include "tests/platform/gui/wnd_fixture.h"

namespace kr7test
{

inline void type_key(CWnd* mainWindow, UINT vk)
{
    CWnd* target = CWnd::GetFocus() ? CWnd::GetFocus() : mainWindow;
    const int qtKey = vk == VK_RETURN    ? Qt::Key_Return
                      : vk == VK_ESCAPE  ? Qt::Key_Escape
                      : vk == VK_DOWN    ? Qt::Key_Down
                      : vk == VK_UP      ? Qt::Key_Up
                      : vk == VK_LEFT    ? Qt::Key_Left
                      : vk == VK_RIGHT   ? Qt::Key_Right
                      : vk == VK_TAB     ? Qt::Key_Tab
                      : vk == VK_CAPITAL ? Qt::Key_CapsLock
                                         : Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    wndtest::qt_key(target, true, qtKey);
    wndtest::qt_key(target, false, qtKey);
    gui::PumpMessages(false);
    gui::PumpMessages(false);
}

} // namespace kr7test
