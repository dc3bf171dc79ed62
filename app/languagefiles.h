#pragma once
// Which language files are loaded for the language code of the settings: the
// language folder's "<code>.txt", with the brand's "<code>_<brand>.txt" over
// it when the instrument carries another brand. A missing file can make the
// loader fall back to the first language file of the folder, whose code then
// becomes the setting.

#include <functional>
#include <string>

struct LanguageFileSet {
    std::wstring folder;      // the language folder
    std::wstring brandFolder; // the brand language folder
    std::wstring brandName;   // empty for the maker's own brand
    std::wstring* code = nullptr;
    // Loads the language file and the brand file (empty: none).
    std::function<void(const std::wstring& languageFile, const std::wstring& brandFile)> load;
    // Writes the global settings (with the language code).
    std::function<void()> saveGlobals;
};

// True when the language file of the code existed and was loaded. With
// `searchOthers`, a missing file makes it try every "*.txt" of the folder in
// name order under the code before its first "." and then its first "_",
// and keep the first code that loads.
bool LoadLanguageFilesIn(LanguageFileSet& set, bool searchOthers);

// The same for the program: its language folders, the code of the global
// settings, the instrument's brand and the program's language store.
bool LoadLanguageFiles(bool searchOthers);

// "<folder>/<code>.txt".
std::wstring LanguageFilePath(const std::wstring& folder, const std::wstring& code);
