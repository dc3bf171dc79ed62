/*
 * Reads the primary screen afresh on each call, so nothing is cached between calls; the virtual
 * sizes come from that same screen's view of the whole desktop.
 */
#include "platform/gui/sysmetrics.h"

#include <QGuiApplication>
#include <QScreen>

int GetSystemMetrics(int index)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    switch (index) {
    case SM_CXSCREEN:
        return screen->geometry().width();
    case SM_CYSCREEN:
        return screen->geometry().height();
    case SM_CXVIRTUALSCREEN:
        return screen->virtualGeometry().width();
    case SM_CYVIRTUALSCREEN:
        return screen->virtualGeometry().height();
    default:
        return 0;
    }
}
