#pragma once
// SimpleBrowser: the embedded document window of the window layer, a
// read-only view of a local HTML file laid out with Qt's rich text. It
// scrolls, moves from link to link, follows a link to another local file
// and goes back and forward through the files it showed. Only local files
// are read (pictures too, relative to the document); an address with any
// other scheme, or a file that cannot be read, shows an empty page.
//
// Every navigation is told to the parent window as WM_NOTIFY (wParam the
// control id, lParam a Notification): before it (the parent's nonzero
// result refuses it), the download's begin, progress and end, the title,
// and the navigation's and the document's completion. A link that leads
// out of the folder of the document the window was sent to is refused.
//
// Its pre-translation hands the document keys to it and swallows them:
// Backspace goes back, Tab to the next link, Page Up and Page Down scroll
// by a page, Up and Down by a line, Left and Right to the previous and the
// next link, Enter follows the current link. Other keys go on to the
// parents.

#include "platform/gui/msg.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

// The head of a WM_NOTIFY record: the sending window, its control id and
// the notification code.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

class SimpleBrowser : public CWnd
{
  public:
    // Notification codes, in the order of the events.
    enum Code : UINT {
        kBeforeNavigate = 0,
        kDocumentComplete = 1,
        kDownloadBegin = 2,
        kProgress = 3,
        kDownloadComplete = 4,
        kNavigateComplete = 5,
        kStatusText = 6,
        kTitle = 7,
        kPrintTemplateCreated = 8,
        kPrintTemplateTornDown = 9,
    };
    // What the parent gets; fields not filled for a code are empty or 0.
    struct Notification {
        NMHDR header;
        CString url;
        CString frame;
        const uint8_t* postData = nullptr;
        uint32_t postDataSize = 0;
        CString headers;
        int32_t progress = 0;
        int32_t progressMax = 0;
        CString text;
    };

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

    // The events; each tells the parent. True from OnBeforeNavigate2
    // cancels the navigation.
    virtual bool OnBeforeNavigate2(const CString& url, const CString& frame, const uint8_t* postData,
                                   uint32_t postDataSize, const CString& headers);
    virtual void OnDocumentComplete(const CString& url);
    virtual void OnDownloadBegin();
    virtual void OnProgressChange(int32_t progress, int32_t progressMax);
    virtual void OnDownloadComplete();
    virtual void OnNavigateComplete2(const CString& url);
    virtual void OnStatusTextChange(const CString& text);
    virtual void OnTitleChange(const CString& text);
    virtual void OnPrintTemplateInstantiation();
    virtual void OnPrintTemplateTeardown();

  protected:
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    struct Impl;
    LRESULT Tell(Notification& n);
    // The events around showing a file; false when the parent refused it.
    bool Go(const std::wstring& address);
    void Show(const std::wstring& address);
    void ScrollToLink();
    std::unique_ptr<Impl> d_;
};
