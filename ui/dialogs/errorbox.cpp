/*
 * Joins an error message with its context and shows the result in a message box.
 */
#include "ui/dialogs/errorbox.h"

#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"

CString ErrorDetailText(const CString& context, const CString& message)
{
    if (context.IsEmpty())
        return message;
    CString detail;
    // "Disk" and "full" give "Disk: full".
    detail.Format(L"%s: %s", context.GetString(), message.GetString());
    return detail;
}

void ShowErrorWithContext(const CString& context, const CString& message)
{
    MsgDlgOk(lang::Messages::Error().c_str(), ErrorDetailText(context, message));
}
