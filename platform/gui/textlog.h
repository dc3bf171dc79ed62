#pragma once
// The log of drawn text: while a DrawnTextLog lives, every line of text the
// device contexts draw is kept with the box its glyphs take and the frame it
// may draw in (the image, cut to the text's own clip rectangle), on the image it was drawn on. Blits carry
// the lines of their source along to their destination, and a fill or blit that covers a line drops it, so
// after a paint the log holds what is on each image. The tests read it to check that no two texts overlap and
// that none runs out of its window or cell. A line, figure, fill or picture drawn later over a line's glyphs
// marks the line (a fill or blit that covers all its glyphs hides it instead). Without a log nothing is kept.

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>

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
    QRect ink; // the box of the glyphs' own pixels, within `box`
    // How a later drawing spoiled the glyphs ("struck by a line", "under a
    // picture", "partly painted over"); empty when none.
    std::string marred;
    // The characters of `text` that no installed font holds: they show as
    // empty boxes.
    std::wstring unfonted;
};

// The mark of a line a window over it covers in part (OfWindow, keepCut).
inline constexpr const char* kCutByAWindow = "cut by a window over it";

// What kind of drawing is about to change an image.
enum class TextMark { Line, Fill, Picture };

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
    // frame is cut to the window the text stands in. A line that a child
    // covers is left out; with `keepCut`, one whose glyphs it covers only in
    // part stays, marked "cut by a window over it" (what shows of it beside
    // the child is cut).
    std::vector<DrawnText> OfWindow(CWnd* wnd, bool keepCut = false) const;
    // The lines of a picture: of a window's composed picture (or a copy of
    // it that shares its pixels) as OfWindow gave them when it was composed,
    // or of an image drawn on whose pixels it shares. Empty for any other.
    std::vector<DrawnText> OfPicture(const QImage& picture) const;
    // The lines of a window's composed picture (or of a copy of it) that a
    // window over them covered in part when it was composed, each marked
    // "cut by a window over it"; empty for any other picture.
    std::vector<DrawnText> CutOfPicture(const QImage& picture) const;
    void Clear();

    struct Entry {
        const QImage* image;
        DrawnText text;
        QRegion hidden; // of the glyphs, what opaque drawing has covered since
        uint64_t serial = 0;
    };
    std::vector<Entry> entries;
    uint64_t serials = 0;
    // The last pictures composed of windows, with the lines they show.
    struct Picture {
        QImage image;
        std::vector<DrawnText> texts;
        std::vector<DrawnText> cut; // the lines a window over them covers in part
    };
    std::vector<Picture> pictures;

  private:
    // The composed picture `picture` is, or a copy of; null for none.
    const Picture* ComposedPicture(const QImage& picture) const;
};

// Watches the glyphs of the lines on `image` under `bounds` while one drawing
// call changes the image: when it ends, a line whose glyphs were all
// covered by `cover` (the part the call paints opaquely, over this and
// earlier calls) leaves the log, and one whose glyph pixels changed
// otherwise is marked with `mark`. Nothing without a live log.
class TextInkWatch
{
  public:
    TextInkWatch(const QImage* image, const QRect& bounds, TextMark mark, const QRegion& cover = QRegion());
    ~TextInkWatch() { Done(); }
    TextInkWatch(const TextInkWatch&) = delete;
    TextInkWatch& operator=(const TextInkWatch&) = delete;
    void Done();

  private:
    struct Seen {
        DrawnTextLog* log;
        uint64_t serial;
        QRect area;
        QImage pixels;
    };
    const QImage* image_ = nullptr;
    TextMark mark_;
    QRegion cover_;
    std::vector<Seen> seen_;
};

// The live log made last, null when none. Every live log keeps the lines
// drawn in its life.
DrawnTextLog* current_text_log();

// Called by the drawing layer; nothing without a live log.
// An opaque text covers what lies under its box; `ink` is the box of its
// glyphs' pixels; `unfonted` the characters drawn as empty boxes.
void text_log_drawn(const QImage* image, const QRect& box, const QRect& ink, const QRect& frame,
                    const std::wstring& text, bool opaque, const std::wstring& unfonted = {});
// An image that goes away takes its lines with it.
void text_log_forget(const QImage* image);
// `area` painted opaquely: the lines whose glyphs it and earlier covers
// hide all leave the log.
void text_log_covered(const QImage* image, const QRegion& area);
void text_log_blitted(const QImage* image, const QRect& dest, const QImage* source, int dx, int dy);
// `picture` was composed of `wnd` and its children.
void text_log_composed(const QImage& picture, CWnd* wnd);

} // namespace gui
