#pragma once
// SimpleBrowser: the embedded document window of the window layer, a
// read-only view of a local HTML file laid out with Qt's rich text. It
// scrolls, moves from link to link, follows a link to another local file
// and goes back and forward through the files it showed. Only local files
// are read (pictures too, relative to the document); an address with any
// other scheme, or a file that cannot be read, shows an empty page.
//
// Its pre-translation hands the document keys to it and swallows them:
// Backspace goes back, Tab to the next link, Page Up and Page Down scroll
// by a page, Up and Down by a line, Left and Right to the previous and the
// next link, Enter follows the current link. Other keys go on to the
// parents.

#include "platform/gui/wnd.h"

#include <memory>
#include <string>
#include <vector>

class SimpleBrowser : public CWnd
{
  public:
    SimpleBrowser();
    ~SimpleBrowser() override;

    using CWnd::Create;
    // Window class "SimpleBrowser".
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Shows the file and puts it in the history after the current entry
    // (dropping the entries ahead). False, with an empty page shown, when it
    // is no readable local file.
    bool Navigate(const std::wstring& address);
    bool GoBack();
    bool GoForward();
    // Scrolls by pixels, within the document.
    void ScrollBy(int pixels);
    void PageUp();
    void PageDown();
    // The next (previous) link, wrapping, scrolled into view.
    void NextLink();
    void PreviousLink();
    // Navigates to the current link's target; false without one.
    bool FollowLink();

    // The file shown (empty before the first navigation).
    std::wstring Address() const;
    int ScrollPosition() const;
    int DocumentHeight() const;
    // The index of the current link among the page's links; -1 for none.
    int CurrentLink() const;
    std::vector<std::wstring> LinkTargets() const;
    // The document's plain text.
    std::wstring PlainText() const;

    BOOL PreTranslateMessage(MSG* msg) override;

  protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    struct Impl;
    void Show(const std::wstring& address);
    void ScrollToLink();
    std::unique_ptr<Impl> d_;
};
