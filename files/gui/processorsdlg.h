#pragma once
// The dialog of one background job: its title, a progress bar with the
// percentage, and the questions the job asks while it runs. The job starts
// when the dialog opens and the dialog closes by itself once the job has
// ended; there is no other way out of it. Escape or Home asks whether to
// cancel; a confirmed cancel waits until the job has stopped.
//
// The job's worker never touches a window: the dialog looks at the job's
// progress on a timer, and a question comes as WM_PROCESSOR_QUESTION, after
// which the dialog shows the job's text and buttons and hands the answer
// back. A Rename answer hides the dialog while the user types the new name.
//
// Usage: construct the job and add its work; SetProcessor(title, job);
// DoModal; destroy the dialog, then the job.

#include "files/processor.h"
#include "platform/sys/cstring.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/mystaticdisplay.h"
#include "ui/widgets/progresbar.h"

#include <memory>

class CTextEditDlg;

// Posted to the dialog when the job waits for an answer (no parameters;
// the question travels in the job's fields).
constexpr UINT WM_PROCESSOR_QUESTION = 0x801C;

class ProcessorsDlg : public MyDialog
{
  public:
    ProcessorsDlg();
    ProcessorsDlg(const CString& title, Processor* processor);
    ~ProcessorsDlg() override;

    // The title and the job (not owned), before DoModal.
    void SetProcessor(const CString& title, Processor* processor);

    // DoModal returns 0 once the job has ended.

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Milliseconds between two looks at the job.
    UINT tickMs = 200;

    const ProgresBar& Bar() const { return bar_; }
    // The box of the job's questions, of the cancel question, and of the
    // rename dialog's refusals.
    CMsgDlg& Question() { return question_; }
    CMsgDlg& CancelQuestion() { return cancelQuestion_; }
    CMsgDlg& Notice() { return notice_; }
    // The rename dialog while it runs; null otherwise.
    CTextEditDlg* NameDialog() { return nameDialog_.get(); }

  protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

  private:
    void OnQuestion();
    // The rename dialog, until a free valid name is typed (it is then the
    // job's text) or the user leaves (false).
    bool AskName();
    void AskCancel();
    void ShowPercent(int percent);
    // The dialog's bottom edge in main-window client coordinates: where its
    // questions stand.
    int Bottom() const;

    CString title_;
    Processor* processor_ = nullptr;
    MyStaticDisplay label_;
    ProgresBar bar_;
    int lastPercent_ = 101;
    CMsgDlg question_;
    CMsgDlg cancelQuestion_;
    CMsgDlg notice_;
    std::unique_ptr<CTextEditDlg> nameDialog_;
};
