#pragma once
// Numbers are written and read with '.' whatever the user's locale. Qt's
// application object sets the process locale from the environment; call this
// right after creating it.
void kr7_restore_numeric_locale();
