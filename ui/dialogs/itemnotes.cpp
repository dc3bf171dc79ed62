/*
 * Edits notes in two storage forms, a structured list and a plain text, with the same sequence:
 * read, run the dialog, then write or delete. EditAnalyserItemNotes only works out the paths and
 * hands over to EditItemNotes. A dialog closed without confirming counts as success, so callers of
 * EditItemNotes need the changed flag to know whether to refresh anything.
 */
#include "ui/dialogs/itemnotes.h"

#include "core/fs/filesystem.h"
#include "core/log/syserror.h"
#include "model/project/projectnames.h"
#include "online/notesfile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/safesave.h"
#include "text/langtexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialognotes.h"
#include "ui/dialogs/mydialognotices.h"

bool EditItemNotes(const std::wstring& itemFolder, const std::wstring& noticesFolder,
                   const std::wstring& noticesFile, const CString& subtitle, bool* changed, int option1,
                   int option2)
{
    *changed = false;
    k7700::NoteList loaded;
    // A missing notices file in an existing item folder is an item without
    // notes; anything else is read, and a failure reported.
    if (k7700::exists(noticesFile) || !k7700::exists(itemFolder)) {
        // Also reached when both the file and the item folder are missing, so a lost item is not
        // mistaken for one without notes.
        k7700::NotesReader reader;
        if (!reader.Read(noticesFile, loaded)) {
            CMsgDlg box(lang::Messages::NoticesNotOpened(), msgbtn::Ok | msgbtn::Cancel, 0,
                        CString(sys::utf8_to_wide(reader.ErrorText())));
            // Any answer but Cancel goes on with whatever the reader put into the list before it
            // failed.
            if (box.DoModal() == static_cast<int>(msgbtn::Cancel))
                return false;
        }
    }

    MyDialogNotes dialog(CString(lang::MenuProject::Notices()), subtitle, loaded,
                         static_cast<uint32_t>(option1), static_cast<uint32_t>(option2));
    if (dialog.DoModal() != 1)
        return true;
    const k7700::NoteList& notes = dialog.Notes();
    // After an accepted read error the comparison is with the partly read list, so confirming
    // without an edit leaves the unreadable file as it was.
    if (notes == loaded)
        return true;

    if (!notes.empty()) {
        // An empty folder name skips the creation; the file's folder must then already exist.
        if (!noticesFolder.empty() && !k7700::ensure_dir(noticesFolder)) {
            MsgDlgOk(lang::Messages::ErrCreatDir(), CString(GetLastErrorText()));
            return false;
        }
        k7700::NotesWriter writer;
        if (!writer.Write(noticesFile, notes)) {
            MsgDlgOk(lang::Messages::NoticesNotSaved(), CString(sys::utf8_to_wide(writer.ErrorText())));
            return false;
        }
        *changed = true;
        return true;
    }
    // An empty list gets here only if notes were loaded, since equal lists returned above. The
    // file has gone in the meantime, so the wanted state is reached and counts as a change.
    if (!k7700::exists(noticesFile)) {
        *changed = true;
        return true;
    }
    // Zero means deleted; the changed flag is set only after that, so a failed delete leaves it
    // false.
    if (k7700::delete_file_code(noticesFile, nullptr) != 0) {
        MsgDlgOk(lang::Messages::NoticesNotSaved(), CString(GetLastErrorText()));
        return false;
    }
    *changed = true;
    return true;
}

bool EditAnalyserItemNotes(const std::wstring& itemFolder, unsigned noteIndex, const CString& subtitle,
                           bool* changed, int option1, int option2)
{
    // The folder is passed along with the file path because EditItemNotes creates it on the first
    // save.
    const std::wstring folder = k7700::project_notices_dir(itemFolder);
    return EditItemNotes(itemFolder, folder, k7700::notices_file_in(folder, static_cast<int32_t>(noteIndex)),
                         subtitle, changed, option1, option2);
}

bool EditNoticesFile(const std::wstring& path, const CString& subtitle)
{
    if (path.empty()) {
        MsgDlgOk(lang::Messages::NoticesNotOpened(), CString());
        return false;
    }
    // A missing or unreadable file starts an empty text; a damaged one gives
    // way to its previous version.
    std::wstring stored;
    if (!k7700::ReadNoticesText(path, stored))
        stored.clear();
    CString text(stored.c_str());
    MyDialogNotices dialog(text, CString(lang::MenuProject::Notices()), subtitle, false);
    if (dialog.DoModal() != 1)
        return true;
    // Unlike the note list, the text is not compared with the stored one: each confirmed non-empty
    // text is written again.
    text = dialog.GetText();
    if (text.IsEmpty()) {
        sys::remove_saved_file(path); // with its previous version
        return true;
    }
    // Replaced whole, so a failed write keeps the old text.
    if (k7700::WriteNoticesText(path, text.str()) != 0) {
        MsgDlgOk(lang::Messages::NoticesNotSaved(), CString());
        return false;
    }
    return true;
}
