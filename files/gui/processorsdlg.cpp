/*
 * Keeps a modal progress window in step with one background job. Opening the window hooks up the
 * question callback and starts the job; from then on a timer reads its state and a posted message
 * brings its questions, so the handlers here do the window work. Boxes for questions, names and
 * cancelling run as nested modal loops, which is why the timer handler first ends an open cancel
 * box before it ends the dialog itself.
 */
#include "files/gui/processorsdlg.h"

#include "core/fs/filesystem.h"
#include "text/langtexts.h"
#include "ui/dialogs/longprocessdlg.h"
#include "ui/dialogs/texteditdlg.h"

namespace
{

constexpr UINT_PTR kTickTimer = 0;
// The longest name the rename dialog takes, and the characters it refuses.
constexpr int kMaxNameLength = 49;
// The dot is among them, so a typed name cannot carry an extension.
const CString kRefusedCharacters(L"./\\|?*<>:\"");

} // namespace

ProcessorsDlg::ProcessorsDlg() = default;

ProcessorsDlg::ProcessorsDlg(const CString& title, Processor* processor)
    : title_(title), processor_(processor)
{
}

ProcessorsDlg::~ProcessorsDlg()
{
    // Done here rather than left to a base destructor, because a call of OnDestroy made meanwhile
    // still reaches this class and finds its members alive.
    if (m_hWnd)
        DestroyWindow();
}

void ProcessorsDlg::SetProcessor(const CString& title, Processor* processor)
{
    title_ = title;
    processor_ = processor;
}

bool ProcessorsDlg::OnInitDialog()
{
    MyDialog::OnInitDialog();
    LayoutProgressDialog(*this, title_, label_, bar_);
    // 101 is no real percentage, so the first tick sees a change and draws the bar even at 0.
    lastPercent_ = 101;
    SetTimer(kTickTimer, tickMs);
    if (processor_) {
        // The callback copies the window handle and touches no member of the dialog. It is set
        // before Start, so a question asked at once already has somewhere to go.
        HWND self = m_hWnd;
        processor_->SetNotify([self] { ::PostMessage(self, WM_PROCESSOR_QUESTION, 0, 0); });
        processor_->Start();
    }
    return true;
}

void ProcessorsDlg::OnDestroy()
{
    KillTimer(kTickTimer);
    // The window is gone: a later question must not be posted to it.
    if (processor_)
        processor_->SetNotify(nullptr);
    MyDialog::OnDestroy();
}

void ProcessorsDlg::OnTimer(UINT_PTR id)
{
    if (id != kTickTimer) {
        MyDialog::OnTimer(id);
        return;
    }
    // Without a job the first tick ends the dialog the same way.
    if (!processor_ || !processor_->IsRunning()) {
        // The job has ended: an open cancel question is answered No first,
        // and the next tick closes the dialog.
        if (cancelQuestion_.inModalLoop) {
            cancelQuestion_.EndIfModal(static_cast<int>(msgbtn::No));
            return;
        }
        EndIfModal(0);
        return;
    }
    const int percent = processor_->GetPercent();
    if (percent != lastPercent_)
        ShowPercent(percent);
}

void ProcessorsDlg::ShowPercent(int percent)
{
    lastPercent_ = percent;
    CString text;
    text.Format(L"%d%%", percent);
    bar_.SetPos(percent, text);
    UpdateWindow();
}

void ProcessorsDlg::OnQuestion()
{
    // A question released by a cancel is no longer waiting.
    if (!processor_ || !processor_->IsQuestionPending())
        return;
    // Below the dialog, so that its title stays in sight.
    question_.Set(CString(processor_->GetText()), static_cast<uint32_t>(processor_->GetButtons()), Bottom(),
                  CString(processor_->GetDetail()));
    int answer = question_.DoModal();
    // Rename is passed on only after AskName has put a free name into the job's text. A user who
    // leaves the name dialog turns the answer into Skip.
    if (answer == static_cast<int>(msgbtn::Rename)) {
        ShowWindow(SW_HIDE);
        if (!AskName())
            answer = static_cast<int>(msgbtn::Skip);
        ShowWindow(SW_SHOW);
    }
    processor_->Answer(answer);
}

bool ProcessorsDlg::AskName()
{
    const wchar_t* offered = processor_->GetName();
    nameDialog_ = std::make_unique<CTextEditDlg>(CString(lang::Messages::EnterNewName()),
                                                 CString(offered ? offered : L""), kMaxNameLength,
                                                 &kRefusedCharacters, CTextEditDlg::kText, CString());
    // Leaving the dialog, or confirming an empty text, ends the loop with false. An invalid or
    // taken name shows a notice and opens the same dialog object again.
    bool named = false;
    for (;;) {
        if (nameDialog_->DoModal() != 1)
            break;
        const CString name = nameDialog_->GetText();
        if (name.IsEmpty())
            break;
        if (!k7700::is_valid_name(name.str())) {
            notice_.Set(CString(lang::Messages::WrongName()), msgbtn::Ok, 0, CString());
            notice_.DoModal();
            continue;
        }
        if (processor_->IsNameFree(name.str())) {
            processor_->SetText(name.str());
            named = true;
            break;
        }
        CString exists;
        exists.Format(lang::Common::Exists().c_str(), name.GetString());
        notice_.Set(exists, msgbtn::Ok, 0, CString());
        notice_.DoModal();
    }
    nameDialog_.reset();
    return named;
}

int ProcessorsDlg::Bottom() const
{
    WINDOWPLACEMENT wp;
    GetWindowPlacement(&wp);
    return wp.rcNormalPosition.bottom;
}

void ProcessorsDlg::AskCancel()
{
    CString text;
    text.Format(L"%s?", lang::Buttons::Cancel().c_str());
    cancelQuestion_.Set(text, msgbtn::No | msgbtn::Yes, Bottom(), CString());
    // If the job ends while this box is open, OnTimer closes it with No, so Cancel is not called
    // for a job that has already finished.
    if (cancelQuestion_.DoModal() == static_cast<int>(msgbtn::Yes) && processor_)
        processor_->Cancel(); // blocks until the job has ended; the next tick closes
}

LRESULT ProcessorsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PROCESSOR_QUESTION) {
        OnQuestion();
        return 0;
    }
    return MyDialog::WindowProc(message, wParam, lParam);
}

BOOL ProcessorsDlg::PreTranslateMessage(MSG* msg)
{
    // A key taken here is reported as handled and goes no further, so it cannot also act on the
    // dialog in its usual way.
    if (TakeProgressDialogKey(*msg, [this] { AskCancel(); }))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}
