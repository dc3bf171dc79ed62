#pragma once
// Two small windows. Icon is the launcher's module button: the launcher's
// background beneath it, a frame picture, the module picture and a wrapped
// caption, drawn differently while it has the keyboard focus; a double click
// runs its click event, other clicks and mouse movement go on to the
// launcher (in launcher coordinates) so that a swipe may start on an icon.
// InfoWnd is a small double-buffered information box (title, two lines, a
// footer) that the measurement status display places at a corner, and that
// can call back once after a delay.

#include "platform/gui/gdi.h"
#include "platform/gui/wnd.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/picture.h"
#include "ui/widgets/wnddoublebuffer.h"

#include <functional>
#include <string>

class MemBitmap;
struct PictureFileLookup;

// A callable with no arguments whose owner decides what it does.
class MyEvent
{
  public:
    virtual ~MyEvent() = default;
    virtual void operator()() = 0;
};

class Icon : public CWnd
{
  public:
    Icon() = default;
    ~Icon() override;

    void SetClickEvent(MyEvent* event) { clickEvent_ = event; }
    // The text stays the caller's; a change shows at the next paint.
    void SetCaption(const std::wstring* caption) { caption_ = caption; }
    void SetBackground(MemBitmap* background, const Picture* selectedFrame, const Picture* unselectedFrame)
    {
        background_ = background;
        selectedFrame_ = selectedFrame;
        unselectedFrame_ = unselectedFrame;
    }
    // The focused picture from the selected file when there is one, else
    // from the plain file; the plain picture from the plain file.
    void SetPictures(const PictureFileLookup& selected, const PictureFileLookup& plain);

    bool IsFocused() const { return CWnd::GetFocus() == this; }

  protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSetFocus(CWnd* oldFocus) override;
    void OnKillFocus(CWnd* newFocus) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

  private:
    // Passes a mouse message to the parent with the point in its coordinates.
    void Forward(UINT message, UINT flags, CPoint point);

    MyEvent* clickEvent_ = nullptr;
    MemBitmap* background_ = nullptr;
    const Picture* unselectedFrame_ = nullptr;
    const Picture* selectedFrame_ = nullptr;
    Picture plain_, focused_;
    const std::wstring* caption_ = nullptr;
    bool doubleClick_ = false;
};

class InfoWnd : public CWndDoubleBuffer
{
  public:
    static constexpr UINT_PTR kCallbackTimer = 5;

    InfoWnd() = default;
    ~InfoWnd() override;

    // Hidden, disabled (it takes no input), at the top of the z-order, as a
    // child of the application's main window.
    bool Create(const RECT& rect);
    void SetMainFont(CFont* font) { mainFont_ = font; }
    void SetSmallFont(CFont* font) { smallFont_ = font; }
    void SetTitle(const CString& text) { title_ = text; }
    // Each cancels a pending auto-callback.
    void SetLine1(const CString& text);
    void SetLine2(const CString& text);
    void SetFooter(const CString& text);
    const CString& Title() const { return title_; }
    const CString& Line1() const { return line1_; }
    const CString& Line2() const { return line2_; }
    const CString& Footer() const { return footer_; }
    // Moves the box so that its bottom-right corner is at (x, y), its height
    // three main-font lines, one small-font line more when all four texts
    // are set; the width stays.
    void Place(int x, int y);
    // Paints the box into the back buffer and onto the screen at once.
    void Draw();
    // Calls `callback` once after `ms` milliseconds unless a text changes
    // first; below 1 cancels.
    void SetAutoCallback(int ms, std::function<void()> callback);
    bool CallbackPending() const { return pending_; }

    void Layout(int, int) override {}

  protected:
    void OnTimer(UINT_PTR id) override;

  private:
    void CancelCallback();
    int MainHeight() const;
    int SmallHeight() const;

    CString title_, line1_, line2_, footer_;
    bool pending_ = false;
    std::function<void()> callback_;
    CFont* mainFont_ = nullptr;
    CFont* smallFont_ = nullptr;
};
