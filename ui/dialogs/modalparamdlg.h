#pragma once
// The base of every parameter and settings dialog: a row list shown as a
// modal panel at the left or right of the page, one row per setting and a
// closing "Save" row (id 0); Right or Enter on a row opens its choice list
// beside the dialog, where a choice stores its value into the caller's copy
// of the settings record. DoModal returns true when the dialog ended with
// Save; only then does the caller copy the record back.
//
// A derived dialog adds its rows in BuildRows, the choices of a row in
// FillChoices and parses typed values in SetTextValue. Rows are rebuilt from
// the record copy after every change, and the cursor stays on the row with
// the same id.

#include "core/base/units.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/listbox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ModalParamDlg;
class ParamEditStates;

// The choice list of the dialog's current row.
class ModalParamSubmenu : public MyListBox
{
  public:
    explicit ModalParamSubmenu(ModalParamDlg* dialog);
    ~ModalParamSubmenu() override;
    BOOL PreTranslateMessage(MSG* msg) override;

  private:
    ModalParamDlg* dialog_;
};

// Posted by the choice list with these codes besides those of the cell list.
namespace paramcode
{
constexpr int Event = 6;      // F3
constexpr int SaveKey = 7;    // F2 on the panel
constexpr int Leave = 0x8024; // Home on the panel
} // namespace paramcode

// What the text editor is asked for a row. Text rows are typed in the text
// entry dialog, or through ParamTextEntry() when one is set there.
struct TextEntryRequest {
    CString prompt;
    CString initial;
    int maxLength = 0;
    int mode = 1; // 0 text, 1 and 2 numeric
};
using TextEntryFunction = std::function<bool(const TextEntryRequest&, CString& entered)>;
TextEntryFunction& ParamTextEntry();

class ModalParamDlg : public MyListBox
{
  public:
    ModalParamDlg();
    ~ModalParamDlg() override;

    // Runs the dialog at the left (or right) of the page; true after Save.
    bool DoModal(bool atRight);
    void Rebuild(bool mayAutoOpen);
    void OpenSubmenu();
    void CloseSubmenu(bool keepWindow);
    // Closes the choice list, rebuilds the rows and opens the current row's
    // list again, after a row's entries changed.
    void ReopenSubmenu();
    ModalParamSubmenu* Submenu() const { return submenu_.get(); }

    // The taken choice's bytes into the current row's field, when they fit.
    void StoreChoiceValue();
    // Enables or disables the "Del" key of an open choice list (F3).
    void SetDeleteKey(bool enabled);
    // The choice list's current entry moved.
    void NotifyChoiceChanged() { OnChoiceChanged(); }
    // Four blanks for a row whose value differs among the edited items
    // (and for a row the edit states do not cover).
    CString FormatRowValue(int id, const CString& text) const;

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnKeyLeft() override;
    void OnKeyRight() override;
    void OnKeyEnter() override;
    void OnKeyEscape() override;

    uint8_t readOnly = 0;
    uint8_t singleRow = 0;
    uint8_t suppressChangeMark = 0;
    // Not owned; one state per row id while the dialog edits every channel
    // at once, null for a single channel. A changed row is marked edited.
    ParamEditStates* editStates = nullptr;
    uint32_t rememberedRow = 0;

  protected:
    virtual void BuildRows() {}
    virtual void FillChoices(int id);
    // Parses, checks and stores a typed value; false when it was refused
    // (the derived dialog has told the user).
    virtual bool SetTextValue(const CString& text, int id);
    virtual void ApplyChoice() {}
    virtual bool CanClose() { return true; }
    virtual int GetSubmenuMaxBottom(int id);
    // The width the row's choice list takes at least; 0: as wide as its
    // choices.
    virtual int GetSubmenuWidth(int) { return 0; }
    virtual CString GetCurTextTrimmed();
    virtual CString GetCurNumberText();
    virtual int GetEditMode() { return 1; }
    virtual int GetEditMaxLength(int) { return 0; }
    virtual bool IsTextRow(int) { return false; }
    virtual void EditCurRowText();
    virtual bool HasChoices(int) { return true; }
    virtual void OnSubmenuOpened() {}
    virtual void OnSubmenuClosed() {}
    virtual void OnChoiceChanged() {}
    virtual void SelectCurrentChoice(int id);
    virtual void OnSubmenuEvent() {}
    // The choice-list selection of a unit row: the first entry that stands
    // for `unit` (the user entry, id 1, for a user-defined unit; else an
    // entry whose value bytes are that unit) becomes current, else entry 0.
    void SelectUnitChoice(const k7700::Unit& unit);

    // A choice of the open list whose value bytes are `value`.
    template <typename T> void AddChoice(const CString& text, T value)
    {
        Submenu()->AddRow(CString(), text, 0, nullptr, &value, static_cast<int>(sizeof(T)));
    }
    // The last choice, "user": taking it opens the text editor.
    void AddUserChoice();
    // The same under its own text.
    void AddUserChoice(const CString& text);

    // While a choice list is open the focus goes on to it.
    void OnSetFocus(CWnd* oldFocus) override;
    // A press is ignored in read-only mode; otherwise it first closes an
    // open choice list, then selects the row under it.
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    // Marks the row edited when the dialog edits every channel at once.
    void MarkChanged(int id);

  private:
    void TakeChoice();
    void BindKeys();
    void ResetSaveKey();
    // Hides the visible row lists among the other tab stops of `parent`.
    std::vector<HWND> HideOtherLists(CWnd* parent);

    std::unique_ptr<ModalParamSubmenu> submenu_;
};

// The names of the files of `folder` (not its folders), each up to its
// first "." (a name that begins with "." stays whole), sorted without regard
// to case; with `skipUnderscore` no name holding "_", and only names the
// filter (when given) accepts.
std::vector<std::wstring> ListFileNames(const std::wstring& folder, bool skipUnderscore,
                                        const std::function<bool(const std::wstring&)>& filter = {});

// The typed-value helpers of the settings dialogs.
// An unsigned number at the start of the text (leading blanks skipped);
// false when the text does not begin with one.
bool ParseUnsigned(const CString& text, uint32_t& value);
CString UnsignedToText(uint32_t value);
// Parses and checks against [minimum, maximum]; on a failure the target
// keeps its value and the error box has been shown. True when stored.
bool StoreUnsignedInRange(uint32_t& target, const CString& label, const CString& text, uint32_t minimum,
                          uint32_t maximum);
