#include "ui/pages/screenmodul.h"

#include "core/fs/filesystem.h"
#include "core/fs/pathutils.h"

CString ScreenModul::FormatIndexedName(const std::wstring& folder, const CString& base)
{
    for (int n = 1;; ++n) {
        CString name;
        name.Format(L"%s%02d", base.GetString(), n);
        if (!k7700::exists(k7700::CombinePath(folder, name.str())))
            return name;
    }
}
