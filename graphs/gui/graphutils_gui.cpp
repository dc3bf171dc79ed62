/*
 * Both helpers put one question to the system and keep no state.
 */
#include "graphs/gui/graphutils_gui.h"

#include <cwchar>

#include "platform/gui/msgloop.h"
#include "platform/gui/wnd.h"

bool IsKeyToggled(int virtualKey)
{
    return (GetKeyState(virtualKey) & 0x0001) != 0;
}

bool IsEditWindow(const CWnd* window)
{
    if (window == nullptr || window->m_hWnd == nullptr)
        return false;
    // Class names longer than nine characters arrive cut off and still differ from "Edit".
    wchar_t className[10] = {};
    if (GetClassName(window->m_hWnd, className, 10) <= 0)
        return false;
    return std::wcscmp(className, L"Edit") == 0;
}
