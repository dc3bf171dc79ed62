#pragma once
// The file choice dialog: a modal box in which the user picks a file to
// open or to write. The filter is given in the "text|patterns|...||" form
// (pairs of a shown text and its patterns separated by ';'); a chosen name
// without an extension gets the default one. Choosing an existing file to
// write is not questioned here: the caller asks what it means to do with it.
//
// Tests answer the dialog through FileDialogHook(): while it is set, it is
// asked instead of showing a box.

#include <functional>
#include <string>

struct FileDialogRequest {
    bool save = false;
    std::wstring filter;           // "csv files (*.csv)|*.csv|All Files (*.*)|*.*||"
    std::wstring defaultExtension; // ".csv", or empty
    std::wstring initialPath;
};

using FileDialogFunction = std::function<bool(const FileDialogRequest&, std::wstring& chosen)>;
FileDialogFunction& FileDialogHook();

// True with the chosen path when the user took a file, false on Cancel.
bool RunFileDialog(const FileDialogRequest& request, std::wstring& chosen);

// The "text|patterns|..." filter as the box's own filter list:
// "csv files (*.csv);;All Files (*.*)".
std::wstring FileDialogFilterList(const std::wstring& filter);
// The default extension appended when the name has none.
std::wstring WithDefaultExtension(const std::wstring& path, const std::wstring& extension);
