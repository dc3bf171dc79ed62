#pragma once
// The small framed note shown over the page while the user-interface thread
// is busy ("Saving...", "Loading..."), optionally with a progress bar, and
// BusyNote, which shows it for the life of a block of code: it disables the
// main window meanwhile and, at its end, enables it again and throws away
// the keys and clicks that arrived during the wait. The note paints itself
// at once on every change, because the thread that would handle WM_PAINT is
// the busy one. User-interface thread only.

#include "platform/sys/cstring.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <memory>

class ProgresBar;

class CNotifyWnd : public CWndDoubleBuffer
{
  public:
    // Creates, sizes and shows the note: centred in the page, or in its
    // lower right corner.
    CNotifyWnd(const CString& text, bool atCorner, bool withProgress);
    ~CNotifyWnd() override;

    // Stores and repaints when the text changes.
    void SetText(const CString& text);
    void SetSecondText(const CString& text);
    // "<percent>%" on the bar, drawn at once; nothing without a bar.
    void SetProgressText(int percent);
    // Paints the note into the back buffer and copies it to the screen.
    void Paint();

    const CString& Text() const { return text_; }
    const CString& SecondText() const { return secondText_; }
    ProgresBar* Bar() const { return bar_.get(); }

    void Layout(int cx, int cy) override;

  private:
    CString text_;
    CString secondText_;
    std::unique_ptr<ProgresBar> bar_;
    int rowHeight_ = 0;
};

class BusyNote
{
  public:
    // Show, then the main window is painted so the note is on the screen
    // before the work begins. Progress runs from `first` to `last` in Step
    // units.
    BusyNote(const CString& text, bool atCorner = false, bool withProgress = false, int first = 0,
             int last = 0);
    // Close, then the queued input is dropped and everything else handled.
    ~BusyNote();
    BusyNote(const BusyNote&) = delete;
    BusyNote& operator=(const BusyNote&) = delete;

    // Closes a previous note, disables the main window and shows a note (none
    // for an empty text).
    void Show(const CString& text, bool atCorner, bool withProgress, int first, int last);
    // Removes the note and gives the main window its enabled state back.
    void Close();
    void SetText(const CString& text);
    void SetSecondText(const CString& text);
    void SetProgress(int percent);
    // One item done: the percent rises once per (last - first) / 100 steps.
    void Step();

    CNotifyWnd* Note() const { return note_.get(); }
    int Percent() const { return percent_; }

  private:
    bool active_ = false;
    std::unique_ptr<CNotifyWnd> note_;
    bool mainWasEnabled_ = true;
    int stepCount_ = 0;
    int stepsPerPercent_ = 0;
    int percent_ = 0;
};
