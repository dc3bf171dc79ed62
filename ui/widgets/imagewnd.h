#pragma once
// One picture file scaled into the window under a caption line, or the
// failure text of a file that could not be read in place of the picture. A
// horizontal swipe of more than 10 pixels asks the window's gallery for the
// next (to the left) or previous (to the right) picture.

#include "platform/gui/picture.h"
#include "platform/sys/cstring.h"
#include "ui/widgets/wnddoublebuffer.h"

class ImageWnd : public CWndDoubleBuffer
{
  public:
    // What a swipe asks of the window's owner. The last three are never
    // called by the window.
    class IGalery
    {
      public:
        virtual ~IGalery() = default;
        virtual void Previous() = 0;
        virtual void Next() = 0;
        virtual void OnShown() {}
        virtual void OnHidden() {}
        virtual void OnClosed() {}
    };

    ImageWnd();
    ~ImageWnd() override;

    // Loads the file (the previous picture goes) and repaints; a file that
    // cannot be read shows its failure text.
    void SetImage(const CString& path, const CString& caption);
    // SetImage with the path's file name as the caption.
    void SetImageFile(const CString& path);
    // With a picture loaded and a non-empty area, the window takes the
    // picture's shape fitted into the area (parent coordinates).
    void SetFitArea(const RECT& area);
    void SetBackgroundBrush(CBrush* brush) { background_ = brush; }
    void SetCaptionColor(COLORREF colour) { captionColour_ = colour; }
    void SetGallery(IGalery* gallery) { gallery_ = gallery; }

    void Draw(CDC* dc) override;
    virtual void DrawCaption(CDC* dc);
    virtual void DrawMessage(CDC* dc);
    virtual void DrawImage(CDC* dc);

    // A picture of w × h fitted into `area` keeping its shape: centred, or
    // at the bottom-right corner; a smaller picture keeps its size when
    // `enlarge` is off.
    static RECT FitRectKeepAspect(const RECT& area, int w, int h, bool enlarge, bool alignBottomRight);

    bool alignBottomRight = false;
    bool enlarge = true;

    const CString& Path() const { return path_; }
    const CString& Caption() const { return caption_; }
    // The failure text shown instead of the picture; empty with a picture.
    const CString& Message() const { return message_; }
    bool HasPicture() const { return !picture_.IsNull(); }
    const RECT& PictureArea() const { return pictureArea_; }

  protected:
    // The whole content drawn into the buffer, then copied to the screen.
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

  private:
    void Fit();

    CString path_;
    CString caption_;
    CString message_;
    CFont* captionFont_ = nullptr;
    CBrush* background_ = nullptr;
    COLORREF captionColour_ = 0;
    CImage picture_;
    RECT pictureArea_{0, 0, 0, 0};
    int pressX_ = 0;
    int pressY_ = 0;
    IGalery* gallery_ = nullptr;
    RECT fitArea_{0, 0, 0, 0};
};
