#pragma once

// Steps of a dialog script through the measurement (graph) dialog: to a row
// by its label, and to one of a row's choices by its text, with the arrow
// keys a user presses.

#include "platform/gui/msgloop.h"
#include "platform/gui/vkeys.h"
#include "platform/sys/codepage.h"
#include "ui/dialogs/graphdialog.h"
#include "ui/widgets/listbox.h"

#include "dialog_script.h"

#include <functional>
#include <memory>
#include <string>

namespace uitest
{

// The measurement dialog open now, or null.
inline CGraphDialog* graph_dialog()
{
    return dynamic_cast<CGraphDialog*>(gui::current_modal_window());
}

// The index of the row labelled `label`, or -1.
inline int graph_row(CGraphDialog& d, const std::wstring& label)
{
    for (int i = 0; i < d.Count(); ++i)
        if (d.Row(i)->label.str() == label)
            return i;
    return -1;
}

// Up or down until the cursor stands on the row `label`.
inline void go_to_graph_row(DialogScript& s, const std::wstring& label)
{
    // A row that a choice just made brings may come a few steps later.
    auto polls = std::make_shared<int>(0);
    s.when([label, polls] {
        CGraphDialog* d = graph_dialog();
        if (d == nullptr)
            return false;
        const int target = graph_row(*d, label);
        if (target < 0 && ++*polls < 200)
            return false;
        if (target < 0) {
            std::string rows;
            for (int i = 0; i < d->Count(); ++i)
                rows += sys::wide_to_utf8(d->Row(i)->label.str()) + "; ";
            ADD_FAILURE() << "no row " << sys::wide_to_utf8(label) << " in " << rows;
            return true;
        }
        const int i = d->CurIndex();
        if (i == target)
            return true;
        DialogScript::press(target < i ? VK_UP : VK_DOWN);
        return false;
    });
}

// Down or up the choices that `list` gives (null while they are not open)
// until the cursor stands on `text`.
inline void step_to_choice(DialogScript& s, std::function<MyListBox*()> list, const std::wstring& text)
{
    s.when([list = std::move(list), text] {
        MyListBox* choices = list();
        if (choices == nullptr)
            return false;
        int wanted = -1;
        for (int i = 0; i < choices->Count(); ++i)
            if (choices->Row(i)->valueText.str() == text)
                wanted = i;
        if (wanted < 0) {
            std::string all;
            for (int i = 0; i < choices->Count(); ++i)
                all += sys::wide_to_utf8(choices->Row(i)->valueText.str()) + "; ";
            ADD_FAILURE() << "no choice " << sys::wide_to_utf8(text) << " in " << all;
            return true;
        }
        const int i = choices->CurIndex();
        if (i == wanted)
            return true;
        DialogScript::press(wanted < i ? VK_UP : VK_DOWN);
        return false;
    });
}

// Opens the choices of the row `label` and takes `text`.
inline void pick_graph_choice(DialogScript& s, const std::wstring& label, const std::wstring& text)
{
    go_to_graph_row(s, label);
    s.key(VK_RIGHT);
    step_to_choice(
        s,
        [] {
            CGraphDialog* d = graph_dialog();
            return d != nullptr ? d->Submenu() : nullptr;
        },
        text);
    s.key(VK_RETURN);
}

} // namespace uitest
