/*
 * Edits the colour scheme, the button text colour and the right-button setting in a copy of the
 * global settings, which the opener reads back from the public fields. Init has to run before the
 * rows are built, because it fills that copy and lists the scheme files. A custom scheme is one
 * shared value plus a name, so choosing, preselecting and deleting work with the row's text as
 * well as its value. Two actions reach past the copy: the create choice writes a colour file, and
 * deleting a scheme removes its file and may reset the global settings.
 */
#include "ui/dialogs/appearancedlg.h"

#include "core/fs/filesystem.h"
#include "files/datadisc.h"
#include "platform/sys/cstring.h"
#include "text/langtexts.h"
#include "text/valuetexts.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/widgets/theme.h"

#include <cstring>

namespace
{

CString scheme_text(int32_t scheme, const std::wstring& name)
{
    return ColorSchemeText(&scheme, CString(name));
}

} // namespace

void CAppearanceDlg::Init(const InstrumentGlobals& globals, int32_t mode, bool right,
                          const std::wstring& schemeFolder)
{
    settings = globals;
    layoutMode = mode;
    rightButtons = right ? 1 : 0;
    schemeFolder_ = schemeFolder;
    // The entries are used as base names: the delete step appends ".col" to them to get the file.
    schemes = ListFileNames(schemeFolder, false);
}

void CAppearanceDlg::BuildRows()
{
    if (layoutMode >= 2)
        AddRow(CString(lang::GlobalDlg::UseRightButtons()),
               CString(rightButtons ? lang::Common::yes() : lang::Common::no()), kRowRightButtons,
               &rightButtons, &rightButtons, 1);
    AddRow(CString(lang::GlobalDlg::ColorScheme()),
           scheme_text(settings.colorScheme, settings.colorSchemeName), kRowColorScheme,
           &settings.colorScheme, &settings.colorScheme, 4);
    // Layout modes below 2 get this row in place of the right-button row; FillChoices uses the
    // same limit for the create choice.
    if (layoutMode < 2) {
        AddRow(CString(lang::GlobalDlg::ButtonTextColor()),
               ButtonTextColorText(static_cast<uint32_t>(settings.buttonTextColor)), kRowButtonTextColor,
               &settings.buttonTextColor, &settings.buttonTextColor, 4);
    }
}

void CAppearanceDlg::FillChoices(int id)
{
    switch (id) {
    case kRowRightButtons:
        AddChoice<uint8_t>(CString(lang::Common::yes()), 1);
        AddChoice<uint8_t>(CString(lang::Common::no()), 0);
        break;
    case kRowColorScheme:
        AddChoice<int32_t>(CString(lang::GlobalDlg::ColorSchemeBlack()), 0);
        AddChoice<int32_t>(CString(lang::GlobalDlg::ColorSchemeWhite()), 1);
        for (const std::wstring& name : schemes)
            AddChoice<int32_t>(CString(name), kCustomScheme);
        if (layoutMode < 2)
            AddChoice<int32_t>(CString(lang::GlobalDlg::ColorSchemeCreate()), kCreateScheme);
        break;
    case kRowButtonTextColor:
        AddChoice<int32_t>(CString(lang::GlobalDlg::ButtonTextColorBlack()), 0);
        AddChoice<int32_t>(CString(lang::GlobalDlg::ButtonTextColorWhite()), 0xFFFFFF);
        break;
    default:
        break;
    }
}

namespace
{

// Copies the bytes out with memcpy, so the row's storage need not be aligned for an int32_t. A row
// without bytes, or with fewer than 4, gives -1, which matches no scheme value.
int32_t choice_value(const MyListBox& list)
{
    int32_t value = -1;
    const uint8_t* bytes = list.GetRowBytes(list.CurIndex());
    if (bytes && list.GetRowValueSize(list.CurIndex()) >= sizeof value)
        std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

void CAppearanceDlg::ApplyChoice()
{
    if (GetCurId() != kRowColorScheme) {
        StoreChoiceValue();
        return;
    }
    const MyListBox& list = *Submenu();
    const int32_t value = choice_value(list);
    // Creating is an action, not a selection: both ways out return before settings.colorScheme is
    // written, so the value 3 is not stored as a scheme.
    if (value == kCreateScheme) {
        // The colours in use, named after the global scheme, for editing on
        // a computer; the edited copy comes back as a ".col" file.
        const std::wstring root = GetFlashDiscPathPrompt();
        if (root.empty())
            return;
        const InstrumentGlobals& global = GlobalSettings();
        const CString name = scheme_text(global.colorScheme, global.colorSchemeName);
        SaveGraphColours(k7700::join_path(root, name.str() + L".col.cpy"));
        return;
    }
    settings.colorScheme = value;
    // The name is cleared for the built-in schemes, so going from a custom scheme to white leaves
    // 1 and an empty name, not 1 with a stale one.
    settings.colorSchemeName = value == kCustomScheme ? list.GetRowValueText(list.CurIndex()).str() : L"";
}

void CAppearanceDlg::SelectCurrentChoice(int id)
{
    if (id != kRowColorScheme || settings.colorScheme != kCustomScheme) {
        ModalParamDlg::SelectCurrentChoice(id);
        return;
    }
    // Custom schemes share one value; their names tell them apart.
    MyListBox& list = *Submenu();
    // Black is selected first, as the fallback when no row carries the stored name, for instance
    // because its file is gone.
    list.SetCurSel(0, true);
    // Starts at 2 because FillChoices puts black and white in rows 0 and 1; a further built-in
    // scheme there would have to move this start.
    for (int i = 2; i < list.Count(); ++i)
        if (list.GetRowValueText(i).str() == settings.colorSchemeName) {
            list.SetCurSel(i, true);
            return;
        }
}

void CAppearanceDlg::OnChoiceChanged()
{
    if (GetCurId() == kRowColorScheme && Submenu())
        SetDeleteKey(choice_value(*Submenu()) == kCustomScheme);
}

void CAppearanceDlg::OnSubmenuEvent()
{
    if (GetCurId() != kRowColorScheme || !Submenu())
        return;
    const MyListBox& list = *Submenu();
    if (choice_value(list) != kCustomScheme)
        return;
    const CString name = list.GetRowValueText(list.CurIndex());
    CString question;
    question.Format(lang::Common::DeleteQuestion().c_str(), name.GetString());
    if (MsgDlgYesNo(question) != msgbtn::Yes)
        return;
    // Compared without regard to case, as Windows file names are. The dialog's copy falls back to
    // 0, black, so that saving it later does not bring back the name of a deleted file.
    if (settings.colorScheme == kCustomScheme && name.CompareNoCase(settings.colorSchemeName.c_str()) == 0) {
        settings.colorScheme = 0;
        settings.colorSchemeName.clear();
    }
    // The scheme in use goes at once: its file is about to disappear.
    InstrumentGlobals& global = GlobalSettings();
    if (global.colorScheme == kCustomScheme && name.CompareNoCase(global.colorSchemeName.c_str()) == 0) {
        global.colorScheme = 0;
        global.colorSchemeName.clear();
    }
    k7700::delete_file(nullptr, k7700::join_path(schemeFolder_, name.str() + L".col"));
    // The names are listed again before the submenu reopens, since FillChoices takes its custom
    // rows from them.
    schemes = ListFileNames(schemeFolder_, false);
    ReopenSubmenu();
}
