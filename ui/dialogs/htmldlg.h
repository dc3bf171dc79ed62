#pragma once
// The viewer of the instrument's help pages: a dialog covering the page
// below its key strips with a document window (SimpleBrowser) in it. The
// document loads just after the dialog is on screen. The keys scroll, move
// between links, follow them and go back and forward; the content key goes
// back to the start document; Escape ends the dialog with 0.

#include "platform/gui/browser.h"
#include "ui/dialogs/mydialog.h"

#include <string>

class HtmlDlg : public MyDialog
{
  public:
    static constexpr UINT kBrowserId = 0xE900;

    HtmlDlg() = default;
    ~HtmlDlg() override;

    // The document to show (a local file); set before running.
    std::wstring address;

    BOOL PreTranslateMessage(MSG* msg) override;
    SimpleBrowser& Browser() { return browser_; }

  protected:
    bool OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

  private:
    SimpleBrowser browser_;
};
