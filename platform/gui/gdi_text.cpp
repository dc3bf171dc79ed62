// Text output and measuring of the device context.

#include "platform/gui/gdi_internal.h"
#include "platform/gui/textlog.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cwchar>

namespace
{

// Draws and measures text for a device context with Qt painters and font metrics. The output calls
// end in ExtTextOut or DrawText, which turn the text into lines without tabs, place each by
// alignment and font height, and pass it to draw_line with a clip in device pixels. Measuring goes
// through the same shown_text and advance, so an extent agrees with what is drawn. Font, colours,
// background mode and alignment are read from the DcState during the call. GetGlyphIndices stands
// apart and asks the raw font.
QString qstr(const std::wstring& s)
{
    return QString::fromStdWString(s);
}

// The text as the device context draws and measures it. GDI expands tabs
// only for DT_EXPANDTABS, which no text of the program asks for; Qt would
// widen each tab to the next tab stop. Here a tab takes no room, so that a
// number and its unit written with a tab between ("12.5\t ms") stay
// together.
QString shown_text(const std::wstring& s)
{
    QString text = qstr(s);
    text.remove(QLatin1Char('\t'));
    return text;
}

// A negative count means NUL-terminated text. Otherwise exactly `count` characters are read,
// embedded NULs included, so the buffer must hold that many. Null gives an empty string whatever
// the count.
std::wstring from_count(const wchar_t* text, int count)
{
    if (!text)
        return std::wstring();
    if (count < 0)
        return std::wstring(text);
    return std::wstring(text, static_cast<size_t>(count));
}

// "&&" stands for "&"; a single "&" marks the next character and is dropped.
std::wstring strip_prefix(const std::wstring& s)
{
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'&') {
            out += s[i];
            continue;
        }
        // The character after the mark is copied untested, so "A&&B" becomes "A&B" and "&Open"
        // becomes "Open"; a mark at the very end just vanishes.
        if (i + 1 < s.size())
            out += s[++i];
    }
    return out;
}

int advance(const FontData* f, const QString& s)
{
    return f->fm->horizontalAdvance(s);
}

// Splits at CR LF, LF or CR; a final line break starts no further line.
std::vector<QString> split_lines(const QString& s)
{
    std::vector<QString> lines;
    int start = 0;
    const int n = static_cast<int>(s.size());
    // Two breaks in a row leave an empty line between them: "a\n\nb" yields "a", "" and "b". Empty
    // text yields no line at all.
    while (start < n) {
        int end = start;
        while (end < n && s[end] != QLatin1Char('\n') && s[end] != QLatin1Char('\r'))
            ++end;
        lines.push_back(s.mid(start, end - start));
        // CR LF counts as one break; without this step the LF would add an empty line.
        if (end < n && s[end] == QLatin1Char('\r') && end + 1 < n && s[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

// Greedy word wrap at spaces; a word wider than the width keeps a line of
// its own and is not split.
void wrap_paragraph(const FontData* f, const QString& para, int width, std::vector<QString>& out)
{
    const int n = static_cast<int>(para.size());
    // An empty paragraph still takes a line, so blank lines keep their height.
    if (n == 0) {
        out.push_back(QString());
        return;
    }
    int start = 0;
    while (start < n) {
        // End of the longest run of whole words that fits, measured from `start` as one string. If
        // "one two" fits but "one two six" does not, it ends up as 7.
        int lastFit = -1;
        int i = start;
        for (;; ++i) {
            if (i == n || para[i] == QLatin1Char(' ')) {
                if (advance(f, para.mid(start, i - start)) <= width)
                    lastFit = i;
                else
                    break;
                if (i == n)
                    break;
            }
        }
        int end = lastFit;
        if (end <= start) {
            // The first word alone is too wide.
            end = start;
            while (end < n && para[end] != QLatin1Char(' '))
                ++end;
            // Reached only when the paragraph opens with a space and nothing more fits: the space
            // is taken alone and comes out as an empty line.
            if (end == start)
                end = start + 1;
        }
        QString line = para.mid(start, end - start);
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out.push_back(line);
        start = end;
        while (start < n && para[start] == QLatin1Char(' '))
            ++start;
    }
}

// The characters of `text` that neither the font nor any font Qt falls
// back on holds; they are drawn as empty boxes.
std::wstring chars_without_font(const FontData* f, const QString& text)
{
    std::wstring out;
    for (const char32_t c : text.toUcs4())
        if (QChar::isPrint(c) && !f->fm->inFontUcs4(c))
            out += static_cast<wchar_t>(c);
    return out;
}

// Draws one line of text with its top-left at (x, top): the background box
// first in OPAQUE mode, then the glyphs.
// `own` is the text's own clip rectangle (device pixels), null for none.
void draw_line(DcState* st, const QRegion& clip, const QRect& own, int x, int top, const QString& text,
               int width)
{
    QImage* target = st->target();
    if (!target || clip.isEmpty())
        return;
    const FontData* f = gdi_font(st);
    QPainter p(target);
    // Qt reads a clip in the coordinates in force when it is set. This region is in device pixels,
    // so it has to go in before the world transform.
    p.setClipRegion(clip);
    p.setWorldTransform(gdi_world(st));
    if (st->a.bkMode == OPAQUE)
        p.fillRect(QRect(x, top, width, f->metrics.tmHeight), qcolor_of(st->a.bkColor));
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(f->font);
    p.setPen(qcolor_of(st->a.textColor));
    // Qt places text by its baseline, hence the ascent added to the top.
    p.drawText(QPoint(x, top + f->metrics.tmAscent), text);
    if (gui::current_text_log()) {
        const QRect ink =
            QFontMetrics(f->font, target).tightBoundingRect(text).translated(x, top + f->metrics.tmAscent);
        gui::text_log_drawn(target, p.worldTransform().mapRect(QRect(x, top, width, f->metrics.tmHeight)),
                            p.worldTransform().mapRect(ink), own.isNull() ? target->rect() : own,
                            text.toStdWString(), st->a.bkMode == OPAQUE, chars_without_font(f, text));
    }
}

// Right and bottom of a RECT are exclusive: 10 to 40 is a width of 30. An inverted RECT gives a
// negative size, which callers normalize before use.
QRect qrect(const RECT* r)
{
    return QRect(r->left, r->top, r->right - r->left, r->bottom - r->top);
}

} // namespace

CSize CDC::GetTextExtent(const wchar_t* text, int count) const
{
    return GetTextExtent(from_count(text, count));
}

// The height is one line whatever the text holds, even if it is empty or contains line breaks.
CSize CDC::GetTextExtent(const std::wstring& text) const
{
    if (!st_)
        return CSize();
    const FontData* f = gdi_font(st_.get());
    return CSize(advance(f, shown_text(text)), f->metrics.tmHeight);
}

// Refuses a negative count, which the member function would read as NUL-terminated.
BOOL GetTextExtentPoint32W(HDC dc, const wchar_t* text, int count, SIZE* size)
{
    if (!dc || !size || count < 0)
        return FALSE;
    *size = dc->GetTextExtent(text, count);
    return TRUE;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    if (!st_ || !metrics)
        return FALSE;
    *metrics = gdi_font(st_.get())->metrics;
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const wchar_t* text, int count)
{
    return TextOut(x, y, from_count(text, count));
}

BOOL CDC::TextOut(int x, int y, const std::wstring& text)
{
    return ExtTextOut(x, y, 0, nullptr, text);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const wchar_t* text, UINT count,
                     const int* dx)
{
    return ExtTextOut(x, y, options, rect, from_count(text, static_cast<int>(count)), dx);
}

// `dx` has no effect; the font's own advances set the spacing.
BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::wstring& text, const int* dx)
{
    (void)dx;
    if (!st_)
        return FALSE;
    DcState* st = st_.get();
    QRegion clip = st->drawable();
    // The box is filled before the test for empty text, so ETO_OPAQUE with an empty string works
    // as a plain rectangle fill.
    if (rect && (options & ETO_OPAQUE)) {
        QImage* target = st->target();
        if (target) {
            QPainter p(target);
            p.setClipRegion(clip);
            p.setWorldTransform(gdi_world(st));
            p.fillRect(qrect(rect).normalized(), qcolor_of(st->a.bkColor));
        }
    }
    if (text.empty())
        return TRUE;
    QRect own;
    if (rect && (options & ETO_CLIPPED)) {
        // `own` is a bounding box for the text log; the clip takes the mapped region itself, which
        // keeps its shape under a rotation.
        own = gdi_world(st).mapRect(qrect(rect).normalized());
        clip &= gdi_world(st).map(QRegion(qrect(rect).normalized()));
    }
    const FontData* f = gdi_font(st);
    const QString s = shown_text(text);
    const int width = advance(f, s);
    const UINT align = st->a.textAlign;
    int left = x;
    // TA_CENTER includes the bit of TA_RIGHT, so it is compared whole and tested first;
    // TA_BASELINE and TA_BOTTOM below are related in the same way. With x = 100 and a width of 41,
    // centred text starts at 80.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - f->metrics.tmAscent;
    else if (align & TA_BOTTOM)
        top = y - f->metrics.tmHeight;
    draw_line(st, clip, own, left, top, s, width);
    return TRUE;
}

int CDC::DrawText(const std::wstring& text, RECT* rect, UINT format)
{
    return DrawText(text.c_str(), -1, rect, format);
}

// Lays out all lines first, then either reports their size or draws them. Prefix marks are removed
// before measuring, so widths count only what is shown.
int CDC::DrawText(const wchar_t* text, int count, RECT* rect, UINT format)
{
    if (!st_ || !rect || !text)
        return 0;
    DcState* st = st_.get();
    const FontData* f = gdi_font(st);
    std::wstring raw = from_count(text, count);
    if (!(format & DT_NOPREFIX))
        raw = strip_prefix(raw);
    const QString s = shown_text(raw);
    const int lineHeight = f->metrics.tmHeight;
    const bool single = (format & DT_SINGLELINE) != 0;

    std::vector<QString> lines;
    // A single line exists even for empty text; the other branch can leave `lines` empty.
    if (single) {
        lines.push_back(s);
    } else {
        for (const QString& para : split_lines(s)) {
            if (format & DT_WORDBREAK)
                wrap_paragraph(f, para, rect->right - rect->left, lines);
            else
                lines.push_back(para);
        }
    }
    std::vector<int> widths;
    int maxWidth = 0;
    for (const QString& line : lines) {
        widths.push_back(advance(f, line));
        maxWidth = std::max(maxWidth, widths.back());
    }
    const int height = static_cast<int>(lines.size()) * lineHeight;

    if (format & DT_CALCRECT) {
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + height;
        return height;
    }
    if (lines.empty())
        return 0;

    int top = rect->top;
    // Vertical placement applies to single lines only. For a rectangle from 10 to 40 and a line
    // height of 16, the centred top is 10 + (30 - 16) / 2 = 17.
    if (single && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - lineHeight;

    QRegion clip = st->drawable();
    QRect own;
    if (!(format & DT_NOCLIP)) {
        own = gdi_world(st).mapRect(qrect(rect).normalized());
        clip &= gdi_world(st).map(QRegion(qrect(rect).normalized()));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = (rect->left + rect->right - widths[i]) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - widths[i];
        draw_line(st, clip, own, x, top + static_cast<int>(i) * lineHeight, lines[i], widths[i]);
    }
    // A placed line returns the distance from the rectangle's top to the bottom of the text: 17 +
    // 16 - 10 = 23 for the centred example.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return top + lineHeight - rect->top;
    return height;
}

// Writes one index per wchar_t, so `indices` needs room for `count` entries. Only the selected
// font is asked, without the fallback fonts that drawing may use.
DWORD GetGlyphIndices(HDC dc, const wchar_t* text, int count, WORD* indices, DWORD flags)
{
    if (!dc || !dc->State() || !text || !indices)
        return GDI_ERROR;
    if (count < 0)
        count = static_cast<int>(std::wcslen(text));
    const QRawFont raw = QRawFont::fromFont(gdi_font(dc->State())->font);
    for (int i = 0; i < count; ++i) {
        const char32_t ch = static_cast<char32_t>(text[i]);
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&ch, 1));
        const quint32 glyph = glyphs.isEmpty() ? 0 : glyphs.front();
        // Glyph 0 is the font's missing glyph. Real indices stop at 0xFFFE so that none can be
        // mistaken for the 0xFFFF mark.
        indices[i] = glyph != 0 ? static_cast<WORD>(std::min<quint32>(glyph, 0xFFFE))
                                : static_cast<WORD>((flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : 0);
    }
    return static_cast<DWORD>(count);
}
