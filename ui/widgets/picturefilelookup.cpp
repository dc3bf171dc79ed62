#include "ui/widgets/picturefilelookup.h"

#include "core/fs/filesystem.h"

const wchar_t* const PictureFileLookup::kExtensions[kExtensionCount] = {L".bmp", L".emf",  L".png",
                                                                        L".jpg", L".jpeg", L".gif"};

bool PictureFileLookup::Find(const wchar_t* folder, const wchar_t* name)
{
    const std::wstring base = k7700::join_path(folder ? folder : L"", name ? name : L"");
    for (int i = 0; i < kExtensionCount; ++i) {
        std::wstring candidate = base + kExtensions[i];
        const bool present = k7700::exists(candidate) || (i == 1 && k7700::exists(base + L".svg"));
        if (present) {
            path = std::move(candidate);
            extension = i;
            return true;
        }
    }
    path.clear();
    extension = kExtensionCount;
    return false;
}
