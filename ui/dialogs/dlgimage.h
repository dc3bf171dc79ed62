#pragma once
// A caption over a picture that the caller draws into the dialog's memory
// bitmap before running it (the balancing diagrams).

#include "platform/sys/cstring.h"
#include "ui/dialogs/mydialog.h"
#include "ui/widgets/membitmap.h"

class DlgImage : public MyDialog
{
  public:
    DlgImage() = default;
    ~DlgImage() override;

    // Where the dialog stands on the page.
    void SetRect(int left, int top, int right, int bottom);
    void SetCaption(const CString& caption) { caption_ = caption; }
    const CString& Caption() const { return caption_; }
    // Lays the dialog out and makes the picture; the caller draws into the
    // returned DC with (0, 0) at the picture's top-left corner. Null when
    // the picture cannot be made.
    CDC* PrepareBitmap();

    const RECT& CaptionRect() const { return captionRect_; }
    const RECT& PictureRect() const { return pictureRect_; }

  protected:
    bool OnInitDialog() override;
    void OnPaint() override;

  private:
    CString caption_;
    MemBitmap picture_;
    RECT dialogRect_{};
    RECT captionRect_{};
    RECT pictureRect_{};
};
