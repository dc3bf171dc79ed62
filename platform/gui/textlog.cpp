// The log of drawn text.

#include "platform/gui/textlog.h"

#include "platform/gui/wnd.h"
#include "platform/gui/wnd_internal.h"

#include <algorithm>

namespace gui
{

namespace
{

DrawnTextLog* g_log = nullptr;

bool blank(const std::wstring& text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c == L' ' || c == L'\t'; });
}

// The pixels that show a line's glyphs.
QRect glyphs(const DrawnText& t)
{
    return t.ink.isEmpty() ? t.box : t.ink;
}

const char* mark_name(TextMark mark)
{
    switch (mark) {
    case TextMark::Line:
        return "struck by a line";
    case TextMark::Picture:
        return "under a picture";
    case TextMark::Fill:
        break;
    }
    return "partly painted over";
}

// Adds `area` to what covers the entry's glyphs; true when the glyphs on
// the image are all covered.
bool hide(DrawnTextLog::Entry& e, const QRegion& area)
{
    const QRect ink = glyphs(e.text) & e.image->rect();
    e.hidden |= area & ink;
    return (QRegion(ink) - e.hidden).isEmpty();
}

} // namespace

DrawnTextLog::DrawnTextLog()
{
    g_log = this;
}

DrawnTextLog::~DrawnTextLog()
{
    if (g_log == this)
        g_log = nullptr;
}

DrawnTextLog* current_text_log()
{
    return g_log;
}

void DrawnTextLog::Clear()
{
    entries.clear();
}

std::vector<DrawnText> DrawnTextLog::On(const QImage* image) const
{
    std::vector<DrawnText> out;
    for (const Entry& e : entries)
        if (e.image == image)
            out.push_back(e.text);
    return out;
}

std::vector<DrawnText> DrawnTextLog::OfWindow(CWnd* wnd) const
{
    WndData* d = data_of(wnd);
    if (!d)
        return {};
    std::vector<DrawnText> out = On(&d->surface);
    std::vector<CWnd*> kids = children_of(wnd);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) { // bottom first
        WndData* kd = data_of(*it);
        if (!kd || !(kd->style & WS_VISIBLE))
            continue;
        const QRect area(kd->rect.left, kd->rect.top, kd->rect.right - kd->rect.left,
                         kd->rect.bottom - kd->rect.top);
        // A child hides what its parent and the children under it drew
        // there (a dialog over a page, a list over a graph).
        std::erase_if(out, [&area](const DrawnText& t) { return area.intersects(t.box); });
        for (DrawnText t : OfWindow(*it)) {
            t.box.translate(area.topLeft());
            t.ink.translate(area.topLeft());
            t.frame = t.frame.translated(area.topLeft()) & area;
            out.push_back(std::move(t));
        }
    }
    // Nothing shows outside the window's client area.
    for (DrawnText& t : out)
        t.frame &= d->surface.rect();
    return out;
}

void text_log_drawn(const QImage* image, const QRect& box, const QRect& ink, const QRect& frame,
                    const std::wstring& text, bool opaque)
{
    if (!g_log || !image || box.isEmpty())
        return;
    if (opaque)
        text_log_covered(image, box);
    if (blank(text))
        return;
    // The same text drawn again in the same place (a partial repaint), or
    // grown at its end (a typed edit), is one text: its glyphs fall on the
    // old ones.
    std::erase_if(g_log->entries, [&](const DrawnTextLog::Entry& e) {
        return e.image == image && e.text.box.topLeft() == box.topLeft() &&
               e.text.box.height() == box.height() && text.starts_with(e.text.text);
    });
    g_log->entries.push_back(
        {image, DrawnText{box, frame & image->rect(), text, ink & box, {}}, QRegion(), ++g_log->serials});
}

void text_log_forget(const QImage* image)
{
    if (!g_log)
        return;
    std::erase_if(g_log->entries, [image](const DrawnTextLog::Entry& e) { return e.image == image; });
}

void text_log_covered(const QImage* image, const QRegion& area)
{
    if (!g_log || !image || area.isEmpty())
        return;
    std::erase_if(g_log->entries, [&](DrawnTextLog::Entry& e) {
        return e.image == image && area.intersects(glyphs(e.text)) && hide(e, area);
    });
}

TextInkWatch::TextInkWatch(const QImage* image, const QRect& bounds, TextMark mark, const QRegion& cover)
    : mark_(mark), cover_(cover)
{
    if (!g_log || !image || image->isNull())
        return;
    for (const DrawnTextLog::Entry& e : g_log->entries) {
        if (e.image != image)
            continue;
        const QRect area = glyphs(e.text) & bounds & image->rect();
        if (!area.isEmpty())
            seen_.push_back({e.serial, area, image->copy(area)});
    }
    if (!seen_.empty())
        image_ = image;
}

void TextInkWatch::Done()
{
    if (!image_)
        return;
    for (const Seen& s : seen_) {
        if (!g_log)
            break;
        auto it = std::find_if(g_log->entries.begin(), g_log->entries.end(),
                               [&s](const DrawnTextLog::Entry& e) { return e.serial == s.serial; });
        if (it == g_log->entries.end())
            continue;
        if (!cover_.isEmpty() && hide(*it, cover_)) {
            g_log->entries.erase(it);
            continue;
        }
        if (it->text.marred.empty() && image_->copy(s.area) != s.pixels)
            it->text.marred = mark_name(mark_);
    }
    seen_.clear();
    image_ = nullptr;
}

void text_log_blitted(const QImage* image, const QRect& dest, const QImage* source, int dx, int dy)
{
    if (!g_log || !image)
        return;
    text_log_covered(image, dest);
    if (!source || source == image)
        return;
    std::vector<DrawnTextLog::Entry> carried;
    for (const DrawnTextLog::Entry& e : g_log->entries) {
        if (e.image != source)
            continue;
        DrawnText t = e.text;
        t.box.translate(dx, dy);
        t.ink.translate(dx, dy);
        if (!dest.intersects(t.box))
            continue;
        t.frame = t.frame.translated(dx, dy) & dest;
        carried.push_back({image, std::move(t), e.hidden.translated(dx, dy), ++g_log->serials});
    }
    g_log->entries.insert(g_log->entries.end(), carried.begin(), carried.end());
}

} // namespace gui
