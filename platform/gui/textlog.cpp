// The log of drawn text.

#include "platform/gui/textlog.h"

#include "platform/gui/wnd.h"
#include "platform/gui/wnd_internal.h"

#include <algorithm>

namespace gui
{

namespace
{

// The live logs, oldest first. A log made while another lives (a test that
// reads one window's texts inside a fixture that logs the whole run) sees the
// drawings of its own life; the older one goes on seeing all of them, so no
// window that closes meanwhile leaves its lines behind in it.
std::vector<DrawnTextLog*>& live_logs()
{
    static std::vector<DrawnTextLog*> logs;
    return logs;
}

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
    live_logs().push_back(this);
}

DrawnTextLog::~DrawnTextLog()
{
    std::erase(live_logs(), this);
}

DrawnTextLog* current_text_log()
{
    return live_logs().empty() ? nullptr : live_logs().back();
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

std::vector<DrawnText> DrawnTextLog::OfWindow(CWnd* wnd, bool keepCut) const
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
        std::erase_if(out, [&area, keepCut](DrawnText& t) {
            if (!area.intersects(t.box))
                return false;
            const QRect glyphs = t.ink.isEmpty() ? t.box : t.ink;
            if (!keepCut || !area.intersects(glyphs) || area.contains(glyphs))
                return true;
            t.marred = kCutByAWindow;
            return false;
        });
        for (DrawnText t : OfWindow(*it, keepCut)) {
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

const DrawnTextLog::Picture* DrawnTextLog::ComposedPicture(const QImage& picture) const
{
    if (picture.isNull())
        return nullptr;
    // A window's picture, or a copy of it; the newest first.
    for (auto p = pictures.rbegin(); p != pictures.rend(); ++p)
        if (p->image.cacheKey() == picture.cacheKey() ||
            (p->image.size() == picture.size() && p->image == picture))
            return &*p;
    return nullptr;
}

std::vector<DrawnText> DrawnTextLog::CutOfPicture(const QImage& picture) const
{
    const Picture* composed = ComposedPicture(picture);
    return composed ? composed->cut : std::vector<DrawnText>();
}

std::vector<DrawnText> DrawnTextLog::OfPicture(const QImage& picture) const
{
    if (picture.isNull())
        return {};
    if (const Picture* composed = ComposedPicture(picture))
        return composed->texts;
    // The image drawn on that it shares its pixels with or, for a copy, the
    // one it equals.
    const QImage* drawn = nullptr;
    for (const Entry& e : entries)
        if (e.image->cacheKey() == picture.cacheKey())
            drawn = e.image;
    for (const Entry& e : entries)
        if (!drawn && e.image->size() == picture.size() && *e.image == picture)
            drawn = e.image;
    return drawn ? On(drawn) : std::vector<DrawnText>();
}

void text_log_composed(const QImage& picture, CWnd* wnd)
{
    // A few pictures are enough: a test reads the one it has just taken.
    constexpr size_t kKept = 8;
    if (picture.isNull())
        return;
    for (DrawnTextLog* log : live_logs()) {
        std::vector<DrawnTextLog::Picture>& kept = log->pictures;
        if (kept.size() >= kKept)
            kept.erase(kept.begin());
        std::vector<DrawnText> cut = log->OfWindow(wnd, true);
        std::erase_if(cut, [](const DrawnText& t) { return t.marred != kCutByAWindow; });
        kept.push_back({picture, log->OfWindow(wnd), std::move(cut)});
    }
}

void text_log_drawn(const QImage* image, const QRect& box, const QRect& ink, const QRect& frame,
                    const std::wstring& text, bool opaque, const std::wstring& unfonted)
{
    if (live_logs().empty() || !image || box.isEmpty())
        return;
    if (opaque)
        text_log_covered(image, box);
    if (blank(text))
        return;
    for (DrawnTextLog* log : live_logs()) {
        // The same text drawn again in the same place (a partial repaint),
        // or grown at its end (a typed edit), is one text: its glyphs fall
        // on the old ones.
        std::erase_if(log->entries, [&](const DrawnTextLog::Entry& e) {
            return e.image == image && e.text.box.topLeft() == box.topLeft() &&
                   e.text.box.height() == box.height() && text.starts_with(e.text.text);
        });
        log->entries.push_back({image, DrawnText{box, frame & image->rect(), text, ink & box, {}, unfonted},
                                QRegion(), ++log->serials});
    }
}

void text_log_forget(const QImage* image)
{
    for (DrawnTextLog* log : live_logs())
        std::erase_if(log->entries, [image](const DrawnTextLog::Entry& e) { return e.image == image; });
}

void text_log_covered(const QImage* image, const QRegion& area)
{
    if (!image || area.isEmpty())
        return;
    for (DrawnTextLog* log : live_logs())
        std::erase_if(log->entries, [&](DrawnTextLog::Entry& e) {
            return e.image == image && area.intersects(glyphs(e.text)) && hide(e, area);
        });
}

TextInkWatch::TextInkWatch(const QImage* image, const QRect& bounds, TextMark mark, const QRegion& cover)
    : mark_(mark), cover_(cover)
{
    if (!image || image->isNull())
        return;
    for (DrawnTextLog* log : live_logs())
        for (const DrawnTextLog::Entry& e : log->entries) {
            if (e.image != image)
                continue;
            const QRect area = glyphs(e.text) & bounds & image->rect();
            if (!area.isEmpty())
                seen_.push_back({log, e.serial, area, image->copy(area)});
        }
    if (!seen_.empty())
        image_ = image;
}

void TextInkWatch::Done()
{
    if (!image_)
        return;
    for (const Seen& s : seen_) {
        // A log that ended during the drawing has nothing left to mark.
        if (std::find(live_logs().begin(), live_logs().end(), s.log) == live_logs().end())
            continue;
        std::vector<DrawnTextLog::Entry>& entries = s.log->entries;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&s](const DrawnTextLog::Entry& e) { return e.serial == s.serial; });
        if (it == entries.end())
            continue;
        if (!cover_.isEmpty() && hide(*it, cover_)) {
            entries.erase(it);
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
    if (!image)
        return;
    text_log_covered(image, dest);
    if (!source || source == image)
        return;
    for (DrawnTextLog* log : live_logs()) {
        std::vector<DrawnTextLog::Entry> carried;
        for (const DrawnTextLog::Entry& e : log->entries) {
            if (e.image != source)
                continue;
            DrawnText t = e.text;
            t.box.translate(dx, dy);
            t.ink.translate(dx, dy);
            if (!dest.intersects(t.box))
                continue;
            t.frame = t.frame.translated(dx, dy) & dest;
            carried.push_back({image, std::move(t), e.hidden.translated(dx, dy), ++log->serials});
        }
        log->entries.insert(log->entries.end(), carried.begin(), carried.end());
    }
}

} // namespace gui
