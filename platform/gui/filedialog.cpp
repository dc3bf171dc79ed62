/*
 * Turns a request into one file path, or false when nothing was picked. RunFileDialog asks the
 * hook if one is set, otherwise a Qt box fed with the converted filter; both answers then pass
 * through the same empty check and extension step. The hook is shared by the whole process and
 * stays set until it is cleared.
 */
#include "platform/gui/filedialog.h"

#include <QFileDialog>
#include <QString>

#include <filesystem>
#include <vector>

FileDialogFunction& FileDialogHook()
{
    static FileDialogFunction hook;
    return hook;
}

std::wstring FileDialogFilterList(const std::wstring& filter)
{
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : filter) {
        if (c == L'|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Keeps a last part that has no closing bar.
    if (!part.empty())
        parts.push_back(part);
    std::wstring list;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // An empty text marks the end of the list, as the closing double bar does.
        if (parts[i].empty())
            break;
        std::wstring patterns = parts[i + 1];
        if (patterns.empty())
            continue;
        for (wchar_t& c : patterns)
            if (c == L';')
                c = L' ';
        std::wstring entry = parts[i];
        // The shown text usually names its patterns already.
        if (entry.find(L'(' + patterns + L')') == std::wstring::npos)
            entry += L" (" + patterns + L")";
        if (!list.empty())
            list += L";;";
        list += entry;
    }
    return list;
}

std::wstring WithDefaultExtension(const std::wstring& path, const std::wstring& extension)
{
    // Only the last path component counts, so a dot in a folder name does not stop the extension
    // being added.
    if (path.empty() || extension.empty() || std::filesystem::path(path).has_extension())
        return path;
    return path + (extension.front() == L'.' ? extension : L'.' + extension);
}

bool RunFileDialog(const FileDialogRequest& request, std::wstring& chosen)
{
    std::wstring picked;
    if (const FileDialogFunction& hook = FileDialogHook()) {
        if (!hook(request, picked))
            return false;
    } else {
        const QString filters = QString::fromStdWString(FileDialogFilterList(request.filter));
        const QString start = QString::fromStdWString(request.initialPath);
        const QString name = request.save
                                 ? QFileDialog::getSaveFileName(nullptr, QString(), start, filters, nullptr,
                                                                QFileDialog::DontConfirmOverwrite)
                                 : QFileDialog::getOpenFileName(nullptr, QString(), start, filters);
        if (name.isEmpty())
            return false;
        picked = name.toStdWString();
    }
    if (picked.empty())
        return false;
    // Written only on success; after a cancel the caller's string is unchanged.
    chosen = WithDefaultExtension(picked, request.defaultExtension);
    return true;
}
