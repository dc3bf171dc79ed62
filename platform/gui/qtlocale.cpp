/*
 * Puts the C library's and Qt's number formatting on the C locale.
 */
#include "platform/gui/qtlocale.h"

#include <QLocale>
#include <clocale>

void kr7_restore_numeric_locale()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}
