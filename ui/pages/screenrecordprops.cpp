// Right on the signal-source list: the properties of the record or WAV
// file of the current row, read only.

#include "core/base/recordinfo.h"
#include "core/fs/apppaths.h"
#include "core/fs/filesystem.h"
#include "device/instrument/modulsettings.h"
#include "model/buffer/wavfile.h"
#include "model/project/projectrecorder.h"
#include "ui/dialogs/myselectdlg.h"
#include "ui/dialogs/recpropertiesdlg.h"
#include "ui/pages/screen.h"
#include "ui/widgets/mystatusbar.h"

#include <memory>
#include <string>

namespace
{

// Both the record and the WAV branch end here. The dialog gets a pointer to the header, so the
// caller's object has to live until this returns; as the dialog is modal, a local in the caller is
// enough.
void show_properties(const CString& name, const k7700::RecordHeader& header, uint64_t length, bool trigsLost)
{
    ShowStatusText(name);
    RecPropertiesDlg dialog;
    dialog.Init(&header, length, trigsLost);
    dialog.DoModal(true);
    HideStatusPopup();
}

} // namespace

// Returns false only when the signal-source list is not the open one; after that the key counts as
// handled, even if no properties could be shown.
bool Screen::OnDialogKeyRight()
{
    MySelectDlg* list = DialogList();
    if (!list || list->GetDlgCtrlID() != kSignalSourceList)
        return false;
    const int row = list->CurIndex();
    if (row < 0 || row >= list->Count())
        return true;
    const int value = list->GetId(row);
    const std::wstring name = list->Cell(row)->GetText().str();
    // A row names an entry of its folder, never another path.
    if (!k7700::is_valid_file_name(name))
        return true;
    if (value == SOURCE_RECORD) {
        k7700::ProjectRecorder record;
        // A non-zero result means the record did not open; the key then ends without a message
        // here.
        if (record.Open(k7700::app_paths().recorder_dir, name) != 0)
            return true;
        show_properties(CString(name), record.GetInfo().header, record.GetLength(), record.GetTail().record);
    } else if (value == SOURCE_WAV) {
        const std::shared_ptr<k7700::RecordWav> wav = k7700::RecordWav::Open(name);
        if (!wav)
            return true;
        // The last argument is fixed for a WAV file, where a record passes the flag from its tail.
        show_properties(CString(name), wav->GetHeader(), wav->GetDuration(), false);
    }
    return true;
}
