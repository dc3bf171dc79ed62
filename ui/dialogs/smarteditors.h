#pragma once
// Fills the editing hooks of the smart widgets with the instrument's
// dialogs: numbers through the text entry dialog, lists through the
// selection dialog.

void InstallSmartEditors();
