/*
 * Each of the three hooks opens a modal dialog preset with the caller's value and writes the
 * result back only on IDOK, so a cancelled edit leaves that value unchanged.
 */
#include "ui/dialogs/smarteditors.h"

#include "ui/dialogs/dlgselect.h"
#include "ui/dialogs/texteditdlg.h"
#include "ui/widgets/smart.h"

#include <vector>

namespace
{

// The rows are texts already, so the selection dialog's text function passes them through.
CString row_text(const CString& row)
{
    return row;
}

} // namespace

void InstallSmartEditors()
{
    smart::NumberEditHook() = [](const CString& prompt, CString& text) {
        CTextEditDlg dialog(prompt, text, 32, nullptr, CTextEditDlg::kNumber);
        if (dialog.DoModal() != IDOK)
            return false;
        text = dialog.GetText();
        return true;
    };
    smart::NumberContinueHook() = [](const CString& prompt, CString& text) {
        CTextEditDlg dialog(prompt, text, 32, nullptr, CTextEditDlg::kNumber);
        // Must be set before DoModal; the caret behind the existing text is all that sets this
        // hook apart from NumberEditHook.
        dialog.caretPosition = text.GetLength();
        if (dialog.DoModal() != IDOK)
            return false;
        text = dialog.GetText();
        return true;
    };
    smart::ListChooseHook() = [](const CString& prompt, const std::vector<CString>& rows, int& index) {
        DlgSelectValue dialog(prompt, rows.begin(), rows.end(), &row_text);
        dialog.selectedIndex = index;
        if (dialog.DoModal() != IDOK)
            return false;
        index = dialog.selectedIndex;
        return true;
    };
}
