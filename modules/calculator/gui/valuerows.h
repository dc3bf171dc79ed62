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
    // The number dialog once; true when it stored a value.
    bool Ask()
    {
        CString text = row_.number.HasValue() ? row_.number.Caption() : CString();
        const smart::NumberEditor& editor = smart::NumberEditHook();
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

// Shows the value of `source` in `target`'s unit; a row without a value, or
// a unit that does not convert, clears the target.
void ConvertRow(const smart::ValueEntry<double>& source, smart::ValueEntry<double>& target);

// Empties a row's value.
template <typename T> void ClearRow(smart::ValueEntry<T>& row)
{
    row.ShowValue(k7700::undef_value(), k7700::Unit());
}
