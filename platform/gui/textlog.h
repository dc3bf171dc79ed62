#pragma once
// The log of drawn text: while a DrawnTextLog lives, every line of text the
// device contexts draw is kept with the box its glyphs take and the frame it
// may draw in (the image, cut to the text's own clip rectangle), on the image it was drawn on. Blits carry
// the lines of their source along to their destination, and a fill or blit that covers a line drops it, so
// after a paint the log holds what is on each image. The tests read it to check that no two texts overlap and
// that none runs out of its window or cell. Without a log nothing is kept.

#include <QImage>
#include <QRect>

#include <string>
#include <vector>

class CWnd;

namespace gui
{

struct DrawnText {
    QRect box;   // the glyphs' box, device pixels of the image
    QRect frame; // where the text may draw: the image, within the text's own clip
                 // rectangle when it has one
    std::wstring text;
};

class DrawnTextLog
{
  public:
    DrawnTextLog();
    ~DrawnTextLog();
    DrawnTextLog(const DrawnTextLog&) = delete;
    DrawnTextLog& operator=(const DrawnTextLog&) = delete;

    // The lines on an image, as drawn or blitted onto it.
    std::vector<DrawnText> On(const QImage* image) const;
    // The lines of a window and its visible children in the window's client
    // coordinates, as compose_window_image puts the pixels together; each
    // frame is cut to the window the text stands in.
    std::vector<DrawnText> OfWindow(CWnd* wnd) const;
    void Clear();

    struct Entry {
        const QImage* image;
        DrawnText text;
    };
    std::vector<Entry> entries;
};

// The live log, null when none.
DrawnTextLog* current_text_log();

// Called by the drawing layer; nothing without a live log.
// An opaque text covers what lies under its box.
void text_log_drawn(const QImage* image, const QRect& box, const QRect& frame, const std::wstring& text,
                    bool opaque);
// An image that goes away takes its lines with it.
void text_log_forget(const QImage* image);
void text_log_covered(const QImage* image, const QRect& area);
void text_log_blitted(const QImage* image, const QRect& dest, const QImage* source, int dx, int dy);

} // namespace gui
