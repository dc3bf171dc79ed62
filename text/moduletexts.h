#pragma once
// The names of the measurement modules and of the main-menu actions. A
// module has a fixed key (the untranslated word by which configuration
// files and the launcher name it) and a display name of the language store;
// a main-menu action (0 to 31, the system functions that the main menu
// offers and shortcut keys can call) has a display text.

#include <cstdint>
#include <string>

#include "platform/sys/cstring.h"

// The key of a module page type (0 main screen to 20 waveform animation):
// "analyzer", "galery", "MCSA", "thermal camera"...; a type above 20 (a
// negative one taken as unsigned) gives the empty string.
std::string ModuleKey(uint32_t type);
// ModuleKey converted with the ANSI code page.
CString ModuleKeyText(uint32_t type);
// The module's name text (Menu.MainScreen for 0, Moduls.* for 1 to 19) as
// the language store holds it now, without a copy. The waveform animation
// (20), whose name no language section holds, and every type above it give
// the constant empty text.
const std::wstring& ModuleNameText(uint32_t type);

// The text of a main-menu action: a copy of its language text, or a fixed
// English text for 15, 20, 25 and 31; UnknownValueText for an id outside 0
// to 31. Action 14 is the graph-properties button text on one line; action
// 29 keeps the line break of its button text.
void MainMenuActionText(CString& out, int32_t id);
CString MainMenuActionText(int32_t id);
// MainMenuActionText with every line break replaced by a blank, as lists
// and the shortcut dialog show it.
CString SingleLineText(int32_t id);
