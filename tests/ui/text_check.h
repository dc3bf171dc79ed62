#pragma once
// The legibility check over a drawn state: no two drawn texts overlap, no
// text runs out of the frame it was drawn in nor out of the widget or graph
// cell it stands in, no line, fill or picture drawn later crosses a text's
// glyphs, and no character is one that no installed font holds (it would
// show as an empty box). Reads the drawing layer's text log.

#include "platform/gui/textlog.h"
#include "platform/gui/wintypes.h"

#include <QString>

#include <cstdio>

#include <string>
#include <vector>

namespace uitest
{

// Texts touching by a pixel or two of their line boxes (which hold the
// font's leading and descent) are not over each other; more is.
inline bool texts_overlap(const QRect& a, const QRect& b)
{
    const QRect both = a & b;
    return both.width() >= 2 && both.height() >= 3;
}

inline bool text_within(const QRect& box, const QRect& frame)
{
    return frame.adjusted(-1, -1, 1, 1).contains(box);
}

// "U+1F508 U+2190" of the characters.
inline std::string code_points(const std::wstring& chars)
{
    std::string out;
    for (const wchar_t c : chars) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        out += (out.empty() ? "" : " ") + std::string(code);
    }
    return out;
}

inline std::string rect_name(const QRect& r)
{
    return "(" + std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height()) + ")";
}

// What a finding of a character without a font says.
inline constexpr const char* kNoFont = " has no font for ";

inline std::string text_name(const gui::DrawnText& t)
{
    return "\"" + QString::fromStdWString(t.text).toStdString() + "\" at " + rect_name(t.box);
}

// One line per text that runs out of its key or cell: out of the frame it
// was drawn in (its own clip rectangle, within the window it stands in), or
// out of the one of `cells` its middle lies in.
inline std::vector<std::string> outside_faults(const std::vector<gui::DrawnText>& texts,
                                               const std::vector<CRect>& cells = {})
{
    std::vector<std::string> faults;
    for (const gui::DrawnText& t : texts) {
        if (!text_within(t.box, t.frame))
            faults.push_back(text_name(t) + " leaves its frame " + rect_name(t.frame));
        for (const CRect& c : cells) {
            const QRect cell(c.left, c.top, c.Width(), c.Height());
            if (cell.contains(t.box.center()) && !text_within(t.box, cell)) {
                faults.push_back(text_name(t) + " leaves its cell " + rect_name(cell));
                break;
            }
        }
    }
    return faults;
}

// One line per fault among the texts; `cells` are the widgets or graph
// cells of the state: a text whose middle lies in a cell must lie within it.
// Without `marks` the lines, fills and pictures drawn over texts are left
// out.
inline std::vector<std::string> text_faults(const std::vector<gui::DrawnText>& texts,
                                            const std::vector<CRect>& cells = {}, bool marks = true)
{
    std::vector<std::string> faults;
    for (size_t i = 0; i < texts.size(); ++i) {
        const gui::DrawnText& t = texts[i];
        if (!text_within(t.box, t.frame))
            faults.push_back(text_name(t) + " leaves its frame");
        if (marks && !t.marred.empty())
            faults.push_back(text_name(t) + " " + t.marred);
        if (!t.unfonted.empty())
            faults.push_back(text_name(t) + kNoFont + code_points(t.unfonted));
        for (const CRect& c : cells) {
            const QRect cell(c.left, c.top, c.Width(), c.Height());
            if (cell.contains(t.box.center()) && !text_within(t.box, cell)) {
                faults.push_back(text_name(t) + " leaves its cell");
                break;
            }
        }
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (texts_overlap(t.box, texts[j].box))
                faults.push_back(text_name(t) + " overlaps " + text_name(texts[j]));
    }
    return faults;
}

inline std::string joined_faults(const std::vector<std::string>& faults)
{
    std::string out;
    for (const std::string& f : faults)
        out += f + "\n";
    return out;
}

} // namespace uitest
