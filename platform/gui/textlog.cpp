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
        // there.
        std::erase_if(out, [&area](const DrawnText& t) { return area.intersects(t.box); });
        for (DrawnText t : OfWindow(*it)) {
            t.box.translate(area.topLeft());
            t.frame = t.frame.translated(area.topLeft()) & area;
            out.push_back(std::move(t));
        }
    }
    return out;
}

void text_log_drawn(const QImage* image, const QRect& box, const QRect& frame, const std::wstring& text,
                    bool opaque)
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
    g_log->entries.push_back({image, DrawnText{box, frame & image->rect(), text}});
}

void text_log_forget(const QImage* image)
{
    if (!g_log)
        return;
    std::erase_if(g_log->entries, [image](const DrawnTextLog::Entry& e) { return e.image == image; });
}

void text_log_covered(const QImage* image, const QRect& area)
{
    if (!g_log || !image)
        return;
    std::erase_if(g_log->entries, [&](const DrawnTextLog::Entry& e) {
        return e.image == image && area.contains(e.text.box);
    });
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
        if (!dest.intersects(t.box))
            continue;
        t.frame = t.frame.translated(dx, dy) & dest;
        carried.push_back({image, std::move(t)});
    }
    g_log->entries.insert(g_log->entries.end(), carried.begin(), carried.end());
}

} // namespace gui
