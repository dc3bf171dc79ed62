#include "platform/gui/cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace
{

int& display_count()
{
    static int count = 0;
    return count;
}

} // namespace

int ShowCursor(BOOL show)
{
    int& count = display_count();
    const bool wasShown = count >= 0;
    count += show ? 1 : -1;
    const bool shown = count >= 0;
    // The blank cursor goes on and off once per change of visibility.
    if (wasShown != shown && QGuiApplication::instance() != nullptr) {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    }
    return count;
}

bool IsCursorShown()
{
    return display_count() >= 0;
}
