/*
 * Finds the text files for a language code and hands their paths to a load callback.
 * LoadLanguageFiles fills a LanguageFileSet from the program's globals; LoadLanguageFilesIn
 * searches with that set and reaches the language store and the saved settings only through its
 * callbacks. The code is held by pointer, so a fallback changes the caller's setting in place.
 */
#include "app/languagefiles.h"

#include "app/iniconfig.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "core/log/syserror.h"
#include "device/instrument/instrument.h"
#include "device/instrument/instrumentglobals.h"
#include "platform/sys/fileapi.h"
#include "text/langstore.h"

namespace
{

constexpr const wchar_t* kExtension = L".txt";

} // namespace

std::wstring LanguageFilePath(const std::wstring& folder, const std::wstring& code)
{
    return k7700::join_path(folder, code + kExtension);
}

bool LoadLanguageFilesIn(LanguageFileSet& set, bool searchOthers)
{
    const std::wstring languageFile = LanguageFilePath(set.folder, *set.code);
    std::wstring brandFile;
    if (!set.brandName.empty()) {
        // Code "de" with brand "X" gives "<brandFolder>/X/de_X.txt". If it does not exist,
        // brandFile stays empty and the language loads alone.
        const std::wstring candidate =
            k7700::join_path3(set.brandFolder, set.brandName, *set.code + L"_" + set.brandName + kExtension);
        if (k7700::exists(candidate))
            brandFile = candidate;
    }
    if (k7700::exists(languageFile)) {
        set.load(languageFile, brandFile);
        return true;
    }
    if (!searchOthers)
        return false;
    k7700::DirEntries entries;
    k7700::list_dir(entries, set.folder, std::wstring(L"*") + kExtension);
    k7700::sort_dir_entries(entries);
    for (const auto& entry : entries) {
        if (entry.dwFileAttributes & sys::FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // "de.txt" and "de_X.txt" both give "de", so the entry found need not be the file that
        // gets loaded.
        std::wstring code = entry.cFileName;
        CutAtFirstDot(code);
        CutAtFirstUnderscore(code);
        *set.code = code;
        // Passing false keeps the recursion one level deep. The settings are saved only on this
        // path, because only the fallback changes the code.
        if (LoadLanguageFilesIn(set, false)) {
            if (set.saveGlobals)
                set.saveGlobals();
            return true;
        }
    }
    return false;
}

bool LoadLanguageFiles(bool searchOthers)
{
    LanguageFileSet set;
    set.folder = k7700::app_paths().lang_dir;
    set.brandFolder = k7700::app_paths().lang_brand_dir;
    set.brandName = GlobalInstrument().GetBrandText();
    set.code = &GlobalSettings().language;
    set.load = [](const std::wstring& file, const std::wstring& brand) {
        lang::language_store().Load(file, brand);
    };
    set.saveGlobals = [] { GlobalConfig().SaveGlobals(); };
    return LoadLanguageFilesIn(set, searchOthers);
}
