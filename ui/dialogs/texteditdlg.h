#pragma once
// The one dialog through which the program asks the user to type: a name,
// a note, a profile name or a number. A prompt, an optional smaller hint and
// a one-line edit; the hardware keys become text-entry keys while it runs
// (soft-key panel or key legend) and on a touch instrument the on-screen
// keyboard comes up below it. It checks nothing: the caller checks what was
// typed and runs the dialog again when it refuses it.

#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/mydisplay.h"
#include "ui/widgets/mystaticdisplay.h"

#include <cstdint>

class CTextEditDlg : public MyDialog
{
  public:
    // Modes.
    static constexpr int32_t kText = 0;
    static constexpr int32_t kNumber = 1;
    static constexpr int32_t kNumberWithColon = 2; // times such as 12:30

    // `excluded` (not owned, may be null): characters the typing layouts
    // must not offer.
    CTextEditDlg(const CString& prompt, const CString& text, int maximumLength, const CString* excluded,
                 int mode, const CString& hint = CString());
    CTextEditDlg(const CString& prompt, const CString& text, int maximumLength, const CString* excluded,
                 bool numeric, const CString& hint = CString());
    ~CTextEditDlg() override;

    // Replaces the text before the dialog runs.
    void SetText(const CString& text) { text_ = text; }
    // The text; after OK what was typed, trailing white space removed and,
    // in the number modes, ',' turned into '.'.
    CString GetText() const { return text_; }
    // The leading number of the text ('.' as the decimal point); 0.0 when
    // the text does not start with one.
    double GetValue() const;

    // -1 (the default) selects the whole text, so the first key replaces it.
    int32_t caretPosition = -1;
    // The field shows a bullet for each character (passwords); set before
    // the dialog runs.
    bool hidden = false;

    BOOL PreTranslateMessage(MSG* msg) override;

    const MyDisplay& Edit() const { return edit_; }
    const MyStaticDisplay& PromptLabel() const { return promptLabel_; }
    const MyStaticDisplay& HintLabel() const { return hintLabel_; }

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnGotFocus() override;

  private:
    MyStaticDisplay promptLabel_;
    MyStaticDisplay hintLabel_;
    CString prompt_;
    CString hint_;
    CString text_;
    MyDisplay edit_;
    const CString* excluded_ = nullptr;
    int32_t mode_ = kText;
    int32_t maximumLength_ = 0;
};
