#pragma once
// The legibility check over a drawn state: no two drawn texts overlap, no
// text runs out of the frame it was drawn in nor out of the widget or graph
// cell it stands in, no line, fill or picture drawn later crosses a text's
// glyphs, and no character is one that no installed font holds (it would
// show as an empty box). Reads the drawing layer's text log.

#include "platform/gui/textlog.h"
#include "platform/gui/wintypes.h"
#include "text/langtexts.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <iterator>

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

// One line per text that a line drawn later over the same window's
// surface (or over a picture it blits in) crosses: its own frame, grid or
// trace running through its glyphs.
inline std::vector<std::string> struck_faults(const std::vector<gui::DrawnText>& texts)
{
    std::vector<std::string> faults;
    for (const gui::DrawnText& t : texts)
        if (t.marred == "struck by a line")
            faults.push_back(text_name(t) + " " + t.marred);
    return faults;
}

// One line per text that a window over it covers in part (the texts of
// DrawnTextLog::OfWindow with keepCut): the end of a word beside a dialog.
inline std::vector<std::string> cut_faults(const std::vector<gui::DrawnText>& texts)
{
    std::vector<std::string> faults;
    for (const gui::DrawnText& t : texts)
        if (t.marred == gui::kCutByAWindow)
            faults.push_back(text_name(t) + " " + t.marred);
    return faults;
}

// True when `word` stands in `text` as a word of its own ("Image: undef",
// "undef g"), not as a part of a longer one.
inline bool has_word(const std::wstring& text, const std::wstring& word)
{
    const auto letter = [](wchar_t c) { return std::iswalnum(static_cast<wint_t>(c)) != 0 || c == L'_'; };
    for (size_t at = text.find(word); !word.empty() && at != std::wstring::npos;
         at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !letter(text[at - 1])) && (end == text.size() || !letter(text[end])))
            return true;
    }
    return false;
}

// The text a value is read by on its line: the nearest one to its left.
inline const gui::DrawnText* label_beside(const gui::DrawnText& value,
                                          const std::vector<gui::DrawnText>& texts)
{
    const gui::DrawnText* left = nullptr;
    for (const gui::DrawnText& t : texts)
        if (&t != &value && t.box.top() < value.box.bottom() && value.box.top() < t.box.bottom() &&
            t.box.right() <= value.box.left() + 1 && (left == nullptr || t.box.right() > left->box.right()))
            left = &t;
    return left;
}

// The title over a value: the nearest text above it that shares some of
// its columns.
inline const gui::DrawnText* title_above(const gui::DrawnText& value,
                                         const std::vector<gui::DrawnText>& texts)
{
    const gui::DrawnText* above = nullptr;
    for (const gui::DrawnText& t : texts)
        if (&t != &value && t.box.bottom() <= value.box.top() + 1 && t.box.left() < value.box.right() &&
            value.box.left() < t.box.right() && (above == nullptr || t.box.bottom() > above->box.bottom()))
            above = &t;
    return above;
}

// A label as a user reads it: without its closing colon and blanks.
inline std::wstring label_words(const gui::DrawnText* label)
{
    if (label == nullptr)
        return {};
    std::wstring text = label->text;
    while (!text.empty() && (text.back() == L':' || text.back() == L' '))
        text.pop_back();
    return text;
}

// True when the label reads `name`, alone or followed by its bracketed
// unit or its plane ("Length[days]", "Runup Minimum Speed [Hz]", "Rotation
// (Plane 1)").
inline bool label_is(const std::wstring& label, const std::wstring& name)
{
    return label == name || label.starts_with(name + L"[") || label.starts_with(name + L" [") ||
           label.starts_with(name + L" (");
}

// One line per "undef" a user reads as a value. The system shows it itself
// where it is the text of a setting's own choice: a level box of level 0
// (under its motor-current group's title), the rotor-bar count 0, a sensor
// without name or position, a bearing of the kind "undef", a rotation not
// given, a run-up length 0, and the entry "undef" of a choice list (under
// "user").
inline std::vector<std::string> undef_faults(const std::vector<gui::DrawnText>& texts)
{
    const std::wstring undef = lang::MeasDlg::undef();
    const std::wstring titles[] = {lang::MCA::Rotor(), lang::MCA::Stator(), lang::MCA::Eccentricity(),
                                   lang::MCA::PowerQuality(), lang::MeasDlg::user()};
    const std::wstring settings[] = {lang::MCADlg::RotorBars(),          lang::SensorDlg::Name(),
                                     lang::SensorDlg::Position(),        lang::BearingSettingsDlg::Bearing(),
                                     lang::BalancerBasicDlg::Rotation(), lang::RunupGlobals::Length(),
                                     lang::TrigDlg::RunupMinimumSpeed(), lang::TrigDlg::RunupMaximumSpeed()};
    const auto shown_as_set = [&](const gui::DrawnText& t) {
        const std::wstring beside = label_words(label_beside(t, texts));
        if (std::any_of(std::begin(settings), std::end(settings),
                        [&beside](const std::wstring& name) { return label_is(beside, name); }))
            return true;
        const std::wstring title = label_words(title_above(t, texts));
        return std::find(std::begin(titles), std::end(titles), title) != std::end(titles);
    };
    std::vector<const gui::DrawnText*> kept;
    for (const gui::DrawnText& t : texts)
        if (t.text == undef && shown_as_set(t))
            kept.push_back(&t);
    // Next to a kept one: the first entry of the choice list opened beside
    // its row, or the same box in the column of boxes it stands in (whose
    // title a window over it hides).
    const auto near_kept = [&](const gui::DrawnText& t) {
        const gui::DrawnText* label = label_beside(t, texts);
        return std::any_of(kept.begin(), kept.end(), [&](const gui::DrawnText* k) {
            return k == label || (k->box.left() == t.box.left() && k->box.size() == t.box.size());
        });
    };
    std::vector<std::string> faults;
    for (const gui::DrawnText& t : texts) {
        if (!has_word(t.text, undef) && !has_word(t.text, L"undef"))
            continue;
        if (t.text == undef && (std::find(kept.begin(), kept.end(), &t) != kept.end() || near_kept(t)))
            continue;
        const gui::DrawnText* label = label_beside(t, texts);
        faults.push_back(text_name(t) + " shows \"undef\" as a value" +
                         (label != nullptr ? " of " + text_name(*label) : std::string()));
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
