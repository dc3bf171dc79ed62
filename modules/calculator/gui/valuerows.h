#pragma once
// What the engineering calculators do with their value rows: edit one
// through the number dialog with the refusal's message in the error box,
// and hand a value from one row over to another in that row's unit.

#include "core/base/undef.h"
#include "text/unittexts.h"
#include "ui/dialogs/errorbox.h"
#include "ui/widgets/smart.h"

#include <functional>

// Edits a value row through the number dialog and shows a refused entry's
// message in the error box; `changed` runs after an accepted edit.
template <typename T> class ValueRowEdit : public smart::Display::Entry
{
  public:
    ValueRowEdit(smart::ValueEntry<T>& row, std::function<void()> changed)
        : row_(row), changed_(std::move(changed))
    {
    }
    bool Edit(smart::Display*) override
    {
        if (!Ask())
            return false;
        if (changed_)
            changed_();
        return true;
    }
    // The number dialog starting from `typed` (a key pressed on the row)
    // instead of the row's value, then as Edit.
    bool EditTyped(const CString& typed)
    {
        if (!Ask(typed, true))
            return false;
        if (changed_)
            changed_();
        return true;
    }
    // The number dialog once; true when it stored a value.
    bool Ask() { return Ask(row_.number.HasValue() ? row_.number.Caption() : CString(), false); }
    // `typed`: the text was typed on the row, the user goes on typing.
    bool Ask(CString text, bool typed)
    {
        const smart::NumberEditor& editor = typed ? smart::NumberContinueHook() : smart::NumberEditHook();
        if (!editor || !editor(Title(), text))
            return false;
        if (!row_.number.Accept(text, &row_.number)) {
            ShowErrorWithContext(Title(), row_.number.LastError());
            return false;
        }
        return true;
    }
    // The row's name with its unit in brackets.
    CString Title() const
    {
        const k7700::Unit unit = row_.GetUnit();
        const CString text = unit.IsNone() ? CString() : UnitText(&unit);
        return text.IsEmpty() ? row_.name : row_.name + L" [" + text + L"]";
    }

  private:
    smart::ValueEntry<T>& row_;
    std::function<void()> changed_;
};

// The row's number with its checkers run; false when it has none or is
// refused.
bool ReadChecked(smart::ValueEntry<double>& row, double& value);

// Shows the value of `source` in `target`'s unit. A source that cannot be
// read (no number, or one its checkers refuse) clears both rows; a unit that
// does not convert clears the target.
void ConvertRow(smart::ValueEntry<double>& source, smart::ValueEntry<double>& target);

// The look of the engineering calculators' fields: a box of `background`
// with `text` in it, aligned by `align`, framed in the layer's colour.
namespace calclook
{
constexpr COLORREF kBackground = RGB(24, 28, 36);
constexpr COLORREF kField = RGB(210, 222, 200);
constexpr COLORREF kOutput = RGB(170, 182, 162);
constexpr COLORREF kText = RGB(20, 24, 20);
constexpr COLORREF kLabel = RGB(235, 235, 235);
constexpr COLORREF kUnit = RGB(44, 52, 68);

inline smart::Style FieldStyle(COLORREF background, COLORREF text, UINT align)
{
    smart::Style s;
    s.format = align | DT_VCENTER | DT_SINGLELINE;
    s.textColor = text;
    s.background = background;
    s.textMargin = 10.0f;
    s.borderWidth = 2.0f;
    s.borderColor = kBackground;
    return s;
}
} // namespace calclook

// Empties a row's value.
template <typename T> void ClearRow(smart::ValueEntry<T>& row)
{
    row.ShowValue(k7700::undef_value(), k7700::Unit());
}
